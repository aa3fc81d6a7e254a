// The rules of the program's controls, without windows: integer lists, the spin edit's numbers
// (checked against Python's decimal module), the colour grid's cells, the panel list's lines, the
// holiday lines and the month grid's days (checked against Python's calendar module), the picture
// panel's fit, the ruler's ticks and the custom colours setting.
#include "framework/controls/Exclndr.h"
#include "framework/controls/Exspined.h"
#include "framework/controls/Ruler.h"
#include "framework/controls/UColGrid.h"
#include "framework/controls/UIntegerList.h"
#include "framework/controls/UPanelList.h"
#include "framework/controls/UPanels.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pemtrix {
namespace {

// Runs the script with python3 and returns what it prints. The stream is a temporary, so the file
// is closed and complete at the end of that statement, before the interpreter opens it. A non-zero
// exit marks the test as failed but does not stop it, so the caller still gets whatever text came
// out. Each call overwrites the same check.py.
std::string Python(const std::string& script) {
    const std::string path = test::ScratchDir() + "/check.py";
    std::ofstream(path) << script;
    int status = 0;
    const std::string out = test::CommandOutput("python3 " + path, &status);
    EXPECT_EQ(status, 0) << "python3 failed";
    return out;
}

TEST(IntegerList, ValuesChecksAndAssignment) {
    TButtonIndex index;
    int fired = 0;
    index.OnChange = [&](TObject*) { ++fired; };
    EXPECT_EQ(index.Push(), 3);
    // Push is position 3 and starts as 3, so this write changes nothing and must not raise
    // OnChange.
    index.SetValue(3, 3); // equal: nothing
    EXPECT_EQ(fired, 0);
    index.SetValue(3, -1);
    EXPECT_EQ(fired, 1);
    try {
        // The five positions run from 0 to 4, so 5 is the first index out of range. The message
        // repeats the refused index in its brackets.
        index.GetValue(5);
        FAIL() << "no error";
    } catch (const EIntegerList& e) {
        EXPECT_STREQ(e.what(), "リストのインデックスが範囲を超えています (5)");
    }
    TOffsetCaption offsets;
    // A value written before the failing Assign shows that the count is checked before anything is
    // copied: position 0, read back as DownHorz, must still be 7.
    offsets.SetValue(0, 7);
    try {
        offsets.Assign(&index);
        FAIL() << "no error";
    } catch (const EIntegerList& e) {
        EXPECT_STREQ(e.what(), "Count of Values is mismatch.");
    }
    EXPECT_EQ(offsets.DownHorz(), 7);
    TButtonIndex other;
    int otherFired = 0;
    other.OnChange = [&](TObject*) { ++otherFired; };
    // The lists differ only at position 3, 3 against -1, so the first Assign raises one event and
    // carries the -1 over.
    other.Assign(&index);
    other.Assign(&index); // equal now: no second event
    EXPECT_EQ(other.Push(), -1);
    EXPECT_EQ(otherFired, 1);
    // Every position is a published property of its own, always written.
    const auto props = GetPropList(&index);
    ASSERT_EQ(props.size(), 6u); // OnChange and the five positions
    EXPECT_EQ(GetOrdProp(&index, "Hot"), 4);
    // Up still has its starting value here, and even so it must not count as a default, or it
    // would be left out when the properties are written.
    EXPECT_FALSE(IsDefaultPropValue(&index, GetPropInfo(&index, "Up")));
}

TEST(SpinRules, FormatsFixedPointTexts) {
    // A value is a whole number of 1/ratio units. The fraction is dropped when it is zero at ratio
    // 10 (120 gives 12) but padded to the ratio's digits otherwise (105 at 100 gives 1.05). For -5
    // at 10 the whole part is 0 and has no sign of its own, so the minus must be added separately.
    // INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated.
    struct Case {
        int value, ratio;
        const char* text;
    } cases[] = {{125, 10, "12.5"},
                 {-5, 10, "-0.5"},
                 {120, 10, "12"},
                 {105, 100, "1.05"},
                 {150, 100, "1.50"},
                 {-7, 1, "-7"},
                 {INT32_MIN, 10, "-214748364.8"},
                 {0, 0, "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(TSpinRules::Format(c.value, c.ratio), c.text) << c.value << "/" << c.ratio;
}

// Halves go to the even neighbour: 0.25 at ratio 10 is 2.5 and gives 2, while 0.35 is 3.5 and
// gives 4. Digits far behind the point still count, so 12.5000000001 at ratio 1 gives 13. The
// range is checked after rounding: 214748364.75 at ratio 10 is 2147483647.5, which rounds to
// 2147483648 and is no value.
TEST(SpinRules, ParsesLikeDecimalHalfEven) {
    // Texts typed or pasted, read at three ratios; Python's decimal gives the exact answer.
    const std::vector<std::string> texts = {"12.34",
                                            "0.25",
                                            "0.35",
                                            "-0.25",
                                            "1.015",
                                            "2.5",
                                            "3.5",
                                            "-2.5",
                                            "+7",
                                            "007",
                                            "1.",
                                            ".5",
                                            "12.5000000001",
                                            "4294967296",
                                            "2147483647",
                                            "2147483648",
                                            "-2147483648",
                                            "214748364.75",
                                            "99999999999999999999",
                                            "1e3",
                                            "",
                                            "-",
                                            ".",
                                            "1.2.3",
                                            " 1",
                                            "1 ",
                                            "１",
                                            "0x10",
                                            "12,5",
                                            "-0",
                                            "0.0049999999999999999"};
    // The pattern is tested before Decimal sees the text, because Decimal would also take
    // exponents such as 1e3 and full-width digits, which the edit refuses. The [:-1] drops only
    // the piece after the last newline, so the empty text keeps its place. Each text gives one
    // output line per ratio, and int() turns a negative zero into 0.
    std::ostringstream script;
    script << "from decimal import Decimal, ROUND_HALF_EVEN, InvalidOperation\nimport re\n"
              "for t in open(0).read().split('\\n')[:-1]:\n"
              "  for r in (1, 10, 100):\n"
              "    if not re.fullmatch(r'[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)', t): print('none'); continue\n"
              "    v = (Decimal(t) * r).quantize(Decimal(1), rounding=ROUND_HALF_EVEN)\n"
              "    print(int(v) if -2**31 <= v < 2**31 else 'none')\n";
    std::string input;
    // The newline after each text, the last one included, is what lets the script tell an empty
    // text from the end of the input.
    for (const std::string& t : texts) input += t + "\n";
    // The texts go in through standard input, so the script itself has to come from a file.
    const std::string scriptPath = test::ScratchDir() + "/spin.py",
                      inputPath = test::ScratchDir() + "/spin.txt";
    std::ofstream(scriptPath) << script.str();
    std::ofstream(inputPath) << input;
    int status = 0;
    std::istringstream expected(test::CommandOutput("python3 " + scriptPath + " < " + inputPath, &status));
    ASSERT_EQ(status, 0);
    // The loops must run as in the script, texts outside and ratios inside, because the answers
    // are matched by order alone. A missing line ends the test instead of being compared as an
    // empty answer.
    for (const std::string& t : texts)
        for (int r : {1, 10, 100}) {
            std::string want;
            ASSERT_TRUE(std::getline(expected, want));
            // Parse gives an empty result for a text that is no value; it is compared as the word
            // the script prints in that case.
            const auto got = TSpinRules::Parse(t, r);
            EXPECT_EQ(got ? std::to_string(*got) : "none", want) << "\"" << t << "\" x " << r;
        }
}

TEST(SpinRules, CharactersBoundsAndHeight) {
    // With true, digits and backspace (8) pass while letters and Enter (13) are refused. With
    // false, whatever would change the text is refused as well.
    EXPECT_TRUE(TSpinRules::IsValidChar('5', true));
    EXPECT_TRUE(TSpinRules::IsValidChar(8, true));
    EXPECT_FALSE(TSpinRules::IsValidChar('a', true));
    EXPECT_FALSE(TSpinRules::IsValidChar(13, true));
    EXPECT_FALSE(TSpinRules::IsValidChar('5', false));
    EXPECT_FALSE(TSpinRules::IsValidChar(8, false));
    EXPECT_TRUE(TSpinRules::IsValidChar(3, false)); // control characters still pass (copy)
    // Bounds of 0 and 0 mean that there is no range, so -7 comes back unchanged instead of being
    // raised to 0.
    EXPECT_EQ(TSpinRules::Clamp(-7, 0, 0), -7);
    EXPECT_EQ(TSpinRules::Clamp(5, 30, 200), 30);
    EXPECT_EQ(TSpinRules::Clamp(999, 30, 200), 200);
    EXPECT_EQ(TSpinRules::MinHeight(16, 12, 1), 12 + 3 + 4 + 2);
}

TEST(ColGridLayout, CellsOfThePartsCases) {
    // 157 x 105, 8 x 5 and the other-colour row: rows 17, 17, 17, 18, 18, special 18; columns
    // 19, 19, 19, 20, 20, 20, 20, 20.
    const TColGridLayout L = TColGridLayout::Make(157, 105, 8, 5, true, false);
    // Forty colour cells and the other-colour cell. The loops below index the list, so a wrong
    // size has to end the test here. Pixels left over by the division go to the later cells: 157
    // is 8 x 19 + 5, so the last five columns are 20 wide, and 105 is 6 x 17 + 3, so the last
    // three rows are 18 high.
    ASSERT_EQ(L.Cells.size(), 41u);
    const int heights[] = {17, 17, 17, 18, 18};
    const int widths[] = {19, 19, 19, 20, 20, 20, 20, 20};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 8; ++c) {
            // Cells are stored row by row from the top left, and the special cells come after the
            // colours.
            const TRect cell = L.Cells[size_t(r * 8 + c)];
            EXPECT_EQ(cell.Bottom - cell.Top, heights[r]) << r;
            EXPECT_EQ(cell.Right - cell.Left, widths[c]) << c;
        }
    EXPECT_EQ(L.OtherIndex, 40);
    EXPECT_EQ(L.TransparentIndex, -1);
    // The five colour rows end at 3 x 17 + 2 x 18 = 87, and the special row takes the whole width
    // from there down.
    EXPECT_EQ(L.Cells[40], Rect(0, 87, 157, 105));
    // Both special cells on a 160-pixel grid: 112 and 48.
    const TColGridLayout both = TColGridLayout::Make(160, 105, 8, 5, true, true);
    // The first special cell ends at 112, exactly where the second begins, so no pixel between
    // them is without a cell.
    EXPECT_EQ(both.Cells[size_t(both.OtherIndex)].Right, 112);
    EXPECT_EQ(both.Cells[size_t(both.TransparentIndex)], Rect(112, 87, 160, 105));
    // Without the flag there is no other-colour cell: the last colour cell is a colour.
    const TColGridLayout plain = TColGridLayout::Make(160, 40, 8, 2, false, false);
    EXPECT_EQ(plain.OtherIndex, -1);
    EXPECT_EQ(plain.Cells.size(), 16u);
    // A height that leaves one pixel over (CH mod Rows = 1) is covered to the last row.
    for (int h = 60; h < 80; ++h) {
        // Three colour rows and the special row make four, so the heights 60 to 79 go through each
        // remainder five times; 61 is 4 x 15 + 1. The bottom pixel row, h - 1, must still hit the
        // last cell.
        const TColGridLayout g = TColGridLayout::Make(80, h, 4, 3, true, false);
        EXPECT_EQ(g.Cells.back().Bottom, h) << h;
        EXPECT_EQ(g.CellAt(0, h - 1), g.OtherIndex) << h;
    }
    EXPECT_EQ(L.CellAt(0, 0), 0);
    // Right and Bottom are exclusive: in a width of 157 the last column is 156, and 157 already
    // lies outside and gives -1.
    EXPECT_EQ(L.CellAt(156, 104), 40);
    EXPECT_EQ(L.CellAt(157, 0), -1);
}

TEST(ColGridLayout, CustomColorsSettingSurvivesDamage) {
    std::array<TColor, 16> colors;
    // The three bytes grow at different rates and reach 0x0F, 0x1E and 0x2D at most, so none
    // carries into the next and a swapped pair of bytes would show.
    for (int i = 0; i < 16; ++i) colors[size_t(i)] = TColor(0x010203 * i);
    EXPECT_EQ(ParseCustomColors(FormatCustomColors(colors)), colors);
    // Only the first line is usable. The others have a letter beyond the sixteen entries, a text
    // that is not hexadecimal, seven digits, no content, no name or no equals sign. Each is
    // skipped by itself, and entries without a good line come out white.
    const auto damaged =
        ParseCustomColors("ColorA=12\nColorZ=FFFFFF\nColorB=nothex\nColorC=1234567\n\n=\nColor");
    EXPECT_EQ(damaged[0], 0x12);
    for (size_t i = 1; i < 16; ++i) EXPECT_EQ(damaged[i], clWhite) << i;
}

TEST(PanelListGeometry, LinesCellsAndZeroSizes) {
    const TPanelListGeometry g = TPanelListGeometry::Make(323, 283, 320, 64, 4, false);
    EXPECT_EQ(g.PerLine, 1);
    EXPECT_EQ(g.VisibleLines, 4);
    EXPECT_EQ(g.LineCount, 4);
    // Four panels of 64 leave 27 of the 283 pixels, shared by five gaps of 5.4. The tops 5.4,
    // 74.8, 144.2 and 213.6 round to these numbers. Across, half of the 3 spare pixels rounds to
    // 2.
    const int tops[] = {5, 75, 144, 214};
    for (int k = 0; k < 4; ++k) {
        const TRect r = TPanelListGeometry::Cell(323, 283, 320, 64, g, false, k);
        EXPECT_EQ(r.Left, 2);
        EXPECT_EQ(r.Top, tops[k]);
    }
    // A panel size of 0 would be a divisor, so it has to be caught first. The last case is a panel
    // wider than the view, 400 against 323, which also leaves no room for a single panel.
    struct Zero {
        int pw, ph;
        bool horizontal;
    } zeros[] = {{0, 64, false}, {320, 0, false}, {0, 64, true}, {320, 0, true}, {400, 64, false}};
    for (const Zero& z : zeros) {
        const TPanelListGeometry e = TPanelListGeometry::Make(323, 283, z.pw, z.ph, 10, z.horizontal);
        EXPECT_EQ(e.PerLine * e.VisibleLines * e.LineCount, 0) << z.pw << "x" << z.ph;
    }
}

TEST(HolidayRules, LinesNamesAndSubstitutes) {
    TStringList lines;
    lines.SetSorted(true);
    lines.SetCaseSensitive(false);
    // A line is year/month/day, name, kind and then years that are left out; year 0 stands for
    // every year. So 15 January counts in 1999 but not in 2000. A line with a broken part, such as
    // the year 20a0, is ignored as a whole.
    for (const char* l : {"0/5/3,憲法記念日,0", "0/1/15,成人の日,0,2000,2001", "0/12/24,,0",
                          "0/2/11,建国記念の日,0", "2006/12/3,記念,0", "2007/9/9,記入日,1",
                          "x/1/1,壊れた行,0", "0/7/7,七夕,0,20a0", "0/3/", ",,,", "0/8/8,,1"})
        lines.Add(l);
    // The result is 0 for nothing, 1 for a holiday or its substitute, 2 for a line of kind 1, and
    // 3 for a line without a name, whatever its kind. 3 December 2006 is a Sunday, so Monday the
    // 4th becomes the substitute. 9 September 2007 is a Sunday too, but its kind is 1 and the
    // Monday stays ordinary.
    struct Case {
        int y, m, d, result;
        const char* name;
    } cases[] = {{2003, 5, 3, 1, "憲法記念日"}, {1999, 1, 15, 1, "成人の日"}, {2000, 1, 15, 0, ""},
                 {2002, 12, 24, 3, ""},         {2006, 12, 4, 1, "振替休日"}, {2007, 9, 10, 0, ""},
                 {2007, 9, 9, 2, "記入日"},     {2003, 1, 1, 0, ""},          {2003, 7, 7, 0, ""},
                 {2003, 2, 30, 0, ""},          {2003, 8, 8, 3, ""}};
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(THolidayRules::GetHolidayName(lines, c.y, c.m, c.d, name), c.result)
            << c.y << "/" << c.m << "/" << c.d;
        if (c.result) {
            EXPECT_EQ(name, c.name) << c.y << "/" << c.m << "/" << c.d;
        }
    }
    // Fields are counted from 0, and asking beyond the last one gives an empty text, not an error.
    EXPECT_EQ(THolidayRules::ExtractField(2, "a,b,c", ','), "c");
    EXPECT_EQ(THolidayRules::ExtractField(3, "a,b,c", ','), "");
    // Century years are leap years only when 400 divides them: 2000 is one and 1900 is not.
    EXPECT_EQ(THolidayRules::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(THolidayRules::DaysInMonth(2001, 2), 28);
    EXPECT_EQ(THolidayRules::DaysInMonth(1900, 2), 28);
}

TEST(HolidayRules, DayAtAgreesWithPythonsCalendar) {
    // Calendar(6) starts its weeks on Sunday and puts 0 where a cell has no day. Months with fewer
    // than six weeks are filled up with rows of zeros, so every month prints 42 numbers.
    const std::string out = Python("import calendar\nc = calendar.Calendar(6)\n"
                                   "for y in range(1900, 2101):\n"
                                   "  for m in range(1, 13):\n"
                                   "    w = c.monthdayscalendar(y, m)\n"
                                   "    w += [[0]*7] * (6 - len(w))\n"
                                   "    print(' '.join(str(d) for row in w for d in row))\n");
    std::istringstream in(out);
    int mismatches = 0;
    for (int y = 1900; y <= 2100; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int row = 1; row <= 6; ++row)
                for (int col = 0; col < 7; ++col) {
                    int want = -1;
                    ASSERT_TRUE(in >> want);
                    // The count goes up before it is compared, so all mismatches are counted but
                    // only the first four are reported one by one.
                    if (THolidayRules::DayAt(y, m, col, row) != want && ++mismatches < 5)
                        ADD_FAILURE() << y << "/" << m << " (" << col << ", " << row << ")";
                }
    EXPECT_EQ(mismatches, 0);
}

TEST(ImagePanelFit, PictureRectangles) {
    // With a border one pixel is taken off each side first: the 300 x 100 picture fills the 98
    // inner pixels across and is centred down, with 23 rows above and below. A square picture in
    // 100 x 80 becomes 80 x 80 with 10 columns on each side. Small pictures are enlarged, and a 2
    // x 2 panel has nothing left inside its border, which gives an empty rectangle.
    struct Case {
        int w, h, pw, ph;
        bool border;
        TRect want;
    } cases[] = {{100, 80, 300, 100, true, Rect(1, 23, 99, 57)},
                 {100, 80, 100, 100, false, Rect(10, 0, 90, 80)},
                 {100, 100, 3, 3, false, Rect(0, 0, 100, 100)},
                 {2, 2, 300, 100, true, Rect(1, 1, 1, 1)}};
    for (const Case& c : cases)
        EXPECT_EQ(FitImageRect(c.w, c.h, c.pw, c.ph, c.border), c.want) << c.w << "x" << c.h;
    // A picture without width has no proportions to keep, so the result is the empty rectangle and
    // nothing is divided by 0.
    EXPECT_EQ(FitImageRect(100, 80, 0, 100, true), TRect{});
}

TEST(RulerLayout, TicksAtBothZoomsAndNoNumberAtTheEnd) {
    QImage image(400, 32, QImage::Format_RGB32);
    TCanvas canvas(&image);
    // The layout turns millimetres into pixels with the canvas's resolution, so it is fixed here
    // to keep the result the same on every screen.
    canvas.SetDeviceCaps(LOGPIXELSX, 96);
    canvas.SetDeviceCaps(LOGPIXELSY, 96);
    TRuler ruler;
    ruler.resize(400, 32);
    ruler.SetRulerLength(30);
    ruler.SetPercentage5(90);
    TRulerLayout at100 = ruler.Layout(canvas);
    EXPECT_EQ(at100.Step, 1);
    ASSERT_EQ(at100.Ticks.size(), 2u + 31u); // end lines and every millimetre 0..30
    // The two end lines come first, so at a step of 1 the tick of millimetre n is at index 2 + n.
    EXPECT_EQ(at100.Ticks[2 + 5].From, at100.Top5);
    EXPECT_EQ(at100.Ticks[2 + 10].From, at100.TextZone);
    EXPECT_EQ(at100.Ticks[2 + 10].Width, 3);
    ASSERT_EQ(at100.Numbers.size(), 2u); // 10 and 20; 0 and 30 lie on the ends
    EXPECT_EQ(at100.Numbers[0].Text, "10");
    ruler.SetScale(50);
    TRulerLayout at50 = ruler.Layout(canvas);
    EXPECT_EQ(at50.Step, 2);
    // In steps of 2 the marks 5, 15 and 25 are passed over, and the multiples of five that remain
    // are tens with their own length.
    for (size_t i = 2; i < at50.Ticks.size(); ++i) EXPECT_NE(at50.Ticks[i].From, at50.Top5) << i;
    EXPECT_EQ(at50.Ticks.size(), 2u + 16u); // 0, 2, ..., 30
    ruler.SetPrintNum(false);
    ruler.SetRulerLength(10);
    ruler.SetScale(100);
    TRulerLayout bare = ruler.Layout(canvas);
    // Without numbers no room is kept for them, so the text zone shrinks to 0.
    EXPECT_EQ(bare.TextZone, 0);
    EXPECT_TRUE(bare.Numbers.empty());
    EXPECT_EQ(bare.Ticks.back().Pos, bare.End); // the last tick is the first at the end
}

TEST(RulerLayout, GradientFollowsAllItsColours) {
    TRuler ruler;
    ruler.SetColor(clWhite);
    ruler.SetEndColor(clBlack);
    // The colour moves in 256 steps and the last is step 255, so the end colour is nearly but not
    // quite reached. The mask removes the alpha byte.
    EXPECT_EQ(ruler.Gradient().pixel(255, 0) & 0xFFFFFF, 0x010101u); // 255 + MulDiv(-255, 255, 256)
    ruler.SetColor(clBlack);
    EXPECT_FALSE(ruler.HasGradient());
    (void)ruler.Gradient();
    // The gradient was just asked for with two equal colours. The changes from here on must show
    // in the next image and not leave that one standing.
    ruler.SetKind(rkVertical);
    EXPECT_FALSE(ruler.HasGradient());
    ruler.SetColor(clRed);
    ruler.SetEndColor(clBtnFace); // a system colour goes in as its RGB
    const QImage& g = ruler.Gradient();
    // TColor keeps red in its lowest byte and a QImage pixel keeps it above green and blue, so
    // clRed has to arrive as 0xFF0000.
    EXPECT_EQ(g.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(g.pixel(0, 128), g.pixel(200, 128)); // rows for a vertical ruler
}

} // namespace
} // namespace pemtrix
