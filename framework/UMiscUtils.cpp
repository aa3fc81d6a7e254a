/*
 * Gathers helpers for forms, month names, text, colours and data paths. The largest,
 * SetupStandardForm, expands macros, then either restores the main form's placement or recolours
 * another form and centres it over the main form. It relies on the colour routines further down,
 * which walk the widget tree parent first and must run in the order used there. The remaining
 * routines stand alone; the only state they share between calls is the image limit and the
 * background hook.
 */
#include "framework/UMiscUtils.h"

#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "framework/USupportUtil.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace pemtrix {

namespace {

// The class name without its namespace.
std::string PlainClassName(const QObject* Object) {
    // Qt reports the qualified name, so "pemtrix::TfrmMain" is cut after its last "::" to
    // "TfrmMain".
    std::string name = Object->metaObject()->className();
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

QWidget* FindMainWindow(const QWidget* Except) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != Except && PlainClassName(w) == "TfrmMain") return w;
    return nullptr;
}

// Starts at the largest int; atomic, so threads can read it while another sets it.
std::atomic<int> gImageLimitSize{2147483647};

} // namespace

std::function<void(QWidget* Form)> FormBackgroundHook;

// ---- the standard form set-up ------------------------------------------------------------------

void SetupStandardForm(QWidget* Form, TComponent* Components, TPosition Position) {
    if (!Form) return;
    ExpandObjectTreeMacros(Form);
    if (Components) ExpandComponentMacros(Components);
    // Macros are expanded for every form, but colours and place are touched only for poDesigned.
    if (Position != poDesigned) return;
    if (PlainClassName(Form) == "TfrmMain") {
        RestoreFormPlacement(Form, 800, 600);
        return;
    }
    // The order matters. This gives the controls their own Window brush, which RemapDesignColors
    // needs because it looks only at brushes that are set. It also keeps those controls from
    // taking over the form's new Window colour below.
    FixParentColors(Form);
    RemapDesignColors(Form);
    QPalette palette = Form->palette();
    palette.setColor(QPalette::Window, ToQColor(clWindow));
    Form->setPalette(palette);
    if (FormBackgroundHook) FormBackgroundHook(Form);

    QRect r = Form->geometry();
    const QWidget* main = FindMainWindow(Form);
    QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    r.moveCenter(main ? main->geometry().center() : desk.center());
    // Right and bottom come first, so that left and top win when the form is larger than the
    // screen. A form 1200 wide on a screen from 0 to 1023 is moved to -176 by the right edge, then
    // to 0 by the left, and its top left corner stays visible.
    if (r.right() > desk.right()) r.moveRight(desk.right());
    if (r.bottom() > desk.bottom()) r.moveBottom(desk.bottom());
    if (r.left() < desk.left()) r.moveLeft(desk.left());
    if (r.top() < desk.top()) r.moveTop(desk.top());
    Form->move(r.topLeft());
}

// ---- the hourglass -----------------------------------------------------------------------------

TWatchCursor::TWatchCursor() {
    // Qt keeps override cursors on a stack, so nested objects work as long as each one restores
    // exactly once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TWatchCursor::~TWatchCursor() {
    QApplication::restoreOverrideCursor();
}

std::shared_ptr<TWatchCursor> ShowWatchCursor() {
    // The hourglass stays until the last copy of the pointer is gone; a caller that drops the
    // result ends it at once.
    return std::make_shared<TWatchCursor>();
}

// ---- dates ---------------------------------------------------------------------------------------

const char* const LongMonthA[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const LongMonthB[12] = {"january", "february", "march",     "april",   "may",      "june",
                                    "july",    "august",   "september", "october", "november", "december"};
const char* const LongMonthC[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const ShortMonthA[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const ShortMonthB[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};
const char* const ShortMonthC[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

std::string FormatDateWithMonthMacros(const std::string& Format, TDateTime Date) {
    // A date outside the calendar's years (from a document, say) has no month and no names.
    const int m = MonthOf(Date) - 1;
    TMacroString macros;
    // The month names keep their quotes, so FormatDateTime takes them as literal text. Unquoted,
    // the M and the h of "March" would be read as format codes.
    macros.SetStripQuotes(false);
    const std::pair<const char*, const char* const*> tables[] = {
        {"LongMonthA", LongMonthA},   {"LongMonthB", LongMonthB},   {"LongMonthC", LongMonthC},
        {"ShortMonthA", ShortMonthA}, {"ShortMonthB", ShortMonthB}, {"ShortMonthC", ShortMonthC}};
    for (const auto& [name, table] : tables)
        macros.Add(std::string(name) + "=\"" + (m >= 0 && m < 12 ? table[m] : "") + "\"");
    // Macros go first; the result is still a date format, whose other codes are filled in here.
    return FormatDateTime(macros.Expand(Format), Date);
}

// ---- small routines ------------------------------------------------------------------------------

int ImageLimitSize() {
    return gImageLimitSize.load();
}

void SetImageLimitSize(int Value) {
    gImageLimitSize.store(Value);
}

std::unique_ptr<TStringList> SplitBySeparator(const std::string& Text, const std::string& Separator) {
    auto list = std::make_unique<TStringList>();
    // An empty separator would be found at every position without moving on, so the whole text
    // becomes the single item.
    if (Separator.empty()) {
        if (!Text.empty()) list->Add(Text);
        return list;
    }
    // Text is UTF-8, in which no character holds the bytes of another: a plain search never
    // matches inside a character.
    size_t from = 0;
    // Neighbouring separators give an empty item, but one at the very end does not: "a,,b," gives
    // "a", "" and "b". An empty text gives an empty list.
    while (from < Text.size()) {
        const size_t at = Text.find(Separator, from);
        if (at == std::string::npos) {
            list->Add(Text.substr(from));
            break;
        }
        list->Add(Text.substr(from, at - from));
        from = at + Separator.size();
    }
    return list;
}

std::string TenthsToStr(int N) {
    // Widened before the sign is dropped, as the lowest int has no positive counterpart in int.
    const int64_t a = std::llabs(static_cast<int64_t>(N));
    // The sign comes from N because the whole part may be 0: -5 gives "-0.5". A zero tenth is left
    // out, so 120 gives "12".
    std::string s = (N < 0 ? "-" : "") + std::to_string(a / 10);
    if (a % 10 != 0) s += "." + std::to_string(a % 10);
    return s;
}

std::string FormatMonthCaption(int Month) {
    return std::to_string(Month) + "月";
}

// ---- colours -------------------------------------------------------------------------------------

namespace {
const char* const KeepDesignColorsProperty = "pemtrixKeepDesignColors";
}

void KeepDesignColors(QWidget* Control) {
    if (Control) Control->setProperty(KeepDesignColorsProperty, true);
}

void RemapDesignColors(QWidget* Control) {
    // A marked control returns before its children are visited, so the mark shields everything
    // below it as well.
    if (!Control || Control->property(KeepDesignColorsProperty).toBool()) return;
    // The two lists are paired by position, and no new colour equals an old one, so a replaced
    // colour is not replaced again.
    const std::vector<TColor> from{0xAFE7FF, 0x7F9FDF}, to{0xE6E6E6, 0xB4B4B4};
    QPalette p = Control->palette();
    bool changed = false;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = static_cast<QPalette::ColorGroup>(g);
            const auto role = static_cast<QPalette::ColorRole>(r);
            // Inherited brushes are left alone; setting them here would cut the control off from
            // later changes of its parent's palette.
            if (!p.isBrushSet(group, role)) continue;
            for (size_t i = 0; i < from.size(); ++i)
                if (p.color(group, role) == ToQColor(from[i])) {
                    p.setColor(group, role, ToQColor(to[i]));
                    changed = true;
                }
        }
    if (changed) Control->setPalette(p);
    if (auto* c = dynamic_cast<TComponent*>(Control)) RemapColorProps(c, from, to);
    // Only direct children, since the recursion goes deeper by itself. A search through all
    // descendants would also reach the controls below a marked one.
    for (QWidget* child : Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        RemapDesignColors(child);
}

void FixParentColors(QWidget* Control) {
    if (!Control) return;
    if (PlainClassName(Control) != "TPage") {
        QPalette p = Control->palette();
        // Looks like a no-op, but writing the inherited brush back makes it the control's own. A
        // TPage is left out and goes on following its parent, though its children are still
        // visited.
        p.setBrush(QPalette::Window, p.brush(QPalette::Window));
        Control->setPalette(p);
    }
    for (QWidget* child : Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) FixParentColors(child);
}

// ---- paths ---------------------------------------------------------------------------------------

bool IsFileOfDataFolder(const std::string& File, const std::string& Other) {
    auto backslashed = [](const std::string& s) {
        return QString::fromStdString(s).replace('/', '\\').toLower();
    };
    const QString file = backslashed(File);
    // The part from "\data\" on is compared, so the two paths may have different roots and
    // slashes. For "C:\App\Data\Img\a.bmp" it is "\data\img\"; with Other as "/srv/data/img/b.bmp"
    // the folder matches, and the answer is true if "/srv/data/img" holds a file named a.bmp.
    const qsizetype at = file.indexOf("\\data\\");
    if (at < 0) return false;
    const qsizetype slash = file.lastIndexOf('\\');
    // Both end backslashes are kept, so only whole folder names match: "mydata\img" does not pass
    // for "data\img".
    const QString folderPart = file.mid(at, slash + 1 - at);
    const QString name = QString::fromStdString(File).replace('\\', '/').section('/', -1);
    const QString otherNative = QString::fromStdString(Other).replace('\\', '/');
    const QString otherFolder = QFileInfo(otherNative).path();
    if (!backslashed((otherFolder + "/").toStdString()).endsWith(folderPart)) return false;
    // The data folder is matched without regard to case, as data paths are.
    for (const QString& entry : QDir(otherFolder).entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace pemtrix
