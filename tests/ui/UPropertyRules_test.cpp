// Rules of the property dialogs without widgets: the changed-only rule of the fields, the position
// record against real objects, the spacing lists, and the fill page's kind folding and colours.
#include "ui/UColorSpecRules.h"
#include "ui/UPropertyRules.h"

#include "document/objects/ULOLine.h"
#include "document/objects/ULORect.h"
#include "imaging/UColorSpec.h"
#include "tests/document/objtest.h"

#include <gtest/gtest.h>

using namespace pemtrix;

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

TEST(PropertyRules, PositionRecordKeepsWhatThePageDoesNotEdit) {
    TPositionInfo given;
    given.Angle = 30;
    given.Left = -20000;
    given.Width = 10;
    given.Height = 300;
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
    test::RegisterObjectsOnce();
    TLORect r(nullptr);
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
    EXPECT_EQ(r.LogRect(), (TRect{0, 200, 50, 260}));
    EXPECT_FALSE(r.Movable());
    EXPECT_EQ(r.BlendRatio(), 90);
    EXPECT_EQ(ReadPositionInfo(&r).Angle, 15);

    // A line has no position and size interface: only the flags travel.
    TLOLine l(nullptr);
    l.SetStartPoint({5, 6});
    l.SetEndPoint({50, 60});
    TPositionInfo li = ReadPositionInfo(&l);
    li.Left = 999;
    li.Locked = true;
    WritePositionInfo(&l, li);
    EXPECT_EQ(l.StartPoint(), (TPoint{5, 6}));
    EXPECT_FALSE(l.Movable());
}

TEST(PropertyRules, SpacingLists) {
    const int chars[] = {-4, -2, 0, 10, 20}, lines[] = {-20, -10, 0, 10, 20};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CharSpacingOfIndex(i), chars[i]);
        EXPECT_EQ(LineSpacingOfIndex(i), lines[i]);
        EXPECT_EQ(IndexOfCharSpacing(chars[i]), i);
        EXPECT_EQ(IndexOfLineSpacing(lines[i]), i);
    }
    // Unlisted values select nothing, and nothing selected reads 0.
    EXPECT_EQ(IndexOfCharSpacing(5), -1);
    EXPECT_EQ(IndexOfLineSpacing(-4), -1);
    EXPECT_EQ(CharSpacingOfIndex(-1), 0);
    EXPECT_EQ(LineSpacingOfIndex(5), 0);
}

TEST(PropertyRules, RememberedPagesStartAtZeroAndLastTheRun) {
    ForgetRememberedPages();
    EXPECT_EQ(RememberedPage("A"), 0);
    RememberPage("A", 2);
    RememberPage("B", 1);
    EXPECT_EQ(RememberedPage("A"), 2);
    EXPECT_EQ(RememberedPage("B"), 1);
    ForgetRememberedPages();
    EXPECT_EQ(RememberedPage("A"), 0);
}

namespace {
std::vector<TColor> ColorsOf(const TColorSpec& s) {
    std::vector<TColor> out;
    for (int i = 0; i < s.GradColNum(); ++i) out.push_back(s.GradColor(i));
    return out;
}
void SetColors(TColorSpec& s, const std::vector<TColor>& c) {
    s.SetGradColNum(int(c.size()));
    for (size_t i = 0; i < c.size(); ++i) s.SetGradColor(int(i), c[i]);
}
} // namespace

TEST(FillRules, InnerKindsFoldToTheirPartnersWithColoursReversed) {
    struct Case {
        int Kind, Shown;
        bool Reversed;
    } cases[] = {{0, 0, false}, {1, 1, false}, {2, 1, true}, {3, 3, false},
                 {4, 3, true},  {5, 5, false}, {6, 5, true}};
    for (const Case& c : cases) {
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
    TWorkingColors w = WorkingColorsOf(s);
    EXPECT_EQ(w[0], 0x123456);
    EXPECT_EQ(w[1], 0x654321);
    EXPECT_EQ(w[2], 0x0000FF); // red, then yellow from the start table
    EXPECT_EQ(w[3], 0x00FFFF);
    SetColorCount(s, 4, w);
    EXPECT_EQ(ColorsOf(s), (std::vector<TColor>{0x123456, 0x654321, 0x0000FF, 0x00FFFF}));

    // Eight colours: seven are shown and edited, the eighth stays until the count changes.
    SetColors(s, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(ShownColorCount(s), 7);
    w = WorkingColorsOf(s);
    w[0] = 100;
    WriteWorkingColors(s, w);
    EXPECT_EQ(ColorsOf(s), (std::vector<TColor>{100, 2, 3, 4, 5, 6, 7, 8}));
    SetColorCount(s, 3, w);
    EXPECT_EQ(ColorsOf(s), (std::vector<TColor>{100, 2, 3}));

    // No colours at all: the page shows two and indexes nothing.
    s.SetGradColNum(0);
    EXPECT_EQ(ShownColorCount(s), 2);
    EXPECT_EQ(WorkingColorsOf(s), GradStartColors());
    EXPECT_EQ(PreviewLabelColor(0x000000), 0xAAAAAA);
    EXPECT_EQ(PreviewLabelColor(0xFFFFFF), 0x555555);
}
