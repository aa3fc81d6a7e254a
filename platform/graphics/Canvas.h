// The drawing surface: a canvas over any QPaintDevice with the device-context state that the
// painting code relies on (tools, text colours, raster operations, clipping, mapping, paths).
//
// Coordinates given to the drawing calls are logical; they go through the window/viewport
// mapping into device pixels, where the clip region lives. On QImage targets every raster
// operation is exact (own pixel loops); on other devices (widgets, PDF writers) the raster
// operations that QPainter has are used and the others fall back to plain copying.
// Nothing here needs the user-interface thread (QImage targets can be painted on any thread).
#pragma once
#include "platform/base/Object.h"
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GdiPath.h"
#include "platform/graphics/Region.h"
#include "platform/streaming/Persistent.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QPaintDevice;
class QPainter;

namespace pemtrix {

class TCanvas;
class TGraphic; // picture classes (Graphic.h)
class TGlyphRunCache;
namespace canvas_internal {
class TTextCache;
struct TDeviceFont;
} // namespace canvas_internal
using HDC = TCanvas*;

// ---------------------------------------------------------------------------------------------
// Constants of the device-context calls.

// Binary raster operations (ROP2) of pens and shape fills.
enum : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16
};

// Ternary raster operations of the block transfers (the high byte pair is the truth table over
// pattern 0xF0, source 0xCC and destination 0xAA; any table value works).
enum : uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328,
    NOTSRCCOPY = 0x00330008,
    NOTSRCERASE = 0x001100A6,
    MERGECOPY = 0x00C000CA,
    MERGEPAINT = 0x00BB0226,
    PATCOPY = 0x00F00021,
    PATPAINT = 0x00FB0A09,
    PATINVERT = 0x005A0049,
    DSTINVERT = 0x00550009,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062
};
using TCopyMode = uint32_t;
constexpr TCopyMode cmBlackness = BLACKNESS, cmDstInvert = DSTINVERT, cmMergeCopy = MERGECOPY,
                    cmMergePaint = MERGEPAINT, cmNotSrcCopy = NOTSRCCOPY, cmNotSrcErase = NOTSRCERASE,
                    cmPatCopy = PATCOPY, cmPatInvert = PATINVERT, cmPatPaint = PATPAINT, cmSrcAnd = SRCAND,
                    cmSrcCopy = SRCCOPY, cmSrcErase = SRCERASE, cmSrcInvert = SRCINVERT,
                    cmSrcPaint = SRCPAINT, cmWhiteness = WHITENESS;

// Background modes, mapping modes, stretch modes, arc directions.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8
};
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
enum : int { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };

// Text alignment (SetTextAlign), ExtTextOut options, DrawText flags.
enum : uint32_t {
    TA_NOUPDATECP = 0,
    TA_UPDATECP = 1,
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24
};
enum : uint32_t { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
enum : uint32_t {
    DT_TOP = 0,
    DT_LEFT = 0,
    DT_CENTER = 1,
    DT_RIGHT = 2,
    DT_VCENTER = 4,
    DT_BOTTOM = 8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_TABSTOP = 0x80,
    DT_NOCLIP = 0x100,
    DT_EXTERNALLEADING = 0x200,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_INTERNAL = 0x1000,
    DT_EDITCONTROL = 0x2000,
    DT_PATH_ELLIPSIS = 0x4000,
    DT_END_ELLIPSIS = 0x8000,
    DT_MODIFYSTRING = 0x10000,
    DT_RTLREADING = 0x20000,
    DT_WORD_ELLIPSIS = 0x40000,
    DT_NOFULLWIDTHCHARBREAK = 0x80000,
    DT_HIDEPREFIX = 0x100000
};

// Device capabilities (GetDeviceCaps indices and technology values).
enum : int {
    TECHNOLOGY = 2,
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    NUMCOLORS = 24,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111,
    PHYSICALOFFSETX = 112,
    PHYSICALOFFSETY = 113
};
enum : int {
    DT_PLOTTER = 0,
    DT_RASDISPLAY = 1,
    DT_RASPRINTER = 2,
    DT_RASCAMERA = 3,
    DT_CHARSTREAM = 4,
    DT_METAFILE = 5,
    DT_DISPFILE = 6
};

// Extended pen flags (TPen::SetExtStyle, as ExtCreatePen takes them).
enum : uint32_t {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    PS_USERSTYLE = 7,
    PS_ALTERNATE = 8,
    PS_STYLE_MASK = 0x0F,
    PS_ENDCAP_ROUND = 0x000,
    PS_ENDCAP_SQUARE = 0x100,
    PS_ENDCAP_FLAT = 0x200,
    PS_ENDCAP_MASK = 0xF00,
    PS_JOIN_ROUND = 0x0000,
    PS_JOIN_BEVEL = 0x1000,
    PS_JOIN_MITER = 0x2000,
    PS_JOIN_MASK = 0xF000,
    PS_COSMETIC = 0x00000,
    PS_GEOMETRIC = 0x10000,
    PS_TYPE_MASK = 0xF0000
};

// Font constants.
enum : int {
    FW_DONTCARE = 0,
    FW_THIN = 100,
    FW_LIGHT = 300,
    FW_NORMAL = 400,
    FW_MEDIUM = 500,
    FW_SEMIBOLD = 600,
    FW_BOLD = 700,
    FW_HEAVY = 900
};
enum : uint8_t {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    SHIFTJIS_CHARSET = 128,
    OEM_CHARSET = 255
};
enum : uint8_t {
    DEFAULT_QUALITY = 0,
    DRAFT_QUALITY = 1,
    PROOF_QUALITY = 2,
    NONANTIALIASED_QUALITY = 3,
    ANTIALIASED_QUALITY = 4,
    CLEARTYPE_QUALITY = 5
};
enum : uint8_t { DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2 };

// The resolution that fonts assume when none is given (the screen's logical resolution).
// Tests set it; the application sets it from the primary screen at start-up.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int dpi);

// Maps the face names that documents store (Windows faces) to installed families. The default
// knows the Japanese Gothic/Mincho faces; a higher layer may install its own.
using TFontFaceResolver = std::function<QString(const std::string& face)>;
void SetFontFaceResolver(TFontFaceResolver resolver);
// The family to draw a face with ("@" in front, the vertical form, resolves as the face itself).
QString ResolveFontFace(const std::string& face);
// Whether the font database has a family; asked once per family (the database needs the
// application, and each question is a pass of the font configuration).
bool IsFontFamilyInstalled(const QString& family);
// The Windows faces that documents name and that the substitution table maps to installed
// families ("ＭＳ Ｐゴシック", ..., the UI face): font lists show them as faces of their own.
std::vector<std::string> DocumentFontFaces();

// Glyph runs of single characters, shaped once and drawn again. Each canvas keeps its own; a
// caller that paints one canvas after another (a window's repaints) can hand them one to share,
// so that the characters are not shaped again for every repaint.
std::shared_ptr<TGlyphRunCache> NewGlyphRunCache();

// ---------------------------------------------------------------------------------------------
// Drawing tools.

// Base of the tools: persistent (fonts, pens and brushes are published sub-objects of controls
// and drawing objects) and a change notifier.
class TGraphicsObject : public TPersistent {
    PEMTRIX_CLASS(TGraphicsObject, TPersistent)
public:
    TNotifyEvent OnChange;

protected:
    void Changed();

private:
    friend class TCanvas;
    std::function<void()> FOwnerChanged; // the owning canvas re-reads the tool
};

enum class TPenStyle {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame,
    psUserStyle,
    psAlternate
};
enum class TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
// The ROP2 code of a pen mode.
int PenModeToRop2(TPenMode mode);
TPenMode Rop2ToPenMode(int rop2);

enum class TPenEndCap { pecRound, pecSquare, pecFlat };
enum class TPenJoin { pjRound, pjBevel, pjMiter };

// A pen. Width is in logical units (0 = one device pixel). A plain pen (cosmetic) draws its
// dash styles only while it is at most one device pixel wide and has round caps and joins when
// wider; a geometric pen (SetExtStyle with PS_GEOMETRIC) has the given caps, joins and dashes at
// any width.
const TTypeInfo* PenStyleTypeInfo();
const TTypeInfo* PenModeTypeInfo();
const TTypeInfo* BrushStyleTypeInfo();
const TTypeInfo* FontPitchTypeInfo();
const TTypeInfo* FontStylesTypeInfo();

class TPen : public TGraphicsObject {
    PEMTRIX_CLASS(TPen, TGraphicsObject)
public:
    using TPersistent::Assign;
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    int Width() const { return FWidth; }
    void SetWidth(int v);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle v);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode v);
    bool Geometric() const { return FGeometric; }
    TPenEndCap EndCap() const { return FEndCap; }
    TPenJoin Join() const { return FJoin; }
    // As ExtCreatePen: style flags (PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, ...),
    // width, colour, and for PS_USERSTYLE the dash lengths (in logical units).
    void SetExtStyle(uint32_t flags, int width, TColor color, std::vector<int> userDashes = {});
    // Back to a plain pen (keeps colour, width, style and mode).
    void SetCosmetic();
    const std::vector<int>& UserDashes() const { return FUserDashes; }
    void Assign(const TPen& src);

protected:
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPen>& p) {
        p.Color("Color", &TPen::Color, &TPen::SetColor).Default(0);
        p.Enum("Mode", PenModeTypeInfo(), &TPen::Mode, &TPen::SetMode).Default(TPenMode::pmCopy);
        p.Enum("Style", PenStyleTypeInfo(), &TPen::Style, &TPen::SetStyle).Default(TPenStyle::psSolid);
        p.Int("Width", &TPen::Width, &TPen::SetWidth).Default(1);
    }
    TColor FColor = 0; // clBlack
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
    TPenMode FMode = TPenMode::pmCopy;
    bool FGeometric = false;
    TPenEndCap FEndCap = TPenEndCap::pecRound;
    TPenJoin FJoin = TPenJoin::pjRound;
    std::vector<int> FUserDashes;
};

enum class TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

// A brush. Hatches are 8 x 8 device-pixel patterns anchored at the device origin: lines in the
// brush colour, gaps in the background colour (OPAQUE) or untouched (TRANSPARENT). A pattern image
// replaces colour and style (a 1-bit pattern paints 0 bits in the text colour, 1 bits in the
// background colour).
class TBrush : public TGraphicsObject {
    PEMTRIX_CLASS(TBrush, TGraphicsObject)
public:
    using TPersistent::Assign;
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle v);
    const QImage& Pattern() const { return FPattern; }
    bool HasPattern() const { return !FPattern.isNull(); }
    void SetPattern(const QImage& image); // a null image removes the pattern
    void Assign(const TBrush& src);

protected:
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TBrush>& p) {
        p.Color("Color", &TBrush::Color, &TBrush::SetColor).Default(0xFFFFFF);
        p.Enum("Style", BrushStyleTypeInfo(), &TBrush::Style, &TBrush::SetStyle)
            .Default(TBrushStyle::bsSolid);
    }
    TColor FColor = 0xFFFFFF; // clWhite
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    QImage FPattern;
};

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t; // or-ed TFontStyle values
enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// The description of a font as the platform stores it. Height < 0: character (em) height;
// > 0: cell height; 0: a default size. Escapement and orientation in tenths of a degree,
// counter-clockwise. Width 0: the natural width.
struct TLogFont {
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = FW_NORMAL;
    bool lfItalic = false;
    bool lfUnderline = false;
    bool lfStrikeOut = false;
    uint8_t lfCharSet = DEFAULT_CHARSET;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = DEFAULT_QUALITY;
    uint8_t lfPitchAndFamily = DEFAULT_PITCH;
    std::string lfFaceName; // UTF-8; "@" in front names the vertical form of a face
    bool operator==(const TLogFont&) const = default;
};

// A font: its Height is in the logical units of the canvas it is used on; Size is in points and
// is converted with PixelsPerInch (Height = -MulDiv(Size, PixelsPerInch, 72)).
class TFont : public TGraphicsObject {
    PEMTRIX_CLASS(TFont, TGraphicsObject)
public:
    using TPersistent::Assign;
    TFont();
    std::string Name() const { return FLog.lfFaceName; }
    void SetName(const std::string& v);
    int Height() const { return FLog.lfHeight; }
    void SetHeight(int v);
    int Size() const;
    void SetSize(int points);
    int PixelsPerInch() const { return FPixelsPerInch; }
    // Changes the resolution only (Height is kept; callers that want to keep the point size read
    // Size first and set it again).
    void SetPixelsPerInch(int v);
    TFontStyles Style() const;
    void SetStyle(TFontStyles v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    uint8_t Charset() const { return FLog.lfCharSet; }
    void SetCharset(uint8_t v);
    TFontPitch Pitch() const;
    void SetPitch(TFontPitch v);
    int Escapement() const { return FLog.lfEscapement; }
    int Orientation() const { return FLog.lfOrientation; }
    // Sets escapement and orientation together (tenths of a degree).
    void SetEscapement(int escapement, int orientation);
    int Weight() const { return FLog.lfWeight; }
    uint8_t Quality() const { return FLog.lfQuality; }
    void SetQuality(uint8_t v);
    const TLogFont& LogFont() const { return FLog; }
    // Replaces every attribute except the colour and the resolution.
    void SetLogFont(const TLogFont& lf);
    void Assign(const TFont& src); // everything, the resolution included

    // The QFont to draw with on a device whose mapping has these scales (device pixels per
    // logical unit): its pixel size is the em height that lfHeight asks for.
    QFont ToQFont(double scaleX, double scaleY) const;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TFont>& p) {
        p.Int("Charset", &TFont::Charset, &TFont::SetCharset).Default(DEFAULT_CHARSET);
        p.Color("Color", &TFont::Color, &TFont::SetColor).Default(clWindowText);
        p.Int("Height", &TFont::Height, &TFont::SetHeight);
        p.Str("Name", &TFont::Name, &TFont::SetName);
        p.Enum("Pitch", FontPitchTypeInfo(), &TFont::Pitch, &TFont::SetPitch).Default(TFontPitch::fpDefault);
        p.Int("Size", &TFont::Size, &TFont::SetSize).Stored(false);
        p.Set("Style", FontStylesTypeInfo(), &TFont::Style, &TFont::SetStyle).Default(0);
    }
    TLogFont FLog;
    TColor FColor = clWindowText;
    int FPixelsPerInch;
};

// Character metrics as the text calls answer them, in logical units.
struct TTextMetric {
    int tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
    int tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0, tmOverhang = 0;
    bool tmItalic = false, tmUnderlined = false, tmStruckOut = false;
    uint8_t tmCharSet = 0, tmPitchAndFamily = 0;
    char32_t tmFirstChar = 0x20, tmLastChar = 0xFFFF, tmDefaultChar = 0x30FB, tmBreakChar = 0x20;
};
// Widths of one character: A (space before the ink), B (ink), C (space after); logical units.
struct TABC {
    int abcA = 0;
    int abcB = 0;
    int abcC = 0;
};

// ---------------------------------------------------------------------------------------------
// The canvas.

class TCanvas : public TObject {
public:
    TCanvas();
    // Drawing on an image; the canvas paints straight into its pixels. The image must outlive
    // the canvas (or be detached with SetImage(nullptr)) and must not be resized, converted or
    // copied into while the canvas is painting; ReleaseHandle ends painting.
    explicit TCanvas(QImage* image);
    // Drawing on any other device (a printer's PDF writer, a widget during its paint event).
    explicit TCanvas(QPaintDevice* device);
    // Drawing through a painter that someone else began (a widget's paint event).
    explicit TCanvas(QPainter* painter);
    ~TCanvas() override;

    // A new target; the device state starts afresh.
    void SetImage(QImage* image);
    void SetDevice(QPaintDevice* device);
    void SetPainter(QPainter* painter);
    // Another image as the target, keeping the device state (a bitmap selected into a context).
    void SelectImage(QImage* image);
    QImage* Image() const { return FImage; }
    QPaintDevice* Device() const { return FDevice; }
    virtual bool HandleAllocated() const { return FDevice != nullptr || FExternal != nullptr; }
    // The canvas as a device context, created first when a subclass makes it on demand.
    HDC Handle() {
        RequireHandle();
        return this;
    }
    // Ends the painter the canvas holds on its device (the device state is kept). Call before
    // the target image is changed, copied or read by other means.
    void ReleaseHandle();
    // Deselects the tools (nothing to do here; kept for callers that refresh a canvas).
    void Refresh() {}
    // Forgets the device state: mapping, clip, path and the ROP/text state back to defaults.
    void ResetState();

    // Serialises drawing from several threads (the canvas itself is not thread-safe).
    void Lock() {
        FLock.lock();
        ++FLockCount;
    }
    bool TryLock();
    void Unlock() {
        --FLockCount;
        FLock.unlock();
    }
    int LockCount() const { return FLockCount; }

    // Fired around every drawing call (a bitmap uses them to track changes of its pixels).
    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

    // Tools. The pen's mode, the font's colour and the brush's colour and style go to the
    // device state (ROP2, text colour, background colour and mode) whenever the tool changes.
    TPen* Pen() { return &FPen; }
    TBrush* Brush() { return &FBrush; }
    TFont* Font() { return &FFont; }
    void SetPen(const TPen& v) { FPen.Assign(v); }
    void SetBrush(const TBrush& v) { FBrush.Assign(v); }
    void SetFont(const TFont& v) { FFont.Assign(v); }
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode v) { FCopyMode = v; }

    // Device information. Resolution and technology come from the device and may be overridden
    // (a print band answers the printer's resolution and DT_RASPRINTER).
    int GetDeviceCaps(int index) const;
    void SetDeviceCaps(int index, int value);
    // Size of the device in pixels.
    TSize DeviceSize() const;

    // Device-context state.
    TColor TextColor() const { return FState.TextColor; }
    TColor SetTextColor(TColor c); // answer: previous
    TColor BkColor() const { return FState.BkColor; }
    TColor SetBkColor(TColor c);
    int BkMode() const { return FState.BkMode; }
    int SetBkMode(int mode);
    int ROP2() const { return FState.Rop2; }
    int SetROP2(int rop2);
    int PolyFillMode() const { return FState.PolyFillMode; }
    int SetPolyFillMode(int mode);
    int StretchBltMode() const { return FState.StretchMode; }
    int SetStretchBltMode(int mode);
    uint32_t TextAlign() const { return FState.TextAlign; }
    uint32_t SetTextAlign(uint32_t align);
    int TextCharacterExtra() const { return FState.CharExtra; }
    int SetTextCharacterExtra(int extra);
    int ArcDirection() const { return FState.ArcDirection; }
    int SetArcDirection(int dir);
    // Brush origin in device pixels (hatches and patterns are anchored there).
    TPoint BrushOrigin() const { return FState.BrushOrg; }
    void SetBrushOrigin(TPoint p) { FState.BrushOrg = p; }

    // Saving and restoring the device state (mapping, clip, colours, modes, current position,
    // but not the tools). SaveDC answers the new level; RestoreDC(n) goes back to level n, or
    // for negative n to the level -n steps back; false when there is no such level.
    int SaveDC();
    bool RestoreDC(int level);

    // Mapping. device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg.
    int MapMode() const { return FState.MapMode; }
    int SetMapMode(int mode); // answers the previous mode
    TPoint WindowOrg() const { return FState.WindowOrg; }
    TPoint ViewportOrg() const { return FState.ViewportOrg; }
    TSize WindowExt() const { return FState.WindowExt; }
    TSize ViewportExt() const { return FState.ViewportExt; }
    TPoint SetWindowOrg(int x, int y); // answers the previous value
    TPoint SetViewportOrg(int x, int y);
    TPoint OffsetWindowOrg(int dx, int dy);
    TPoint OffsetViewportOrg(int dx, int dy);
    // Extents are ignored (false) unless the mode is MM_ISOTROPIC or MM_ANISOTROPIC, and refused
    // when zero.
    bool SetWindowExt(int cx, int cy, TSize* old = nullptr);
    bool SetViewportExt(int cx, int cy, TSize* old = nullptr);
    void LPtoDP(TPoint* pts, int count) const;
    void DPtoLP(TPoint* pts, int count) const;
    TPoint LPtoDP(TPoint p) const;
    TPoint DPtoLP(TPoint p) const;
    TRect LPtoDP(const TRect& r) const;
    TRect DPtoLP(const TRect& r) const;
    // Device units per logical unit along x and y (signed).
    double ScaleX() const;
    double ScaleY() const;
    // The logical-to-device transform as a QTransform.
    QTransform LogicalToDevice() const;

    // Clipping in device space. A canvas without a clip region draws on the whole device.
    // SelectClipRgn(nullptr) removes the clip; the region is copied.
    int SelectClipRgn(const TRegion* rgn);
    int ExtSelectClipRgn(const TRegion* rgn, int mode);
    int IntersectClipRect(int l, int t, int r, int b); // logical
    int ExcludeClipRect(int l, int t, int r, int b);   // logical
    int OffsetClipRgn(int dx, int dy);                 // logical
    // 1 with a copy of the clip region in rgn (device), 0 when there is none.
    int GetClipRgn(TRegion& rgn) const;
    bool HasClip() const { return FState.HasClip; }
    // The smallest logical rectangle around the visible area (answers the region kind).
    int GetClipBox(TRect& r) const;
    TRect ClipRect() const;
    bool PtVisible(int x, int y) const;
    bool RectVisible(const TRect& r) const;

    // Paths. Between BeginPath and EndPath drawing calls add figures to the path (in device
    // coordinates) instead of drawing. FillPath, StrokePath, StrokeAndFillPath, SelectClipPath and
    // PathToRegion consume the path.
    bool BeginPath();
    bool EndPath();
    bool AbortPath();
    bool CloseFigure();
    bool FlattenPath();
    bool WidenPath(); // with the current pen
    bool FillPath();
    bool StrokePath();
    bool StrokeAndFillPath();
    bool SelectClipPath(int mode);
    TRegion PathToRegion();
    // The closed path in logical coordinates; answers the point count (-1 when there is none).
    int GetPath(std::vector<TPoint>& pts, std::vector<uint8_t>& types) const;
    bool InPath() const { return FPathOpen; }
    // The recorded path (device coordinates).
    const TGdiPath& Path() const { return FPath; }
    void SetPath(const TGdiPath& path); // replaces the path (closed) with a device-space path

    // Lines and shapes (logical coordinates; right and bottom exclusive as in GDI).
    TPoint PenPos() const { return FState.CurPos; }
    void SetPenPos(TPoint p) { FState.CurPos = p; }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const TPoint* pts, int count);
    void Polyline(const std::vector<TPoint>& pts) { Polyline(pts.data(), static_cast<int>(pts.size())); }
    void PolylineTo(const TPoint* pts, int count);
    // Several polylines in one call, counts[i] points each (at least 2).
    void PolyPolyline(const TPoint* pts, const int* counts, int lines);
    void Polygon(const TPoint* pts, int count);
    void Polygon(const std::vector<TPoint>& pts) { Polygon(pts.data(), static_cast<int>(pts.size())); }
    // Several closed polygons filled as one shape (the fill mode decides the holes).
    void PolyPolygon(const TPoint* pts, const int* counts, int polygons);
    // Cubic Bézier segments: 1 + 3n points (PolyBezier) or 3n points from the pen position.
    void PolyBezier(const TPoint* pts, int count);
    void PolyBezierTo(const TPoint* pts, int count);
    void Rectangle(int l, int t, int r, int b);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int l, int t, int r, int b);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int l, int t, int r, int b, int w, int h);
    // Arcs of the ellipse in (l,t,r,b) from the radial through (x3,y3) to the one through (x4,y4),
    // in the arc direction (counter-clockwise by default).
    void Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void ArcTo(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4);

    // Fills that use the brush only (no pen, no ROP2).
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void FillRgn(const TRegion& rgn, const TBrush& brush); // device region
    void FrameRgn(const TRegion& rgn, const TBrush& brush, int w, int h);
    void InvertRgn(const TRegion& rgn);
    void InvertRect(const TRect& r);
    // The dotted XOR frame of a focused item (drawing it twice removes it).
    void DrawFocusRect(const TRect& r);

    // Text. TextOut draws with the text colour, the background mode and colour, the text
    // alignment, and moves the pen position to the end of the text (as the class library's
    // canvas does).
    void TextOut(int x, int y, const std::string& text);
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    // dx: optional advances per character (code point), logical units.
    bool ExtTextOut(int x, int y, uint32_t options, const TRect* rect, const std::string& text,
                    const int* dx = nullptr);
    // Answers the height of the text (logical); with DT_CALCRECT r is set to the text's extent.
    int DrawText(const std::string& text, TRect& r, uint32_t flags);
    TSize TextExtent(const std::string& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }
    TSize GetTextExtentPoint32(const std::string& text) { return TextExtent(text); }
    TTextMetric GetTextMetrics();
    // False when the font has no glyph for the character.
    bool GetCharABCWidths(char32_t ch, TABC& abc);
    // The QFont that text is drawn with (device pixel size).
    QFont DeviceFont();

    // Pixels (logical coordinates). clNone-like 0xFFFFFFFF (CLR_INVALID) outside the device or
    // clip, or on devices that cannot be read.
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor c);

    // Block transfers (logical rectangles; the source rectangle is in the source's logical
    // coordinates). Monochrome sources paint 0 bits in the text colour and 1 bits in the
    // background colour; monochrome targets take pixels of the background colour as 1.
    bool BitBlt(int x, int y, int w, int h, TCanvas* src, int sx, int sy, uint32_t rop);
    bool StretchBlt(int x, int y, int w, int h, TCanvas* src, int sx, int sy, int sw, int sh, uint32_t rop);
    // The same from an image in its own pixel coordinates.
    bool BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, uint32_t rop);
    bool StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh,
                    uint32_t rop);
    // Pattern-only raster operations (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS...).
    bool PatBlt(int x, int y, int w, int h, uint32_t rop);
    // Stretches a source canvas's rectangle into Dest with the copy mode.
    void CopyRect(const TRect& dest, TCanvas* src, const TRect& source);
    // Pictures (implemented with the picture classes in Graphic.cpp).
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& r, TGraphic* graphic);

    // Runs fn with the painter of the device in device coordinates, with the clip applied and
    // the change events fired. For drawing that the calls above do not cover (gradients,
    // anti-aliased images); raster operations do not apply.
    void PaintDirect(const std::function<void(QPainter&)>& fn);
    // Whether the canvas paints straight into the pixels of an image, one device pixel to one
    // image pixel: there, pixels made beforehand and copied in with PaintDirect come out as if
    // drawn in place.
    bool PaintsPixels() const;
    // The pen's width in device pixels (at least 1).
    int DevicePenWidth() const;
    // Draws characters from the glyph runs of Runs, shared with other canvases (null: runs of
    // its own again).
    void ShareGlyphRuns(std::shared_ptr<TGlyphRunCache> Runs);

protected:
    // Called before drawing and measuring when HandleAllocated is false: subclasses that make
    // their context on demand (memory canvases) create it here.
    virtual void CreateHandle() {}
    void RequireHandle() {
        if (!HandleAllocated()) CreateHandle();
    }

private:
    struct State {
        int MapMode = MM_TEXT;
        TPoint WindowOrg{0, 0}, ViewportOrg{0, 0};
        TSize WindowExt{1, 1}, ViewportExt{1, 1};
        bool HasClip = false;
        QRegion Clip;
        TColor TextColor = 0;
        TColor BkColor = 0xFFFFFF;
        int BkMode = OPAQUE;
        int Rop2 = R2_COPYPEN;
        int PolyFillMode = ALTERNATE;
        int StretchMode = BLACKONWHITE;
        uint32_t TextAlign = 0;
        int CharExtra = 0;
        int ArcDirection = AD_COUNTERCLOCKWISE;
        TPoint BrushOrg{0, 0};
        TPoint CurPos{0, 0};
    };
    void Init();
    void ToolChanged(int which);
    void Changing();
    void Changed();
    QPainter* ActivePainter();
    void FlushPainter();
    QRect DeviceRect() const;
    QRegion VisibleRegion() const;
    QPointF Dev(int x, int y) const;
    QPointF DevStroke(int x, int y) const; // where a stroke through the pixel at (x, y) runs
    QPen DevicePen(const TPen& pen, bool forPath) const;
    QBrush DeviceBrush(const TBrush& brush) const;
    int ClipKind() const;
    void ApplyClip(QPainter& p, const QPoint& offset) const;
    // Draws the shape (device-space stroke and fill paths) with the current pen, brush and ROP2.
    void DrawShape(const QPainterPath* fill, const QPainterPath* stroke, bool squareCorners = false);
    QRectF StrokeRect(const QRect& devRect) const;
    QRect ShapeDeviceRect(int l, int t, int r, int b) const;
    void Render(const QRect& bounds, int rop2, const std::function<void(QPainter&)>& fn);
    void MergeLayer(const QImage& layer, const QPoint& at, int rop2, const QRegion& visible);
    void AddShapeToPath(const QPainterPath& shape);
    QPainterPath ArcPath(int l, int t, int r, int b, int x3, int y3, int x4, int y4, int kind,
                         bool stroke) const;
    // Answers the run's width in logical units, as MeasureRun measures it.
    int DrawTextRun(int x, int y, const std::u32string& text, const int* dx, uint32_t options,
                    const TRect* rect);
    int MeasureRun(const std::u32string& text);
    // The device font of the canvas font with its ascent and descent, worked out again only
    // when the font, the mapping or the face resolver changed.
    const canvas_internal::TDeviceFont& DeviceFontOf();
    bool Blt(QRect dst, const QImage* src, QRect srcRect, uint32_t rop);

    QImage* FImage = nullptr;
    QPaintDevice* FDevice = nullptr;
    QPainter* FExternal = nullptr;
    QTransform FExternalBase;
    std::unique_ptr<QPainter> FPainter;
    State FState;
    std::vector<State> FSaved;
    TPen FPen;
    TBrush FBrush;
    TFont FFont;
    TCopyMode FCopyMode = SRCCOPY;
    TGdiPath FPath;
    bool FPathOpen = false;
    bool FPathClosed = false;
    std::vector<std::pair<int, int>> FCaps;
    std::recursive_mutex FLock;
    int FLockCount = 0;
    std::unique_ptr<canvas_internal::TTextCache> FTextCache;
};

// ---------------------------------------------------------------------------------------------
// The handle-style calls, for code that works on a device context.
inline int SaveDC(HDC dc) {
    return dc->SaveDC();
}
inline bool RestoreDC(HDC dc, int level) {
    return dc->RestoreDC(level);
}
inline int SetMapMode(HDC dc, int mode) {
    return dc->SetMapMode(mode);
}
inline int GetMapMode(HDC dc) {
    return dc->MapMode();
}
inline bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* old) {
    TPoint o = dc->SetWindowOrg(x, y);
    if (old) *old = o;
    return true;
}
inline bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old) {
    TPoint o = dc->SetViewportOrg(x, y);
    if (old) *old = o;
    return true;
}
inline bool SetWindowExtEx(HDC dc, int cx, int cy, TSize* old) {
    return dc->SetWindowExt(cx, cy, old);
}
inline bool SetViewportExtEx(HDC dc, int cx, int cy, TSize* old) {
    return dc->SetViewportExt(cx, cy, old);
}
inline bool GetWindowOrgEx(HDC dc, TPoint* p) {
    *p = dc->WindowOrg();
    return true;
}
inline bool GetViewportOrgEx(HDC dc, TPoint* p) {
    *p = dc->ViewportOrg();
    return true;
}
inline bool GetWindowExtEx(HDC dc, TSize* s) {
    *s = dc->WindowExt();
    return true;
}
inline bool GetViewportExtEx(HDC dc, TSize* s) {
    *s = dc->ViewportExt();
    return true;
}
inline bool LPtoDP(HDC dc, TPoint* pts, int n) {
    dc->LPtoDP(pts, n);
    return true;
}
inline bool DPtoLP(HDC dc, TPoint* pts, int n) {
    dc->DPtoLP(pts, n);
    return true;
}
inline int SelectClipRgn(HDC dc, const TRegion* rgn) {
    return dc->SelectClipRgn(rgn);
}
inline int ExtSelectClipRgn(HDC dc, const TRegion* rgn, int mode) {
    return dc->ExtSelectClipRgn(rgn, mode);
}
inline int GetClipRgn(HDC dc, TRegion& rgn) {
    return dc->GetClipRgn(rgn);
}
inline int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
    return dc->IntersectClipRect(l, t, r, b);
}
inline int ExcludeClipRect(HDC dc, int l, int t, int r, int b) {
    return dc->ExcludeClipRect(l, t, r, b);
}
inline int GetClipBox(HDC dc, TRect* r) {
    return dc->GetClipBox(*r);
}
inline int SetROP2(HDC dc, int rop2) {
    return dc->SetROP2(rop2);
}
inline int SetBkMode(HDC dc, int mode) {
    return dc->SetBkMode(mode);
}
inline TColor SetBkColor(HDC dc, TColor c) {
    return dc->SetBkColor(c);
}
inline TColor SetTextColor(HDC dc, TColor c) {
    return dc->SetTextColor(c);
}
inline int SetPolyFillMode(HDC dc, int mode) {
    return dc->SetPolyFillMode(mode);
}
inline int SetStretchBltMode(HDC dc, int mode) {
    return dc->SetStretchBltMode(mode);
}
inline int GetDeviceCaps(HDC dc, int index) {
    return dc->GetDeviceCaps(index);
}
inline bool BeginPath(HDC dc) {
    return dc->BeginPath();
}
inline bool EndPath(HDC dc) {
    return dc->EndPath();
}
inline bool AbortPath(HDC dc) {
    return dc->AbortPath();
}
inline bool CloseFigure(HDC dc) {
    return dc->CloseFigure();
}
inline bool WidenPath(HDC dc) {
    return dc->WidenPath();
}
inline bool FlattenPath(HDC dc) {
    return dc->FlattenPath();
}
inline bool FillPath(HDC dc) {
    return dc->FillPath();
}
inline bool StrokePath(HDC dc) {
    return dc->StrokePath();
}
inline bool StrokeAndFillPath(HDC dc) {
    return dc->StrokeAndFillPath();
}
inline bool SelectClipPath(HDC dc, int mode) {
    return dc->SelectClipPath(mode);
}
inline TRegion PathToRegion(HDC dc) {
    return dc->PathToRegion();
}
inline bool PatBlt(HDC dc, int x, int y, int w, int h, uint32_t rop) {
    return dc->PatBlt(x, y, w, h, rop);
}
inline bool BitBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop) {
    return dc->BitBlt(x, y, w, h, src, sx, sy, rop);
}
inline bool StretchBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                       uint32_t rop) {
    return dc->StretchBlt(x, y, w, h, src, sx, sy, sw, sh, rop);
}
inline bool InvertRect(HDC dc, const TRect& r) {
    dc->InvertRect(r);
    return true;
}

} // namespace pemtrix
