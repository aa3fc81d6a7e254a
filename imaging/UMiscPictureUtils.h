// Picture helpers of the program's windows: loading a picture file within a pixel budget and the
// size limit, shrinking a picture to that limit, colour glyphs for colour menus, and the picture
// pack of form backgrounds.
#pragma once
#include "platform/formats/Graphic.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace pemtrix {

class TCanvas;
class TImagePack;
class TPictureEx;
class TSafetyBitmap;

// The most pixels a picture file may hold; a larger one is refused before its pixels are decoded.
constexpr int64_t kPictureFilePixelBudget = int64_t(1) << 26;

// Loads a picture file into Picture, with the file name as its image identity (when Picture keeps
// one), shrunk when a side exceeds ImageLimitSize. A Photo CD file goes through the Photo CD dialog;
// False when that is cancelled (Picture then becomes empty). Every failure raises an exception with
// the message "イメージの読み込みに失敗しました" and leaves Picture as it was.
bool LoadPictureFile(QWidget* Owner, TPicture* Picture, const std::string& FileName);
// The picture replaced by a 24-bit bitmap fitted into ImageLimitSize x ImageLimitSize with its
// aspect kept (a JPEG is decoded at its smooth reduced scale first).
void ShrinkPictureToLimit(TPicture* Picture);

// The Photo CD import: its file extension (without the dot) and the dialog that takes a picture of
// a file into Into, answering False when cancelled. Filled in by the Photo CD import.
struct TPhotoCDLoad {
    std::string Extension;
    std::function<bool(QWidget* Owner, const std::string& FileName, TPictureEx* Into)> Run;
};
TPhotoCDLoad& PhotoCDLoad();

// A 24-bit glyph of Width x Height: white (black for a white Color), with a rectangle from (1, 0)
// to the far corner, right and bottom edges excluded, filled with Color and outlined with a solid
// grey pen (0x808080, or 0xC0C0C0 when Color is 0x808080).
std::unique_ptr<TSafetyBitmap> MakeColorGlyph(TColor Color, int Width, int Height);

// The picture pack of form backgrounds, set by the data module; none by default.
void SetFormBackgroundPack(TImagePack* Pack);
TImagePack* GetFormBackgroundPack();
// Image 0 of the form-background pack tiled over Rect from its top-left corner, row by row; nothing
// without a pack (or with an empty image).
void TileDialogPattern(TCanvas* Canvas, const TRect& Rect);

} // namespace pemtrix
