// Grid and guides of a sheet: snapping offsets, drawing, the guide slots and their stream form.
#include "document/UGrid.h"
#include "document/UGuide.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/ComponentStream.h"

#include <gtest/gtest.h>

#include <climits>

namespace pemtrix {
namespace {

TEST(Grid, SnapsToTheNearestLineWithTruncatingDivision) {
    TGrid grid;
    grid.SetSize(50);
    EXPECT_EQ(grid.GetSnapOffset({24, 26}), (TPoint{NoSnapOffset, NoSnapOffset})); // disabled
    grid.SetEnabled(true);
    struct Case {
        TPoint P, Offset;
    } cases[] = {
        {{24, 26}, {-24, 24}},        {{25, 75}, {25, 25}}, {{0, 50}, {0, 0}},
        {{-24, -26}, {24, 26}},       // towards zero: -26 + 25 = -1 divides to 0
        {{-30, -80}, {30, 30}},       // -30 + 25 = -5 -> 0; -80 + 25 = -55 -> -50
        {{INT_MAX, INT_MIN}, {3, 48}} // no overflow at the ends of the range
    };
    for (const Case& c : cases) EXPECT_EQ(grid.GetSnapOffset(c.P), c.Offset) << c.P.X << "," << c.P.Y;
    // A pitch of zero or less (a bare grid, or one read from a file) neither snaps nor divides.
    for (int size : {0, -50}) {
        grid.SetSize(size);
        EXPECT_EQ(grid.GetSnapOffset({24, 26}), (TPoint{NoSnapOffset, NoSnapOffset})) << size;
    }
}

// The grid drawn on a 120 x 80 bitmap: lines at every pitch from the rectangle's corner, or one
// pixel per grid point in the pen's colour; nothing for a hidden grid or a pitch of zero or less.
TEST(Grid, DrawsLinesOrDotsFromTheRectanglesCorner) {
    auto draw = [](int Size, bool Lines, bool Visible) {
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(120, 80);
        b.Canvas()->Brush()->SetColor(clWhite);
        b.Canvas()->FillRect({0, 0, 120, 80});
        b.Canvas()->Pen()->SetColor(clBlack);
        TGrid g;
        g.SetSize(Size);
        g.SetLineShape(Lines);
        g.SetVisible(Visible);
        g.Draw(b.Canvas(), {10, 5, 110, 75});
        int black = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) black += b.Canvas()->Pixel(x, y) == clBlack;
        return std::pair{black, b.Canvas()->Pixel(40, 35) == clBlack};
    };
    // Dots at x = 10, 40, 70, 100 and y = 5, 35, 65: 12 pixels, (40, 35) among them.
    EXPECT_EQ(draw(30, false, true), (std::pair{12, true}));
    // Four vertical lines of 70 pixels and three horizontal ones of 100, crossing in 12 pixels.
    EXPECT_EQ(draw(30, true, true), (std::pair{4 * 70 + 3 * 100 - 12, true}));
    EXPECT_EQ(draw(30, true, false).first, 0);
    EXPECT_EQ(draw(0, true, true).first, 0);
    EXPECT_EQ(draw(-30, false, true).first, 0);
}

TEST(Guide, SnapsToTheNearestGuideWithinTheTolerance) {
    TGuide guide;
    guide.SetPos(0, {300, 0});
    guide.SetEnabled(true);
    EXPECT_EQ(guide.GetSnapOffset({295, 7}, 10), (TPoint{5, NoSnapOffset}));
    EXPECT_EQ(guide.GetSnapOffset({289, 7}, 10), (TPoint{NoSnapOffset, NoSnapOffset}));
    // Two guides at the same distance: the earlier slot wins.
    TGuide two;
    two.SetPos(0, {100, 0});
    two.SetPos(1, {104, 0});
    two.SetPos(2, {0, 60});
    two.SetEnabled(true);
    EXPECT_EQ(two.GetSnapOffset({102, 55}, 10), (TPoint{-2, 5}));
    EXPECT_EQ(two.HitTest(103, 0, 1), 1);
    EXPECT_EQ(two.HitTest(0, 61, 1), 2);
    two.SetEnabled(false);
    EXPECT_EQ(two.GetSnapOffset({102, 55}, 10), (TPoint{NoSnapOffset, NoSnapOffset}));
    EXPECT_EQ(two.HitTest(103, 0, 1), -1);
}

TEST(Guide, SlotsFillAndClipToARectangle) {
    TGuide guide;
    EXPECT_TRUE(guide.IsEmpty());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(guide.FindFreeSlot(), i);
        guide.SetPos(i, i % 2 ? TPoint{0, 100 + i} : TPoint{100 + i, 0});
    }
    EXPECT_EQ(guide.FindFreeSlot(), -1);
    EXPECT_THROW(guide.SetPos(10, {1, 0}), EListError);
    guide.SetEnabled(true);
    TGuide clipped;
    clipped.Assign(&guide);
    clipped.ClipToRect({0, 0, 104, 105}); // keeps x 100, 102, 104 and y 101, 103, 105
    int kept = 0;
    for (int i = 0; i < 10; ++i) kept += !(clipped.GetPos(i) == TPoint{0, 0});
    EXPECT_EQ(kept, 6);
    EXPECT_TRUE(clipped.Enabled());
    guide.ClipToRect({200, 200, 300, 300});
    EXPECT_TRUE(guide.IsEmpty());
    EXPECT_FALSE(guide.Enabled());
    // An unused slot counts as lying within any rectangle that holds y = 0.
    EXPECT_TRUE(TGuide::IsGuideInRect({0, 0}, {10, -5, 20, 5}));
    EXPECT_FALSE(TGuide::IsGuideInRect({0, 0}, {10, 5, 20, 15}));
}

class TGuideHolder : public TComponent {
    PEMTRIX_CLASS(TGuideHolder, TComponent)
public:
    explicit TGuideHolder(TComponent* Owner) : TComponent(Owner) {}
    TGuide* Guide() const { return const_cast<TGuide*>(&FGuide); }
    void SetGuide(TGuide* v) { FGuide.Assign(v); }

private:
    static void DeclareProperties(TPropertyBuilder<TGuideHolder>& p) {
        p.Object("Guide", &TGuideHolder::Guide, &TGuideHolder::SetGuide);
    }
    TGuide FGuide;
};

// "Guide.Pos": a 32-bit count, then x and y per slot. Any count is read safely: at most ten pairs,
// none for a negative count, never more than the data holds.
TEST(Guide, PositionsStreamAsACountAndPairs) {
    TGuideHolder holder(nullptr);
    holder.Guide()->SetPos(3, {0, 1234});
    holder.Guide()->SetVisible(true);
    TMemoryStream m;
    WriteComponent(&m, &holder);
    const std::string bytes(static_cast<const char*>(m.Memory()), size_t(m.Size()));
    const std::string pos = std::string("\x09Guide.Pos\x0A\x54\0\0\0\x0A\0\0\0", 19);
    const size_t at = bytes.find(pos);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + pos.size() + 3 * 8, 8), std::string("\0\0\0\0\xD2\x04\0\0", 8));

    auto read = [&](int32_t Count, int Pairs) {
        std::string b = bytes;
        const size_t data = at + pos.size() - 4;
        std::string blob(reinterpret_cast<const char*>(&Count), 4);
        for (int i = 0; i < Pairs; ++i) {
            const int32_t xy[2] = {i + 1, 0};
            blob.append(reinterpret_cast<const char*>(xy), 8);
        }
        const uint32_t len = uint32_t(blob.size());
        b.replace(data - 4, 4 + 4 + 80, std::string(reinterpret_cast<const char*>(&len), 4) + blob);
        TMemoryStream in;
        in.WriteBuffer(b.data(), int64_t(b.size()));
        in.SetPosition(0);
        TGuideHolder r(nullptr);
        ReadComponent(&in, &r);
        int used = 0;
        for (int i = 0; i < 10; ++i) used += r.Guide()->GetPos(i).X != 0;
        return used;
    };
    EXPECT_EQ(read(12, 12), 10);
    EXPECT_EQ(read(10, 10), 10);
    EXPECT_EQ(read(-3, 0), 0);
    EXPECT_EQ(read(9, 4), 4); // a count beyond the data
}

} // namespace
} // namespace pemtrix
