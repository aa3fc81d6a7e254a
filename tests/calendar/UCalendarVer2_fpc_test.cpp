// Documents of the preceding version, converted whole: pages written as text forms, turned binary
// by Free Pascal (tests/platform/fpc/objconv.pas) and wrapped into compound files by libgsf's
// `gsf createole`, or kept as plain files; the converted document is checked object by object,
// saved and opened again as a current document.
#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarHooks.h"
#include "calendar/UCalendarVer2.h"
#include "calendar/ULOYearMonth.h"
#include "calfixture.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "document/UVer2Converter.h"
#include "document/objects/ULOCalObj.h"
#include "document/objects/ULODecoLine.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULORect.h"
#include "document/objects/ULOText.h"
#include "framework/UAppFrame.h"
#include "imaging/UColorSpec.h"
#include "imaging/UImageData.h"
#include "imaging/UZLIB.h"
#include "tests/document/fpctext.h"
#include "tests/document/oldpictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace pemtrix {
namespace {

namespace fs = std::filesystem;
using test::DibBytes;
using test::DibData;
using test::Pattern;
using test::Pixels;

// Differs from kEmbedded in size and colours, so a comparison tells a picture taken from the
// picture server from one stored in the page itself.
const QImage kUserPhoto = Pattern(4, 3, qRgb(200, 10, 10), qRgb(10, 10, 200));
const QImage kEmbedded = Pattern(2, 2, qRgb(0, 255, 0), qRgb(255, 255, 255));
// One plain colour and the same 4 x 4 size as Mask(), so any change the mask makes to the frame
// shows up pixel by pixel.
const QImage kFrame = Pattern(4, 4, qRgb(30, 30, 30), qRgb(30, 30, 30));
// White on the left half, black on the right.
QImage Mask() {
    QImage m(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) m.setPixel(x, y, x < 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return m;
}
const QImage kDeco = Pattern(6, 3, qRgb(0, 0, 0), qRgb(255, 0, 0));

// A calendar page, bottom-most object first, with properties the readers do not know.
std::string CalendarPage() {
    // The stored values are set against each other on purpose. The background says month 9 (blue)
    // while cal1 says month 4 (red), ph1 names a picture-server entry that exists, ph2 has an ID
    // that is a path, and FutureThing stands for an unknown property. The last object, cut, has no
    // counterpart in kCalendarSheet, so 8 objects here become 7.
    return "object Page: TDrawSite\n  LogWidth = 2970\n  LogHeight = 2100\n  Scaler.Scale = 50\n"
           "  object bg: TCOBackGrnd\n    Right = 2970\n    Bottom = 2100\n    bgStyle = cobgsColor\n"
           "    Month = 9\n    Color_4 = clRed\n    Color_9 = clBlue\n    Tiling = True\n  end\n"
           "  object cal1: TCOCrossCalendar\n    Left = 100\n    Top = 1000\n    Right = 1500\n"
           "    Bottom = 2000\n    ConnectNo = 1\n    year = 2001\n    month = 4\n    lnWidth = 7\n"
           "    weekdayCol = clGreen\n    weekStyle = wtJpnShort\n    weekObj.Visible = False\n"
           "    weekObj.Alignment = 2\n    weekObj.Shade = 3\n    usrSchedule.Memo = 'old'\n"
           "    usrSchedule.Count = 4\n    FutureThing = 5\n    prevNext = True\n    startWeek = 1\n"
           "    basePic.Data = " +
           DibData(kEmbedded) +
           "\n  end\n"
           "  object cal2: TCOHorizontalCalendar\n    Left = 1600\n    Top = 1000\n    Right = 2900\n"
           "    Bottom = 1400\n    year = 2005\n    month = 9\n    split = csTwinHalf\n"
           "    dateLine = False\n  end\n"
           "  object cal3: TCOVerticalCalendar\n    Left = 1600\n    Top = 1500\n    Right = 2900\n"
           "    Bottom = 2000\n    year = 2006\n    month = 1\n    topLine = True\n  end\n"
           "  object ym: TCOYearMonth\n    Left = 100\n    Top = 100\n    Right = 900\n    Bottom = 400\n"
           "    ConnectNo = 3\n    year = 2001\n    month = 4\n    HeaderText = 'Y'\n    isYear = False\n"
           "    Font.Height = -40\n    Font.Style = [fsBold]\n  end\n"
           "  object ph1: TCOPhoto\n    Left = 1000\n    Top = 100\n    Right = 1400\n    Bottom = 500\n"
           "    Picture.ID = '7'\n    TrimAuto = False\n    SeqNo = 5\n  end\n"
           "  object ph2: TCOPhoto\n    Left = 1500\n    Top = 100\n    Right = 1900\n    Bottom = 500\n"
           "    Picture.ID = '..\\Pages'\n    Picture.Data = " +
           DibData(kEmbedded) + "\n    TrimAuto = False\n    FramePict.Image.Data = " + DibData(kFrame) +
           "\n    MaskPict.Data = " + DibData(Mask()) +
           "\n  end\n"
           "  object cut: TCOCutImg\n    Right = 50\n    Bottom = 50\n  end\nend\n";
}

// A page of every other old class.
std::string ObjectPage() {
    // The 9 objects match kObjectSheet one to one and in order. The five picture classes, TCOImage
    // to TCOFixed, all end up as TLOImage.
    return "object Page: TDrawSite\n  LogWidth = 1000\n  LogHeight = 1480\n"
           "  object r: TCOExRect\n    Left = 10\n    Top = 20\n    Right = 110\n    Bottom = 70\n"
           "    Pen.Width = 4\n    Pen.Color = clBlue\n    Brush.Color = clYellow\n    Rounded = True\n"
           "  end\n"
           "  object t: TCOText\n    Left = 10\n    Top = 100\n    Right = 300\n    Bottom = 200\n"
           "    Text.Strings = (\n      'Hello'\n      'World')\n    Font.Color = clRed\n"
           "    Font.Height = -20\n    Align = 1\n  end\n"
           "  object l: TCOLine\n    StartX = 10\n    StartY = 300\n    EndX = 500\n    EndY = 350\n"
           "    LineColor = clGreen\n    LineWidth = 5\n  end\n"
           "  object i: TCOImage\n    Left = 10\n    Top = 400\n    Right = 60\n    Bottom = 450\n"
           "    Picture.Data = " +
           DibData(kEmbedded) +
           "\n    Transparent = True\n    MaskColor = clLime\n  end\n"
           "  object il: TCOIllust\n    Left = 70\n    Top = 400\n    Right = 120\n    Bottom = 450\n  end\n"
           "  object op: TCOOnePoint\n    Left = 130\n    Top = 400\n    Right = 180\n    Bottom = 450\n  "
           "end\n"
           "  object ti: TCOTitle\n    Left = 190\n    Top = 400\n    Right = 240\n    Bottom = 450\n  end\n"
           "  object fx: TCOFixed\n    Left = 250\n    Top = 400\n    Right = 300\n    Bottom = 450\n  end\n"
           "  object d: TCODecoLine\n    Left = 10\n    Top = 900\n    Right = 600\n    Bottom = 950\n"
           "    hPic.Data = " +
           DibData(kDeco) + "\n  end\nend\n";
}

// The numbers are written as given, without a range check, because the failure cases need values
// such as 0, 13 and -6. The same text also serves as a page whose root has the wrong class.
std::string DataText(int Pages, int MonthCount) {
    return "object Data: TPemtrixDataVer2\n  Version = 2\n  Pages = " + std::to_string(Pages) +
           "\n  MonthCount = " + std::to_string(MonthCount) + "\nend\n";
}

// With IsSystem off the picture comes from the bytes stored beside this entry, under the same ID
// followed by "l" ("7" and "7l"), and not from the catalogues.
const char* const kUserSpec = "object Spec: TPictureSpec\n  IsSystem = False\n  Kind = ikPhoto\nend\n";

using test::Compressed;

using TEntries = std::vector<std::pair<std::string, std::string>>; // path ("Pages/x"), bytes

// Builds input files inside the inherited test directory dir. A test takes entries from
// Document(), may edit them, and passes them to Compound(), or passes a single page to Plain();
// both return the path to convert.
struct Ver2File : test::FpcTextStreams {
    void SetUp() override {
        test::FpcTextStreams::SetUp();
        test::RegisterCalendarOnce();
    }

    // A compound file of the entries, written by gsf.
    std::string Compound(const std::string& Name, const TEntries& Entries) {
        // The entries are first laid out as a directory tree, <Name>.d, whose folders become
        // storages and whose files become streams. The compound file itself is written next to
        // that tree.
        const fs::path root = fs::path(dir) / (Name + ".d");
        // A tree left by an earlier call with the same name would otherwise add its old streams to
        // the new file.
        fs::remove_all(root);
        std::vector<std::string> top;
        for (const auto& [path, bytes] : Entries) {
            const fs::path file = root / path;
            fs::create_directories(file.parent_path());
            // The temporary stream is closed at the end of the statement, so the bytes are on disk
            // before gsf reads them.
            std::ofstream(file, std::ios::binary) << bytes;
            const std::string first = fs::path(path).begin()->string();
            // gsf gets top-level names only, each once: "Pages/Page10" and "Pages/Page2" together
            // add a single "Pages". The names keep the order of their first appearance.
            if (std::find(top.begin(), top.end(), first) == top.end()) top.push_back(first);
        }
        const std::string out = dir + "/" + Name;
        // The shell takes root as $0 and the rest as "$@", so paths with spaces need no quoting
        // here. Changing into root first makes the stream names relative to it. It also means that
        // dir has to be an absolute path, since out is resolved after the cd.
        std::vector<std::string> args = {"sh", "-c", "cd \"$0\" && exec gsf createole \"$@\"", root.string(),
                                         out};
        args.insert(args.end(), top.begin(), top.end());
        // Starts as a failure value, so a run that does not set it cannot pass for a success.
        int rc = -1;
        const std::string log = test::RunProgram(args, &rc);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(rc, 0) << log;
        SaveSeed(Name, out);
        return out;
    }
    // The bytes become the whole file, so the name's extension is left as the mark by which a bare
    // page can be recognised.
    std::string Plain(const std::string& Name, const std::string& Bytes) {
        const std::string out = dir + "/" + Name;
        std::ofstream(out, std::ios::binary) << Bytes;
        SaveSeed(Name, out);
        return out;
    }
    // The fixtures double as the fuzz target's seeds: with PEMTRIX_VER2_SEEDS set they are
    // copied there.
    static void SaveSeed(const std::string& Name, const std::string& Path) {
        // The target directory has to exist already, otherwise copy_file throws. Overwriting lets
        // the tests run again into the same directory.
        if (const char* seeds = std::getenv("PEMTRIX_VER2_SEEDS"))
            fs::copy_file(Path, fs::path(seeds) / Name, fs::copy_options::overwrite_existing);
    }

    // The whole two-page document: the calendar page as a resource, the other page as a
    // compressed container, a user picture in the picture server.
    TEntries Document(int Pages = 2, int MonthCount = 6) {
        // The failure cases edit these entries by position: 0 is the data, 1 is Page10, 2 is
        // Page2, and the picture server starts at 3. Keep that order when adding entries. Page10
        // stands before Page2 so that the expected sheet order cannot come from the order of
        // writing.
        return {{"PemtrixData", Resource(DataText(Pages, MonthCount))},
                {"Pages/Page10", Compressed(Binary(ObjectPage()))},
                {"Pages/Page2", Resource(CalendarPage())},
                {"PictureServer/7", Resource(kUserSpec)},
                {"PictureServer/7l", DibBytes(kUserPhoto)}};
    }
};

// Makes Sheet the current one and leaves it so. The returned pointers are the objects held in
// List, so they can be used until the caller calls List.FreeAll().
std::vector<TDrawObject*> Objects(TLabelData& Doc, int Sheet, TDOList& List) {
    Doc.SetCurrentSheet(Sheet);
    Doc.LoadLabelObjects(0, List, true);
    return List.Vector();
}

TRect BoundsOf(TDrawObject* O) {
    TRect r;
    O->GetLogBounds(r);
    return r;
}

using TCheck = std::function<void(TDrawObject*)>;
// One converted object as it should come out. Check may be null, in which case just the class and,
// if given, the bounds are compared.
struct Expected {
    const char* Class;
    TRect Bounds; // (0, 0, 0, 0): not compared
    TCheck Check;
};

// Compares by position, so the stacking order is tested along with the contents. The sizes are
// asserted first because the loop indexes Got by the length of Want. A failed ASSERT leaves this
// function but not its caller.
void ExpectObjects(const std::vector<TDrawObject*>& Got, const std::vector<Expected>& Want) {
    ASSERT_EQ(Got.size(), Want.size());
    for (size_t i = 0; i < Want.size(); ++i) {
        SCOPED_TRACE(Want[i].Class);
        EXPECT_STREQ(Got[i]->ClassType()->Name, Want[i].Class);
        // An entry with {} as its bounds skips this comparison; several of those compare LogRect()
        // in their check instead.
        if (Want[i].Bounds != TRect{0, 0, 0, 0}) EXPECT_EQ(BoundsOf(Got[i]), Want[i].Bounds);
        if (Want[i].Check) Want[i].Check(Got[i]);
    }
}

// A wrong class is recorded as a failure and gives null, so the result can be used only when the
// object really is a T.
template <class T> T* As(TDrawObject* O) {
    auto* t = dynamic_cast<T*>(O);
    EXPECT_TRUE(t);
    return t;
}

// Follows the order of CalendarPage(). The plain-file test also relies on it: it takes the size
// from here and expects the first photo at index 5. The same table is checked again after saving
// and reopening, so it may hold only what survives a save.
const std::vector<Expected> kCalendarSheet = {
    {"TLOCalendarBackGrnd",
     {0, 0, 2970, 2100},
     [](TDrawObject* o) {
         auto* b = As<TLOCalendarBackGrnd>(o);
         EXPECT_EQ(b->GetMonth(), 4); // the sheet's month, not the stored one
         EXPECT_EQ(b->FillColor()->Kind(), cskSolid);
         // The colour is picked by the month: Color_4 is red, while the stored Month = 9 would
         // have picked Color_9, blue.
         EXPECT_EQ(b->FillColor()->Color(), clRed);
         EXPECT_TRUE(b->FillColor()->Tile());
         EXPECT_FALSE(b->Selectable());
     }},
    {"TLOCalendar",
     {},
     [](TDrawObject* o) {
         auto* c = As<TLOCalendar>(o);
         EXPECT_EQ(c->Kind(), ckCross);
         EXPECT_EQ(c->LogRect(), (TRect{100, 1000, 1500, 2000}));
         EXPECT_EQ(c->ConnectNo(), 1);
         EXPECT_EQ(c->Year(), 2001);
         EXPECT_EQ(c->Month(), 4);
         EXPECT_EQ(c->lnWidth(), 7);
         EXPECT_EQ(c->WeekdayCol(), clGreen);
         EXPECT_EQ(c->WeekStyle(), wtJpnShort);
         // The page hides weekObj alone; the check on DateObj below shows that the setting does
         // not spill over to the block's other parts.
         EXPECT_FALSE(c->WeekObj()->Visible());
         EXPECT_EQ(c->WeekObj()->Alignment(), 2);
         EXPECT_TRUE(c->DateObj()->Visible());
         EXPECT_TRUE(c->PrevNext());
         EXPECT_EQ(c->StartWeek(), 1);
         EXPECT_EQ(Pixels(c->BasePic()), kEmbedded);
     }},
    {"TLOCalendar",
     {},
     [](TDrawObject* o) {
         auto* c = As<TLOCalendar>(o);
         EXPECT_EQ(c->Kind(), ckHorizontal);
         EXPECT_EQ(c->Year(), 2005);
         EXPECT_EQ(c->Split(), csTwinHalf);
         EXPECT_FALSE(c->DateLine());
         // cal2 does not store prevNext, unlike cal1, so this is the value of a block that was not
         // told otherwise.
         EXPECT_FALSE(c->PrevNext());
     }},
    {"TLOCalendar",
     {},
     [](TDrawObject* o) {
         auto* c = As<TLOCalendar>(o);
         EXPECT_EQ(c->Kind(), ckVertical);
         EXPECT_TRUE(c->TopLine());
         EXPECT_EQ(c->LogRect(), (TRect{1600, 1500, 2900, 2000}));
     }},
    {"TLOYearMonth",
     {},
     [](TDrawObject* o) {
         auto* h = As<TLOYearMonth>(o);
         EXPECT_EQ(h->LogRect(), (TRect{100, 100, 900, 400}));
         EXPECT_EQ(h->ConnectNo(), 3);
         EXPECT_EQ(h->Year(), 2001);
         EXPECT_EQ(h->Month(), 4);
         EXPECT_EQ(h->HeaderText(), "Y");
         EXPECT_FALSE(h->IsYear());
         EXPECT_TRUE(h->LineCenter()); // not stored: the initial value
         EXPECT_TRUE(h->Font()->Style() & fsBold);
     }},
    {"TLOCalendarPhoto",
     {1000, 100, 1400, 500},
     [](TDrawObject* o) {
         auto* p = As<TLOCalendarPhoto>(o);
         EXPECT_EQ(Pixels(p->ImageData()->Picture()), kUserPhoto); // from the picture server
         // ph1 stores SeqNo = 5, which comes out as offset 1 here; ph2 stores no SeqNo and gets 0.
         EXPECT_EQ(p->GetMonthOffset(), 1);
     }},
    {"TLOCalendarPhoto",
     {1500, 100, 1900, 500},
     [](TDrawObject* o) {
         auto* p = As<TLOCalendarPhoto>(o);
         // A refused ID: the picture stored in the page stays.
         EXPECT_EQ(Pixels(p->ImageData()->Picture()), kEmbedded);
         EXPECT_EQ(p->GetMonthOffset(), 0);
         const QImage frame = Pixels(p->FramePicture());
         // Asserted before the pixels are read, since (3, 3) would lie outside a smaller image.
         // Mask() is white for x < 2, so (0, 0) samples the white half and (3, 3) the black one.
         ASSERT_EQ(frame.size(), QSize(4, 4));
         EXPECT_EQ(frame.pixel(0, 0), qRgb(0x90, 0x70, 0x60)); // mask white: the brush colour
         EXPECT_EQ(frame.pixel(3, 3), qRgb(30, 30, 30));       // mask black: the frame stays
     }},
};

// Follows the order of ObjectPage(). It serves both the compound document and the plain files, so
// nothing in it may depend on the picture server or on the sheet's month.
const std::vector<Expected> kObjectSheet = {
    {"TLORect",
     {},
     [](TDrawObject* o) {
         auto* r = As<TLORect>(o);
         EXPECT_EQ(r->LogRect(), (TRect{10, 20, 110, 70}));
         EXPECT_EQ(r->FrameWidth(), 4);
         EXPECT_EQ(r->FrameColor()->Color(), clBlue);
         // The page gives a brush colour and no brush style; that alone has to produce a filled
         // rectangle.
         EXPECT_TRUE(r->FillInside());
         EXPECT_EQ(r->FillColor()->Color(), clYellow);
         EXPECT_TRUE(r->RoundRect());
     }},
    {"TLOText",
     {},
     [](TDrawObject* o) {
         auto* t = As<TLOText>(o);
         EXPECT_EQ(t->LogRect(), (TRect{10, 100, 300, 200}));
         // Each of the two stored strings ends in CR LF, the last one included.
         EXPECT_EQ(t->Text()->Text(), "Hello\r\nWorld\r\n");
         EXPECT_EQ(t->TextColor()->Color(), clRed);
         EXPECT_EQ(t->Align(), 1);
     }},
    {"TLOLine",
     {},
     [](TDrawObject* o) {
         auto* l = As<TLOLine>(o);
         EXPECT_EQ(l->StartPoint(), (TPoint{10, 300}));
         EXPECT_EQ(l->EndPoint(), (TPoint{500, 350}));
         EXPECT_EQ(l->LineColor()->Color(), clGreen);
         EXPECT_EQ(l->LineWidth(), 5);
     }},
    {"TLOImage",
     {10, 400, 60, 450},
     [](TDrawObject* o) {
         auto* i = As<TLOImage>(o);
         EXPECT_EQ(i->ImageSource(), isOnePoint);
         // The old pair Transparent = True and MaskColor = clLime is carried over as this one
         // colour.
         EXPECT_EQ(i->ImageData()->TransparentColor(), clLime);
         EXPECT_EQ(Pixels(i->ImageData()->Picture()), kEmbedded);
     }},
    {"TLOImage", {70, 400, 120, 450}, nullptr},
    {"TLOImage", {130, 400, 180, 450}, nullptr},
    {"TLOImage", {190, 400, 240, 450}, nullptr},
    {"TLOImage",
     {250, 400, 300, 450},
     [](TDrawObject* o) { EXPECT_EQ(As<TLOImage>(o)->ImageSource(), isFile); }},
    {"TLODecoLine",
     {},
     [](TDrawObject* o) {
         auto* d = As<TLODecoLine>(o);
         EXPECT_EQ(Pixels(d->Image()), kDeco);
         // The old object is a box, the new one a line with a width. Its ends keep the box's left
         // and right, 10 and 600, and its y is the top plus half the line width: a width of 50
         // would give 900 + 25 = 925. Reading the width from the object keeps the check free of a
         // fixed value.
         const int half = d->LineWidth() / 2;
         EXPECT_EQ(d->StartPoint(), (TPoint{10, 900 + half}));
         EXPECT_EQ(d->EndPoint(), (TPoint{600, 900 + half}));
     }},
};

// What one sheet should look like. Objects points to one of the tables above, which live as long
// as the program, so rows can share them.
struct SheetWant {
    int MonthCount, Year, Month;
    const char* Name;
    // The names expected below put the shorter side first: a page 2970 wide and 2100 high is
    // "2100x2970" with Landscape set, and 1000 by 1480 is "1000x1480" without it.
    const char* Paper;
    bool Landscape;
    TRect Face;
    const std::vector<Expected>* Objects;
};

// Used on the freshly converted document and again on the reopened one, so both have to meet the
// same expectations.
void ExpectSheets(TLabelData& Doc, const std::vector<SheetWant>& Want) {
    ASSERT_EQ(Doc.GetSheetCount(), int(Want.size()));
    for (size_t s = 0; s < Want.size(); ++s) {
        SCOPED_TRACE("sheet " + std::to_string(s));
        // The getters below take no sheet number and are read after this switch, so it has to come
        // first.
        Doc.SetCurrentSheet(int(s));
        EXPECT_EQ(Doc.MonthCount(), Want[s].MonthCount);
        EXPECT_EQ(Doc.Year(), Want[s].Year);
        EXPECT_EQ(Doc.Month(), Want[s].Month);
        EXPECT_EQ(Doc.SheetName(), Want[s].Name);
        TComponent* paper = Doc.GetPaperInfo();
        // The property reads and paper hooks below all work on this component, so a null ends the
        // check here.
        ASSERT_TRUE(paper);
        EXPECT_EQ(GetStrProp(paper, "PaperName"), Want[s].Paper);
        EXPECT_EQ(GetStrProp(paper, "GroupName"), "Generated by Converter");
        EXPECT_EQ(GetOrdProp(paper, "Landscape") != 0, Want[s].Landscape);
        // Asserted because face 0 is read next.
        ASSERT_EQ(PaperHooks().GetFaceCount(paper), 1);
        TFaceInfo face;
        PaperHooks().GetFaceInfo(paper, 0, face);
        EXPECT_EQ(face.FaceRect, Want[s].Face);
        TDOList list;
        ExpectObjects(Objects(Doc, int(s), list), *Want[s].Objects);
        // A failed assertion inside ExpectObjects returns to this point, so the loaded objects are
        // freed in that case too.
        list.FreeAll();
    }
}

// The registrations a conversion may touch, to compare before and after.
std::vector<const void*> Registrations() {
    // Collects the class pointers in a fixed order, so two snapshots can be compared with ==. A
    // name without a registration has its place in the list as well, which makes a class left
    // behind by a conversion show up as a difference.
    std::vector<const void*> r;
    for (TClass c : Version2PageClasses()) r.push_back(GetClass(c->Name));
    for (const char* n : {"TDrawObjectVer1", "TCOCalendarVer2", "TLORect", "TLOCalendar", "TDIBitmap"})
        r.push_back(GetClass(n));
    // Besides the class names, the lookups of picture formats are recorded. "dat" is among them
    // because the old catalogue photos are BMP files with that extension.
    r.push_back(TPicture::FindGraphicClass("TDIBitmap"));
    r.push_back(TPicture::FileFormatClass("bmp"));
    r.push_back(TPicture::FileFormatClass("dat"));
    return r;
}

TEST_F(Ver2File, CompoundDocumentConvertsSavesAndReopens) {
    const std::string file = Compound("calendar.cal", Document());
    ASSERT_TRUE(IsVer2Document(file));
    // Taken right before the conversion and compared right after it, before the document is saved
    // and reopened.
    const auto before = Registrations();
    // The user's shared schedule, which new blocks show: the old block's schedule stays out of it.
    TCalSchedule shared(nullptr);
    // The page's cal1 stores the memo 'old' and a count of 4. If its schedule reached the shared
    // one, the memo would change or items would appear.
    shared.SetMemo("mine");
    CalendarHooks().ScheduleProvider = [&shared] { return &shared; };
    TLabelData doc(nullptr);
    TVer2Converter(&doc).Convert(file);
    // The provider holds a reference to the local variable shared, so it has to be removed before
    // the test ends.
    CalendarHooks().ScheduleProvider = nullptr;
    EXPECT_EQ(shared.Memo(), "mine");
    EXPECT_EQ(shared.ItemCount(), 0);
    EXPECT_EQ(Registrations(), before);
    // "Page2" before "Page10": shorter names first. Sheet 1 has no calendar and keeps the month
    // of the sheet it was copied from.
    const std::vector<SheetWant> want = {
        {2, 2001, 4, "4月", "2100x2970", true, {0, 0, 2970, 2100}, &kCalendarSheet},
        {2, 2001, 4, "4月", "1000x1480", false, {0, 0, 1000, 1480}, &kObjectSheet}};
    ExpectSheets(doc, want);

    const std::string saved = dir + "/converted.qzt";
    doc.SaveToFile(saved);
    // A second, empty document, so what is checked can come only from the saved file.
    TLabelData reopened(nullptr);
    reopened.LoadFromFile(saved);
    ExpectSheets(reopened, want);
}

TEST_F(Ver2File, PlainFilesBareOrResourceConvertIntoOneSheet) {
    // The upper-case ".QVT" shows that the extension is matched without regard to case. The first
    // two files hold the same page, once bare and once wrapped as a resource, and have to give the
    // same objects.
    for (const auto& [name, bytes] : TEntries{{"bare.qvt", Binary(ObjectPage())},
                                              {"resource.QVT", Resource(ObjectPage())},
                                              {"calendar.qvt", Binary(CalendarPage())}}) {
        SCOPED_TRACE(name);
        const std::string file = Plain(name, bytes);
        EXPECT_TRUE(IsVer2Document(file));
        TLabelData doc(nullptr);
        TVer2Converter(&doc).Convert(file);
        ASSERT_EQ(doc.GetSheetCount(), 1);
        // A plain file has no PemtrixData stream to supply a month count, so the sheet gets 1.
        EXPECT_EQ(doc.MonthCount(), 1);
        TDOList list;
        const auto objects = Objects(doc, 0, list);
        if (name == "calendar.qvt") {
            // No picture server in a plain file: the first photo has no picture.
            ASSERT_EQ(objects.size(), kCalendarSheet.size());
            EXPECT_EQ(doc.SheetName(), "4月");
            // Index 5 is ph1, whose ID '7' needs a picture-server entry and which stores no
            // picture of its own.
            auto* photo = As<TLOCalendarPhoto>(objects[5]);
            // "No picture" can take two forms, no graphic at all or an empty one, and either is
            // accepted.
            EXPECT_TRUE(!photo->ImageData()->Picture()->Graphic() ||
                        photo->ImageData()->Picture()->Graphic()->Empty());
        } else {
            ExpectObjects(objects, kObjectSheet);
        }
        list.FreeAll();
    }
}

// Every failure ends in an error and leaves the registrations as they were; what the converter
// refuses quietly (unsafe picture IDs, missing picture-server entries) is no failure.
TEST_F(Ver2File, BrokenFilesFailAndLeaveRegistrationsAsTheyWere) {
    // Edit changes a fresh copy of Document() in place, so the cases do not affect one another.
    // Positions in e are those of Document().
    struct Case {
        const char* Name;
        std::function<void(TEntries&)> Edit;
        bool Fails;
    } cases[] = {
        {"month count 0", [this](TEntries& e) { e[0].second = Resource(DataText(2, 0)); }, true},
        {"month count 13", [this](TEntries& e) { e[0].second = Resource(DataText(2, 13)); }, true},
        {"month count -6", [this](TEntries& e) { e[0].second = Resource(DataText(2, -6)); }, true},
        {"no pages", [this](TEntries& e) { e[0].second = Resource(DataText(0, 6)); }, true},
        {"more pages than streams", [this](TEntries& e) { e[0].second = Resource(DataText(3, 6)); }, true},
        {"more pages than a document holds",
         [this](TEntries& e) {
             // Pages 3 to 13 add 11 streams to the 2 that exist, which makes 13, as many as the
             // data announces. The failure therefore comes from the number of pages and not from a
             // missing stream.
             e[0].second = Resource(DataText(13, 12));
             for (int p = 3; p <= 13; ++p)
                 e.push_back({"Pages/P" + std::to_string(p),
                              Binary("object Page: TDrawSite\n  LogWidth = 9\n  LogHeight = 9\nend\n")});
         },
         true},
        {"no PemtrixData", [](TEntries& e) { e.erase(e.begin()); }, true},
        {"no Pages", [](TEntries& e) { e.erase(e.begin() + 1, e.begin() + 3); }, true},
        // The second page fails after the first has been converted.
        {"a current class on a page",
         [this](TEntries& e) {
             // Entry 1 is Page10, which is converted after Page2. TLORect is a class of the
             // current format, and an old page must not be able to create one.
             e[1].second = Binary("object TDrawSite\n  object x: TLORect\n    Left = 1\n  end\nend\n");
         },
         true},
        {"a root of another class", [this](TEntries& e) { e[1].second = Binary(DataText(1, 1)); }, true},
        {"a page without a size",
         [this](TEntries& e) {
             // A zero in one direction is enough; the height is valid here.
             e[1].second = Binary("object Page: TDrawSite\n  LogWidth = 0\n  LogHeight = 5\nend\n");
         },
         true},
        {"a truncated page", [](TEntries& e) { e[1].second.resize(e[1].second.size() / 2); }, true},
        {"corrupt compressed data", [](TEntries& e) { e[1].second[e[1].second.size() / 2] ^= 0x55; }, true},
        {"no picture-server entry", [](TEntries& e) { e.erase(e.begin() + 3, e.end()); }, false},
        {"one page of two", [this](TEntries& e) { e[0].second = Resource(DataText(1, 12)); }, false},
    };
    // Gives each case its own file name, so that seeds and directory trees do not overwrite each
    // other.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntries entries = Document();
        c.Edit(entries);
        const std::string file = Compound("broken" + std::to_string(n++) + ".cal", entries);
        const auto before = Registrations();
        TLabelData doc(nullptr);
        if (c.Fails)
            EXPECT_THROW(TVer2Converter(&doc).Convert(file), Exception);
        else
            EXPECT_NO_THROW(TVer2Converter(&doc).Convert(file));
        // Checked after the throwing cases as well, which shows that the registrations are
        // restored when an exception leaves the converter.
        EXPECT_EQ(Registrations(), before);
    }
}

// System pictures come from the product's catalogues in the data folder, by the picture-server
// entry's group and number; numbers the catalogues do not have leave the picture empty.
TEST_F(Ver2File, SystemPicturesComeFromTheCataloguesByCheckedNumbers) {
    const std::string exe = dir + "/bin";
    // Qt looks up its configuration and data folders through these variables, so they are set
    // before the frame is created and point into the test directory.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir + "/config"));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir + "/data"));
    ResetFrameSystemHooks();
    // The data folder is found from the program's path, so the catalogues written below go to Data
    // next to this file name. The file itself is not created.
    FrameSystemHooks().ExecutableFile = [exe] { return exe + "/pemtrix"; };
    // With no media roots, nothing mounted on the test machine can supply a picture.
    FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>(); };
    auto frame = std::make_unique<TAppFrame>();
    frame->AssignStoredValues();
    frame->Loaded();
    // The three pictures differ in size and colours, so taking the wrong one cannot go unnoticed.
    const QImage photo0 = Pattern(3, 2, qRgb(1, 2, 3), qRgb(4, 5, 6));
    const QImage photo1 = Pattern(2, 3, qRgb(9, 8, 7), qRgb(6, 5, 4));
    const QImage back0 = Pattern(5, 4, qRgb(50, 60, 70), qRgb(80, 90, 100));
    auto write = [](const fs::path& Path, const std::string& Bytes) {
        fs::create_directories(Path.parent_path());
        std::ofstream(Path, std::ios::binary) << Bytes;
    };
    // The old folder index lists the set "Old"; its photos are BMP files named ".dat".
    write(exe + "/Data/Photos/Photos.dat", "[Index]\n1=New\n[V2Index]\n1=Old\n[New]\n1=none.dat\n"
                                           "[Old]\nCaption=old\n1=p0.dat\n2=p1.dat\n");
    // Group and number count from 0 while the index counts from 1: group 0, number 1 is entry 2 of
    // "Old", p1.dat. Number 2 is past its end. "New" is not in V2Index, so group 1 does not exist.
    write(exe + "/Data/Photos/p0.dat", test::BmpBytes(photo0));
    write(exe + "/Data/Photos/p1.dat", test::BmpBytes(photo1));
    write(exe + "/Data/BackGrnd/BackGrnd.dat", "[Season]\nCaption=季節\nGenre=Data\\BackGrnd\\Season\n"
                                               "SubGenre1=春,Data\\BackGrnd\\Spring\n");
    write(exe + "/Data/BackGrnd/Spring/a.bmp", test::BmpBytes(back0));
    // Not counted as a picture, so background number 1 stays empty although the folder holds two
    // files.
    write(exe + "/Data/BackGrnd/Spring/b.txt", "not a picture");

    // Kind, Group and No go into the picture-server entry as they are, negative numbers included.
    // The last two kinds have no catalogue in the data folder.
    struct Case {
        const char* Kind;
        int Group, No;
        const QImage* Want; // none: no picture
    } cases[] = {
        {"ikPhoto", 0, 1, &photo1},     {"ikPhoto", 0, 0, &photo0},      {"ikPhoto", 1, 0, nullptr},
        {"ikPhoto", 0, 2, nullptr},     {"ikPhoto", -1, 0, nullptr},     {"ikPhoto", 0, -1, nullptr},
        {"ikBackground", 0, 0, &back0}, {"ikBackground", 0, 1, nullptr}, {"ikBackground", 1, 0, nullptr},
        {"ikOnePoint", 0, 0, nullptr},  {"ikDecoStr", 0, 0, nullptr},
    };
    // The page gets one photo for each case, in the order of the table, so that object i belongs
    // to case i. Photo i refers to its own entry "s<i>".
    std::string page = "object Page: TDrawSite\n  LogWidth = 100\n  LogHeight = 100\n";
    TEntries entries = {{"PemtrixData", Resource(DataText(1, 12))}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = "s" + std::to_string(i);
        page += "  object o" + std::to_string(i) +
                ": TCOPhoto\n    Right = 10\n    Bottom = 10\n"
                "    TrimAuto = False\n    Picture.ID = '" +
                id + "'\n  end\n";
        entries.push_back(
            {"PictureServer/" + id,
             Resource("object Spec: TPictureSpec\n  IsSystem = True\n  Kind = " + std::string(cases[i].Kind) +
                      "\n  Group = " + std::to_string(cases[i].Group) +
                      "\n  No = " + std::to_string(cases[i].No) + "\nend\n")});
    }
    page += "end\n";
    entries.push_back({"Pages/1", Binary(page)});
    const std::string file = Compound("system.cal", entries);
    const auto before = Registrations();
    std::unique_ptr<TLabelData> doc = ConvertVer2Document(file);
    EXPECT_EQ(Registrations(), before);
    // A document that has just been converted does not count as changed by the user.
    EXPECT_FALSE(doc->IsModified());
    TDOList list;
    const auto objects = Objects(*doc, 0, list);
    ASSERT_EQ(objects.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].Kind) + " " + std::to_string(cases[i].Group) + " " +
                     std::to_string(cases[i].No));
        TPicture* picture = As<TLOCalendarPhoto>(objects[i])->ImageData()->Picture();
        if (cases[i].Want)
            EXPECT_EQ(Pixels(picture), *cases[i].Want);
        else
            EXPECT_TRUE(!picture->Graphic() || picture->Graphic()->Empty());
    }
    list.FreeAll();
    // The frame is destroyed while the hooks it was built with are still in place, and these are
    // reset afterwards.
    frame.reset();
    ResetFrameSystemHooks();
}

TEST_F(Ver2File, RecognitionNeedsPemtrixDataOrThePlainExtension) {
    // For a compound file the extension does not count: without PemtrixData even a ".qvt" is
    // refused, and with it any name will do. The content "x" is no valid stream, so recognition
    // goes by the entry's presence.
    EXPECT_FALSE(IsVer2Document(Compound("other.qvt", {{"DataInfo", "x"}})));
    EXPECT_TRUE(IsVer2Document(Compound("any.name", {{"PemtrixData", "x"}})));
    // A directory can carry the extension too, but it is not a document.
    fs::create_directories(dir + "/folder.qvt");
    EXPECT_FALSE(IsVer2Document(dir + "/folder.qvt"));
}

} // namespace
} // namespace pemtrix
