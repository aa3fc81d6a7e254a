/*
 * Runs the dialog that edits a date object: date and time, picture, update rule, colours, shadow,
 * outline and position. LoadFromObject fills the controls and a private copy, FCopy; edits go to
 * the copy, which the preview draws, and the object itself is left alone until StoreToObject
 * writes the controls and the copy into it. FLoading keeps handlers quiet while code sets the
 * controls. The three colour pages are TfrmColorSpec instances that report their fills through
 * OnSpecChange.
 */
#include "ui/FDateProperty.h"

#include "calendar/UYearMonthDay.h"
#include "document/objects/ULOField.h"
#include "framework/UMiscUtils.h"
#include "framework/controls/Exclndr.h"
#include "framework/controls/Exspined.h"
#include "ui/FColorSpec.h"
#include "ui/FPosition.h"
#include "ui/FTextProperty.h"
#include "ui/FTransformProperty.h"
#include "ui/UObjectPreview.h"
#include "ui/UPropertyRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pemtrix {

namespace {
// Key under which the destructor remembers the open page and the constructor finds it again.
const char* const kMemory = "DateProperty";
// Row order matters: ShadowListIndex and ShadowOfList translate between these rows and the stored
// shadow value.
const char* const kShadowItems[8] = {"右下", "下", "左下", "右", "左", "右上", "上", "左上"};
// The position is the TDateUpdateFlag value, cast both ways in LoadFromObject and StoreToObject,
// so the order must not change.
const char* const kUpdateItems[4] = {"更新しない", "開いたときに更新する", "印刷時に更新する",
                                     "保存時に更新する"};

// A picture that cannot be formatted yields an empty text instead of an exception. Its row is
// still added, which keeps the visible list in step with the list of pictures.
std::string FormatOrEmpty(const std::string& Picture, TDateTime Date) {
    try {
        return FormatDateWithMonthMacros(Picture, Date);
    } catch (...) {
        return {};
    }
}
} // namespace

TfrmDateProperty::TfrmDateProperty(QWidget* Parent)
    : TPropertyForm(Parent, "frmDateProperty", "日付オブジェクトの設定") {
    HelpContext = 5021;
    KeyPreview = true;
    // Made before the handlers are connected, since they use it without a check.
    FCopy = std::make_unique<TLODate>(nullptr);

    QWidget* date = AddPage("日付", "tsDate");
    auto* dl = new QGridLayout(date);
    FCalendar = new TExCalendar();
    FCalendar->SetName("ExCalendar");
    FCalendar->SetParent(date);
    FCalendar->SetColoredWeek(true);
    FCalendar->setMinimumSize(210, 150);
    FCalendar->SetVisible(true);
    auto* prev = new QPushButton("前月(&P)", date);
    prev->setObjectName("btnPrevMonth");
    auto* next = new QPushButton("次月(&N)", date);
    next->setObjectName("btnNextMonth");
    FYearLabel = NewLabel(date, "lblYear", "");
    FMonthLabel = NewLabel(date, "lblMonth", "");
    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(prev);
    monthRow->addWidget(FYearLabel);
    monthRow->addWidget(NewLabel(date, "lblYearUnit", "年"));
    monthRow->addWidget(FMonthLabel);
    monthRow->addWidget(NewLabel(date, "lblMonthUnit", "月"));
    monthRow->addWidget(next);
    dl->addLayout(monthRow, 0, 0);
    dl->addWidget(FCalendar, 1, 0, 3, 1);
    FHour = new QSpinBox(date);
    FHour->setObjectName("edHour");
    FHour->setRange(0, 23);
    FMinute = new QSpinBox(date);
    FMinute->setObjectName("edMinute");
    FMinute->setRange(0, 59);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(FHour);
    timeRow->addWidget(NewLabel(date, "lblHour", "時"));
    timeRow->addWidget(FMinute);
    timeRow->addWidget(NewLabel(date, "lblMinute", "分"));
    timeRow->addStretch(1);
    dl->addLayout(timeRow, 4, 0);
    FFormats = new QListWidget(date);
    FFormats->setObjectName("lstFormat");
    // Hidden twin of FFormats: the same row holds the picture whose formatted sample the visible
    // list shows. Both are filled from DatePictures() in the same order.
    FPictures = new QListWidget(date);
    FPictures->setObjectName("lbFormat");
    FPictures->hide();
    for (const std::string& p : DatePictures()) FPictures->addItem(QString::fromStdString(p));
    dl->addWidget(FFormats, 0, 1, 4, 1);
    auto* update = new QGroupBox("更新方法(&U)", date);
    update->setObjectName("rgUpdate");
    auto* ul = new QVBoxLayout(update);
    auto* updateGroup = new QButtonGroup(update);
    for (int i = 0; i < 4; ++i) {
        FUpdate[size_t(i)] = new QRadioButton(QString::fromUtf8(kUpdateItems[i]), update);
        updateGroup->addButton(FUpdate[size_t(i)], i);
        ul->addWidget(FUpdate[size_t(i)]);
    }
    dl->addWidget(update, 4, 1);
    QObject::connect(prev, &QPushButton::clicked, this, [this] { MoveMonth(-1); });
    QObject::connect(next, &QPushButton::clicked, this, [this] { MoveMonth(1); });
    // The labels and holidays follow the calendar even while loading; FormatClick checks FLoading
    // for itself.
    FCalendar->OnChange = [this](TObject*) {
        ShowYearMonth();
        FormatClick();
    };
    QObject::connect(FFormats, &QListWidget::currentRowChanged, this, [this] { FormatClick(); });
    QObject::connect(FHour, &QSpinBox::valueChanged, this, [this] { FormatClick(); });
    QObject::connect(FMinute, &QSpinBox::valueChanged, this, [this] { FormatClick(); });

    QWidget* color = AddPage("文字色", "tsTextColor");
    FTextColor = new TfrmColorSpec(this);
    DockPage(color, FTextColor);
    FTextColor->OnSpecChange = [this](TColorSpec* s) { FCopy->SetTextColor(s); };

    QWidget* format = AddPage("変形", "tsFormat");
    FFormat = new TfrmTransformProperty(this);
    DockPage(format, FFormat);

    QWidget* shadow = AddPage("影", "tsShadow");
    auto* sl = new QGridLayout(shadow);
    FShadowOn = new QRadioButton("影を付ける(&O)", shadow);
    FShadowOn->setObjectName("rbShadowOn");
    FShadowOff = new QRadioButton("付けない(&N)", shadow);
    FShadowOff->setObjectName("rbShadowOff");
    auto* shadowGroup = new QButtonGroup(shadow);
    shadowGroup->addButton(FShadowOn);
    shadowGroup->addButton(FShadowOff);
    FShadowList = new QListWidget(shadow);
    FShadowList->setObjectName("lstShadow");
    for (const char* s : kShadowItems) FShadowList->addItem(QString::fromUtf8(s));
    FShadowLabel = NewLabel(shadow, "lblShadowPos", "影の位置(&P)", FShadowList);
    sl->addWidget(FShadowOn, 0, 0);
    sl->addWidget(FShadowOff, 0, 1);
    sl->addWidget(FShadowLabel, 1, 0);
    sl->addWidget(FShadowList, 2, 0);
    FShadowColor = new TfrmColorSpec(this);
    auto* shadowHolder = new QWidget(shadow);
    shadowHolder->setObjectName("pnlShadowColor");
    sl->addWidget(shadowHolder, 1, 1, 2, 1);
    DockPage(shadowHolder, FShadowColor);
    FShadowColor->OnSpecChange = [this](TColorSpec* s) { FCopy->SetShadowColor(s); };
    // clicked fires for the user alone, so no guard is needed here. currentRowChanged below also
    // fires when code selects a row and therefore checks FLoading.
    for (QRadioButton* b : {FShadowOn, FShadowOff})
        QObject::connect(b, &QRadioButton::clicked, this, [this] { ApplyShadow(FCopy.get()); });
    QObject::connect(FShadowList, &QListWidget::currentRowChanged, this, [this] {
        if (!FLoading) ApplyShadow(FCopy.get());
    });

    QWidget* outline = AddPage("縁取り", "tsOutline");
    auto* ol = new QGridLayout(outline);
    FOutlineOn = new QRadioButton("縁取りを付ける(&O)", outline);
    FOutlineOn->setObjectName("rbOutlineOn");
    FOutlineOff = new QRadioButton("付けない(&F)", outline);
    FOutlineOff->setObjectName("rbOutlineOff");
    auto* outlineGroup = new QButtonGroup(outline);
    outlineGroup->addButton(FOutlineOn);
    outlineGroup->addButton(FOutlineOff);
    FOutlineWidth = NewSpinEdit(outline, "seOutlineWidth", 1, 999, 1, 10, 1);
    FWidthLabel = NewLabel(outline, "lblOutlineWidth", "縁取りの太さ(&T)", FOutlineWidth);
    FWidthUnit = NewLabel(outline, "lblOutlineUnit", "mm");
    ol->addWidget(FOutlineOn, 0, 0);
    ol->addWidget(FOutlineOff, 0, 1);
    ol->addWidget(FWidthLabel, 1, 0);
    ol->addWidget(FOutlineWidth, 1, 1);
    ol->addWidget(FWidthUnit, 1, 2);
    FOutlineColor = new TfrmColorSpec(this);
    auto* outlineHolder = new QWidget(outline);
    outlineHolder->setObjectName("pnlOutlineColor");
    ol->addWidget(outlineHolder, 2, 0, 1, 4);
    DockPage(outlineHolder, FOutlineColor);
    FOutlineColor->OnSpecChange = [this](TColorSpec* s) { FCopy->SetOutlineColor(s); };
    for (QRadioButton* b : {FOutlineOn, FOutlineOff})
        QObject::connect(b, &QRadioButton::clicked, this, [this] { ApplyOutline(FCopy.get(), false); });
    // Text that is not a valid width is skipped, and the copy keeps its last good one.
    FOutlineWidth->OnChange = [this](TObject*) {
        if (!FLoading && !FOutlineWidth->IsInvalidValue()) ApplyOutline(FCopy.get(), false);
    };

    QWidget* pos = AddPage("位置", "tsPosition");
    FPosition = new TfrmPosition(this);
    DockPage(pos, FPosition);
    FPosition->OnPositionChange = [this](TfrmPosition*) { PositionChanged(); };

    FTrueSize = AddPreview(this, FPreview, [this] { UpdatePreview(); });
    SetPageIndex(RememberedPage(kMemory));
    FinishSetup();
}

// The preview holds a plain pointer to FCopy, which is destroyed after this body, so it has to be
// detached first.
TfrmDateProperty::~TfrmDateProperty() {
    RememberPage(kMemory, PageIndex());
    FPreview->Detach();
}

TCalendarDay TfrmDateProperty::CalendarDate() const {
    return {FCalendar->Year(), FCalendar->Month(), FCalendar->Day()};
}

// Holidays are given to the calendar for the shown month only, so this must run after each change
// of month or year.
void TfrmDateProperty::ShowYearMonth() {
    FYearLabel->setText(QString::number(FCalendar->Year()));
    FMonthLabel->setText(QString::number(FCalendar->Month()));
    TStringList lines;
    for (const std::string& l : HolidayLinesOfMonth(HolidayData, FCalendar->Year(), FCalendar->Month()))
        lines.Add(l);
    FCalendar->SetHolidays(&lines);
}

void TfrmDateProperty::MoveMonth(int Delta) {
    // The qualified name reaches the free function, which the method of the same name hides.
    const TCalendarDay to = ::pemtrix::MoveMonth(CalendarDate(), Delta);
    // A step past the first or last choosable year is dropped and the calendar stays where it is.
    if (to.Year < kFirstChoosableYear || to.Year > kLastChoosableYear) return;
    // Raised so that the steps in between do not reach FCopy; FormatClick stores the finished date
    // once at the end.
    FLoading = true;
    // Day 1 exists in every month, so no step passes through an impossible date. Going from 31
    // March to April directly would ask for 31 April.
    FCalendar->SetDay(1);
    FCalendar->SetMonth(to.Month);
    FCalendar->SetYear(to.Year);
    FCalendar->SetDay(to.Day);
    FLoading = false;
    ShowYearMonth();
    FormatClick();
}

// Writes date, time and picture to the copy together, whichever control changed. With no row
// selected the copy keeps its picture.
void TfrmDateProperty::FormatClick() {
    if (FLoading) return;
    FCopy->SetDate(ComposeDate(CalendarDate(), FHour->value(), FMinute->value()));
    const int i = FFormats->currentRow();
    if (i >= 0 && i < FPictures->count()) FCopy->SetFormat(FPictures->item(i)->text().toStdString());
}

// An object of another class is ignored. The controls are set under FLoading, and the outline and
// shadow rules are applied once it is lowered.
void TfrmDateProperty::LoadFromObject(TLabelObject* Obj) {
    auto* d = dynamic_cast<TLODate*>(Obj);
    if (!d) return;
    FLoading = true;
    FFormats->clear();
    for (const std::string& p : DatePictures())
        FFormats->addItem(QString::fromStdString(FormatOrEmpty(p, d->Date())));
    FCopy->Assign(d);
    FFormat->LoadFromText(FCopy.get());
    int y = 2000, m = 1, day = 1, h = 0, n = 0, s = 0, ms = 0;
    DecodeDateTime(d->Date(), y, m, day, h, n, s, ms);
    // The calendar offers a limited span of years, so a date outside it shows at the nearest
    // bound.
    y = std::clamp(y, kFirstChoosableYear, kLastChoosableYear);
    // Day 1 first again, and the year before the month and day: 29 February is set only when its
    // leap year is in place.
    FCalendar->SetDay(1);
    FCalendar->SetYear(y);
    FCalendar->SetMonth(m);
    FCalendar->SetDay(day);
    FHour->setValue(h);
    FMinute->setValue(n);
    ShowYearMonth();
    FFormats->setCurrentRow(IndexOfDatePicture(d->Format()));
    // A flag outside 0 to 3 selects none of the buttons.
    const int flag = int(d->UpdateFlag());
    if (flag >= 0 && flag < 4) FUpdate[size_t(flag)]->setChecked(true);
    // Lowered for one step on purpose. If the object's picture is not in the list, no row is
    // selected; choosing row 0 must then run FormatClick, so that the copy takes the first picture
    // too.
    FLoading = false;
    if (FFormats->currentRow() < 0 && FFormats->count() > 0) FFormats->setCurrentRow(0);
    FLoading = true;
    // SetSpec holds back OnSpecChange while it loads, so the copy keeps the colours it got from
    // Assign.
    FTextColor->SetSpec(d->TextColor());
    FOutlineColor->SetSpec(d->OutlineColor());
    FShadowColor->SetSpec(d->ShadowColor());
    (d->Outline() ? FOutlineOn : FOutlineOff)->setChecked(true);
    // Kept beside the shown value so that storing can tell the original width from an edited one.
    FGivenOutlineWidth = d->OutLineWidth();
    FOutlineWidth->SetValue(FGivenOutlineWidth);
    FPosition->SetInfo(ReadPositionInfo(d));
    // Reset on the copy alone, after FFormat has read it, so the preview works without them while
    // d keeps its values.
    FCopy->SetBlendRatio(100);
    FCopy->SetBulge(0);
    FCopy->SetAngle(0);
    FGivenShadow = d->Shadow();
    const int shadowIndex = ShadowListIndex(FGivenShadow);
    // Without a shadow, row 0 is selected, so switching the shadow on starts from a valid
    // position.
    FShadowList->setCurrentRow(FGivenShadow != 0 ? shadowIndex : 0);
    (FGivenShadow != 0 ? FShadowOn : FShadowOff)->setChecked(true);
    // Must be lowered before the two calls below, which otherwise set the visibility and return
    // without writing to the copy.
    FLoading = false;
    ApplyOutline(FCopy.get(), false);
    ApplyShadow(FCopy.get());
    // No parent means that the object is being added, so the remembered page gives way to the
    // first one.
    if (!d->Parent()) {
        setWindowTitle("日付オブジェクトの追加");
        SetPageIndex(0);
    }
    FPreview->Attach(FCopy.get(), [this] { UpdatePreview(); });
    UpdatePreview();
}

// Adapts the controls to the choice, then writes to Obj: the copy during editing, the real object
// when storing. Stored marks the latter and lets KeepUnlessEdited weigh the original width.
// Switching the outline off leaves the width untouched.
void TfrmDateProperty::ApplyOutline(TLODate* Obj, bool Stored) {
    const bool on = FOutlineOn->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(FWidthLabel), static_cast<QWidget*>(FOutlineWidth),
                       static_cast<QWidget*>(FWidthUnit)})
        w->setVisible(on);
    FOutlineColor->setEnabled(on);
    if (FLoading) return;
    Obj->SetOutline(on);
    if (on) {
        const int w = FieldValue(FOutlineWidth);
        Obj->SetOutLineWidth(Stored ? KeepUnlessEdited(FGivenOutlineWidth, w, 1, 999) : w);
    }
}

// Works like ApplyOutline on the copy or the real object. ShadowOfList also receives the original
// value, and SetShadow is called only on a difference.
void TfrmDateProperty::ApplyShadow(TLODate* Obj) {
    const bool on = FShadowOn->isChecked();
    FShadowLabel->setVisible(on);
    FShadowList->setVisible(on);
    FShadowColor->setEnabled(on);
    if (FLoading) return;
    const int shadow = ShadowOfList(on, FShadowList->currentRow(), FGivenShadow);
    if (shadow != Obj->Shadow()) Obj->SetShadow(shadow);
}

void TfrmDateProperty::PositionChanged() {
    ApplyPositionBounds(FCopy.get(), FPosition->GetInfo());
}

void TfrmDateProperty::UpdatePreview() {
    FPreview->Refresh(FPosition->cbAutoSize()->isChecked(), FTrueSize->isChecked(), true);
}

// The order counts: the position goes in before AutoSize() is read, and the size is adjusted last,
// when date, picture, outline and shadow are final.
void TfrmDateProperty::StoreToObject(TLabelObject* Obj) {
    auto* d = dynamic_cast<TLODate*>(Obj);
    if (!d) return;
    d->SetDate(ComposeDate(CalendarDate(), FHour->value(), FMinute->value()));
    const int i = FFormats->currentRow();
    if (i >= 0 && i < FPictures->count()) d->SetFormat(FPictures->item(i)->text().toStdString());
    // With no button selected, the object keeps its flag.
    for (int u = 0; u < 4; ++u)
        if (FUpdate[size_t(u)]->isChecked()) d->SetUpdateFlag(TDateUpdateFlag(u));
    WritePositionInfo(d, FPosition->GetInfo());
    // Shrinks the bounds to the top left corner, so (10,20)-(50,40) becomes (10,20)-(10,20), and
    // AdjustSize below starts from there.
    if (d->AutoSize() && FCopy->Align() == 3)
        d->SetLogBounds(TRect{d->Left(), d->Top(), d->Left(), d->Top()});
    StoreTextFormat(d, FCopy.get(), false);
    // Each GetSpec call may also add its fill to the history. It drops the picture of a disabled
    // page, as the outline and shadow pages are when switched off.
    d->SetTextColor(FTextColor->GetSpec());
    d->SetOutlineColor(FOutlineColor->GetSpec());
    d->SetShadowColor(FShadowColor->GetSpec());
    ApplyOutline(d, true);
    ApplyShadow(d);
    if (d->AutoSize()) d->AdjustSize();
}

// The template arguments pair the object class with its form; the form's load and store ignore
// objects of other classes.
bool TDODateEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    return EditInDialog<TLODate, TfrmDateProperty>(Obj, Cancelled, PropertyDialogOwner);
}

} // namespace pemtrix
