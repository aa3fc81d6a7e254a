/*
 * Emulates a Windows-style device context on top of QPainter. Pens, brushes and fonts report each
 * change through a callback, and ToolChanged copies the relevant settings into FState, which also
 * holds mapping, clipping and raster operation. A shape is first mapped from logical units to
 * whole device pixels, then turned into Qt pens and brushes, and finally handed to Render. Render
 * either paints straight on the device or draws into a temporary layer that is merged by raster
 * operation. The canvas keeps its own painter open between calls, so FlushPainter has to run
 * before the target changes or its pixels are touched by other means.
 */
#include "platform/graphics/Canvas.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/graphics/CanvasInternal.h"

namespace pemtrix {

using namespace canvas_internal;

// ---------------------------------------------------------------------------------------------
// Process-wide settings.

namespace {
// Atomic, so one thread may set the value while another reads it without a data race.
std::atomic<int> gScreenDpi{96};
} // namespace

int ScreenPixelsPerInch() {
    return gScreenDpi.load();
}
void SetScreenPixelsPerInch(int dpi) {
    // Zero and negative values fall back to 96, which keeps the stored resolution positive.
    gScreenDpi.store(dpi > 0 ? dpi : 96);
}

// ---------------------------------------------------------------------------------------------
// Tools.

void TGraphicsObject::Changed() {
    // The owner runs first, so a canvas has already updated its state when the OnChange handler
    // looks at it.
    if (FOwnerChanged) FOwnerChanged();
    if (OnChange) OnChange(this);
}

const TTypeInfo* PenStyleTypeInfo() {
    // The function-local static is initialised on the first call and the same pointer is returned
    // afterwards. The other type-info functions below work the same way.
    static const TTypeInfo* t =
        EnumTypeInfo("TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                                   "psInsideFrame", "psUserStyle", "psAlternate"});
    return t;
}
const TTypeInfo* PenModeTypeInfo() {
    static const TTypeInfo* t =
        EnumTypeInfo("TPenMode", {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
                                  "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge",
                                  "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"});
    return t;
}
const TTypeInfo* BrushStyleTypeInfo() {
    static const TTypeInfo* t =
        EnumTypeInfo("TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                     "bsBDiagonal", "bsCross", "bsDiagCross"});
    return t;
}
const TTypeInfo* FontPitchTypeInfo() {
    static const TTypeInfo* t = EnumTypeInfo("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
    return t;
}
const TTypeInfo* FontStylesTypeInfo() {
    static const TTypeInfo* t = SetTypeInfo(
        "TFontStyles", EnumTypeInfo("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}));
    return t;
}

void TPen::AssignTo(TPersistent* dest) {
    // The run-time type of the destination decides: another pen takes the typed copy, anything
    // else is left to the base class.
    if (auto* p = dynamic_cast<TPen*>(dest))
        p->Assign(*this);
    else
        TGraphicsObject::AssignTo(dest);
}
void TBrush::AssignTo(TPersistent* dest) {
    if (auto* p = dynamic_cast<TBrush*>(dest))
        p->Assign(*this);
    else
        TGraphicsObject::AssignTo(dest);
}
void TFont::AssignTo(TPersistent* dest) {
    if (auto* p = dynamic_cast<TFont*>(dest))
        p->Assign(*this);
    else
        TGraphicsObject::AssignTo(dest);
}

int PenModeToRop2(TPenMode mode) {
    // Indexed by the enum's ordinal, so the entries must stay in the order in which TPenMode
    // declares its values, and mode must be one of these sixteen.
    static const int table[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    return table[static_cast<int>(mode)];
}

TPenMode Rop2ToPenMode(int rop2) {
    // Inverts the table by searching it, so both directions share one source. R2_XORPEN, for
    // example, is found at index 14. A code that is not in the table yields pmCopy.
    for (int i = 0; i < 16; ++i)
        if (PenModeToRop2(static_cast<TPenMode>(i)) == rop2) return static_cast<TPenMode>(i);
    return TPenMode::pmCopy;
}

void TPen::SetColor(TColor v) {
    // An unchanged value sends no notification. That matters beyond speed: a notification makes
    // the canvas reload its raster operation from the pen, which would override one chosen with
    // SetROP2.
    if (v == FColor) return;
    FColor = v;
    Changed();
}
void TPen::SetWidth(int v) {
    // Clamped before the comparison, so a negative width given to a pen of width 0 counts as no
    // change.
    if (v < 0) v = 0;
    if (v == FWidth) return;
    FWidth = v;
    Changed();
}
void TPen::SetStyle(TPenStyle v) {
    if (v == FStyle) return;
    FStyle = v;
    Changed();
}
void TPen::SetMode(TPenMode v) {
    if (v == FMode) return;
    FMode = v;
    Changed();
}
// Decodes the packed style flags into separate fields and sends a single notification at the end,
// so listeners do not see a half-updated pen. The pen mode is not part of the flags and stays as
// it was.
void TPen::SetExtStyle(uint32_t flags, int width, TColor color, std::vector<int> userDashes) {
    FGeometric = (flags & PS_TYPE_MASK) == PS_GEOMETRIC;
    switch (flags & PS_STYLE_MASK) {
    case PS_DASH:
        FStyle = TPenStyle::psDash;
        break;
    case PS_DOT:
        FStyle = TPenStyle::psDot;
        break;
    case PS_DASHDOT:
        FStyle = TPenStyle::psDashDot;
        break;
    case PS_DASHDOTDOT:
        FStyle = TPenStyle::psDashDotDot;
        break;
    case PS_NULL:
        FStyle = TPenStyle::psClear;
        break;
    case PS_INSIDEFRAME:
        FStyle = TPenStyle::psInsideFrame;
        break;
    case PS_USERSTYLE:
        FStyle = TPenStyle::psUserStyle;
        break;
    case PS_ALTERNATE:
        FStyle = TPenStyle::psAlternate;
        break;
    // Solid is the fallback as well as the plain case, so an unrecognised style value still gives
    // a visible pen.
    default:
        FStyle = TPenStyle::psSolid;
        break;
    }
    switch (flags & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
        FEndCap = TPenEndCap::pecSquare;
        break;
    case PS_ENDCAP_FLAT:
        FEndCap = TPenEndCap::pecFlat;
        break;
    default:
        FEndCap = TPenEndCap::pecRound;
        break;
    }
    switch (flags & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
        FJoin = TPenJoin::pjBevel;
        break;
    case PS_JOIN_MITER:
        FJoin = TPenJoin::pjMiter;
        break;
    default:
        FJoin = TPenJoin::pjRound;
        break;
    }
    // A cosmetic pen is one pixel wide whatever the width says.
    FWidth = FGeometric ? std::max(0, width) : 1;
    FColor = color;
    FUserDashes = std::move(userDashes);
    Changed();
}
// Drops the extended attributes and returns to a plain pen, keeping colour, width and mode. A pen
// that is already cosmetic with round caps and joins is left alone and sends no notification.
void TPen::SetCosmetic() {
    if (!FGeometric && FEndCap == TPenEndCap::pecRound && FJoin == TPenJoin::pjRound) return;
    FGeometric = false;
    FEndCap = TPenEndCap::pecRound;
    FJoin = TPenJoin::pjRound;
    FUserDashes.clear();
    // These two styles come from SetExtStyle and the dash list has just been cleared, so the pen
    // becomes solid.
    if (FStyle == TPenStyle::psUserStyle || FStyle == TPenStyle::psAlternate) FStyle = TPenStyle::psSolid;
    Changed();
}
void TPen::Assign(const TPen& src) {
    // Self-assignment is not a change and must not notify. Below, only drawing attributes are
    // copied; the callbacks stay with the destination, so a canvas pen remains tied to its canvas.
    if (&src == this) return;
    FColor = src.FColor;
    FWidth = src.FWidth;
    FStyle = src.FStyle;
    FMode = src.FMode;
    FGeometric = src.FGeometric;
    FEndCap = src.FEndCap;
    FJoin = src.FJoin;
    FUserDashes = src.FUserDashes;
    Changed();
}

void TBrush::SetColor(TColor v) {
    // A pattern takes precedence over the colour when painting, so setting even the same colour
    // has to go on and remove the pattern.
    if (v == FColor && FPattern.isNull()) return;
    FColor = v;
    FPattern = QImage();
    // A clear brush paints nothing, so giving it a new colour also makes it visible.
    if (FStyle == TBrushStyle::bsClear) FStyle = TBrushStyle::bsSolid;
    Changed();
}
void TBrush::SetStyle(TBrushStyle v) {
    // As with the colour, the same style is a real change while a pattern is set, because the
    // pattern has to go.
    if (v == FStyle && FPattern.isNull()) return;
    FStyle = v;
    FPattern = QImage();
    Changed();
}
void TBrush::SetPattern(const QImage& image) {
    FPattern = image;
    // A real pattern also resets the style to solid, which is what remains if the pattern is
    // removed later. A null image removes the pattern and keeps the current style.
    if (!image.isNull()) FStyle = TBrushStyle::bsSolid;
    Changed();
}
void TBrush::Assign(const TBrush& src) {
    if (&src == this) return;
    FColor = src.FColor;
    FStyle = src.FStyle;
    FPattern = src.FPattern;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// Raster operations of the painter and hatch patterns.

namespace {

// Maps each binary raster operation to the matching Qt mode. MASK means AND and MERGE means OR;
// the place of NOT tells which operand is inverted, so R2_MASKNOTPEN is (NOT pen) AND destination
// while R2_MASKPENNOT is pen AND (NOT destination).
QPainter::CompositionMode Rop2Composition(int rop2) {
    switch (rop2) {
    case R2_BLACK:
        return QPainter::RasterOp_ClearDestination;
    case R2_WHITE:
        return QPainter::RasterOp_SetDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    case R2_NOTCOPYPEN:
        return QPainter::RasterOp_NotSource;
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MASKPEN:
        return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN:
        return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTMASKPEN:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_NOTMERGEPEN:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN:
        return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MASKPENNOT:
        return QPainter::RasterOp_SourceAndNotDestination;
    case R2_MERGENOTPEN:
        return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT:
        return QPainter::RasterOp_SourceOrNotDestination;
    // R2_COPYPEN ends up here as ordinary painting. Render returns before this point for R2_NOP,
    // so that code needs no case.
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Builds one 8 by 8 tile that repeats without a seam. A gap value of 0 is fully transparent in
// this format and lets the destination show through.
QImage HatchImage(TBrushStyle style, QRgb line, QRgb gap) {
    QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (style) {
            case TBrushStyle::bsHorizontal:
                on = y == 0;
                break;
            case TBrushStyle::bsVertical:
                on = x == 0;
                break;
            case TBrushStyle::bsFDiagonal:
                // Runs from the top left to the bottom right corner of the tile.
                on = x == y;
                break;
            case TBrushStyle::bsBDiagonal:
                // Runs the other way, from (0,7) up to (7,0), so it meets the next tile's line at
                // the corner.
                on = x + y == 7;
                break;
            case TBrushStyle::bsCross:
                on = x == 0 || y == 0;
                break;
            case TBrushStyle::bsDiagCross:
                on = x == y || x + y == 7;
                break;
            default:
                break;
            }
            img.setPixel(x, y, on ? line : gap);
        }
    return img;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and device.

TCanvas::TCanvas() {
    Init();
}
TCanvas::TCanvas(QImage* image) {
    Init();
    SetImage(image);
}
TCanvas::TCanvas(QPaintDevice* device) {
    Init();
    SetDevice(device);
}
TCanvas::TCanvas(QPainter* painter) {
    Init();
    SetPainter(painter);
}
TCanvas::~TCanvas() {
    // The callbacks capture this canvas, so they are detached before its members are destroyed.
    // The flush then ends the canvas's own painter; an external painter is not touched.
    FPen.FOwnerChanged = nullptr;
    FBrush.FOwnerChanged = nullptr;
    FFont.FOwnerChanged = nullptr;
    FlushPainter();
}

void TCanvas::Init() {
    // The callbacks pass 0 for the pen, 1 for the brush and 2 for the font, matching the cases in
    // ToolChanged.
    FPen.FOwnerChanged = [this] { ToolChanged(0); };
    FBrush.FOwnerChanged = [this] { ToolChanged(1); };
    FFont.FOwnerChanged = [this] { ToolChanged(2); };
    ResetState();
}

// Copies a tool's settings into the device state. The last writer wins: a value set directly, such
// as by SetTextColor, holds until the corresponding tool next reports a change.
void TCanvas::ToolChanged(int which) {
    switch (which) {
    case 0:
        FState.Rop2 = PenModeToRop2(FPen.Mode());
        break;
    case 1:
        // As the class library realises brushes: a solid brush makes text backgrounds opaque in
        // its colour, any other brush makes them transparent.
        if (FBrush.Style() == TBrushStyle::bsSolid && !FBrush.HasPattern()) {
            FState.BkColor = FBrush.Color();
            FState.BkMode = OPAQUE;
        } else {
            // The background becomes the inverse of the brush colour, so 0x0000FF gives 0xFFFF00.
            // The mask removes the high byte that the inversion sets.
            FState.BkColor =
                static_cast<TColor>(~static_cast<uint32_t>(ColorToRGB(FBrush.Color())) & 0xFFFFFF);
            FState.BkMode = TRANSPARENT;
        }
        break;
    case 2:
        FState.TextColor = FFont.Color();
        break;
    }
}

void TCanvas::ResetState() {
    // Mapping, clip, saved levels and path return to their defaults, but the tools keep their
    // settings. The ToolChanged calls must therefore come after this line, to put the tools'
    // colours and raster operation back over the defaults.
    FState = State();
    FSaved.clear();
    FPath.Clear();
    FPathOpen = FPathClosed = false;
    ToolChanged(0);
    ToolChanged(1);
    ToolChanged(2);
}

void TCanvas::SetImage(QImage* image) {
    // Selecting an image this way starts with fresh state; calling SelectImage directly keeps
    // mapping, clip and saved levels.
    SelectImage(image);
    ResetState();
}

void TCanvas::SelectImage(QImage* image) {
    // The open painter still refers to the previous target, so it is ended before the pointers
    // change.
    FlushPainter();
    FImage = image;
    FDevice = image;
    FExternal = nullptr;
}
void TCanvas::SetDevice(QPaintDevice* device) {
    FlushPainter();
    FImage = nullptr;
    FDevice = device;
    FExternal = nullptr;
    // An image passed as a general device is also recorded as FImage, which lets raster operations
    // go through the pixel-merging route.
    if (device && device->devType() == QInternal::Image) FImage = static_cast<QImage*>(device);
    ResetState();
}
void TCanvas::SetPainter(QPainter* painter) {
    FlushPainter();
    FImage = nullptr;
    FDevice = nullptr;
    FExternal = painter;
    // The transform is captured once, at attachment. Render and PaintDirect put it back before
    // painting, so canvas device coordinates are relative to it, and later changes to the
    // painter's transform are not followed.
    if (painter) FExternalBase = painter->worldTransform();
    if (painter && painter->device() && painter->device()->devType() == QInternal::Image)
        FImage = static_cast<QImage*>(painter->device());
    ResetState();
}

void TCanvas::ReleaseHandle() {
    // Ends the painter but keeps the target selected, so the next call that paints opens a new
    // one.
    FlushPainter();
}

void TCanvas::FlushPainter() {
    if (FPainter) {
        // The painter must be ended before it is dropped so that pending output reaches the
        // device.
        if (FPainter->isActive()) FPainter->end();
        FPainter.reset();
    }
}

// Returns the painter to draw with, or null when painting is not possible. An external painter is
// used only while active; otherwise one is opened on first need and kept until FlushPainter.
QPainter* TCanvas::ActivePainter() {
    if (FExternal) return FExternal->isActive() ? FExternal : nullptr;
    if (!FDevice) return nullptr;
    if (FImage && !PaintableFormat(FImage->format())) return nullptr;
    if (!FPainter) {
        FPainter = std::make_unique<QPainter>();
        // Opening fails, for instance, when another painter is already active on the device. The
        // object is discarded so that a later call can try again.
        if (!FPainter->begin(FDevice)) {
            FPainter.reset();
            return nullptr;
        }
    }
    return FPainter.get();
}

bool TCanvas::TryLock() {
    if (!FLock.try_lock()) return false;
    // Counted only after the lock was obtained, so a failed attempt leaves the count as it was.
    ++FLockCount;
    return true;
}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}
void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

TSize TCanvas::DeviceSize() const {
    // -1 marks an override that is not set. Overrides replace the real size only when both width
    // and height are given; one alone is ignored here.
    int w = -1, h = -1;
    for (const auto& [i, v] : FCaps) {
        if (i == HORZRES) w = v;
        if (i == VERTRES) h = v;
    }
    if (w >= 0 && h >= 0) return TSize{w, h};
    if (FImage) return TSize{FImage->width(), FImage->height()};
    const QPaintDevice* d = FDevice ? FDevice : (FExternal ? FExternal->device() : nullptr);
    if (!d) return TSize{0, 0};
    return TSize{d->width(), d->height()};
}

QRect TCanvas::DeviceRect() const {
    // A recording has no edges: everything drawn is kept.
    const QPaintDevice* d = FDevice ? FDevice : (FExternal ? FExternal->device() : nullptr);
    // The rectangle for a recording is centred on the origin and spans -16777216 to 16777215 on
    // each axis, so negative coordinates are kept too.
    if (!FImage && d && d->devType() == QInternal::Picture)
        return QRect(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);
    const TSize s = DeviceSize();
    return QRect(0, 0, s.cx, s.cy);
}

int TCanvas::GetDeviceCaps(int index) const {
    // Values stored by SetDeviceCaps win over anything computed from the device.
    for (const auto& [i, v] : FCaps)
        if (i == index) return v;
    const QPaintDevice* d = FImage ? FImage : FDevice ? FDevice : (FExternal ? FExternal->device() : nullptr);
    const TSize s = DeviceSize();
    auto dpiX = [&] { return d ? d->logicalDpiX() : ScreenPixelsPerInch(); };
    auto dpiY = [&] { return d ? d->logicalDpiY() : ScreenPixelsPerInch(); };
    switch (index) {
    case TECHNOLOGY: {
        if (d && (d->devType() == QInternal::Printer || dynamic_cast<const QPagedPaintDevice*>(d)))
            return DT_RASPRINTER;
        return DT_RASDISPLAY;
    }
    case LOGPIXELSX:
        // Images report the process-wide resolution, not the one stored in the image, so metric
        // mapping modes scale alike on all of them.
        return FImage ? ScreenPixelsPerInch() : dpiX();
    case LOGPIXELSY:
        return FImage ? ScreenPixelsPerInch() : dpiY();
    case HORZRES:
    case PHYSICALWIDTH:
        return s.cx;
    case VERTRES:
    case PHYSICALHEIGHT:
        return s.cy;
    case HORZSIZE:
        // Millimetres from pixels: 1920 pixels at 96 per inch give 1920 * 254 / 960 = 508. The
        // resolution is fetched through GetDeviceCaps so that an override counts here as well, and
        // the lower limit of 1 prevents division by zero.
        return MulDiv(s.cx, 254, std::max(1, GetDeviceCaps(LOGPIXELSX)) * 10);
    case VERTSIZE:
        return MulDiv(s.cy, 254, std::max(1, GetDeviceCaps(LOGPIXELSY)) * 10);
    case BITSPIXEL:
        return FImage ? FImage->depth() : (d ? d->depth() : 32);
    case PLANES:
        return 1;
    case NUMCOLORS:
        // A palette size exists only for images of up to 8 bits per pixel: 2 for 1 bit, 256 for 8
        // bits. Deeper images and other devices report -1.
        return FImage && FImage->depth() <= 8 ? (1 << FImage->depth()) : -1;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
        return 0;
    default:
        return 0;
    }
}

void TCanvas::SetDeviceCaps(int index, int value) {
    // Replaces an existing entry, so an index occurs at most once and the lookups can stop at the
    // first match.
    for (auto& [i, v] : FCaps)
        if (i == index) {
            v = value;
            return;
        }
    FCaps.emplace_back(index, value);
}

// ---------------------------------------------------------------------------------------------
// Device-context state.

TColor TCanvas::SetTextColor(TColor c) {
    // Like the setters below, returns the previous value so the caller can put it back. Only the
    // state changes; the font object keeps its own colour.
    return std::exchange(FState.TextColor, c);
}
TColor TCanvas::SetBkColor(TColor c) {
    return std::exchange(FState.BkColor, c);
}
int TCanvas::SetBkMode(int mode) {
    // An unknown mode is refused with 0 and changes nothing. The other range-checked setters
    // follow the same convention.
    if (mode != OPAQUE && mode != TRANSPARENT) return 0;
    return std::exchange(FState.BkMode, mode);
}
int TCanvas::SetROP2(int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return std::exchange(FState.Rop2, rop2);
}
int TCanvas::SetPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(FState.PolyFillMode, mode);
}
int TCanvas::SetStretchBltMode(int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(FState.StretchMode, mode);
}
uint32_t TCanvas::SetTextAlign(uint32_t align) {
    return std::exchange(FState.TextAlign, align);
}
int TCanvas::SetTextCharacterExtra(int extra) {
    return std::exchange(FState.CharExtra, extra);
}
int TCanvas::SetArcDirection(int dir) {
    if (dir != AD_CLOCKWISE && dir != AD_COUNTERCLOCKWISE) return 0;
    return std::exchange(FState.ArcDirection, dir);
}

int TCanvas::SaveDC() {
    // Saves the state record alone; the pen, brush and font objects are not included. The result
    // is the 1-based level that RestoreDC accepts.
    FSaved.push_back(FState);
    return static_cast<int>(FSaved.size());
}

bool TCanvas::RestoreDC(int level) {
    const int n = static_cast<int>(FSaved.size());
    // A positive level is absolute, a negative one counts back from the newest. With three saved
    // states, -1 selects index 2 and 1 selects index 0.
    const int target = level < 0 ? n + level : level - 1;
    if (level == 0 || target < 0 || target >= n) return false;
    FState = FSaved[static_cast<size_t>(target)];
    // Removes the restored entry and everything saved after it, so a level can be restored once.
    FSaved.resize(static_cast<size_t>(target));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mapping.

int TCanvas::SetMapMode(int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    const int old = FState.MapMode;
    // Has to be stored before the switch, because SetViewportExt refuses to act unless the current
    // mode is isotropic or anisotropic.
    FState.MapMode = mode;
    const int dx = std::max(1, GetDeviceCaps(LOGPIXELSX)), dy = std::max(1, GetDeviceCaps(LOGPIXELSY));
    auto metric = [&](int unitsPerInch) {
        // One inch of logical units covers one inch of pixels. In MM_LOMETRIC at 96 pixels per
        // inch, 254 units span 96 pixels. The negative height makes y grow upwards.
        FState.WindowExt = TSize{unitsPerInch, unitsPerInch};
        FState.ViewportExt = TSize{dx, -dy};
    };
    switch (mode) {
    case MM_TEXT:
        FState.WindowExt = TSize{1, 1};
        FState.ViewportExt = TSize{1, 1};
        break;
    case MM_LOMETRIC:
        metric(254);
        break;
    case MM_HIMETRIC:
        metric(2540);
        break;
    case MM_LOENGLISH:
        metric(100);
        break;
    case MM_HIENGLISH:
        metric(1000);
        break;
    case MM_TWIPS:
        metric(1440);
        break;
    case MM_ISOTROPIC:
        // Coming from either scalable mode the extents are left as they are; only a change from a
        // fixed mode needs them equalised.
        if (old != MM_ISOTROPIC && old != MM_ANISOTROPIC) {
            // Keeps the scale of the previous mode, made equal on both axes.
            SetViewportExt(FState.ViewportExt.cx, FState.ViewportExt.cy);
        }
        break;
    // MM_ANISOTROPIC takes over the extents of the previous mode until they are set explicitly.
    default:
        break;
    }
    return old;
}

TPoint TCanvas::SetWindowOrg(int x, int y) {
    return std::exchange(FState.WindowOrg, TPoint{x, y});
}
TPoint TCanvas::SetViewportOrg(int x, int y) {
    return std::exchange(FState.ViewportOrg, TPoint{x, y});
}
TPoint TCanvas::OffsetWindowOrg(int dx, int dy) {
    return SetWindowOrg(FState.WindowOrg.X + dx, FState.WindowOrg.Y + dy);
}
TPoint TCanvas::OffsetViewportOrg(int dx, int dy) {
    return SetViewportOrg(FState.ViewportOrg.X + dx, FState.ViewportOrg.Y + dy);
}

namespace {
// Makes the viewport extent give equal scales on both axes (the smaller one wins).
void Isotropic(TSize& w, TSize& v) {
    // Window 100 by 100 with viewport 200 by 100 gives scales 2 and 1, so the viewport width
    // shrinks to 100. Only the viewport changes. Its signs are kept, so axis directions survive,
    // and sizes stay at least 1 because DPtoLP divides by them.
    const double sx = std::abs(double(v.cx) / w.cx), sy = std::abs(double(v.cy) / w.cy);
    if (sx < sy) {
        const int m = std::max(1, std::abs(MulDiv(std::abs(v.cx), std::abs(w.cy), std::abs(w.cx))));
        v.cy = v.cy < 0 ? -m : m;
    } else if (sy < sx) {
        const int m = std::max(1, std::abs(MulDiv(std::abs(v.cy), std::abs(w.cx), std::abs(w.cy))));
        v.cx = v.cx < 0 ? -m : m;
    }
}
} // namespace

bool TCanvas::SetWindowExt(int cx, int cy, TSize* old) {
    // The old extent is delivered even when the call is then refused.
    if (old) *old = FState.WindowExt;
    if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) return false;
    // ScaleX and Dev divide by the window extent, so zero must not get into the state.
    if (cx == 0 || cy == 0) return false;
    FState.WindowExt = TSize{cx, cy};
    if (FState.MapMode == MM_ISOTROPIC) Isotropic(FState.WindowExt, FState.ViewportExt);
    return true;
}

bool TCanvas::SetViewportExt(int cx, int cy, TSize* old) {
    if (old) *old = FState.ViewportExt;
    if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) return false;
    // A zero viewport extent would make the mapping irreversible and DPtoLP divide by zero.
    if (cx == 0 || cy == 0) return false;
    FState.ViewportExt = TSize{cx, cy};
    if (FState.MapMode == MM_ISOTROPIC) Isotropic(FState.WindowExt, FState.ViewportExt);
    return true;
}

double TCanvas::ScaleX() const {
    return double(FState.ViewportExt.cx) / FState.WindowExt.cx;
}
double TCanvas::ScaleY() const {
    return double(FState.ViewportExt.cy) / FState.WindowExt.cy;
}

// The same mapping as Dev, but without rounding. With scale 2, window origin 10 and viewport
// origin 5 the shift is 5 - 20 = -15, so x = 12 maps to 24 - 15 = 9.
QTransform TCanvas::LogicalToDevice() const {
    const double sx = ScaleX(), sy = ScaleY();
    return QTransform(sx, 0, 0, sy, FState.ViewportOrg.X - FState.WindowOrg.X * sx,
                      FState.ViewportOrg.Y - FState.WindowOrg.Y * sy);
}

// Works in double so that large coordinates times an extent do not overflow an int, and multiplies
// before dividing to avoid rounding the scale first.
QPointF TCanvas::Dev(int x, int y) const {
    // Rounded to whole device pixels, as the device context does.
    const double dx =
        (double(x) - FState.WindowOrg.X) * FState.ViewportExt.cx / FState.WindowExt.cx + FState.ViewportOrg.X;
    const double dy =
        (double(y) - FState.WindowOrg.Y) * FState.ViewportExt.cy / FState.WindowExt.cy + FState.ViewportOrg.Y;
    return QPointF(RoundInt(dx), RoundInt(dy));
}

TPoint TCanvas::LPtoDP(TPoint p) const {
    const QPointF d = Dev(p.X, p.Y);
    return TPoint{int(d.x()), int(d.y())};
}

TPoint TCanvas::DPtoLP(TPoint p) const {
    // The inverse of Dev, rounded again, so a round trip can lose detail when several units share
    // a pixel. With 254 units on 96 pixels, x = 1 maps to pixel 0 and back to 0.
    const double lx = (double(p.X) - FState.ViewportOrg.X) * FState.WindowExt.cx / FState.ViewportExt.cx +
                      FState.WindowOrg.X;
    const double ly = (double(p.Y) - FState.ViewportOrg.Y) * FState.WindowExt.cy / FState.ViewportExt.cy +
                      FState.WindowOrg.Y;
    return TPoint{RoundInt(lx), RoundInt(ly)};
}

void TCanvas::LPtoDP(TPoint* pts, int count) const {
    // A null array is accepted and ignored.
    for (int i = 0; pts && i < count; ++i) pts[i] = LPtoDP(pts[i]);
}
void TCanvas::DPtoLP(TPoint* pts, int count) const {
    for (int i = 0; pts && i < count; ++i) pts[i] = DPtoLP(pts[i]);
}
TRect TCanvas::LPtoDP(const TRect& r) const {
    // The corners are mapped separately and not reordered. With a negative y scale the top may
    // come out below the bottom, so callers that need an ordered rectangle must sort it.
    const TPoint a = LPtoDP(TPoint{r.Left, r.Top}), b = LPtoDP(TPoint{r.Right, r.Bottom});
    return TRect{a.X, a.Y, b.X, b.Y};
}
TRect TCanvas::DPtoLP(const TRect& r) const {
    const TPoint a = DPtoLP(TPoint{r.Left, r.Top}), b = DPtoLP(TPoint{r.Right, r.Bottom});
    return TRect{a.X, a.Y, b.X, b.Y};
}

// ---------------------------------------------------------------------------------------------
// Clipping.

namespace {
// Corners at any distance (the span of two extreme coordinates exceeds an int).
QRect NormRect(TPoint a, TPoint b) {
    const int l = std::min(a.X, b.X), t = std::min(a.Y, b.Y), r = std::max(a.X, b.X), bt = std::max(a.Y, b.Y);
    // A rectangle without area is returned with zero size, which Qt treats as empty.
    if (r == l || bt == t) return QRect(l, t, 0, 0);
    // Qt's two-point constructor includes both corners, hence the -1: corners (0,0) and (10,5)
    // cover columns 0 to 9 and rows 0 to 4.
    return QRect(QPoint(l, t), QPoint(r - 1, bt - 1));
}
} // namespace

QRegion TCanvas::VisibleRegion() const {
    const QRegion dev(DeviceRect());
    // The clip is stored in device pixels without being trimmed to the device, so the trimming
    // happens at each query.
    return FState.HasClip ? FState.Clip.intersected(dev) : dev;
}

int TCanvas::ClipKind() const {
    return TRegion(VisibleRegion()).Kind();
}

int TCanvas::SelectClipRgn(const TRegion* rgn) {
    // A null region removes the clip altogether, which differs from an empty region: that one
    // hides everything.
    if (!rgn) {
        FState.HasClip = false;
        FState.Clip = QRegion();
        return SIMPLEREGION;
    }
    FState.HasClip = true;
    // Taken as device pixels, with no mapping applied, unlike the rectangle functions below.
    FState.Clip = rgn->ToQRegion();
    return ClipKind();
}

int TCanvas::ExtSelectClipRgn(const TRegion* rgn, int mode) {
    if (mode == RGN_COPY) return SelectClipRgn(rgn);
    // A null region has a meaning only for RGN_COPY, which was handled above.
    if (!rgn || mode < RGN_AND || mode > RGN_DIFF) return RGN_ERROR;
    // Without a clip the whole device is the starting area, so excluding a rectangle leaves the
    // rest of the device visible.
    const TRegion base(FState.HasClip ? FState.Clip : QRegion(DeviceRect()));
    TRegion result;
    result.Combine(base, *rgn, mode);
    FState.HasClip = true;
    FState.Clip = result.ToQRegion();
    return ClipKind();
}

int TCanvas::IntersectClipRect(int l, int t, int r, int b) {
    // Logical corners are mapped and sorted first, so they may be given in any order and under
    // flipped axes.
    const TRegion rect(QRegion(NormRect(LPtoDP(TPoint{l, t}), LPtoDP(TPoint{r, b}))));
    return ExtSelectClipRgn(&rect, RGN_AND);
}

int TCanvas::ExcludeClipRect(int l, int t, int r, int b) {
    const TRegion rect(QRegion(NormRect(LPtoDP(TPoint{l, t}), LPtoDP(TPoint{r, b}))));
    return ExtSelectClipRgn(&rect, RGN_DIFF);
}

int TCanvas::OffsetClipRgn(int dx, int dy) {
    if (!FState.HasClip) return SIMPLEREGION;
    // A movement is a distance, not a position, so only the scale applies and the origins are left
    // out.
    FState.Clip.translate(RoundInt(dx * ScaleX()), RoundInt(dy * ScaleY()));
    return ClipKind();
}

int TCanvas::GetClipRgn(TRegion& rgn) const {
    // 0 means no clip is set and leaves rgn untouched; 1 means rgn received the clip in device
    // pixels.
    if (!FState.HasClip) return 0;
    rgn = TRegion(FState.Clip);
    return 1;
}

int TCanvas::GetClipBox(TRect& r) const {
    const QRegion vis = VisibleRegion();
    if (vis.isEmpty()) {
        r = TRect{};
        return NULLREGION;
    }
    const QRect b = vis.boundingRect();
    // Left plus width gives the exclusive edge; QRect::right() would be one pixel short.
    r = DPtoLP(TRect{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()});
    // Mapping back under a negative scale reverses the edges, as in the metric modes, so they are
    // put in order.
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return TRegion(vis).Kind();
}

TRect TCanvas::ClipRect() const {
    TRect r;
    GetClipBox(r);
    return r;
}

bool TCanvas::PtVisible(int x, int y) const {
    const TPoint d = LPtoDP(TPoint{x, y});
    return VisibleRegion().contains(QPoint(d.X, d.Y));
}

bool TCanvas::RectVisible(const TRect& r) const {
    const QRect q = NormRect(LPtoDP(TPoint{r.Left, r.Top}), LPtoDP(TPoint{r.Right, r.Bottom}));
    // An empty rectangle is not visible, even when it lies inside the clip.
    return !q.isEmpty() && VisibleRegion().intersects(q);
}

void TCanvas::ApplyClip(QPainter& p, const QPoint& offset) const {
    if (FState.HasClip)
        p.setClipRegion(FState.Clip.translated(-offset));
    else
        p.setClipping(false);
}

// ---------------------------------------------------------------------------------------------
// Rendering: direct painting, or a layer merged by raster operation.

void TCanvas::Render(const QRect& bounds, int rop2, const std::function<void(QPainter&)>& fn) {
    // Leaves before any notification, since R2_NOP changes no pixels. The callback fn draws in
    // device coordinates, and bounds must enclose all it paints: the layer is cut to them.
    if (rop2 == R2_NOP) return;
    RequireHandle();
    const QRegion vis = VisibleRegion();
    const QRect b = bounds.intersected(vis.boundingRect());
    // Nothing visible to paint, so neither OnChanging nor OnChange is raised.
    if (b.isEmpty()) return;
    Changing();
    // An image is painted directly only for a plain copy in a format the painter supports. Devices
    // without accessible pixels take this route for every operation, since there is nothing to
    // merge with.
    const bool direct = !FImage || (rop2 == R2_COPYPEN && PaintableFormat(FImage->format()));
    if (direct) {
        if (QPainter* p = ActivePainter()) {
            p->save();
            // Coordinates passed to fn are already mapped to device pixels, so no logical
            // transform may be applied again.
            p->setWorldTransform(FExternal ? FExternalBase : QTransform());
            // Intersecting keeps whatever clip an external painter already had.
            if (FState.HasClip) p->setClipRegion(FState.Clip, Qt::IntersectClip);
            p->setRenderHint(QPainter::Antialiasing, false);
            // Bitwise modes are used only with the raster engine; on other engines the shape is
            // painted as a plain copy.
            if (rop2 != R2_COPYPEN && p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster)
                p->setCompositionMode(Rop2Composition(rop2));
            fn(*p);
            p->restore();
        }
    } else {
        QImage layer(b.size(), QImage::Format_ARGB32_Premultiplied);
        // Starts fully transparent, so pixels that fn does not paint stay at zero.
        layer.fill(0);
        {
            // The block ends this painter before the layer is read for merging.
            QPainter lp(&layer);
            // Moves the origin so that device coordinates land in the smaller layer: with bounds
            // starting at (30,20), pixel (35,20) goes to (5,0).
            lp.translate(-b.topLeft());
            fn(lp);
        }
        // The canvas's own painter must not stay open on the image while its pixels are merged.
        FlushPainter();
        MergeLayer(layer, b.topLeft(), rop2, vis);
    }
    Changed();
}

// Like Render, but with no bounds and no raster operation: it paints as a plain copy and leaves
// the antialiasing setting to fn. Both notifications are sent even if the visible area is empty.
void TCanvas::PaintDirect(const std::function<void(QPainter&)>& fn) {
    RequireHandle();
    Changing();
    if (FImage && !PaintableFormat(FImage->format())) {
        // Painted through a 32-bit copy of the visible area.
        const QRect b = VisibleRegion().boundingRect();
        if (!b.isEmpty()) {
            QImage layer(b.size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(0);
            {
                QPainter lp(&layer);
                lp.translate(-b.topLeft());
                fn(lp);
            }
            // As in Render, the open painter is closed before the layer is merged into the image.
            FlushPainter();
            MergeLayer(layer, b.topLeft(), R2_COPYPEN, VisibleRegion());
        }
    } else if (QPainter* p = ActivePainter()) {
        p->save();
        p->setWorldTransform(FExternal ? FExternalBase : QTransform());
        if (FState.HasClip) p->setClipRegion(FState.Clip, Qt::IntersectClip);
        fn(*p);
        p->restore();
    }
    Changed();
}

bool TCanvas::PaintsPixels() const {
    return FImage && !FExternal && PaintableFormat(FImage->format());
}

// ---------------------------------------------------------------------------------------------
// Pens and brushes on the device.

QPointF TCanvas::DevStroke(int x, int y) const {
    return Dev(x, y);
}

int TCanvas::DevicePenWidth() const {
    if (FPen.Width() == 0) return 1;
    // Only the horizontal scale counts, even when the axes differ. Width 3 at scale 2 gives 6
    // pixels; width 1 at scale 0.25 is raised to 1 so the line does not vanish.
    return std::max(1, RoundInt(FPen.Width() * std::abs(ScaleX())));
}

QPen TCanvas::DevicePen(const TPen& pen, bool forPath) const {
    if (pen.Style() == TPenStyle::psClear) return QPen(Qt::NoPen);
    QPen q(QColor::fromRgb(RgbOf(pen.Color())));
    const int dw = pen.Width() == 0 ? 1 : std::max(1, RoundInt(pen.Width() * std::abs(ScaleX())));
    QVector<qreal> dashes;
    // Thin plain pens take this branch unless the outline is wanted for a path, where a real width
    // is needed.
    if (!pen.Geometric() && dw <= 1 && !forPath) {
        // One device pixel, no end pixel, dashes in pixels.
        q.setWidth(0);
        q.setCosmetic(true);
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
        switch (pen.Style()) {
        case TPenStyle::psDash:
            // Alternating on and off lengths: 18 pixels drawn, 6 skipped. A cosmetic pen of width
            // 0 counts as one pixel wide, so Qt's width-relative units equal pixels here.
            dashes = {18, 6};
            break;
        case TPenStyle::psDot:
            dashes = {3, 3};
            break;
        case TPenStyle::psDashDot:
            dashes = {9, 6, 3, 6};
            break;
        case TPenStyle::psDashDotDot:
            dashes = {9, 3, 3, 3, 3, 3};
            break;
        case TPenStyle::psAlternate:
            dashes = {1, 1};
            break;
        default:
            break;
        }
    } else {
        q.setWidthF(dw);
        if (pen.Geometric()) {
            q.setCapStyle(pen.EndCap() == TPenEndCap::pecFlat     ? Qt::FlatCap
                          : pen.EndCap() == TPenEndCap::pecSquare ? Qt::SquareCap
                                                                  : Qt::RoundCap);
            q.setJoinStyle(pen.Join() == TPenJoin::pjBevel   ? Qt::BevelJoin
                           : pen.Join() == TPenJoin::pjMiter ? Qt::MiterJoin
                                                             : Qt::RoundJoin);
            q.setMiterLimit(10);
            switch (pen.Style()) {
            case TPenStyle::psDash:
                // Here lengths are multiples of the pen width: a pen 4 pixels wide has dashes of
                // 12 and gaps of 4, before any end caps extend them.
                dashes = {3, 1};
                break;
            case TPenStyle::psDot:
            case TPenStyle::psAlternate:
                dashes = {1, 1};
                break;
            case TPenStyle::psDashDot:
                dashes = {3, 1, 1, 1};
                break;
            case TPenStyle::psDashDotDot:
                dashes = {3, 1, 1, 1, 1, 1};
                break;
            default:
                break;
            }
        } else {
            // A plain pen wider than a pixel is solid with round ends and joins.
            q.setCapStyle(Qt::RoundCap);
            q.setJoinStyle(Qt::RoundJoin);
        }
    }
    if (pen.Style() == TPenStyle::psUserStyle && !pen.UserDashes().empty()) {
        const double unit = (q.widthF() > 0 ? q.widthF() : 1.0);
        dashes.clear();
        // Qt measures dashes in pen widths, so the device length is divided by the width. A dash
        // of 10 at scale 2 with a 10-pixel pen becomes 2, which is 20 pixels. The lower limit
        // keeps zero entries from producing empty segments.
        for (int d : pen.UserDashes()) dashes.push_back(std::max(0.01, d * std::abs(ScaleX()) / unit));
        // Qt expects pairs of dash and gap, so an odd list is completed by repeating its last
        // entry: 5, 2, 3 becomes 5, 2, 3, 3.
        if (dashes.size() % 2) dashes.push_back(dashes.back());
    }
    if (!dashes.isEmpty()) q.setDashPattern(dashes);
    return q;
}

QBrush TCanvas::DeviceBrush(const TBrush& brush) const {
    // Tested before the style, because a brush with a pattern also has the solid style.
    if (brush.HasPattern()) {
        QImage pat = brush.Pattern();
        if (pat.depth() == 1) {
            // 0 bits in the text colour, 1 bits in the background colour.
            QImage out(pat.size(), QImage::Format_ARGB32_Premultiplied);
            // Colours are read when the brush is built, so a two-colour pattern follows the text
            // and background colours current at each drawing call.
            const QRgb fg = RgbOf(FState.TextColor), bg = RgbOf(FState.BkColor);
            for (int y = 0; y < pat.height(); ++y)
                for (int x = 0; x < pat.width(); ++x) out.setPixel(x, y, pat.pixelIndex(x, y) ? bg : fg);
            return QBrush(out);
        }
        return QBrush(pat.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    switch (brush.Style()) {
    case TBrushStyle::bsClear:
        return QBrush(Qt::NoBrush);
    case TBrushStyle::bsSolid:
        return QBrush(QColor::fromRgb(RgbOf(brush.Color())));
    default:
        // In transparent mode the gaps are 0 and the destination shows through. ToolChanged
        // selects that mode for a hatched brush, so opaque gaps need SetBkMode after the brush was
        // set.
        return QBrush(HatchImage(brush.Style(), RgbOf(brush.Color()),
                                 FState.BkMode == OPAQUE ? RgbOf(FState.BkColor) : 0));
    }
}

// Both paths are in device coordinates, and a null path leaves that part out. The pen and brush
// are built first because their resulting widths and styles determine the area to repaint.
void TCanvas::DrawShape(const QPainterPath* fill, const QPainterPath* stroke, bool squareCorners) {
    QPen pen = stroke ? DevicePen(FPen, false) : QPen(Qt::NoPen);
    // Rectangles drawn with a plain wide pen keep square outer corners.
    if (squareCorners && !FPen.Geometric()) pen.setJoinStyle(Qt::MiterJoin);
    const QBrush brush = fill ? DeviceBrush(FBrush) : QBrush(Qt::NoBrush);
    // A clear pen with a clear brush draws nothing, so no change is announced either.
    if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush) return;
    QRectF bounds;
    if (fill && brush.style() != Qt::NoBrush) bounds = fill->boundingRect();
    if (stroke && pen.style() != Qt::NoPen) {
        // Mitred corners reach well beyond the path, so they get a larger margin: a 4-pixel pen
        // needs 4 * 6 + 2 = 26, against 6 with round joins. Too small a margin would cut off the
        // outline, as Render limits its layer to these bounds.
        const double grow = pen.widthF() * (pen.joinStyle() == Qt::MiterJoin ? 6 : 1) + 2;
        bounds = bounds.united(stroke->boundingRect().adjusted(-grow, -grow, grow, grow));
    }
    const QPoint org(FState.BrushOrg.X, FState.BrushOrg.Y);
    Render(PaintBounds(bounds, 1), FState.Rop2, [&](QPainter& p) {
        // A fixed origin makes patterns and hatches line up between neighbouring shapes instead of
        // restarting at each one.
        p.setBrushOrigin(org);
        // Filled first, so the outline lies on top of the fill.
        if (brush.style() != Qt::NoBrush) p.fillPath(*fill, brush);
        if (pen.style() != Qt::NoPen) p.strokePath(*stroke, pen);
    });
}

// The device rectangle of a shape's logical bounds, normalised.
QRect TCanvas::ShapeDeviceRect(int l, int t, int r, int b) const {
    const QPointF a = Dev(l, t), c = Dev(r, b);
    // The right and bottom edges are exclusive while QRect stores the last pixel, hence the -1.
    // Logical (10,10,20,15) at scale 1 covers columns 10 to 19 and rows 10 to 14.
    return QRect(QPoint(int(std::min(a.x(), c.x())), int(std::min(a.y(), c.y()))),
                 QPoint(int(std::max(a.x(), c.x())) - 1, int(std::max(a.y(), c.y())) - 1));
}

// The line the pen runs along for a shape whose pixels are devRect (inclusive).
QRectF TCanvas::StrokeRect(const QRect& devRect) const {
    double inset = 0;
    // Moves the pen's centre line inwards so its outer edge stays inside the shape. With width 5
    // the inset is 2: for pixels 10 to 29 the line runs from 12 to 27. Other styles stay centred
    // on the edge pixels.
    if (FPen.Style() == TPenStyle::psInsideFrame) inset = (DevicePenWidth() - 1) / 2.0;
    QRectF r(QPointF(devRect.left() + inset, devRect.top() + inset),
             QPointF(devRect.right() - inset, devRect.bottom() - inset));
    // A shape narrower than its pen would turn inside out, so it collapses to a line. Pixels 10 to
    // 12 with inset 2 give left 12 and right 10, and right is set to 12.
    if (r.width() < 0) r.setRight(r.left());
    if (r.height() < 0) r.setBottom(r.top());
    return r;
}

} // namespace pemtrix
