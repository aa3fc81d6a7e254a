// Outside checks of the paper library file: what we write opens in python3-olefile and in gsf with
// the tree of the format (and the text lists in CP932 with CR LF), and a library built without us
// (gsf createole from a folder tree whose streams Free Pascal made from the text form) opens with
// the papers, faces, purposes and extra information it holds.
#include "papers/UPapers.h"
#include "platform/base/Codec.h"
#include "tests/cupsfixture.h"
#include "tests/papers/PaperTestSupport.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

using namespace pemtrix;
using namespace pemtrix::test;
namespace fs = std::filesystem;

namespace {

// Expects exit code 0 and returns what the program printed. rc starts at -1, so a call that leaves
// it untouched also counts as a failure. The check is an EXPECT because ASSERT cannot be used in a
// function that returns a value; the caller therefore goes on with whatever output there was and
// must check it.
std::string RunChecked(const std::vector<std::string>& argv) {
    int rc = -1;
    std::string out = RunProgram(argv, &rc);
    EXPECT_EQ(rc, 0) << argv[0] << ": " << out;
    return out;
}

// Splits at LF and drops empty lines, so blank lines in a tool's output do not count as tree
// elements. A CR before the LF would stay in the line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// The tree the format gives a library with two papers, a purpose list of its own, one paper's
// attributes, one image paper with one label and one selection list.
const std::vector<std::string> ExpectedTree = {
    "Papers/",
    "Papers/$00000001",
    "Papers/$00000002",
    "GroupList/",
    "GroupList/GroupList",
    "ExtraInfos/",
    "ExtraInfos/$00000001",
    "GlobalInfo/",
    "GlobalInfo/GenreInfo",
    "UpdateInfo/",
    "UpdateInfo/UpdateInfo",
    "CompanyList/",
    "CompanyList/CompanyList",
    "PaperImages/",
    "PaperImages/$00000001/",
    "PaperImages/$00000001/$00000001",
    "PaperImages/$00000001/ImageInfo",
    "PurposeList/",
    "PurposeList/PurposeList",
};

} // namespace

TEST(PaperLibraryOutside, OurFilesOpenInOlefileAndGsf) {
    RegisterPaperClasses();
    const std::string dir = ScratchDir(), file = dir + "/ours.ppr";
    {
        // The library lives in this inner block, so it is committed and destroyed before the
        // outside programs read its file.
        auto lib = OpenLibrary(file);
        lib->StorePaper(MatrixPaper("Label10", 2100, 2970, {45, 120, 980, 550, 30, 0, 2, 5}).get());
        auto cd = FreePaper("CD", 2100, 2970, {{{100, 100, 1300, 1300}, fsDoughnut, 0, "Disc"}});
        // A purpose that the paper brings along makes the library write PurposeList/PurposeList.
        // With the default purposes alone that stream is not created, and the tree would lack its
        // last two lines.
        static_cast<TPurposeInfo*>(cd->PurposeList()->Add())->SetID("Disc");
        lib->StorePaper(cd.get());
        TExPaperInfo ex(nullptr);
        ex.SetPaperName("CD");
        ex.Company = "メーカー";
        lib->SetExtraPaperInfo("ExtraInfos", &ex);
        // Unlike the extra information above, an image paper becomes a storage of its own, holding
        // one stream for the label and the ImageInfo stream beside it. Label index 0 is written as
        // stream $00000001.
        TImagePaperInfo image(nullptr);
        image.SetPaperName("CD");
        TDrawObjectPtrs objects;
        objects.push_back(Shape(0, 0, 100, 100));
        image.SetLabelObjects(0, std::move(objects));
        lib->SetExtraPaperInfo("PaperImages", &image);
        lib->GetGroupList()->Add("定型");
        lib->GetGroupList()->Add("ＣＤラベル");
        lib->GetCompanyList()->Add("メーカー");
        TStringList genres;
        genres.Add("定型=9");
        WritePaperGlobalInfo(lib.get(), "GenreInfo", &genres);
        lib->Commit();
    }
    const std::string script = dir + "/tree.py";
    // The sort key, length first and then upper-case name, is the order in which a compound file
    // compares its directory entries, and ExpectedTree is written in it: GroupList (9 letters)
    // comes before ExtraInfos (10). raise_defects makes olefile raise on incorrect structures as
    // well as fatal ones, which ends the script with a nonzero exit code that RunChecked reports.
    // The temporary ofstream closes at the end of the statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(script) << "import olefile, sys\n"
                             "f = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
                             "def walk(e, prefix):\n"
                             "    for k in sorted(e.kids, key=lambda k: (len(k.name), k.name.upper())):\n"
                             "        p = prefix + k.name\n"
                             "        if k.entry_type == olefile.STGTY_STORAGE:\n"
                             "            print(p + '/')\n"
                             "            walk(k, p + '/')\n"
                             "        else:\n"
                             "            print(p)\n"
                             "walk(f.root, '')\n"
                             "text = f.openstream(['GroupList', 'GroupList']).read()\n"
                             "print('groups ' + repr(text.decode('cp932')))\n";
    std::vector<std::string> tree = Lines(RunChecked({"/usr/bin/python3", script, file}));
    ASSERT_FALSE(tree.empty());
    // The script prints the group list after the tree, so the last line is taken off before the
    // tree is compared.
    const std::string groups = tree.back();
    tree.pop_back();
    EXPECT_EQ(tree, ExpectedTree);
    // The backslashes are doubled because Python's repr prints CR and LF as the visible text \r\n.
    EXPECT_EQ(groups, "groups '定型\\r\\nＣＤラベル\\r\\n'");

    // gsf lists the same elements, with the sizes we wrote.
    std::set<std::string> listed;
    // A line that counts starts with d or f and ends with the size and then the full path.
    // Splitting at blanks works because no name in this tree holds one.
    for (const std::string& line : Lines(RunChecked({"gsf", "list", file}))) {
        std::istringstream in(line);
        std::string kind, name, token;
        in >> kind;
        if (kind != "d" && kind != "f") continue;
        std::vector<std::string> rest;
        while (in >> token) rest.push_back(token);
        name = rest.back();
        if (name == "*root*") continue;
        listed.insert(kind == "d" ? name + "/" : name);
        // The size must be that of the CP932 bytes: 4 + 2 for the first line and 10 + 2 for the
        // second, 18 in all. The same text in UTF-8 would take 25.
        if (kind == "f" && name == "GroupList/GroupList")
            EXPECT_EQ(rest[rest.size() - 2], std::to_string(Utf8ToCp932("定型\r\nＣＤラベル\r\n").size()));
    }
    // Compared as sets, since the order in which gsf lists the elements does not matter here.
    EXPECT_EQ(listed, std::set<std::string>(ExpectedTree.begin(), ExpectedTree.end()));
}

TEST(PaperLibraryOutside, ALibraryBuiltWithoutUsOpens) {
    RegisterPaperClasses();
    const std::string program = PaperStreamsProgram();
    ASSERT_FALSE(program.empty()) << "building the Free Pascal program failed (is fpc installed?)";
    const fs::path dir = ScratchDir(), tree = dir / "tree";
    // Turns the text form of one object into a binary stream file at its place in the folder tree.
    // The same object.txt is overwritten on each call, which works because the conversion has
    // finished before the next call, and the temporary ofstream has closed the file before the
    // program reads it.
    auto streamFromText = [&](const std::string& element, const std::string& text) {
        fs::create_directories((tree / element).parent_path());
        const fs::path source = dir / "object.txt";
        std::ofstream(source) << text;
        RunChecked({program, "t2b", source.string(), (tree / element).string()});
    };
    streamFromText("Papers/$00000001", "object Label10: TMatrixPaperInfo\n"
                                       "  Landscape = False\n  Width = 2100\n  Height = 2970\n"
                                       "  PaperName = 'Label10'\n  GroupName = 'Labels'\n  ReadOnly = True\n"
                                       "  TopOffset = 120\n  LeftOffset = 45\n  BottomMargin = 0\n"
                                       "  RightMargin = 30\n  FaceWidth = 980\n  FaceHeight = 550\n"
                                       "  FaceCountX = 2\n  FaceCountY = 5\n  FaceType = 1\n"
                                       "  FaceMargin = 15\n  CutCenter = 500\nend\n");
    // The number 2 is left out on purpose of the sequence: the library must list the papers it
    // finds, not count up from 1. The sheet is given as it lies, 2970 by 2100, while the faces are
    // given in portrait coordinates.
    streamFromText("Papers/$00000003",
                   "object TFreePaperInfo\n"
                   "  Landscape = True\n  Width = 2970\n  Height = 2100\n"
                   "  PaperName = 'Free'\n  ReadOnly = False\n"
                   "  Faces = <\n"
                   "    item\n      Left = 10\n      Top = 20\n      Width = 300\n"
                   "      Height = 400\n      FaceMargin = 5\n      FaceShape = fsEllipse\n"
                   "      FacePurpose = 'CD'\n    end\n"
                   "    item\n      Left = 500\n      Top = 20\n      Width = 300\n"
                   "      Height = 400\n      FaceShape = fsBarrelCD\n      RoundSize = 7\n"
                   "    end>\nend\n");
    // Three purposes go in and two are expected after loading, so Card, the third item here, ends
    // up at index 1.
    streamFromText("PurposeList/PurposeList",
                   "object TPLStreamer\n  List = <\n"
                   "    item\n      ID = 'CD'\n      DisplayName = 'Disc'\n"
                   "      ShapeMask = [fsDoughnut]\n    end\n"
                   "    item\n      ID = 'FD'\n      ShapeMask = []\n    end\n"
                   "    item\n      ID = 'Card'\n      ShapeMask = [fsRect, fsRoundRect]\n"
                   "    end>\nend\n");
    streamFromText("ExtraInfos/$00000001",
                   "object TExPaperInfo\n  PaperName = 'Free'\n  Company = 'Maker'\n  RoundSize = 12\nend\n");
    streamFromText("UpdateInfo/UpdateInfo", "object TPaperUpdate\n  PPRNo = 3\nend\n");
    fs::create_directories(tree / "GroupList");
    // The group list is plain CP932 text rather than a streamed object, so it bypasses the
    // conversion program. Binary mode keeps the CR LF pairs as they are written.
    std::ofstream(tree / "GroupList" / "GroupList", std::ios::binary) << Utf8ToCp932("ラベル\r\n定型\r\n");
    const std::string file = (dir / "outside.ppr").string();
    // Running gsf inside the tree makes the folder names the top-level storages, without a path in
    // front. CompanyList, GlobalInfo and PaperImages are left out, so opening must also cope with
    // missing storages.
    RunChecked({"/bin/sh", "-c",
                "cd '" + tree.string() + "' && gsf createole '" + file +
                    "' Papers PurposeList ExtraInfos UpdateInfo GroupList"});

    auto lib = OpenLibrary(file, true);
    ASSERT_EQ(PaperNames(*lib), (std::vector<std::string>{"Label10", "Free"}));
    const TPaperInfo* m = lib->GetPaper(0);
    ASSERT_EQ(m->GetFaceCount(), 10);
    EXPECT_EQ(m->GetFaceShape(9), fsDoughnut);
    EXPECT_EQ(m->GetFacePurpose(9), "CD");
    // Face 9 is the last of 2 x 5, in column 1 and row 4. The column step is 980 + 30 = 1010 and
    // the row step 550 + 0, so the face starts at (1055, 2320). The face margin of 15 widens it on
    // all sides to (1040, 2305, 2050, 2885).
    EXPECT_EQ(FaceRectOf(m, 9),
              (TRect{45 + 1010 - 15, 120 + 4 * 550 - 15, 45 + 1010 + 980 + 15, 120 + 5 * 550 + 15}));
    TFaceInfo info;
    GetFaceInfo(m, 9, info);
    EXPECT_EQ(info.CutCenter, 500);
    EXPECT_TRUE(m->ReadOnly());

    const TPaperInfo* f = lib->GetPaper(1);
    EXPECT_TRUE(f->Landscape());
    EXPECT_EQ(f->StoredWidth(), 2100);
    ASSERT_EQ(f->GetFaceCount(), 2);
    EXPECT_EQ(f->GetFaceRect(0), (TRect{10, 20, 310, 420}));
    // The margin of 5 first widens the portrait rectangle to (5, 15, 315, 425). Turning the sheet
    // makes the old y the new x and 2100 - x the new y: the top is 2100 - 315 = 1785 and the
    // bottom 2100 - 5 = 2095.
    EXPECT_EQ(FaceRectOf(f, 0), (TRect{15, 1785, 425, 2095}));
    EXPECT_EQ(f->GetFaceShape(1), fsBarrelCD);
    EXPECT_EQ(f->GetRoundSize(1), 7);
    // The text gives this face no cut center, so the 410 has to come from loading.
    EXPECT_EQ(f->GetCutCenter(1), 410);

    // The retired purpose is gone; the papers know the library's purposes.
    ASSERT_EQ(lib->PurposeList()->Count(), 2);
    EXPECT_EQ(lib->PurposeList()->GetItem(0)->DisplayName(), "Disc");
    EXPECT_EQ(lib->PurposeList()->GetItem(1)->ShapeMask(), (TFaceShapes{fsRect, fsRoundRect}));
    // The paper's text holds no purpose list, so this entry came from the library. The lookup by
    // ID ignores case.
    EXPECT_EQ(f->PurposeList()->IndexOfID("card"), 1);

    auto extra = lib->GetExtraPaperInfo("ExtraInfos", "Free");
    auto* ex = dynamic_cast<TExPaperInfo*>(extra.get());
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->Company, "Maker");
    EXPECT_EQ(ex->RoundSize, 12);
    EXPECT_EQ(lib->GetUpdateInfo()->PPRNo, 3);
    EXPECT_EQ(lib->GetGroupList()->CommaText(), "ラベル,定型");
    // With no CompanyList storage in the file the list is empty, not an error.
    EXPECT_EQ(lib->GetCompanyList()->Count(), 0);
}
