// The catalogues of frames and shade figures ("IlstFram.dat", "BackFram.dat", "Shade.dat"): one
// genre per section (its name the caption) with its "Folder" and its entries, every key beginning
// with "File" in key order, "listed,plain,shaded" file names inside the folder. Names that would
// lead out of the folder are dropped.
#pragma once
#include <string>
#include <vector>

namespace pemtrix {

class TMemIniFile;

struct TShadeFile {
    std::string Listed, Plain, Shaded;
    // The file used: the shaded picture when asked for, else the plain one, else the listed one.
    const std::string& FileToUse(bool Shade) const;
    bool HasShaded() const { return !Shaded.empty(); }
};

struct TShadeInfo {
    std::string Caption, Folder;
    std::vector<TShadeFile> Files;
    int FileCount() const { return int(Files.size()); }
};

class TShadeList {
public:
    TShadeList() = default;
    explicit TShadeList(const TMemIniFile& Ini);
    // Reads a catalogue file; raises what reading the file raises.
    static TShadeList FromFile(const std::string& FileName);
    int GetCount() const { return int(FGenres.size()); }
    // Null outside the list.
    const TShadeInfo* GetInfo(int Index) const;
    std::vector<std::string> Captions() const;

private:
    std::vector<TShadeInfo> FGenres;
};

// A file name inside a folder: not empty, no separator, not "." or "..", no drive.
bool IsPlainFileName(const std::string& Name);

} // namespace pemtrix
