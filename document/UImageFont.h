// Picture fonts: a character is drawn with one picture instead of a typeface. The data folder holds
// sets of 64 pictures ("ABC…Zabc…z0…9!?", in that order); all pictures under the picture-font folder,
// sorted by full path, make one shared image pack in which font n takes pictures (n - 1) * 64 on.
#pragma once
#include "framework/UNotify.h"
#include "platform/base/Types.h"
#include "platform/streaming/Persistent.h"

#include <functional>
#include <memory>
#include <string>

namespace pemtrix {

class TCanvas;
class TFileImagePack;

// The characters that have pictures, in picture order.
extern const char* const ImageFontChars;

// The shared pack of every picture-font picture, made on first use: cache of 64, transparent in
// 0xF0F0F0. Without a picture-font folder it has no pictures.
TFileImagePack* ImageFontPack();
// Where the pictures are: the expansion of "$(ImageFontFolder:inessential)" ("Data\Font" when it
// is empty) located in the data folders; a replaceable lookup (tests point it elsewhere).
extern std::function<std::string()> ImageFontFolderLookup;
// Forgets the pack, so that the next use lists the folder again.
void ResetImageFontPack();

class TImageFont : public TPersistent, public IBroadcaster, public IChangeNotify {
    PEMTRIX_CLASS(TImageFont, TPersistent)
public:
    TImageFont();
    ~TImageFont() override;

    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void Notify(TObject* Sender, const TGUID& ID) override { FNotify->Notify(Sender, ID); }
    void Connect(IListener* Listener) override { FNotify->Connect(Listener); }
    void Disconnect(IListener* Listener) override { FNotify->Disconnect(Listener); }
    void Changed() override { FNotify->Changed(); }
    void BeginUpdate() override { FNotify->BeginUpdate(); }
    void EndUpdate() override { FNotify->EndUpdate(); }

    int FontNo() const { return FFontNo; }
    void SetFontNo(int Value);
    // The glyph height in the units of the canvas drawn on.
    int Height() const { return FHeight; }
    void SetHeight(int Value);

    // 0..63, -1 outside the set (also for any character that is not one byte).
    static int CharIndex(const std::string& C);
    // The picture of character index I in this font: ((FontNo - 1) * 64 + I) modulo the number of
    // pictures (a floor modulo: any font number picks a picture); -1 without pictures.
    int GetImageIndex(int I) const;
    // The size of the character at Height: the picture scaled to Height; (Height div 3, Height)
    // outside the set or without a usable picture.
    TSize GetGlyphSize(const std::string& C);
    // Draws the picture stretched into (X, Y, X + width, Y + Height); nothing outside the set.
    // Answers the width.
    int DrawChar(TCanvas* Canvas, int X, int Y, const std::string& C);
    void DrawText(TCanvas* Canvas, int X, int Y, const std::string& S);
    // (sum of the widths, greatest height); (0, 0) for an empty string.
    TSize TextExtent(const std::string& S);
    // Loads the pack and the size of the font's first picture.
    void LoadPack();

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TImageFont>& p);
    std::unique_ptr<TChangeNotify> FNotify;
    int FFontNo = 1;
    int FHeight = 16;
};

} // namespace pemtrix
