// Rules of the property dialogs without widgets: the changed-only rule of the fields, the position
// record against real objects, the spacing lists, and the fill page's kind folding and colours.
#include "platform/base/IniFiles.h"
#include "ui/UCDDFile.h"
#include "ui/UColorSpecRules.h"
#include "ui/UDateRules.h"
#include "ui/UEffectRules.h"
#include "ui/UGradientPresets.h"
#include "ui/UPropertyRules.h"
#include "ui/UShadeList.h"

#include "calendar/UHolidays.h"
#include "document/UJANCode.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULORect.h"
#include "framework/UDocFile.h"
#include "framework/UMiscUtils.h"
#include "framework/controls/Exclndr.h"
#include "imaging/UColorSpec.h"
#include "imaging/UCoonsDistortion.h"
#include "tests/document/objtest.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace pemtrix;

// A field can show only values between Min and Max, so an original outside them appears as the
// nearest limit. The cases fix the rule that a shown value equal to that limited original counts
// as untouched and gives back the original. With 10 in a field of 20 to 10000 the field shows 20,
// so 20 returns 10 while 30 returns 30. For 120 the field would show 120 itself, so a shown 20 is
// a real edit even though it equals the minimum.
TEST(PropertyRules, FieldsGiveBackTheOriginalUnlessEdited) {
    struct Case {
        int Original, Shown, Min, Max, Expected;
    } cases[] = {
        {10, 20, 20, 10000, 10},          // a 1 mm side shown as 2 mm, untouched
        {10, 30, 20, 10000, 30},          // edited
        {-50, 0, 0, 10000, -50},          // a negative end point shown as 0
        {15000, 10000, 20, 10000, 15000}, // wider than the field
        {500, 200, 0, 200, 500},          {120, 120, 0, 200, 120},
        {120, 20, 20, 10000, 20}, // edited down to the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepUnlessEdited(c.Original, c.Shown, c.Min, c.Max), c.Expected)
            << c.Original << " shown " << c.Shown;
}

// The record as read and the record the fields give back are merged field by field. Left -20000
// comes back as -10000 and Width 10 as 20, which are only the limits of the fields, so both
// originals survive. Height 300 lies inside its range, so 400 is taken as an edit.
TEST(PropertyRules, PositionRecordKeepsWhatThePageDoesNotEdit) {
    TPositionInfo given;
    given.Angle = 30;
    given.Left = -20000;
    given.Width = 10;
    given.Height = 300;
    // Without blending the ratio in the fields means nothing: the 0 set below must not replace the
    // 55.
    given.HasBlend = false;
    given.BlendRatio = 55;
    given.AutoSize = true; // not offered: kept as it was
    TPositionInfo fields = given;
    fields.Left = -10000;
    fields.Width = 20;
    fields.Height = 400;
    fields.BlendRatio = 0;
    fields.AutoSize = false;
    fields.Locked = true;
    const TPositionInfo out = MergePositionEdits(given, fields);
    EXPECT_EQ(out.Left, -20000);
    EXPECT_EQ(out.Width, 10);
    EXPECT_EQ(out.Height, 400);
    EXPECT_EQ(out.BlendRatio, 55);
    EXPECT_TRUE(out.AutoSize);
    EXPECT_TRUE(out.Locked);
}

TEST(PropertyRules, PositionInfoThroughObjects) {
    // The object classes have to be registered before the test works with real objects.
    test::RegisterObjectsOnce();
    TLORect r(nullptr);
    // The bounds are left, top, right and bottom, so the record should report a width of 400 - 100
    // = 300 and a height of 260 - 200 = 60.
    r.SetLogBounds({100, 200, 400, 260});
    r.SetBlendRatio(40);
    r.SetDontPrint(true);
    TPositionInfo info = ReadPositionInfo(&r);
    EXPECT_EQ(info.Left, 100);
    EXPECT_EQ(info.Top, 200);
    EXPECT_EQ(info.Width, 300);
    EXPECT_EQ(info.Height, 60);
    EXPECT_TRUE(info.HasBlend);
    EXPECT_EQ(info.BlendRatio, 40);
    EXPECT_TRUE(info.DontPrint);
    EXPECT_FALSE(info.Locked);
    EXPECT_FALSE(info.HasAutoSize);
    info.Left = 0;
    info.Width = 50;
    info.Locked = true;
    info.BlendRatio = 90;
    info.Angle = 15;
    WritePositionInfo(&r, info);
    // Left 0 and Width 50 give the right edge 50. Top and height were not touched, so the vertical
    // edges stay at 200 and 260.
    EXPECT_EQ(r.LogRect(), (TRect{0, 200, 50, 260}));
    // Locked in the record is the inverse of Movable on the object, so writing true must make
    // Movable false.
    EXPECT_FALSE(r.Movable());
    EXPECT_EQ(r.BlendRatio(), 90);
    EXPECT_EQ(ReadPositionInfo(&r).Angle, 15);

    // A line has no position and size interface: only the flags travel.
    TLOLine l(nullptr);
    l.SetStartPoint({5, 6});
    l.SetEndPoint({50, 60});
    TPositionInfo li = ReadPositionInfo(&l);
    // 999 would shift the line visibly if the position were applied to it; the unchanged start
    // point below shows that it is passed over.
    li.Left = 999;
    li.Locked = true;
    WritePositionInfo(&l, li);
    EXPECT_EQ(l.StartPoint(), (TPoint{5, 6}));
    EXPECT_FALSE(l.Movable());
}

TEST(PropertyRules, SpacingLists) {
    // The two tables differ in their negative steps: characters go -4, -2 and lines go -20, -10.
    // The loop checks both directions, so a change to one table must be made for the index lookup
    // as well.
    const int chars[] = {-4, -2, 0, 10, 20}, lines[] = {-20, -10, 0, 10, 20};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CharSpacingOfIndex(i), chars[i]);
        EXPECT_EQ(LineSpacingOfIndex(i), lines[i]);
        EXPECT_EQ(IndexOfCharSpacing(chars[i]), i);
        EXPECT_EQ(IndexOfLineSpacing(lines[i]), i);
    }
    // Unlisted values select nothing, and nothing selected reads 0.
    EXPECT_EQ(IndexOfCharSpacing(5), -1);
    // -4 is a listed character spacing but no line spacing, so this also catches a lookup that
    // uses the wrong table.
    EXPECT_EQ(IndexOfLineSpacing(-4), -1);
    // The two calls cover both ends: -1 is what a combo box has with nothing selected, and 5 is
    // one past the last entry.
    EXPECT_EQ(CharSpacingOfIndex(-1), 0);
    EXPECT_EQ(LineSpacingOfIndex(5), 0);
}

TEST(PropertyRules, RememberedPagesStartAtZeroAndLastTheRun) {
    // The remembered pages outlive a single test, so they are cleared first; a page left by an
    // earlier test in the same process would otherwise break the expected 0.
    ForgetRememberedPages();
    EXPECT_EQ(RememberedPage("A"), 0);
    RememberPage("A", 2);
    RememberPage("B", 1);
    EXPECT_EQ(RememberedPage("A"), 2);
    EXPECT_EQ(RememberedPage("B"), 1);
    // Clearing is checked here and also leaves nothing behind for the tests that run later.
    ForgetRememberedPages();
    EXPECT_EQ(RememberedPage("A"), 0);
}

namespace {
// Reads exactly as many colours as the spec counts, so a comparison with a vector checks the count
// and the order together.
std::vector<TColor> ColorsOf(const TColorSpec& s) {
    std::vector<TColor> out;
    for (int i = 0; i < s.GradColNum(); ++i) out.push_back(s.GradColor(i));
    return out;
}
// The count is set before the colours so that each index written lies below it. Calling it again
// with another length replaces the whole list.
void SetColors(TColorSpec& s, const std::vector<TColor>& c) {
    s.SetGradColNum(int(c.size()));
    for (size_t i = 0; i < c.size(); ++i) s.SetGradColor(int(i), c[i]);
}
} // namespace

// Kinds 2, 4 and 6 become 1, 3 and 5, and the colour order is turned round at the same time, so
// the pair of kind and colours still describes one gradient. Kind 0 and the odd kinds stay as they
// are. The return value tells whether the colours were reversed.
TEST(FillRules, InnerKindsFoldToTheirPartnersWithColoursReversed) {
    struct Case {
        int Kind, Shown;
        bool Reversed;
    } cases[] = {{0, 0, false}, {1, 1, false}, {2, 1, true}, {3, 3, false},
                 {4, 3, true},  {5, 5, false}, {6, 5, true}};
    for (const Case& c : cases) {
        // Folding changes the spec in place, so each case starts with a new one; a reused spec
        // could carry reversed colours into the next case.
        TColorSpec s;
        SetColors(s, {0x111111, 0x222222, 0x333333});
        s.SetGradKind(rgGradationKind(c.Kind));
        EXPECT_EQ(FoldGradKind(s), c.Reversed);
        EXPECT_EQ(int(s.GradKind()), c.Shown);
        const std::vector<TColor> forward{0x111111, 0x222222, 0x333333},
            backward{0x333333, 0x222222, 0x111111};
        EXPECT_EQ(ColorsOf(s), c.Reversed ? backward : forward);
    }
}

TEST(FillRules, WorkingColoursAndCounts) {
    TColorSpec s;
    SetColors(s, {0x123456, 0x654321});
    // The working colours hold more slots than the spec has colours. The spec's own come first and
    // the start table fills the rest by position, so with two colours set, slots 2 and 3 hold the
    // table's third and fourth entries.
    TWorkingColors w = WorkingColorsOf(s);
    EXPECT_EQ(w[0], 0x123456);
    EXPECT_EQ(w[1], 0x654321);
    EXPECT_EQ(w[2], 0x0000FF); // red, then yellow from the start table
    EXPECT_EQ(w[3], 0x00FFFF);
    // Raising the count from 2 to 4 takes the added colours from the working set, which is why the
    // two table colours turn up in the spec.
    SetColorCount(s, 4, w);
    EXPECT_EQ(ColorsOf(s), (std::vector<TColor>{0x123456, 0x654321, 0x0000FF, 0x00FFFF}));

    // Eight colours: seven are shown and edited, the eighth stays until the count changes.
    SetColors(s, {1, 2, 3, 4, 5, 6, 7, 8});
    // The working set covers seven slots, so a spec with eight colours reports seven to the page
    // although its own count stays 8.
    EXPECT_EQ(ShownColorCount(s), 7);
    w = WorkingColorsOf(s);
    w[0] = 100;
    // Writing back keeps the spec's count: the edited 100 lands in slot 0 and the eighth colour is
    // left alone. Setting the count to 3 afterwards cuts the list down to the first three.
    WriteWorkingColors(s, w);
    EXPECT_EQ(ColorsOf(s), (std::vector<TColor>{100, 2, 3, 4, 5, 6, 7, 8}));
    SetColorCount(s, 3, w);
    EXPECT_EQ(ColorsOf(s), (std::vector<TColor>{100, 2, 3}));

    // No colours at all: the page shows two and indexes nothing.
    s.SetGradColNum(0);
    EXPECT_EQ(ShownColorCount(s), 2);
    EXPECT_EQ(WorkingColorsOf(s), GradStartColors());
    // The label colour has to stand out from the background it is drawn on: black gets a light
    // grey and white gets a dark one.
    EXPECT_EQ(PreviewLabelColor(0x000000), 0xAAAAAA);
    EXPECT_EQ(PreviewLabelColor(0xFFFFFF), 0x555555);
}

TEST(DateRules, ShadowListAndMonthSteps) {
    EXPECT_EQ(ShadowListIndex(8), 0); // 右下
    EXPECT_EQ(ShadowListIndex(1), 7); // 左上
    EXPECT_EQ(ShadowListIndex(0), -1);
    EXPECT_EQ(ShadowListIndex(9), -1);
    EXPECT_EQ(ShadowOfList(true, 0, 3), 8);
    EXPECT_EQ(ShadowOfList(true, 7, 3), 1);
    // With the shadow switched off the result is 0 whatever the list index and the object's own
    // value are.
    EXPECT_EQ(ShadowOfList(false, 2, 3), 0);
    EXPECT_EQ(ShadowOfList(true, -1, 9), 9); // no item: the object's own
    // The day is cut to the length of the target month and the year follows the month across
    // December and January. 31 January becomes 28 February in 2025 but 29 February in 2024. The
    // last two cases fix the century rule: 2000 is a leap year because it divides by 400, and 1900
    // is not.
    struct Case {
        TCalendarDay From;
        int Delta;
        TCalendarDay To;
    } cases[] = {
        {{2025, 1, 31}, 1, {2025, 2, 28}},  {{2024, 1, 31}, 1, {2024, 2, 29}},
        {{2024, 12, 15}, 1, {2025, 1, 15}}, {{2024, 1, 15}, -1, {2023, 12, 15}},
        {{2000, 3, 31}, -1, {2000, 2, 29}}, {{1900, 3, 30}, -1, {1900, 2, 28}},
    };
    for (const Case& c : cases) {
        const TCalendarDay to = MoveMonth(c.From, c.Delta);
        EXPECT_EQ(to, c.To) << c.From.Year << "/" << c.From.Month << "/" << c.From.Day << " " << c.Delta;
    }
    int y, m, d, h, n, s, ms;
    // The composed time carries hours and minutes only, so the seconds must come back as 0.
    // Milliseconds are decoded because the call needs the argument, but they are not compared.
    DecodeDateTime(ComposeDate({2024, 2, 29}, 23, 59), y, m, d, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s}), (std::vector<int>{2024, 2, 29, 23, 59, 0}));
}

TEST(DateRules, CalendarHolidaysComeFromTheHolidayTable) {
    THolidays table;
    // A definition reads as years, month, day and name number. The first gives name 1 to 1 January
    // of 1990 to 2150; the second gives name 2 to 3 May of 2150 alone.
    table.LoadFromText(
        "[HolidayName]\r\n1,元日\r\n2,遠い日\r\n\r\n[HolidayDef]\r\n1990-2150;1;1;1\r\n2150;5;3;2\r\n");
    EXPECT_EQ(HolidayLinesOfMonth(&table, 2100, 1), std::vector<std::string>{"2100/1/1,元日,0"});
    EXPECT_EQ(HolidayLinesOfMonth(&table, 2150, 5), std::vector<std::string>{"2150/5/3,遠い日,0"});
    EXPECT_TRUE(HolidayLinesOfMonth(&table, 2100, 2).empty());
    // 1989 lies one year before the range of the first definition, which checks its lower end.
    EXPECT_TRUE(HolidayLinesOfMonth(&table, 1989, 1).empty());
    // A null table is a valid argument and yields no lines.
    EXPECT_TRUE(HolidayLinesOfMonth(nullptr, 2100, 1).empty());
    // The calendar control marks what the lines say.
    TStringList lines;
    // The lines are copied into a string list because the calendar control's lookup reads that
    // form; this ties the text format of the one to the parser of the other.
    for (const std::string& l : HolidayLinesOfMonth(&table, 2100, 1)) lines.Add(l);
    std::string name;
    EXPECT_EQ(THolidayRules::FindHoliday(lines, 2100, 1, 1, name), 1);
    EXPECT_EQ(name, "元日");
}

TEST(JANRules, TypedCodes) {
    // 12 or 7 digits are completed with their check digit, while 13 or 8 digits must already end
    // in the right one. For 490123456789 the digits weigh 1 and 3 in turn: 24 + 3 x 34 = 126, so 4
    // brings the sum to 130. For 4901234 the weights start with 3: the sum is 43, so the digit is
    // 7. Other lengths, letters and an empty text are refused.
    struct Case {
        const char* Code;
        bool Valid;
        const char* Stored;
    } cases[] = {
        {"4901234567894", true, "4901234567894"},
        {"4901234567890", false, ""},
        {"490123456789", true, "4901234567894"},
        {"49012345", false, ""},
        {"49012347", true, "49012347"},
        {"4901234", true, "49012347"},
        {"12345A7", false, ""},
        {"", false, ""},
        {"123456", false, ""},
        {"12345678901234", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsJANCodeValid(c.Code), c.Valid) << c.Code;
        // The normalized form is compared only for valid codes; nothing is fixed here for the
        // others.
        if (c.Valid) EXPECT_EQ(JanNormalize(c.Code), c.Stored) << c.Code;
    }
}

// The check digits the stored codes get, against python-stdnum's EAN module.
TEST(JANRules, CheckDigitsAgreeWithStdnum) {
    std::vector<std::string> codes;
    // The fixed seed gives the same 60 codes on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 60; ++i) {
        std::string c;
        // Odd rounds make 12 digits and even rounds 7, so both code lengths get 30 samples.
        const int len = i % 2 ? 12 : 7;
        for (int k = 0; k < len; ++k) {
            // The unsigned product wraps at 32 bits by definition. The digit is taken from the
            // upper half because the low bits of such a generator repeat after short cycles.
            seed = seed * 1103515245u + 12345u;
            c += char('0' + (seed >> 16) % 10);
        }
        codes.push_back(c);
    }
    const std::string dir = test::ScratchDir();
    {
        // The inner block closes the file, and so flushes it, before the script opens it.
        std::ofstream list(dir + "/codes");
        for (const std::string& c : codes) list << c << '\n';
    }
    // Starts at a failing value, so a status that is not filled in cannot pass for success.
    int status = -1;
    const std::string out = test::CommandOutput("/usr/bin/python3 " + test::SourceDir() +
                                                    "/tests/ui/outside/ean_check.py " + dir + "/codes",
                                                &status);
    ASSERT_EQ(status, 0) << "python3-stdnum failed: " << out;
    std::istringstream lines(out);
    for (const std::string& c : codes) {
        std::string digit;
        // The script answers with one check digit per line in the order of the codes. Too few
        // lines stop the test here, as every later pairing would be wrong.
        ASSERT_TRUE(std::getline(lines, digit)) << c;
        const std::string stored = JanNormalize(c);
        ASSERT_EQ(stored.size(), c.size() + 1);
        EXPECT_EQ(stored.substr(0, c.size()), c);
        EXPECT_EQ(stored.substr(c.size()), digit) << c;
        EXPECT_TRUE(IsJANCodeValid(stored));
        std::string wrong = stored;
        // Moves the check digit on by one and wraps 9 to 0, so it stays a digit but is now
        // certainly the wrong one.
        wrong.back() = char('0' + (wrong.back() - '0' + 1) % 10);
        EXPECT_FALSE(IsJANCodeValid(wrong));
    }
}

// The 41 pictures of the date list on one afternoon, written out by hand.
TEST(DateRules, TheListedPicturesOnAFixedDate) {
    // The entries stand in the order of the picture list and are matched by index, so a picture
    // added or moved there needs the same change here.
    const char* expected[] = {
        "3月5日",
        "令和6年3月",
        "令和6年3月5日",
        "令和6年3月5日(火)",
        "令和6年3月5日(火曜日)",
        "令和6年3月5日 14時7分",
        "令和6年3月5日(火) 14時7分",
        "2024年3月",
        "2024年3月5日",
        "2024年3月5日 14時7分",
        "2024年3月5日(火) 14時7分",
        "2024/3",
        "2024/3/5",
        "2024/3/5 火",
        "2024/3/5 火曜日",
        "2024/3/5 14:07",
        "2024/3/5 2:07 PM",
        "2024/3/5 火 14:07",
        "2024/3/5 火 2:07 PM",
        "24/3",
        "24/3/5",
        "24/3/5 火",
        "24/3/5 火曜日",
        "24/3/5 14:07",
        "24/3/5 2:07 PM",
        "24/3/5 火 14:07",
        "24/3/5 火 2:07 PM",
        "2024-03-05",
        "March 5,2024",
        "Mar 5,2024",
        "MAR.5,2024",
        "March, 2024",
        "Mar, 2024",
        "MAR, 2024",
        "March, 24",
        "Mar-24",
        "5 March, 24",
        "5 March '24",
        "5 Mar ' 24",
        "5 MAR.'24",
        "5/03/24",
    };
    // The loop below uses one index for both lists, so unequal lengths have to end the test before
    // it.
    ASSERT_EQ(DatePictures().size(), std::size(expected));
    // The single-digit month, day and minute show where a picture pads: 14時7分 does not, 14:07
    // does. The afternoon hour tells the two clocks apart, 14:07 against 2:07 PM.
    const TDateTime d = EncodeDateTime(2024, 3, 5, 14, 7, 0, 0);
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(FormatDateWithMonthMacros(DatePictures()[i], d), expected[i])
            << i << ": " << DatePictures()[i];
        // Looking a picture up by its text must lead back to its own position, which also means
        // that no picture may occur twice in the list.
        EXPECT_EQ(IndexOfDatePicture(DatePictures()[i]), int(i));
    }
    EXPECT_EQ(IndexOfDatePicture("yyyy"), -1);
}

TEST(DecorationRules, PictureFontFoldersAndTheStringCheck) {
    // Names that are not wholly numeric, zero and a number too large for an int drop out. "02" and
    // "2" are the same number and appear once, and the result is in numeric order, with 10 after
    // 2.
    EXPECT_EQ(PictureFontNumbers({"10", "02", "x", "0", "01", "", "3a", "2", "99999999999"}),
              (std::vector<int>{1, 2, 10}));
    // Result 1 stands for an empty text, 0 for an accepted one and 2 for a text with a character
    // outside the accepted set. Space, letters, digits, ? and ! pass, while a hyphen, a tab and
    // Japanese text do not.
    struct Case {
        const char* Text;
        int Result;
    } cases[] = {{"", 1}, {"Abc 09?!", 0}, {"a-b", 2}, {"日本", 2}, {" ", 0}, {"Z\t", 2}};
    for (const Case& c : cases) EXPECT_EQ(CheckDecoString(c.Text), c.Result) << c.Text;
}

TEST(EffectRules, FocusBandsAndMonotoneReadBack) {
    // The list index runs from the highest count to the lowest, with 0 in the middle at index 3.
    // The steps are uneven, so both directions are checked for each entry.
    const int counts[] = {10, 5, 1, 0, -1, -3, -6};
    for (int i = 0; i < kFocusChoices; ++i) {
        EXPECT_EQ(BlurCountOfFocus(i), counts[i]);
        EXPECT_EQ(FocusOfBlurCount(counts[i]), i);
    }
    // Counts that no entry stands for fall into the band of a neighbour: 6 and above read as entry
    // 0, -2 joins -3 at entry 5, and -4 and below read as entry 6. The extreme integers show that
    // the comparison does not overflow.
    struct Band {
        int Count, Focus;
    } bands[] = {{7, 0}, {6, 0}, {2, 1}, {4, 1}, {-2, 5}, {-4, 6}, {-100, 6}, {INT32_MAX, 0}, {INT32_MIN, 6}};
    for (const Band& b : bands) EXPECT_EQ(FocusOfBlurCount(b.Count), b.Focus) << b.Count;
    // An index past the seven entries gives 0, the same count as the middle entry.
    EXPECT_EQ(BlurCountOfFocus(7), 0);

    // This variable is passed to each call and may be overwritten, so the order of the checks
    // matters. It keeps its value as long as a fixed choice is recognised and takes over the
    // colour only when the answer is the custom one.
    TColor custom = 0xC0C0C0;
    EXPECT_EQ(MonotoneChoiceOf(clNone, mcNone, custom), mcNone);
    EXPECT_EQ(MonotoneChoiceOf(0xFFFFFF, mcNone, custom), mcWhite);
    EXPECT_EQ(MonotoneChoiceOf(kSepiaColor, mcWhite, custom), mcSepia);
    EXPECT_EQ(custom, 0xC0C0C0);
    // White is also a fixed choice, as the second check shows, but the earlier choice decides
    // here: someone who had picked white as a custom colour gets the custom choice back.
    EXPECT_EQ(MonotoneChoiceOf(0xFFFFFF, mcCustom, custom), mcCustom); // chosen as an own colour
    EXPECT_EQ(custom, 0xFFFFFF);
    EXPECT_EQ(MonotoneChoiceOf(0x123456, mcNone, custom), mcCustom);
    EXPECT_EQ(custom, 0x123456);
    EXPECT_EQ(MonotoneColorOf(mcSepia, custom), 0x6680A0);
    EXPECT_EQ(MonotoneColorOf(mcCustom, custom), 0x123456);
    EXPECT_EQ(MonotoneColorOf(mcNone, custom), clNone);
}

TEST(GradientPresets, EightyFourLinesThatAllParse) {
    const auto& lines = GradientPresetLines();
    ASSERT_EQ(lines.size(), 84u);
    // Tallies the lines by number of colours. The expected tally adds up to 50 + 17 + 2 + 11 + 2 +
    // 2 = 84, so each line is accounted for.
    std::map<size_t, int> counts;
    for (const std::string& l : lines) {
        const std::vector<TColor> c = ParsePresetLine(l);
        EXPECT_GE(c.size(), 2u) << l;
        // Seven is also the number of colours the fill page can show, so no preset loses one
        // there.
        EXPECT_LE(c.size(), 7u) << l;
        ++counts[c.size()];
    }
    EXPECT_EQ(counts, (std::map<size_t, int>{{2, 50}, {3, 17}, {4, 2}, {5, 11}, {6, 2}, {7, 2}}));
    EXPECT_EQ(lines[0], "$000000FF,$0000FFFF,$005DD82C");
    EXPECT_EQ(lines[1], "$00FFFF00,$00FF00FF,$0000FFFF");
    EXPECT_EQ(lines[2], "$004F2F4F,$00007CFF");
    EXPECT_EQ(lines[3], "$00FF00FF,$00FF0000,$00007CFD");
    EXPECT_EQ(lines[4], "$00008080,$0000FFFF,$00FFFFFF,$0000FFFF,$0000C0C0");
    EXPECT_EQ(lines[83], "$00000000,$00DCDCDC,$00000000");
    EXPECT_EQ(ParsePresetLine(lines[2]), (std::vector<TColor>{0x4F2F4F, 0x007CFF}));
    // One unreadable part empties the whole result; the good colour before it is not returned
    // alone.
    EXPECT_TRUE(ParsePresetLine("$000000FF,nonsense").empty());
    // Colour names and hexadecimal values may be mixed. Both use the blue, green, red byte order,
    // so clRed is 0x0000FF and $00FF0000 is blue.
    EXPECT_EQ(ParsePresetLine("clRed,$00FF0000"), (std::vector<TColor>{0x0000FF, 0xFF0000}));
}

TEST(DistortionLibrary, FindsAPatternByItsIdentity) {
    TCoonsDistortion a, b, other;
    // All three patterns get the same point counts, and only b is altered afterwards. Since a is
    // found and other is not, the lookup cannot rest on the counts.
    for (TCoonsDistortion* d : {&a, &b, &other})
        for (TCoonsCurve c : {ccTop, ccRight, ccBottom, ccLeft}) d->SetCount(c, 2);
    // This point marks b, so reading 0.25 back after loading index 1 proves that the right pattern
    // was read.
    b.SetTopPoint(0, {0.25, 0.5});
    const std::string file = test::ScratchDir() + "/patterns.cdd";
    {
        // The storage is declared before the list that works on it and so outlives it.
        TTemporaryStorage root;
        TDocStreamList list(&root, TCDDFile::kListPath);
        for (TCoonsDistortion* d : {&a, &b}) {
            const int i = list.AddNewName();
            // The stream is released at the end of each round, so both patterns are finished
            // before the storage is saved to the file.
            std::unique_ptr<TDocStream> s = list.OpenStream(i, kModeCreate);
            d->WriteData(s.get());
        }
        root.SaveToFile(file);
    }
    TCDDFile library;
    TCoonsDistortion empty;
    EXPECT_EQ(library.IndexOfPattern(&empty), -1); // never looked up, even with no file open
    EXPECT_EQ(library.IndexOfPattern(&a), -1);
    library.Open(file);
    ASSERT_EQ(library.Count(), 2);
    EXPECT_EQ(library.IndexOfPattern(&b), 1);
    EXPECT_EQ(library.IndexOfPattern(&a), 0);
    EXPECT_EQ(library.IndexOfPattern(&other), -1);
    EXPECT_EQ(library.IndexOfPattern(&empty), -1);
    TCoonsDistortion loaded;
    library.LoadPattern(&loaded, 1);
    // The identity is stored with the pattern data, so a loaded copy still matches the one that
    // was written.
    EXPECT_TRUE(loaded.IsSameID(&b));
    EXPECT_DOUBLE_EQ(loaded.GetTopPoint(0).X, 0.25);
    library.Close();
    EXPECT_EQ(library.Count(), 0);
}

TEST(ShadeCatalogue, GenresEntriesAndTheFileUsed) {
    // The three names of an entry are the picture, its plain variant and its shaded variant. The
    // last two may be missing, as in File2 and File3.
    const TShadeList list(TMemIniFile::FromText("[枠1]\nFolder=Data\\Illust\\Frame1\n"
                                                "File1=f01.bmp,f01p.bmp,f01s.bmp\nFile2=f02.bmp\n"
                                                "Other=x.bmp\nFile3=f03.bmp,,f03s.bmp\nFile4=\n"
                                                "[Bad]\nFolder=..\\..\\etc\nFile1=/etc/passwd,..,a\\b\n"
                                                "File2=c:x.bmp,ok.bmp\n"));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Captions(), (std::vector<std::string>{"枠1", "Bad"}));
    const TShadeInfo* g = list.GetInfo(0);
    EXPECT_EQ(g->Folder, "Data\\Illust\\Frame1");
    ASSERT_EQ(g->FileCount(), 3); // "Other" is no entry and an empty value is ignored
    struct Case {
        int Entry;
        // Each variant falls back to the picture itself: without shading entry 2 has no second
        // name and uses f03.bmp, and entry 1 uses f02.bmp both ways.
        bool Shade;
        const char* Used;
    } cases[] = {{0, false, "f01p.bmp"}, {0, true, "f01s.bmp"}, {1, false, "f02.bmp"},
                 {1, true, "f02.bmp"},   {2, false, "f03.bmp"}, {2, true, "f03s.bmp"}};
    for (const Case& c : cases)
        EXPECT_EQ(g->Files[size_t(c.Entry)].FileToUse(c.Shade), c.Used) << c.Entry << c.Shade;
    EXPECT_FALSE(g->Files[1].HasShaded());
    // A folder or names that lead out of the folder are dropped.
    const TShadeInfo* bad = list.GetInfo(1);
    EXPECT_EQ(bad->Folder, "");
    // All three names of File1 are refused, so that entry vanishes. File2 loses its first name but
    // keeps the second, which is then the one used.
    ASSERT_EQ(bad->FileCount(), 1);
    EXPECT_EQ(bad->Files[0].FileToUse(false), "ok.bmp");
    EXPECT_EQ(list.GetInfo(2), nullptr);
}
