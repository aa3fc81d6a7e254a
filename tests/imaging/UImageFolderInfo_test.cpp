// The photo and background catalogues: their edge cases over small catalogues, and every entry of
// the catalogues that the data folder ships.
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UBackGroundList.h"
#include "imaging/UImageFolderInfo.h"
#include "platform/formats/Graphic.h"
#include "platform/formats/PngImage.h"
#include "tests/testsupport.h"

#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

// Creates missing parent folders and replaces an existing file. The temporary stream closes at the
// end of the statement, so the bytes are on disk when the function returns. Binary mode keeps the
// line ends as given.
void Write(const std::string& Path, const std::string& Bytes) {
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// Ends each entry with a bar instead of putting bars between entries, so empty strings stay
// visible: "a|||" is three entries, the last two empty, while an empty list gives "".
std::string Joined(TStrings* L) {
    std::string S;
    for (int I = 0; I < L->Count(); ++I) S += L->Strings(I) + "|";
    return S;
}

// A frame whose program lives in a scratch folder, so that data paths resolve below it.
class CatalogueTest : public ::testing::Test {
protected:
    // The environment and the hooks must be in place before the frame is created, or it could pick
    // up the settings and program folder of the machine running the test.
    void SetUp() override {
        RegisterImaging();
        Root = test::ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Root + "/config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Root + "/data"));
        ResetFrameSystemHooks();
        ExeDir = Root + "/bin";
        fs::create_directories(ExeDir);
        // Captures the fixture and reads ExeDir at the time of the call. A test may therefore
        // point ExeDir elsewhere after SetUp, as the test of the shipped catalogues does.
        FrameSystemHooks().ExecutableFile = [this] { return ExeDir + "/pemtrix"; };
        FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>(); };
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
    }
    void TearDown() override {
        // The frame goes first, while the hooks it may call still exist. The reset then drops the
        // lambda that holds a pointer to this fixture.
        Frame.reset();
        ResetFrameSystemHooks();
    }
    std::string Root, ExeDir;
    std::unique_ptr<TAppFrame> Frame;
};

} // namespace

// The check is about the text alone; no files are created. Both kinds of slash separate parts, and
// ".." is refused only as a whole part, so "a..b" passes. A letter with a colon is a drive, even
// without a slash after it, but "1:x" is not. The empty string counts as relative.
TEST(CatalogueValues, RelativePathsOnly) {
    struct Case {
        const char* Value;
        bool Relative;
    } Cases[] = {
        {"", true},           {"Scenery\\", true}, {"a\\b.jpg", true},
        {"a/b.jpg", true},    {"..", false},       {"a\\..\\b", false},
        {"../b", false},      {"\\etc\\x", false}, {"/etc/passwd", false},
        {"C:\\x.jpg", false}, {"c:x", false},      {"a..b\\c", true},
        {".\\x", true},       {"1:x", true},
    };
    for (const Case& C : Cases) EXPECT_EQ(IsCatalogueRelativePath(C.Value), C.Relative) << C.Value;
}

TEST_F(CatalogueTest, PhotoCatalogueWalksItsKeysInOrder) {
    // The index keys are arbitrary names ("x" works) and their values name sections without regard
    // to case, so "Second" finds "[second]". The index value "NoSuch" has no section but still
    // takes a place, which keeps the later positions aligned with the index.
    const std::string Dir = ExeDir + "/Data/Photos/";
    Write(Dir + "Photos.dat", "[Index]\n1=Walk\nx=Second\n3=NoSuch\n4=Unsafe\n"
                              "[V2Index]\n1=Second\n"
                              "[Walk]\n"
                              "Caption=歩く\n"
                              "first.jpg=first.jpg\n"
                              "Folder=a\n"
                              "Folder=b\\\n"
                              "2=two.jpg\n"
                              "folder=lower.jpg\n"
                              "caption=both.jpg\n"
                              "Transparent=1\n"
                              "3=PIC.JPG\n"
                              "[second]\n"
                              "CAPTION=二番目\n"
                              "Transparent= 2 \n"
                              "1=s.jpg\n"
                              "[Unsafe]\n"
                              "Transparent=x\n"
                              "1=..\\..\\outside.jpg\n"
                              "2=/etc/passwd\n"
                              "3=C:\\boot.ini\n"
                              "Folder=..\\up\\\n"
                              "Folder=.\n"
                              "4=kept.jpg\n"
                              "Folder=.\\x\\\n"
                              "5=also.jpg\n");
    // The single picture that exists on disk. "PIC.JPG" resolves to this spelling, while the other
    // names are listed as written although no such files exist.
    Write(Dir + "ab/pic.jpg", "");
    TImageFolderInfo Info("Data\\Photos\\Photos.dat", false);
    ASSERT_TRUE(Info.Loaded());
    EXPECT_EQ(Info.Folder(), Dir);
    EXPECT_EQ(Info.FolderCount(), 4);
    TStringList Captions;
    Info.GetCaptions(&Captions);
    // The last two captions are empty: "NoSuch" has no section and "Unsafe" has no caption. They
    // keep their entries so that a caption's position is also its folder index.
    EXPECT_EQ(Joined(&Captions), "歩く|二番目|||");

    struct Case {
        int Index;
        std::string Files;
        bool Transparent;
    } Cases[] = {
        // Two "Folder" keys join without a separator; "folder" and "caption" are image keys (the
        // caption's lookup ignores case all the same); a name on disk in another case is found.
        {0,
         Dir + "first.jpg|" + Dir + "ab/two.jpg|" + Dir + "ab/lower.jpg|" + Dir + "ab/both.jpg|" + Dir +
             "ab/pic.jpg|",
         true},
        {1, Dir + "二番目|" + Dir + "s.jpg|", true}, // "CAPTION" is a caption and an image key
        {2, "", false},                              // no such section
        // Values leading out of the folder are skipped, also "." and ".\x" that would make "..\x".
        {3, Dir + "./kept.jpg|" + Dir + "./also.jpg|", false},
        {4, "", false},
        {-1, "", false},
    };
    // Index 4 and -1 lie outside the four folders and give an empty list and false, not an
    // exception. For transparency, " 2 " is trimmed and counts as true because it is not zero; "x"
    // is no number and counts as false.
    for (const Case& C : Cases) {
        EXPECT_EQ(Joined(Info.GetFileList(C.Index)), C.Files) << C.Index;
        EXPECT_EQ(Info.GetTransparent(C.Index), C.Transparent) << C.Index;
    }

    // The list of the folder asked last is kept: the same object, not read again.
    TStringList* First = Info.GetFileList(1);
    // With the catalogue deleted, a second read of the file could not deliver these entries, so
    // the check covers the contents as well as the pointer. The list belongs to Info and is not
    // freed here.
    fs::remove(Dir + "Photos.dat");
    EXPECT_EQ(Info.GetFileList(1), First);
    EXPECT_EQ(Joined(First), Dir + "二番目|" + Dir + "s.jpg|");

    // The file was deleted above, so this load fails. Captions still holds four strings from
    // before, so a count of 0 shows that GetCaptions clears its target. GetFileList still returns
    // a usable, empty list.
    TImageFolderInfo Missing("Data\\Photos\\Photos.dat", false);
    EXPECT_FALSE(Missing.Loaded());
    Missing.GetCaptions(&Captions);
    EXPECT_EQ(Captions.Count(), 0);
    EXPECT_EQ(Missing.GetFileList(0)->Count(), 0);
}

TEST_F(CatalogueTest, SecondIndexAndOversizedCatalogues) {
    const std::string Dir = ExeDir + "/Data/Photos/";
    Write(Dir + "Photos.dat", "[Index]\n1=A\n2=B\n[V2Index]\n1=B\n[A]\nCaption=a\n[B]\nCaption=b\n");
    TStringList Captions;
    // True selects [V2Index] in place of [Index], so only section B is seen. The object is a
    // temporary, but the captions are copied into a list of the test's own and outlive it.
    TImageFolderInfo(("Data\\Photos\\Photos.dat"), true).GetCaptions(&Captions);
    EXPECT_EQ(Joined(&Captions), "b|");
    // The padding alone is as long as the limit, so the text in front of it pushes the file over.
    // That text is a valid catalogue, which leaves the size as the reason for the refusal.
    Write(Dir + "Photos.dat",
          "[Index]\n1=A\n[A]\nCaption=a\n" + std::string(size_t(TMemIniFile::kMaxFileSize), ';'));
    EXPECT_FALSE(TImageFolderInfo("Data\\Photos\\Photos.dat", false).Loaded());
    Write(ExeDir + "/big.dat", "[G]\nCaption=g\n" + std::string(size_t(TMemIniFile::kMaxFileSize), ';'));
    // An oversized background catalogue shows itself as an empty list, the same result as a file
    // that does not exist.
    EXPECT_EQ(TBackGroundList(ExeDir + "/big.dat").GetCount(), 0);
}

TEST_F(CatalogueTest, BackgroundGenresAndSubGenres) {
    Write(ExeDir + "/Data/BackGrnd/BackGrnd.dat", "[Season,季節]\n"
                                                  "Caption=季節\n"
                                                  "Genre=Data\\BackGrnd\\Season\n"
                                                  "SubGenre1=春,Data\\BackGrnd\\Spring\n"
                                                  "SubGenreAny=模様,Data\\BackGrnd\\Tiles,Tile\n"
                                                  "SubGenre3=小文字,Data\\BackGrnd\\Tiles,tile\n"
                                                  "SubGenre4=四つ,a,b,c\n"
                                                  "SubGenre5=一つ\n"
                                                  "subgenre6=小さい,Data\\BackGrnd\\Spring\n"
                                                  "SubGenre7=外,..\\..\\etc\n"
                                                  "SubGenre8=空,,\n"
                                                  "[]\n"
                                                  "Caption=名前なし\n"
                                                  "[Plain]\n"
                                                  "caption=無地\n"
                                                  "GENRE=Data\\BackGrnd\\Plain\n"
                                                  "[Bad]\n"
                                                  "Genre=/etc\n");
    // Four sections are stored but three count, because the one with an empty name is dropped. The
    // section name is split at commas into words, and the keys Caption and Genre are found in any
    // case.
    TBackGroundList List(ExeDir + "/Data/BackGrnd/BackGrnd.dat");
    ASSERT_EQ(List.GetCount(), 3);
    EXPECT_EQ(List.GetWords(0), (std::vector<std::string>{"Season", "季節"}));
    EXPECT_EQ(List.GetInfo(1)->Caption(), "無地");
    EXPECT_EQ(List.GetInfo(1)->Genre(), "Data\\BackGrnd\\Plain");
    // The refused folder blanks the genre but leaves the entry in place, so the indices of other
    // genres do not shift.
    EXPECT_EQ(List.GetInfo(2)->Genre(), "") << "a folder outside the data folder";
    // Points into List, which must outlive it.
    const TBackGroundInfo* Season = List.GetInfo(0);
    EXPECT_EQ(Season->Caption(), "季節");
    std::string Subs;
    // Skipped lines leave no gaps: of the eight sub-genre lines, numbers 4 to 7 are dropped and
    // the remaining four are indexed 0 to 3. Number 8 stays with an empty folder, since an empty
    // path counts as relative.
    for (int I = 0; I < Season->GetSubGenreCount(); ++I) {
        const auto G = Season->GetSubGenre(I);
        Subs += G.Caption + "," + G.Folder + (G.Tile ? ",tiled" : "") + "|";
    }
    // Two or three parts only; "SubGenre" is a case-sensitive prefix; only "Tile" tiles; a trailing
    // comma adds no part.
    EXPECT_EQ(Subs,
              "春,Data\\BackGrnd\\Spring|模様,Data\\BackGrnd\\Tiles,tiled|小文字,Data\\BackGrnd\\Tiles|空,|");
    // Unlike the photo catalogue, which answers a wrong index with an empty list, this one throws.
    EXPECT_THROW(Season->GetSubGenre(9), EListError);
    EXPECT_THROW(List.GetInfo(3), EListError);
    EXPECT_EQ(TBackGroundList(ExeDir + "/none.dat").GetCount(), 0);
}

TEST_F(CatalogueTest, FindFileMatchesTheDataFolderOfTheFile) {
    const std::string Data = ExeDir + "/Data/BackGrnd/";
    Write(Data + "BackGrnd.dat", "[Season]\nGenre=Data\\BackGrnd\\Season\n"
                                 "SubGenre1=春,Data\\BackGrnd\\Spring\nSubGenre2=夏,Data\\BackGrnd\\Summer\n"
                                 "[Plain]\nGenre=Data\\BackGrnd\\Plain\n");
    Write(Data + "Spring/a.jpg", "x");
    Write(Data + "Summer/b.jpg", "x");
    Write(Data + "Plain/README", "x"); // no extension: "*.*" still finds it
    TBackGroundList List(Data + "BackGrnd.dat");
    // The file may come from another copy of the data folder (a disc, say): its path from "Data"
    // on is what counts.
    const std::string Elsewhere = Root + "/cd/DATA/BackGrnd/";
    // Genre goes in and out: -1 searches all genres, another value restricts the search to that
    // one, and an index out of range such as 5 just finds nothing. A sub-genre of -1 means the
    // file lies in the genre's own folder. A matching folder is not enough: Spring/none.jpg fails
    // because the file is not there.
    struct Case {
        std::string File;
        int GenreIn;
        bool Found;
        int Genre, SubGenre;
    } Cases[] = {
        {Data + "Spring/a.jpg", -1, true, 0, 0},
        {Elsewhere + "Summer/B.JPG", -1, true, 0, 1},
        {Data + "Plain/README", -1, true, 1, -1},
        {Data + "Plain/README", 1, true, 1, -1},
        {Data + "Plain/README", 0, false, 0, 7},
        {Data + "Spring/a.jpg", 1, false, 1, 7},
        {Data + "Spring/none.jpg", -1, false, -1, 7},
        {Root + "/elsewhere/Spring/a.jpg", -1, false, -1, 7}, // no data folder in its path
        {Data + "Spring/a.jpg", 5, false, 5, 7},
    };
    for (const Case& C : Cases) {
        // 7 is no valid sub-genre in this catalogue, so finding it afterwards proves that a failed
        // search leaves Sub untouched. Genre keeps its starting value in that case too.
        int Genre = C.GenreIn, Sub = 7;
        EXPECT_EQ(List.FindFile(C.File, Genre, Sub), C.Found) << C.File;
        EXPECT_EQ(Genre, C.Genre) << C.File;
        EXPECT_EQ(Sub, C.SubGenre) << C.File;
    }
}

// The catalogues of the data folder the build makes: every entry loads.
TEST_F(CatalogueTest, EveryShippedEntryLoads) {
    // Takes effect although the frame already exists, because the hook reads ExeDir on each call.
    ExeDir = test::BinaryDir() + "/app";
    ASSERT_TRUE(fs::exists(ExeDir + "/Data/Photos/Photos.dat"))
        << "the data folder is generated by the build";
    TImageFolderInfo Photos("Data\\Photos\\Photos.dat", false);
    ASSERT_TRUE(Photos.Loaded());
    ASSERT_GE(Photos.FolderCount(), 3);
    TStringList Captions;
    Photos.GetCaptions(&Captions);
    int Transparent = 0;
    for (int F = 0; F < Photos.FolderCount(); ++F) {
        EXPECT_FALSE(Captions.Strings(F).empty()) << F;
        TStringList* Files = Photos.GetFileList(F);
        EXPECT_GT(Files->Count(), 0) << Captions.Strings(F);
        for (int I = 0; I < Files->Count(); ++I) {
            TPicture P;
            ASSERT_NO_THROW(P.LoadFromFile(Files->Strings(I))) << Files->Strings(I);
            EXPECT_GT(P.Width(), 0) << Files->Strings(I);
            // Pictures of a transparent folder must be PNG files whose top left pixel is the grey
            // 0xF0F0F0. The mask removes the alpha byte, so the check holds whatever the opacity.
            // The three channels are equal, so their order does not matter.
            if (Photos.GetTransparent(F)) {
                auto* Png = dynamic_cast<TPNGImage*>(P.Graphic());
                ASSERT_TRUE(Png) << Files->Strings(I);
                EXPECT_EQ(Png->Image().pixel(0, 0) & 0xFFFFFF, 0xF0F0F0u) << Files->Strings(I);
            }
        }
        // Adds 1 for a transparent folder. The total must be exactly 1, so shipping a second such
        // folder means changing the check below.
        Transparent += Photos.GetTransparent(F);
    }
    EXPECT_EQ(Transparent, 1);
    // The same file read through its other index; its folders must not be empty either.
    TImageFolderInfo Old("Data\\Photos\\Photos.dat", true);
    EXPECT_GT(Old.FolderCount(), 0);
    for (int F = 0; F < Old.FolderCount(); ++F) EXPECT_GT(Old.GetFileList(F)->Count(), 0);

    TBackGroundList Backs(ExeDir + "/Data/BackGrnd/BackGrnd.dat");
    ASSERT_GE(Backs.GetCount(), 2);
    int Tiled = 0, WithSubGenres = 0;
    for (int G = 0; G < Backs.GetCount(); ++G) {
        const TBackGroundInfo* Info = Backs.GetInfo(G);
        EXPECT_FALSE(Info->Caption().empty());
        std::vector<std::pair<std::string, int>> Folders;
        // A genre without sub-genres is checked through its own folder, paired with -1 because
        // that is what FindFile reports for it. When there are sub-genres, their folders are
        // checked and the genre's own folder is not.
        if (Info->GetSubGenreCount() == 0) Folders.push_back({Info->Genre(), -1});
        for (int S = 0; S < Info->GetSubGenreCount(); ++S) {
            Folders.push_back({Info->GetSubGenre(S).Folder, S});
            Tiled += Info->GetSubGenre(S).Tile;
        }
        WithSubGenres += Info->GetSubGenreCount() > 0;
        for (const auto& [Folder, Sub] : Folders) {
            // The pattern finds some file in the folder, and the parent of that file is the real
            // folder on disk, with the separators and letter case the file system uses.
            const std::string First = Frame->LocateDataFile(Folder + "\\*.*", "");
            ASSERT_FALSE(First.empty()) << Folder;
            int Files = 0;
            // Goes through whatever the folder contains, so a stray file that is not a picture
            // makes the test fail.
            for (const auto& E : fs::directory_iterator(fs::path(First).parent_path())) {
                TPicture P;
                ASSERT_NO_THROW(P.LoadFromFile(E.path().string())) << E.path();
                EXPECT_GT(P.Width(), 0);
                // Starting from -1 makes FindFile search all genres, and it has to come back with
                // the genre and sub-genre the folder was taken from. Two entries sharing one
                // folder would therefore fail here, as the search can name just one of them.
                int FoundGenre = -1, FoundSub = 7;
                EXPECT_TRUE(Backs.FindFile(E.path().string(), FoundGenre, FoundSub)) << E.path();
                EXPECT_EQ(FoundGenre, G) << E.path();
                EXPECT_EQ(FoundSub, Sub) << E.path();
                ++Files;
            }
            EXPECT_GT(Files, 0) << Folder;
        }
    }
    // Exactly one shipped sub-genre is tiled; adding another to the catalogue means raising this
    // number.
    EXPECT_EQ(Tiled, 1);
    EXPECT_GE(WithSubGenres, 1);
}
