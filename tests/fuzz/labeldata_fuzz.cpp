// Fuzz target for the document reader: the input opened as a document file, then every sheet's
// settings, name lists, labels with their pictures and previews read, a sheet copied and deleted.
// A file that does not open must fail with the document's read error and leave the document that
// tried to open it as it was; what is read later may raise only the library's own exceptions.
#include "calendar/RegisterCalendar.h"
#include "document/RegisterDocument.h"
#include "document/ULabelData.h"
#include "imaging/RegisterImaging.h"
#include "platform/graphics/Bitmap.h"
#include "tests/fuzz/FuzzApp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace pemtrix;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartOffscreenApplication(argc, argv);
    RegisterImaging();
    RegisterDocument();
    RegisterCalendar();
    SetImagePixelLimit(int64_t(1) << 22);
    return 0;
}

namespace {

void Walk(TLabelData& Doc, const std::string& Path) {
    TStringList names;
    Doc.GetSheetNames(&names);
    for (int i = 0; i < Doc.GetSheetCount(); ++i) {
        Doc.SetCurrentSheet(i);
        const int faces = Doc.CurrentSheet()->FaceCount();
        for (int n = 0; n < faces && n < 4; ++n) {
            Doc.LabelHasObjects(n);
            Doc.HasPreview(n);
            TDOList list;
            try {
                Doc.LoadLabelObjects(n, list, true);
            } catch (const Exception&) {
            }
            list.FreeAll();
            TPicture preview;
            try {
                TLabelData::LoadPreviewFromFile(Path, &preview, i, n);
            } catch (const Exception&) {
            }
        }
    }
    int sheet = 0, label = 0;
    TLabelData::ReadCurrentPosition(Path, sheet, label);
    Doc.SetCurrentSheet(0);
    Doc.CopySheet();
    Doc.DeleteSheet(Doc.GetSheetCount() - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("document", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    {
        TLabelData doc(nullptr);
        doc.SetSheetName("before");
        doc.DataName = "before";
        bool opened = true;
        try {
            doc.LoadFromFile(path);
        } catch (const ELabelData& e) {
            opened = false;
            // Refused, with the user's message, and nothing of the document changed.
            if (std::strcmp(e.what(), LabelDataLoadFailed) != 0 || doc.GetSheetCount() != 1 ||
                doc.SheetName() != "before" || doc.DataName != "before" || !doc.IsModified())
                std::abort();
        }
        if (opened) {
            try {
                Walk(doc, path);
            } catch (const Exception&) {
            }
        }
    }
    close(fd);
    return 0;
}
