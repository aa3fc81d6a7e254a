// The index lists of stamps, schedule marks and heading pictures: their sections and fields, the
// pictures they name in a data folder, and lists that ask for what is not there.
#include "calendar/UCalIndexList.h"
#include "calendar/UCalendarHooks.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "framework/USupportUtil.h"
#include "imaging/UPictureEX.h"
#include "imaging/UZLIB.h"
#include "platform/base/Codec.h"
#include "tests/calendar/calfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// A program folder with a data folder below it, found by the frame's data-file search.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCalendarOnce();
        Root = ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Root + "/config"));
        FrameSystemHooks().ExecutableFile = [this] { return Root + "/bin/pemtrix"; };
        FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>{}; };
        Frame = std::make_unique<TAppFrame>();
        Frame->OnCDNotFound = [this](const std::string&, bool& retry) {
            ++Asked;
            retry = false;
        };
    }
    void TearDown() override {
        FreeStampIndex();
        FreeScheduleStyleList();
        FreePictureFontList();
        Frame.reset();
        ResetFrameSystemHooks();
    }
    void Text(const std::string& Path, const std::string& Content) {
        const std::string p = Root + "/bin/" + Path;
        QDir().mkpath(QString::fromStdString(p.substr(0, p.rfind('/'))));
        std::ofstream(p, std::ios::binary) << Content;
    }
    // A W x H bitmap of the key colour with a red middle.
    void Picture(const std::string& Path, int W, int H) {
        const std::string p = Root + "/bin/" + Path;
        QDir().mkpath(QString::fromStdString(p.substr(0, p.rfind('/'))));
        QImage img(W, H, QImage::Format_RGB32);
        img.fill(QColor(0xF0, 0xF0, 0xF0));
        if (W > 2 && H > 2) img.setPixelColor(W / 2, H / 2, Qt::red);
        ASSERT_TRUE(img.save(QString::fromStdString(p), "BMP"));
    }

    std::string Root;
    std::unique_ptr<TAppFrame> Frame;
    int Asked = 0;
};

} // namespace

TEST(IndexList, SectionsEntriesAndFields) {
    TCalIndexList l;
    l.LoadFromText(
        "; a note\r\n[index]\r\nA,first,dirA\r\nB,second\r\n\r\nstray\r\n[A]\r\na1.bmp\r\n[B]\r\nb1.bmp\r\n"
        "b2.bmp,extra");
    EXPECT_EQ(l.FindSection("INDEX"), 1);
    EXPECT_EQ(l.EntryCount("Index"), 2); // up to the empty line
    EXPECT_EQ(l.EntryCount("A"), 1);     // up to the next section
    EXPECT_EQ(l.EntryCount("B"), 2);     // up to the end
    EXPECT_EQ(l.EntryCount("missing"), 0);
    EXPECT_EQ(l.EntryField("INDEX", 0, 3), "dirA");
    EXPECT_EQ(l.EntryField("INDEX", 1, 3), ""); // fewer fields
    EXPECT_EQ(l.EntryField("INDEX", 2, 1), ""); // past the entries
    EXPECT_EQ(l.EntryField("INDEX", -1, 1), "");
    EXPECT_EQ(l.EntryField("B", 1, 1), "b2.bmp");
    // Fields are split at commas only; blanks belong to them; the rest after each comma is cut to
    // 255 bytes of the stored (CP932) form.
    EXPECT_EQ(IndexListField(" a , b ", 2), " b ");
    const std::string fits = "f," + std::string(250, 'y') + "あ,z"; // 254 bytes after the comma
    EXPECT_EQ(IndexListField(fits, 2), std::string(250, 'y') + "あ");
    EXPECT_EQ(IndexListField(fits, 3), "z");
    const std::string cut = "f," + std::string(254, 'y') + "あ,z"; // "あ" would end at byte 256
    EXPECT_EQ(IndexListField(cut, 2), std::string(254, 'y'));
    EXPECT_EQ(IndexListField(cut, 3), "");
}

TEST(IndexList, NamesThatLeaveTheDataFolderAreRefused) {
    for (const char* ok : {"a.bmp", "Genre1\\a.bmp", "x..y.bmp"}) EXPECT_TRUE(IsSafeListName(ok)) << ok;
    for (const char* bad :
         {"", "..\\a.bmp", "Genre\\..\\..\\a.bmp", "/etc/passwd", "\\x.bmp", "C:\\x.bmp", "../a"})
        EXPECT_FALSE(IsSafeListName(bad)) << bad;
}

TEST_F(DataFolder, StampsByGenreAndCode) {
    std::string index = "[INDEX]\n";
    for (int g = 0; g <= 12; ++g) index += Format("G%d,ジャンル%d,folder%d\n", g, g, g);
    index += "\n[G12]\ns0.bmp\ns1.bmp\ns2.bmp\ns3.bmp\n[G1]\n..\\..\\..\\outside.bmp\n";
    Text("Data/Stamps/Stamp.lst", index);
    Picture("Data/Stamps/folder12/s3.bmp", 40, 30);
    Picture("Data/Stamps/folder12/s0.bmp", 10, 10);
    Picture("outside.bmp", 8, 8);
    ASSERT_TRUE(LoadStampIndex(std::string(kDataStamps) + kDataStampList));
    EXPECT_EQ(StampGenreCount(), 13);
    EXPECT_EQ(StampGenreCaption(12), "ジャンル12");
    EXPECT_EQ(StampCount(12), 4);
    EXPECT_EQ(StampCount(13), 0);

    TPictureEx p;
    ASSERT_TRUE(LoadStampPictureByCode(1203, &p)); // genre 12, stamp 3
    EXPECT_EQ(p.Width(), 40);
    EXPECT_TRUE(p.Graphic()->Transparent());
    EXPECT_EQ(dynamic_cast<TBitmap*>(p.Graphic())->TransparentColor() & 0xFFFFFF, TColor(0xF0F0F0));
    // Codes and indexes beyond the lists, missing files and names outside the data folder load
    // nothing and leave the picture alone.
    for (int code : {1204, 1299, 1302, 9999, -1, -1203, 102, 1201}) {
        EXPECT_FALSE(LoadStampPictureByCode(code, &p)) << code;
        EXPECT_EQ(p.Width(), 40) << code;
    }
    EXPECT_FALSE(LoadStampPicture(-5, 0, &p));
    EXPECT_EQ(Asked, 0); // pictures are looked for without asking

    // A list reads each picture once while it lives; a list loaded again reads them afresh.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(Root + "/bin/Data/Stamps/folder12/s3.bmp")));
    TPictureEx again;
    EXPECT_TRUE(LoadStampPictureByCode(1203, &again));
    EXPECT_EQ(again.Width(), 40);
    ASSERT_TRUE(LoadStampIndex(std::string(kDataStamps) + kDataStampList));
    TPictureEx gone;
    EXPECT_FALSE(LoadStampPictureByCode(1203, &gone));
}

TEST_F(DataFolder, MarksNumbersAndGlyphs) {
    Text("Data/SchStyle/SchStyle.lst", "[ScheduleStyle]\nm0.bmp\nm1.bmp\n");
    Picture("Data/SchStyle/m1.bmp", 20, 20);
    // The glyph list: a font of digits and one whose two characters hide "ぁ" across their bytes
    // in CP932 (≠ ends with 0x82, its neighbour starts with 0x9F).
    const std::string hidden = "≠" + Cp932ToUtf8("\x9F\x40");
    Text("Data/YrMnth/YrMnth.lst", "[PictureFont]\nDigits,digits,０１２\nHidden,hidden," + hidden +
                                       "\n\n[PictureNumber]\nSet1,set1\n\n[Digits]\nd0.bmp\nd1.bmp\nd2.bmp\n"
                                       "[Hidden]\nh0.bmp\nh1.bmp\n[Set1]\nm1.bmp\nm2.bmp\nm3.bmp\n");
    Picture("Data/YrMnth/digits/d1.bmp", 30, 60);
    Picture("Data/YrMnth/hidden/h0.bmp", 30, 60);
    Picture("Data/YrMnth/set1/m3.bmp", 90, 45);
    ASSERT_TRUE(LoadScheduleStyleList(std::string(kDataScheduleStyles) + kDataScheduleStyleList));
    ASSERT_TRUE(LoadPictureFontList(std::string(kDataYearMonth) + kDataYearMonthList));
    EXPECT_EQ(ScheduleStyleCount(), 2);
    EXPECT_EQ(PictureFontCount(), 2);
    EXPECT_EQ(PictureNumberCount(), 1);

    TPictureEx mark;
    EXPECT_TRUE(LoadScheduleStylePicture(1, &mark));
    EXPECT_TRUE(mark.Graphic()->Transparent());
    TPictureEx none;
    EXPECT_FALSE(LoadScheduleStylePicture(2, &none));
    EXPECT_FALSE(LoadScheduleStylePicture(0, &none)); // listed, but no file
    EXPECT_TRUE(none.Graphic() == nullptr);

    TPictureEx glyph;
    EXPECT_TRUE(LoadPictureFontGlyph(0, "1", &glyph)); // "1" is looked for as "１"
    EXPECT_EQ(glyph.Height(), 60);
    TPictureEx straddle;
    EXPECT_FALSE(LoadPictureFontGlyph(1, "ぁ", &straddle));
    EXPECT_TRUE(straddle.Graphic() == nullptr);
    EXPECT_FALSE(LoadPictureFontGlyph(2, "1", &straddle));

    TPictureEx month;
    EXPECT_TRUE(LoadPictureNumber(0, 3, &month)); // the third line after the header
    EXPECT_EQ(month.Width(), 90);
    for (int v : {0, -1, 13, 100}) EXPECT_FALSE(LoadPictureNumber(0, v, &none)) << v;
    EXPECT_FALSE(LoadPictureNumber(1, 1, &none));

    // The program's hooks forward to the lists.
    InstallCalendarHooks(nullptr);
    TPictureEx viaHook;
    CalendarHooks().MonthPicture(0, 3, &viaHook);
    EXPECT_EQ(viaHook.Width(), 90);
    ClearCalendarHooks();
}

// A mark is kept with its mask made once: each copy comes with the mask ready and draws as the
// picture made transparent afresh (the key colour left out, the red middle drawn); the same file
// asked for plainly is not transparent.
TEST_F(DataFolder, AKeptMarkComesWithItsMask) {
    Text("Data/SchStyle/SchStyle.lst", "[ScheduleStyle]\nm0.bmp\nm1.bmp\n");
    Picture("Data/SchStyle/m1.bmp", 20, 20);
    ASSERT_TRUE(LoadScheduleStyleList(std::string(kDataScheduleStyles) + kDataScheduleStyleList));
    auto draw = [](TPicture* p) {
        QImage img(40, 40, QImage::Format_BGR888);
        img.fill(Qt::blue);
        TCanvas canvas(&img);
        canvas.StretchDraw({0, 0, 40, 40}, p->Graphic());
        canvas.ReleaseHandle();
        return img;
    };
    TPictureEx fresh;
    fresh.LoadFromFile(Root + "/bin/Data/SchStyle/m1.bmp");
    SetPictureTransparent(&fresh, 0xF0F0F0, true);
    const QImage expected = draw(&fresh);
    EXPECT_EQ(expected.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(expected.pixelColor(21, 21), QColor(Qt::red));
    for (int twice = 0; twice < 2; ++twice) {
        TPictureEx mark;
        ASSERT_TRUE(LoadScheduleStylePicture(1, &mark));
        auto* bitmap = dynamic_cast<TSafetyBitmap*>(mark.Graphic());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_FALSE(bitmap->MaskedImage()->MaskDirty());
        EXPECT_FALSE(bitmap->MaskedImage()->ImageDirty());
        EXPECT_EQ(draw(&mark), expected);
    }
    TPictureEx plain;
    ASSERT_TRUE(ScheduleStyleList->LoadPicture("Data\\SchStyle\\m1.bmp", &plain));
    EXPECT_FALSE(plain.Graphic()->Transparent());
}

TEST_F(DataFolder, AMissingListAsksForTheDataMediumAndRaises) {
    try {
        LoadStampIndex(std::string(kDataStamps) + kDataStampList);
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "ファイル Data\\Stamps\\Stamp.lst は開けません");
    }
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(StampIndexList, nullptr);
    EXPECT_EQ(StampGenreCount(), 0);
    TPictureEx p;
    EXPECT_FALSE(LoadStampPictureByCode(0, &p));
}

// The lists and pictures the project's generator writes into the program's data folder: enough
// genres and marks for the schedule editor, both picture fonts and month sets complete, every
// picture lossless on the key colour and stored at 180 dpi.
TEST(GeneratedData, ListsAndPicturesOfTheProgramsDataFolder) {
    RegisterCalendarOnce();
    const std::string app = BinaryDir() + "/app";
    FrameSystemHooks().ExecutableFile = [app] { return app + "/pemtrix"; };
    FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>{}; };
    TAppFrame frame;
    ASSERT_TRUE(LoadStampIndex(std::string(kDataStamps) + kDataStampList));
    ASSERT_TRUE(LoadScheduleStyleList(std::string(kDataScheduleStyles) + kDataScheduleStyleList));
    ASSERT_TRUE(LoadPictureFontList(std::string(kDataYearMonth) + kDataYearMonthList));
    EXPECT_GE(StampGenreCount(), 15);
    EXPECT_GE(ScheduleStyleCount(), 21);
    EXPECT_GE(PictureFontCount(), 2);
    EXPECT_GE(PictureNumberCount(), 2);

    int pictures = 0;
    auto check = [&](TPictureEx& p, const std::string& what) {
        ++pictures;
        ASSERT_TRUE(p.Graphic()) << what;
        auto* b = dynamic_cast<TBitmap*>(p.Graphic());
        ASSERT_TRUE(b) << what;
        EXPECT_EQ(b->Transparent(), what.rfind("stamp", 0) == 0 || what.rfind("mark", 0) == 0) << what;
        b->SetTransparent(false); // the pixels as stored
        const QImage img = b->ToImage();
        EXPECT_EQ(img.pixelColor(0, 0), QColor(0xF0, 0xF0, 0xF0)) << what;
        bool drawn = false;
        for (int y = 0; y < img.height() && !drawn; ++y)
            for (int x = 0; x < img.width() && !drawn; ++x)
                drawn = img.pixelColor(x, y) != QColor(0xF0, 0xF0, 0xF0);
        EXPECT_TRUE(drawn) << what;
    };
    for (int g = 0; g < StampGenreCount(); ++g) {
        EXPECT_FALSE(StampGenreCaption(g).empty());
        ASSERT_GE(StampCount(g), 1);
        for (int i = 0; i < StampCount(g); ++i) {
            TPictureEx p;
            EXPECT_TRUE(LoadStampPicture(g, i, &p)) << g << " " << i;
            check(p, Format("stamp %d %d", g, i));
        }
    }
    for (int i = 0; i < ScheduleStyleCount(); ++i) {
        TPictureEx p;
        EXPECT_TRUE(LoadScheduleStylePicture(i, &p)) << i;
        check(p, Format("mark %d", i));
    }
    for (int f = 0; f < PictureFontCount(); ++f)
        for (const char* ch : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "年", "月"}) {
            TPictureEx p;
            EXPECT_TRUE(LoadPictureFontGlyph(f, ch, &p)) << f << " " << ch;
            check(p, Format("glyph %d %s", f, ch));
        }
    for (int s = 0; s < PictureNumberCount(); ++s)
        for (int m = 1; m <= 12; ++m) {
            TPictureEx p;
            EXPECT_TRUE(LoadPictureNumber(s, m, &p)) << s << " " << m;
            check(p, Format("month %d %d", s, m));
        }
    EXPECT_GT(pictures, 100);

    // The files: compressed 24-bit bitmaps whose header says 180 dpi (7087 pixels a metre).
    TFileStream f(app + "/Data/SchStyle/circle.cbm", fmOpenRead);
    TMemoryStream bmp;
    ASSERT_TRUE(ReadZLIBCompressed(&f, &bmp));
    const auto* b = static_cast<const uint8_t*>(bmp.Memory());
    ASSERT_GT(bmp.Size(), 54);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(b[38] | b[39] << 8, 7087);

    FreeStampIndex();
    FreeScheduleStyleList();
    FreePictureFontList();
    ResetFrameSystemHooks();
}
