/*
 * Turns face names and logical fonts into Qt fonts, and measures and draws text with them. A face
 * goes through ResolveFontFace, which asks the resolver that was set or else the substitution
 * table, and TFont::ToQFont builds the font for a given scale. DeviceFontOf keeps the result in
 * FTextCache and looks it up by font, scale and resolver count. TextOut, TextRect, ExtTextOut and
 * DrawText all end in DrawTextRun, which places the characters one by one, either as outlines in
 * an open path or as paint through Render. MeasureRun and DrawTextRun round each character's
 * advance to a whole device pixel in the same way, so measured and drawn widths agree.
 */
#include "platform/graphics/Canvas.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/graphics/CanvasInternal.h"
#include "platform/graphics/VerticalGlyphs.h"

namespace pemtrix {

using namespace canvas_internal;

// ---------------------------------------------------------------------------------------------
// Face substitution.

namespace {
std::mutex gResolverLock;
TFontFaceResolver gResolver;
// Counts the resolvers set, so that device fonts worked out under an earlier one are not used.
std::atomic<unsigned> gResolverGeneration{0};

// One row of the table: from is the face asked for, to the family tried first in its place. The
// strings are UTF-8.
struct TFaceSubstitute {
    const char* from;
    const char* to;
    const char* second; // drawn with when the first is not installed (fonts-noto-cjk)
    bool listed;        // a face that documents name and font lists show
};
constexpr const char* kNotoGothic = "Noto Sans CJK JP";
constexpr const char* kNotoFixedGothic = "Noto Sans Mono CJK JP";
constexpr const char* kNotoMincho = "Noto Serif CJK JP";
// Windows faces and their metric-compatible counterparts: the one substitution table.
const TFaceSubstitute kFaceSubstitutes[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic", kNotoGothic, true},
    {"ＭＳ Ｐ明朝", "IPAPMincho", kNotoMincho, true},
    {"ＭＳ ゴシック", "IPAGothic", kNotoFixedGothic, true},
    {"ＭＳ 明朝", "IPAMincho", kNotoMincho, true},
    {"標準ゴシック", "IPAGothic", kNotoFixedGothic, true},
    {"標準明朝", "IPAMincho", kNotoMincho, true},
    {"MS UI Gothic", "IPAPGothic", kNotoGothic, true},
    {"MS Gothic", "IPAGothic", kNotoFixedGothic, false},
    {"MS PGothic", "IPAPGothic", kNotoGothic, false},
    {"MS Mincho", "IPAMincho", kNotoMincho, false},
    {"MS PMincho", "IPAPMincho", kNotoMincho, false},
    {"System", "IPAPGothic", kNotoGothic, false},
    {"MS Sans Serif", "IPAPGothic", kNotoGothic, false},
    {"MS Shell Dlg", "IPAPGothic", kNotoGothic, false},
    {"MS Shell Dlg 2", "IPAPGothic", kNotoGothic, false},
    {"Tahoma", "IPAPGothic", kNotoGothic, false},
    {"", "IPAPGothic", kNotoGothic, false},
};

// A row's first choice, or its second when only that one is installed.
QString InstalledChoice(const TFaceSubstitute& m) {
    const QString first = QString::fromUtf8(m.to), second = QString::fromUtf8(m.second);
    // Without a running QGuiApplication the font database can't be asked, so the first choice is
    // taken unchecked.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return first;
    return IsFontFamilyInstalled(first) || !IsFontFamilyInstalled(second) ? first : second;
}

QString DefaultFace(const std::string& face) {
    // The comparison is exact, case included. A face that has no row keeps its own name.
    for (const TFaceSubstitute& m : kFaceSubstitutes)
        if (face == m.from) return InstalledChoice(m);
    return QString::fromStdString(face);
}
} // namespace

// Each family is looked up once and the answer kept while the program runs, so a font loaded at
// run time has to be there before its name is first asked about.
bool IsFontFamilyInstalled(const QString& family) {
    static std::mutex lock;
    static std::map<QString, bool> known;
    std::lock_guard<std::mutex> g(lock);
    auto it = known.find(family);
    if (it == known.end()) it = known.emplace(family, QFontDatabase::hasFamily(family)).first;
    return it->second;
}

void SetFontFaceResolver(TFontFaceResolver resolver) {
    std::lock_guard<std::mutex> g(gResolverLock);
    gResolver = std::move(resolver);
    // The raised count makes DeviceFontOf ask its cache under a new number, so fonts found through
    // the earlier resolver are not taken again.
    ++gResolverGeneration;
}

// Gives the names as documents write them, not their substitutes, in the order of the table.
std::vector<std::string> DocumentFontFaces() {
    std::vector<std::string> faces;
    for (const TFaceSubstitute& m : kFaceSubstitutes)
        if (m.listed) faces.emplace_back(m.from);
    return faces;
}

QString ResolveFontFace(const std::string& face) {
    std::string name = face;
    // A leading '@' asks for vertical text and is not part of the family name. DrawTextRun tests
    // for it on its own.
    if (!name.empty() && name[0] == '@') name.erase(0, 1);
    {
        // The lock is held while the resolver runs, so the resolver must not call ResolveFontFace
        // or SetFontFaceResolver: a std::mutex can't be locked twice by the same thread.
        std::lock_guard<std::mutex> g(gResolverLock);
        if (gResolver) return gResolver(name);
    }
    return DefaultFace(name);
}

// ---------------------------------------------------------------------------------------------
// Fonts.

TFont::TFont() : FPixelsPerInch(ScreenPixelsPerInch()) {
    FLog.lfFaceName = "ＭＳ Ｐゴシック";
    // A negative height is the em size, a positive one the height of the cell. Nine points at 96
    // pixels per inch give -12.
    FLog.lfHeight = -MulDiv(9, FPixelsPerInch, 72);
}
void TFont::SetName(const std::string& v) {
    // An equal value returns early, so Changed runs only when something really changes.
    if (v == FLog.lfFaceName) return;
    FLog.lfFaceName = v;
    Changed();
}
void TFont::SetHeight(int v) {
    if (v == FLog.lfHeight) return;
    FLog.lfHeight = v;
    Changed();
}
// The inverse of SetSize: a height of -12 at 96 pixels per inch is 9 points. A positive cell
// height comes out as a negative size, 16 as -12.
int TFont::Size() const {
    return -MulDiv(FLog.lfHeight, 72, FPixelsPerInch);
}
void TFont::SetSize(int points) {
    SetHeight(-MulDiv(points, FPixelsPerInch, 72));
}
// The height in pixels stays as it is, so the size in points shifts: -12 is 9 points at 96 pixels
// per inch and 12 points at 72. Zero or less means the screen's own value.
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
    // Styles are compared, not weights, so a font of weight 900 keeps it when bold is set again.
    // Any real change of style sets the weight to 400 or 700, even if only italic was switched.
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
    // The lowest two bits hold the pitch, the bits above them the font family.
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
    // Only the two pitch bits are replaced, so the family bits survive.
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
    // The resolution travels with the height, otherwise the copy would report another size in
    // points.
    FPixelsPerInch = src.FPixelsPerInch;
    Changed();
}

// The scales are device pixels per logical unit. Their signs are dropped, because a mirrored axis
// doesn't change the size of the letters.
QFont TFont::ToQFont(double scaleX, double scaleY) const {
    QFont f(ResolveFontFace(FLog.lfFaceName));
    // DrawTextRun places each character by its own advance, so spacing that depends on the
    // neighbouring letter must stay off.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    // A weight of 0 means that none was asked for and becomes normal. The limits are those QFont
    // accepts.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(FLog.lfWeight ? FLog.lfWeight : FW_NORMAL, 1, 1000)));
    f.setItalic(FLog.lfItalic);
    f.setUnderline(FLog.lfUnderline);
    f.setStrikeOut(FLog.lfStrikeOut);
    if ((FLog.lfPitchAndFamily & 3) == FIXED_PITCH) f.setFixedPitch(true);
    if (FLog.lfQuality == NONANTIALIASED_QUALITY) f.setStyleStrategy(QFont::NoAntialias);
    // Antialiased quality is greyscale: no sub-pixel colour fringes.
    if (FLog.lfQuality == ANTIALIASED_QUALITY) f.setStyleStrategy(QFont::NoSubpixelAntialias);
    double h = FLog.lfHeight * std::abs(scaleY);
    // A height of 0 asks for the default, an em of 16 pixels at 96 pixels per inch: at 120 it
    // becomes 20, before scaling.
    if (FLog.lfHeight == 0) h = -16 * std::abs(scaleY) * FPixelsPerInch / 96.0;
    double em;
    if (h < 0) {
        em = -h;
    } else {
        // A positive height is the cell height (ascent + descent): find the em size that gives it.
        QFont probe = f;
        // The font is measured at 1000 pixels and scaled in proportion. If its cell is 1200 high
        // there, a wanted height of 24 gives an em of 24 * 1000 / 1200 = 20.
        probe.setPixelSize(1000);
        QFontMetricsF fm(probe);
        const double cell = fm.ascent() + fm.descent();
        em = cell > 0 ? h * 1000.0 / cell : h;
    }
    // QFont needs a pixel size above zero, so tiny text stops at 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    // A width asks for that average character width, reached by stretching in percent: width 6 at
    // scale 2 against a natural average of 10 gives 120. The average must be read after the pixel
    // size is set. Width 0 keeps the natural proportions.
    if (FLog.lfWidth > 0) {
        const double avg = QFontMetricsF(f).averageCharWidth();
        if (avg > 0) {
            const int stretch = static_cast<int>(std::lround(100.0 * FLog.lfWidth * std::abs(scaleX) / avg));
            f.setStretch(std::clamp(stretch, 1, 4000));
        }
    }
    return f;
}

namespace {
// One element is one whole code point, also beyond U+FFFF, where UTF-16 would need two. All loops
// over characters and the indexes into dx rely on this.
std::u32string ToU32(const std::string& s) {
    const QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    std::u32string out;
    for (char32_t c : q.toUcs4()) out.push_back(c);
    return out;
}
QString FromU32(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// Where a drawn string's glyphs start: the painter takes the position in 1/64 pixels, cut
// towards zero.
double FixedPosition(double x) {
    // For example 10.51 * 64 = 672.64 is cut to 672, which is 10.5.
    return double(static_cast<int>(x * 64.0)) / 64.0;
}

} // namespace

// Returns the shaped glyphs of one character, with their positions relative to the baseline. The
// list is returned by value, so a caller's copy outlives a clearing of the cache.
QList<QGlyphRun> TGlyphRunCache::Runs(const QFont& font, char32_t c, Qt::LayoutDirection direction) {
    const TRunKey key{font, c, direction};
    {
        // The lock covers the lookup and the insertion but not the shaping between them. Two
        // threads may shape the same character at once; the later one then stores the same result
        // again.
        std::lock_guard<std::mutex> g(FLock);
        auto it = FRuns.find(key);
        if (it != FRuns.end()) return *it;
    }
    QTextLayout layout(FromU32(c), font);
    QTextOption option = layout.textOption();
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
    const double ascent = line.isValid() ? line.ascent() : 0;
    for (QGlyphRun& run : runs) {
        QList<QPointF> at = run.positions();
        // The layout measures from the top of the line. Taking off the ascent puts the baseline at
        // 0, so the runs can be drawn at a baseline point as drawText is.
        for (QPointF& p : at) p.ry() -= ascent;
        run.setPositions(at);
    }
    std::lock_guard<std::mutex> g(FLock);
    // A cache that meets many fonts forgets the older characters now and then.
    if (FRuns.size() >= 4096) FRuns.clear();
    FRuns.insert(key, runs);
    return runs;
}

std::shared_ptr<TGlyphRunCache> NewGlyphRunCache() {
    return std::make_shared<TGlyphRunCache>();
}

// Makes a cache of its own on first use, unless one is already there.
TGlyphRunCache& TTextCache::GlyphRuns() {
    if (!FRuns) FRuns = NewGlyphRunCache();
    return *FRuns;
}

void TCanvas::ShareGlyphRuns(std::shared_ptr<TGlyphRunCache> Runs) {
    // The text cache may not exist yet, as it is otherwise made with the first device font.
    if (!FTextCache) FTextCache = std::make_unique<TTextCache>();
    FTextCache->ShareGlyphRuns(std::move(Runs));
}

// ---------------------------------------------------------------------------------------------
// Text.

QFont TCanvas::DeviceFont() {
    return DeviceFontOf().Font;
}

// Returns the font for the current scale with its ascent and descent in device pixels. The result
// refers to the entry held in FTextCache, not to the local f.
const TDeviceFont& TCanvas::DeviceFontOf() {
    RequireHandle();
    if (!FTextCache) FTextCache = std::make_unique<TTextCache>();
    const double sx = ScaleX(), sy = ScaleY();
    // The count is read before the font is built. If another resolver is set in between, the font
    // is stored under the old number and is not found next time.
    const unsigned faces = gResolverGeneration;
    if (const TDeviceFont* f = FTextCache->Font(FFont, sx, sy, faces)) return *f;
    TDeviceFont f;
    f.Log = FFont.LogFont();
    f.PixelsPerInch = FFont.PixelsPerInch();
    f.ScaleX = sx;
    f.ScaleY = sy;
    f.Faces = faces;
    f.Font = FFont.ToQFont(sx, sy);
    const QFontMetricsF fm(f.Font);
    f.Ascent = fm.ascent();
    f.Descent = fm.descent();
    return FTextCache->SetFont(f);
}

namespace {
// Everything here is in device pixels; adv has one entry for each code point.
struct RunMetrics {
    std::vector<double> adv; // device advances
    double width = 0;
    int ascent = 0, descent = 0;
};
} // namespace

// Returns the width in logical units, while the sum is built in device pixels.
int TCanvas::MeasureRun(const std::u32string& text) {
    const QFontMetricsF fm(DeviceFont());
    double w = 0;
    const double extra = FState.CharExtra * std::abs(ScaleX());
    // Each advance is rounded before it is added, because the characters are placed that way:
    // three of 7.4 pixels make 21, not 22.
    for (char32_t c : text) w += std::round(fm.horizontalAdvance(FromU32(c))) + extra;
    return RoundInt(w / std::abs(ScaleX()));
}

// Draws one line and returns its width in logical units. If dx is given, it replaces the font's
// advances and the extra spacing, and must hold one logical distance for each code point. The
// rectangle has an effect only together with ETO_OPAQUE or ETO_CLIPPED.
int TCanvas::DrawTextRun(int x, int y, const std::u32string& text, const int* dx, uint32_t options,
                         const TRect* rect) {
    const TDeviceFont& device = DeviceFontOf();
    const QFont font = device.Font;
    const QFontMetricsF fm(font);
    const double sx = std::abs(ScaleX());
    RunMetrics m;
    m.ascent = RoundInt(device.Ascent);
    m.descent = RoundInt(device.Descent);
    const double cellH = m.ascent + m.descent;
    for (size_t i = 0; i < text.size(); ++i) {
        const double a =
            dx ? dx[i] * sx : std::round(fm.horizontalAdvance(FromU32(text[i]))) + FState.CharExtra * sx;
        m.adv.push_back(a);
        m.width += a;
    }
    const bool updateCp = FState.TextAlign & TA_UPDATECP;
    // With TA_UPDATECP the text starts at the current position, and the x and y passed in are
    // ignored.
    if (updateCp) {
        x = FState.CurPos.X;
        y = FState.CurPos.Y;
    }
    const QPointF d = Dev(x, y);
    // TA_CENTER includes the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. They therefore
    // serve as masks, and the results are compared as whole values instead of tested bit by bit.
    const uint32_t h = FState.TextAlign & TA_CENTER, v = FState.TextAlign & TA_BASELINE;
    // ox and oy lead from the reference point to the top left of the text cell: 60 pixels of
    // centred text start at -30, and baseline alignment raises the cell by the ascent.
    const double ox = h == TA_RIGHT ? -m.width : h == TA_CENTER ? -m.width / 2 : 0;
    const double oy = v == TA_BASELINE ? -m.ascent : v == TA_BOTTOM ? -cellH : 0;
    // The escapement is in tenths of a degree counter-clockwise, while QTransform turns clockwise
    // on a y axis that points down, hence the minus below. 900 makes the text run upwards.
    const double angle = FFont.Escapement() / 10.0;
    const bool vertical = !FFont.Name().empty() && FFont.Name()[0] == '@';
    QTransform frame;
    frame.translate(d.x(), d.y());
    frame.rotate(-angle);
    const QRectF cell(ox, oy, m.width, cellH);
    QRect devRect;
    if (rect) {
        const QPointF a = Dev(rect->Left, rect->Top), b = Dev(rect->Right, rect->Bottom);
        devRect = DeviceBox(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                            QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    }
    if (updateCp) {
        // The position moves along the turned baseline by the full width, whatever the alignment:
        // 60 pixels of text at an escapement of 900 move it 60 pixels up. This comes before the
        // path branch, so recorded text moves it too.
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
            // In a vertical face an upright character is turned a quarter counter-clockwise about
            // the centre of its cell. When the whole line is turned 90 degrees clockwise, it
            // stands upright again. The shift to the centre and back keeps it in its place in the
            // row.
            if (turned) {
                QTransform t;
                t.translate(px + m.adv[i] / 2, oy + cellH / 2);
                t.rotate(-90);
                t.translate(-(px + m.adv[i] / 2), -(oy + cellH / 2));
                gp = t.map(gp);
            }
            // Up to here the outline lies in the unturned frame of the line; the frame brings it
            // to its place and angle on the device.
            if (!gp.isEmpty()) FPath.AddPath(frame.map(gp));
            px += m.adv[i];
        }
        return RoundInt(m.width / sx);
    }

    QRect bounds = PaintBounds(frame.mapRect(cell), 2);
    // The opaque rectangle may reach beyond the text, so it is added first; clipping then cuts the
    // sum.
    if (rect && (options & ETO_OPAQUE)) bounds = bounds.united(devRect);
    if (rect && (options & ETO_CLIPPED)) bounds = bounds.intersected(devRect);
    const QColor fg = QColor::fromRgb(RgbOf(FState.TextColor));
    const QColor bg = QColor::fromRgb(RgbOf(FState.BkColor));
    const bool opaque = FState.BkMode == OPAQUE;
    Render(bounds, R2_COPYPEN, [&](QPainter& p) {
        // The fill and the clip come before the transform, since devRect is in device pixels and
        // must not turn with the text.
        if (rect && (options & ETO_OPAQUE)) p.fillRect(devRect, bg);
        if (rect && (options & ETO_CLIPPED)) p.setClipRect(devRect, Qt::IntersectClip);
        p.setTransform(frame, true);
        if (opaque && !text.empty()) p.fillRect(cell, bg);
        p.setFont(font);
        p.setPen(fg);
        p.setRenderHint(QPainter::TextAntialiasing, FFont.Quality() != NONANTIALIASED_QUALITY);
        // On pixels, characters are drawn from their glyph runs, shaped once; the lines under
        // and through the text and other devices (a document that keeps the characters) take
        // the text itself.
        const bool cached = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster &&
                            !font.underline() && !font.strikeOut() && !font.overline();
        double px = ox;
        for (size_t i = 0; i < text.size(); ++i) {
            const QString s = FromU32(text[i]);
            // A tab draws nothing but still moves px on by its advance.
            if (text[i] != U'\t') {
                if (vertical && IsUprightInVertical(text[i])) {
                    p.save();
                    p.translate(px + m.adv[i] / 2, oy + cellH / 2);
                    p.rotate(-90);
                    // The origin is now the centre of the cell, so the glyph starts half its width
                    // to the left and half a cell up, lowered by the ascent to the baseline.
                    const QPointF at(-fm.horizontalAdvance(s) / 2, -cellH / 2 + m.ascent);
                    QGlyphRun vrun;
                    if (VerticalGlyphRun(font, text[i], vrun))
                        p.drawGlyphRun(at, vrun);
                    else
                        p.drawText(at, s);
                    p.restore();
                } else if (cached) {
                    const QPointF at(FixedPosition(px), oy + m.ascent);
                    for (const QGlyphRun& run :
                         FTextCache->GlyphRuns().Runs(p.font(), text[i], p.layoutDirection()))
                        p.drawGlyphRun(at, run);
                } else {
                    p.drawText(QPointF(px, oy + m.ascent), s);
                }
            }
            px += m.adv[i];
        }
    });
    return RoundInt(m.width / sx);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    const std::u32string t = ToU32(text);
    const int width = DrawTextRun(x, y, t, nullptr, 0, nullptr);
    // As the class library's canvas: the pen position moves to the end of the text.
    if (!(FState.TextAlign & TA_UPDATECP)) FState.CurPos = TPoint{x + width, y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    uint32_t options = ETO_CLIPPED;
    // The brush only decides whether the rectangle is filled; the colour comes from FState.BkColor
    // in DrawTextRun.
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

// The height is that of the font, whatever the text, so an empty string has width 0 but full
// height.
TSize TCanvas::TextExtent(const std::string& text) {
    const TTextMetric tm = GetTextMetrics();
    return TSize{MeasureRun(ToU32(text)), tm.tmHeight};
}

TTextMetric TCanvas::GetTextMetrics() {
    const QFont font = DeviceFont();
    const QFontMetricsF fm(font);
    const double sx = std::abs(ScaleX()), sy = std::abs(ScaleY());
    TTextMetric tm;
    // Rounded to device pixels first, as DrawTextRun does, and only then converted to logical
    // units.
    const int ascent = RoundInt(fm.ascent()), descent = RoundInt(fm.descent());
    tm.tmAscent = RoundInt(ascent / sy);
    tm.tmDescent = RoundInt(descent / sy);
    // Added from the two rounded parts, so height equals ascent plus descent exactly.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // What the cell has beyond the em: ascent 14 and descent 3 with an em of 15 leave 2 at scale
    // 1.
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

// Splits the advance into the space before the ink, the ink itself and the space after it. Returns
// false and leaves abc alone when the font has no such character.
bool TCanvas::GetCharABCWidths(char32_t ch, TABC& abc) {
    const QFont font = DeviceFont();
    const QFontMetricsF fm(font);
    if (!fm.inFontUcs4(ch)) return false;
    const double sx = std::abs(ScaleX());
    const QString s = FromU32(ch);
    const int advance = RoundInt(std::round(fm.horizontalAdvance(s)) / sx);
    const QRectF ink = fm.boundingRect(s);
    // A character without ink, such as a space, counts its whole advance as the middle part.
    if (ink.isEmpty()) {
        abc = TABC{0, advance, 0};
        return true;
    }
    abc.abcA = RoundInt(ink.left() / sx);
    abc.abcB = std::max(1, RoundInt(ink.width() / sx));
    // Taken as the remainder, so the three parts add up to the advance: 10 with ink from 1 and 7
    // wide leaves 2. It is negative when the ink reaches past the advance.
    abc.abcC = advance - abc.abcA - abc.abcB;
    return true;
}

// Lays the text out in r and returns the height of all lines in logical units. The steps build on
// each other: prefixes are removed, lines are split and then shortened, and only the finished
// lines are measured for DT_CALCRECT or drawn.
int TCanvas::DrawText(const std::string& text, TRect& r, uint32_t flags) {
    std::u32string src = ToU32(text);
    // Prefix characters: "&x" underlines x (shown plainly here), "&&" is one "&".
    if (!(flags & DT_NOPREFIX)) {
        std::u32string out;
        for (size_t i = 0; i < src.size(); ++i) {
            // "&File" becomes "File" and "A&&B" becomes "A&B"; a lone "&" at the end disappears.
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
    // A tab stop every eight average characters, at least 1 because the width is divided by it
    // below.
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
                // Goes to the next stop, also from a position right on one: with stops every 48,
                // both 48 and 50 lead to 96.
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
                // A carriage return followed by a line feed is one break, not two.
                if (c == U'\r' && i + 1 < src.size() && src[i + 1] == U'\n') ++i;
                continue;
            }
            cur.push_back(single && (c == U'\r' || c == U'\n') ? U' ' : c);
        }
        // The last line is added even if it is empty, so empty text counts as one line and a
        // closing line break adds an empty one.
        hard.push_back(cur);
        for (const std::u32string& line : hard) {
            if (!(flags & DT_WORDBREAK) || single || width(line) <= boxW) {
                lines.push_back(line);
                continue;
            }
            // Greedy breaking after spaces and between wide characters.
            std::u32string rest = line;
            while (!rest.empty()) {
                // fit counts the characters that fit in the box, lastBreak those up to the last
                // place where the line may be divided. If 7 characters of "ab cd ef" fit,
                // lastBreak is 6: the first line is "ab cd" and "ef" goes on the next.
                size_t fit = 0, lastBreak = 0;
                for (size_t k = 1; k <= rest.size(); ++k) {
                    if (width(rest.substr(0, k)) > boxW) break;
                    fit = k;
                    const char32_t c = rest[k - 1];
                    const bool next = k < rest.size();
                    if (c == U' ' || (!(flags & DT_NOFULLWIDTHCHARBREAK) &&
                                      (IsUprightInVertical(c) || (next && IsUprightInVertical(rest[k])))))
                        lastBreak = k;
                    // The rest fits as a whole, so its end is a valid break.
                    if (!next) lastBreak = k;
                }
                // At least one character is taken, even when the box is narrower than that;
                // otherwise the loop would never end.
                size_t take = lastBreak ? lastBreak : (fit ? fit : 1);
                if (!lastBreak && !(flags & DT_EDITCONTROL)) {
                    // A word longer than the line stays whole up to its end.
                    take = rest.find(U' ');
                    take = take == std::u32string::npos ? rest.size() : take + 1;
                }
                std::u32string piece = rest.substr(0, take);
                while (!piece.empty() && piece.back() == U' ') piece.pop_back();
                lines.push_back(piece);
                // Spaces around a break belong to neither line. Spaces at the start of the
                // original line stay, since only the remainder is trimmed.
                rest.erase(0, take);
                while (!rest.empty() && rest.front() == U' ') rest.erase(0, 1);
            }
        }
    }
    if ((flags & DT_END_ELLIPSIS) && boxW > 0) {
        for (std::u32string& line : lines) {
            // Characters are dropped from the end until the line fits with its dots. In a very
            // narrow box only the dots remain, even if they don't fit.
            if (width(line) <= boxW) continue;
            while (!line.empty() && width(line + U"...") > boxW) line.pop_back();
            line += U"...";
        }
    }

    const int total = lineH * static_cast<int>(lines.size());
    int maxW = 0;
    for (const auto& l : lines) maxW = std::max(maxW, width(l));
    // Only measures: right and bottom are set to the size of the text, left and top stay, and
    // nothing is drawn.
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
    // DrawTextRun reads the alignment from FState. The positions worked out here are top left
    // corners, and with TA_UPDATECP they would be ignored, so the caller's setting is put aside
    // until all lines are drawn.
    const uint32_t savedAlign = FState.TextAlign;
    FState.TextAlign = TA_LEFT | TA_TOP;
    const uint32_t options = (flags & DT_NOCLIP) ? 0u : uint32_t(ETO_CLIPPED);
    for (const std::u32string& line : lines) {
        const int w = width(line);
        int x = r.Left;
        // A line wider than the box gets a start left of it, so centred text is cut equally on
        // both sides unless DT_NOCLIP is set.
        if (flags & DT_CENTER)
            x = r.Left + (boxW - w) / 2;
        else if (flags & DT_RIGHT)
            x = r.Right - w;
        if ((flags & DT_EXPANDTABS) && line.find(U'\t') != std::u32string::npos) {
            int pos = 0;
            std::u32string seg;
            // Draws the piece collected since the last tab and moves pos past it. The stops are
            // worked out as in the width function above, so the line ends where its measured width
            // says.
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

} // namespace pemtrix
