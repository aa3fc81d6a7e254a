// The year and month heading dialogs: the format tables and the month arithmetic as tables, and
// the dialogs on a private copy, writing back into headings being edited and inserted; their
// picture-font and month-picture browsers, real and stand-in, over a small data folder.
#include "ui/calendar/FMonthProperty.h"
#include "ui/calendar/FYearProperty.h"
#include "ui/calendar/UHeadingRules.h"

#include "calendar/UCalIndexList.h"
#include "calendar/ULOYearMonth.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "tests/calendar/calfixture.h"
#include "tests/ui/browserfake.h"
#include "tests/ui/datafolder.h"
#include "ui/UObjectPreview.h"
#include "ui/calendar/UPictureChooser.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace pemtrix;
using namespace pemtrix::test;
namespace fs = std::filesystem;

namespace {

// The second argument is the month. Japanese years are counted within the era and not padded: 2002
// - 1988 = 14 in Heisei, 2024 - 2018 = 6 in Reiwa. Two-digit western years are padded, so 2105
// gives "05".
TEST(HeadingRules, YearListsForADocumentYear) {
    EXPECT_EQ(
        YearFormatEntries(2002, 1),
        (std::vector<std::string>{"2002(西暦4桁)", "02(西暦2桁)", "2002年(西暦4桁+年)", "02年(西暦2桁+年)",
                                  "14(和暦2桁)", "14年(和暦2桁+年)", "平成14年(平成+和暦2桁+年)"}));
    const auto y2024 = YearFormatEntries(2024, 1);
    EXPECT_EQ(y2024[4], "6(和暦2桁)");
    EXPECT_EQ(y2024[5], "6年(和暦2桁+年)");
    EXPECT_EQ(y2024[6], "令和6年(令和+和暦2桁+年)");
    EXPECT_EQ(YearFormatEraName(2024, 1), "令和");
    // April 2019 is the last month of Heisei, as Reiwa began on 1 May 2019, so the era has to be
    // decided by year and month together.
    EXPECT_EQ(YearFormatEraName(2019, 4), "平成");
    EXPECT_EQ(YearFormatEntries(2105, 1)[1], "05(西暦2桁)");
}

// Rows run in the order of the year list. Styles 0 and 1 take rows 0 and 1, plus 2 when the footer
// is set; style 2 starts at row 4, its footer adds 1, and an era name in the header gives row 6.
TEST(HeadingRules, TheEntryAHeadingSelects) {
    struct Case {
        int Style;
        const char* Header;
        const char* Footer;
        int Year;
    } const years[] = {{0, "", "", 0}, {0, "", "年", 2}, {1, "", "", 1},      {1, "", "年", 3},
                       {2, "", "", 4}, {2, "", "年", 5}, {2, "令和", "年", 6}};
    for (const Case& c : years)
        EXPECT_EQ(YearFormatIndex(c.Style, c.Header, c.Footer), c.Year) << c.Style << c.Footer;
    // Only style 0 has two rows, without and with the footer. Later styles therefore sit one row
    // below their number whatever the footer: style 3 is row 4 and style 7 is row 8.
    EXPECT_EQ(MonthTextFormatIndex(0, ""), 0);
    EXPECT_EQ(MonthTextFormatIndex(0, "月"), 1);
    EXPECT_EQ(MonthTextFormatIndex(3, ""), 4);
    EXPECT_EQ(MonthTextFormatIndex(7, "月"), 8);
    EXPECT_EQ(MonthDecoFormatIndex("月"), 1);
}

// The shown month is the heading's month moved by its origin and wrapped into 1 to 12: month 11
// with origin 3 gives (10 + 3) % 12 + 1 = 2. The origin for a wanted month is the plain
// difference, 4 - 11 = -7, which may be negative.
TEST(HeadingRules, MonthShownOriginAndWrap) {
    EXPECT_EQ(HeadingShownMonth(11, 3), 2);
    EXPECT_EQ(HeadingOriginFor(4, 11), -7);
    EXPECT_EQ(HeadingShownMonth(11, -7), 4);
    EXPECT_EQ(HeadingShownMonth(1, -1), 12);
    EXPECT_EQ(HeadingShownMonth(1, 2147483646), HeadingShownMonth(1, 2147483646 % 12)); // no step loop
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. Its
    // remainder by 12 is -8, so 11 - 8 + 12 = 15 wraps to 3 and the month is 4; without the added
    // 12 a remainder could stay negative.
    EXPECT_EQ(HeadingShownMonth(12, -2147483647 - 1), ((12 - 1 + (-2147483648LL % 12) + 12) % 12) + 1);
    EXPECT_EQ(WrapHeadingMonth(13), 1);
    EXPECT_EQ(WrapHeadingMonth(0), 12);
}

// Coordinates are tenths of a millimetre, so five millimetres are 50. In the first case the short
// side grows from 30 to 50, and the same factor of 5/3 takes 120 to 200 around the centre (115,
// 160). In the second the factor is 4, the smaller of 400/100 and 400/50, which leaves 100 free
// above and below.
TEST(HeadingRules, AMonthPictureKeepsAtLeastFiveMillimetres) {
    // Fitted into its own rectangle it stays 30 x 120, then grows to 50 x 200 around its centre.
    EXPECT_EQ(MonthPictureBounds(TRect{0, 0, 30, 120}, TRect{100, 100, 130, 220}), (TRect{90, 60, 140, 260}));
    // Large enough: scaled into the kept bounds and centred.
    EXPECT_EQ(MonthPictureBounds(TRect{0, 0, 100, 50}, TRect{0, 0, 400, 400}), (TRect{0, 100, 400, 300}));
    // A picture without size still gets 50 x 50.
    const TRect r = MonthPictureBounds(TRect{0, 0, 0, 0}, TRect{10, 10, 10, 10});
    // An empty picture has no proportions to keep, so both sides take the minimum.
    EXPECT_EQ(r.Right - r.Left, 50);
    EXPECT_EQ(r.Bottom - r.Top, 50);
}

// Fixes the document date at May 2002, so that the era names and the month of an inserted heading
// have known values whatever the real date is.
class HeadingDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCalendarOnce();
        Frame = std::make_unique<TAppFrame>();
        // The provider is shared by the whole program, so it is saved before being replaced.
        // TearDown puts it back even when a test has set another one.
        Saved = HeadingDateProvider();
        HeadingDateProvider() = [](int& Y, int& M) {
            Y = 2002;
            M = 5;
        };
    }
    void TearDown() override {
        HeadingDateProvider() = Saved;
        Frame.reset();
    }
    // A heading on a site (being edited), its place given.
    std::unique_ptr<TLOYearMonth> Placed(bool IsYear, const TRect& Bounds) {
        auto h = std::make_unique<TLOYearMonth>(nullptr);
        h->SetIsYear(IsYear);
        h->SetLogBounds(Bounds);
        // The site is what marks the heading as being edited; one without a site is handled as an
        // insertion. Host outlives the heading returned here, so a test detaches it before its
        // local pointer goes.
        Host.Attach(h.get(), nullptr);
        return h;
    }
    std::unique_ptr<TAppFrame> Frame;
    THeadingDateProvider Saved;
    TObjectPreview Host;
};

TEST_F(HeadingDialogs, TheMonthDialogShowsAndStoresTheMonthByItsOrigin) {
    auto h = Placed(false, TRect{100, 100, 600, 400});
    h->SetMonth(11);
    h->SetMonthOrigin(3);
    TfrmMonthProperty dlg;
    dlg.SetHeading(h.get());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("月オブジェクトの編集"));
    EXPECT_EQ(dlg.edMonth()->value(), 2);
    dlg.edMonth()->setValue(4);
    // The preview's month stays 11 and only the origin moves: 4 - 11 = -7.
    EXPECT_EQ(dlg.PreviewHeading()->MonthOrigin(), -7);
    dlg.edMonth()->setValue(12);
    dlg.edMonth()->stepBy(1);
    EXPECT_EQ(dlg.edMonth()->value(), 1);
    dlg.edMonth()->stepBy(-1);
    EXPECT_EQ(dlg.edMonth()->value(), 12);
    EXPECT_EQ(h->MonthOrigin(), 3); // nothing reaches the heading before it is written back
    // A text heading keeps its place and size; the written heading is transparent.
    dlg.lstTextFormat()->setCurrentRow(2);
    // Setting the row in code does not make the list emit itemClicked, so the test emits it to run
    // the dialog's handler as a user's click would.
    emit dlg.lstTextFormat()->itemClicked(dlg.lstTextFormat()->currentItem());
    dlg.GetHeading(h.get());
    EXPECT_EQ(h->MonthStyle(), 1);
    // The spin box ended at 12, so the origin is 12 - 11 = 1.
    EXPECT_EQ(h->MonthOrigin(), 1);
    EXPECT_EQ((TRect{h->Left(), h->Top(), h->Left() + h->Width(), h->Top() + h->Height()}),
              (TRect{100, 100, 600, 400}));
    EXPECT_TRUE(h->Transparent());
    Host.Detach();
}

TEST_F(HeadingDialogs, FormatsWriteTheirRowsAndPictureTypesNeedASelection) {
    auto h = Placed(false, TRect{0, 0, 300, 300});
    TfrmMonthProperty dlg;
    dlg.SetHeading(h.get());
    dlg.lstTextFormat()->setCurrentRow(1);
    emit dlg.lstTextFormat()->itemClicked(dlg.lstTextFormat()->currentItem());
    EXPECT_EQ(dlg.PreviewHeading()->FooterText(), "月");
    EXPECT_EQ(dlg.PreviewHeading()->MonthStyle(), 0);
    dlg.rbTypePicStr()->click();
    EXPECT_EQ(dlg.PreviewHeading()->YMStyle(), 1);
    // The dialog is not shown here, so isVisible would be false in any case; isVisibleTo tells
    // whether the page would appear together with the dialog.
    EXPECT_FALSE(dlg.nbkFormat()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.cbKanji()->isEnabled());
    dlg.Pictures()->Select(-1);
    EXPECT_FALSE(dlg.OKAllowed()); // no picture chosen: never written back without one
    // The missing picture still stands, but a text heading needs none, so OK is allowed again as
    // soon as the type changes.
    dlg.rbTypeText()->click();
    EXPECT_TRUE(dlg.OKAllowed());
    EXPECT_TRUE(dlg.cbKanji()->isEnabled());
    Host.Detach();
}

TEST_F(HeadingDialogs, TheYearDialogSelectsByStyleAndNamesTheEraInForce) {
    auto h = Placed(true, TRect{50, 60, 550, 260});
    h->SetYearStyle(1);
    h->SetFooterText("年");
    TfrmYearProperty dlg;
    dlg.SetHeading(h.get());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("年オブジェクトの編集"));
    ASSERT_EQ(dlg.lstFormat()->count(), 7);
    // Style 1 with the footer is row 1 + 2 = 3, the same rule as in YearFormatIndex.
    EXPECT_EQ(dlg.lstFormat()->currentRow(), 3);
    EXPECT_EQ(dlg.lstFormat()->currentItem()->text(), QStringLiteral("02年(西暦2桁+年)"));
    dlg.lstFormat()->setCurrentRow(6);
    emit dlg.lstFormat()->itemClicked(dlg.lstFormat()->currentItem());
    EXPECT_EQ(dlg.PreviewHeading()->YearStyle(), 2);
    EXPECT_EQ(dlg.PreviewHeading()->HeaderText(), "平成");
    dlg.GetHeading(h.get());
    EXPECT_EQ(h->HeaderText(), "平成");
    EXPECT_EQ(h->Left(), 50);
    EXPECT_EQ(h->Width(), 500);
    Host.Detach();

    // The heading already holds 平成 from the first dialog. With the date moved to January 2024 the
    // same row must give 令和, so the era comes from the provider and not from the stored header.
    HeadingDateProvider() = [](int& Y, int& M) {
        Y = 2024;
        M = 1;
    };
    TfrmYearProperty later;
    later.SetHeading(h.get());
    later.lstFormat()->setCurrentRow(6);
    emit later.lstFormat()->itemClicked(later.lstFormat()->currentItem());
    EXPECT_EQ(later.PreviewHeading()->HeaderText(), "令和");
}

// The heading has no site, so its own month and origin, which would show (8 + 4) % 12 + 1 = 1,
// give way to the provider's May 2002 with origin 0.
TEST_F(HeadingDialogs, AnInsertedHeadingTakesTheSheetsMonthAndEndsAtItsNaturalSize) {
    TLOYearMonth h(nullptr);
    h.SetIsYear(false);
    h.SetMonth(9);
    h.SetMonthOrigin(4);
    h.SetLogBounds(TRect{0, 0, 5000, 5000});
    TfrmMonthProperty dlg;
    dlg.SetHeading(&h);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("月オブジェクトの追加"));
    EXPECT_EQ(dlg.edMonth()->value(), 5);
    dlg.GetHeading(&h);
    EXPECT_EQ(h.Year(), 2002);
    EXPECT_EQ(h.Month(), 5);
    EXPECT_EQ(h.MonthOrigin(), 0);
    TLOYearMonth natural(nullptr);
    // The copy is taken after the write-back, so it holds the same content and its fitted width is
    // the one to expect. The check against 5000 shows that the original bounds were dropped.
    natural.Assign(&h);
    natural.FitToContent();
    EXPECT_EQ(h.Width(), natural.Width());
    EXPECT_LT(h.Width(), 5000);
    EXPECT_TRUE(h.Transparent());
}

// Two picture fonts (the glyph of "1" in font f a colour of its own; "123" finds the same glyph)
// and three month-picture sets (value 1 of set s a colour of its own).
class HeadingPictures : public TDataFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    // The fonts' colours have no green and the sets' have no red, so a thumbnail from the wrong
    // list or entry cannot match by chance.
    static QColor FontColour(int F) { return QColor(30 + 100 * F, 0, 160); }
    static QColor NumberColour(int S) { return QColor(0, 60 + 60 * S, 90); }
    void SetUp() override {
        RegisterCalendarOnce();
        TDataFolderTest::SetUp();
        UseFakeBrowsers(GetParam());
        const std::string App = Scratch + "/app", Dir = App + "/Data/YrMnth/";
        // Each entry names a section and a folder, and the section, added below, lists the
        // folder's bitmaps. Sections and folders must therefore keep matching numbers.
        std::string List = "[PictureFont]\nF0,f0,０１２３４５６７８９\nF1,f1,０１２３４５６７８９\n\n";
        List += "[PictureNumber]\nN0,n0\nN1,n1\nN2,n2\n\n";
        for (int f = 0; f < 2; ++f) {
            const std::string Folder = Dir + "f" + std::to_string(f);
            fs::create_directories(Folder);
            List += "[F" + std::to_string(f) + "]\n0.bmp\n1.bmp\n\n";
            WriteKeyedPicture(Folder + "/0.bmp", 16, Qt::black);
            WriteKeyedPicture(Folder + "/1.bmp", 16, FontColour(f));
        }
        for (int n = 0; n < 3; ++n) {
            const std::string Folder = Dir + "n" + std::to_string(n);
            fs::create_directories(Folder);
            List += "[N" + std::to_string(n) + "]\n1.bmp\n\n";
            WriteKeyedPicture(Folder + "/1.bmp", 24, NumberColour(n));
        }
        // The temporary stream is closed at the end of this statement, so the list is complete on
        // disk before it is loaded.
        std::ofstream(Dir + "YrMnth.lst") << List;
        UseProgramFolder(App);
        // A failure here ends SetUp and keeps the test body from running without fonts; TearDown
        // still runs.
        ASSERT_TRUE(LoadPictureFontList(std::string(kDataYearMonth) + kDataYearMonthList));
    }
    void TearDown() override {
        FreePictureFontList();
        RegisterImageBrowser();
        TDataFolderTest::TearDown();
    }
    // A heading on a site (being edited); it outlives the site.
    TLOYearMonth* Placed(bool IsYear) {
        Headings.push_back(std::make_unique<TLOYearMonth>(nullptr));
        TLOYearMonth* h = Headings.back().get();
        h->SetIsYear(IsYear);
        h->SetLogBounds(TRect{0, 0, 400, 300});
        Host.Attach(h, nullptr);
        return h;
    }
    // Members are destroyed in reverse order, so Host goes before the headings it may still hold.
    // Keep Headings declared first.
    std::vector<std::unique_ptr<TLOYearMonth>> Headings;
    TObjectPreview Host;
};

TEST_P(HeadingPictures, TheMonthDialogsBrowsersPreselectAndWriteTheirPictures) {
    auto h = Placed(false);
    h->SetYMStyle(2);
    h->SetPicStrNum(1);
    h->SetPicNum(2);
    TfrmMonthProperty dlg;
    dlg.SetHeading(h);
    dlg.show();
    ASSERT_EQ(dlg.PictureStrings()->Count(), 2);
    ASSERT_EQ(dlg.Pictures()->Count(), 3);
    EXPECT_EQ(dlg.PictureStrings()->Browser()->GetThumbnailSize(), 60);
    EXPECT_EQ(dlg.PictureStrings()->Selected(), 1);
    EXPECT_EQ(dlg.Pictures()->Selected(), 2);
    EXPECT_TRUE(dlg.OKAllowed());
    if (!GetParam())
        EXPECT_EQ(ThumbnailColour(dlg.PictureStrings()->Browser(), 1, FontColour(1)), FontColour(1));

    PickItem(dlg.PictureStrings()->Browser(), 0, false);
    EXPECT_EQ(dlg.PreviewHeading()->PicStrNum(), 0);
    if (GetParam()) {
        // A month picture is taken only while its page is shown.
        PickItem(dlg.Pictures()->Browser(), 1, false);
        // Style 2 shows the picture-font page, so the pick is ignored and 2 stays; after the
        // switch to style 1 the same pick counts.
        EXPECT_EQ(dlg.PreviewHeading()->PicNum(), 2);
    }
    dlg.rbTypePicStr()->click();
    if (!GetParam())
        EXPECT_EQ(ThumbnailColour(dlg.Pictures()->Browser(), 2, NumberColour(2)), NumberColour(2));
    PickItem(dlg.Pictures()->Browser(), 1, false);
    EXPECT_EQ(dlg.PreviewHeading()->PicNum(), 1);
    dlg.GetHeading(h);
    EXPECT_EQ(h->YMStyle(), 1);
    EXPECT_EQ(h->PicNum(), 1);
    EXPECT_EQ(h->PicStrNum(), 0);
}

// With two fonts and three sets, 7 and -3 lie outside the lists. Nothing is selected, and the
// number is not forced into range.
TEST_P(HeadingPictures, PictureNumbersOutsideTheListsSelectNothing) {
    auto h = Placed(false);
    h->SetYMStyle(2);
    h->SetPicStrNum(7);
    h->SetPicNum(-3);
    TfrmMonthProperty month;
    month.SetHeading(h);
    EXPECT_EQ(month.PictureStrings()->Selected(), -1);
    EXPECT_EQ(month.Pictures()->Selected(), -1);
    EXPECT_FALSE(month.OKAllowed());
    month.GetHeading(h);
    EXPECT_EQ(h->PicStrNum(), 7); // kept unless edited
    Host.Detach();

    auto y = Placed(true);
    y->SetYMStyle(2);
    // Two fonts have the numbers 0 and 1, so 2 is the first one past the end.
    y->SetPicStrNum(2);
    TfrmYearProperty year;
    year.SetHeading(y);
    EXPECT_EQ(year.PictureStrings()->Selected(), -1);
    EXPECT_FALSE(year.OKAllowed());
    year.rbTypeText()->click();
    EXPECT_TRUE(year.OKAllowed());
}

TEST_P(HeadingPictures, TheYearDialogsBrowserPreselectsAndWritesThePictureFont) {
    auto h = Placed(true);
    h->SetYMStyle(2);
    h->SetPicStrNum(1);
    TfrmYearProperty dlg;
    dlg.SetHeading(h);
    dlg.show();
    ASSERT_EQ(dlg.PictureStrings()->Count(), 2);
    EXPECT_EQ(dlg.PictureStrings()->Selected(), 1);
    EXPECT_TRUE(dlg.OKAllowed());
    if (!GetParam())
        EXPECT_EQ(ThumbnailColour(dlg.PictureStrings()->Browser(), 0, FontColour(0)), FontColour(0));
    PickItem(dlg.PictureStrings()->Browser(), 0, false);
    EXPECT_EQ(dlg.PreviewHeading()->PicStrNum(), 0);
    dlg.GetHeading(h);
    EXPECT_EQ(h->PicStrNum(), 0);
    EXPECT_EQ(h->Left(), 0);
    EXPECT_EQ(h->Width(), 400);
}

INSTANTIATE_TEST_SUITE_P(Browsers, HeadingPictures, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Fake" : "Real"; });

} // namespace
