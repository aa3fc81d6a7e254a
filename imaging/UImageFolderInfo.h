// The photo catalogue ("Data\Photos\Photos.dat"): an INI file whose section "Index" (or "V2Index",
// the folder order of the preceding version) lists folder sections by value. A folder section has
// a "Caption", a "Transparent" flag, "Folder" keys that append to the current folder (starting at
// the catalogue's own folder), and one key per image file in the current folder. Keys are walked
// in file order and compared exactly; the lookups of the caption and the flag ignore case.
#pragma once
#include "platform/base/IniFiles.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

// A catalogue value that stays below the folder it is joined to: not absolute, no drive letter,
// no ".." element ("\" or "/" between elements).
bool IsCatalogueRelativePath(const std::string& Value);

class TImageFolderInfo : public TPersistent {
    PEMTRIX_CLASS(TImageFolderInfo, TPersistent)
public:
    // Locates the catalogue through the frame's data-file search, without asking for the disc;
    // a catalogue that is not found (or not read) leaves the object empty.
    TImageFolderInfo(const std::string& FileName, bool UseSecondIndex);
    ~TImageFolderInfo() override;

    // Replaced by the caption of every folder, in index order (empty when missing).
    void GetCaptions(TStrings* Strings);
    // The folder's "Transparent" value is a non-zero integer.
    bool GetTransparent(int Index);
    // The full paths of the folder's image files, in key order. Values that would lead out of the
    // catalogue's folder are skipped. Built again only for another folder; the same list each time.
    TStringList* GetFileList(int Index);

    bool Loaded() const { return FLoaded; }
    int FolderCount() const { return int(FSections.size()); }
    // The catalogue's folder, with a trailing "/".
    const std::string& Folder() const { return FFolder; }

private:
    const TMemIniFile::TSection* Section(int Index) const;

    std::string FFolder;
    int FCachedIndex = -1;
    std::vector<std::string> FSections;
    std::unique_ptr<TStringList> FFileList;
    std::unique_ptr<TMemIniFile> FIni;
    bool FLoaded = false;
};

} // namespace pemtrix
