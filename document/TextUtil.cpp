/*
 * Finds which font faces can be drawn, measures characters through a replaceable text back end and
 * lays out and draws single lines of text: straight, turned or along an arc, with underline and
 * strike-out. The font lists are filled by a scan on first use, and text whose face is unavailable
 * falls back to a default face. BuildCharLayout measures a line, or takes its measures from a
 * cache, and then aligns it; the drawing functions read the positions and ink bounds this leaves
 * in the layout. A canvas font must therefore be set up before its text is measured, and measured
 * again after it changes.
 */
#include "document/TextUtil.h"

#include "document/UAlignUtil.h"
#include "document/UStroke.h"
#include "framework/UCanvas.h"
#include "platform/graphics/VerticalGlyphs.h"
#include "platform/streaming/Classes.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace pemtrix {

namespace {

// The scan sorts each screen font name into one of the three lists. Defaults holds the fallback
// faces in order of preference and is not touched by the scan.
struct TFontLists {
    TStringList Usable;
    TStringList Rejected;
    TStringList Vertical;
    std::vector<std::string> Defaults{"ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝", "ＭＳ ゴシック", "ＭＳ 明朝",
                                      "標準ゴシック",    "標準明朝",    "System"};
    // The answers of IsFontUnavailable, forgotten whenever either list changes.
    std::unordered_map<std::string, bool> Unavailable;
    // Both lists are sorted from the start because InSorted searches them with Find. The change
    // handlers capture this, so the object must stay where it was built. They also cover callers
    // that edit a list through the pointers handed out below.
    TFontLists() {
        Usable.SetSorted(true);
        Rejected.SetSorted(true);
        Usable.OnChange = Rejected.OnChange = [this](TObject*) { Unavailable.clear(); };
    }
};

// Recursive because ScannedLists calls ScanScreenFonts while holding it, and IsFontUnavailable
// calls ScannedLists in the same way.
std::recursive_mutex gLock;
bool gScanned = false;

TFontLists& Lists() {
    static TFontLists lists;
    return lists;
}

// The lists, scanned on first use.
TFontLists& ScannedLists() {
    std::lock_guard<std::recursive_mutex> g(gLock);
    if (!gScanned) ScanScreenFonts();
    return Lists();
}

// Takes off one leading "@" at most; an empty name stays empty.
std::string WithoutVerticalMark(const std::string& face) {
    return !face.empty() && face[0] == '@' ? face.substr(1) : face;
}

// The installed family a face is drawn with; empty when there is none.
QString InstalledFamily(const std::string& face) {
    // The resolved name counts only if that family is really installed, so a substitute that is
    // missing gives an empty result as well.
    const QString family = ResolveFontFace(WithoutVerticalMark(face));
    return !family.isEmpty() && IsFontFamilyInstalled(family) ? family : QString();
}

bool IsCjkFamily(const QString& family) {
    for (QFontDatabase::WritingSystem ws : QFontDatabase::writingSystems(family))
        if (ws == QFontDatabase::Japanese || ws == QFontDatabase::SimplifiedChinese ||
            ws == QFontDatabase::TraditionalChinese || ws == QFontDatabase::Korean)
            return true;
    return false;
}

// Needs a sorted list; the position found is of no interest here.
bool InSorted(const TStringList& list, const std::string& s) {
    int index;
    return list.Find(s, index);
}

} // namespace

// The live list, not a copy: edits change later answers of IsFontUnavailable. The lock is released
// on return, so it does not cover the caller's use of the list.
TStringList* UsableFontList() {
    return &ScannedLists().Usable;
}
TStringList* RejectedFontList() {
    return &ScannedLists().Rejected;
}
TStringList* VerticalFontList() {
    return &ScannedLists().Vertical;
}
// Does not start a scan, so the faces can be replaced before the first font is looked up.
// ApplyFontFallback reads them afresh at each fallback.
std::vector<std::string>& DefaultFontFaces() {
    return Lists().Defaults;
}

// Installed families come first, then the document faces that resolve to an installed family, and
// the "@" names of CJK families last. A document face is listed under its own name, not under that
// of the family it is drawn with.
std::vector<std::string> ScreenFontNames() {
    std::vector<std::string> names;
    std::vector<std::string> vertical;
    for (const QString& family : QFontDatabase::families()) {
        names.push_back(family.toStdString());
        if (IsCjkFamily(family)) vertical.push_back("@" + family.toStdString());
    }
    for (const std::string& face : DocumentFontFaces()) {
        const QString family = InstalledFamily(face);
        if (family.isEmpty()) continue;
        names.push_back(face);
        if (IsCjkFamily(family)) vertical.push_back("@" + face);
    }
    names.insert(names.end(), vertical.begin(), vertical.end());
    return names;
}

void ScanScreenFonts() {
    std::lock_guard<std::recursive_mutex> g(gLock);
    // Raised before the lists are filled, so that a ScannedLists call made by this thread during
    // the scan would get the lists instead of starting another scan.
    gScanned = true;
    TFontLists& l = Lists();
    l.Usable.Clear();
    l.Rejected.Clear();
    l.Vertical.Clear();
    for (const std::string& name : ScreenFontNames()) l.Usable.Add(name);
    // Runs from the end because deleting entry i shifts those after it, which have already been
    // handled. The name is copied first, since the entry is deleted after its name is added
    // elsewhere.
    for (int i = l.Usable.Count() - 1; i >= 0; --i) {
        const std::string name = l.Usable.Strings(i);
        if (!IsTrueTypeFont(nullptr, name)) {
            l.Rejected.Add(name);
            l.Usable.Delete(i);
        } else if (name[0] == '@') {
            // Scalable "@" faces move out of Usable, which leaves the upright faces there after a
            // scan. Because of the backward walk they arrive here in descending order.
            l.Vertical.Add(name);
            l.Usable.Delete(i);
        }
    }
}

void GetUsableFontNames(TStrings* list) {
    if (list) list->Assign(static_cast<const TStrings*>(UsableFontList()));
}

// Looks in the remembered answers, then in Rejected, then in Usable, and only then enumerates the
// screen fonts. A face in neither list is added to one of them, so the enumeration is not repeated
// for it. Rejected is asked first and wins if a face is in both lists.
bool IsFontUnavailable(const std::string& face) {
    std::lock_guard<std::recursive_mutex> g(gLock);
    TFontLists& l = ScannedLists();
    // Asked for every text drawn: the lists' case-blind search is the slow part.
    if (auto it = l.Unavailable.find(face); it != l.Unavailable.end()) return it->second;
    bool unavailable;
    if (InSorted(l.Rejected, face)) {
        unavailable = true;
    } else if (InSorted(l.Usable, face)) {
        unavailable = false;
    } else {
        bool present = false;
        for (const std::string& name : ScreenFontNames())
            if (SameText(name, face)) {
                present = true;
                break;
            }
        (present ? l.Usable : l.Rejected).Add(face);
        unavailable = !present;
    }
    // Must come after the Add above: changing a list clears Unavailable and would drop an answer
    // stored earlier.
    l.Unavailable.emplace(face, unavailable);
    return unavailable;
}

void ApplyFontFallback(TCanvas* canvas) {
    TFont* font = canvas->Font();
    if (IsFontUnavailable(font->Name())) {
        const std::vector<std::string>& defaults = DefaultFontFaces();
        // The last default stays chosen when none of them is available, and "System" when the list
        // is empty, so a name is set in either case.
        std::string chosen = defaults.empty() ? std::string("System") : defaults.back();
        for (const std::string& face : defaults)
            if (!IsFontUnavailable(face)) {
                chosen = face;
                break;
            }
        font->SetName(chosen);
    }
    // Set even when the face was kept, so that the charset matches the face finally in use.
    font->SetCharset(GetFontCharset(font->Name()));
}

// Only Japanese support gives SHIFTJIS_CHARSET; other CJK families and faces with no installed
// family get DEFAULT_CHARSET. Unlike the answers of IsFontUnavailable, these are not forgotten
// when the font lists change.
uint8_t GetFontCharset(const std::string& face) {
    // Asked for every text drawn; the faces do not change while the program runs.
    static std::map<std::string, uint8_t> known;
    std::lock_guard<std::recursive_mutex> g(gLock);
    auto it = known.find(face);
    if (it != known.end()) return it->second;
    const QString family = InstalledFamily(face);
    const uint8_t charset =
        !family.isEmpty() && QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)
            ? SHIFTJIS_CHARSET
            : DEFAULT_CHARSET;
    known.emplace(face, charset);
    return charset;
}

// Answers by whether the installed family scales smoothly; the device context is not used. "@" in
// front of a family without CJK support gives false, which sends such a name to Rejected during
// the scan.
bool IsTrueTypeFont(HDC, const std::string& face) {
    const QString family = InstalledFamily(face);
    if (family.isEmpty() || !QFontDatabase::isSmoothlyScalable(family)) return false;
    // An "@" face is the vertical form of a CJK face.
    return face.empty() || face[0] != '@' || IsCjkFamily(family);
}

// Turns the font for vertical text, with the angle in tenths of a degree: angle 0 gives escapement
// 2700, angle 900 gives 1800. The face takes its "@" form where VerticalFontList has it and
// otherwise its plain form.
void SetVerticalFont(TFont* font, int angle) {
    TLogFont lf = font->LogFont();
    std::string name = lf.lfFaceName;
    if (!name.empty() && name[0] != '@') name = "@" + name;
    // This also takes the mark off a name that came in with one, when the list does not know it.
    if (!name.empty() && name[0] == '@' && VerticalFontList()->IndexOf(name) < 0) name.erase(0, 1);
    const int escapement = 2700 - angle;
    // Leaves a font that is already right alone, so that it is not set again for nothing.
    if (lf.lfEscapement == escapement && lf.lfOrientation == escapement && lf.lfFaceName == name) return;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfFaceName = name;
    font->SetLogFont(lf);
}

// The angle runs clockwise in tenths of a degree while escapement runs counter-clockwise, hence
// the sign.
void SetFontEscapement(TFont* font, int angle) {
    font->SetEscapement(-angle, -angle);
}

// ---------------------------------------------------------------------------------------------
// The text back end over the platform's fonts.

namespace {

// Turns device units into logical ones, rounding halves away from zero: 7 at scale 2 gives 3.5 and
// so 4. A scale of zero or less counts as 1. Values that are not finite give 0, and the rest are
// clamped before the conversion, which could not represent them otherwise.
int ToLogical(double device, double scale) {
    const double v = device / (scale > 0 ? scale : 1);
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Measures of one font at one device scale, kept while the font is in use: measuring a layout asks
// for the same few fonts over and over.
class TPlatformTextBackend final : public TTextBackend {
public:
    TTextMetric GetTextMetrics(TCanvas* canvas) override {
        std::lock_guard<std::mutex> g(FLock);
        TFace& f = FaceOf(canvas);
        if (!f.HasMetrics) {
            f.Metrics = canvas->GetTextMetrics();
            f.HasMetrics = true;
        }
        return f.Metrics;
    }

    bool GetOutlineTextMetrics(TCanvas* canvas, TOutlineTextMetric& otm) override {
        std::lock_guard<std::mutex> g(FLock);
        TFace& f = FaceOf(canvas);
        const QRawFont raw = QRawFont::fromFont(f.Font);
        if (!raw.isValid()) return false;
        const double sy = f.Sy;
        const int thickness = std::max(1, ToLogical(raw.lineThickness(), sy));
        // The font reports the underline as a distance below the baseline, while this field counts
        // upwards, so the sign is turned. The strike-out position already counts upwards.
        otm.otmsUnderscorePosition = -ToLogical(raw.underlinePosition(), sy);
        otm.otmsUnderscoreSize = thickness;
        otm.otmsStrikeoutPosition = ToLogical(f.Fm.strikeOutPos(), sy);
        otm.otmsStrikeoutSize = thickness;
        return true;
    }

    bool GetCharABCWidths(TCanvas* canvas, char32_t ch, TABC& abc) override {
        std::lock_guard<std::mutex> g(FLock);
        TFace& f = FaceOf(canvas);
        auto it = f.Widths.find(ch);
        // Characters without a glyph are kept too, with false as their first member, so they are
        // not measured again. The caller then falls back to TextWidth.
        if (it == f.Widths.end()) it = f.Widths.emplace(ch, Measure(f, ch)).first;
        if (!it->second.first) return false;
        abc = it->second.second;
        return true;
    }

    int TextWidth(TCanvas* canvas, const std::string& text) override { return canvas->TextWidth(text); }
    void TextOut(TCanvas* canvas, int x, int y, const std::string& text) override {
        canvas->TextOut(x, y, text);
    }
    // The text goes out in one call, which reads the advances as a bare array: there must be one
    // for each character.
    void TextOutRun(TCanvas* canvas, int x, int y, const std::vector<std::string>& chars,
                    const std::vector<int>& advances) override {
        std::string text;
        for (const std::string& c : chars) text += c;
        canvas->ExtTextOut(x, y, 0, nullptr, text, advances.data());
    }

private:
    // Everything remembered about one font at one scale. The metrics and widths are filled in on
    // demand, under the back end's lock.
    struct TFace {
        QFont Font;
        QFontMetricsF Fm;
        double Sx = 1, Sy = 1;
        bool Vertical = false;
        bool HasMetrics = false;
        TTextMetric Metrics;
        std::unordered_map<char32_t, std::pair<bool, TABC>> Widths;
        TFace(const QFont& font, double sx, double sy, bool vertical)
            : Font(font), Fm(font), Sx(sx), Sy(sy), Vertical(vertical) {}
    };
    using TKey = std::tuple<QString, double, double, bool>;
    // A shortcut from a font description to its face. Face is owned by FFaces, so these entries
    // must go whenever FFaces is cleared.
    struct TRecent {
        TLogFont Log;
        int Ppi;
        double Sx, Sy;
        TFace* Face;
    };

    // Call with FLock held, and use the result before releasing it: a later call may clear the
    // cache and destroy the face. The scales are taken without sign, so a mirrored canvas shares
    // its measures with a plain one.
    TFace& FaceOf(TCanvas* canvas) {
        const double sx = std::abs(canvas->ScaleX()), sy = std::abs(canvas->ScaleY());
        // The few fonts in use are found by their description first: making the device font and
        // its key costs more than the measure asked for.
        const TLogFont& log = canvas->Font()->LogFont();
        const int ppi = canvas->Font()->PixelsPerInch();
        for (const TRecent& r : FRecent)
            if (r.Sx == sx && r.Sy == sy && r.Ppi == ppi && r.Log == log) return *r.Face;
        const QFont font = canvas->DeviceFont();
        const std::string name = canvas->Font()->Name();
        const bool vertical = !name.empty() && name[0] == '@';
        // The vertical flag belongs to the key because Measure treats upright characters
        // differently in an "@" face.
        TKey key{font.key(), sx, sy, vertical};
        auto it = FFaces.find(key);
        if (it == FFaces.end()) {
            if (FFaces.size() > 64) { // a bounded cache of the fonts in use
                // Reached when a new font comes while 65 are held. Both containers are emptied
                // together, as FRecent points into FFaces.
                FFaces.clear();
                FRecent.clear();
            }
            it = FFaces.emplace(key, std::make_unique<TFace>(font, sx, sy, vertical)).first;
        }
        // Drops the entry added first, even if it is still in use. That costs only the slower
        // lookup by key, since the face itself stays in FFaces.
        if (FRecent.size() >= 16) FRecent.erase(FRecent.begin());
        FRecent.push_back({log, ppi, sx, sy, it->second.get()});
        return *it->second;
    }

    // As the canvas measures a character (the advance it draws with, the ink of the glyph); in a
    // vertical face a character that stands upright is turned about the middle of its cell, so its
    // ink along the column is the glyph's ink from top to bottom.
    static std::pair<bool, TABC> Measure(TFace& f, char32_t ch) {
        if (!f.Fm.inFontUcs4(ch)) return {false, TABC{}};
        const QString s = QString::fromUcs4(&ch, 1);
        // Rounded to whole device units before scaling, so that the measured advance agrees with
        // the drawn one.
        const double advance = std::round(f.Fm.horizontalAdvance(s));
        const int logicalAdvance = ToLogical(advance, f.Sx);
        QRectF ink = f.Fm.boundingRect(s);
        double start = ink.left(), length = ink.width();
        if (f.Vertical && IsUprightInVertical(ch)) {
            QGlyphRun run;
            // Uses the ink of the vertical glyph when there is one; otherwise the ink of the
            // ordinary glyph stays in force.
            if (VerticalGlyphRun(f.Font, ch, run)) ink = run.rawFont().boundingRect(run.glyphIndexes()[0]);
            const double ascent = std::round(f.Fm.ascent()), cell = ascent + std::round(f.Fm.descent());
            // Measured from the top of the cell, whose middle is laid on the middle of the
            // advance. With advance 20, ascent 18, descent 4 and ink from 16 above the baseline,
            // start is 10 - 11 + 18 - 16 = 1.
            start = advance / 2 - cell / 2 + ascent + ink.top();
            length = ink.height();
        }
        // A character without ink, such as a space, counts its whole advance as its body, so it
        // keeps its room in the line.
        if (ink.isEmpty()) return {true, TABC{0, logicalAdvance, 0}};
        TABC abc;
        abc.abcA = ToLogical(start, f.Sx);
        abc.abcB = std::max(1, ToLogical(length, f.Sx));
        // Takes what is left, so the three parts add up to the logical advance despite rounding.
        // It turns negative when the ink reaches past the advance.
        abc.abcC = logicalAdvance - abc.abcA - abc.abcB;
        return {true, abc};
    }

    // Guards both containers and the contents of the faces.
    std::mutex FLock;
    std::map<TKey, std::unique_ptr<TFace>> FFaces;
    std::vector<TRecent> FRecent;
};

// Null stands for the platform's back end. The pointer is not owned.
TTextBackend* gBackend = nullptr;

TTextBackend* PlatformBackend() {
    static TPlatformTextBackend backend;
    return &backend;
}

// Floor into the coordinate range.
int FloorInt(double v) {
    // Callers add 0.5 to round to the nearest integer: 2.5 becomes 3 and -2.5 becomes -2. Values
    // that are not finite give 0.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::floor(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Adds in 64 bits and stops at the limits of int, so extreme coordinates do not wrap round to the
// other side.
int ClampAdd(int64_t a, int64_t b) {
    return static_cast<int>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

char32_t FirstCodePoint(const std::string& ch) {
    const QList<uint> u = QString::fromUtf8(ch.data(), qsizetype(ch.size())).toUcs4();
    return u.isEmpty() ? 0 : char32_t(u[0]);
}

// Lines measured with the platform's fonts, kept by what decides their measures: the canvas
// font, its device family and scale, the canvas's character spacing (tabs and characters
// without a glyph are measured as text) and the text. A calendar measures the same day numbers
// and names on every repaint.
class TMeasuredLines {
public:
    // On a hit the whole layout is overwritten, including Positions, which are not those of the
    // caller's width. AlignCharLayout has to follow.
    bool Find(const std::string& key, TCharLayout& layout) {
        std::lock_guard<std::mutex> g(FLock);
        auto it = FLines.find(key);
        if (it == FLines.end()) return false;
        layout = it->second;
        return true;
    }
    void Add(std::string key, const TCharLayout& layout) {
        std::lock_guard<std::mutex> g(FLock);
        if (FLines.size() >= 8192) FLines.clear(); // bounded: the texts of many documents
        // Two threads may miss and measure the same line at once; the later result then replaces
        // the earlier one.
        FLines.insert_or_assign(std::move(key), layout);
    }

private:
    std::mutex FLock;
    std::unordered_map<std::string, TCharLayout> FLines;
};

TMeasuredLines& MeasuredLines() {
    static TMeasuredLines lines;
    return lines;
}

// Builds a binary key, valid only within the running program. Anything that comes to influence a
// measure must be added here, or lines would be served with the measures of another setting.
std::string MeasureKey(TCanvas* canvas, const std::string& text) {
    TFont* font = canvas->Font();
    const TLogFont& lf = font->LogFont();
    std::string key;
    key.reserve(96 + lf.lfFaceName.size() + text.size());
    // Copies the bytes of the value itself, so it suits plain numbers only; strings are appended
    // by their characters.
    auto put = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(lf.lfHeight);
    put(lf.lfWidth);
    put(lf.lfEscapement);
    put(lf.lfOrientation);
    put(lf.lfWeight);
    put(lf.lfItalic);
    put(lf.lfUnderline);
    put(lf.lfStrikeOut);
    put(lf.lfCharSet);
    put(lf.lfOutPrecision);
    put(lf.lfClipPrecision);
    put(lf.lfQuality);
    put(lf.lfPitchAndFamily);
    put(font->PixelsPerInch());
    put(canvas->ScaleX());
    put(canvas->ScaleY());
    put(canvas->TextCharacterExtra());
    const QByteArray family = canvas->DeviceFont().family().toUtf8();
    // The length goes ahead of each name so that neighbouring strings cannot run together: "AB"
    // with "C" must differ from "A" with "BC". The text comes last and needs none.
    put(qsizetype(family.size()));
    key.append(family.constData(), size_t(family.size()));
    put(lf.lfFaceName.size());
    key += lf.lfFaceName;
    key += text;
    return key;
}

} // namespace

TTextBackend* TextBackend() {
    return gBackend ? gBackend : PlatformBackend();
}

// Returns the back end in force before, never null, so passing it back later restores it. Null
// selects the platform's own. The caller keeps ownership and must keep the object alive while it
// is set.
TTextBackend* SetTextBackend(TTextBackend* backend) {
    TTextBackend* old = TextBackend();
    gBackend = backend;
    return old;
}

// ---------------------------------------------------------------------------------------------
// One line of characters.

std::vector<std::string> SplitChars(const std::string& text) {
    // Splits by code point, so a character outside the basic plane stays whole while a combining
    // mark becomes an entry of its own.
    std::vector<std::string> out;
    const QString q = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (uint c : q.toUcs4()) {
        const char32_t cp = c;
        out.push_back(QString::fromUcs4(&cp, 1).toStdString());
    }
    return out;
}

TABC GetCharABC(TCanvas* canvas, const std::string& ch, int index) {
    TTextBackend* b = TextBackend();
    // A tab reaches to the next multiple of eight, counted in characters, not in width: at index 3
    // it is 5 zeros wide, at index 8 a full 8.
    if (ch == "\t") return TABC{0, b->TextWidth(canvas, "0") * (8 - index % 8), 0};
    TABC abc;
    if (b->GetCharABCWidths(canvas, FirstCodePoint(ch), abc)) return abc;
    return TABC{0, b->TextWidth(canvas, ch), 0};
}

// Gives each character an ABC entry at the same index. Text, Height and Positions are left to the
// caller.
void MeasureCharLayout(TCharLayout& layout, TCanvas* canvas, const std::string& text) {
    layout.Chars = SplitChars(text);
    layout.ABC.clear();
    layout.ABC.reserve(layout.Chars.size());
    for (size_t i = 0; i < layout.Chars.size(); ++i)
        layout.ABC.push_back(GetCharABC(canvas, layout.Chars[i], static_cast<int>(i)));
}

// Width, mode and spacing are not part of the cache key: only the measures are stored, and the
// alignment is worked out anew on each call.
void BuildCharLayout(TCanvas* canvas, TCharLayout& layout, const std::string& text, int width, int mode,
                     int spacing) {
    // The platform's measures are kept; a back end of a test measures every time.
    const bool keep = TextBackend() == PlatformBackend();
    std::string key;
    if (keep) key = MeasureKey(canvas, text);
    if (!keep || !MeasuredLines().Find(key, layout)) {
        MeasureCharLayout(layout, canvas, text);
        layout.Text = text;
        layout.Height = TextBackend()->GetTextMetrics(canvas).tmHeight;
        if (keep) MeasuredLines().Add(std::move(key), layout);
    }
    AlignCharLayout(layout, width, mode, spacing);
}

void AlignCharLayout(TCharLayout& layout, int width, int mode, int spacing) {
    layout.Positions = DistributeABC(layout.ABC, width, mode, spacing, layout.InkStart, layout.InkEnd);
}

// Moves the ink bounds along with the positions, so that the rectangles computed from the layout
// still enclose the characters.
void OffsetCharLayout(TCharLayout& layout, int delta) {
    for (int& p : layout.Positions) p += delta;
    layout.InkStart += delta;
    layout.InkEnd += delta;
}

TRect CharLayoutRectH(const TRect& r, const TCharLayout& layout) {
    return TRect{ClampAdd(r.Left, layout.InkStart), r.Top, ClampAdd(r.Left, layout.InkEnd),
                 ClampAdd(r.Top, layout.Height)};
}

// The column hangs to the left of the right edge, and the ink runs downwards: with Right 100 and
// Height 12 it covers 88 to 100.
TRect CharLayoutRectV(const TRect& r, const TCharLayout& layout) {
    return TRect{ClampAdd(r.Right, -int64_t(layout.Height)), ClampAdd(r.Top, layout.InkStart), r.Right,
                 ClampAdd(r.Top, layout.InkEnd)};
}

void TextOutSkipTab(TCanvas* canvas, int x, int y, const std::string& ch) {
    // A character thousands of kilometres off the sheet (a hostile document's spacing or bulge)
    // is never seen; the device mapping is not asked to reach it.
    constexpr int far = 1 << 27;
    if (x < -far || x > far || y < -far || y > far) return;
    // A tab only takes up room; nothing is drawn for it.
    if (ch != "\t") TextBackend()->TextOut(canvas, x, y, ch);
}

namespace {

// The characters of a line from (x, y) on along the font's direction, each at its own position: one
// run, unless a position lies out of the device's reach (then each character on its own, those far
// off left out).
void DrawLine(TCanvas* canvas, int64_t x, int64_t y, bool down, const TCharLayout& layout) {
    // A layout that has been measured but not aligned has no positions and draws nothing.
    const size_t n = std::min(layout.Chars.size(), layout.Positions.size());
    if (n == 0) return;
    constexpr int64_t far = 1 << 27;
    const int64_t first = layout.Positions.front(), last = layout.Positions[n - 1];
    const int64_t along = down ? y : x;
    // The smaller and the larger end are tested because the last character may lie before the
    // first. The origin is tested as well, since it may be out of reach even when the characters
    // are not.
    if (along + std::min(first, last) < -far || along + std::max(first, last) > far || x < -far || x > far ||
        y < -far || y > far) {
        for (size_t k = 0; k < n; ++k)
            TextOutSkipTab(canvas, ClampAdd(x, down ? 0 : layout.Positions[k]),
                           ClampAdd(y, down ? layout.Positions[k] : 0), layout.Chars[k]);
        return;
    }
    // The last character takes its own width, so that the run covers all of its glyphs.
    std::vector<int> advances(n, 0);
    // Distances between neighbours: positions 0, 12, 30 give the advances 12 and 18.
    for (size_t k = 0; k + 1 < n; ++k) advances[k] = layout.Positions[k + 1] - layout.Positions[k];
    if (n <= layout.ABC.size()) {
        const TABC& w = layout.ABC[n - 1];
        advances[n - 1] = ClampAdd(int64_t(w.abcA) + w.abcB, w.abcC);
    }
    // The run starts at the first character's position, not at the origin of the line. The test
    // above keeps both sums within int.
    TextBackend()->TextOutRun(canvas, int(x + (down ? 0 : first)), int(y + (down ? first : 0)), layout.Chars,
                              advances);
}

} // namespace

// The general form for back ends that have no run call of their own. Missing advances count as 0,
// so the characters after them fall on one spot.
void TTextBackend::TextOutRun(TCanvas* canvas, int x, int y, const std::vector<std::string>& chars,
                              const std::vector<int>& advances) {
    // Each character at its own place along the font's direction (turned by its escapement).
    const double a = canvas->Font()->Escapement() / 10.0 * std::numbers::pi / 180;
    // Escapement turns counter-clockwise and y grows downwards, hence the minus: at 900 the line
    // climbs straight up.
    const double c = std::cos(a), s = -std::sin(a);
    // Summed unrounded and rounded only for each character, so rounding errors do not build up
    // along the line.
    double along = 0;
    for (size_t k = 0; k < chars.size(); ++k) {
        if (chars[k] != "\t")
            TextOut(canvas, FloorInt(x + along * c + 0.5), FloorInt(y + along * s + 0.5), chars[k]);
        along += k < advances.size() ? advances[k] : 0;
    }
}

void DrawCharLayoutH(TCanvas* canvas, const TRect& r, const TCharLayout& layout) {
    DrawLine(canvas, r.Left, r.Top, false, layout);
}

// Starts at the top right corner, from which CharLayoutRectV measures the column too.
void DrawCharLayoutV(TCanvas* canvas, const TRect& r, const TCharLayout& layout) {
    DrawLine(canvas, r.Right, r.Top, true, layout);
}

// Centres the line on (x, y): the middle of its ink along the text, half its height across. The
// angle is in degrees, clockwise. Only the places are turned here; the canvas font must already
// carry the same turn.
void DrawCharLayoutRotated(TCanvas* canvas, const TCharLayout& layout, double x, double y, double angle) {
    const double a = angle * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a), h = layout.Height;
    const double middle = (double(layout.InkStart) + layout.InkEnd) / 2;
    const size_t n = std::min(layout.Chars.size(), layout.Positions.size());
    for (size_t k = 0; k < n; ++k) {
        const double m = layout.Positions[k] - middle;
        // Goes m along the text and half the height towards its top, as characters are placed by
        // their top left corner. At angle 90 with height 20 and m 5 this is (x + 10, y + 5).
        TextOutSkipTab(canvas, FloorInt(x + m * c + (h / 2) * s), FloorInt(y + m * s - (h / 2) * c),
                       layout.Chars[k]);
    }
}

// Sets each character separately on the circle inscribed in q, with its top towards the outside or
// the inside as increasing says. Start and sweep are in radians. The canvas font is left with the
// turn of the last character.
void DrawCharLayoutOnArc(TCanvas* canvas, const TRect& q, const TCharLayout& layout, double start,
                         double sweep, bool vertical, bool increasing) {
    const double ink = double(layout.InkEnd) - layout.InkStart;
    const size_t n = std::min({layout.Chars.size(), layout.Positions.size(), layout.ABC.size()});
    if (ink == 0 || layout.Height == 0 || n == 0) return;
    const double cx = (double(q.Left) + q.Right) / 2, cy = (double(q.Top) + q.Bottom) / 2;
    const double r0 = std::min(double(q.Right) - q.Left, double(q.Bottom) - q.Top) / 2;
    const double reference = r0 - layout.Height / 2.0;
    double inner = r0 - layout.Height;
    // Keeps the divisions below defined when the text is exactly as high as the radius.
    if (inner == 0) inner = 1;
    // The ink takes ink / inner of the sweep, and the rest is shared among the gaps. With radius
    // 100, height 20, ink 80, sweep 2 and five characters, inner is 80, the ink takes 1 radian and
    // each gap gets 0.25.
    const double step = n > 1 ? (sweep - ink / inner) / double(n - 1) : 0;
    TFont* font = canvas->Font();
    for (size_t k = 0; k < n; ++k) {
        const TABC& w = layout.ABC[k];
        // The middle of the character's ink along the line, since each character is centred on its
        // own angle.
        const double u = double(w.abcA) + layout.Positions[k] + w.abcB / 2.0;
        const double turn = double(k) * step + u / inner;
        const double theta = increasing ? start + turn : start - turn;
        // The direction of the text at this point, in degrees. Increasing text is upright at the
        // top of the circle (theta -90 gives 0), decreasing text at the bottom (theta 90 gives 0).
        const double own = theta * 180 / std::numbers::pi + (increasing ? 90 : -90);
        // Keeps the conversion to int in range, with room for the 2700 added below.
        const double tenths = std::clamp(own * 10, -1e9, 1e9);
        // SetVerticalFont subtracts its angle from 2700, so adding 2700 cancels that, and both
        // branches end with the same escapement.
        if (vertical)
            SetVerticalFont(font, int(RoundHalfAway(tenths)) + 2700);
        else
            SetFontEscapement(font, int(RoundHalfAway(tenths)));
        // Measured again after the font was turned, as the escapement is part of the measure key
        // and the centring needs this character's own ink.
        TCharLayout one;
        BuildCharLayout(canvas, one, layout.Chars[k], 0, 0, 0);
        DrawCharLayoutRotated(canvas, one, cx + std::cos(theta) * reference, cy + std::sin(theta) * reference,
                              own);
    }
}

// Offsets count down from the top of the line: with ascent 18, an underscore position of -2 gives
// 20 and a strike-out position of 5 gives 13.
TDecorationMetrics GetTextDecorationMetrics(TCanvas* canvas) {
    TTextBackend* b = TextBackend();
    const TTextMetric tm = b->GetTextMetrics(canvas);
    TDecorationMetrics m;
    TOutlineTextMetric otm;
    if (b->GetOutlineTextMetrics(canvas, otm)) {
        m.UnderlineOffset = tm.tmAscent - otm.otmsUnderscorePosition;
        m.UnderlineSize = otm.otmsUnderscoreSize;
        m.StrikeOffset = tm.tmAscent - otm.otmsStrikeoutPosition;
        m.StrikeSize = otm.otmsStrikeoutSize;
    } else {
        m.UnderlineOffset = tm.tmAscent + tm.tmExternalLeading;
        // Without outline metrics the strike-out lies at three quarters of the ascent: ascent 16
        // and leading 1 give 13, with the underline at 17.
        m.StrikeOffset = MulDiv(tm.tmAscent, 3, 4) + tm.tmExternalLeading;
        m.UnderlineSize = m.StrikeSize = 1;
    }
    return m;
}

// Adds exactly four points, the unit FillStrokeQuads draws by. Right and bottom are exclusive,
// hence the 1 taken off: the outline pen covers the corner points themselves.
void AddRectToStroke(TStroke* stroke, int left, int top, int right, int bottom) {
    stroke->AddPoint(left, top, skMoveTo);
    stroke->AddPoint(right - 1, top, skLineTo);
    stroke->AddPoint(right - 1, bottom - 1, skLineTo);
    stroke->AddPoint(left, bottom - 1, skLineTo);
}

void AddDecorationsToStrokeH(TStroke* stroke, const TRect& r, const TCharLayout& layout, TFontStyles style,
                             const TDecorationMetrics& m) {
    if (!(style & (fsUnderline | fsStrikeOut))) return;
    const TRect l = CharLayoutRectH(r, layout);
    if (style & fsUnderline)
        AddRectToStroke(stroke, l.Left, l.Top + m.UnderlineOffset, l.Right,
                        l.Top + m.UnderlineOffset + m.UnderlineSize);
    if (style & fsStrikeOut)
        AddRectToStroke(stroke, l.Left, l.Top + m.StrikeOffset, l.Right,
                        l.Top + m.StrikeOffset + m.StrikeSize);
}

void AddDecorationsToStrokeV(TStroke* stroke, const TRect& r, const TCharLayout& layout, TFontStyles style,
                             const TDecorationMetrics& m) {
    if (!(style & (fsUnderline | fsStrikeOut))) return;
    const TRect l = CharLayoutRectV(r, layout);
    // In a column the top of the line faces right, so the offsets count leftwards from the right
    // edge: right edge 100, offset 20 and size 2 give a bar from 78 to 80.
    if (style & fsUnderline)
        AddRectToStroke(stroke, l.Right - m.UnderlineOffset - m.UnderlineSize, l.Top,
                        l.Right - m.UnderlineOffset, l.Bottom);
    if (style & fsStrikeOut)
        AddRectToStroke(stroke, l.Right - m.StrikeOffset - m.StrikeSize, l.Top, l.Right - m.StrikeOffset,
                        l.Bottom);
}

// Takes the points in fours, as AddRectToStroke adds them; a remainder of fewer than four is not
// drawn. With no complete quad the canvas is left untouched.
void FillStrokeQuads(TCanvas* canvas, const TStroke& stroke) {
    if (stroke.GetCount() < 4) return;
    IUnknownPtr keep = SaveCanvas(canvas, false);
    const TColor color = canvas->Font()->Color();
    canvas->Pen()->SetStyle(TPenStyle::psSolid);
    // Width 0 is the thinnest pen. The outline matters for a decoration of size 1, whose four
    // points lie on one line and enclose no area to fill.
    canvas->Pen()->SetWidth(0);
    canvas->Pen()->SetColor(color);
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(color);
    for (int i = 0; i + 4 <= stroke.GetCount(); i += 4) canvas->Polygon(stroke.GetPoints(i), 4);
}

void DrawDecorationsH(TCanvas* canvas, const TRect& r, const TCharLayout& layout, TFontStyles style,
                      const TDecorationMetrics& m) {
    TStroke stroke;
    AddDecorationsToStrokeH(&stroke, r, layout, style, m);
    FillStrokeQuads(canvas, stroke);
}

void DrawDecorationsV(TCanvas* canvas, const TRect& r, const TCharLayout& layout, TFontStyles style,
                      const TDecorationMetrics& m) {
    TStroke stroke;
    AddDecorationsToStrokeV(&stroke, r, layout, style, m);
    FillStrokeQuads(canvas, stroke);
}

} // namespace pemtrix
