#include "platform/graphics/Canvas.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

#include "platform/formats/Graphic.h"
#include "platform/graphics/VerticalGlyphs.h"

namespace pemtrix {

// ---------------------------------------------------------------------------------------------
// Process-wide settings.

namespace {
std::atomic<int> gScreenDpi{96};
std::mutex gResolverLock;
TFontFaceResolver gResolver;

QRgb RgbOf(TColor c) {
    const uint32_t v = static_cast<uint32_t>(ColorToRGB(c));
    return qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}
TColor ColorOf(QRgb c) {
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

constexpr TColor CLR_INVALID = static_cast<TColor>(0xFFFFFFFF);

struct TFaceSubstitute {
    const char* from;
    const char* to;
    bool listed; // a face that documents name and font lists show
};
// Windows faces and their metric-compatible counterparts: the one substitution table.
const TFaceSubstitute kFaceSubstitutes[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic", true},
    {"ＭＳ Ｐ明朝", "IPAPMincho", true},
    {"ＭＳ ゴシック", "IPAGothic", true},
    {"ＭＳ 明朝", "IPAMincho", true},
    {"MS UI Gothic", "IPAPGothic", true},
    {"MS Gothic", "IPAGothic", false},
    {"MS PGothic", "IPAPGothic", false},
    {"MS Mincho", "IPAMincho", false},
    {"MS PMincho", "IPAPMincho", false},
    {"System", "IPAPGothic", false},
    {"MS Sans Serif", "IPAPGothic", false},
    {"MS Shell Dlg", "IPAPGothic", false},
    {"MS Shell Dlg 2", "IPAPGothic", false},
    {"Tahoma", "IPAPGothic", false},
    {"", "IPAPGothic", false},
};

QString DefaultFace(const std::string& face) {
    for (const TFaceSubstitute& m : kFaceSubstitutes)
        if (face == m.from) return QString::fromUtf8(m.to);
    return QString::fromStdString(face);
}

bool IsUprightInVertical(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}
} // namespace

int ScreenPixelsPerInch() {
    return gScreenDpi.load();
}
void SetScreenPixelsPerInch(int dpi) {
    gScreenDpi.store(dpi > 0 ? dpi : 96);
}

void SetFontFaceResolver(TFontFaceResolver resolver) {
    std::lock_guard<std::mutex> g(gResolverLock);
    gResolver = std::move(resolver);
}

std::vector<std::string> DocumentFontFaces() {
    std::vector<std::string> faces;
    for (const TFaceSubstitute& m : kFaceSubstitutes)
        if (m.listed) faces.emplace_back(m.from);
    return faces;
}

QString ResolveFontFace(const std::string& face) {
    std::string name = face;
    if (!name.empty() && name[0] == '@') name.erase(0, 1);
    {
        std::lock_guard<std::mutex> g(gResolverLock);
        if (gResolver) return gResolver(name);
    }
    return DefaultFace(name);
}

// ---------------------------------------------------------------------------------------------
// Tools.

void TGraphicsObject::Changed() {
    if (FOwnerChanged) FOwnerChanged();
    if (OnChange) OnChange(this);
}

const TTypeInfo* PenStyleTypeInfo() {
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
    static const int table[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    return table[static_cast<int>(mode)];
}

TPenMode Rop2ToPenMode(int rop2) {
    for (int i = 0; i < 16; ++i)
        if (PenModeToRop2(static_cast<TPenMode>(i)) == rop2) return static_cast<TPenMode>(i);
    return TPenMode::pmCopy;
}

void TPen::SetColor(TColor v) {
    if (v == FColor) return;
    FColor = v;
    Changed();
}
void TPen::SetWidth(int v) {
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
void TPen::SetCosmetic() {
    if (!FGeometric && FEndCap == TPenEndCap::pecRound && FJoin == TPenJoin::pjRound) return;
    FGeometric = false;
    FEndCap = TPenEndCap::pecRound;
    FJoin = TPenJoin::pjRound;
    FUserDashes.clear();
    if (FStyle == TPenStyle::psUserStyle || FStyle == TPenStyle::psAlternate) FStyle = TPenStyle::psSolid;
    Changed();
}
void TPen::Assign(const TPen& src) {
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
    if (v == FColor && FPattern.isNull()) return;
    FColor = v;
    FPattern = QImage();
    if (FStyle == TBrushStyle::bsClear) FStyle = TBrushStyle::bsSolid;
    Changed();
}
void TBrush::SetStyle(TBrushStyle v) {
    if (v == FStyle && FPattern.isNull()) return;
    FStyle = v;
    FPattern = QImage();
    Changed();
}
void TBrush::SetPattern(const QImage& image) {
    FPattern = image;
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

TFont::TFont() : FPixelsPerInch(ScreenPixelsPerInch()) {
    FLog.lfFaceName = "ＭＳ Ｐゴシック";
    FLog.lfHeight = -MulDiv(9, FPixelsPerInch, 72);
}
void TFont::SetName(const std::string& v) {
    if (v == FLog.lfFaceName) return;
    FLog.lfFaceName = v;
    Changed();
}
void TFont::SetHeight(int v) {
    if (v == FLog.lfHeight) return;
    FLog.lfHeight = v;
    Changed();
}
int TFont::Size() const {
    return -MulDiv(FLog.lfHeight, 72, FPixelsPerInch);
}
void TFont::SetSize(int points) {
    SetHeight(-MulDiv(points, FPixelsPerInch, 72));
}
void TFont::SetPixelsPerInch(int v) {
    FPixelsPerInch = v > 0 ? v : ScreenPixelsPerInch();
}
TFontStyles TFont::Style() const {
    TFontStyles s = 0;
    if (FLog.lfWeight >= FW_BOLD) s |= fsBold;
    if (FLog.lfItalic) s |= fsItalic;
    if (FLog.lfUnderline) s |= fsUnderline;
    if (FLog.lfStrikeOut) s |= fsStrikeOut;
    return s;
}
void TFont::SetStyle(TFontStyles v) {
    if (v == Style()) return;
    FLog.lfWeight = (v & fsBold) ? FW_BOLD : FW_NORMAL;
    FLog.lfItalic = v & fsItalic;
    FLog.lfUnderline = v & fsUnderline;
    FLog.lfStrikeOut = v & fsStrikeOut;
    Changed();
}
void TFont::SetColor(TColor v) {
    if (v == FColor) return;
    FColor = v;
    Changed();
}
void TFont::SetCharset(uint8_t v) {
    if (v == FLog.lfCharSet) return;
    FLog.lfCharSet = v;
    Changed();
}
TFontPitch TFont::Pitch() const {
    switch (FLog.lfPitchAndFamily & 3) {
    case FIXED_PITCH:
        return TFontPitch::fpFixed;
    case VARIABLE_PITCH:
        return TFontPitch::fpVariable;
    default:
        return TFontPitch::fpDefault;
    }
}
void TFont::SetPitch(TFontPitch v) {
    const uint8_t bits = v == TFontPitch::fpFixed      ? FIXED_PITCH
                         : v == TFontPitch::fpVariable ? VARIABLE_PITCH
                                                       : 0;
    if ((FLog.lfPitchAndFamily & 3) == bits) return;
    FLog.lfPitchAndFamily = static_cast<uint8_t>((FLog.lfPitchAndFamily & ~3) | bits);
    Changed();
}
void TFont::SetEscapement(int escapement, int orientation) {
    if (escapement == FLog.lfEscapement && orientation == FLog.lfOrientation) return;
    FLog.lfEscapement = escapement;
    FLog.lfOrientation = orientation;
    Changed();
}
void TFont::SetQuality(uint8_t v) {
    if (v == FLog.lfQuality) return;
    FLog.lfQuality = v;
    Changed();
}
void TFont::SetLogFont(const TLogFont& lf) {
    if (lf == FLog) return;
    FLog = lf;
    Changed();
}
void TFont::Assign(const TFont& src) {
    if (&src == this) return;
    FLog = src.FLog;
    FColor = src.FColor;
    FPixelsPerInch = src.FPixelsPerInch;
    Changed();
}

QFont TFont::ToQFont(double scaleX, double scaleY) const {
    QFont f(ResolveFontFace(FLog.lfFaceName));
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setWeight(static_cast<QFont::Weight>(std::clamp(FLog.lfWeight ? FLog.lfWeight : FW_NORMAL, 1, 1000)));
    f.setItalic(FLog.lfItalic);
    f.setUnderline(FLog.lfUnderline);
    f.setStrikeOut(FLog.lfStrikeOut);
    if ((FLog.lfPitchAndFamily & 3) == FIXED_PITCH) f.setFixedPitch(true);
    if (FLog.lfQuality == NONANTIALIASED_QUALITY) f.setStyleStrategy(QFont::NoAntialias);
    double h = FLog.lfHeight * std::abs(scaleY);
    if (FLog.lfHeight == 0) h = -16 * std::abs(scaleY) * FPixelsPerInch / 96.0;
    double em;
    if (h < 0) {
        em = -h;
    } else {
        // A positive height is the cell height (ascent + descent): find the em size that gives it.
        QFont probe = f;
        probe.setPixelSize(1000);
        QFontMetricsF fm(probe);
        const double cell = fm.ascent() + fm.descent();
        em = cell > 0 ? h * 1000.0 / cell : h;
    }
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    if (FLog.lfWidth > 0) {
        const double avg = QFontMetricsF(f).averageCharWidth();
        if (avg > 0) {
            const int stretch = static_cast<int>(std::lround(100.0 * FLog.lfWidth * std::abs(scaleX) / avg));
            f.setStretch(std::clamp(stretch, 1, 4000));
        }
    }
    return f;
}

} // namespace pemtrix

namespace pemtrix {

// ---------------------------------------------------------------------------------------------
// Raster-operation arithmetic.

namespace {

// ROP2: the code minus one is a truth table over (pen, destination): bit 3 = P&D, bit 2 = P&~D,
// bit 1 = ~P&D, bit 0 = ~P&~D.
inline uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
    const int t = rop2 - 1;
    uint32_t r = 0;
    if (t & 8) r |= p & d;
    if (t & 4) r |= p & ~d;
    if (t & 2) r |= ~p & d;
    if (t & 1) r |= ~p & ~d;
    return r;
}

// ROP3: the table byte is indexed by (P << 2 | S << 1 | D).
inline uint32_t Rop3(uint8_t t, uint32_t p, uint32_t s, uint32_t d) {
    switch (t) { // the common ones
    case 0xCC:
        return s;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x66:
        return s ^ d;
    case 0x33:
        return ~s;
    case 0xBB:
        return ~s | d;
    case 0x55:
        return ~d;
    case 0xF0:
        return p;
    case 0x5A:
        return p ^ d;
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFFFF;
    default:
        break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(t & (1 << i))) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}
inline bool RopUsesSource(uint8_t t) {
    return ((t >> 2) & 0x33) != (t & 0x33);
}
inline bool RopUsesPattern(uint8_t t) {
    return ((t >> 4) & 0x0F) != (t & 0x0F);
}

enum class PixKind { Rgb32, Rgb24, Bgr24, Gray8, Index, Other };

PixKind KindOf(QImage::Format f) {
    switch (f) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return PixKind::Rgb32;
    case QImage::Format_RGB888:
        return PixKind::Rgb24;
    case QImage::Format_BGR888:
        return PixKind::Bgr24;
    case QImage::Format_Grayscale8:
        return PixKind::Gray8;
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return PixKind::Index;
    default:
        return PixKind::Other;
    }
}

bool PaintableFormat(QImage::Format f) {
    const PixKind k = KindOf(f);
    return k == PixKind::Rgb32 || k == PixKind::Rgb24 || k == PixKind::Bgr24;
}

// Access to one target image's pixels as colours or as palette indices.
class PixelTarget {
public:
    explicit PixelTarget(QImage& img) : FImg(img), FKind(KindOf(img.format())) {
        if (FKind == PixKind::Index) {
            FTable = img.colorTable();
            FIndexMask = img.depth() == 1 ? 1u : 0xFFu;
            if (FTable.isEmpty()) {
                for (uint32_t i = 0; i <= FIndexMask; ++i) {
                    const int v = FIndexMask == 1 ? int(i) * 255 : int(i);
                    FTable.append(qRgb(v, v, v));
                }
            }
        }
    }
    PixKind Kind() const { return FKind; }
    bool Indexed() const { return FKind == PixKind::Index || FKind == PixKind::Gray8; }
    uint32_t Mask() const { return FKind == PixKind::Gray8 ? 0xFFu : FIndexMask; }
    // The palette index (or grey level) nearest to a colour.
    uint32_t Nearest(QRgb c) {
        if (FKind == PixKind::Gray8) return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
        auto it = FCache.find(c & 0xFFFFFF);
        if (it != FCache.end()) return it->second;
        uint32_t best = 0;
        int bestD = INT32_MAX;
        for (int i = 0; i < FTable.size() && i <= int(FIndexMask); ++i) {
            const int dr = qRed(c) - qRed(FTable[i]), dg = qGreen(c) - qGreen(FTable[i]),
                      db = qBlue(c) - qBlue(FTable[i]);
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = uint32_t(i);
            }
        }
        FCache.emplace(c & 0xFFFFFF, best);
        return best;
    }
    uint32_t GetIndex(int x, int y) const {
        const uchar* row = FImg.constScanLine(y);
        switch (FImg.format()) {
        case QImage::Format_Mono:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case QImage::Format_MonoLSB:
            return (row[x >> 3] >> (x & 7)) & 1;
        default:
            return row[x];
        }
    }
    void SetIndex(int x, int y, uint32_t v) {
        uchar* row = FImg.scanLine(y);
        switch (FImg.format()) {
        case QImage::Format_Mono:
            if (v & 1)
                row[x >> 3] |= uchar(0x80 >> (x & 7));
            else
                row[x >> 3] &= uchar(~(0x80 >> (x & 7)));
            break;
        case QImage::Format_MonoLSB:
            if (v & 1)
                row[x >> 3] |= uchar(1 << (x & 7));
            else
                row[x >> 3] &= uchar(~(1 << (x & 7)));
            break;
        default:
            row[x] = uchar(v);
            break;
        }
    }
    QRgb GetRgb(int x, int y) const {
        const uchar* row = FImg.constScanLine(y);
        switch (FKind) {
        case PixKind::Rgb32:
            return reinterpret_cast<const QRgb*>(row)[x] & 0xFFFFFF;
        case PixKind::Rgb24:
            return qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]) & 0xFFFFFF;
        case PixKind::Bgr24:
            return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]) & 0xFFFFFF;
        case PixKind::Gray8:
            return qRgb(row[x], row[x], row[x]) & 0xFFFFFF;
        case PixKind::Index: {
            const uint32_t i = GetIndex(x, y);
            return (int(i) < FTable.size() ? FTable[int(i)] : 0) & 0xFFFFFF;
        }
        default:
            return FImg.pixel(x, y) & 0xFFFFFF;
        }
    }
    void SetRgb(int x, int y, QRgb c) {
        uchar* row = FImg.scanLine(y);
        switch (FKind) {
        case PixKind::Rgb32:
            reinterpret_cast<QRgb*>(row)[x] = 0xFF000000u | (c & 0xFFFFFF);
            break;
        case PixKind::Rgb24:
            row[3 * x] = uchar(qRed(c));
            row[3 * x + 1] = uchar(qGreen(c));
            row[3 * x + 2] = uchar(qBlue(c));
            break;
        case PixKind::Bgr24:
            row[3 * x] = uchar(qBlue(c));
            row[3 * x + 1] = uchar(qGreen(c));
            row[3 * x + 2] = uchar(qRed(c));
            break;
        case PixKind::Gray8:
        case PixKind::Index:
            SetIndex(x, y, Nearest(c));
            break;
        default:
            FImg.setPixel(x, y, 0xFF000000u | c);
            break;
        }
    }
    // Value space of the raster operations: colours for colour targets, indices otherwise.
    uint32_t Get(int x, int y) const {
        if (FKind == PixKind::Gray8) return FImg.constScanLine(y)[x];
        return FKind == PixKind::Index ? GetIndex(x, y) : GetRgb(x, y);
    }
    void Set(int x, int y, uint32_t v) {
        if (FKind == PixKind::Gray8)
            FImg.scanLine(y)[x] = uchar(v);
        else if (FKind == PixKind::Index)
            SetIndex(x, y, v & FIndexMask);
        else
            SetRgb(x, y, v);
    }
    // A colour in the value space.
    uint32_t ValueOf(QRgb c) { return Indexed() ? Nearest(c) : (c & 0xFFFFFF); }
    uint32_t ValueMask() const { return Indexed() ? Mask() : 0xFFFFFFu; }

private:
    QImage& FImg;
    PixKind FKind;
    QList<QRgb> FTable;
    uint32_t FIndexMask = 0xFF;
    std::unordered_map<uint32_t, uint32_t> FCache;
};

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
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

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
                on = x == y;
                break;
            case TBrushStyle::bsBDiagonal:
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

int RoundInt(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -2147483648.0, 2147483647.0);
    return static_cast<int>(std::lround(v));
}

std::u32string ToU32(const std::string& s) {
    const QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    std::u32string out;
    for (char32_t c : q.toUcs4()) out.push_back(c);
    return out;
}
QString FromU32(char32_t c) {
    return QString::fromUcs4(&c, 1);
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
    FPen.FOwnerChanged = nullptr;
    FBrush.FOwnerChanged = nullptr;
    FFont.FOwnerChanged = nullptr;
    FlushPainter();
}

void TCanvas::Init() {
    FPen.FOwnerChanged = [this] { ToolChanged(0); };
    FBrush.FOwnerChanged = [this] { ToolChanged(1); };
    FFont.FOwnerChanged = [this] { ToolChanged(2); };
    ResetState();
}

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
    FState = State();
    FSaved.clear();
    FPath.Clear();
    FPathOpen = FPathClosed = false;
    ToolChanged(0);
    ToolChanged(1);
    ToolChanged(2);
}

void TCanvas::SetImage(QImage* image) {
    SelectImage(image);
    ResetState();
}

void TCanvas::SelectImage(QImage* image) {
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
    if (device && device->devType() == QInternal::Image) FImage = static_cast<QImage*>(device);
    ResetState();
}
void TCanvas::SetPainter(QPainter* painter) {
    FlushPainter();
    FImage = nullptr;
    FDevice = nullptr;
    FExternal = painter;
    if (painter) FExternalBase = painter->worldTransform();
    if (painter && painter->device() && painter->device()->devType() == QInternal::Image)
        FImage = static_cast<QImage*>(painter->device());
    ResetState();
}

void TCanvas::ReleaseHandle() {
    FlushPainter();
}

void TCanvas::FlushPainter() {
    if (FPainter) {
        if (FPainter->isActive()) FPainter->end();
        FPainter.reset();
    }
}

QPainter* TCanvas::ActivePainter() {
    if (FExternal) return FExternal->isActive() ? FExternal : nullptr;
    if (!FDevice) return nullptr;
    if (FImage && !PaintableFormat(FImage->format())) return nullptr;
    if (!FPainter) {
        FPainter = std::make_unique<QPainter>();
        if (!FPainter->begin(FDevice)) {
            FPainter.reset();
            return nullptr;
        }
    }
    return FPainter.get();
}

bool TCanvas::TryLock() {
    if (!FLock.try_lock()) return false;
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
    if (!FImage && d && d->devType() == QInternal::Picture)
        return QRect(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);
    const TSize s = DeviceSize();
    return QRect(0, 0, s.cx, s.cy);
}

int TCanvas::GetDeviceCaps(int index) const {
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
        return MulDiv(s.cx, 254, std::max(1, GetDeviceCaps(LOGPIXELSX)) * 10);
    case VERTSIZE:
        return MulDiv(s.cy, 254, std::max(1, GetDeviceCaps(LOGPIXELSY)) * 10);
    case BITSPIXEL:
        return FImage ? FImage->depth() : (d ? d->depth() : 32);
    case PLANES:
        return 1;
    case NUMCOLORS:
        return FImage && FImage->depth() <= 8 ? (1 << FImage->depth()) : -1;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
        return 0;
    default:
        return 0;
    }
}

void TCanvas::SetDeviceCaps(int index, int value) {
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
    return std::exchange(FState.TextColor, c);
}
TColor TCanvas::SetBkColor(TColor c) {
    return std::exchange(FState.BkColor, c);
}
int TCanvas::SetBkMode(int mode) {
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
    FSaved.push_back(FState);
    return static_cast<int>(FSaved.size());
}

bool TCanvas::RestoreDC(int level) {
    const int n = static_cast<int>(FSaved.size());
    const int target = level < 0 ? n + level : level - 1;
    if (level == 0 || target < 0 || target >= n) return false;
    FState = FSaved[static_cast<size_t>(target)];
    FSaved.resize(static_cast<size_t>(target));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mapping.

int TCanvas::SetMapMode(int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    const int old = FState.MapMode;
    FState.MapMode = mode;
    const int dx = std::max(1, GetDeviceCaps(LOGPIXELSX)), dy = std::max(1, GetDeviceCaps(LOGPIXELSY));
    auto metric = [&](int unitsPerInch) {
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
        if (old != MM_ISOTROPIC && old != MM_ANISOTROPIC) {
            // Keeps the scale of the previous mode, made equal on both axes.
            SetViewportExt(FState.ViewportExt.cx, FState.ViewportExt.cy);
        }
        break;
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
    if (old) *old = FState.WindowExt;
    if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) return false;
    if (cx == 0 || cy == 0) return false;
    FState.WindowExt = TSize{cx, cy};
    if (FState.MapMode == MM_ISOTROPIC) Isotropic(FState.WindowExt, FState.ViewportExt);
    return true;
}

bool TCanvas::SetViewportExt(int cx, int cy, TSize* old) {
    if (old) *old = FState.ViewportExt;
    if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) return false;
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

QTransform TCanvas::LogicalToDevice() const {
    const double sx = ScaleX(), sy = ScaleY();
    return QTransform(sx, 0, 0, sy, FState.ViewportOrg.X - FState.WindowOrg.X * sx,
                      FState.ViewportOrg.Y - FState.WindowOrg.Y * sy);
}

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
    const double lx = (double(p.X) - FState.ViewportOrg.X) * FState.WindowExt.cx / FState.ViewportExt.cx +
                      FState.WindowOrg.X;
    const double ly = (double(p.Y) - FState.ViewportOrg.Y) * FState.WindowExt.cy / FState.ViewportExt.cy +
                      FState.WindowOrg.Y;
    return TPoint{RoundInt(lx), RoundInt(ly)};
}

void TCanvas::LPtoDP(TPoint* pts, int count) const {
    for (int i = 0; pts && i < count; ++i) pts[i] = LPtoDP(pts[i]);
}
void TCanvas::DPtoLP(TPoint* pts, int count) const {
    for (int i = 0; pts && i < count; ++i) pts[i] = DPtoLP(pts[i]);
}
TRect TCanvas::LPtoDP(const TRect& r) const {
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
QRect NormRect(TPoint a, TPoint b) {
    return QRect(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)),
                 QSize(std::abs(b.X - a.X), std::abs(b.Y - a.Y)));
}
} // namespace

QRegion TCanvas::VisibleRegion() const {
    const QRegion dev(DeviceRect());
    return FState.HasClip ? FState.Clip.intersected(dev) : dev;
}

int TCanvas::ClipKind() const {
    return TRegion(VisibleRegion()).Kind();
}

int TCanvas::SelectClipRgn(const TRegion* rgn) {
    if (!rgn) {
        FState.HasClip = false;
        FState.Clip = QRegion();
        return SIMPLEREGION;
    }
    FState.HasClip = true;
    FState.Clip = rgn->ToQRegion();
    return ClipKind();
}

int TCanvas::ExtSelectClipRgn(const TRegion* rgn, int mode) {
    if (mode == RGN_COPY) return SelectClipRgn(rgn);
    if (!rgn || mode < RGN_AND || mode > RGN_DIFF) return RGN_ERROR;
    const TRegion base(FState.HasClip ? FState.Clip : QRegion(DeviceRect()));
    TRegion result;
    result.Combine(base, *rgn, mode);
    FState.HasClip = true;
    FState.Clip = result.ToQRegion();
    return ClipKind();
}

int TCanvas::IntersectClipRect(int l, int t, int r, int b) {
    const TRegion rect(QRegion(NormRect(LPtoDP(TPoint{l, t}), LPtoDP(TPoint{r, b}))));
    return ExtSelectClipRgn(&rect, RGN_AND);
}

int TCanvas::ExcludeClipRect(int l, int t, int r, int b) {
    const TRegion rect(QRegion(NormRect(LPtoDP(TPoint{l, t}), LPtoDP(TPoint{r, b}))));
    return ExtSelectClipRgn(&rect, RGN_DIFF);
}

int TCanvas::OffsetClipRgn(int dx, int dy) {
    if (!FState.HasClip) return SIMPLEREGION;
    FState.Clip.translate(RoundInt(dx * ScaleX()), RoundInt(dy * ScaleY()));
    return ClipKind();
}

int TCanvas::GetClipRgn(TRegion& rgn) const {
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
    r = DPtoLP(TRect{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()});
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
    return !q.isEmpty() && VisibleRegion().intersects(q);
}

void TCanvas::ApplyClip(QPainter& p, const QPoint& offset) const {
    if (FState.HasClip)
        p.setClipRegion(FState.Clip.translated(-offset));
    else
        p.setClipping(false);
}

} // namespace pemtrix

namespace pemtrix {

// ---------------------------------------------------------------------------------------------
// Rendering: direct painting, or a layer merged by raster operation.

void TCanvas::Render(const QRect& bounds, int rop2, const std::function<void(QPainter&)>& fn) {
    if (rop2 == R2_NOP) return;
    RequireHandle();
    const QRegion vis = VisibleRegion();
    const QRect b = bounds.intersected(vis.boundingRect());
    if (b.isEmpty()) return;
    Changing();
    const bool direct = !FImage || (rop2 == R2_COPYPEN && PaintableFormat(FImage->format()));
    if (direct) {
        if (QPainter* p = ActivePainter()) {
            p->save();
            p->setWorldTransform(FExternal ? FExternalBase : QTransform());
            if (FState.HasClip) p->setClipRegion(FState.Clip, Qt::IntersectClip);
            p->setRenderHint(QPainter::Antialiasing, false);
            if (rop2 != R2_COPYPEN && p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster)
                p->setCompositionMode(Rop2Composition(rop2));
            fn(*p);
            p->restore();
        }
    } else {
        QImage layer(b.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(0);
        {
            QPainter lp(&layer);
            lp.translate(-b.topLeft());
            fn(lp);
        }
        FlushPainter();
        MergeLayer(layer, b.topLeft(), rop2, vis);
    }
    Changed();
}

void TCanvas::MergeLayer(const QImage& layer, const QPoint& at, int rop2, const QRegion& visible) {
    PixelTarget t(*FImage);
    const uint32_t vm = t.ValueMask();
    const QRegion area = visible.intersected(QRect(at, layer.size()));
    QRgb lastSrc = 0;
    uint32_t lastVal = t.ValueOf(0);
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y - at.y()));
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb s = src[x - at.x()];
                if (qAlpha(s) < 128) continue; // not covered (or less than half covered by text)
                const QRgb c = qUnpremultiply(s) & 0xFFFFFF;
                if (c != lastSrc) {
                    lastSrc = c;
                    lastVal = t.ValueOf(c);
                }
                t.Set(x, y, Rop2(rop2, lastVal, t.Get(x, y)) & vm);
            }
        }
    }
}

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

// ---------------------------------------------------------------------------------------------
// Pens and brushes on the device.

QPointF TCanvas::DevStroke(int x, int y) const {
    return Dev(x, y);
}

int TCanvas::DevicePenWidth() const {
    if (FPen.Width() == 0) return 1;
    return std::max(1, RoundInt(FPen.Width() * std::abs(ScaleX())));
}

QPen TCanvas::DevicePen(const TPen& pen, bool forPath) const {
    if (pen.Style() == TPenStyle::psClear) return QPen(Qt::NoPen);
    QPen q(QColor::fromRgb(RgbOf(pen.Color())));
    const int dw = pen.Width() == 0 ? 1 : std::max(1, RoundInt(pen.Width() * std::abs(ScaleX())));
    QVector<qreal> dashes;
    if (!pen.Geometric() && dw <= 1 && !forPath) {
        // One device pixel, no end pixel, dashes in pixels.
        q.setWidth(0);
        q.setCosmetic(true);
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
        switch (pen.Style()) {
        case TPenStyle::psDash:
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
        for (int d : pen.UserDashes()) dashes.push_back(std::max(0.01, d * std::abs(ScaleX()) / unit));
        if (dashes.size() % 2) dashes.push_back(dashes.back());
    }
    if (!dashes.isEmpty()) q.setDashPattern(dashes);
    return q;
}

QBrush TCanvas::DeviceBrush(const TBrush& brush) const {
    if (brush.HasPattern()) {
        QImage pat = brush.Pattern();
        if (pat.depth() == 1) {
            // 0 bits in the text colour, 1 bits in the background colour.
            QImage out(pat.size(), QImage::Format_ARGB32_Premultiplied);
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
        return QBrush(HatchImage(brush.Style(), RgbOf(brush.Color()),
                                 FState.BkMode == OPAQUE ? RgbOf(FState.BkColor) : 0));
    }
}

void TCanvas::DrawShape(const QPainterPath* fill, const QPainterPath* stroke, bool squareCorners) {
    QPen pen = stroke ? DevicePen(FPen, false) : QPen(Qt::NoPen);
    // Rectangles drawn with a plain wide pen keep square outer corners.
    if (squareCorners && !FPen.Geometric()) pen.setJoinStyle(Qt::MiterJoin);
    const QBrush brush = fill ? DeviceBrush(FBrush) : QBrush(Qt::NoBrush);
    if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush) return;
    QRectF bounds;
    if (fill && brush.style() != Qt::NoBrush) bounds = fill->boundingRect();
    if (stroke && pen.style() != Qt::NoPen) {
        const double grow = pen.widthF() * (pen.joinStyle() == Qt::MiterJoin ? 6 : 1) + 2;
        bounds = bounds.united(stroke->boundingRect().adjusted(-grow, -grow, grow, grow));
    }
    const QPoint org(FState.BrushOrg.X, FState.BrushOrg.Y);
    Render(bounds.toAlignedRect().adjusted(-1, -1, 1, 1), FState.Rop2, [&](QPainter& p) {
        p.setBrushOrigin(org);
        if (brush.style() != Qt::NoBrush) p.fillPath(*fill, brush);
        if (pen.style() != Qt::NoPen) p.strokePath(*stroke, pen);
    });
}

// The device rectangle of a shape's logical bounds, normalised.
QRect TCanvas::ShapeDeviceRect(int l, int t, int r, int b) const {
    const QPointF a = Dev(l, t), c = Dev(r, b);
    return QRect(QPoint(int(std::min(a.x(), c.x())), int(std::min(a.y(), c.y()))),
                 QPoint(int(std::max(a.x(), c.x())) - 1, int(std::max(a.y(), c.y())) - 1));
}

// The line the pen runs along for a shape whose pixels are devRect (inclusive).
QRectF TCanvas::StrokeRect(const QRect& devRect) const {
    double inset = 0;
    if (FPen.Style() == TPenStyle::psInsideFrame) inset = (DevicePenWidth() - 1) / 2.0;
    QRectF r(QPointF(devRect.left() + inset, devRect.top() + inset),
             QPointF(devRect.right() - inset, devRect.bottom() - inset));
    if (r.width() < 0) r.setRight(r.left());
    if (r.height() < 0) r.setBottom(r.top());
    return r;
}

// ---------------------------------------------------------------------------------------------
// Lines and shapes.

void TCanvas::MoveTo(int x, int y) {
    FState.CurPos = TPoint{x, y};
    if (FPathOpen) FPath.MoveTo(Dev(x, y));
}

void TCanvas::LineTo(int x, int y) {
    const TPoint from = FState.CurPos;
    FState.CurPos = TPoint{x, y};
    if (FPathOpen) {
        FPath.LineTo(Dev(x, y));
        return;
    }
    QPainterPath path;
    path.moveTo(DevStroke(from.X, from.Y));
    path.lineTo(DevStroke(x, y));
    DrawShape(nullptr, &path);
}

void TCanvas::Polyline(const TPoint* pts, int count) {
    if (!pts || count < 2) return;
    if (FPathOpen) {
        FPath.MoveTo(Dev(pts[0].X, pts[0].Y));
        for (int i = 1; i < count; ++i) FPath.LineTo(Dev(pts[i].X, pts[i].Y));
        return;
    }
    QPainterPath path;
    path.moveTo(DevStroke(pts[0].X, pts[0].Y));
    for (int i = 1; i < count; ++i) path.lineTo(DevStroke(pts[i].X, pts[i].Y));
    DrawShape(nullptr, &path);
}

void TCanvas::PolylineTo(const TPoint* pts, int count) {
    if (!pts || count < 1) return;
    if (FPathOpen) {
        for (int i = 0; i < count; ++i) FPath.LineTo(Dev(pts[i].X, pts[i].Y));
    } else {
        QPainterPath path;
        path.moveTo(DevStroke(FState.CurPos.X, FState.CurPos.Y));
        for (int i = 0; i < count; ++i) path.lineTo(DevStroke(pts[i].X, pts[i].Y));
        DrawShape(nullptr, &path);
    }
    FState.CurPos = pts[count - 1];
}

void TCanvas::PolyBezier(const TPoint* pts, int count) {
    if (!pts || count < 4 || (count - 1) % 3 != 0) return;
    if (FPathOpen) {
        FPath.MoveTo(Dev(pts[0].X, pts[0].Y));
        for (int i = 1; i + 2 < count; i += 3)
            FPath.BezierTo(Dev(pts[i].X, pts[i].Y), Dev(pts[i + 1].X, pts[i + 1].Y),
                           Dev(pts[i + 2].X, pts[i + 2].Y));
        return;
    }
    QPainterPath path;
    path.moveTo(DevStroke(pts[0].X, pts[0].Y));
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(DevStroke(pts[i].X, pts[i].Y), DevStroke(pts[i + 1].X, pts[i + 1].Y),
                     DevStroke(pts[i + 2].X, pts[i + 2].Y));
    DrawShape(nullptr, &path);
}

void TCanvas::PolyBezierTo(const TPoint* pts, int count) {
    if (!pts || count < 3 || count % 3 != 0) return;
    if (FPathOpen) {
        for (int i = 0; i + 2 < count; i += 3)
            FPath.BezierTo(Dev(pts[i].X, pts[i].Y), Dev(pts[i + 1].X, pts[i + 1].Y),
                           Dev(pts[i + 2].X, pts[i + 2].Y));
    } else {
        QPainterPath path;
        path.moveTo(DevStroke(FState.CurPos.X, FState.CurPos.Y));
        for (int i = 0; i + 2 < count; i += 3)
            path.cubicTo(DevStroke(pts[i].X, pts[i].Y), DevStroke(pts[i + 1].X, pts[i + 1].Y),
                         DevStroke(pts[i + 2].X, pts[i + 2].Y));
        DrawShape(nullptr, &path);
    }
    FState.CurPos = pts[count - 1];
}

void TCanvas::AddShapeToPath(const QPainterPath& shape) {
    FPath.AddPath(shape);
}

void TCanvas::Polygon(const TPoint* pts, int count) {
    if (!pts || count < 2) return;
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly << Dev(pts[i].X, pts[i].Y);
    if (FPathOpen) {
        FPath.AddPolygon(poly.constData(), static_cast<int>(poly.size()));
        return;
    }
    QPainterPath fill;
    fill.addPolygon(poly);
    fill.closeSubpath();
    fill.setFillRule(FState.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    QPainterPath stroke;
    stroke.addPolygon(poly);
    stroke.closeSubpath();
    DrawShape(&fill, &stroke);
}

void TCanvas::PolyPolygon(const TPoint* pts, const int* counts, int polygons) {
    if (!pts || !counts || polygons <= 0) return;
    QPainterPath shape;
    int k = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 2) return;
        QPolygonF poly;
        for (int j = 0; j < counts[i]; ++j, ++k) poly << Dev(pts[k].X, pts[k].Y);
        if (FPathOpen) FPath.AddPolygon(poly.constData(), static_cast<int>(poly.size()));
        shape.addPolygon(poly);
        shape.closeSubpath();
    }
    if (FPathOpen) return;
    shape.setFillRule(FState.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    DrawShape(&shape, &shape);
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
    const QRect d = ShapeDeviceRect(l, t, r, b);
    if (FPathOpen) {
        // Counter-clockwise from the top-left corner, right and bottom edges excluded.
        const QPointF pts[4] = {QPointF(d.left(), d.top()), QPointF(d.left(), d.bottom()),
                                QPointF(d.right(), d.bottom()), QPointF(d.right(), d.top())};
        FPath.AddPolygon(pts, 4);
        return;
    }
    QPainterPath fill, stroke;
    if (FPen.Style() == TPenStyle::psClear) {
        // Without a pen the area is one pixel smaller each way.
        fill.addRect(QRectF(d.left(), d.top(), d.width() - 1, d.height() - 1));
        DrawShape(&fill, nullptr);
        return;
    }
    const QRectF sr = StrokeRect(d);
    fill.addRect(QRectF(sr.left(), sr.top(), sr.width() + 1, sr.height() + 1));
    stroke.addRect(sr);
    DrawShape(&fill, &stroke, true);
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
    const QRect d = ShapeDeviceRect(l, t, r, b);
    if (FPathOpen) {
        QPainterPath e;
        e.addEllipse(QRectF(QPointF(d.left(), d.top()), QPointF(d.right(), d.bottom())));
        AddShapeToPath(e);
        return;
    }
    QPainterPath shape;
    shape.addEllipse(FPen.Style() == TPenStyle::psClear
                         ? QRectF(d.left(), d.top(), d.width() - 1, d.height() - 1)
                         : StrokeRect(d));
    DrawShape(&shape, &shape);
}

void TCanvas::RoundRect(int l, int t, int r, int b, int w, int h) {
    const QRect d = ShapeDeviceRect(l, t, r, b);
    const double rw = std::min(std::abs(w * ScaleX()), double(d.width())) / 2.0;
    const double rh = std::min(std::abs(h * ScaleY()), double(d.height())) / 2.0;
    QPainterPath shape;
    if (FPathOpen) {
        shape.addRoundedRect(QRectF(QPointF(d.left(), d.top()), QPointF(d.right(), d.bottom())), rw, rh);
        AddShapeToPath(shape);
        return;
    }
    shape.addRoundedRect(FPen.Style() == TPenStyle::psClear
                             ? QRectF(d.left(), d.top(), d.width() - 1, d.height() - 1)
                             : StrokeRect(d),
                         rw, rh);
    DrawShape(&shape, &shape);
}

QPainterPath TCanvas::ArcPath(int l, int t, int r, int b, int x3, int y3, int x4, int y4, int kind,
                              bool stroke) const {
    const QRect d = ShapeDeviceRect(l, t, r, b);
    const QRectF er =
        stroke ? StrokeRect(d) : QRectF(QPointF(d.left(), d.top()), QPointF(d.right(), d.bottom()));
    const QPointF c = er.center();
    const QPointF p3 = Dev(x3, y3), p4 = Dev(x4, y4);
    const double a3 = std::atan2(-(p3.y() - c.y()), p3.x() - c.x()) * 180.0 / M_PI;
    const double a4 = std::atan2(-(p4.y() - c.y()), p4.x() - c.x()) * 180.0 / M_PI;
    double sweep = a4 - a3;
    if (FState.ArcDirection == AD_COUNTERCLOCKWISE) {
        while (sweep <= 0) sweep += 360;
    } else {
        while (sweep >= 0) sweep -= 360;
    }
    QPainterPath path;
    if (kind == 1) {
        path.moveTo(c);
        path.arcTo(er, a3, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(er, a3);
        path.arcTo(er, a3, sweep);
        if (kind == 2) path.closeSubpath();
    }
    return path;
}

void TCanvas::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    if (FPathOpen) {
        QPainterPath p = ArcPath(l, t, r, b, x3, y3, x4, y4, 0, false);
        FPath.MoveTo(p.elementAt(0));
        TGdiPath tmp;
        tmp.AddPath(p);
        for (int i = 1; i < tmp.Count(); ++i) {
            const uint8_t k = tmp.Types()[i] & ~PT_CLOSEFIGURE;
            if (k == PT_BEZIERTO) {
                FPath.BezierTo(tmp.Points()[i], tmp.Points()[i + 1], tmp.Points()[i + 2]);
                i += 2;
            } else if (k == PT_LINETO) {
                FPath.LineTo(tmp.Points()[i]);
            }
        }
        return;
    }
    const QPainterPath p = ArcPath(l, t, r, b, x3, y3, x4, y4, 0, true);
    DrawShape(nullptr, &p);
}

void TCanvas::ArcTo(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    const QPainterPath p = ArcPath(l, t, r, b, x3, y3, x4, y4, 0, !FPathOpen);
    if (FPathOpen) {
        FPath.LineTo(p.elementAt(0));
        TGdiPath tmp;
        tmp.AddPath(p);
        for (int i = 1; i < tmp.Count(); ++i) {
            if ((tmp.Types()[i] & ~PT_CLOSEFIGURE) == PT_BEZIERTO) {
                FPath.BezierTo(tmp.Points()[i], tmp.Points()[i + 1], tmp.Points()[i + 2]);
                i += 2;
            } else {
                FPath.LineTo(tmp.Points()[i]);
            }
        }
    } else {
        QPainterPath full;
        full.moveTo(DevStroke(FState.CurPos.X, FState.CurPos.Y));
        full.lineTo(p.elementAt(0));
        full.connectPath(p);
        DrawShape(nullptr, &full);
    }
    const QPointF end = p.currentPosition();
    FState.CurPos = DPtoLP(TPoint{RoundInt(end.x()), RoundInt(end.y())});
}

void TCanvas::Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    const QPainterPath p = ArcPath(l, t, r, b, x3, y3, x4, y4, 1, !FPathOpen);
    if (FPathOpen)
        AddShapeToPath(p);
    else
        DrawShape(&p, &p);
}

void TCanvas::Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    const QPainterPath p = ArcPath(l, t, r, b, x3, y3, x4, y4, 2, !FPathOpen);
    if (FPathOpen)
        AddShapeToPath(p);
    else
        DrawShape(&p, &p);
}

// ---------------------------------------------------------------------------------------------
// Brush-only fills.

void TCanvas::FillRgn(const TRegion& rgn, const TBrush& brush) {
    if (rgn.IsEmpty()) return;
    const QBrush qb = DeviceBrush(brush);
    if (qb.style() == Qt::NoBrush) return;
    QPainterPath path;
    path.addRegion(rgn.ToQRegion());
    const QPoint org(FState.BrushOrg.X, FState.BrushOrg.Y);
    Render(rgn.ToQRegion().boundingRect(), R2_COPYPEN, [&](QPainter& p) {
        p.setBrushOrigin(org);
        p.fillPath(path, qb);
    });
}

void TCanvas::FillRect(const TRect& r) {
    const QPointF a = Dev(r.Left, r.Top), b = Dev(r.Right, r.Bottom);
    const QRect d(QPoint(int(std::min(a.x(), b.x())), int(std::min(a.y(), b.y()))),
                  QSize(int(std::abs(b.x() - a.x())), int(std::abs(b.y() - a.y()))));
    if (d.isEmpty()) return;
    FillRgn(TRegion(QRegion(d)), FBrush);
}

void TCanvas::FrameRect(const TRect& r) {
    const QPointF a = Dev(r.Left, r.Top), b = Dev(r.Right, r.Bottom);
    const QRect d(QPoint(int(std::min(a.x(), b.x())), int(std::min(a.y(), b.y()))),
                  QSize(int(std::abs(b.x() - a.x())), int(std::abs(b.y() - a.y()))));
    if (d.isEmpty()) return;
    const int wx = std::max(1, RoundInt(std::abs(ScaleX()))), wy = std::max(1, RoundInt(std::abs(ScaleY())));
    const QRegion outer(d);
    const QRegion inner(d.adjusted(wx, wy, -wx, -wy));
    FillRgn(TRegion(outer.subtracted(inner)), FBrush);
}

void TCanvas::FrameRgn(const TRegion& rgn, const TBrush& brush, int w, int h) {
    const QRegion& q = rgn.ToQRegion();
    w = std::max(1, std::abs(w));
    h = std::max(1, std::abs(h));
    const QRegion inner = q.intersected(q.translated(w, 0))
                              .intersected(q.translated(-w, 0))
                              .intersected(q.translated(0, h))
                              .intersected(q.translated(0, -h));
    FillRgn(TRegion(q.subtracted(inner)), brush);
}

void TCanvas::InvertRgn(const TRegion& rgn) {
    if (rgn.IsEmpty()) return;
    QPainterPath path;
    path.addRegion(rgn.ToQRegion());
    Render(rgn.ToQRegion().boundingRect(), R2_NOT, [&](QPainter& p) { p.fillPath(path, Qt::black); });
}

void TCanvas::InvertRect(const TRect& r) {
    const QPointF a = Dev(r.Left, r.Top), b = Dev(r.Right, r.Bottom);
    const QRect d(QPoint(int(std::min(a.x(), b.x())), int(std::min(a.y(), b.y()))),
                  QSize(int(std::abs(b.x() - a.x())), int(std::abs(b.y() - a.y()))));
    if (!d.isEmpty()) InvertRgn(TRegion(QRegion(d)));
}

void TCanvas::DrawFocusRect(const TRect& r) {
    const QPointF a = Dev(r.Left, r.Top), b = Dev(r.Right, r.Bottom);
    const QRect d(QPoint(int(std::min(a.x(), b.x())), int(std::min(a.y(), b.y()))),
                  QSize(int(std::abs(b.x() - a.x())), int(std::abs(b.y() - a.y()))));
    if (d.isEmpty()) return;
    // Every other pixel of the frame, inverted.
    QPolygon dots;
    for (int x = d.left(); x <= d.right(); ++x) {
        if (((x + d.top()) & 1) == 0) dots << QPoint(x, d.top());
        if (d.bottom() != d.top() && ((x + d.bottom()) & 1) == 0) dots << QPoint(x, d.bottom());
    }
    for (int y = d.top() + 1; y < d.bottom(); ++y) {
        if (((d.left() + y) & 1) == 0) dots << QPoint(d.left(), y);
        if (d.right() != d.left() && ((d.right() + y) & 1) == 0) dots << QPoint(d.right(), y);
    }
    Render(d, R2_XORPEN, [&](QPainter& p) {
        QPen pen(Qt::white);
        pen.setWidth(0);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPoints(dots);
    });
}

} // namespace pemtrix

namespace pemtrix {

// ---------------------------------------------------------------------------------------------
// Paths.

bool TCanvas::BeginPath() {
    FPath.Clear();
    FPath.MoveTo(Dev(FState.CurPos.X, FState.CurPos.Y));
    FPathOpen = true;
    FPathClosed = false;
    return true;
}

bool TCanvas::EndPath() {
    if (!FPathOpen) return false;
    FPathOpen = false;
    FPathClosed = true;
    // A trailing lone move is not part of the path.
    TGdiPath cleaned;
    cleaned.Append(FPath.Points(), FPath.Types());
    if (!cleaned.Types().empty() && cleaned.Types().back() == PT_MOVETO) {
        std::vector<QPointF> pts = cleaned.Points();
        std::vector<uint8_t> types = cleaned.Types();
        pts.pop_back();
        types.pop_back();
        cleaned.Clear();
        cleaned.Append(pts, types);
    }
    FPath = cleaned;
    return true;
}

bool TCanvas::AbortPath() {
    FPath.Clear();
    FPathOpen = FPathClosed = false;
    return true;
}

bool TCanvas::CloseFigure() {
    if (!FPathOpen) return false;
    FPath.CloseFigure();
    return true;
}

bool TCanvas::FlattenPath() {
    if (!FPathClosed) return false;
    FPath.Flatten();
    return true;
}

bool TCanvas::WidenPath() {
    if (!FPathClosed) return false;
    QPen pen = DevicePen(FPen, true);
    if (pen.style() == Qt::NoPen) return false;
    FPath.Widen(pen);
    return true;
}

void TCanvas::SetPath(const TGdiPath& path) {
    FPath = path;
    FPathOpen = false;
    FPathClosed = true;
}

bool TCanvas::FillPath() {
    if (!FPathClosed) return false;
    QPainterPath shape = FPath.ToQPainterPath(FState.PolyFillMode);
    shape.closeSubpath();
    DrawShape(&shape, nullptr);
    AbortPath();
    return true;
}

bool TCanvas::StrokePath() {
    if (!FPathClosed) return false;
    const QPainterPath shape = FPath.ToQPainterPath(FState.PolyFillMode);
    DrawShape(nullptr, &shape);
    AbortPath();
    return true;
}

bool TCanvas::StrokeAndFillPath() {
    if (!FPathClosed) return false;
    const QPainterPath stroke = FPath.ToQPainterPath(FState.PolyFillMode);
    QPainterPath fill = stroke;
    fill.closeSubpath();
    DrawShape(&fill, &stroke);
    AbortPath();
    return true;
}

bool TCanvas::SelectClipPath(int mode) {
    if (!FPathClosed) return false;
    const TRegion rgn = FPath.ToRegion(FState.PolyFillMode);
    AbortPath();
    return ExtSelectClipRgn(&rgn, mode) != RGN_ERROR;
}

TRegion TCanvas::PathToRegion() {
    if (!FPathClosed) return TRegion();
    const TRegion rgn = FPath.ToRegion(FState.PolyFillMode);
    AbortPath();
    return rgn;
}

int TCanvas::GetPath(std::vector<TPoint>& pts, std::vector<uint8_t>& types) const {
    pts.clear();
    types.clear();
    if (!FPathClosed) return -1;
    for (const QPointF& p : FPath.Points()) pts.push_back(DPtoLP(TPoint{RoundInt(p.x()), RoundInt(p.y())}));
    types = FPath.Types();
    return static_cast<int>(pts.size());
}

// ---------------------------------------------------------------------------------------------
// Text.

QFont TCanvas::DeviceFont() {
    RequireHandle();
    return FFont.ToQFont(ScaleX(), ScaleY());
}

namespace {
struct RunMetrics {
    std::vector<double> adv; // device advances
    double width = 0;
    int ascent = 0, descent = 0;
};
} // namespace

int TCanvas::MeasureRun(const std::u32string& text) {
    const QFontMetricsF fm(DeviceFont());
    double w = 0;
    const double extra = FState.CharExtra * std::abs(ScaleX());
    for (char32_t c : text) w += std::round(fm.horizontalAdvance(FromU32(c))) + extra;
    return RoundInt(w / std::abs(ScaleX()));
}

void TCanvas::DrawTextRun(int x, int y, const std::u32string& text, const int* dx, uint32_t options,
                          const TRect* rect) {
    const QFont font = DeviceFont();
    const QFontMetricsF fm(font);
    const double sx = std::abs(ScaleX());
    RunMetrics m;
    m.ascent = RoundInt(fm.ascent());
    m.descent = RoundInt(fm.descent());
    const double cellH = m.ascent + m.descent;
    for (size_t i = 0; i < text.size(); ++i) {
        const double a =
            dx ? dx[i] * sx : std::round(fm.horizontalAdvance(FromU32(text[i]))) + FState.CharExtra * sx;
        m.adv.push_back(a);
        m.width += a;
    }
    const bool updateCp = FState.TextAlign & TA_UPDATECP;
    if (updateCp) {
        x = FState.CurPos.X;
        y = FState.CurPos.Y;
    }
    const QPointF d = Dev(x, y);
    const uint32_t h = FState.TextAlign & TA_CENTER, v = FState.TextAlign & TA_BASELINE;
    const double ox = h == TA_RIGHT ? -m.width : h == TA_CENTER ? -m.width / 2 : 0;
    const double oy = v == TA_BASELINE ? -m.ascent : v == TA_BOTTOM ? -cellH : 0;
    const double angle = FFont.Escapement() / 10.0;
    const bool vertical = !FFont.Name().empty() && FFont.Name()[0] == '@';
    QTransform frame;
    frame.translate(d.x(), d.y());
    frame.rotate(-angle);
    const QRectF cell(ox, oy, m.width, cellH);
    QRect devRect;
    if (rect) {
        const QPointF a = Dev(rect->Left, rect->Top), b = Dev(rect->Right, rect->Bottom);
        devRect = QRect(QPoint(int(std::min(a.x(), b.x())), int(std::min(a.y(), b.y()))),
                        QSize(int(std::abs(b.x() - a.x())), int(std::abs(b.y() - a.y()))));
    }
    if (updateCp) {
        const QPointF end = frame.map(QPointF(ox + m.width, 0));
        const QPointF start = frame.map(QPointF(ox, 0));
        FState.CurPos =
            DPtoLP(TPoint{RoundInt(d.x() + (end.x() - start.x())), RoundInt(d.y() + (end.y() - start.y()))});
    }

    if (FPathOpen) {
        // Glyph outlines go into the path.
        double px = ox;
        for (size_t i = 0; i < text.size(); ++i) {
            QPainterPath gp;
            QGlyphRun vrun;
            const bool turned = vertical && IsUprightInVertical(text[i]);
            if (turned && VerticalGlyphRun(font, text[i], vrun))
                gp = vrun.rawFont().pathForGlyph(vrun.glyphIndexes()[0]).translated(px, oy + m.ascent);
            else
                gp.addText(QPointF(px, oy + m.ascent), font, FromU32(text[i]));
            if (turned) {
                QTransform t;
                t.translate(px + m.adv[i] / 2, oy + cellH / 2);
                t.rotate(-90);
                t.translate(-(px + m.adv[i] / 2), -(oy + cellH / 2));
                gp = t.map(gp);
            }
            if (!gp.isEmpty()) FPath.AddPath(frame.map(gp));
            px += m.adv[i];
        }
        return;
    }

    QRect bounds = frame.mapRect(cell).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (rect && (options & ETO_OPAQUE)) bounds = bounds.united(devRect);
    if (rect && (options & ETO_CLIPPED)) bounds = bounds.intersected(devRect);
    const QColor fg = QColor::fromRgb(RgbOf(FState.TextColor));
    const QColor bg = QColor::fromRgb(RgbOf(FState.BkColor));
    const bool opaque = FState.BkMode == OPAQUE;
    Render(bounds, R2_COPYPEN, [&](QPainter& p) {
        if (rect && (options & ETO_OPAQUE)) p.fillRect(devRect, bg);
        if (rect && (options & ETO_CLIPPED)) p.setClipRect(devRect, Qt::IntersectClip);
        p.setTransform(frame, true);
        if (opaque && !text.empty()) p.fillRect(cell, bg);
        p.setFont(font);
        p.setPen(fg);
        p.setRenderHint(QPainter::TextAntialiasing, FFont.Quality() != NONANTIALIASED_QUALITY);
        double px = ox;
        for (size_t i = 0; i < text.size(); ++i) {
            const QString s = FromU32(text[i]);
            if (text[i] != U'\t') {
                if (vertical && IsUprightInVertical(text[i])) {
                    p.save();
                    p.translate(px + m.adv[i] / 2, oy + cellH / 2);
                    p.rotate(-90);
                    const QPointF at(-fm.horizontalAdvance(s) / 2, -cellH / 2 + m.ascent);
                    QGlyphRun vrun;
                    if (VerticalGlyphRun(font, text[i], vrun))
                        p.drawGlyphRun(at, vrun);
                    else
                        p.drawText(at, s);
                    p.restore();
                } else {
                    p.drawText(QPointF(px, oy + m.ascent), s);
                }
            }
            px += m.adv[i];
        }
    });
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    const std::u32string t = ToU32(text);
    DrawTextRun(x, y, t, nullptr, 0, nullptr);
    // As the class library's canvas: the pen position moves to the end of the text.
    if (!(FState.TextAlign & TA_UPDATECP)) FState.CurPos = TPoint{x + MeasureRun(t), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    uint32_t options = ETO_CLIPPED;
    if (FBrush.Style() != TBrushStyle::bsClear) options |= ETO_OPAQUE;
    const std::u32string t = ToU32(text);
    DrawTextRun(x, y, t, nullptr, options, &r);
}

bool TCanvas::ExtTextOut(int x, int y, uint32_t options, const TRect* rect, const std::string& text,
                         const int* dx) {
    const std::u32string t = ToU32(text);
    DrawTextRun(x, y, t, dx, options, rect);
    return true;
}

TSize TCanvas::TextExtent(const std::string& text) {
    const TTextMetric tm = GetTextMetrics();
    return TSize{MeasureRun(ToU32(text)), tm.tmHeight};
}

TTextMetric TCanvas::GetTextMetrics() {
    const QFont font = DeviceFont();
    const QFontMetricsF fm(font);
    const double sx = std::abs(ScaleX()), sy = std::abs(ScaleY());
    TTextMetric tm;
    const int ascent = RoundInt(fm.ascent()), descent = RoundInt(fm.descent());
    tm.tmAscent = RoundInt(ascent / sy);
    tm.tmDescent = RoundInt(descent / sy);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, RoundInt((ascent + descent - font.pixelSize()) / sy));
    tm.tmExternalLeading = std::max(0, RoundInt(fm.leading() / sy));
    tm.tmAveCharWidth = RoundInt(fm.averageCharWidth() / sx);
    tm.tmMaxCharWidth = RoundInt(fm.maxWidth() / sx);
    tm.tmWeight = FFont.Weight();
    tm.tmItalic = FFont.LogFont().lfItalic;
    tm.tmUnderlined = FFont.LogFont().lfUnderline;
    tm.tmStruckOut = FFont.LogFont().lfStrikeOut;
    tm.tmCharSet = FFont.Charset();
    tm.tmPitchAndFamily = font.fixedPitch() ? 0 : 1; // bit 0 set: variable pitch
    return tm;
}

bool TCanvas::GetCharABCWidths(char32_t ch, TABC& abc) {
    const QFont font = DeviceFont();
    const QFontMetricsF fm(font);
    if (!fm.inFontUcs4(ch)) return false;
    const double sx = std::abs(ScaleX());
    const QString s = FromU32(ch);
    const int advance = RoundInt(std::round(fm.horizontalAdvance(s)) / sx);
    const QRectF ink = fm.boundingRect(s);
    if (ink.isEmpty()) {
        abc = TABC{0, advance, 0};
        return true;
    }
    abc.abcA = RoundInt(ink.left() / sx);
    abc.abcB = std::max(1, RoundInt(ink.width() / sx));
    abc.abcC = advance - abc.abcA - abc.abcB;
    return true;
}

int TCanvas::DrawText(const std::string& text, TRect& r, uint32_t flags) {
    std::u32string src = ToU32(text);
    // Prefix characters: "&x" underlines x (shown plainly here), "&&" is one "&".
    if (!(flags & DT_NOPREFIX)) {
        std::u32string out;
        for (size_t i = 0; i < src.size(); ++i) {
            if (src[i] == U'&') {
                if (i + 1 < src.size() && src[i + 1] == U'&') out.push_back(U'&');
                ++i;
                if (i < src.size() && src[i] != U'&') out.push_back(src[i]);
                continue;
            }
            out.push_back(src[i]);
        }
        src = out;
    }
    const TTextMetric tm = GetTextMetrics();
    const int lineH = tm.tmHeight + ((flags & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    const int tabW = std::max(1, 8 * tm.tmAveCharWidth);
    const bool single = flags & DT_SINGLELINE;
    const int boxW = r.Right - r.Left;

    // Width of a line with tabs expanded.
    auto width = [&](const std::u32string& s) {
        if (!(flags & DT_EXPANDTABS) || s.find(U'\t') == std::u32string::npos) return MeasureRun(s);
        int w = 0;
        std::u32string seg;
        for (char32_t c : s) {
            if (c == U'\t') {
                w += MeasureRun(seg);
                seg.clear();
                w = (w / tabW + 1) * tabW;
            } else {
                seg.push_back(c);
            }
        }
        return w + MeasureRun(seg);
    };

    // Split into lines: hard breaks, then word breaks.
    std::vector<std::u32string> lines;
    {
        std::vector<std::u32string> hard;
        std::u32string cur;
        for (size_t i = 0; i < src.size(); ++i) {
            const char32_t c = src[i];
            if (!single && (c == U'\r' || c == U'\n')) {
                hard.push_back(cur);
                cur.clear();
                if (c == U'\r' && i + 1 < src.size() && src[i + 1] == U'\n') ++i;
                continue;
            }
            cur.push_back(single && (c == U'\r' || c == U'\n') ? U' ' : c);
        }
        hard.push_back(cur);
        for (const std::u32string& line : hard) {
            if (!(flags & DT_WORDBREAK) || single || width(line) <= boxW) {
                lines.push_back(line);
                continue;
            }
            // Greedy breaking after spaces and between wide characters.
            std::u32string rest = line;
            while (!rest.empty()) {
                size_t fit = 0, lastBreak = 0;
                for (size_t k = 1; k <= rest.size(); ++k) {
                    if (width(rest.substr(0, k)) > boxW) break;
                    fit = k;
                    const char32_t c = rest[k - 1];
                    const bool next = k < rest.size();
                    if (c == U' ' || (!(flags & DT_NOFULLWIDTHCHARBREAK) &&
                                      (IsUprightInVertical(c) || (next && IsUprightInVertical(rest[k])))))
                        lastBreak = k;
                    if (!next) lastBreak = k;
                }
                size_t take = lastBreak ? lastBreak : (fit ? fit : 1);
                if (!lastBreak && !(flags & DT_EDITCONTROL)) {
                    // A word longer than the line stays whole up to its end.
                    take = rest.find(U' ');
                    take = take == std::u32string::npos ? rest.size() : take + 1;
                }
                std::u32string piece = rest.substr(0, take);
                while (!piece.empty() && piece.back() == U' ') piece.pop_back();
                lines.push_back(piece);
                rest.erase(0, take);
                while (!rest.empty() && rest.front() == U' ') rest.erase(0, 1);
            }
        }
    }
    if ((flags & DT_END_ELLIPSIS) && boxW > 0) {
        for (std::u32string& line : lines) {
            if (width(line) <= boxW) continue;
            while (!line.empty() && width(line + U"...") > boxW) line.pop_back();
            line += U"...";
        }
    }

    const int total = lineH * static_cast<int>(lines.size());
    int maxW = 0;
    for (const auto& l : lines) maxW = std::max(maxW, width(l));
    if (flags & DT_CALCRECT) {
        r.Right = r.Left + maxW;
        r.Bottom = r.Top + total;
        return total;
    }
    int y = r.Top;
    if (single && (flags & DT_VCENTER))
        y = r.Top + (r.Bottom - r.Top - lineH) / 2;
    else if (single && (flags & DT_BOTTOM))
        y = r.Bottom - lineH;
    const uint32_t savedAlign = FState.TextAlign;
    FState.TextAlign = TA_LEFT | TA_TOP;
    const uint32_t options = (flags & DT_NOCLIP) ? 0u : uint32_t(ETO_CLIPPED);
    for (const std::u32string& line : lines) {
        const int w = width(line);
        int x = r.Left;
        if (flags & DT_CENTER)
            x = r.Left + (boxW - w) / 2;
        else if (flags & DT_RIGHT)
            x = r.Right - w;
        if ((flags & DT_EXPANDTABS) && line.find(U'\t') != std::u32string::npos) {
            int pos = 0;
            std::u32string seg;
            auto flush = [&] {
                if (!seg.empty()) DrawTextRun(x + pos, y, seg, nullptr, options, (options ? &r : nullptr));
                pos += MeasureRun(seg);
                seg.clear();
            };
            for (char32_t c : line) {
                if (c == U'\t') {
                    flush();
                    pos = (pos / tabW + 1) * tabW;
                } else {
                    seg.push_back(c);
                }
            }
            flush();
        } else {
            DrawTextRun(x, y, line, nullptr, options, options ? &r : nullptr);
        }
        y += lineH;
    }
    FState.TextAlign = savedAlign;
    return total;
}

// ---------------------------------------------------------------------------------------------
// Pixels.

TColor TCanvas::Pixel(int x, int y) {
    RequireHandle();
    if (!FImage) return CLR_INVALID;
    const TPoint d = LPtoDP(TPoint{x, y});
    if (!VisibleRegion().contains(QPoint(d.X, d.Y))) return CLR_INVALID;
    PixelTarget t(*FImage);
    return ColorOf(t.GetRgb(d.X, d.Y));
}

void TCanvas::SetPixel(int x, int y, TColor c) {
    RequireHandle();
    if (!FImage) return;
    const TPoint d = LPtoDP(TPoint{x, y});
    if (!VisibleRegion().contains(QPoint(d.X, d.Y))) return;
    Changing();
    FlushPainter();
    PixelTarget t(*FImage);
    t.SetRgb(d.X, d.Y, RgbOf(c));
    Changed();
}

// ---------------------------------------------------------------------------------------------
// Block transfers.

bool TCanvas::BitBlt(int x, int y, int w, int h, TCanvas* src, int sx, int sy, uint32_t rop) {
    return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

bool TCanvas::BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, uint32_t rop) {
    return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

bool TCanvas::StretchBlt(int x, int y, int w, int h, TCanvas* src, int sx, int sy, int sw, int sh,
                         uint32_t rop) {
    const uint8_t table = static_cast<uint8_t>(rop >> 16);
    if (!RopUsesSource(table)) return PatBlt(x, y, w, h, rop);
    if (src) src->RequireHandle();
    if (!src || !src->FImage) return false;
    if (src != this) src->FlushPainter();
    const TPoint a = src->LPtoDP(TPoint{sx, sy}), b = src->LPtoDP(TPoint{sx + sw, sy + sh});
    const QPointF da = Dev(x, y), db = Dev(x + w, y + h);
    const QRect dst(QPoint(int(da.x()), int(da.y())), QSize(int(db.x() - da.x()), int(db.y() - da.y())));
    if (src == this) {
        const QImage copy = FImage->copy();
        return Blt(dst, &copy, QRect(QPoint(a.X, a.Y), QSize(b.X - a.X, b.Y - a.Y)), rop);
    }
    return Blt(dst, src->FImage, QRect(QPoint(a.X, a.Y), QSize(b.X - a.X, b.Y - a.Y)), rop);
}

bool TCanvas::StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh,
                         uint32_t rop) {
    const QPointF da = Dev(x, y), db = Dev(x + w, y + h);
    const QRect dst(QPoint(int(da.x()), int(da.y())), QSize(int(db.x() - da.x()), int(db.y() - da.y())));
    if (FImage && src.constBits() == FImage->constBits()) {
        const QImage copy = src.copy();
        return Blt(dst, &copy, QRect(sx, sy, sw, sh), rop);
    }
    return Blt(dst, &src, QRect(sx, sy, sw, sh), rop);
}

bool TCanvas::PatBlt(int x, int y, int w, int h, uint32_t rop) {
    const QPointF da = Dev(x, y), db = Dev(x + w, y + h);
    const QRect dst(QPoint(int(da.x()), int(da.y())), QSize(int(db.x() - da.x()), int(db.y() - da.y())));
    if (RopUsesSource(static_cast<uint8_t>(rop >> 16))) return false;
    return Blt(dst, nullptr, QRect(), rop);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* src, const TRect& source) {
    StretchBlt(dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top, src, source.Left,
               source.Top, source.Right - source.Left, source.Bottom - source.Top, FCopyMode);
}

namespace {
// The source rectangle as 32-bit colours (monochrome sources through the text and background
// colours), mirrored as the signs of the two rectangles ask. Parts outside the source are black.
QImage SourceColours(const QImage& src, QRect sr, bool flipX, bool flipY, QRgb text, QRgb bk) {
    QImage part = src.copy(sr);
    QImage out;
    if (part.depth() == 1) {
        out = QImage(part.size(), QImage::Format_RGB32);
        for (int y = 0; y < part.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < part.width(); ++x) row[x] = part.pixelIndex(x, y) ? bk : text;
        }
        // Outside the source: treat as 0 bits.
        const QRect inside = sr.intersected(src.rect()).translated(-sr.topLeft());
        if (inside != QRect(QPoint(0, 0), sr.size()))
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x)
                    if (!inside.contains(x, y)) out.setPixel(x, y, 0xFF000000);
    } else if (part.format() == QImage::Format_ARGB32 ||
               part.format() == QImage::Format_ARGB32_Premultiplied) {
        // The bytes as they are: block transfers do not blend.
        out = part;
        out.reinterpretAsFormat(QImage::Format_RGB32);
    } else {
        out = part.convertToFormat(QImage::Format_RGB32);
    }
    if (flipX || flipY) out = out.mirrored(flipX, flipY);
    return out;
}
} // namespace

bool TCanvas::Blt(QRect dst, const QImage* src, QRect srcRect, uint32_t rop) {
    RequireHandle();
    const uint8_t table = static_cast<uint8_t>(rop >> 16);
    const bool useS = RopUsesSource(table), useP = RopUsesPattern(table);
    if (useS && (!src || src->isNull())) return false;
    bool flipX = false, flipY = false;
    if (dst.width() < 0) {
        dst = QRect(dst.left() + dst.width(), dst.top(), -dst.width(), dst.height());
        flipX = !flipX;
    }
    if (dst.height() < 0) {
        dst = QRect(dst.left(), dst.top() + dst.height(), dst.width(), -dst.height());
        flipY = !flipY;
    }
    if (useS) {
        if (srcRect.width() < 0) {
            srcRect =
                QRect(srcRect.left() + srcRect.width(), srcRect.top(), -srcRect.width(), srcRect.height());
            flipX = !flipX;
        }
        if (srcRect.height() < 0) {
            srcRect =
                QRect(srcRect.left(), srcRect.top() + srcRect.height(), srcRect.width(), -srcRect.height());
            flipY = !flipY;
        }
        if (srcRect.isEmpty()) return false;
    }
    if (dst.isEmpty()) return true;
    const QRegion vis = VisibleRegion().intersected(dst);
    if (vis.isEmpty()) return true;
    Changing();
    QImage S;
    if (useS) S = SourceColours(*src, srcRect, flipX, flipY, RgbOf(FState.TextColor), RgbOf(FState.BkColor));
    const bool halftone = FState.StretchMode == HALFTONE;

    if (!FImage) {
        // Other devices: what their painter can do.
        QPainter* p = ActivePainter();
        if (!p) {
            Changed();
            return false;
        }
        p->save();
        p->setWorldTransform(FExternal ? FExternalBase : QTransform());
        if (FState.HasClip) p->setClipRegion(FState.Clip, Qt::IntersectClip);
        p->setRenderHint(QPainter::SmoothPixmapTransform, halftone);
        const bool raster = p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster;
        const bool blend = p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::BlendModes);
        auto mode = [&](QPainter::CompositionMode r, QPainter::CompositionMode b) {
            if (raster)
                p->setCompositionMode(r);
            else if (blend)
                p->setCompositionMode(b);
        };
        QImage img = S;
        switch (rop) {
        case NOTSRCCOPY:
            img.invertPixels();
            break;
        case SRCAND:
            mode(QPainter::RasterOp_SourceAndDestination, QPainter::CompositionMode_Multiply);
            break;
        case SRCPAINT:
            mode(QPainter::RasterOp_SourceOrDestination, QPainter::CompositionMode_Lighten);
            break;
        case MERGEPAINT:
            img.invertPixels();
            mode(QPainter::RasterOp_SourceOrDestination, QPainter::CompositionMode_Lighten);
            break;
        case SRCINVERT:
            mode(QPainter::RasterOp_SourceXorDestination, QPainter::CompositionMode_Difference);
            break;
        default:
            break;
        }
        if (!img.isNull()) {
            p->drawImage(QRectF(dst), img);
        } else {
            const QBrush brush = DeviceBrush(FBrush);
            switch (table) {
            case 0x00:
                p->fillRect(dst, Qt::black);
                break;
            case 0xFF:
                p->fillRect(dst, Qt::white);
                break;
            case 0x55:
                mode(QPainter::RasterOp_NotDestination, QPainter::CompositionMode_Difference);
                p->fillRect(dst, Qt::white);
                break;
            case 0x5A:
                mode(QPainter::RasterOp_SourceXorDestination, QPainter::CompositionMode_Difference);
                p->setBrushOrigin(FState.BrushOrg.X, FState.BrushOrg.Y);
                p->fillRect(dst, brush);
                break;
            default:
                p->setBrushOrigin(FState.BrushOrg.X, FState.BrushOrg.Y);
                p->fillRect(dst, brush);
                break;
            }
        }
        p->restore();
        Changed();
        return true;
    }

    // Image targets: exact pixel loops over the visible part.
    const QRect vb = vis.boundingRect();
    QImage stretched;
    if (useS && halftone && S.size() != dst.size()) {
        if (qint64(dst.width()) * dst.height() <= 64ll * 1024 * 1024)
            stretched = S.scaled(dst.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage pattern;
    if (useP) {
        pattern = QImage(vb.size(), QImage::Format_RGB32);
        pattern.fill(RgbOf(FState.BkColor));
        QPainter pp(&pattern);
        pp.translate(-vb.topLeft());
        pp.setBrushOrigin(FState.BrushOrg.X, FState.BrushOrg.Y);
        const int savedMode = FState.BkMode;
        FState.BkMode = OPAQUE;
        const QBrush brush = DeviceBrush(FBrush);
        FState.BkMode = savedMode;
        if (brush.style() != Qt::NoBrush) pp.fillRect(vb, brush);
    }
    FlushPainter();
    PixelTarget t(*FImage);
    const uint32_t vm = t.ValueMask();
    const bool monoTarget = t.Kind() == PixKind::Index && FImage->depth() == 1;
    const QRgb bkRgb = RgbOf(FState.BkColor) & 0xFFFFFF;
    auto sourceValue = [&](QRgb c) -> uint32_t {
        c &= 0xFFFFFF;
        if (monoTarget) return c == bkRgb ? 1u : 0u; // colour to monochrome: background is 1
        return t.ValueOf(c);
    };
    std::vector<int> mapX;
    if (useS && stretched.isNull()) {
        mapX.resize(static_cast<size_t>(vb.width()));
        for (int x = 0; x < vb.width(); ++x) {
            const int64_t rel = int64_t(x + vb.left() - dst.left());
            mapX[size_t(x)] = int(std::clamp<int64_t>((2 * rel + 1) * S.width() / (2 * int64_t(dst.width())),
                                                      0, S.width() - 1));
        }
    }
    // One-entry caches of the last colour's target value. Each starts filled for a real colour
    // (opaque white), so no pixel can be mistaken for an empty cache.
    QRgb lastS = 0xFFFFFFFF;
    uint32_t lastSV = useS ? sourceValue(lastS) : 0;
    QRgb lastP = 0xFFFFFFFF;
    uint32_t lastPV = useP ? t.ValueOf(lastP & 0xFFFFFF) : 0;
    for (const QRect& r : vis) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* srow = nullptr;
            if (useS) {
                if (!stretched.isNull()) {
                    srow = reinterpret_cast<const QRgb*>(stretched.constScanLine(y - dst.top()));
                } else {
                    const int64_t rel = int64_t(y - dst.top());
                    const int syy = int(std::clamp<int64_t>(
                        (2 * rel + 1) * S.height() / (2 * int64_t(dst.height())), 0, S.height() - 1));
                    srow = reinterpret_cast<const QRgb*>(S.constScanLine(syy));
                }
            }
            const QRgb* prow =
                useP ? reinterpret_cast<const QRgb*>(pattern.constScanLine(y - vb.top())) : nullptr;
            for (int x = r.left(); x <= r.right(); ++x) {
                uint32_t sv = 0, pv = 0;
                if (useS) {
                    const QRgb c =
                        stretched.isNull() ? srow[mapX[size_t(x - vb.left())]] : srow[x - dst.left()];
                    if (c != lastS) {
                        lastS = c;
                        lastSV = sourceValue(c);
                    }
                    sv = lastSV;
                }
                if (useP) {
                    const QRgb c = prow[x - vb.left()];
                    if (c != lastP) {
                        lastP = c;
                        lastPV = t.ValueOf(c & 0xFFFFFF);
                    }
                    pv = lastPV;
                }
                t.Set(x, y, Rop3(table, pv, sv, t.Get(x, y)) & vm);
            }
        }
    }
    Changed();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pictures.

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    StretchDraw(TRect{x, y, x + graphic->Width(), y + graphic->Height()}, graphic);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic) return;
    // Monochrome pictures draw black on white whatever the text colours are.
    const TColor text = SetTextColor(clBlack), bk = SetBkColor(clWhite);
    graphic->Draw(this, r);
    SetTextColor(text);
    SetBkColor(bk);
}

} // namespace pemtrix
