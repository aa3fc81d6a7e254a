// The two shared palettes (the default palette of the own controls and a 256-level grey palette)
// and conversions between palettes and DIB colour tables. A palette is a list of entries; "no
// palette" is a null handle.
#pragma once
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

using TPaletteEntries = std::vector<TPaletteEntry>;
using HPALETTE = std::shared_ptr<TPaletteEntries>;

// The 20 static colours of the system's stock default palette, in palette order.
const TPaletteEntries& StaticSystemColors();
// The halftone palette: the 6 x 6 x 6 colour cube, the static colours and grey steps (256 entries).
TPaletteEntries HalftonePalette();

// Shared palettes, made on first request and never recreated. The default palette is the program
// resource "DefaultPalette" of type "Palette" when there is one, else the halftone palette, made an
// identity palette with the static colours. Thread-safe.
HPALETTE GetDefaultPalette();
HPALETTE GetGrayPalette();

// A RIFF palette resource of the program ("RIFF", size, "PAL data", chunk size, then a logical
// palette); null when the program has no such resource or its header does not fit.
HPALETTE LoadPaletteResource(const std::string& name, const std::string& type);
// Null when the header is not that of a RIFF palette or the chunk does not hold what it claims;
// more than 256 entries are refused.
HPALETTE ReadRIFFPalette(TStream* stream);

// Rewrites the palette in place as a 256-entry identity palette: the first half of the static
// colours (all 20, or only black and white with BlackWhiteOnly), the palette's own colours that
// are not yet present, fillers (0,0,1), (0,0,2)..., then the second half of the static colours.
void MakeIdentityPalette(TPaletteEntries& palette, bool blackWhiteOnly);

// At most 256 entries of the palette as colour-table entries (red and blue swapped); the count,
// 0 for no palette.
int PaletteToColorTable(const HPALETTE& palette, std::vector<TRGBQuad>& table);
// A new palette of Count entries from a colour table (flags 0).
HPALETTE ColorTableToPalette(const TRGBQuad* table, int count);

} // namespace pemtrix
