#include "document/TextUtil.h"

#include "platform/streaming/Classes.h"

#include <QFontDatabase>
#include <memory>
#include <mutex>

namespace pemtrix {

namespace {

struct TFontLists {
    TStringList Usable;
    TStringList Rejected;
    TStringList Vertical;
    std::vector<std::string> Defaults{"ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝", "ＭＳ ゴシック", "ＭＳ 明朝",
                                      "標準ゴシック",    "標準明朝",    "System"};
    TFontLists() {
        Usable.SetSorted(true);
        Rejected.SetSorted(true);
    }
};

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

std::string WithoutVerticalMark(const std::string& face) {
    return !face.empty() && face[0] == '@' ? face.substr(1) : face;
}

// The installed family a face is drawn with; empty when there is none.
QString InstalledFamily(const std::string& face) {
    const QString family = ResolveFontFace(WithoutVerticalMark(face));
    return !family.isEmpty() && QFontDatabase::hasFamily(family) ? family : QString();
}

bool IsCjkFamily(const QString& family) {
    for (QFontDatabase::WritingSystem ws : QFontDatabase::writingSystems(family))
        if (ws == QFontDatabase::Japanese || ws == QFontDatabase::SimplifiedChinese ||
            ws == QFontDatabase::TraditionalChinese || ws == QFontDatabase::Korean)
            return true;
    return false;
}

bool InSorted(const TStringList& list, const std::string& s) {
    int index;
    return list.Find(s, index);
}

} // namespace

TStringList* UsableFontList() {
    return &ScannedLists().Usable;
}
TStringList* RejectedFontList() {
    return &ScannedLists().Rejected;
}
TStringList* VerticalFontList() {
    return &ScannedLists().Vertical;
}
std::vector<std::string>& DefaultFontFaces() {
    return Lists().Defaults;
}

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
    gScanned = true;
    TFontLists& l = Lists();
    l.Usable.Clear();
    l.Rejected.Clear();
    l.Vertical.Clear();
    for (const std::string& name : ScreenFontNames()) l.Usable.Add(name);
    for (int i = l.Usable.Count() - 1; i >= 0; --i) {
        const std::string name = l.Usable.Strings(i);
        if (!IsTrueTypeFont(nullptr, name)) {
            l.Rejected.Add(name);
            l.Usable.Delete(i);
        } else if (name[0] == '@') {
            l.Vertical.Add(name);
            l.Usable.Delete(i);
        }
    }
}

void GetUsableFontNames(TStrings* list) {
    if (list) list->Assign(static_cast<const TStrings*>(UsableFontList()));
}

bool IsFontUnavailable(const std::string& face) {
    std::lock_guard<std::recursive_mutex> g(gLock);
    TFontLists& l = ScannedLists();
    if (InSorted(l.Rejected, face)) return true;
    if (InSorted(l.Usable, face)) return false;
    bool present = false;
    for (const std::string& name : ScreenFontNames())
        if (SameText(name, face)) {
            present = true;
            break;
        }
    (present ? l.Usable : l.Rejected).Add(face);
    return !present;
}

void ApplyFontFallback(TCanvas* canvas) {
    TFont* font = canvas->Font();
    if (IsFontUnavailable(font->Name())) {
        const std::vector<std::string>& defaults = DefaultFontFaces();
        std::string chosen = defaults.empty() ? std::string("System") : defaults.back();
        for (const std::string& face : defaults)
            if (!IsFontUnavailable(face)) {
                chosen = face;
                break;
            }
        font->SetName(chosen);
    }
    font->SetCharset(GetFontCharset(font->Name()));
}

uint8_t GetFontCharset(const std::string& face) {
    const QString family = InstalledFamily(face);
    if (family.isEmpty()) return DEFAULT_CHARSET;
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese) ? SHIFTJIS_CHARSET
                                                                                   : DEFAULT_CHARSET;
}

bool IsTrueTypeFont(HDC, const std::string& face) {
    const QString family = InstalledFamily(face);
    if (family.isEmpty() || !QFontDatabase::isSmoothlyScalable(family)) return false;
    // An "@" face is the vertical form of a CJK face.
    return face.empty() || face[0] != '@' || IsCjkFamily(family);
}

void SetVerticalFont(TFont* font, int angle) {
    TLogFont lf = font->LogFont();
    std::string name = lf.lfFaceName;
    if (!name.empty() && name[0] != '@') name = "@" + name;
    if (!name.empty() && name[0] == '@' && VerticalFontList()->IndexOf(name) < 0) name.erase(0, 1);
    const int escapement = 2700 - angle;
    if (lf.lfEscapement == escapement && lf.lfOrientation == escapement && lf.lfFaceName == name) return;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfFaceName = name;
    font->SetLogFont(lf);
}

void SetFontEscapement(TFont* font, int angle) {
    font->SetEscapement(-angle, -angle);
}

} // namespace pemtrix
