/*
 * Computes positions in two separate ways. The first half lays cells end to end, notes where their
 * ink begins and ends, and then shifts the whole run or, when justifying, spreads the free space
 * between the cells. The second half scans a region in strips one unit thick, picks the tightest
 * boundary found and slides a rectangle onto it. Both work in 64 bits and clamp their results to
 * the int range.
 */
#include "document/UAlignUtil.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

namespace pemtrix {

std::vector<int> DistributeABC(const std::vector<TABC>& cells, int width, int mode, int spacing,
                               int& inkStart, int& inkEnd) {
    const int n = static_cast<int>(cells.size());
    std::vector<int> origins(n);
    if (n == 0) {
        inkStart = inkEnd = 0;
        return origins;
    }
    // Justified gaps come from the width alone, so the caller's spacing must not widen the
    // measured ink.
    if (mode == amJustify) spacing = 0;
    // 64-bit running positions: widths from documents may be large.
    int64_t x = 0, lo = INT_MAX, hi = -int64_t(INT_MAX);
    std::vector<int64_t> pos(n);
    for (int i = 0; i < n; ++i) {
        pos[i] = x;
        x += cells[i].abcA;
        lo = std::min(lo, x);
        x += cells[i].abcB;
        hi = std::max(hi, x);
        // Spacing is added after hi is taken, so the space behind the last cell does not count as
        // ink.
        x += int64_t(cells[i].abcC) + spacing;
    }
    auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
    if (mode == amJustify) {
        // Three cells (1, 8, 1) have ink from 1 to 29, so a width of 40 leaves a slack of 12. The
        // origins become -1, 15 and 31, and the last ink ends at 40. A negative slack pulls the
        // cells together.
        const int64_t slack = int64_t(width) - (hi - lo);
        x = -lo;
        int64_t prev = 0;
        for (int i = 0; i < n; ++i) {
            origins[i] = clampInt(x);
            x += int64_t(cells[i].abcA) + cells[i].abcB + cells[i].abcC;
            if (n >= 2) {
                // Taking differences of a running total loses no remainder: a slack of 5 over two
                // gaps gives 2, then 3. A lone cell has no gap and stays at the left.
                const int64_t t = (int64_t(i) + 1) * slack / (n - 1);
                x += t - prev;
                prev = t;
            }
        }
        inkStart = 0;
        inkEnd = width;
        return origins;
    }
    // The shift is applied to the ink, not to the origins. Ink from 1 to 29 in a width of 40 is
    // centred by (40 - 29 - 1) / 2 = 5, leaving 6 free on both sides.
    int64_t shift;
    if (mode == amLeft)
        shift = -lo;
    else if (mode == amRight)
        shift = int64_t(width) - hi;
    else
        shift = (int64_t(width) - hi - lo) / 2;
    for (int i = 0; i < n; ++i) origins[i] = clampInt(pos[i] + shift);
    inkStart = clampInt(lo + shift);
    inkEnd = clampInt(hi + shift);
    return origins;
}

std::vector<int> DistributeWidths(const std::vector<int>& widths, int width, int mode, int spacing) {
    std::vector<TABC> cells(widths.size());
    for (size_t i = 0; i < widths.size(); ++i) cells[i] = TABC{0, widths[i], 0};
    int s, e;
    return DistributeABC(cells, width, mode, spacing, s, e);
}

namespace {

enum class TEdge { Left, Right, Top, Bottom };

TRect AlignInRegion(const TRegion& rgn, const TRect& r, TEdge edge) {
    TRect result = r;
    if (rgn.IsEmpty()) return result;
    const TRect box = rgn.Box();
    const bool rows = edge == TEdge::Left || edge == TEdge::Right;
    // Rows (columns) outside the region's box meet nothing.
    const int from = rows ? std::max(r.Top, box.Top) : std::max(r.Left, box.Left);
    const int to = rows ? std::min(r.Bottom, box.Bottom) : std::min(r.Right, box.Right);
    std::optional<int> best;
    for (int k = from; k < to; ++k) {
        // The strip spans the region's whole box, not just the rectangle, so a rectangle lying
        // beside the region still finds it.
        const TRegion strip = rows ? TRegion::Rect(box.Left, k, box.Right, k + 1)
                                   : TRegion::Rect(k, box.Top, k + 1, box.Bottom);
        TRegion hit;
        hit.Combine(strip, rgn, RGN_AND);
        if (hit.IsEmpty()) continue;
        const TRect hb = hit.Box();
        int c = 0;
        switch (edge) {
        case TEdge::Left:
            c = hb.Left;
            break;
        case TEdge::Right:
            c = hb.Right;
            break;
        case TEdge::Top:
            c = hb.Top;
            break;
        case TEdge::Bottom:
            c = hb.Bottom;
            break;
        }
        // The innermost boundary: the greatest left/top edge, the least right/bottom edge.
        const bool greater = edge == TEdge::Left || edge == TEdge::Top;
        // Left edges of 10, 14 and 12 give 14, the first position that lies behind none of the
        // rows' outer left edges. Gaps inside a row go unnoticed, since just the box of the hit is
        // read.
        if (!best || (greater ? c > *best : c < *best)) best = c;
    }
    if (!best) return result;
    // 64-bit offsets, held in the integer range (a huge rectangle from a damaged document).
    auto moved = [](int v, int64_t d) {
        return static_cast<int>(std::clamp<int64_t>(v + d, INT_MIN, INT_MAX));
    };
    int64_t d = 0;
    switch (edge) {
    case TEdge::Left:
        d = int64_t(*best) - r.Left;
        break;
    case TEdge::Right:
        d = int64_t(*best) - r.Right;
        break;
    case TEdge::Top:
        d = int64_t(*best) - r.Top;
        break;
    case TEdge::Bottom:
        d = int64_t(*best) - r.Bottom;
        break;
    }
    // Both opposite edges move by the same offset, which keeps the size unless clamping steps in:
    // Left 20 with a best of 14 moves both by -6.
    if (rows) {
        result.Left = moved(r.Left, d);
        result.Right = moved(r.Right, d);
    } else {
        result.Top = moved(r.Top, d);
        result.Bottom = moved(r.Bottom, d);
    }
    return result;
}

} // namespace

TRect AlignRectLeftInRegion(const TRegion& rgn, const TRect& r) {
    return AlignInRegion(rgn, r, TEdge::Left);
}
TRect AlignRectRightInRegion(const TRegion& rgn, const TRect& r) {
    return AlignInRegion(rgn, r, TEdge::Right);
}
TRect AlignRectTopInRegion(const TRegion& rgn, const TRect& r) {
    return AlignInRegion(rgn, r, TEdge::Top);
}
TRect AlignRectBottomInRegion(const TRegion& rgn, const TRect& r) {
    return AlignInRegion(rgn, r, TEdge::Bottom);
}

} // namespace pemtrix
