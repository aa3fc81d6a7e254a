/*
 * Loads the background catalogue and finds the genre folder that holds a given file. The list's
 * constructor walks the INI sections once and adds one entry to FWords and one to FInfos for each
 * section it keeps, so an index means the same genre in both. FindFile asks Holds about the
 * candidate folders, which needs a current application frame; without one nothing is found.
 */
#include "imaging/UBackGroundList.h"

#include "framework/Pathutil.h"
#include "framework/UAppFrame.h"
#include "framework/UMiscUtils.h"
#include "imaging/UImageFolderInfo.h"
#include "platform/base/SysUtils.h"

namespace pemtrix {

namespace {

std::vector<std::string> Pieces(const std::string& Text) {
    std::vector<std::string> Out;
    const auto List = SplitBySeparator(Text, ",");
    for (int I = 0; I < List->Count(); ++I) Out.push_back(List->Strings(I));
    return Out;
}

} // namespace

TBackGroundInfo::TBackGroundInfo(const TMemIniFile* Ini, const TMemIniFile::TSection& Section) : FIni(Ini) {
    FCaption = Ini->ReadString(Section.Name, "Caption", "");
    FGenre = Ini->ReadString(Section.Name, "Genre", "");
    // A cleared folder matches no file, since Holds refuses an empty one.
    if (!IsCatalogueRelativePath(FGenre)) FGenre.clear();
    for (const auto& E : Section.Entries) {
        if (!E.Key.starts_with("SubGenre")) continue;
        const std::vector<std::string> P = Pieces(E.Value);
        if ((P.size() != 2 && P.size() != 3) || !IsCatalogueRelativePath(P[1])) continue;
        // "Sky,Clouds,Tile" gives caption Sky, folder Clouds and Tile true; any other third piece
        // leaves Tile false.
        FSubGenres.push_back({P[0], P[1], P.size() == 3 && P[2] == "Tile"});
    }
}

TBackGroundGenre TBackGroundInfo::GetSubGenre(int Index) const {
    if (Index < 0 || Index >= int(FSubGenres.size()))
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FSubGenres[size_t(Index)];
}

TBackGroundList::TBackGroundList(const std::string& FileName) {
    try {
        FIni = std::make_unique<TMemIniFile>(FileName);
    } catch (const EFOpenError&) {
        // An empty INI keeps FIni non-null, so the loop below simply finds no sections.
        FIni = std::make_unique<TMemIniFile>();
    }
    for (const auto& S : FIni->Sections()) {
        std::vector<std::string> Words = Pieces(S.Name);
        // Skipped before either vector grows, which keeps FWords and FInfos aligned.
        if (Words.empty()) continue;
        FWords.push_back(std::move(Words));
        FInfos.push_back(std::make_unique<TBackGroundInfo>(FIni.get(), S));
    }
}

TBackGroundList::~TBackGroundList() = default;

TBackGroundInfo* TBackGroundList::GetInfo(int Index) const {
    if (Index < 0 || Index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FInfos[size_t(Index)].get();
}

const std::vector<std::string>& TBackGroundList::GetWords(int Index) const {
    // Called for its range check alone, which raises EListError before FWords is indexed.
    GetInfo(Index);
    return FWords[size_t(Index)];
}

bool TBackGroundList::Holds(const std::string& Folder, const std::string& FileName) {
    if (Folder.empty()) return false;
    TAppFrame* Frame = CurrentAppFrame();
    if (!Frame) return false;
    const std::string Located = Frame->LocateDataFile(JoinPath(Folder, "*.*"), "");
    return !Located.empty() && IsFileOfDataFolder(FileName, Located);
}

bool TBackGroundList::FindFile(const std::string& FileName, int& GenreIndex, int& SubGenreIndex) {
    // Writes SubGenreIndex on a match only. The genre's own folder is tried just when it has no
    // sub-genres.
    auto Search = [&](int G) {
        const TBackGroundInfo* Info = FInfos[size_t(G)].get();
        if (Info->GetSubGenreCount() == 0) {
            if (!Holds(Info->Genre(), FileName)) return false;
            SubGenreIndex = -1;
            return true;
        }
        for (int S = 0; S < Info->GetSubGenreCount(); ++S)
            if (Holds(Info->GetSubGenre(S).Folder, FileName)) {
                SubGenreIndex = S;
                return true;
            }
        return false;
    };
    // GenreIndex is input as well as output: pass a negative value to search the whole catalogue.
    // When nothing is found, both arguments keep their values.
    if (GenreIndex >= 0) return GenreIndex < GetCount() && Search(GenreIndex);
    for (int G = 0; G < GetCount(); ++G)
        if (Search(G)) {
            GenreIndex = G;
            return true;
        }
    return false;
}

} // namespace pemtrix
