// The background catalogue ("Data\BackGrnd\BackGrnd.dat"): an INI file of genres, one section
// each in file order (sections whose name holds no comma-separated word are passed over). A genre
// has a "Caption", a "Genre" folder (a data path, used when it has no sub-genres) and sub-genres,
// one per key beginning with "SubGenre": "caption,folder" or "caption,folder,Tile".
#pragma once
#include "platform/base/IniFiles.h"
#include "platform/streaming/Classes.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

struct TBackGroundGenre {
    std::string Caption;
    std::string Folder;
    bool Tile = false;
};

class TBackGroundInfo : public TObject {
public:
    // Reads the genre of a section; folder values that would lead out of the data folder are
    // passed over (the sub-genre, or the genre's own folder).
    TBackGroundInfo(const TMemIniFile* Ini, const TMemIniFile::TSection& Section);

    const std::string& Caption() const { return FCaption; }
    const std::string& Genre() const { return FGenre; }
    int GetSubGenreCount() const { return int(FSubGenres.size()); }
    // A copy of sub-genre Index; EListError out of range.
    TBackGroundGenre GetSubGenre(int Index) const;

private:
    const TMemIniFile* FIni;
    std::string FCaption, FGenre;
    std::vector<TBackGroundGenre> FSubGenres;
};

class TBackGroundList : public TObject {
public:
    // Reads the catalogue file; one that cannot be read (or is too large) gives no genres.
    explicit TBackGroundList(const std::string& FileName);
    ~TBackGroundList() override;

    int GetCount() const { return int(FInfos.size()); }
    // Genre Index; EListError out of range.
    TBackGroundInfo* GetInfo(int Index) const;
    // The words of the section name of genre Index.
    const std::vector<std::string>& GetWords(int Index) const;

    // The genre (and sub-genre, -1 for the genre's own folder) whose folder holds the file: only
    // genre GenreIndex when it is 0 or more, else every genre in order. A folder holds the file
    // when, located with "*.*" in the data folders, the file's path from its data folder on ends
    // that folder, and the folder has a file of that name.
    bool FindFile(const std::string& FileName, int& GenreIndex, int& SubGenreIndex);

private:
    bool Holds(const std::string& Folder, const std::string& FileName);

    std::vector<std::unique_ptr<TBackGroundInfo>> FInfos;
    std::unique_ptr<TMemIniFile> FIni;
    std::vector<std::vector<std::string>> FWords;
};

} // namespace pemtrix
