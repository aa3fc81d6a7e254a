// Templates and image IDs: the aspect classes with their strict bounds, which labels fit a face,
// comma text, data paths that must stay below the data, the scan of a folder of template files
// (sorted, version-2 files, damaged files and zero-height faces ending only their own file), the
// catalogue's genres and folders, and the ID lists with their runs.
#include "document/ULabelData.h"
#include "document/objects/ULORect.h"
#include "framework/UAppFrame.h"
#include "papers/UTemplateList.h"
#include "platform/base/Codec.h"
#include "tests/papers/PaperTestSupport.h"
#include "tests/testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <fstream>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// The paper is shared rather than uniquely owned because the fixtures are passed in braced lists,
// whose elements a vector has to copy.
struct TSheetFixture {
    std::shared_ptr<TPaperInfo> Paper;
    std::vector<bool> Labels; // a stream with bytes (true) or an empty one (false) per label
};

// A document file as the document writes them: "Sheets\NameList", and per sheet its label list
// "NameList", the label streams and the paper as the component resource "PaperInfo".
void WriteDocument(const std::string& Path, const std::vector<TSheetFixture>& Sheets) {
    // The streams and lists live in inner blocks, so their destructors have run before the storage
    // is committed at the end.
    TFileStorage file(Path, kModeCreate);
    {
        TDocStorageList sheets(&file, "Sheets\\NameList");
        for (size_t i = 0; i < Sheets.size(); ++i) {
            sheets.Add("Sheet" + std::to_string(i));
            // Each pass adds exactly one name, so the loop index is also the index of the entry
            // just added. The labels below rely on the same rule.
            std::unique_ptr<TDocStorage> sheet(sheets.OpenStorage(int(i), true));
            {
                TDocStream info(sheet.get(), "PaperInfo", kModeCreate);
                WriteComponentRes(&info, "PaperInfo", Sheets[i].Paper.get());
            }
            TDocStreamList labels(sheet.get(), "NameList");
            for (size_t j = 0; j < Sheets[i].Labels.size(); ++j) {
                labels.Add("Label" + std::to_string(j));
                // The stream is created for an empty label too. The scan therefore has to tell
                // labels apart by whether the stream holds bytes, not by whether it exists.
                std::unique_ptr<TDocStream> s(labels.OpenStream(int(j), kModeCreate));
                // Seven bytes are the text without its terminating zero. They are no real object
                // data, so a scan that tried to read the objects would not list these labels.
                if (Sheets[i].Labels[j]) s->WriteBuffer("objects", 7);
            }
        }
    }
    file.Storage()->Commit();
}

// One face of 1200 x 1200, whose ratio of 1.0 makes it a square. release() hands the paper over,
// leaving the shared pointer as its sole owner.
std::shared_ptr<TPaperInfo> CDPaper() {
    return std::shared_ptr<TPaperInfo>(
        FreePaper("CD", 2100, 2970, {{{100, 100, 1300, 1300}, fsDoughnut, 0, "CD"}}).release());
}

// Faces of 980 x 550, a ratio of about 1.78 and so landscape, with no purpose set. They fit a
// filter with an empty purpose and a landscape rectangle.
std::shared_ptr<TPaperInfo> LabelPaper() {
    return std::shared_ptr<TPaperInfo>(
        MatrixPaper("L10", 2100, 2970, {45, 120, 980, 550, 30, 0, 2, 5}).release());
}

// A face serves as the filter: its purpose and the proportions of its rectangle are what a label
// is matched against. "*" stands for any purpose, and an empty rectangle leaves the proportions
// out.
std::unique_ptr<TFaceInfo> Filter(const std::string& Purpose, TRect Rect) {
    auto f = std::make_unique<TFaceInfo>();
    f->FacePurpose = Purpose;
    f->FaceRect = Rect;
    return f;
}

std::vector<std::string> Entries(const TTemplateList& List) {
    std::vector<std::string> out;
    for (int i = 0; i < List.Count(); ++i) {
        const TTemplateInfo& t = List.Items(i);
        std::string e = QFileInfo(QString::fromStdString(t.FileName)).fileName().toStdString();
        if (t.IsVer2)
            e += " v2";
        else if (t.IsBlank)
            e += " blank";
        else
            e += " " + std::to_string(t.SheetNo) + "," + std::to_string(t.LabelNo);
        out.push_back(e);
    }
    return out;
}

class Templates : public ::testing::Test {
protected:
    void SetUp() override { RegisterPaperClasses(); }
};

} // namespace

TEST_F(Templates, SquaresLieStrictlyBetweenTheBounds) {
    // The ratio is width by height, and a square lies strictly between 0.9 and 1.1. 100 x 111
    // gives 0.901 and is still square, while 90 x 100 and 110 x 100 hit the bounds exactly and are
    // not. The sizes are differences of the edges: {10, 10, 30, 210} is 20 x 200, hence portrait.
    struct Case {
        TRect rect;
        TAspectClass aspect;
    } cases[] = {{{0, 0, 100, 111}, TAspectClass::Square},    {{0, 0, 90, 100}, TAspectClass::Portrait},
                 {{0, 0, 110, 100}, TAspectClass::Landscape}, {{0, 0, 100, 100}, TAspectClass::Square},
                 {{0, 0, 109, 100}, TAspectClass::Square},    {{10, 10, 30, 210}, TAspectClass::Portrait},
                 {{0, 0, 980, 550}, TAspectClass::Landscape}};
    for (const Case& c : cases)
        EXPECT_EQ(FaceAspectClass(c.rect), c.aspect) << c.rect.Right << "x" << c.rect.Bottom;
    // Top and bottom are both 5, so the height is 0 and there is no ratio. Callers get an
    // exception instead of a class, and the folder scan below depends on that.
    EXPECT_THROW(FaceAspectClass({0, 5, 100, 5}), EMathError);
}

TEST_F(Templates, LabelsFitFacesByPurposeAndAspect) {
    // Face 0 is a square with the retired purpose "FD"; face 1 is 1000 x 500 and has no purpose.
    auto cd =
        FreePaper("CD", 2100, 2970, {{{0, 0, 1200, 1200}, fsDoughnut, 0, "FD"}, {{0, 1300, 1000, 1800}}});
    // The face's purpose is mapped before the comparison and the filter's is not: "MOSquare" fits
    // the stored "FD", while a filter of "FD" does not. This comparison minds the case, unlike the
    // ID search in a purpose list. An empty purpose is no wildcard; it fits faces without a
    // purpose.
    struct Case {
        const char* purpose;
        TRect rect;
        int face;
        bool landscape;
        bool fits;
    } cases[] = {
        {"*", {0, 0, 0, 0}, 1, false, true},     {"MOSquare", {0, 0, 0, 0}, 0, false, true},
        {"FD", {0, 0, 0, 0}, 0, false, false},   {"mosquare", {0, 0, 0, 0}, 0, false, false},
        {"*", {0, 0, 50, 50}, 0, false, true},   {"*", {0, 0, 50, 50}, 1, false, false},
        {"", {0, 0, 200, 100}, 1, false, true},  {"", {0, 0, 100, 200}, 1, false, false},
        {"", {0, 0, 100, 200}, 1, true, true}, // turned, the face stands upright
        {"", {0, 0, 200, 100}, 0, false, false},
    };
    for (const Case& c : cases) {
        // One paper serves all the cases, so the orientation is set each time, or the turned case
        // would carry over into the next one.
        cd->SetLandscape(c.landscape);
        auto f = Filter(c.purpose, c.rect);
        EXPECT_EQ(LabelMatchesFace(f.get(), cd.get(), c.face), c.fits)
            << c.purpose << " " << c.rect.Right << "x" << c.rect.Bottom << " face " << c.face;
    }
    // Without a filter there is nothing to fail, so the label fits.
    EXPECT_TRUE(LabelMatchesFace(nullptr, cd.get(), 1));
}

TEST_F(Templates, CommaTextAndDataPaths) {
    // Blanks separate items just as commas do, except inside quotes, where a doubled quote stands
    // for one. An empty item counts at the start or between commas, but a trailing comma adds
    // none: ",x" gives two items and "a,b," also gives two.
    struct Split {
        const char* text;
        std::vector<std::string> items;
    } splits[] = {
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {"a b , c", {"a", "b", "c"}},
        {"\"a b\",\"c,d\"", {"a b", "c,d"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"定型　用紙,ラベル", {"定型　用紙", "ラベル"}}, // the ideographic space is no blank
        {"", {}},
        {"  ", {}},
        {",x", {"", "x"}},
    };
    for (const Split& s : splits) EXPECT_EQ(SplitCommaText(s.text), s.items) << s.text;

    // Both kinds of slash separate parts, and one at the end is allowed. Refused are an empty
    // path, a leading slash, a drive letter, and any part that is empty, "." or "..". A wildcard
    // passes only in the last part and only when the caller allows it, so "C*\a.qvt" fails even
    // with the flag set.
    struct Path {
        const char* path;
        bool wildcardLast, safe;
    } paths[] = {
        {"Data\\Template\\Cd", false, true},
        {"Template/Cd/", false, true},
        {"Cd\\*.qvt", true, true},
        {"Cd\\*.qvt", false, false},
        {"C*\\a.qvt", true, false},
        {"..\\Data", false, false},
        {"Cd\\..\\..\\etc", false, false},
        {"\\etc\\passwd", false, false},
        {"/etc/passwd", false, false},
        {"C:\\Data", false, false},
        {"C:Data", false, false},
        {"", false, false},
        {"a\\\\b", false, false},
        {".", false, false},
        {"a\\.\\b", false, false},
    };
    for (const Path& p : paths) EXPECT_EQ(IsSafeDataPath(p.path, p.wildcardLast), p.safe) << p.path;
}

TEST_F(Templates, AFolderScanListsWhatFitsAndSkipsWhatFails) {
    const std::string dir = ScratchDir();
    // In b.qvt label 1 of the second sheet is empty, so the scan has to give 1,0 and 1,2 with the
    // label's own number, not a running count. A.QVD has one label without bytes and becomes a
    // blank entry.
    WriteDocument(dir + "/b.qvt", {{CDPaper(), {true}}, {LabelPaper(), {true, false, true}}});
    WriteDocument(dir + "/A.QVD", {{CDPaper(), {false}}});
    std::ofstream(dir + "/c.qvt") << "a version-2 template";
    std::ofstream(dir + "/notes.txt") << "not a template";
    // A folder with a template's extension. It appears in none of the results, not even in the
    // mode that lists files without opening them.
    QDir().mkpath(QString::fromStdString(dir + "/sub.qvt"));
    // A compound file that is not a document.
    { TFileStorage(dir + "/d.qvt", kModeCreate).Storage()->Commit(); }
    // A sheet whose paper has a face of height 0 after one that fits.
    auto flat = std::shared_ptr<TPaperInfo>(FreePaper("flat", 2100, 2970, {{{0, 0, 500, 0}}}).release());
    // The zero height matters only when proportions are compared. Without a filter, or with an
    // empty rectangle, all three sheets are listed. With 200 x 100 the first sheet is listed, the
    // second raises the error that ends this file, and the third is not reached; the entry already
    // found stays.
    WriteDocument(dir + "/e.qvd", {{LabelPaper(), {true}}, {flat, {true}}, {LabelPaper(), {true}}});

    // A file without a fitting label shows as blank only without a filter or with the purpose "*".
    // Under "CD" A.QVD is left out altogether, although its paper has a CD face. The version-2
    // file is listed under each filter, since there are no labels to compare.
    struct Case {
        std::unique_ptr<TFaceInfo> filter;
        std::vector<std::string> entries;
    } cases[] = {
        {nullptr,
         {"A.QVD blank", "b.qvt 0,0", "b.qvt 1,0", "b.qvt 1,2", "c.qvt v2", "e.qvd 0,0", "e.qvd 1,0",
          "e.qvd 2,0"}},
        {Filter("*", {0, 0, 0, 0}),
         {"A.QVD blank", "b.qvt 0,0", "b.qvt 1,0", "b.qvt 1,2", "c.qvt v2", "e.qvd 0,0", "e.qvd 1,0",
          "e.qvd 2,0"}},
        {Filter("CD", {0, 0, 100, 100}), {"b.qvt 0,0", "c.qvt v2"}},
        {Filter("", {0, 0, 200, 100}), {"b.qvt 1,0", "b.qvt 1,2", "c.qvt v2", "e.qvd 0,0"}},
        // Nothing fits: blank entries, except where the zero-height face ended the file.
        {Filter("*", {0, 0, 100, 200}), {"A.QVD blank", "b.qvt blank", "c.qvt v2"}},
    };
    TTemplateList list;
    for (Case& c : cases) {
        // The same list is used for all the cases, so each scan has to replace the entries of the
        // one before.
        list.ScanFolder(dir, c.filter.get());
        EXPECT_EQ(Entries(list), c.entries) << (c.filter ? c.filter->FacePurpose : "no filter");
    }
    // In this mode each file gets one entry at 0,0 whatever it holds: A.QVD is not blank, c.qvt is
    // not marked as version 2, and even d.qvt appears.
    list.ScanMode = 1;
    list.ScanFolder(dir, nullptr);
    EXPECT_EQ(Entries(list),
              (std::vector<std::string>{"A.QVD 0,0", "b.qvt 0,0", "c.qvt 0,0", "d.qvt 0,0", "e.qvd 0,0"}));
    // No folder, no entries (not the current folder's).
    list.ScanMode = 0;
    // The current folder is made the one full of templates, so an empty path taken as "here" would
    // give entries and fail the count.
    QDir::setCurrent(QString::fromStdString(dir));
    list.ScanFolder("", nullptr);
    EXPECT_EQ(list.Count(), 0);
    list.ScanFolder(dir + "/missing", nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(Templates, IDListsGiveFilesAndLabelsTheirIDs) {
    const std::string dir = ScratchDir(), file = dir + "/Template.ids";
    // The list is written in code page 932, and in binary mode so that the line ends stay as
    // given. A run reads as key pattern, digits, first, last, ID pattern, digits, first number.
    // IMG%s,3,1,3,t%s,3,7 thus gives IMG001 to IMG003 the IDs T007 to T009. A run from 5 to 4 is
    // empty and no error.
    std::ofstream(file, std::ios::binary) << Utf8ToCp932("[Data\\Template\\Cd]\r\n"
                                                         "A001,2,3=K123\r\n"
                                                         "a001,2,3=K999\r\n"
                                                         "ShortStyleDefine=IMG%s,3,1,3,t%s,3,7\r\n"
                                                         "[Data\\BackGrnd\\Sky\\]\r\n"
                                                         "Cloud=K123\r\n"
                                                         "ShortStyleDefine=SKY%s,2,9,11,S%s,1,1\r\n"
                                                         "ShortStyleDefine=NONE%s,2,5,4,X%s,1,1\r\n"
                                                         "[..\\..\\etc]\r\n"
                                                         "passwd=P1\r\n"
                                                         "[Data\\Shade]\r\n"
                                                         "写真=和1\r\n");
    TImageIDList ids(file);
    // The section whose path leaves the data is counted as well; it is its IDs that find nothing.
    EXPECT_EQ(ids.SectionCount(), 4);
    // Within a section the first line wins, across sections the first section.
    EXPECT_EQ(ids.GetFileOfID("k123"), "Data\\Template\\Cd\\A001,2,3");
    EXPECT_EQ(ids.GetFileOfID("T008"), "Data\\Template\\Cd\\IMG002");
    // The run SKY%s,2,9,11,S%s,1,1 pairs SKY09, SKY10 and SKY11 with S1, S2 and S3. S4 lies past
    // its end.
    EXPECT_EQ(ids.GetFileOfID("S3"), "Data\\BackGrnd\\Sky\\SKY11");
    EXPECT_EQ(ids.GetFileOfID("S4"), "");
    EXPECT_EQ(ids.GetFileOfID("P1"), ""); // the path would leave the data
    EXPECT_EQ(ids.GetFileOfID("和1"), "Data\\Shade\\写真");

    // A template's key is its file name without extension, then sheet and label: "A001,2,3". The
    // folder is matched by the end of the absolute path, so the place where the data is mounted
    // does not matter. Of the two lines that differ only in case the first answers, hence K123 and
    // not K999.
    TTemplateInfo t;
    t.FileName = "/media/cd/Data/Template/Cd/A001.qvt";
    t.SheetNo = 2;
    t.LabelNo = 3;
    EXPECT_EQ(ids.GetIDOfTemplate(t), "K123");
    // Case, the kind of slash, the extension and the backslash that ends the section's name make
    // no difference. SKY10 is the second file of its run, so its ID is S2.
    EXPECT_EQ(ids.GetIDOfFile("/media/cd/DATA/backgrnd/SKY/sky10.jpg"), "S2");
    EXPECT_EQ(ids.GetIDOfFile("/media/cd/Data/Template/Cd/img003.bmp"), "T009");
    EXPECT_EQ(ids.GetIDOfFile("/media/cd/Data/Template/Cd/Other.bmp"), "");
    // The name IMG001 is in the run, but the file lies one folder deeper than the section, and
    // sections do not cover their subfolders.
    EXPECT_EQ(ids.GetIDOfFile("/media/cd/Data/Template/Cd/Sub/IMG001.bmp"), "");

    TTemplateInfo found;
    // The way back splits the key "A001,2,3" into a file name without extension, sheet 2 and label
    // 3.
    ASSERT_TRUE(ids.Lookup("k123", found));
    EXPECT_EQ(found.FileName, "Data\\Template\\Cd\\A001");
    EXPECT_EQ(found.SheetNo, 2);
    EXPECT_EQ(found.LabelNo, 3);
    // This key has no numbers, so the sheet goes back to 0 instead of keeping the 2 of the lookup
    // before.
    ASSERT_TRUE(ids.Lookup("T007", found));
    EXPECT_EQ(found.FileName, "Data\\Template\\Cd\\IMG001");
    EXPECT_EQ(found.SheetNo, 0);
    // The 5 is a marker: a failed lookup, for an unknown ID or for one with a refused path, must
    // leave the caller's value alone.
    found.SheetNo = 5;
    EXPECT_FALSE(ids.Lookup("nothing", found));
    EXPECT_FALSE(ids.Lookup("P1", found));
    EXPECT_EQ(found.SheetNo, 5);
}

TEST_F(Templates, ShortRunsAreErrorsAndHugeOnesAreRefused) {
    // A run needs all seven values, with numbers where numbers belong. The huge count and the huge
    // digit width are refused with an exception, not expanded. Patterns without a placeholder are
    // accepted and still give one key per number, two for the last case. For the failing cases the
    // key count is not looked at.
    struct Case {
        const char* value;
        size_t keys;
        bool fails;
    } cases[] = {{"K%s,2,1,3,I%s,2,1", 3, false},    {"K%s,2,1,3,I%s,2", 0, true},
                 {"K%s,2,x,3,I%s,2,1", 0, true},     {"K%s,2,1,2000000000,I%s,2,1", 0, true},
                 {"K%s,99999,1,3,I%s,2,1", 0, true}, {"K%s%s,2,1,1,I%d%s,2,1", 1, false},
                 {"K,2,1,2,I,2,1", 2, false}};
    for (const Case& c : cases) {
        // A new holder for each case, so that the size counts the keys of this one line.
        TIDHolder h;
        if (c.fails) {
            EXPECT_ANY_THROW(h.Add("ShortStyleDefine", c.value)) << c.value;
        } else {
            h.Add("ShortStyleDefine", c.value);
            EXPECT_EQ(h.Keys.size(), c.keys) << c.value;
        }
    }
    // Patterns are filled by our own code: one "%s", other percent signs kept as they are.
    TIDHolder h;
    h.Add("ShortStyleDefine", "K%s%s,2,1,1,I%d%s,2,1");
    // The first "%s" takes the number. The second is left as text and shows as "%S" because keys
    // and IDs are stored in upper case. "%d" stays in the same way, giving "I%D01".
    EXPECT_EQ(h.Keys[0], "K01%S");
    EXPECT_EQ(h.IDs[0], "I%D01");
    // The key of a run is compared case-sensitively: this is a plain line.
    h.Add("shortstyledefine", "x");
    EXPECT_EQ(h.KeyOfID("X"), "SHORTSTYLEDEFINE");
}

TEST_F(Templates, TheCatalogueGivesGenresAndTheirFolders) {
    const std::string root = ScratchDir();
    ResetFrameSystemHooks();
    // Relative data paths are resolved from the executable's folder, so the hook has to be in
    // place before the catalogue is opened. The root is captured by value, since the function is
    // kept and called later.
    FrameSystemHooks().ExecutableFile = [root] { return root + "/pemtrix"; };
    TAppFrame frame;
    const std::string catalogue = root + "/Data/Template/Template.dat";
    QDir().mkpath(QString::fromStdString(root + "/Data/Template/Cd"));
    QDir().mkpath(QString::fromStdString(root + "/Data/Template/Empty"));
    std::ofstream(root + "/Data/Template/Cd/A001.qvt") << "x";
    // Names and folders are paired by position, and there are four names but three folders. The
    // stream is a temporary that closes at the end of the statement, so the text is on disk before
    // it is read.
    std::ofstream(catalogue)
        << "[CD]\nName=\"CD ラベル\",空,外,上\nDir=cd,Empty,..\\..\\..\nNone=1\n[*]\nName=全部\n";
    std::ofstream(root + "/secret.qvt") << "x";

    TTemplateGroup group;
    EXPECT_TRUE(group.IsMissing());
    group.Open("Data\\Template\\Template.dat");
    EXPECT_FALSE(group.IsMissing());
    TStringList genres;
    group.GetGenreNames(&genres);
    EXPECT_EQ(genres.Count(), 0); // no purpose yet
    // The purpose picks the catalogue's section. Here it is [CD], and the name under [*] is not
    // mixed in.
    group.Purpose = "CD";
    group.GetGenreNames(&genres);
    EXPECT_EQ(genres.CommaText(), "\"CD ラベル\",空,外,上");
    // The catalogue says "cd" but the folder on disk is "Cd"; the result has the spelling of the
    // disk and ends in a slash.
    EXPECT_EQ(group.GetGenreFolder(0), root + "/Data/Template/Cd/");
    EXPECT_EQ(group.GetGenreFolder(1), ""); // an empty folder is not found
    EXPECT_EQ(group.GetGenreFolder(2), ""); // leaves the data
    // The fourth genre has a name but no folder. That is an index error, unlike a folder that is
    // listed but cannot be used, which gives an empty string.
    EXPECT_THROW(group.GetGenreFolder(3), EListError);

    TTemplateGroup missing;
    missing.Open("Data\\Template\\Missing.dat");
    missing.Purpose = "CD";
    EXPECT_TRUE(missing.IsMissing());
    // The list still holds the four names from above, so the count of 0 shows that it is cleared
    // even when there is no catalogue.
    missing.GetGenreNames(&genres);
    EXPECT_EQ(genres.Count(), 0);
    EXPECT_EQ(missing.GetGenreFolder(0), "");
    // The hooks are global, and the one set here points into this test's scratch folder, so it
    // must not stay for the tests that follow.
    ResetFrameSystemHooks();
}

// Files as the document writes them: the labels of a saved document fit by their faces, and the
// document list shows each file at the sheet it was saved on.
TEST_F(Templates, SavedDocumentsAreScannedAsTheyAreWritten) {
    const std::string dir = ScratchDir();
    {
        TLabelData doc(nullptr);
        doc.SetPaperInfo(CDPaper().get());
        // The same objects are saved to two sheets, so saving does not take them over. The list
        // frees them once, after the last save.
        TDOList list;
        list.Add(new TLORect(nullptr));
        doc.SaveLabelObjects(0, list);
        doc.AddNewSheet();
        doc.SetPaperInfo(LabelPaper().get());
        // With the faces designed separately, the objects belong to label 3 alone, and the scan
        // below finds 1,3 and no other label of that sheet.
        doc.SetSeparatelyDesign(true);
        doc.SaveLabelObjects(3, list);
        list.FreeAll();
        // The new sheet is still the current one when the document is saved. The document list at
        // the end relies on that.
        doc.SaveToFile(dir + "/saved.qvd");
    }
    TTemplateList list;
    // The filter is a temporary that lives until the scan returns. Its empty purpose rules out the
    // CD sheet, and 200 x 100 fits the landscape labels of the second.
    list.ScanFolder(dir, Filter("", {0, 0, 200, 100}).get());
    EXPECT_EQ(Entries(list), std::vector<std::string>{"saved.qvd 1,3"});
    list.ScanFolder(dir, Filter("CD", {0, 0, 100, 100}).get());
    EXPECT_EQ(Entries(list), std::vector<std::string>{"saved.qvd 0,0"});
    // The document list: each document once at its current sheet; a compound file that is no
    // document is left out.
    { TFileStorage(dir + "/other.qvd", kModeCreate).Storage()->Commit(); }
    // In this mode the sheet is the one that was current at saving, here 1. The label is 0 even
    // though the objects are on label 3.
    list.ScanMode = 2;
    list.ScanFolder(dir, nullptr);
    EXPECT_EQ(Entries(list), std::vector<std::string>{"saved.qvd 1,0"});
}
