/*
 * Draws text with pictures: each character of ImageFontChars has its picture in a pack shared by
 * all fonts, and the font number picks a block of 64 pictures. The pack is built on first use from
 * the files of a folder, sorted so that the position of a file decides its glyph, and is kept
 * until ResetImageFontPack. Measuring and drawing take their widths from GetGlyphSize, so the
 * extent of a text matches its drawing. A character without a picture leaves a gap.
 */
#include "document/UImageFont.h"

#include "document/TextUtil.h"
#include "framework/Pathutil.h"
#include "framework/UAppFrame.h"
#include "framework/UDataLocator.h"
#include "imaging/UImagePack.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cstring>

namespace pemtrix {

// The order is part of the data: a character's position is its picture's offset in the block, A at
// 0, a at 26, 0 at 52 and ? at 63. The length must stay equal to the 64 in GetImageIndex.
const char* const ImageFontChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?";

namespace {

std::string DefaultImageFontFolder() {
    std::string folder = ExpandMacros("$(ImageFontFolder:inessential)");
    if (folder.empty()) folder = "Data\\Font";
    TAppFrame* frame = CurrentAppFrame();
    // Without an application frame the folder is empty, and the pack then gets no pictures.
    return frame ? frame->LocateDataFile(folder, "飾り文字データ") : std::string();
}

std::unique_ptr<TFileImagePack>& PackHolder() {
    static std::unique_ptr<TFileImagePack> pack;
    return pack;
}

// The comparison of full paths with "\" between the elements, without regard to the case of
// ASCII letters: which picture is which glyph must not depend on the file system's listing.
bool PathBefore(const std::string& a, const std::string& b) {
    auto key = [](std::string s) {
        for (char& c : s) {
            // The separator affects the order: Font1/A comes before Font/A, because 1 (code 49) is
            // below the backslash (92) though above the slash (47).
            if (c == '/') c = '\\';
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        }
        return s;
    };
    return key(a) < key(b);
}

} // namespace

// Can be replaced, but is read only while the pack is built, so a new lookup takes effect after
// ResetImageFontPack.
std::function<std::string()> ImageFontFolderLookup = DefaultImageFontFolder;

TFileImagePack* ImageFontPack() {
    std::unique_ptr<TFileImagePack>& pack = PackHolder();
    if (!pack) {
        pack = std::make_unique<TFileImagePack>(nullptr);
        pack->SetCacheLimit(64);
        pack->SetTransparent(true);
        pack->SetTransparentColor(0xF0F0F0);
        const std::string folder = ImageFontFolderLookup ? ImageFontFolderLookup() : std::string();
        // With no folder the pack stays empty but exists, so the lookup is not repeated on each
        // call.
        if (!folder.empty()) {
            TStringList files;
            ListFilesRecursive(&files, DataPathToNative(folder));
            std::vector<std::string> names;
            for (int i = 0; i < files.Count(); ++i) names.push_back(files.Strings(i));
            std::sort(names.begin(), names.end(), PathBefore);
            TStringList* list = pack->FileList();
            list->BeginUpdate();
            for (const std::string& n : names) list->Add(n);
            list->EndUpdate();
        }
    }
    return pack.get();
}

// Pointers obtained from ImageFontPack before this call are no longer valid; the next call builds
// a new pack.
void ResetImageFontPack() {
    PackHolder().reset();
}

// ------------------------------------------------------------------------------- TImageFont

TImageFont::TImageFont() : FNotify(std::make_unique<TChangeNotify>(this)) {}

// The notifier is deleted by hand and the smart pointer released afterwards, so it is not deleted
// twice.
TImageFont::~TImageFont() {
    // Listeners unhook through this font's Disconnect while the notifier is destroyed, so the
    // pointer must still lead to it meanwhile (reset would clear it first).
    delete FNotify.get();
    (void)FNotify.release();
}

void TImageFont::DeclareProperties(TPropertyBuilder<TImageFont>& p) {
    p.Int("FontNo", &TImageFont::FontNo, &TImageFont::SetFontNo);
    p.Int("Height", &TImageFont::Height, &TImageFont::SetHeight).Default(16);
}

// Both interfaces yield the same pointer, and no reference is added here. With a null obj the call
// only tells whether the interface is supported.
int32_t TImageFont::QueryInterface(const TGUID& iid, void** obj) {
    if (iid == IInterface::IID || iid == IBroadcaster::IID) {
        if (obj) *obj = static_cast<IBroadcaster*>(this);
        return S_OK;
    }
    if (obj) *obj = nullptr;
    return E_NOINTERFACE;
}

void TImageFont::SetFontNo(int Value) {
    if (Value == FFontNo) return;
    FFontNo = Value;
    Changed();
}

void TImageFont::SetHeight(int Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    Changed();
}

void TImageFont::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TImageFont*>(Dest)) {
        // Goes through the setters, so the target reports a change for each value that differs.
        d->SetFontNo(FFontNo);
        d->SetHeight(FHeight);
        return;
    }
    TPersistent::AssignTo(Dest);
}

int TImageFont::CharIndex(const std::string& C) {
    // The zero character must be refused here: strchr would find the terminator and give index 64.
    if (C.size() != 1 || C[0] == 0) return -1;
    const char* at = std::strchr(ImageFontChars, C[0]);
    return at ? int(at - ImageFontChars) : -1;
}

int TImageFont::GetImageIndex(int I) const {
    const int64_t count = ImageFontPack()->GetCount();
    if (count <= 0) return -1;
    // Font numbers count from 1 and wrap around the pack. With 128 pictures, font 2 starts at 64,
    // font 3 at 0 again, and font 0 gives -64, which the added count turns into 64.
    const int64_t n = (int64_t(FFontNo) - 1) * 64 + I;
    return static_cast<int>(((n % count) + count) % count);
}

TSize TImageFont::GetGlyphSize(const std::string& C) {
    const int i = CharIndex(C);
    const int image = i < 0 ? -1 : GetImageIndex(i);
    if (image >= 0) {
        TRect r;
        ImageFontPack()->GetImageRect(image, r);
        // The width keeps the picture's proportions: 40 by 80 at height 16 becomes 8 wide.
        const int w = r.Right - r.Left, h = r.Bottom - r.Top;
        // A picture without height has no glyph to scale.
        if (w >= 0 && h > 0) return TSize{MulDivClamped(w, FHeight, h), FHeight};
    }
    // The gap for a character without a usable picture, 5 wide at height 16.
    return TSize{FHeight / 3, FHeight};
}

int TImageFont::DrawChar(TCanvas* Canvas, int X, int Y, const std::string& C) {
    const TSize size = GetGlyphSize(C);
    const int i = CharIndex(C);
    const int image = i < 0 ? -1 : GetImageIndex(i);
    if (image >= 0)
        ImageFontPack()->DrawImage(
            Canvas,
            TRect{X, Y, int(std::clamp<int64_t>(int64_t(X) + size.cx, INT32_MIN, INT32_MAX)),
                  int(std::clamp<int64_t>(int64_t(Y) + FHeight, INT32_MIN, INT32_MAX))},
            image);
    return size.cx;
}

void TImageFont::DrawText(TCanvas* Canvas, int X, int Y, const std::string& S) {
    // The running position is kept in 64 bits and only the value passed on is clamped, so a long
    // text cannot wrap round to the left.
    int64_t x = X;
    for (const std::string& c : SplitChars(S))
        x += DrawChar(Canvas, int(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), Y, c);
}

TSize TImageFont::TextExtent(const std::string& S) {
    if (S.empty()) return TSize{0, 0};
    int64_t w = 0;
    int h = 0;
    for (const std::string& c : SplitChars(S)) {
        const TSize g = GetGlyphSize(c);
        w += g.cx;
        h = std::max(h, g.cy);
    }
    return TSize{int(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX)), h};
}

void TImageFont::LoadPack() {
    // This call builds the pack if there is none yet, so the folder is searched here and not at
    // the first glyph. The width asked for next is not used.
    const int image = GetImageIndex(0);
    if (image >= 0) ImageFontPack()->GetImageWidth(image);
}

} // namespace pemtrix
