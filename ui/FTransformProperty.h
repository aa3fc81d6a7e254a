// The text format page: face, size, style, alignment, character and line spacing, vertical
// writing, automatic size, outline and the text and outline colours of a text object. It edits the
// working copy it was loaded with, control by control, never the object itself.
#pragma once
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace pemtrix {

class TExSpinEdit;
class TLOText;
class TCDDFile;

class TfrmTransformProperty : public QWidget {
public:
    explicit TfrmTransformProperty(QWidget* Parent = nullptr);
    ~TfrmTransformProperty() override;

    // Takes T as the copy to edit: its distortion and its half-to-full-width, minus-sign and
    // digits-to-kanji options are cleared, and an unlisted spacing becomes 0.
    void LoadFromText(TLOText* T);
    bool IsPatternValid() const { return true; }
    int PatternIndex() const { return FPatternIndex; }
    TLOText* Text() const { return FText; }
    // The colour the popup chose for the button that is down (Outline false: the text colour).
    void ColorChosen(bool Outline, int Color);

    QComboBox* cmbFontName() const { return FFontName; }
    QComboBox* cmbFontSize() const { return FFontSize; }
    QToolButton* StyleButton(int Tag) const { return FStyle[size_t(Tag)]; }
    QToolButton* AlignButton(int Align) const { return FAlign[size_t(Align)]; }
    QComboBox* cmbCharSpace() const { return FCharSpace; }
    QComboBox* cmbLineSpace() const { return FLineSpace; }
    QCheckBox* cbVertical() const { return FVertical; }
    QCheckBox* cbAutoSize() const { return FAutoSize; }
    QCheckBox* cbOutLine() const { return FOutline; }
    TExSpinEdit* spnOutline() const { return FOutlineWidth; }
    QToolButton* btnFontColor() const { return FFontColor; }
    QToolButton* btnOutLineColor() const { return FOutlineColor; }

private:
    void UpdateOutlineControls();
    void OpenPopup(QToolButton* Button, bool Outline);
    void ShowButtonColor(QToolButton* Button, int Color);
    TLOText* FText = nullptr;
    bool FLoading = false;
    int FPatternIndex = -1;
    std::unique_ptr<TCDDFile> FPatterns; // never opened here
    QComboBox *FFontName, *FFontSize, *FCharSpace, *FLineSpace;
    std::array<QToolButton*, 4> FStyle{};
    std::array<QToolButton*, 4> FAlign{};
    QCheckBox *FVertical, *FAutoSize, *FOutline;
    TExSpinEdit* FOutlineWidth;
    QToolButton *FFontColor, *FOutlineColor;
    QLabel *FColorLabel, *FWidthLabel, *FUnitLabel;
};

// The sizes the size boxes list.
extern const char* const kFontSizeItems[17];

// The size box's text as a point size: none when it is not a whole number of 32 bits.
std::optional<int> ParseFontSize(const std::string& Text);
// The same, 10 when it is not one.
inline int FontSizeOfText(const std::string& Text) {
    return ParseFontSize(Text).value_or(10);
}

} // namespace pemtrix
