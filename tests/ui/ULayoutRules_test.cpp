// The layout editor's rules without windows: zoom steps, lengths and status texts, the snap
// answer, style records, pop-up placement, lining up and spacing, locations, and the page dialogs'
// rules.
#include "ui/ULayoutRules.h"

#include "document/RegisterDocument.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/UGrid.h"
#include "document/UGuide.h"
#include "document/UMoveGhost.h"
#include "document/objects/ULORect.h"
#include "document/objects/ULOText.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UColorSpec.h"
#include "tests/testsupport.h"
#include "ui/ULayoutDialogRules.h"

#include <gtest/gtest.h>

using namespace pemtrix;

TEST(LayoutZoom, StepsUpAndDownFromAnyScale) {
    struct {
        int Scale, Up, Down;
    } cases[] = {{87, 100, 75}, {25, 50, 0}, {400, 0, 200}, {100, 150, 75}, {10, 25, 0}, {500, 0, 400}};
    for (auto c : cases) {
        EXPECT_EQ(MagnifiedScale(c.Scale), c.Up) << c.Scale;
        EXPECT_EQ(ReducedScale(c.Scale), c.Down) << c.Scale;
    }
}

TEST(LayoutStatus, LengthsAndPanelTexts) {
    struct {
        int V;
        const char* Text;
    } cases[] = {{-5, "-0.5mm"},      {1234, "123.4mm"}, {0, "0.0mm"},
                 {-1234, "-123.4mm"}, {9, "0.9mm"},      {-2147483647 - 1, "-214748364.8mm"}};
    for (auto c : cases) EXPECT_EQ(FormatLength(c.V), c.Text) << c.V;
    EXPECT_EQ(PointerStatusText({-5, 20}), "ﾏｳｽ(-0.5mm,2.0mm)");
    EXPECT_EQ(RectStatusText({100, 200, 350, 260}), "位置(10.0mm,20.0mm),ｻｲｽﾞ(25.0mm,6.0mm)");
    EXPECT_EQ(ScaleStatusText(87), "87%");
}

TEST(LayoutSnap, ToleranceGridGuidesAndAlt) {
    EXPECT_EQ(SnapTolerance(96, 100), 26);
    EXPECT_EQ(SnapTolerance(96, 200), 13);
    TGrid grid;
    grid.SetEnabled(true);
    grid.SetSize(50);
    TGuide guide;
    guide.SetEnabled(true);
    guide.SetPos(0, {1240, 0}); // vertical guide at x 1240
    guide.SetPos(1, {0, 1210}); // horizontal guide at y 1210
    struct {
        TPoint P;
        bool Alt;
        TPoint Want;
    } cases[] = {
        {{1234, 1234}, false, {6, 16}}, // x: guide 6 nearer than grid 16; y: grid 16 nearer than guide -24
        {{1225, 1198}, false, {15, 2}}, // x: guide 15 nearer than grid 25; y: grid 2
        {{1234, 1234}, true, {0, 0}},   // Alt: no snapping
        {{1300, 1185}, false, {0, 15}}, // x on a grid line; y: grid 15 strictly nearer than guide 25
        {{1000, 1235}, false, {0, 15}}, // y: grid 15 nearer than guide -25
    };
    for (auto c : cases) {
        const TPoint d = SnapOffsetFor(&grid, &guide, c.P, 26, c.Alt);
        EXPECT_EQ(d.X, c.Want.X) << c.P.X << "," << c.P.Y;
        EXPECT_EQ(d.Y, c.Want.Y) << c.P.X << "," << c.P.Y;
    }
    // A guide at the same distance as the grid does not win; without a grid a guide within the
    // tolerance snaps and one beyond does not.
    EXPECT_EQ(CombineSnap({10, -10}, {-10, 10}).X, -10);
    EXPECT_EQ(CombineSnap({10, -10}, {-10, 10}).Y, 10);
    grid.SetEnabled(false);
    EXPECT_EQ(SnapOffsetFor(&grid, &guide, {1214, 1300}, 26, false).X, 26);
    EXPECT_EQ(SnapOffsetFor(&grid, &guide, {1213, 1300}, 26, false).X, NoSnapOffset);
    EXPECT_EQ(SnapOffsetFor(&grid, &guide, {1213, 1300}, 26, false).Y, NoSnapOffset);
    // A grid of no positive size is no grid.
    grid.SetEnabled(true);
    for (int size : {0, -50}) {
        grid.SetSize(size);
        EXPECT_EQ(SnapOffsetFor(&grid, nullptr, {1234, 1234}, 26, false).X, NoSnapOffset) << size;
    }
}

TEST(LayoutSnap, NoSnapSurvivesThePerAxisMinimum) {
    // The move ghost keeps per axis the smallest answer over the corners; an axis on which every
    // corner answers "none" must stay "none", not become a huge move.
    TGrid grid; // disabled
    TGuide guide;
    guide.SetEnabled(true);
    guide.SetPos(0, {500, 0});
    const TPoint corners[4] = {{490, 100}, {700, 300}, {490, 300}, {700, 100}};
    TPoint best{NoSnapOffset, NoSnapOffset};
    for (const TPoint& p : corners) {
        const TPoint d = SnapOffsetFor(&grid, &guide, p, 26, false);
        if (std::llabs(d.X) < std::llabs(static_cast<long long>(best.X))) best.X = d.X;
        if (std::llabs(d.Y) < std::llabs(static_cast<long long>(best.Y))) best.Y = d.Y;
    }
    EXPECT_EQ(best.X, 10);
    EXPECT_EQ(best.Y, NoSnapOffset);
}

TEST(LayoutMoveModes, TheModifierTableOnTheStartUpOptions) {
    // The start-up options: free moves, turning and 30-degree steps on the circle.
    TMoveOptions start;
    start.CircumRotate = true;
    start.CircumPhased = true;
    start.PhaseAngle = 30;
    TLORect rect(nullptr);
    TMoveGhost ghost(&rect, hkMove);
    ghost.SetOptions(start);
    struct {
        TShiftState Keys;
        bool Circle, Parallel, Rotate, Steps;
    } cases[] = {
        {0, false, false, true, true},
        {ssShift, false, true, true, true},
        {ssAlt, false, false, true, false},
        {ssShift | ssAlt, true, false, true, true},
    };
    for (auto c : cases) {
        TMoveOptions o;
        ghost.GetConstraint(o, c.Keys);
        EXPECT_EQ(o.CircumMove, c.Circle) << c.Keys;
        EXPECT_EQ(o.ParallelMove, c.Parallel) << c.Keys;
        EXPECT_EQ(o.CircumRotate, c.Rotate) << c.Keys;
        EXPECT_EQ(o.CircumPhased, c.Steps) << c.Keys;
        EXPECT_FALSE(o.RotateAroundCenter) << c.Keys;
    }
    // Shift during a circular move toggles the steps.
    start.CircumMove = true;
    ghost.SetOptions(start);
    TMoveOptions o;
    ghost.GetConstraint(o, ssShift);
    EXPECT_FALSE(o.CircumPhased);
}

TEST(LayoutPopup, PlacedUnderTheButtonAndKeptOnTheScreen) {
    const TRect screen{0, 0, 1024, 768};
    struct {
        TRect Button;
        TPoint Want;
    } cases[] = {
        {{100, 100, 140, 120}, {100, 120}},   // below the button
        {{1000, 100, 1020, 120}, {824, 120}}, // moved left to end at the right edge
        {{100, 700, 140, 720}, {100, 550}},   // above the button at the bottom
        {{1000, 700, 1020, 720}, {824, 550}},
    };
    for (auto c : cases) {
        const TPoint p = PopupPlace(c.Button, 200, 150, screen);
        EXPECT_EQ(p.X, c.Want.X);
        EXPECT_EQ(p.Y, c.Want.Y);
    }
}

TEST(LayoutAlign, LineUpAndSpacing) {
    const std::vector<TRect> b = {{100, 100, 200, 150}, {300, 50, 350, 250}, {0, 400, 60, 420}};
    struct {
        int Mode;
        std::vector<TPoint> Want;
    } cases[] = {
        {0, {{-100, 0}, {-300, 0}, {0, 0}}}, {1, {{150, 0}, {0, 0}, {290, 0}}},
        {2, {{0, -50}, {0, 0}, {0, -350}}},  {3, {{0, 270}, {0, 170}, {0, 0}}},
        {4, {{25, 0}, {-150, 0}, {145, 0}}}, {5, {{0, 110}, {0, 85}, {0, -175}}},
    };
    for (const auto& c : cases) {
        const std::vector<TPoint> m = AlignMoves(b, c.Mode);
        ASSERT_EQ(m.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(m[i].X, c.Want[i].X) << c.Mode << " " << i;
            EXPECT_EQ(m[i].Y, c.Want[i].Y) << c.Mode << " " << i;
        }
    }
    // Three of equal width inside U: equal gaps, the outer two stay.
    const std::vector<TRect> row = {{0, 0, 100, 10}, {500, 0, 600, 10}, {130, 0, 230, 10}};
    const std::vector<TPoint> m = AlignMoves(row, 6);
    EXPECT_EQ(m[0].X, 0);
    EXPECT_EQ(m[1].X, 0);
    EXPECT_EQ(m[2].X, 250 - 130);
    // Equal centres keep the given order; fewer than two objects never move.
    const std::vector<TRect> same = {{0, 0, 100, 10}, {0, 0, 100, 10}, {300, 0, 400, 10}};
    const std::vector<TPoint> s = AlignMoves(same, 6);
    EXPECT_EQ(s[0].X, 0);
    EXPECT_EQ(s[1].X, 150);
    EXPECT_EQ(s[2].X, 0);
    for (int mode = 0; mode < 8; ++mode) {
        EXPECT_EQ(AlignMoves({{10, 10, 20, 20}}, mode)[0].X, 0);
        EXPECT_TRUE(AlignMoves({}, mode).empty());
    }
}

TEST(LayoutLocation, SquareAndRoundFaces) {
    TRegion square(TRect{0, 0, 1000, 800});
    TRegion round = TRegion::Elliptic(TRect{0, 0, 1000, 1000});
    const TRect b{400, 100, 500, 200};
    struct {
        const TRegion* Face;
        int Mode;
        TPoint Want;
    } cases[] = {
        {&square, 0, {-400, 0}}, {&square, 1, {500, 0}},       {&square, 2, {0, -100}},
        {&square, 3, {0, 600}},  {&square, 4, {0, 350 - 100}}, {&square, 5, {450 - 400, 0}},
        {&square, 7, {0, 0}},
    };
    for (auto c : cases) {
        const TPoint d = LocationMove(b, c.Mode, *c.Face, 1000, 800);
        EXPECT_EQ(d.X, c.Want.X) << c.Mode;
        EXPECT_EQ(d.Y, c.Want.Y) << c.Mode;
    }
    // On a round face the left edge stops where the circle passes the rows of the box.
    const TPoint d = LocationMove(b, 0, round, 1000, 1000);
    EXPECT_GT(400 + d.X, 100);
    EXPECT_LT(400 + d.X, 250);
    EXPECT_EQ(d.Y, 0);
    const TPoint top = LocationMove(TRect{450, 400, 550, 500}, 2, round, 1000, 1000);
    EXPECT_NEAR(top.Y, -397, 2);
}

class LayoutStyle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
    }
    void SetUp() override {
        Dir = test::ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
    }
    std::string Dir;
    std::unique_ptr<TAppFrame> Frame;
};

TEST_F(LayoutStyle, RecordsReadApplyAndPersist) {
    EXPECT_EQ(ReadDefaultStyle(), BuiltInDefaultStyle());
    EXPECT_EQ(BuiltInDefaultStyle().FontName, "ＭＳ Ｐゴシック");
    EXPECT_EQ(BuiltInDefaultStyle().BrushColor, 12632256);
    for (auto [in, out] : std::vector<std::pair<int, int>>{{5, 24}, {6, 6}, {998, 998}, {999, 24}, {-3, 24}})
        EXPECT_EQ(SaneFontSize(in), out) << in;

    TStyleToolSpec s = BuiltInDefaultStyle();
    s.FontSize = 999; // stored as given, read back sane
    s.FontStyle = 0x1F;
    s.PenColor = 0x123456;
    s.Transparent = true;
    WriteDefaultStyle(s);
    const TStyleToolSpec r = ReadDefaultStyle();
    EXPECT_EQ(r.FontSize, 24);
    EXPECT_EQ(r.FontStyle, 0x0F);
    EXPECT_EQ(r.PenColor, 0x123456);
    EXPECT_FALSE(r.Transparent);

    // Applied to a rectangle (fill only) and a text (font, pen, alignment), then read back.
    TStyleToolSpec a = BuiltInDefaultStyle();
    a.BrushColor = 0x00FF00;
    a.PenColor = 0x0000FF;
    a.FontSize = 40;
    a.Align = 2;
    TLORect rect(nullptr);
    TLOText text(nullptr);
    ApplyStyleTo(a, &rect);
    ApplyStyleTo(a, &text);
    TStyleToolSpec back = BuiltInDefaultStyle();
    ReadStyleFrom(&rect, back);
    EXPECT_EQ(back.BrushColor, 0x00FF00);
    EXPECT_EQ(back.FontSize, 24); // a rectangle has no font
    back = BuiltInDefaultStyle();
    ReadStyleFrom(&text, back);
    EXPECT_EQ(back.FontSize, 40);
    EXPECT_EQ(back.Align, 2);
    EXPECT_EQ(back.PenColor, 0x0000FF);
    // Copying carries the text's font onto another text.
    TLOText other(nullptr);
    CopyStyle(&text, &other);
    TStyleToolSpec copied;
    ReadStyleFrom(&other, copied);
    EXPECT_EQ(copied.FontSize, 40);
    EXPECT_EQ(copied.Align, 2);
}

TEST(PageDialogRules, PositionNameAndDate) {
    TSheetPosRules pos;
    pos.SetRows({"1月", "2月", "3月"}, 1, true);
    EXPECT_EQ(pos.Rows().back(), "追加したページ");
    EXPECT_EQ(pos.Selected(), 3);
    EXPECT_FALSE(pos.CanMoveDown());
    for (int i = 0; i < 3; ++i) pos.MoveUp();
    EXPECT_EQ(pos.Selected(), 0);
    EXPECT_EQ(pos.Rows().front(), "追加したページ");
    EXPECT_FALSE(pos.CanMoveUp());
    pos.MoveUp();
    EXPECT_EQ(pos.Selected(), 0);
    pos.SetRows({"1月", "2月", "3月"}, 0, false);
    EXPECT_FALSE(pos.CanMoveUp());
    EXPECT_EQ(pos.Selected(), 0);
    EXPECT_EQ(pos.Guidance(), "ページの移動先を選択してください");

    const std::vector<std::string> names = {"Jan", "2月"};
    EXPECT_EQ(TSheetNameRules::Check("Jan", names), "指定されたシート名はすでに存在します");
    EXPECT_EQ(TSheetNameRules::Check("JAN", names), "指定されたシート名はすでに存在します");
    EXPECT_EQ(TSheetNameRules::Check("Feb", names), "");
    EXPECT_FALSE(TSheetNameRules::CanConfirm(""));

    struct {
        int Y, M, Step, WantY, WantM;
    } steps[] = {{2150, 12, 1, 2150, 12}, {1990, 1, -1, 1990, 1}, {2024, 12, 1, 2025, 1},
                 {2024, 1, -1, 2023, 12}, {2024, 5, 1, 2024, 6},  {2150, 11, 1, 2150, 12}};
    for (auto s : steps) {
        int y = s.Y, m = s.M;
        TSheetDateRules::StepMonth(y, m, s.Step);
        EXPECT_EQ(y, s.WantY) << s.Y << "/" << s.M;
        EXPECT_EQ(m, s.WantM) << s.Y << "/" << s.M;
    }
    EXPECT_EQ(TSheetDateRules::Check(2024, 5), "");
    EXPECT_EQ(TSheetDateRules::Check(2151, 1), "1990年1月～2150年12月までの年月を指定してください");
    EXPECT_EQ(TSheetDateRules::Check(2024, 13), "1990年1月～2150年12月までの年月を指定してください");
    EXPECT_EQ(ShownLocationMode(7), 0);
    EXPECT_EQ(ShownLocationMode(-1), 0);
    EXPECT_EQ(ShownLocationMode(5), 5);
}
