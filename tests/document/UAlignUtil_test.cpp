// Distribution of character cells along a line, and sliding rectangles against regions (checked
// against a brute-force pixel scan).
#include "document/UAlignUtil.h"

#include <gtest/gtest.h>
#include <optional>

namespace pemtrix {
namespace {

struct Dist {
    std::vector<int> origins;
    int inkStart, inkEnd;
};
Dist Distribute(const std::vector<TABC>& cells, int width, int mode, int spacing) {
    Dist d;
    d.origins = DistributeABC(cells, width, mode, spacing, d.inkStart, d.inkEnd);
    return d;
}

TEST(UAlignUtil, DistributionModes) {
    const std::vector<TABC> three(3, TABC{0, 10, 0});
    struct Case {
        int mode, spacing;
        std::vector<int> origins;
        int inkStart, inkEnd;
    };
    const Case cases[] = {
        {0, 0, {0, 10, 20}, 0, 30},   {2, 0, {20, 30, 40}, 20, 50},  {1, 0, {10, 20, 30}, 10, 40},
        {3, 0, {0, 20, 40}, 0, 50},   {0, 5, {0, 15, 30}, 0, 40},    {3, 5, {0, 20, 40}, 0, 50},
        {7, 0, {10, 20, 30}, 10, 40}, {-1, 0, {10, 20, 30}, 10, 40},
    };
    for (const Case& c : cases) {
        const Dist d = Distribute(three, 50, c.mode, c.spacing);
        EXPECT_EQ(d.origins, c.origins) << "mode " << c.mode << " spacing " << c.spacing;
        EXPECT_EQ(d.inkStart, c.inkStart) << "mode " << c.mode;
        EXPECT_EQ(d.inkEnd, c.inkEnd) << "mode " << c.mode;
    }
}

TEST(UAlignUtil, JustifyCarriesTheRoundingError) {
    // Slack 10 over four cells: t = 3, 6, 10, so the gaps are 3, 3 and 4.
    const Dist d = Distribute(std::vector<TABC>(4, TABC{0, 10, 0}), 50, 3, 0);
    EXPECT_EQ(d.origins, (std::vector<int>{0, 13, 26, 40}));
    // A single cell stays at the left.
    const Dist one = Distribute({TABC{-3, 10, 2}}, 50, 3, 0);
    EXPECT_EQ(one.origins, (std::vector<int>{3}));
    EXPECT_EQ(one.inkEnd, 50);
}

TEST(UAlignUtil, NegativeBearingsAlignTheInkNotTheOrigins) {
    // The first cell's ink starts 4 before its origin.
    const std::vector<TABC> cells{{-4, 10, 1}, {2, 8, -3}};
    Dist d = Distribute(cells, 40, 0, 0);
    EXPECT_EQ(d.origins, (std::vector<int>{4, 11}));
    EXPECT_EQ(d.inkStart, 0);
    EXPECT_EQ(d.inkEnd, 21);
    d = Distribute(cells, 40, 2, 0);
    EXPECT_EQ(d.inkEnd, 40);
    EXPECT_EQ(d.origins, (std::vector<int>{23, 30}));
    // Centre: (40 - 17 - (-4)) div 2 = 13.
    d = Distribute(cells, 40, 1, 0);
    EXPECT_EQ(d.origins, (std::vector<int>{13, 20}));
    // Centring truncates toward zero: (5 - 10 - 0) div 2 = -2.
    EXPECT_EQ(DistributeWidths({10}, 5, 1, 0), (std::vector<int>{-2}));
    EXPECT_EQ(DistributeWidths({3, 4}, 20, 2, 1), (std::vector<int>{12, 16}));
    EXPECT_TRUE(DistributeWidths({}, 20, 3, 0).empty());
}

// Reference: for every row of the rectangle the first (last) pixel of the region, by scanning.
TRect BruteAlign(const TRegion& rgn, const TRect& r, bool left) {
    const TRect box = rgn.Box();
    std::optional<int> best;
    for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = box.Left; x < box.Right; ++x) {
            const int px = left ? x : box.Right - 1 - (x - box.Left);
            if (!rgn.Contains(px, y)) continue;
            const int c = left ? px : px + 1;
            if (!best || (left ? c > *best : c < *best)) best = c;
            break;
        }
    }
    TRect out = r;
    if (best) OffsetRect(out, *best - (left ? r.Left : r.Right), 0);
    return out;
}

TEST(UAlignUtil, SlidingAgainstARoundFaceMatchesAPixelScan) {
    const TRegion disc = TRegion::Elliptic(TRect{0, 0, 400, 400});
    for (const TRect r : {TRect{150, 20, 250, 60}, TRect{150, 300, 190, 390}, TRect{-50, 180, 10, 220}}) {
        EXPECT_EQ(AlignRectLeftInRegion(disc, r), BruteAlign(disc, r, true));
        EXPECT_EQ(AlignRectRightInRegion(disc, r), BruteAlign(disc, r, false));
    }
    // Vertical moves: the same scan on columns (the disc is symmetric, so swap the axes).
    const TRect r{20, 150, 60, 250};
    const TRect swapped = BruteAlign(disc, TRect{r.Top, r.Left, r.Bottom, r.Right}, true);
    EXPECT_EQ(AlignRectTopInRegion(disc, r), (TRect{r.Left, swapped.Left, r.Right, swapped.Right}));
    const TRect swappedB = BruteAlign(disc, TRect{r.Top, r.Left, r.Bottom, r.Right}, false);
    EXPECT_EQ(AlignRectBottomInRegion(disc, r), (TRect{r.Left, swappedB.Left, r.Right, swappedB.Right}));
}

TEST(UAlignUtil, NothingMovesWithoutAHit) {
    const TRegion rgn = TRegion::Rect(0, 0, 100, 100);
    const TRect below{10, 200, 50, 240};
    EXPECT_EQ(AlignRectLeftInRegion(rgn, below), below);
    EXPECT_EQ(AlignRectTopInRegion(TRegion(), below), below);
    const TRect flat{10, 50, 50, 50}; // Bottom not greater than Top
    EXPECT_EQ(AlignRectLeftInRegion(rgn, flat), flat);
    // A huge rectangle scans only the region's rows.
    const TRect huge{-2000000000, -2000000000, 2000000000, 2000000000};
    EXPECT_EQ(AlignRectLeftInRegion(rgn, huge).Left, 0);
}

} // namespace
} // namespace pemtrix
