// Shared palettes, identity palettes and RIFF palette resources.
#include "imaging/UPaletteUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

using namespace pemtrix;

namespace {

// The flags are left out, so entries that differ only in flags compare equal here and count as one
// colour in the sets below.
std::tuple<int, int, int> Rgb(const TPaletteEntry& e) {
    return {e.peRed, e.peGreen, e.peBlue};
}

bool Same(const TPaletteEntry& a, const TPaletteEntry& b) {
    return Rgb(a) == Rgb(b);
}

// Writes a RIFF palette into s and returns the same stream, rewound. Chunk size, entry count and
// the entries really written are separate arguments, so that a test can make them contradict each
// other.
TMemoryStream* Riff(TMemoryStream& s, uint32_t chunk, uint16_t count, int entries,
                    const char* form = "PAL data") {
    s.Clear();
    auto le32 = [&](uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        s.WriteBuffer(b, 4);
    };
    s.WriteBuffer("RIFF", 4);
    // The RIFF size counts what follows it: 8 bytes of form and chunk name, 4 of chunk size, then
    // the chunk, hence chunk + 12.
    le32(chunk + 12);
    s.WriteBuffer(form, 8);
    le32(chunk);
    // Version 0x0300 and the count, both low byte first; these four bytes belong to the chunk.
    const uint8_t lp[4] = {0x00, 0x03, uint8_t(count), uint8_t(count >> 8)};
    s.WriteBuffer(lp, 4);
    for (int i = 0; i < entries; ++i) {
        // Each channel runs differently, so swapped channels show up: entry 2 is 2, 4, 253.
        const uint8_t e[4] = {uint8_t(i), uint8_t(2 * i), uint8_t(255 - i), 0};
        s.WriteBuffer(e, 4);
    }
    s.SetPosition(0);
    return &s;
}

} // namespace

TEST(IdentityPalette, StaticHalvesAtTheEndsAndEachColourOnce) {
    // A palette that already holds all 20 static colours, one colour twice, and 10 others.
    TPaletteEntries p = StaticSystemColors();
    p.push_back({10, 20, 30, 0});
    p.push_back({10, 20, 30, 7}); // same colour, other flags: still a duplicate
    for (int i = 0; i < 9; ++i) p.push_back({uint8_t(100 + i), 50, 60, 0});
    p.push_back({0, 0, 2, 0}); // a colour the fillers would also produce
    // 32 entries go in. Without the statics and the repeated colour 11 remain, which fill 10 to 20
    // in their old order; fillers start at 21.
    MakeIdentityPalette(p, false);
    ASSERT_EQ(p.size(), 256u);
    const auto& statics = StaticSystemColors();
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(Same(p[i], statics[i])) << i;
        // The second ten statics belong at 246 to 255, the top end of the 256 entries.
        EXPECT_TRUE(Same(p[246 + i], statics[10 + i])) << i;
    }
    EXPECT_TRUE(Same(p[10], TPaletteEntry{10, 20, 30, 0}));
    EXPECT_TRUE(Same(p[11], TPaletteEntry{100, 50, 60, 0}));
    EXPECT_TRUE(Same(p[20], TPaletteEntry{0, 0, 2, 0}));
    EXPECT_TRUE(Same(p[21], TPaletteEntry{0, 0, 1, 0})); // fillers skip what is there
    EXPECT_TRUE(Same(p[22], TPaletteEntry{0, 0, 3, 0}));
    std::set<std::tuple<int, int, int>> seen;
    for (const auto& e : p) EXPECT_TRUE(seen.insert(Rgb(e)).second) << "duplicate colour";
}

TEST(IdentityPalette, BlackAndWhiteOnlyPutsThemAtTheEnds) {
    TPaletteEntries p = {{255, 255, 255, 0}, {1, 2, 3, 0}, {0, 0, 0, 0}};
    // With true only black and white are fixed: white moves from first place to 255, black to 0,
    // and the remaining colour follows at 1 before the fillers.
    MakeIdentityPalette(p, true);
    ASSERT_EQ(p.size(), 256u);
    EXPECT_TRUE(Same(p[0], TPaletteEntry{0, 0, 0, 0}));
    EXPECT_TRUE(Same(p[1], TPaletteEntry{1, 2, 3, 0}));
    EXPECT_TRUE(Same(p[2], TPaletteEntry{0, 0, 1, 0}));
    EXPECT_TRUE(Same(p[255], TPaletteEntry{255, 255, 255, 0}));
}

TEST(SharedPalettes, GreyRampAndDefaultIdentityPalette) {
    const HPALETTE gray = GetGrayPalette();
    ASSERT_EQ(gray->size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(Same((*gray)[i], TPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0}));
    EXPECT_EQ(GetGrayPalette(), gray); // made once

    const HPALETTE def = GetDefaultPalette();
    ASSERT_EQ(def->size(), 256u);
    EXPECT_TRUE(Same((*def)[0], StaticSystemColors()[0]));
    EXPECT_TRUE(Same((*def)[255], StaticSystemColors()[19]));
    std::set<std::tuple<int, int, int>> seen;
    for (const auto& e : *def) EXPECT_TRUE(seen.insert(Rgb(e)).second);
    EXPECT_TRUE(seen.count({51, 102, 153})); // the colour cube is in it
}

TEST(RIFFPalette, ReadsGoodOnesAndRefusesWhatDoesNotFit) {
    TMemoryStream s;
    // The chunk size is 4 bytes for version and count plus 4 for each entry, here 16.
    HPALETTE p = ReadRIFFPalette(Riff(s, 4 + 4 * 3, 3, 3));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 3u);
    EXPECT_TRUE(Same((*p)[2], TPaletteEntry{2, 4, 253, 0}));
    EXPECT_TRUE(ReadRIFFPalette(Riff(s, 4 + 4 * 256, 256, 256)));

    EXPECT_FALSE(ReadRIFFPalette(Riff(s, 4 + 4 * 3, 3, 3, "PAL xxxx")));
    EXPECT_FALSE(ReadRIFFPalette(Riff(s, 4 + 4 * 257, 257, 257))); // more than 256 entries
    // A chunk of 12 bytes has room for two entries but the count says three. The stream does hold
    // three, so the chunk size alone must cause the refusal.
    EXPECT_FALSE(ReadRIFFPalette(Riff(s, 4 + 4 * 2, 3, 3)));       // chunk smaller than its entries
    EXPECT_FALSE(ReadRIFFPalette(Riff(s, 4 + 4 * 300, 300, 2)));   // entries missing
    // A stream that ends after the tag must give an empty result; an exception would fail the
    // test.
    s.Clear();
    s.WriteBuffer("RIFF", 4);
    s.SetPosition(0);
    EXPECT_FALSE(ReadRIFFPalette(&s));
    EXPECT_FALSE(LoadPaletteResource("NoSuchPalette", "Palette"));
}

TEST(ColorTables, SwapRedAndBlueBothWays) {
    // A TRGBQuad starts with blue and a TPaletteEntry with red, so 1, 2, 3 becomes 3, 2, 1. The
    // fourth byte, 9, is not carried over and comes back as 0.
    const TRGBQuad table[2] = {{1, 2, 3, 9}, {4, 5, 6, 9}};
    HPALETTE p = ColorTableToPalette(table, 2);
    ASSERT_EQ(p->size(), 2u);
    EXPECT_TRUE(Same((*p)[0], TPaletteEntry{3, 2, 1, 0}));
    std::vector<TRGBQuad> back;
    EXPECT_EQ(PaletteToColorTable(p, back), 2);
    EXPECT_EQ(back[1], (TRGBQuad{4, 5, 6, 0}));
    // A null palette yields no colours, and one with more than 256 entries is cut to 256, the most
    // an 8-bit index can reach.
    EXPECT_EQ(PaletteToColorTable(nullptr, back), 0);
    auto big = std::make_shared<TPaletteEntries>(300);
    EXPECT_EQ(PaletteToColorTable(big, back), 256);
}
