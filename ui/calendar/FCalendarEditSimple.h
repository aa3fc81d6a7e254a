// The page of the calendar editor: a working copy of the block on a preview site and the controls
// of its month, layout options, week style, colours, fonts, secondary items and background. The
// result is the block's own geometry with every setting of the working copy.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace pemtrix {

class TLOCalendar;
class TObjectPreview;
class TPictureEx;
class TScheduleDateBox;
class TfrmCalPropertyFont;
class TfrmColorGrid;

// The style and background choosers each new page starts with; the registration of the calendar
// dialogs fills them with the style selector and the background selector, run modally over Owner.
// Each answers true when the user confirmed a choice: the style chooser has then changed Working,
// the background chooser filled Picture and Inset.
struct TCalendarEditChoosers {
    std::function<bool(QWidget* Owner, TLOCalendar& Working)> Style;
    std::function<bool(QWidget* Owner, TLOCalendar& Working, TPictureEx& Picture, TRect& Inset)> Background;
};
TCalendarEditChoosers& CalendarEditChoosers();

class TfrmCalendarEditSimple : public QWidget {
public:
    explicit TfrmCalendarEditSimple(QWidget* Parent = nullptr);
    ~TfrmCalendarEditSimple() override;

    void SetCalendar(TLOCalendar* Calendar, bool NewObject);
    // The block's geometry with the working copy's settings (owned by the page).
    TLOCalendar* GetResult();
    bool IsValid() const { return true; }
    TLOCalendar* Working() const { return FWorking.get(); }

    // The style and background choosers (at first those of CalendarEditChoosers); without one its
    // button is disabled.
    std::function<bool(TLOCalendar& Working)> ChooseStyle;
    std::function<bool(TLOCalendar& Working, TPictureEx& Picture, TRect& Inset)> ChooseBackground;

    // The tab shown last on any calendar editor page.
    static int RememberedTab;

    TScheduleDateBox* edYear() const { return FYear; }
    TScheduleDateBox* edMonth() const { return FMonth; }
    QTabBar* TabbedPanel1() const { return FTabs; }
    QStackedWidget* nbkCalOption() const { return FOptionPages; }
    QCheckBox* cbLeftCell() const { return FLeftCell; }
    QCheckBox* cbFitWeekCount() const { return FFitWeekCount; }
    QComboBox* cbWeekStart() const { return FWeekStart; }
    QRadioButton* SplitButton(bool Horizontal, int Index) const { return FSplit[Horizontal ? 1 : 0][Index]; }
    QComboBox* cmbWeekStyle() const { return FWeekStyle; }
    QToolButton* ColorButton(int Tag) const { return FColorButtons[size_t(Tag - 1)]; }
    QComboBox* cmbDayColSelectday() const { return FSpecialDay; }
    QListWidget* lstOtherItem() const { return FOtherItems; }
    QRadioButton* rbOptVisOn() const { return FVisOn; }
    QRadioButton* rbOptVisOff() const { return FVisOff; }
    QComboBox* cmbOptFontName() const { return FOptFontName; }
    QComboBox* cmbOptFontSize() const { return FOptFontSize; }
    QLabel* OptFontLabel(int i) const { return FOptLabels[size_t(i)]; }
    QPushButton* btnCalStyle() const { return FStyleButton; }
    QPushButton* btnCalBackGround() const { return FBackButton; }
    QPushButton* btnClearBackGround() const { return FClearBack; }
    TfrmCalPropertyFont* DateFontPage() const { return FDateFont; }
    TfrmCalPropertyFont* WeekFontPage() const { return FWeekFont; }

    // What the colour popup reports (tests call them as the popup does).
    void OpenColorPopup(int Tag);
    void ColorChosen(TColor Color);
    void ColorCancelled();
    void ChooseStyleNow();
    void ChooseBackgroundNow();
    void ClearBackground();

private:
    void BuildBasicPage(QWidget* Page);
    void BuildOptionPage(QWidget* Page);
    void FillControls();
    void ShowButtonColor(int Tag, TColor Color);
    void SecondaryItemSelected();
    void MonthEdited();
    void SplitClicked(int Row);
    void FontPageChanged(TfrmCalPropertyFont* Page);
    void FitPreview();

    std::unique_ptr<TLOCalendar> FBase;
    std::unique_ptr<TLOCalendar> FWorking;
    bool FNew = false;
    bool FLoading = false;
    int FCurrentTag = 0;
    std::unique_ptr<TfrmColorGrid> FPopup;
    TObjectPreview* FPreview = nullptr;
    QTabBar* FTabs = nullptr;
    QStackedWidget* FPages = nullptr;
    TScheduleDateBox* FYear = nullptr;
    TScheduleDateBox* FMonth = nullptr;
    QStackedWidget* FOptionPages = nullptr;
    QCheckBox* FLeftCell = nullptr;
    QCheckBox* FFitWeekCount = nullptr;
    QComboBox* FWeekStart = nullptr;
    QRadioButton* FSplit[2][4] = {};
    QComboBox* FWeekStyle = nullptr;
    std::array<QToolButton*, 9> FColorButtons{};
    QComboBox* FSpecialDay = nullptr;
    QListWidget* FOtherItems = nullptr;
    QRadioButton* FVisOn = nullptr;
    QRadioButton* FVisOff = nullptr;
    QComboBox* FOptFontName = nullptr;
    QComboBox* FOptFontSize = nullptr;
    std::array<QLabel*, 3> FOptLabels{};
    QPushButton* FStyleButton = nullptr;
    QPushButton* FBackButton = nullptr;
    QPushButton* FClearBack = nullptr;
    TfrmCalPropertyFont* FDateFont = nullptr;
    TfrmCalPropertyFont* FWeekFont = nullptr;
};

} // namespace pemtrix
