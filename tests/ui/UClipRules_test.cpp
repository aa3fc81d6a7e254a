// The rules of the clip page and of the shade-figure dialog, without widgets: the canvas geometry,
// the handles and drags of the clip frame, the reset's aspect, the face laid over the frame, and the
// transparency field of the shade figure.
#include "document/UFaceInfo.h"
#include "ui/UAlphaMaskRules.h"
#include "ui/UClipRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace pemtrix;

namespace {

// The margin is a percentage of each side's own length: 10 percent of 200 adds 20 on the left and
// right, 10 percent of 100 adds 10 above and below, so the page measures 240 x 120.
TEST(ClipGeometry, MarginPageAndFrameMapping) {
    const TClipGeometry g{200, 100, 10};
    EXPECT_EQ(g.LogWidth(), 240);
    EXPECT_EQ(g.LogHeight(), 120);
    // A clip is counted from the picture's corner, a frame from the page's corner, so the two
    // differ by the margins (20, 10) and the mappings undo each other.
    EXPECT_EQ(g.FrameOfClip({0, 0, 200, 100}), (TRect{20, 10, 220, 110}));
    EXPECT_EQ(g.ClipOfFrame({30, 15, 130, 65}), (TRect{10, 5, 110, 55}));
    // Integer division of odd sizes: 15 x 7 gets a margin of 1 and 0.
    const TClipGeometry odd{15, 7, 10};
    EXPECT_EQ(odd.MarginX(), 1);
    EXPECT_EQ(odd.MarginY(), 0);
    // The page grows by the margin already cut to whole units: 15 + 2 x 1 = 17, not 120 percent of
    // 15, which would be 18.
    EXPECT_EQ(odd.LogWidth(), 17);
    // Sizes at the edge of 32 bits neither wrap nor go negative.
    const TClipGeometry huge{INT_MAX, INT_MAX, 10};
    // The size plus two margins no longer fits an int, so the result is held at INT_MAX.
    EXPECT_EQ(huge.LogWidth(), INT_MAX);
    EXPECT_GT(huge.MarginX(), 0);
    EXPECT_EQ(huge.FrameOfClip({0, 0, INT_MAX, INT_MAX}).Right, INT_MAX);
}

// The tighter side sets the scale and the rest is split evenly. In 480 x 480 the width allows a
// factor of 2, the page becomes 480 x 240, and the spare 240 leaves 120 above and below. An area
// without width gives an empty rectangle.
TEST(ClipGeometry, ThePageIsLetterBoxedAndCentredInTheView) {
    const TClipGeometry g{200, 100, 10}; // a 240 x 120 page
    struct Case {
        TRect Available, View;
    } cases[] = {
        {{0, 0, 480, 480}, {0, 120, 480, 360}},
        {{0, 0, 100, 300}, {0, 125, 100, 175}},
        {{10, 20, 250, 140}, {10, 20, 250, 140}},
        {{0, 0, 0, 100}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(g.ViewRect(c.Available), c.View) << c.Available.Right;
    // A picture of no width makes a page of no width, which has no scale, so the answer is empty
    // even though the area itself is usable.
    EXPECT_EQ((TClipGeometry{0, 100, 10}.ViewRect({0, 0, 100, 100})), TRect{});
    // View and page points map onto each other.
    const TRect view = g.ViewRect({0, 0, 480, 480});
    // The factor here is 2 and the view starts at y 120, so page y 10 lands on 2 x 10 + 120 = 140.
    EXPECT_EQ(g.ToView(view, TPoint{20, 10}), (TPoint{40, 140}));
    EXPECT_EQ(g.ToPage(view, TPoint{40, 140}), (TPoint{20, 10}));
}

// Handles are numbered clockwise from the top-left corner: even numbers are corners, odd ones the
// middles of sides. DragClipFrame takes the same numbers, so both must change together. A handle
// also answers slightly outside the frame, within the tolerance of 5; (90, 130) lies 10 away and
// grabs nothing.
TEST(ClipFrame, HandlesMoveAndNothing) {
    const TRect f{100, 100, 200, 160};
    struct Case {
        TPoint P;
        int Grab;
    } cases[] = {{{100, 100}, 0},      {{150, 101}, 1},     {{199, 99}, 2},      {{201, 130}, 3},
                 {{200, 160}, 4},      {{150, 160}, 5},     {{98, 162}, 6},      {{100, 130}, 7},
                 {{150, 130}, cgMove}, {{90, 130}, cgNone}, {{250, 250}, cgNone}};
    for (const Case& c : cases) EXPECT_EQ(ClipGrabAt(f, c.P, 5), c.Grab) << c.P.X << "," << c.P.Y;
}

// Unlocked, the result is Keep unequal to Shift; locked, it is Keep alone and Shift has no effect.
TEST(ClipFrame, ShiftInvertsTheAspectUnlessItIsLocked) {
    struct Case {
        bool Keep, Locked, Shift, Kept;
    } cases[] = {{false, false, false, false}, {false, false, true, true}, {true, false, false, true},
                 {true, false, true, false},   {true, true, true, true},   {false, true, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ClipKeepsAspect(c.Keep, c.Locked, c.Shift), c.Kept) << c.Keep << c.Locked << c.Shift;
}

// The side or corner opposite the grabbed one is the anchor. Keeping the aspect at the bottom
// right, the width 200 + 100 = 300 asks for a height of 150, so the bottom goes to 160 although
// the pointer moved down by only 10. For the right side the added 50 is shared about the middle,
// 25 up and 25 down. A side handle ignores movement along its side, and a move may leave the
// positive range.
TEST(ClipFrame, DragsMoveOrResizeFromTheOppositeSide) {
    const TRect s{10, 10, 210, 110}; // 200 x 100
    struct Case {
        const char* What;
        int Grab, DX, DY;
        bool Keep;
        TRect Out;
    } cases[] = {
        {"move", cgMove, -15, 30, false, {-5, 40, 195, 140}},
        {"bottom-right free", 4, 100, 10, false, {10, 10, 310, 120}},
        {"bottom-right keeping 2:1", 4, 100, 10, true, {10, 10, 310, 160}},
        {"top-left keeping, bottom-right stays", 0, 100, 0, true, {110, 60, 210, 110}},
        {"right side keeping grows about the middle", 3, 100, 0, true, {10, -15, 310, 135}},
        {"top side free", 1, 5, -20, false, {10, -10, 210, 110}},
        {"left past the right edge keeps one pixel", 7, 400, 0, false, {209, 10, 210, 110}},
        {"unknown grab", 9, 50, 50, false, s},
    };
    for (const Case& c : cases) EXPECT_EQ(DragClipFrame(s, c.Grab, c.DX, c.DY, c.Keep), c.Out) << c.What;
    // Far drags saturate instead of wrapping.
    EXPECT_EQ(DragClipFrame(s, cgMove, INT_MAX, 0, false).Right, INT_MAX);
}

// The first flag decides for the face's size even when the frame is available too; the second is
// consulted only without it. A size of {0, 0} means that no aspect is imposed.
TEST(ClipReset, FaceThenFrameThenTheWholePicture) {
    EXPECT_EQ(ClipResetAspect(true, {120, 120}, true, {300, 200}), (TSize{120, 120}));
    EXPECT_EQ(ClipResetAspect(false, {120, 120}, true, {300, 200}), (TSize{300, 200}));
    EXPECT_EQ(ClipResetAspect(false, {120, 120}, false, {300, 200}), (TSize{0, 0}));
}

TEST(ClipFace, TheFaceFillsTheFrameWithItsHoleAndCornersScaled) {
    // Hole and corner sizes shrink or grow by frame width over print width, where the print width
    // includes the margin on both sides. For the bleed case that is 1160 + 2 x 20 = 1200, so the
    // hole is 370 x 300 / 1200 = 92.5, rounded to 93. Negative sizes and a face without extent
    // give 0, and very large results stop at 1 << 24.
    struct Case {
        const char* What;
        TFaceShape Shape;
        TRect Face;
        int CutCenter, Margin, RoundSize;
        TRect Frame;
        int Hole, Round;
    } cases[] = {
        // 300 / 1200 of 410 is 102.5, rounded up; of 100, 25.
        {"CD label", fsDoughnut, {0, 0, 1200, 1200}, 410, 0, 100, {100, 50, 400, 350}, 103, 25},
        // The print hole (410 - 2 x 20) over the print width 1200.
        {"CD label with a bleed", fsDoughnut, {20, 20, 1180, 1180}, 410, 20, 100, {0, 0, 300, 300}, 93, 25},
        {"card CD", fsRectCD, {50, 50, 960, 600}, 410, 0, 60, {10, 10, 192, 120}, 82, 12},
        {"frame larger than the face",
         fsRoundRect,
         {0, 0, 100, 50},
         410,
         0,
         100,
         {0, 0, 400, 200},
         1640,
         400},
        {"degenerate face", fsDoughnut, {5, 5, 5, 5}, 410, 0, 100, {0, 0, 300, 300}, 0, 0},
        {"negative sizes", fsRectCD, {0, 0, 1000, 500}, -410, 0, -100, {0, 0, 100, 50}, 0, 0},
        {"hole at the end of 32 bits",
         fsDoughnut,
         {0, 0, 1200, 1200},
         INT_MAX,
         0,
         INT_MAX,
         {0, 0, 600, 600},
         1 << 24,
         1 << 24},
    };
    for (const Case& c : cases) {
        TFaceInfo face;
        face.FaceShape = c.Shape;
        face.FaceRect = c.Face;
        face.CutCenter = c.CutCenter;
        face.FaceMargin = c.Margin;
        face.RoundSize = c.RoundSize;
        // A field without geometry, set to show that the rest of the face is carried over as well.
        face.FacePurpose = "CD";
        TFaceInfo in;
        ClipFaceInFrame(face, c.Frame, in);
        // The frame stands for the whole print area, so the margin has to become 0; a margin left
        // over would push the print rectangle beyond the frame.
        EXPECT_EQ(in.GetPrintRect(), c.Frame) << c.What;
        EXPECT_EQ(in.FaceMargin, 0) << c.What;
        EXPECT_EQ(in.CutCenter, c.Hole) << c.What;
        EXPECT_EQ(in.RoundSize, c.Round) << c.What;
        EXPECT_EQ(in.FaceShape, c.Shape) << c.What;
        EXPECT_EQ(in.FacePurpose, "CD") << c.What;
        // The face given is left as it was.
        EXPECT_EQ(face.CutCenter, c.CutCenter) << c.What;
    }
}

TEST(ClipFace, WhiteCoversTheFrameOutsideTheFaceAndItsHole) {
    // White lists points the path must cover, Shown points it must leave open. Rectangle, unknown
    // shape and ellipse ignore CutCenter: with 410 set, their middle stays open. The barrel needs
    // both its circle and its frame: (20, 10) is about 158 from the centre and white, (40, 10)
    // about 142 and open.
    struct Case {
        const char* What;
        TFaceShape Shape;
        TRect Frame;
        int CutCenter, RoundSize;
        std::vector<TPoint> White, Shown;
    } cases[] = {
        {"rectangle", fsRect, {0, 0, 200, 100}, 0, 0, {}, {{1, 1}, {100, 50}, {198, 98}}},
        {"unknown shape as a rectangle", TFaceShape(9), {0, 0, 200, 100}, 410, 100, {}, {{1, 1}, {100, 50}}},
        {"ellipse",
         fsEllipse,
         {0, 0, 200, 100},
         410,
         100,
         {{2, 2}, {195, 5}, {3, 97}},
         {{100, 50}, {100, 3}, {3, 50}}},
        // The hole (75,75)-(125,125) of a 50 diameter.
        {"CD",
         fsDoughnut,
         {0, 0, 200, 200},
         50,
         0,
         {{10, 10}, {100, 100}, {115, 85}},
         {{100, 70}, {100, 5}, {60, 100}}},
        {"moved CD",
         fsDoughnut,
         {300, 100, 500, 300},
         50,
         0,
         {{310, 110}, {400, 200}},
         {{400, 170}, {360, 200}}},
        // Corners of a 40 diameter.
        {"rounded", fsRoundRect, {0, 0, 200, 100}, 0, 40, {{2, 2}, {197, 97}}, {{25, 2}, {2, 25}, {100, 50}}},
        {"card CD", fsRectCD, {0, 0, 200, 100}, 40, 40, {{2, 2}, {100, 50}}, {{100, 25}, {25, 2}}},
        // The circle of radius 150 about (150, 100), cut by the long sides; the hole (120,70)-(180,130).
        {"barrel CD",
         fsBarrelCD,
         {0, 0, 300, 200},
         60,
         0,
         {{5, 5}, {20, 10}, {290, 190}, {150, 100}},
         {{150, 3}, {40, 10}, {10, 100}, {290, 100}, {150, 196}, {150, 60}}},
    };
    for (const Case& c : cases) {
        TFaceInfo face;
        face.FaceShape = c.Shape;
        face.FaceRect = c.Frame;
        face.CutCenter = c.CutCenter;
        face.RoundSize = c.RoundSize;
        const QPainterPath white = ClipOutsideFace(face);
        // The half added to each coordinate tests the middle of the pixel, so no point sits
        // exactly on a whole-numbered edge of the path.
        for (TPoint p : c.White)
            EXPECT_TRUE(white.contains(QPointF(p.X + 0.5, p.Y + 0.5))) << c.What << " " << p.X << "," << p.Y;
        for (TPoint p : c.Shown)
            EXPECT_FALSE(white.contains(QPointF(p.X + 0.5, p.Y + 0.5))) << c.What << " " << p.X << "," << p.Y;
        // Nothing beyond the frame.
        EXPECT_FALSE(white.contains(QPointF(c.Frame.Left - 1, c.Frame.Top - 1))) << c.What;
        EXPECT_FALSE(white.contains(QPointF(c.Frame.Right + 1, c.Frame.Bottom + 1))) << c.What;
    }
}

// A stored value outside 0 to 100 is shown at the nearest end, so 250 appears as 100. Finding
// "100" in the field then counts as no edit and 250 survives, while "90" replaces it. Text that is
// empty, not a number, too large for an int or outside 0 to 100 leaves the original.
TEST(ShadeFigureBlend, TheFieldWritesBackOnlyAValidEdit) {
    struct Case {
        int Original;
        const char* Field;
        int Stored;
    } cases[] = {
        {40, "60", 60},          {40, "40", 40},
        {250, "100", 250},       {250, "90", 90}, // out of range: kept until edited
        {-5, "0", -5},           {-5, "abc", -5}, // not a number: unchanged
        {50, "150", 50},         {50, "", 50},
        {50, "-1", 50},          {INT_MAX, "100", INT_MAX},
        {50, "99999999999", 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TAlphaMaskRules::StoredBlendRatio(c.Original, c.Field), c.Stored)
            << c.Original << " " << c.Field;
    // The slider clamps to 0 to 100, the same limits that decide above whether the field still
    // shows the untouched value.
    EXPECT_EQ(TAlphaMaskRules::SliderPosition(INT_MAX), 100);
    EXPECT_EQ(TAlphaMaskRules::SliderPosition(INT_MIN), 0);
    EXPECT_EQ(TAlphaMaskRules::SliderPosition(55), 55);
}

} // namespace
