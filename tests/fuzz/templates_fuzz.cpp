// Fuzz target: template data. A compound file is scanned as a template file against a few faces;
// any other input is read as the template catalogue and as an image-ID list: genre names and
// folders, every section's IDs with their runs, and look-ups both ways. Only the library's own
// exceptions may come out, and no path that leaves the data may come back.
#include "papers/UTemplateList.h"
#include "platform/base/Codec.h"
#include "platform/storage/CompoundFile.h"
#include "tests/fuzz/PaperFuzz.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace pemtrix;

namespace {

void CheckDataPath(const std::string& Path) {
    if (!Path.empty() && !IsSafeDataPath(Path, true)) __builtin_trap();
}

void ScanTemplate(const std::string& Path) {
    TFaceInfo square, any;
    square.FacePurpose = "CD";
    square.FaceRect = {0, 0, 100, 100};
    any.FacePurpose = "*";
    const TFaceInfo* filters[] = {nullptr, &square, &any};
    for (const TFaceInfo* filter : filters) {
        TTemplateList list;
        try {
            list.ScanDocument(Path, filter);
        } catch (const Exception&) {
        }
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i).FileName != Path || list.Items(i).SheetNo < 0 || list.Items(i).LabelNo < 0)
                __builtin_trap();
    }
}

void ReadCatalogue(const std::string& Path, const std::string& Text) {
    const TMemIniFile ini = TMemIniFile::FromText(DecodeText(Text));
    for (const TMemIniFile::TSection& section : ini.Sections()) {
        const auto names = SplitCommaText(ini.ReadString(section.Name, "Name", ""));
        for (const std::string& dir : SplitCommaText(ini.ReadString(section.Name, "Dir", "")))
            IsSafeDataPath(dir, false);
        (void)names;
    }
    try {
        TImageIDList ids(Path);
        for (int s = 0; s < ids.SectionCount(); ++s) {
            try {
                TTemplateInfo t;
                const std::string file = ids.GetFileOfID("K" + std::to_string(s));
                CheckDataPath(file);
                if (ids.Lookup("A001", t)) CheckDataPath(t.FileName);
                ids.GetIDOfFile("/data/Data/Template/Cd/A001.qvt");
                t.FileName = "/data/Data/Template/Cd/A001.qvt";
                ids.GetIDOfTemplate(t);
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartPaperFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::TInputFile input(data, size);
    if (!input.Ok()) return 0;
    const std::string path = input.Path();
    if (CfStorage::IsStorageFile(path))
        ScanTemplate(path);
    else
        ReadCatalogue(path, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
