// The thumbnail browser's rules without widgets: the thumbnail box, the cache limit, the caption
// ellipsis, the grid, the report's size text and sort order, and catalogue caption patterns.
#include "imaging/UImageBrowserOps.h"

#include "platform/base/Codec.h"

#include <gtest/gtest.h>

using namespace pemtrix;

TEST(ThumbnailRules, BoxKeepsAspectInsideSizeLessFrame) {
    struct Case {
        int W, H, Size, EW, EH;
    } Cases[] = {
        {1, 1, 120, 108, 108},          // scaled up to the height limit (size - 12)
        {10000, 10, 120, 118, 1},       // very wide: size - 2 wide, at least one pixel high
        {3000, 2000, 100, 100 - 2, 65}, // width-limited: 88 * 3000/2000 = 132 > 98
        {2000, 3000, 100, 59, 88},      // height-limited (58.7 rounds)
        {0, 50, 100, 0, 0},             // an empty source gives nothing
    };
    for (const Case& C : Cases) {
        const TRect R = ThumbnailRect(C.W, C.H, C.Size);
        EXPECT_EQ(R.Right, C.EW) << C.W << "x" << C.H << " @" << C.Size;
        EXPECT_EQ(R.Bottom, C.EH) << C.W << "x" << C.H << " @" << C.Size;
        EXPECT_EQ(R.Left, 0);
        EXPECT_EQ(R.Top, 0);
    }
}

TEST(ThumbnailRules, CacheLimitIsTenMegabytesOfCells) {
    struct Case {
        int Size, Limit;
    } Cases[] = {{120, 242}, {50, 1398}, {150, 155}, {200, 87}, {100, 349}, {4000, 1}, {5, 65535}};
    for (const Case& C : Cases) EXPECT_EQ(ThumbnailCacheLimit(C.Size), C.Limit) << C.Size;
}

TEST(ThumbnailRules, EllipsisCutsWholeCharactersAndEndsInThreeDots) {
    // Every character (single- or double-byte) is 10 wide, each dot 3.
    const auto Measure = [](const std::string& S) {
        int W = 0;
        for (size_t i = 0; i < S.size();) {
            const size_t L = std::max<size_t>(1, Utf8CharLength(S, i));
            W += S[i] == '.' ? 3 : 10;
            i += L;
        }
        return W;
    };
    struct Case {
        const char* Text;
        int Width;
        const char* Expected;
    } Cases[] = {
        {"abc", 30, "abc"},              // fits exactly
        {"abcdef", 50, "abcd..."},       // 40 + 9 = 49
        {"写真の一覧", 40, "写真の..."}, // never half a character
        {"写真の一覧", 9, "..."},        // n reaches 0
        {"写真の一覧", 2, "..."},        // even when the dots do not fit
        {"", 0, ""},
    };
    for (const Case& C : Cases) EXPECT_EQ(EllipsizeText(C.Text, C.Width, Measure), C.Expected) << C.Text;
    // The three dots are ASCII, not the one-character ellipsis.
    EXPECT_EQ(EllipsizeText("abcdef", 50, Measure).find("\xE2\x80\xA6"), std::string::npos);
}

TEST(ThumbnailRules, GridCentresItsColumns) {
    struct Case {
        int ItemW, ItemH, View, Cell, Columns, Margin;
    } Cases[] = {
        {110, 130, 800, 120, 6, (800 - (6 * 120 - 10)) / 2},
        {110, 130, 250, 120, 2, 10}, // (250 - (2 * 120 - 10)) / 2
        {110, 130, 119, 120, 1, 0},  // less than one cell: one column, no margin
    };
    for (const Case& C : Cases) {
        const TThumbnailGrid G = TThumbnailGrid::Arrange(C.ItemW, C.ItemH, C.View);
        EXPECT_EQ(G.CellWidth, C.Cell);
        EXPECT_EQ(G.CellHeight, C.ItemH + 10);
        EXPECT_EQ(G.Columns, C.Columns) << C.View;
        EXPECT_EQ(G.Margin, C.Margin) << C.View;
    }
    const TThumbnailGrid G = TThumbnailGrid::Arrange(110, 130, 800);
    EXPECT_EQ(G.Position(7, 0).X, 1 * 120 + G.Margin);
    EXPECT_EQ(G.Position(7, 0).Y, 140);
    EXPECT_EQ(G.Rows(13), 3);
    EXPECT_EQ(G.Rows(0), 0);
}

TEST(ThumbnailRules, ReportSizeAndSortParameters) {
    EXPECT_EQ(ReportSizeText(0), "0KB");
    EXPECT_EQ(ReportSizeText(511), "0KB");
    EXPECT_EQ(ReportSizeText(512), "1KB"); // half rounds up
    EXPECT_EQ(ReportSizeText(1536 * 1024), "1,536KB");
    EXPECT_EQ(ReportSizeText(int64_t(5) << 30), "5,242,880KB");
    // Three clicks on one column: ascending, descending, ascending; another column ascending.
    int Sort = -1;
    EXPECT_EQ(ReportSortParameter(2, Sort), 3);
    EXPECT_EQ(ReportSortParameter(2, Sort), -3);
    EXPECT_EQ(Sort, -1);
    EXPECT_EQ(ReportSortParameter(2, Sort), 3);
    EXPECT_EQ(ReportSortParameter(0, Sort), 1);
    EXPECT_EQ(Sort, 0);
}

TEST(CatalogueCaption, FillsOneIntegerAndNothingElse) {
    struct Case {
        const char* Pattern;
        int N;
        const char* Expected;
    } Cases[] = {
        {"スタイル%d", 3, "スタイル3"},
        {"No.%03d", 7, "No.007"},
        {"%-3d|", 7, "7  |"},
        {"100%%", 1, "100%"},
        {"%s%n%x", 5, "%s%n%x"},           // other conversions are text, never read
        {"%d-%d", 2, "2-%d"},              // one number only
        {"%999999999d", 1, "%999999999d"}, // an absurd width is text too
        {"", 4, ""},
    };
    for (const Case& C : Cases) EXPECT_EQ(FormatCountCaption(C.Pattern, C.N), C.Expected) << C.Pattern;
}
