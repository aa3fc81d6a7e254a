// Fuzz target for the converter of the preceding version's files: the input as an old compound
// document or a plain page file, converted into a new document whose sheets are then read, and the
// same bytes as one page stream. Only the library's own exceptions may come out, and the classes
// and picture formats registered for old streams are gone afterwards, also when it failed.
#include "calendar/RegisterCalendar.h"
#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/UVer2Converter.h"
#include "imaging/RegisterImaging.h"
#include "platform/formats/Graphic.h"
#include "platform/graphics/Bitmap.h"
#include "tests/fuzz/FuzzApp.h"

#include <cstdint>
#include <cstdlib>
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

void ExpectNoOldRegistrations() {
    for (TClass c : Version2PageClasses())
        if (GetClass(c->Name)) std::abort();
    if (TPicture::FindGraphicClass("TDIBitmap")) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("old", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    try {
        TLabelData doc(nullptr);
        TVer2Converter(&doc).Convert("/proc/self/fd/" + std::to_string(fd));
        for (int i = 0; i < doc.GetSheetCount(); ++i) {
            doc.SetCurrentSheet(i);
            TDOList list;
            doc.LoadLabelObjects(0, list, true);
            list.FreeAll();
        }
    } catch (const Exception&) {
    }
    close(fd);
    ExpectNoOldRegistrations();
    try {
        TCustomMemoryStream stream(data, int64_t(size));
        auto page = ReadVer2Page(&stream);
        for (TDrawObjectVer1* o : page->Objects()) o->CreateCurrent();
    } catch (const Exception&) {
    }
    ExpectNoOldRegistrations();
    return 0;
}
