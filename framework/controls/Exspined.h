// The numeric entry field: an edit box with a spin button that holds an integer Value and shows it
// as a fixed-point decimal, Value divided by ValueRatio.
#pragma once
#include "platform/controls/StdCtrls.h"
#include "platform/streaming/Persistent.h"

#include <QLineEdit>

#include <cstdint>
#include <optional>
#include <string>

namespace pemtrix {

// The rules of the field, without a widget.
struct TSpinRules {
    // A sign, digits and an optional "." with digits (nothing else, no blanks), times Ratio, an
    // exact half going to the even neighbour; none when the text is not of that form or the value
    // leaves 32 bits.
    static std::optional<int32_t> Parse(const std::string& text, int ratio);
    // The text of a value: whole units, then "." and the remainder padded to the digits of
    // Ratio - 1 when it is not 0; "-" in front of a negative value.
    static std::string Format(int32_t value, int ratio);
    // Value within MinValue..MaxValue, unchanged when the two are equal.
    static int32_t Clamp(int32_t value, int32_t minValue, int32_t maxValue);
    // The characters that may be typed.
    static bool IsValidChar(char32_t key, bool editorEnabled);
    // The least height: F + min(S, F) div 4 + 4 x border + 2.
    static int MinHeight(int systemFontHeight, int fontHeight, int borderHeight);
};

class TExSpinEdit : public QLineEdit, public TComponent {
    PEMTRIX_CLASS(TExSpinEdit, TComponent)
public:
    explicit TExSpinEdit(TComponent* AOwner = nullptr);
    ~TExSpinEdit() override;
    void SetName(const std::string& NewName) override;

    // The text times ValueRatio; MinValue (unclamped) when it does not parse.
    int Value() const;
    // Clamped, then written as text (OnChange fires).
    void SetValue(int v);
    int ValueRatio() const { return FValueRatio; }
    // Only stores: the text is read with the new ratio. Below 1 counts as 1.
    void SetValueRatio(int v) { FValueRatio = v < 1 ? 1 : v; }
    int MinValue() const { return FMinValue; }
    void SetMinValue(int v) { FMinValue = v; }
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int v) { FMaxValue = v; }
    int Increment() const { return FIncrement; }
    void SetIncrement(int v) { FIncrement = v; }
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool v) { FEditorEnabled = v; }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool v) { setReadOnly(v); }
    int MaxLength() const { return maxLength() == 32767 ? 0 : maxLength(); }
    void SetMaxLength(int v) { setMaxLength(v <= 0 ? 32767 : v); }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool v) { FAutoSelect = v; }
    std::string Text() const { return text().toStdString(); }
    void SetText(const std::string& t);

    // Empty, unparsable or out of bounds.
    bool IsInvalidValue() const;
    int CheckValue(int v) const { return TSpinRules::Clamp(v, FMinValue, FMaxValue); }
    virtual bool IsValidChar(char32_t Key) const { return TSpinRules::IsValidChar(Key, FEditorEnabled); }
    virtual void UpClick();
    virtual void DownClick();
    TSpinButton* Button() const { return FButton; }
    // Beeps, as the platform's MessageBeep; a test may count them.
    static std::function<void()>& BeepHook();

    TNotifyEvent OnChange, OnEnter, OnExit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void Loaded() override;

private:
    static void DeclareProperties(TPropertyBuilder<TExSpinEdit>& p);
    void Beep();
    void Layout();
    int FValueRatio = 1, FMinValue = 0, FMaxValue = 0, FIncrement = 1;
    bool FEditorEnabled = true, FAutoSelect = true;
    TSpinButton* FButton;
};

} // namespace pemtrix
