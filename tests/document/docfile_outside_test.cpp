// Outside checks of the document file: python3-olefile and gsf read the tree we write, Python's
// zlib inflates its containers into the component resources our reader takes, and a document
// made without this program (a folder tree turned into a compound file by gsf, its streams made
// from text by Free Pascal) opens with the expected sheets and objects.
#include "document/ULabelData.h"

#include "docfixtures.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULORect.h"
#include "framework/UDocFile.h"
#include "platform/base/ScopeExit.h"
#include "tests/cupsfixture.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace pemtrix {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A final line break gives no extra line, and a carriage return before the break stays in the
// line.
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> out;
    std::istringstream in(Text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The temporary stream is closed at the end of the statement, so programs started afterwards see
// the whole file. Binary mode keeps the \r\n of the name lists as written.
void WriteText(const std::string& Path, const std::string& Text) {
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every element below a storage as "d path" or "f path size", paths with "/".
void Listing(CfStorage& S, const std::string& Prefix, std::set<std::string>& Out) {
    // Fills a set, so the order in which a reader lists the elements plays no part in the
    // comparisons.
    for (const CfStat& e : S.Elements()) {
        const std::string path = Prefix + e.Name;
        if (e.Type == CfType::Storage) {
            Out.insert("d " + path);
            // The opened storage stays alive in sub for the whole recursive call. The prefix grows
            // by its name and a slash, so paths come out as Sheets/NameList0/Info.
            auto sub = S.OpenStorage(e.Name);
            Listing(*sub, path + "/", Out);
        } else {
            Out.insert("f " + path + " " + std::to_string(e.Size));
        }
    }
}

// Takes the compound file, the report path and a folder for the inflated labels. Containers have
// 13 signature bytes, a 4-byte little-endian plain size and zlib data from offset 17. Previews and
// JPEG pictures have a length-prefixed class name, a 4-byte size and the image file. Each failed
// assert ends Python with a non-zero code, which the test sees as rc. Element lines start with d
// or f and a space; results of the content checks start with a whole word.
constexpr const char* OleScript = R"(import olefile, sys, zlib, struct
f = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
out = open(sys.argv[2], 'w')
for e in f.listdir(streams=True, storages=True):
    p = '/'.join(e)
    if f.get_type(e) == olefile.STGTY_STORAGE:
        out.write('d %s\n' % p)
        continue
    b = f.openstream(e).read()
    out.write('f %s %d\n' % (p, len(b)))
    name = e[-1]
    if e[0] == 'Sheets' and len(e) == 3 and name.startswith('NameList') and len(name) > 8 and b:
        assert b[:13] == b'ZLIBCompress\x1a', p
        size = struct.unpack('<I', b[13:17])[0]
        plain = zlib.decompress(b[17:])
        assert len(plain) == size, p
        head = b'\xff\x0a\x00LABELDATA\x00\x30\x10'
        assert plain[:len(head)] == head, p
        assert struct.unpack('<I', plain[len(head):len(head) + 4])[0] == len(plain) - len(head) - 4, p
        assert plain[len(head) + 4:len(head) + 19] == b'TPF0\x0aTLDObjects', p
        open(sys.argv[3] + '/' + e[1] + '.' + name, 'wb').write(plain)
        out.write('label %s\n' % p)
    elif e[0] == 'Sheets' and len(e) == 3 and name.startswith('Preview') and len(name) > 7:
        assert b[:10] == b'\x09TPNGImage' and b[14:18] == b'\x89PNG', p
        assert struct.unpack('<I', b[10:14])[0] == len(b) - 14, p
        out.write('preview %s\n' % p)
    elif e[0] == 'Pictures' and name == 'Original':
        if b[:13] == b'ZLIBCompress\x1a':
            plain = zlib.decompress(b[17:])
            assert len(plain) == struct.unpack('<I', b[13:17])[0], p
            kind = 'bitmap' if plain[:14] == b'\x0dTSafetyBitmap' else 'unknown'
        else:
            kind = 'jpeg' if b[:11] == b'\x0aTJPEGImage' and b[15:17] == b'\xff\xd8' else 'unknown'
        out.write('picture %s %s\n' % (e[1], kind))
    elif p == 'Pictures/NextID':
        out.write('next %d\n' % struct.unpack('<I', b)[0])
)";

// GoogleTest creates a new fixture for each test, so each asks for its own scratch folder. The
// classes have to be registered before a document is written or read.
class DocumentFile : public ::testing::Test {
protected:
    void SetUp() override { RegisterForDocumentTests(); }
    std::string Dir = ScratchDir();
};

// Saves a document with two sheets and three pictures, then compares four views of it: olefile's
// listing, our own, the layout written out by hand, and gsf's listing. At the end, our reader
// takes in what Python inflated.
TEST_F(DocumentFile, OutsideReadersSeeTheTreeAndTheContainers) {
    TLabelData doc(nullptr);
    auto paper = PaperHooks().CreateDefaultPaper();
    // get() lends the paper to the document; the unique_ptr still owns it and deletes it at the
    // end of the test.
    doc.SetPaperInfo(paper.get());
    std::unique_ptr<TComponent> extra = PaperHooks().CreateExPaperInfo();
    SetStrProp(extra.get(), "Company", "紙の会社");
    doc.SetExPaperInfo(extra.get());
    auto photo = MakePhoto(100, 100, 400, 300, 1, "photo");
    // The photo then has two pictures, its own bitmap and the JPEG in its fill. With the bitmap of
    // the plain object that makes three entries under Pictures.
    SetJpegPicture(photo->Fill()->ImageData()->Picture(), JpegBytes(32, 24, 2));
    auto plain = MakePhoto(600, 100, 100, 100, 3, "plain");
    TDOList list;
    // The list order shows twice below: it decides the picture numbers, and the label stores the
    // objects in reverse.
    list.Add(plain.get());
    list.Add(photo.get());
    doc.SaveLabelObjects(0, list);
    doc.AddNewSheet(); // with the extra information of the sheet it was made from
    const std::string file = Dir + "/outside.qvd";
    doc.SaveToFile(file);

    const std::string script = Dir + "/ole.py", report = Dir + "/ole.txt", labels = Dir + "/labels";
    // The script opens its label files in this folder but does not create it.
    fs::create_directories(labels);
    WriteText(script, OleScript);
    // Starts as a failure, so a run that never sets the code cannot pass as a success.
    int rc = -1;
    std::string out = RunProgram({"/usr/bin/python3", script, file, report, labels}, &rc);
    ASSERT_EQ(rc, 0) << out;
    std::set<std::string> ole, checks;
    // The second character separates the lines: it is a space in "d Sheets" or "f DataInfo 120"
    // and a letter in "label" or "next".
    for (const std::string& l : Lines(ReadText(report))) (l[1] == ' ' ? ole : checks).insert(l);

    // The tree as we see it, and as the document file's layout gives it.
    std::set<std::string> ours;
    {
        // The storage is opened for reading only and closed at the end of the block, before gsf
        // opens the same file.
        auto root = CfStorage::OpenFile(file, CfAccess::Read);
        Listing(*root, "", ours);
    }
    // Sizes are part of the lines, so both readers must agree on the length of each stream as well
    // as on the names.
    EXPECT_EQ(ole, ours);
    std::set<std::string> names;
    // Cuts off the type and the size. In "f DataInfo 120" the next space is at 10, so 10 - 2 = 8
    // characters remain. A storage line has no second space; find then returns npos, and substr
    // takes the rest of the line.
    for (const std::string& l : ours) names.insert(l.substr(2, l.find(' ', 2) - 2));
    // The second sheet has its information and both paper streams but no NameList or Preview,
    // since no objects were saved for it.
    EXPECT_EQ(names, (std::set<std::string>{"DataInfo",
                                            "Sheets",
                                            "Sheets/NameList",
                                            "Sheets/NameList0",
                                            "Sheets/NameList0/Info",
                                            "Sheets/NameList0/PaperInfo",
                                            "Sheets/NameList0/PaperExtraInfo",
                                            "Sheets/NameList0/NameList",
                                            "Sheets/NameList0/NameList0",
                                            "Sheets/NameList0/Preview",
                                            "Sheets/NameList0/Preview0",
                                            "Sheets/NameList1",
                                            "Sheets/NameList1/Info",
                                            "Sheets/NameList1/PaperInfo",
                                            "Sheets/NameList1/PaperExtraInfo",
                                            "Pictures",
                                            "Pictures/NextID",
                                            "Pictures/0",
                                            "Pictures/0/Original",
                                            "Pictures/1",
                                            "Pictures/1/Original",
                                            "Pictures/2",
                                            "Pictures/2/Original"}));
    // Pictures are numbered in the order of the list: 0 is the bitmap of the plain object, 1 the
    // photo's own bitmap and 2 the JPEG of its fill. NextID is the first number not yet used, here
    // 3.
    EXPECT_EQ(checks,
              (std::set<std::string>{"label Sheets/NameList0/NameList0", "preview Sheets/NameList0/Preview0",
                                     "picture 0 bitmap", "picture 1 bitmap", "picture 2 jpeg", "next 3"}));

    // gsf lists the same elements with the same sizes.
    out = RunProgram({"gsf", "list", file}, &rc);
    ASSERT_EQ(rc, 0) << out;
    std::set<std::string> gsf;
    for (const std::string& l : Lines(out)) {
        std::istringstream in(l);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        // Passes over headings, the root entry and anything that is not an element. The name is
        // the last word and the size the one before it, which works because no name in this tree
        // contains a space.
        if (words.size() < 3 || words.back() == "*root*" || (words[0] != "d" && words[0] != "f")) continue;
        gsf.insert(words[0] == "d" ? "d " + words.back()
                                   : "f " + words.back() + " " + words[words.size() - 2]);
    }
    EXPECT_EQ(gsf, ours);

    // The label that Python inflated is the resource our reader expects.
    TFileStream in(labels + "/NameList0.NameList0", fmOpenRead);
    TLDObjects root(nullptr);
    // The inflated bytes begin with the resource header the script checked, so they are read with
    // ReadComponentRes and not as a bare component.
    ReadComponentRes(&in, &root);
    ASSERT_EQ(root.ComponentCount(), 2);
    // The photo was added to the list second but is stored first.
    EXPECT_EQ(static_cast<TTestPhoto*>(root.Components(0))->Caption, "photo");
    EXPECT_EQ(static_cast<TTestPhoto*>(root.Components(1))->Caption, "plain");
    // The storage number written with the object ties it to Pictures/1, its own bitmap, and not to
    // the JPEG of the fill.
    EXPECT_EQ(static_cast<TTestPhoto*>(root.Components(0))->Picture()->StorageID(), "1");
}

// Builds a folder tree stream by stream, has gsf pack it, and loads the result. Our writer takes
// no part until the end, so a mistake shared by our writer and reader cannot hide here.
TEST_F(DocumentFile, ADocumentMadeOutsideOpens) {
    std::string why;
    const std::string pascal = PascalProgram("tests/document/fpc/docstreams.pas", &why);
    ASSERT_FALSE(pascal.empty()) << why;
    const std::string tree = Dir + "/tree";
    // Turns a component's text form into a binary resource at the given place in the tree. The
    // text file is reused by each call. A failed ASSERT_EQ returns from this lambda only, so the
    // test itself goes on to the next stream.
    auto resource = [&](const std::string& Path, const std::string& Text) {
        const std::string text = Dir + "/text.txt";
        WriteText(text, Text);
        fs::create_directories(fs::path(tree + "/" + Path).parent_path());
        int rc = -1;
        const std::string out = RunProgram({pascal, "t2r", text, tree + "/" + Path}, &rc);
        ASSERT_EQ(rc, 0) << Path << ": " << out;
    };
    // Copies the four bytes in the machine's own order, which fits the format's little-endian
    // numbers on a little-endian machine.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    resource("DataInfo", "object DataInfo: TDataInfo\n"
                         "  SheetCount = 1\n"
                         "  DataName = 'outside'\n"
                         "  CurrentSheetNo = 0\n"
                         "  LastPrint = 44000.5\n"
                         "  SheetMode = True\n"
                         "  object ProductInfo: TProductInfo\n"
                         "    Items = <\n"
                         "      item\n"
                         "        Info.Strings = (\n"
                         "          'Calendar 2026')\n"
                         "        FieldName = 'Title'\n"
                         "      end>\n"
                         "    GUID = {\n"
                         "      00112233445566778899AABBCCDDEEFF}\n"
                         "  end\n"
                         "end\n");
    // A name list is a 32-bit count followed by one name per line, each ended by \r\n. The name is
    // that of the storage holding the sheet, so it must match the folder used in the paths below.
    WriteText(tree + "/Sheets/NameList", u32(1) + "NameList0\r\n");
    // The sheet name is given as decimal character codes, the way component text writes characters
    // outside ASCII; it has to load as 外の表紙.
    resource("Sheets/NameList0/Info", "object Info: TLabelSheetInfo\n"
                                      "  Guide.Visible = True\n"
                                      "  Grid.Visible = True\n"
                                      "  Grid.Size = 100\n"
                                      "  CurrentLabelNo = 0\n"
                                      "  SeparatelyDesign = True\n"
                                      "  SheetName = #22806#12398#34920#32025\n"
                                      "  Month = 4\n"
                                      "  Year = 2026\n"
                                      "end\n");
    // A free paper describes its faces itself; this one has a single face covering the whole
    // sheet.
    resource("Sheets/NameList0/PaperInfo", "object PaperInfo: TFreePaperInfo\n"
                                           "  Landscape = False\n"
                                           "  Width = 2100\n"
                                           "  Height = 2970\n"
                                           "  PaperName = 'A4'\n"
                                           "  Faces = <\n"
                                           "    item\n"
                                           "      Left = 0\n"
                                           "      Top = 0\n"
                                           "      Width = 2100\n"
                                           "      Height = 2970\n"
                                           "    end>\n"
                                           "end\n");
    // The same list form one level down: here the name is that of a label stream inside the sheet.
    WriteText(tree + "/Sheets/NameList0/NameList", u32(1) + "NameList0\r\n");
    // The image holds no data, only StorageID 0, which leads to the picture written at
    // Pictures/0/Original below.
    resource("Sheets/NameList0/NameList0", "object LabelData: TLDObjects\n"
                                           "  object Rect1: TLORect\n"
                                           "    Left = 100\n"
                                           "    Top = 200\n"
                                           "    Width = 300\n"
                                           "    Height = 400\n"
                                           "  end\n"
                                           "  object Photo1: TLOImage\n"
                                           "    Left = 500\n"
                                           "    Top = 600\n"
                                           "    Width = 400\n"
                                           "    Height = 300\n"
                                           "    ImageData.Picture.StorageID = '0'\n"
                                           "  end\n"
                                           "end\n");
    // The photo: a JPEG made by cjpeg, in the picture data form (class name, length, file).
    std::string ppm = "P6\n40 30\n255\n";
    // A P6 file has three bytes per pixel after its header, 40 * 30 * 3 = 3600 here. The casts
    // keep the low eight bits, so the values wrap around, and the braces make a three-character
    // string even when some are zero.
    for (int i = 0; i < 40 * 30; ++i) ppm += std::string{char(i * 3), char(i * 5), char(i * 7)};
    WriteText(Dir + "/photo.ppm", ppm);
    int rc = -1;
    std::string out =
        RunProgram({"cjpeg", "-quality", "90", "-outfile", Dir + "/photo.jpg", Dir + "/photo.ppm"}, &rc);
    ASSERT_EQ(rc, 0) << out;
    const std::string jpeg = ReadText(Dir + "/photo.jpg");
    // The class name is preceded by its length, 0x0a = 10 for TJPEGImage. The escape ends before
    // the T, which is not a hexadecimal digit.
    WriteText(tree + "/Pictures/0/Original", "\x0aTJPEGImage" + u32(uint32_t(jpeg.size())) + jpeg);
    // Picture 0 is taken, so the next free number is 1.
    WriteText(tree + "/Pictures/NextID", u32(1));
    const std::string file = Dir + "/made.qvd";
    // gsf runs inside the tree so that the three names become elements of the root, without a
    // leading path. The output path is resolved after the cd, so it has to be absolute.
    out = RunProgram(
        {"sh", "-c", "cd '" + tree + "' && gsf createole '" + file + "' DataInfo Sheets Pictures"}, &rc);
    ASSERT_EQ(rc, 0) << out;

    TLabelData doc(nullptr);
    doc.LoadFromFile(file);
    EXPECT_EQ(doc.DataName, "outside");
    EXPECT_TRUE(doc.SheetMode);
    EXPECT_EQ(doc.LastPrint, 44000.5);
    // The stream holds the bytes in memory order. The first three groups of a GUID are
    // little-endian numbers, so 00112233 reads as 33221100 and 4455 as 5544, while the last eight
    // bytes keep their order.
    EXPECT_EQ(doc.ProductInfo()->ID().ToString(), "{33221100-5544-7766-8899-AABBCCDDEEFF}");
    // Text() ends each line with \r\n, the last one included.
    EXPECT_EQ(doc.ProductInfo()->Items()->Items(0)->Info()->Text(), "Calendar 2026\r\n");
    // The stored name Title is replaced on loading by the Japanese field name.
    EXPECT_EQ(doc.ProductInfo()->Items()->Items(0)->FieldName(), "メインタイトル");
    EXPECT_EQ(doc.GetSheetCount(), 1);
    EXPECT_EQ(doc.SheetName(), "外の表紙");
    EXPECT_EQ(doc.Month(), 4);
    EXPECT_EQ(doc.Year(), 2026);
    EXPECT_EQ(doc.MonthCount(), 1);
    EXPECT_EQ(doc.Grid()->Size(), 100);
    EXPECT_TRUE(doc.Guide()->Visible());
    EXPECT_EQ(PaperHooks().GetFaceCount(doc.GetPaperInfo()), 1);
    TDOList list;
    doc.LoadLabelObjects(0, list, true);
    // A failed ASSERT returns from the test at once; the guard frees the loaded objects on that
    // path too.
    ScopeExit free([&list] { list.FreeAll(); });
    ASSERT_EQ(list.Count(), 2);
    auto* rect = dynamic_cast<TLORect*>(list.Items(0));
    ASSERT_TRUE(rect);
    // The file gives width and height, the rectangle edges: 100 + 300 = 400 and 200 + 400 = 600.
    EXPECT_EQ(rect->LogRect(), (TRect{100, 200, 400, 600}));
    auto* image = dynamic_cast<TLOImage*>(list.Items(1));
    ASSERT_TRUE(image);
    TGraphic* g = image->ImageData()->Picture()->Graphic();
    // The class name in front of the picture data selects the graphic class. The size of 40 by 30
    // then shows that the image itself was decoded.
    ASSERT_TRUE(dynamic_cast<TPlatformJPEGImage*>(g));
    EXPECT_EQ(g->Width(), 40);
    EXPECT_EQ(g->Height(), 30);
    // And it saves: a document of this program from then on.
    doc.SaveToFile(file);
    // A second document reads the file, so the values come from the saved streams and not from
    // memory. The tree built above had no Preview stream; the preview found here was added by
    // saving.
    TLabelData again(nullptr);
    again.LoadFromFile(file);
    EXPECT_EQ(again.SheetName(), "外の表紙");
    EXPECT_TRUE(again.HasPreview(0));
}

} // namespace
} // namespace pemtrix
