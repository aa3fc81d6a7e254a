/*
 * Builds 256-colour palettes and converts them to and from colour tables. The default palette
 * comes from a program resource, or from the halftone palette when that yields none, and is then
 * reordered into an identity palette. It and the grey ramp are each made once and handed out as
 * one shared object, so a caller that changes the entries changes them for everyone. Colours count
 * as equal by red, green and blue alone; the flags byte takes no part.
 */
#include "imaging/UPaletteUtil.h"

#include "imaging/UResStream.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pemtrix {

namespace {

bool SameRGB(const TPaletteEntry& a, const TPaletteEntry& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

bool Contains(const TPaletteEntries& table, const TPaletteEntry& e) {
    return std::any_of(table.begin(), table.end(), [&](const TPaletteEntry& t) { return SameRGB(t, e); });
}

} // namespace

const TPaletteEntries& StaticSystemColors() {
    static const TPaletteEntries colors = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    };
    return colors;
}

TPaletteEntries HalftonePalette() {
    TPaletteEntries p;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0});
    // Eight static colours are corners of the cube, so 12 are new and the list grows from 216 to
    // 228.
    for (const auto& e : StaticSystemColors())
        if (!Contains(p, e)) p.push_back(e);
    // Grey steps between the cube's greys fill the rest.
    for (int v = 8; p.size() < 256 && v < 256; v += 8) {
        // 28 places are left. The greys 128 and 192 are already present and are skipped, so the
        // fill ends with 240.
        const TPaletteEntry g{uint8_t(v), uint8_t(v), uint8_t(v), 0};
        if (!Contains(p, g)) p.push_back(g);
    }
    p.resize(256);
    return p;
}

HPALETTE ReadRIFFPalette(TStream* stream) {
    uint8_t h[20];
    if (stream->Read(h, 20) != 20) return nullptr;
    // The size in bytes 4 to 7 is not examined.
    if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "PAL data", 8) != 0) return nullptr;
    const uint32_t chunk =
        uint32_t(h[16]) | uint32_t(h[17]) << 8 | uint32_t(h[18]) << 16 | uint32_t(h[19]) << 24;
    uint8_t lp[4];
    if (chunk < 4 || stream->Read(lp, 4) != 4) return nullptr;
    const uint32_t count = uint32_t(lp[2] | lp[3] << 8);
    // The chunk must hold 4 leading bytes and 4 for each entry, so 256 entries need at least 1028;
    // a longer chunk is accepted.
    if (count > 256 || 4 + 4 * count > chunk) return nullptr;
    auto pal = std::make_shared<TPaletteEntries>(count);
    // The entries are read straight into the vector, which relies on TPaletteEntry being four
    // bytes in stream order.
    if (count > 0 && stream->Read(pal->data(), 4 * int64_t(count)) != 4 * int64_t(count)) return nullptr;
    return pal;
}

HPALETTE LoadPaletteResource(const std::string& name, const std::string& type) {
    try {
        TResStream s("", type, name);
        // Only a missing resource becomes null; other exceptions pass to the caller.
        return ReadRIFFPalette(&s);
    } catch (const EResNotFound&) {
        return nullptr;
    }
}

void MakeIdentityPalette(TPaletteEntries& palette, bool blackWhiteOnly) {
    const TPaletteEntries statics =
        blackWhiteOnly ? TPaletteEntries{{0, 0, 0, 0}, {255, 255, 255, 0}} : StaticSystemColors();
    TPaletteEntries table = statics; // for the duplicate test; the collected colours follow
    for (const auto& e : palette) {
        // With the 20 static colours there is room for 236 others; later ones are dropped.
        if (table.size() >= 256) break;
        if (!Contains(table, e)) table.push_back(e);
    }
    for (uint32_t v = 1; table.size() < 256; ++v) {
        const TPaletteEntry f{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 0};
        if (!Contains(table, f)) table.push_back(f);
    }
    // The static colours lead the table only for the duplicate test. In the result, all 20 take
    // places 0 to 9 and 246 to 255; black and white alone take 0 and 255.
    const size_t half = statics.size() / 2;
    TPaletteEntries out;
    out.reserve(256);
    out.insert(out.end(), statics.begin(), statics.begin() + half);
    out.insert(out.end(), table.begin() + statics.size(), table.end());
    out.insert(out.end(), statics.begin() + half, statics.end());
    palette = std::move(out);
}

HPALETTE GetDefaultPalette() {
    static std::once_flag once;
    static HPALETTE palette;
    std::call_once(once, [] {
        palette = LoadPaletteResource("DefaultPalette", "Palette");
        if (!palette) palette = std::make_shared<TPaletteEntries>(HalftonePalette());
        // Reordered inside the once block, before any caller can hold the handle.
        MakeIdentityPalette(*palette, false);
    });
    return palette;
}

HPALETTE GetGrayPalette() {
    static std::once_flag once;
    static HPALETTE palette;
    std::call_once(once, [] {
        palette = std::make_shared<TPaletteEntries>(256);
        for (int i = 0; i < 256; ++i) (*palette)[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    });
    return palette;
}

int PaletteToColorTable(const HPALETTE& palette, std::vector<TRGBQuad>& table) {
    if (!palette) {
        table.clear();
        return 0;
    }
    const size_t n = std::min<size_t>(palette->size(), 256);
    table.resize(n);
    for (size_t i = 0; i < n; ++i)
        table[i] = {(*palette)[i].peBlue, (*palette)[i].peGreen, (*palette)[i].peRed, 0};
    return int(n);
}

HPALETTE ColorTableToPalette(const TRGBQuad* table, int count) {
    // A negative count gives an empty palette, and the table is then not read.
    auto pal = std::make_shared<TPaletteEntries>(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) (*pal)[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    return pal;
}

} // namespace pemtrix
