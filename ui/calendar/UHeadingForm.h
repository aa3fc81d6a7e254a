// What the year and month heading dialogs share: a private preview copy of the heading on a small
// site, the text page (font, styles, alignment, colour, writing direction), the option "漢数字",
// the thumbnail browsers of picture fonts and month pictures, and the kept place of the heading.
#pragma once
#include "platform/base/Types.h"
#include "ui/FPropertyFrame.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QToolButton;

namespace pemtrix {

class TLOYearMonth;
class TObjectPreview;
class TPicture;
class TPictureChooser;

// The year and month of the current sheet of the main window's document (today without one);
// tests replace it.
using THeadingDateProvider = std::function<void(int& Year, int& Month)>;
THeadingDateProvider& HeadingDateProvider();

class THeadingForm : public TPropertyForm {
public:
    THeadingForm(QWidget* Parent, const std::string& Name);
    ~THeadingForm() override;

    TLOYearMonth* PreviewHeading() const { return FCopy.get(); }
    // Always true: the dialogs have nothing to refuse.
    bool IsValid() const { return true; }
    void SetHeading(TLOYearMonth* Heading);
    void GetHeading(TLOYearMonth* Heading);
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;

    QComboBox* cmbFontName() const { return FFontName; }
    QComboBox* cmbFontSize() const { return FFontSize; }
    QCheckBox* cbBold() const { return FStyles[0]; }
    QComboBox* cmbAlign() const { return FAlign; }
    QComboBox* cmbVertAlign() const { return FVertAlign; }
    QToolButton* btnFontColor() const { return FFontColor; }
    QCheckBox* cbVertical() const { return FVertical; }
    QCheckBox* cbKanji() const { return FKanji; }
    QGroupBox* gbOption() const { return FOption; }
    // Picks a colour as the colour popup would.
    void FontColorChosen(TColor Color);

protected:
    // The text page, the option group and the preview, built into the given page.
    QWidget* BuildTextPage(QWidget* Parent);
    QGroupBox* BuildOptions(QWidget* Parent);
    // A page holding a thumbnail browser of 60 pixels (panel Name) with Count pictures from Load,
    // which runs on the browser's worker; OnClick runs on a click on a thumbnail.
    TPictureChooser* AddChooser(QWidget* Page, const char* Name, int Count,
                                std::function<void(int, TPicture*)> Load, std::function<void()> OnClick);
    // Fits the copy to its content and shows it centred.
    void UpdatePreview();
    // The dialog's own part of SetHeading and GetHeading.
    virtual void LoadHeading(bool Inserting) = 0;
    virtual void StoreHeading(TLOYearMonth* Heading);
    bool FLoading = false;
    TRect FKept{};
    std::unique_ptr<TLOYearMonth> FCopy;

private:
    void OpenColorPopup();
    void FontChanged();
    TObjectPreview* FPreview = nullptr;
    QComboBox* FFontName = nullptr;
    QComboBox* FFontSize = nullptr;
    std::array<QCheckBox*, 4> FStyles{};
    QComboBox* FAlign = nullptr;
    QComboBox* FVertAlign = nullptr;
    QToolButton* FFontColor = nullptr;
    QCheckBox* FVertical = nullptr;
    QCheckBox* FKanji = nullptr;
    QGroupBox* FOption = nullptr;
    std::function<void(TObject*)> FSavedChosen, FSavedCancel;
    std::vector<std::unique_ptr<TPictureChooser>> FChoosers;
};

// The preview site of the calendar dialogs: 254 units per inch on Ground. (In a file of its own:
// the draw site's header and the controls' do not meet.)
void SetupCalendarPreviewSite(TObjectPreview* Preview, TColor Ground);

// Counts the picture fonts (glyph "1") or picture-number sets (value 1) from 0 up to the first
// that has no picture.
int CountPictureFonts();
int CountPictureNumberSets();

} // namespace pemtrix
