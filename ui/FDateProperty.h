// The date dialog ("日付オブジェクトの追加" for a new date, "日付オブジェクトの設定"): the date and
// time with a month calendar, the picture, the refresh rule, the text, shadow and outline fills,
// the text format and the position, with a live preview of a private copy; and its designer.
#pragma once
#include "document/UDODesigner.h"
#include "ui/FPropertyFrame.h"
#include "ui/UDateRules.h"

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace pemtrix {

class TExCalendar;
class TExSpinEdit;
class TLODate;
class TObjectPreview;
class TfrmColorSpec;
class TfrmPosition;
class TfrmTransformProperty;

class TfrmDateProperty : public TPropertyForm {
public:
    explicit TfrmDateProperty(QWidget* Parent = nullptr);
    // This header only forward-declares TLODate, while FCopy is a unique_ptr to it. The destructor
    // is therefore declared here and has to be defined where TLODate is a complete type;
    // defaulting it inline would not compile wherever only this header is seen.
    ~TfrmDateProperty() override;
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;
    void UpdatePreview();
    void MoveMonth(int Delta);

    // Lends the copy without giving up ownership: the pointer is valid while the dialog lives, and
    // callers must not delete it.
    TLODate* WorkingCopy() const { return FCopy.get(); }
    TExCalendar* ExCalendar() const { return FCalendar; }
    QListWidget* lstFormat() const { return FFormats; }
    QListWidget* lbFormat() const { return FPictures; }
    QSpinBox* Hour() const { return FHour; }
    QSpinBox* Minute() const { return FMinute; }
    QLabel* lblYear() const { return FYearLabel; }
    QLabel* lblMonth() const { return FMonthLabel; }
    // The index is not checked. Valid values are 0 to 3, and a negative one turns into a huge
    // size_t through the cast, so callers must stay within the four buttons.
    QRadioButton* UpdateItem(int i) const { return FUpdate[size_t(i)]; }
    QRadioButton* rbShadowOn() const { return FShadowOn; }
    QListWidget* lstShadow() const { return FShadowList; }
    QRadioButton* rbOutlineOn() const { return FOutlineOn; }
    TExSpinEdit* seOutlineWidth() const { return FOutlineWidth; }
    TfrmPosition* PositionPage() const { return FPosition; }

private:
    void FormatClick();
    void ShowYearMonth();
    void ApplyOutline(TLODate* Obj, bool Stored);
    void ApplyShadow(TLODate* Obj);
    void PositionChanged();
    TCalendarDay CalendarDate() const;
    std::unique_ptr<TLODate> FCopy;
    // The raw widget pointers from here on have no initialiser, so the constructor has to set each
    // one before an accessor or handler reads it. FUpdate is the exception: its braces start all
    // four entries at null.
    TExCalendar* FCalendar;
    QLabel *FYearLabel, *FMonthLabel;
    QSpinBox *FHour, *FMinute;
    QListWidget *FFormats, *FPictures, *FShadowList;
    std::array<QRadioButton*, 4> FUpdate{};
    QRadioButton *FShadowOn, *FShadowOff, *FOutlineOn, *FOutlineOff;
    QLabel *FShadowLabel, *FWidthLabel, *FWidthUnit;
    TExSpinEdit* FOutlineWidth;
    TfrmColorSpec *FTextColor, *FShadowColor, *FOutlineColor;
    TfrmTransformProperty* FFormat;
    TfrmPosition* FPosition;
    TObjectPreview* FPreview;
    QCheckBox* FTrueSize;
    int FGivenShadow = 0, FGivenOutlineWidth = 0;
    bool FLoading = false;
};

class TDODateEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
