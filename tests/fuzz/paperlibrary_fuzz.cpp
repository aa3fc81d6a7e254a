// Fuzz target: the input as a paper library file, opened with its two stores: every paper's faces
// and every extra-information entry read, the text and global lists read, then the library merged
// into the program's own library, which must stay exactly as it was when the merge fails. Only the
// library's own exceptions may come out.
#include "papers/UPapers.h"
#include "tests/fuzz/PaperFuzz.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace pemtrix;

namespace {

// What the library holds, as text: paper names, stream bytes and extra information.
std::string Snapshot(TPapersV2& Lib) {
    std::string s;
    for (int i = 0; i < Lib.GetCount(); ++i) {
        TPaperInfo* p = Lib.GetPaper(i);
        s += p->PaperName() + "|" + std::to_string(p->GetFaceCount()) + "|";
        for (int k = 0; k < Lib.ExtraInfoCount(); ++k)
            s += Lib.ExtraInfo(k)->FindInfo(p->PaperName()) ? "+" : "-";
        s += "\n";
    }
    s += Lib.GetCompanyList()->Text() + Lib.GetGroupList()->Text() +
         std::to_string(Lib.GetUpdateInfo()->PPRNo);
    return s;
}

void Read(TPapersV2& Lib) {
    TFaceInfo info;
    for (int i = 0; i < Lib.GetCount(); ++i) {
        TPaperInfo* p = Lib.GetPaper(i);
        if (p->GetFaceCount() > MaxPaperFaces) __builtin_trap();
        const int faces = std::min(p->GetFaceCount(), 64);
        for (int j = 0; j < faces; ++j) {
            GetFaceInfo(p, j, info);
            FaceRectOf(p, j);
            p->GetFacePurpose(j);
        }
        FirstFaceOutsidePaper(p);
    }
    for (int k = 0; k < Lib.ExtraInfoCount(); ++k) {
        TExtraInfoBase* store = Lib.ExtraInfo(k);
        for (int i = 0; i < std::min(store->GetCount(), 64); ++i) store->GetInfo(i);
    }
    TStringList makers, purposes, lines;
    CollectPaperMakersAndPurposes(&Lib, &makers, &purposes);
    for (const char* name :
         {"GenreInfo", "SearchExtKeyInfo", "V1ToV2PaperInfo", "V2ToV3PaperInfo", "V2ToV3GroupInfo"})
        ReadPaperGlobalInfo(&Lib, name, &lines);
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
    auto target = CreateApplicationPapers();
    const std::string before = Snapshot(*target);
    try {
        TPapersV2 source(path, true);
        source.AddExtraInfo(std::make_unique<TExInfoBase>("ExtraInfos"));
        source.AddExtraInfo(std::make_unique<TImageInfoBase>("PaperImages"));
        try {
            Read(source);
        } catch (const Exception&) {
        }
        try {
            MergePaperLibraries(target.get(), &source, true, nullptr, true);
        } catch (const Exception&) {
            // A merge that fails leaves the program's library as it was.
            if (Snapshot(*target) != before) __builtin_trap();
        }
    } catch (const Exception&) {
        if (Snapshot(*target) != before) __builtin_trap();
    }
    return 0;
}
