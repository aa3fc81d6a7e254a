/*
 * Holds a number purely as the text of a line edit: reading parses the text and scales it by the
 * ratio, writing clamps, formats and replaces the text. The spin button and the arrow keys meet in
 * UpClick and DownClick, which read the value, step it and write it back. Typing is only filtered
 * by character, so the text may be unparsable or out of bounds while the field has the focus; an
 * out-of-bounds number is corrected when the focus leaves. The conversions live in TSpinRules and
 * need no widget.
 */
#include "framework/controls/Exspined.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace pemtrix {

// ---- rules -------------------------------------------------------------------------------------

std::optional<int32_t> TSpinRules::Parse(const std::string& text, int ratio) {
    if (ratio < 1) ratio = 1;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string digits; // integer and fraction digits together
    size_t intDigits = 0, fracDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits += text[i++];
        ++intDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            digits += text[i++];
            ++fracDigits;
        }
    }
    // "1." and ".5" pass, while a lone sign or "." fails for want of digits.
    if (i != text.size() || digits.empty()) return std::nullopt;
    // digits x ratio as decimal digits (least significant first), exact at any length.
    std::vector<int> prod(digits.size() + 12, 0);
    // The ratio has at most 10 digits, so 12 spare places hold the whole product and the final
    // carry comes out as 0.
    for (size_t k = 0; k < digits.size(); ++k) prod[k] = digits[digits.size() - 1 - k] - '0';
    int64_t carry = 0;
    for (int& d : prod) {
        const int64_t v = int64_t(d) * ratio + carry;
        d = int(v % 10);
        carry = v / 10;
    }
    if (carry) return std::nullopt;
    // Whole part: digits from fracDigits up; the rest decides the rounding.
    uint64_t whole = 0;
    // With ratio 10, "1.25" gives the product 1250 and two fraction digits: whole is 12, first is
    // 5 and the rest is 0, so the even 12 stays. "1.35" gives 13 and an exact half, which goes up
    // to 14.
    for (size_t k = prod.size(); k-- > fracDigits;) {
        // Stops long inputs before the multiplication could overflow 64 bits; a number this large
        // is far outside 32 bits anyway.
        if (whole > (uint64_t(1) << 40)) return std::nullopt;
        whole = whole * 10 + uint64_t(prod[k]);
    }
    int first = fracDigits ? prod[fracDigits - 1] : 0;
    bool restNonZero = false;
    for (size_t k = 0; k + 1 < fracDigits; ++k) restNonZero |= prod[k] != 0;
    if (first > 5 || (first == 5 && (restNonZero || whole % 2 == 1))) ++whole;
    // The sign comes in after rounding, so "-1.25" at ratio 10 mirrors the positive case and gives
    // -12.
    const int64_t v = negative ? -int64_t(whole) : int64_t(whole);
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return int32_t(v);
}

std::string TSpinRules::Format(int32_t value, int ratio) {
    if (ratio < 1) ratio = 1;
    // In 64 bits, negating the smallest 32-bit value does not overflow.
    const int64_t a = value, r = ratio;
    if (a % r == 0) return std::to_string(a / r);
    const int64_t m = a < 0 ? -a : a;
    std::string frac = std::to_string(m % r);
    // For 1205 at ratio 100 the width is that of "99", so the remainder 5 becomes "05" and the
    // text "12.05".
    const size_t width = std::to_string(r - 1).size();
    if (frac.size() < width) frac.insert(0, width - frac.size(), '0');
    // The sign is written separately because a whole part of 0 would lose it: -5 at ratio 100
    // reads "-0.05".
    return (a < 0 ? "-" : "") + std::to_string(m / r) + "." + frac;
}

int32_t TSpinRules::Clamp(int32_t v, int32_t lo, int32_t hi) {
    // Equal bounds switch the limits off, which is also the state of a new field, where both are
    // 0.
    if (lo == hi) return v;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

bool TSpinRules::IsValidChar(char32_t key, bool editorEnabled) {
    bool valid =
        key == '+' || key == '-' || (key >= '0' && key <= '9') || key == '.' || (key < 32 && key != 13);
    // A disabled editor refuses Backspace (8) and printable characters; the other control
    // characters still pass.
    if (!editorEnabled && (key == 8 || key >= 32)) valid = false;
    return valid;
}

int TSpinRules::MinHeight(int S, int F, int border) {
    return F + std::min(S, F) / 4 + 4 * border + 2;
}

// ---- TExSpinEdit -------------------------------------------------------------------------------

std::function<void()>& TExSpinEdit::BeepHook() {
    static std::function<void()> hook = [] { QApplication::beep(); };
    return hook;
}

TExSpinEdit::TExSpinEdit(TComponent* AOwner) : QLineEdit(nullptr), TComponent(AOwner) {
    resize(121, 21);
    setText("0");
    setInputMethodHints(Qt::ImhDigitsOnly);
    // Composed text would arrive through input method events and bypass the character filter in
    // keyPressEvent.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    FButton = new TSpinButton();
    FButton->SetParent(this);
    FButton->SetBounds(0, 0, 15, 17);
    FButton->SetFocusControl(this);
    FButton->OnUpClick = [this](TObject*) { UpClick(); };
    FButton->OnDownClick = [this](TObject*) { DownClick(); };
    // textChanged also reports changes made by setText, so SetValue and the spin button raise
    // OnChange as typing does.
    connect(this, &QLineEdit::textChanged, [this] {
        if (OnChange) OnChange(this);
    });
    Layout();
}

TExSpinEdit::~TExSpinEdit() {
    Destroying();
}

void TExSpinEdit::SetName(const std::string& NewName) {
    TComponent::SetName(NewName);
    setObjectName(QString::fromStdString(NewName));
}

void TExSpinEdit::DeclareProperties(TPropertyBuilder<TExSpinEdit>& p) {
    // Declaration order is stream order: the bounds come before Value, Value before ValueRatio.
    p.Bool("AutoSelect", &TExSpinEdit::AutoSelect, &TExSpinEdit::SetAutoSelect).Default(true);
    p.Bool("EditorEnabled", &TExSpinEdit::EditorEnabled, &TExSpinEdit::SetEditorEnabled).Default(true);
    p.Int("Increment", &TExSpinEdit::Increment, &TExSpinEdit::SetIncrement).Default(1);
    p.Int("MaxLength", &TExSpinEdit::MaxLength, &TExSpinEdit::SetMaxLength).Default(0);
    // SetValue clamps against the bounds in force at that moment, and setting a bound later does
    // not touch the text.
    p.Int("MaxValue", &TExSpinEdit::MaxValue, &TExSpinEdit::SetMaxValue);
    p.Int("MinValue", &TExSpinEdit::MinValue, &TExSpinEdit::SetMinValue);
    p.Bool("ReadOnly", &TExSpinEdit::ReadOnly, &TExSpinEdit::SetReadOnly).Default(false);
    p.Int("Value", &TExSpinEdit::Value, &TExSpinEdit::SetValue);
    p.Int("ValueRatio", &TExSpinEdit::ValueRatio, &TExSpinEdit::SetValueRatio);
    p.Event("OnChange", &TExSpinEdit::OnChange);
    p.Event("OnEnter", &TExSpinEdit::OnEnter);
    p.Event("OnExit", &TExSpinEdit::OnExit);
}

void TExSpinEdit::SetText(const std::string& t) {
    setText(QString::fromStdString(t));
}

int TExSpinEdit::Value() const {
    return TSpinRules::Parse(Text(), FValueRatio).value_or(FMinValue);
}

void TExSpinEdit::SetValue(int v) {
    SetText(TSpinRules::Format(CheckValue(v), FValueRatio));
}

bool TExSpinEdit::IsInvalidValue() const {
    // Parses for itself because Value() would hide a failure behind MinValue.
    const auto v = TSpinRules::Parse(Text(), FValueRatio);
    return !v || CheckValue(*v) != *v;
}

void TExSpinEdit::Beep() {
    if (BeepHook()) BeepHook()();
}

void TExSpinEdit::UpClick() {
    if (isReadOnly()) return Beep();
    // The sum is taken in 64 bits and held to the 32-bit range, since CheckValue does not limit it
    // when the bounds are equal. The step counts in scaled units: at ratio 10 an Increment of 5
    // takes "1.0" to "1.5".
    SetValue(int(std::clamp<int64_t>(int64_t(Value()) + FIncrement, INT32_MIN, INT32_MAX)));
}

void TExSpinEdit::DownClick() {
    if (isReadOnly()) return Beep();
    SetValue(int(std::clamp<int64_t>(int64_t(Value()) - FIncrement, INT32_MIN, INT32_MAX)));
}

void TExSpinEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        if (e->key() == Qt::Key_Up)
            UpClick();
        else
            DownClick();
        e->accept();
        return;
    }
    // Has to come before the character filter, which lets Ctrl combinations through.
    if (e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste)) {
        if (FEditorEnabled && !isReadOnly()) QLineEdit::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        // Left unaccepted so that the parent window can act on Enter and Escape.
        e->ignore();
        return;
    }
    char32_t ch = e->key() == Qt::Key_Backspace ? 8 : 0;
    // Keys without text, such as Left and Right, leave ch at 0 and skip the filter.
    if (!ch && !e->text().isEmpty()) ch = e->text().toUcs4().value(0);
    if (ch && !(e->modifiers() & Qt::ControlModifier)) {
        if (!IsValidChar(ch)) {
            Beep();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TExSpinEdit::contextMenuEvent(QContextMenuEvent* e) {
    // The caller owns the standard menu, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (!FEditorEnabled || isReadOnly())
        for (QAction* a : menu->actions())
            if (a->objectName() == "edit-cut" || a->objectName() == "edit-paste") a->setEnabled(false);
    menu->exec(e->globalPos());
}

void TExSpinEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // With the left button down the focus came from a click, which should place the caret instead
    // of selecting everything.
    if (FAutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton)) selectAll();
    if (OnEnter) OnEnter(this);
}

void TExSpinEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (OnExit) OnExit(this);
    // OnExit has already seen the text as typed: with bounds 0..10, "15" becomes "10" only now.
    // Unparsable text reads as MinValue, which passes the check when the bounds are in order, so
    // that text stays.
    const int v = Value();
    if (CheckValue(v) != v) SetValue(v);
}

void TExSpinEdit::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    Layout();
}

void TExSpinEdit::Layout() {
    FButton->SetBounds(width() - FButton->Width(), 0, FButton->Width(), height());
    // The margin keeps the text from running under the button, with 2 pixels between them.
    setTextMargins(0, 0, FButton->Width() + 2, 0);
}

void TExSpinEdit::Loaded() {
    TComponent::Loaded();
}

} // namespace pemtrix
