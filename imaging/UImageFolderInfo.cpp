/*
 * Reads a photo catalogue once, in the constructor, and answers questions about its folders by
 * index. The index section is turned into a list of section names, and later calls look up the
 * section at the given position. File paths are built on demand and kept for the last folder asked
 * for. Paths are checked to be relative before they are joined to the catalogue's folder.
 */
#include "imaging/UImageFolderInfo.h"

#include "framework/Pathutil.h"
#include "framework/UAppFrame.h"
#include "framework/UDataLocator.h"
#include "platform/base/SysUtils.h"

#include <cctype>
#include <filesystem>

namespace pemtrix {

// Elements are compared whole, so "a..b" passes while "a/../b" fails, although it would end up
// inside. "C:x" fails as well, and the empty value means the catalogue's own folder.
bool IsCatalogueRelativePath(const std::string& Value) {
    if (Value.empty()) return true;
    if (Value[0] == '\\' || Value[0] == '/') return false;
    if (Value.size() >= 2 && Value[1] == ':' && std::isalpha(static_cast<unsigned char>(Value[0])))
        return false;
    for (const std::string& E : PathElements(Value, "\\/"))
        if (E == "..") return false;
    return true;
}

TImageFolderInfo::TImageFolderInfo(const std::string& FileName, bool UseSecondIndex)
    : FFileList(std::make_unique<TStringList>()) {
    TAppFrame* Frame = CurrentAppFrame();
    const std::string Found = Frame ? Frame->LocateDataFile(FileName, "") : std::string();
    if (Found.empty()) return;
    try {
        FIni = std::make_unique<TMemIniFile>(Found);
    } catch (const EFOpenError&) {
        // Only a failed opening is absorbed, leaving FLoaded false and no folders; other
        // exceptions reach the caller.
        return;
    }
    if (const auto* Index = FIni->FindSection(UseSecondIndex ? "V2Index" : "Index"))
        for (const auto& E : Index->Entries) FSections.push_back(E.Value);
    FFolder = WithTrailingSlash(std::filesystem::path(Found).parent_path().string());
    FLoaded = true;
}

TImageFolderInfo::~TImageFolderInfo() = default;

const TMemIniFile::TSection* TImageFolderInfo::Section(int Index) const {
    if (!FIni || Index < 0 || Index >= int(FSections.size())) return nullptr;
    return FIni->FindSection(FSections[size_t(Index)]);
}

void TImageFolderInfo::GetCaptions(TStrings* Strings) {
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        // FIni needs no test: FSections has entries only after it was created.
        for (const std::string& S : FSections) Strings->Add(FIni->ReadString(S, "Caption", ""));
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

bool TImageFolderInfo::GetTransparent(int Index) {
    if (!FIni || Index < 0 || Index >= int(FSections.size())) return false;
    return FIni->ReadInteger(FSections[size_t(Index)], "Transparent", 0) != 0;
}

TStringList* TImageFolderInfo::GetFileList(int Index) {
    // The list is reused, so a call for another folder replaces what earlier callers still point
    // to. An index out of range gives an empty list.
    if (Index == FCachedIndex) return FFileList.get();
    FFileList->BeginUpdate();
    FFileList->Clear();
    if (const auto* S = Section(Index)) {
        // The current folder relative to the catalogue's; "Folder" values append to it as written.
        std::string Current;
        for (const auto& E : S->Entries) {
            if (E.Key == "Caption" || E.Key == "Transparent") continue;
            if (E.Key == "Folder") {
                // The joined text is checked, not just the new piece, since no separator is added:
                // "." followed by "." would make "..". A refused value leaves the previous folder
                // in force.
                if (IsCatalogueRelativePath(Current + E.Value)) Current += E.Value;
                continue;
            }
            const std::string Relative = JoinPath(Current, E.Value);
            if (E.Value.empty() || !IsCatalogueRelativePath(Relative)) continue;
            // A file found under neither spelling is still listed, with the path as written.
            std::string Path = FFolder + DataPathToNative(Relative);
            // Data folders copied from another system may spell names in another case.
            if (!std::filesystem::exists(Path))
                if (std::string Found = TryFolder(FFolder, Relative); !Found.empty()) Path = Found;
            FFileList->Add(Path);
        }
    }
    FFileList->EndUpdate();
    FCachedIndex = Index;
    return FFileList.get();
}

} // namespace pemtrix
