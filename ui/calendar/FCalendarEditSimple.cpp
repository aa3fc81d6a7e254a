/*
 * Edits a calendar block on two tabbed pages beside a preview. SetCalendar copies the block twice:
 * FWorking takes the changes and is what the preview shows, while FBase keeps the original place
 * and size until GetResult merges the two. FLoading marks the stretches in which code, not the
 * user, sets the controls, so that their signals do not write back. One colour popup serves all
 * the colour buttons, and FCurrentTag remembers which of them is waiting for it. The style and
 * background choosers are functions that may be absent, and their buttons are then disabled.
 */
#include "ui/calendar/FCalendarEditSimple.h"

#include "calendar/ULOCalendar.h"
#include "framework/controls/UColGrid.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPictureEX.h"
#include "ui/UObjectPreview.h"
#include "ui/calendar/FCalPropertyFont.h"
#include "ui/calendar/FScheduleEditor.h"
#include "ui/calendar/UCalendarEditRules.h"
#include "ui/calendar/UHeadingForm.h"
#include "ui/calendar/UScheduleRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pemtrix {

// Shared by all instances, so the next editor opens on the tab used last.
int TfrmCalendarEditSimple::RememberedTab = 0;

// The constructor of the edit page copies these functions, so they have to be set before a page is
// created; later changes do not reach an existing page.
TCalendarEditChoosers& CalendarEditChoosers() {
    static TCalendarEditChoosers Choosers;
    return Choosers;
}

namespace {

// TColor holds red in the lowest byte and blue in the third, so 0x0000FF is pure red.
QColor Q(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QIcon Swatch(TColor Color) {
    // The same 22 by 12 that the colour buttons set as their icon size, so the swatch is not
    // scaled.
    auto glyph = MakeColorGlyph(Color, 22, 12);
    return QIcon(QPixmap::fromImage(glyph->ToImage()));
}

// Room for the widest entry in the box's edit field, where its text is drawn (the box's own size
// hint leaves the last characters of a long entry under the arrow).
void RoomForEntries(QComboBox* Box) {
    // The style is asked about a trial box 1000 wide; the part not taken by the edit field is
    // frame and arrow, which does not depend on the text.
    QStyleOptionComboBox Opt;
    Opt.initFrom(Box);
    Opt.rect = QRect(0, 0, 1000, Box->sizeHint().height());
    const QRect Field =
        Box->style()->subControlRect(QStyle::CC_ComboBox, &Opt, QStyle::SC_ComboBoxEditField, Box);
    int Widest = 0;
    for (int i = 0; i < Box->count(); ++i)
        Widest = std::max(Widest, Box->fontMetrics().horizontalAdvance(Box->itemText(i)));
    // With an edit field of 970, frame and arrow take 30; a widest entry of 80 then needs 30 + 80
    // + 2 = 112.
    Box->setMinimumWidth(Opt.rect.width() - Field.width() + Widest + 2);
}

QGroupBox* Group(QWidget* Parent, const char* Caption) {
    return new QGroupBox(QString::fromUtf8(Caption), Parent);
}

} // namespace

TfrmCalendarEditSimple::TfrmCalendarEditSimple(QWidget* Parent)
    : QWidget(Parent), FBase(std::make_unique<TLOCalendar>(nullptr)),
      FWorking(std::make_unique<TLOCalendar>(nullptr)) {
    setObjectName("frmCalendarEditSimple");
    // The popup has no parent widget and belongs to the unique_ptr; both callbacks rely on
    // FCurrentTag to find the button concerned.
    FPopup = std::make_unique<TfrmColorGrid>(nullptr, nullptr);
    FPopup->OnColorChosen = [this](TObject*) { ColorChosen(FPopup->SelectedColor()); };
    FPopup->OnCancel = [this](TObject*) { ColorCancelled(); };
    // The function is copied into the lambda, which adds this page as its first argument. When
    // none is set, ChooseStyle stays empty and FillControls disables the button.
    if (const auto& Style = CalendarEditChoosers().Style)
        ChooseStyle = [this, Style](TLOCalendar& W) { return Style(this, W); };
    if (const auto& Back = CalendarEditChoosers().Background)
        ChooseBackground = [this, Back](TLOCalendar& W, TPictureEx& P, TRect& R) {
            return Back(this, W, P, R);
        };
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    FTabs = new QTabBar(this);
    FTabs->setObjectName("TabbedPanel1");
    FTabs->addTab(QStringLiteral("基本設定"));
    FTabs->addTab(QStringLiteral("フォント・文字色"));
    FPages = new QStackedWidget(this);
    FPages->setObjectName("nbkPage");
    auto* basic = new QWidget(FPages);
    basic->setObjectName("Basic");
    auto* option = new QWidget(FPages);
    option->setObjectName("Option");
    BuildBasicPage(basic);
    BuildOptionPage(option);
    FPages->addWidget(basic);
    FPages->addWidget(option);
    left->addWidget(FTabs);
    left->addWidget(FPages, 1);
    outer->addLayout(left);
    FPreview = new TObjectPreview(this);
    SetupCalendarPreviewSite(FPreview, 0xFFFFFF);
    FPreview->setMinimumSize(220, 220);
    outer->addWidget(FPreview, 1);
    // The preview is attached to FWorking itself, not to a copy, so the pointer has to stay valid
    // until Detach.
    FPreview->Attach(FWorking.get(), [this] { FitPreview(); });
    // Connected after the tabs were added: adding the first one makes it current, and the signal
    // would reset RememberedTab to 0.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int i) {
        RememberedTab = i;
        FPages->setCurrentIndex(i);
    });
    FTabs->setCurrentIndex(RememberedTab);
    // Set directly as well, because the tab bar sends no signal when the remembered tab is already
    // current.
    FPages->setCurrentIndex(RememberedTab);
}

TfrmCalendarEditSimple::~TfrmCalendarEditSimple() {
    // FWorking is destroyed before the child widgets are, so the preview has to let go of it here.
    FPreview->Detach();
}

void TfrmCalendarEditSimple::BuildBasicPage(QWidget* Page) {
    // Groups one above the other, so the page keeps to the dialog's width beside the preview.
    auto* g = new QGridLayout(Page);
    g->setContentsMargins(0, 6, 0, 0);
    auto* ym = Group(Page, "年月");
    auto* yl = new QHBoxLayout(ym);
    FYear = new TScheduleDateBox(ym);
    FYear->setObjectName("edYear");
    // MonthEdited tests the same limits; change both together.
    FYear->setRange(1990, 2150);
    FMonth = new TScheduleDateBox(ym);
    FMonth->setObjectName("edMonth");
    FMonth->setRange(1, 12);
    yl->addWidget(FYear);
    yl->addWidget(new QLabel(QStringLiteral("年"), ym));
    yl->addWidget(FMonth);
    yl->addWidget(new QLabel(QStringLiteral("月"), ym));
    yl->addStretch(1);
    g->addWidget(ym, 0, 0);
    auto* style = Group(Page, "基本スタイル");
    FStyleButton = new QPushButton(QStringLiteral("スタイル選択"), style);
    FStyleButton->setObjectName("btnCalStyle");
    (new QHBoxLayout(style))->addWidget(FStyleButton);
    g->addWidget(style, 0, 1);

    auto* options = Group(Page, "オプション");
    FOptionPages = new QStackedWidget(options);
    FOptionPages->setObjectName("nbkCalOption");
    auto* cross = new QWidget(FOptionPages);
    cross->setObjectName("Cross");
    auto* cl = new QVBoxLayout(cross);
    cl->setContentsMargins(0, 0, 0, 0);
    FLeftCell = new QCheckBox(QStringLiteral("余りマス目に当月以外も表示する"), cross);
    FLeftCell->setObjectName("cbLeftCell");
    FFitWeekCount = new QCheckBox(QStringLiteral("各月の週の数を最適化する"), cross);
    FFitWeekCount->setObjectName("cbFitWeekCount");
    FWeekStart = new QComboBox(cross);
    FWeekStart->setObjectName("cbWeekStart");
    // The entry's position is the start-of-week value itself, from 0 for Sunday to 6 for Saturday.
    for (const char* d : {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"})
        FWeekStart->addItem(QString::fromUtf8(d));
    RoomForEntries(FWeekStart);
    cl->addWidget(FLeftCell);
    cl->addWidget(FFitWeekCount);
    auto* ws = new QHBoxLayout;
    ws->addWidget(new QLabel(QStringLiteral("週の初め(左端の曜日)"), cross));
    ws->addWidget(FWeekStart);
    ws->addStretch(1);
    cl->addLayout(ws);
    cl->addStretch(1);
    FOptionPages->addWidget(cross);
    const char* names[2][4] = {{"rbVtSingle", "rbVtDouble", "rbVtFrontHalf", "rbVtLatterHalf"},
                               {"rbHzSingle", "rbHzDouble", "rbHzFrontHalf", "rbHzLatterHalf"}};
    const char* captions[2][4] = {
        {"ひと月を1列で表示", "ひと月を2列で表示", "ひと月の前半のみ表示", "ひと月の後半のみ表示"},
        {"ひと月を1段で表示", "ひと月を2段で表示", "ひと月の前半のみ表示", "ひと月の後半のみ表示"}};
    // Row 0 is the vertical page and row 1 the horizontal one. Added after the cross page, they
    // take indexes 1 and 2, which FillControls selects by the calendar's kind.
    for (int r = 0; r < 2; ++r) {
        auto* page = new QWidget(FOptionPages);
        page->setObjectName(r == 0 ? "Vertical" : "Horizontal");
        // Two columns of two, so the page is no taller than the cross page.
        auto* pl = new QGridLayout(page);
        pl->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 4; ++i) {
            // The index i is also the TCalendarSplit value that SplitClicked sets, so the order of
            // names and captions has to follow that type.
            FSplit[r][i] = new QRadioButton(QString::fromUtf8(captions[r][i]), page);
            FSplit[r][i]->setObjectName(names[r][i]);
            // Fills by column: buttons 0 and 1 on the left, 2 and 3 on the right.
            pl->addWidget(FSplit[r][i], i % 2, i / 2);
            connect(FSplit[r][i], &QRadioButton::clicked, this, [this, r] { SplitClicked(r); });
        }
        pl->setRowStretch(2, 1);
        FOptionPages->addWidget(page);
    }
    (new QVBoxLayout(options))->addWidget(FOptionPages);
    g->addWidget(options, 1, 0, 1, 2);

    auto* week = Group(Page, "曜日の表示形式");
    FWeekStyle = new QComboBox(week);
    FWeekStyle->setObjectName("cmbWeekStyle");
    FWeekStyle->setMaxVisibleItems(11);
    for (const char* e : WeekStyleEntries) FWeekStyle->addItem(QString::fromUtf8(e));
    RoomForEntries(FWeekStyle);
    auto* wl = new QHBoxLayout(week);
    wl->addWidget(FWeekStyle);
    wl->addStretch(1);
    g->addWidget(week, 2, 0, 1, 2);
    auto* back = Group(Page, "カレンダー背景");
    auto* bl = new QHBoxLayout(back);
    FBackButton = new QPushButton(QStringLiteral("背景集"), back);
    FBackButton->setObjectName("btnCalBackGround");
    FClearBack = new QPushButton(QStringLiteral("クリア"), back);
    FClearBack->setObjectName("btnClearBackGround");
    bl->addWidget(FBackButton);
    bl->addWidget(FClearBack);
    bl->addStretch(1);
    g->addWidget(back, 3, 0, 1, 2);
    g->setRowStretch(4, 1);

    // Connected once the boxes have their ranges and entries, since setting those changes current
    // values and would otherwise reach the handlers.
    connect(FYear, &QSpinBox::valueChanged, this, [this] { MonthEdited(); });
    connect(FMonth, &QSpinBox::valueChanged, this, [this] { MonthEdited(); });
    // StepMonth may change the year together with the month. Both boxes are set under FLoading and
    // MonthEdited runs once for the pair; going from December 2024 to January 2025 would otherwise
    // pass through December 2025.
    FMonth->OnStep = [this](int Steps) {
        const TStepResult r = StepMonth(TScheduleDate{FYear->value(), FMonth->value(), 1}, Steps);
        if (r.Show) {
            FLoading = true;
            FYear->setValue(r.Show->Year);
            FMonth->setValue(r.Show->Month);
            FLoading = false;
            MonthEdited();
        }
        // The step box gets back whether the step was refused.
        return r.Refused;
    };
    connect(FLeftCell, &QCheckBox::toggled, this, [this](bool on) {
        if (!FLoading) FWorking->SetOtherMonth(on);
    });
    connect(FFitWeekCount, &QCheckBox::toggled, this, [this](bool on) {
        if (!FLoading) FWorking->SetCrossRowAuto(on);
    });
    // An index of -1 means no entry and is not passed on.
    connect(FWeekStart, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FLoading && i >= 0) FWorking->SetStartWeek(i);
    });
    connect(FWeekStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The entries count from 0 and the week types used here from 1, so the first entry sets
        // TWeekType(1).
        if (!FLoading && i >= 0) FWorking->SetWeekStyle(TWeekType(i + 1));
    });
    connect(FStyleButton, &QPushButton::clicked, this, [this] { ChooseStyleNow(); });
    connect(FBackButton, &QPushButton::clicked, this, [this] { ChooseBackgroundNow(); });
    connect(FClearBack, &QPushButton::clicked, this, [this] { ClearBackground(); });
}

void TfrmCalendarEditSimple::BuildOptionPage(QWidget* Page) {
    // The date colours, the week-name colours and the secondary items one above the other.
    auto* g = new QVBoxLayout(Page);
    g->setContentsMargins(0, 6, 0, 0);
    const char* buttonNames[9] = {"btnDayColWeekday", "btnDayColSaturday",  "btnDayColSunday",
                                  "btnDayColHoriday", "btnWeekColWeekday",  "btnWeekColSaturday",
                                  "btnWeekColSunday", "btnDayColSelectday", "btnOptFontColor"};
    const char* buttonCaptions[9] = {"平日", "土曜", "日曜", "休日", "平日", "土曜", "日曜", "", "文字色"};
    // Tags start at 1, leaving 0 in FCurrentTag to mean that no button waits. Tags 1 to 4 are date
    // colours, 5 to 7 week-name colours, 8 the chosen weekday and 9 the selected secondary item.
    for (int t = 1; t <= 9; ++t) {
        auto* b = new QToolButton(Page);
        b->setObjectName(buttonNames[t - 1]);
        b->setText(QString::fromUtf8(buttonCaptions[t - 1]));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The swatch at its own size.
        b->setIconSize(QSize(22, 12));
        // The button stays down while its popup is open; ColorChosen and ColorCancelled release
        // it.
        b->setCheckable(true);
        b->setAutoRaise(true);
        FColorButtons[size_t(t - 1)] = b;
        connect(b, &QToolButton::clicked, this, [this, t] { OpenColorPopup(t); });
    }
    auto* day = Group(Page, "日付の文字色");
    auto* dl = new QGridLayout(day);
    for (int t = 1; t <= 4; ++t) dl->addWidget(ColorButton(t), 0, t - 1);
    FSpecialDay = new QComboBox(day);
    FSpecialDay->setObjectName("cmbDayColSelectday");
    for (const char* e : SpecialWeekdayEntries) FSpecialDay->addItem(QString::fromUtf8(e));
    RoomForEntries(FSpecialDay);
    auto* special = new QHBoxLayout;
    special->addWidget(new QLabel(QStringLiteral("指定曜日"), day));
    special->addWidget(FSpecialDay);
    special->addWidget(ColorButton(8));
    special->addStretch(1);
    dl->addLayout(special, 1, 0, 1, 5);
    auto* dateFontPanel = new QWidget(day);
    dateFontPanel->setObjectName("pnlFontDate");
    FDateFont = new TfrmCalPropertyFont(dateFontPanel);
    (new QHBoxLayout(dateFontPanel))->addWidget(FDateFont);
    dateFontPanel->layout()->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(dateFontPanel, 2, 0, 1, 5);
    dl->setColumnStretch(4, 1);
    g->addWidget(day);
    auto* week = Group(Page, "曜日の文字色");
    auto* wl = new QGridLayout(week);
    for (int t = 5; t <= 7; ++t) wl->addWidget(ColorButton(t), 0, t - 5);
    auto* weekFontPanel = new QWidget(week);
    weekFontPanel->setObjectName("pnlFontWeek");
    FWeekFont = new TfrmCalPropertyFont(weekFontPanel);
    (new QHBoxLayout(weekFontPanel))->addWidget(FWeekFont);
    weekFontPanel->layout()->setContentsMargins(0, 0, 0, 0);
    wl->addWidget(weekFontPanel, 1, 0, 1, 4);
    wl->setColumnStretch(3, 1);
    g->addWidget(week);
    auto* other = Group(Page, "その他項目の表示設定");
    auto* ol = new QGridLayout(other);
    FOtherItems = new QListWidget(other);
    FOtherItems->setObjectName("lstOtherItem");
    for (const char* e : SecondaryItemEntries) FOtherItems->addItem(QString::fromUtf8(e));
    // Every entry shown whole.
    FOtherItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FOtherItems->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FOtherItems->setMinimumWidth(FOtherItems->sizeHintForColumn(0) + 2 * FOtherItems->frameWidth() + 8);
    // With the scroll bars off, the list itself has to hold all rows: ten rows of 16 and a frame
    // of 1 need 162.
    FOtherItems->setMinimumHeight(FOtherItems->count() * FOtherItems->sizeHintForRow(0) +
                                  2 * FOtherItems->frameWidth());
    ol->addWidget(FOtherItems, 0, 0, 5, 1);
    FVisOn = new QRadioButton(QStringLiteral("表示する"), other);
    FVisOn->setObjectName("rbOptVisOn");
    FVisOff = new QRadioButton(QStringLiteral("表示しない"), other);
    FVisOff->setObjectName("rbOptVisOff");
    ol->addWidget(FVisOn, 0, 1, 1, 2);
    ol->addWidget(FVisOff, 1, 1, 1, 2);
    FOptFontName = new QComboBox(other);
    FOptFontName->setObjectName("cmbOptFontName");
    // Filled before the handlers below are connected, so no font name is written to an item.
    FillFontNameBox(FOptFontName);
    FOptFontSize = new QComboBox(other);
    FOptFontSize->setObjectName("cmbOptFontSize");
    FillFontSizeBox(FOptFontSize);
    const char* labels[3] = {"フォント", "サイズ", "文字色"};
    for (int i = 0; i < 3; ++i) FOptLabels[size_t(i)] = new QLabel(QString::fromUtf8(labels[i]), other);
    ol->addWidget(FOptLabels[0], 2, 1);
    ol->addWidget(FOptFontName, 2, 2);
    ol->addWidget(FOptLabels[1], 3, 1);
    ol->addWidget(FOptFontSize, 3, 2, Qt::AlignLeft);
    ol->addWidget(FOptLabels[2], 4, 1);
    ol->addWidget(ColorButton(9), 4, 2, Qt::AlignLeft);
    ol->setColumnStretch(2, 1);
    g->addWidget(other);
    g->addStretch(1);

    connect(FSpecialDay, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FLoading || i < 0) return;
        // The rule updates FWorking first; the button's state and colour are then read back from
        // there.
        ApplySpecialWeekday(*FWorking, i);
        // Enabled before the colour is shown, because ShowButtonColor gives a disabled button no
        // swatch.
        ColorButton(8)->setEnabled(FWorking->UserWkHoliday());
        ShowButtonColor(8, FWorking->UserWkHolidayCol());
    });
    connect(FOtherItems, &QListWidget::currentRowChanged, this, [this] { SecondaryItemSelected(); });
    for (QRadioButton* r : {FVisOn, FVisOff})
        connect(r, &QRadioButton::clicked, this, [this] {
            const int i = FOtherItems->currentRow();
            const bool hide = FVisOff->isChecked();
            // Entry 7 uses the calendar's own hide flag; the other entries use the flag of their
            // item, if there is one.
            if (i == 7) {
                if (FWorking->UserStyleHide() != hide) FWorking->SetUserStyleHide(hide);
            } else if (TCalObj* item = SecondaryItem(*FWorking, i)) {
                if (item->UserHide() != hide) item->SetUserHide(hide);
            }
        });
    connect(FOptFontName, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (FLoading) return;
        TCalObj* item = SecondaryItem(*FWorking, FOtherItems->currentRow());
        // An unchanged name is dropped, so picking the same font again does not touch the item.
        if (!item || item->Font()->Name() == t.toStdString()) return;
        item->Font()->SetName(t.toStdString());
        // The name was written into the item's own font; handing that font to SetFont takes the
        // change through the item's setter too. Size and colour are stored the same way.
        item->SetFont(item->Font());
    });
    connect(FOptFontSize, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (FLoading) return;
        TCalObj* item = SecondaryItem(*FWorking, FOtherItems->currentRow());
        const int size = TypedFontSize(t.toStdString(), 0);
        // A result of 0 or less leaves the font alone, so the editable box may hold unfinished
        // text for a while.
        if (!item || size <= 0 || item->Font()->Size() == size) return;
        item->Font()->SetSize(size);
        item->SetFont(item->Font());
    });
    FDateFont->OnChange = [this](TfrmCalPropertyFont* P) { FontPageChanged(P); };
    FWeekFont->OnChange = [this](TfrmCalPropertyFont* P) { FontPageChanged(P); };
}

void TfrmCalendarEditSimple::SetCalendar(TLOCalendar* Calendar, bool NewObject) {
    FNew = NewObject;
    // FBase is not edited by the controls; its place and size are what GetResult restores.
    FBase->Assign(Calendar);
    FWorking->Assign(Calendar);
    // The boxes show the month reached with the origin applied, not the stored Year and Month;
    // MonthEdited converts back the same way.
    const TShownMonth shown =
        CalendarShownMonth(FWorking->Year(), FWorking->Month(), FWorking->MonthOrigin());
    // Without the flag, setting the year would call MonthEdited with the new year and the old
    // month and store an origin for that mix.
    FLoading = true;
    FYear->setValue(shown.Year);
    FMonth->setValue(shown.Month);
    FLoading = false;
    FillControls();
    // Moved to the origin with its size kept: a block at 300, 200 of 800 by 600 becomes 0, 0, 800,
    // 600. GetResult puts the place back.
    FWorking->SetLogBounds(TRect{0, 0, FWorking->Width(), FWorking->Height()});
    // A new block starts on the first page whatever tab was used last. The tab's signal switches
    // the page as well.
    if (RememberedTab > 0 && FNew) {
        RememberedTab = 0;
        FTabs->setCurrentIndex(0);
    }
    FitPreview();
}

// Loads the controls from FWorking, both for a new block and after a style has replaced its
// settings. Year and month are not touched here; SetCalendar sets them.
void TfrmCalendarEditSimple::FillControls() {
    FLoading = true;
    TLOCalendar& c = *FWorking;
    FLeftCell->setChecked(c.OtherMonth());
    FFitWeekCount->setChecked(c.CrossRowAuto());
    // The clamps here and below bring a stored value outside the range to the nearest entry, so no
    // index leaves the controls or the FSplit array.
    FWeekStart->setCurrentIndex(std::clamp(c.StartWeek(), 0, 6));
    FWeekStyle->setCurrentIndex(WeekStyleIndex(int(c.WeekStyle())));
    FSpecialDay->setCurrentIndex(SpecialWeekdayIndex(c.UserWkHoliday(), c.UserWkHolidayDay()));
    // Has to come before the colour loop, which draws a swatch on enabled buttons alone.
    ColorButton(8)->setEnabled(c.UserWkHoliday());
    // The font pages have a loading flag of their own, so this does not come back through
    // FontPageChanged.
    FDateFont->SetFont(c.DateObj()->Font());
    FWeekFont->SetFont(c.WeekObj()->Font());
    // Tag 9 is left out because its colour depends on the selected secondary item;
    // SecondaryItemSelected shows it.
    for (int t = 1; t <= 8; ++t) ShowButtonColor(t, CalendarButtonColor(c, t));
    FOptionPages->setCurrentIndex(std::clamp(int(c.Kind()), 0, 2));
    const int split = std::clamp(int(c.Split()), 0, 3);
    // Both rows get the same split, so the right button is checked whichever of the two pages the
    // kind brings up.
    for (int r = 0; r < 2; ++r) FSplit[r][split]->setChecked(true);
    FStyleButton->setEnabled(bool(ChooseStyle));
    FBackButton->setEnabled(bool(ChooseBackground));
    FLoading = false;
    // Going through -1 makes the row change even if row 0 was current, so the item controls are
    // refreshed for the new settings. FLoading is released first because SecondaryItemSelected
    // sets and clears it itself.
    FOtherItems->setCurrentRow(-1);
    FOtherItems->setCurrentRow(0);
}

void TfrmCalendarEditSimple::ShowButtonColor(int Tag, TColor Color) {
    QToolButton* b = ColorButton(Tag);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, Q(Color));
    b->setPalette(p);
    // The plain colour value is kept on the button, where OpenColorPopup reads it back as the
    // popup's starting colour.
    b->setProperty("shownColor", int(Color));
    b->setIcon(b->isEnabled() ? Swatch(Color) : QIcon());
}

void TfrmCalendarEditSimple::OpenColorPopup(int Tag) {
    FCurrentTag = Tag;
    // A click on a checkable button toggles it; forcing it down keeps a second click from leaving
    // it up while the popup is shown.
    ColorButton(Tag)->setChecked(true);
    FPopup->SetMode(0);
    FPopup->SetSelectedColor(TColor(ColorButton(Tag)->property("shownColor").toInt()));
    QToolButton* b = ColorButton(Tag);
    // The popup has no parent, so it is placed in screen coordinates, directly below the button's
    // left edge.
    FPopup->move(b->mapToGlobal(QPoint(0, b->height())));
    FPopup->show();
}

void TfrmCalendarEditSimple::ColorChosen(TColor Color) {
    // No button is waiting, so the colour has no target.
    if (FCurrentTag == 0) return;
    const int tag = FCurrentTag;
    if (tag == 9) {
        TCalObj* item = SecondaryItem(*FWorking, FOtherItems->currentRow());
        // The colour is stored only if the selected entry has an item and the style provides it.
        if (item && item->Visible()) {
            item->Font()->SetColor(Color);
            item->SetFont(item->Font());
        }
    } else {
        SetCalendarButtonColor(*FWorking, tag, Color);
    }
    ShowButtonColor(tag, Color);
    ColorButton(tag)->setChecked(false);
    // Cleared at the end, so a cancel that follows a choice finds no button and does nothing.
    FCurrentTag = 0;
}

void TfrmCalendarEditSimple::ColorCancelled() {
    if (FCurrentTag) ColorButton(FCurrentTag)->setChecked(false);
    FCurrentTag = 0;
}

void TfrmCalendarEditSimple::SecondaryItemSelected() {
    const int i = FOtherItems->currentRow();
    // The -1 comes from the forced reselection in FillControls.
    if (i < 0) return;
    TCalObj* item = SecondaryItem(*FWorking, i);
    // An entry without an item of its own can still be shown or hidden, so it counts as available;
    // its font controls stay disabled because fonts also needs an item.
    const bool available = item ? item->Visible() : true;
    const bool fonts = item && available && SecondaryItemHasFont(i);
    FVisOn->setEnabled(available);
    FVisOff->setEnabled(available);
    FOptFontName->setEnabled(fonts);
    FOptFontSize->setEnabled(fonts);
    ColorButton(9)->setEnabled(fonts);
    for (QLabel* l : FOptLabels) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, fonts ? QColor(0, 0, 0) : QColor(0x80, 0x80, 0x80));
        l->setPalette(p);
    }
    // The texts set below would otherwise run the font handlers and write to the item just
    // selected.
    FLoading = true;
    // For entries 4 and 6, and for one without an item, the font boxes keep what they showed
    // before.
    if (item && i != 4 && i != 6) {
        FOptFontName->setEditText(QString::fromStdString(item->Font()->Name()));
        FOptFontName->setCurrentIndex(FOptFontName->findText(QString::fromStdString(item->Font()->Name())));
        FOptFontSize->setEditText(QString::number(item->Font()->Size()));
        ShowButtonColor(9, item->Font()->Color());
    }
    FLoading = false;
    // The entries of items the style does not provide are drawn grey.
    for (int r = 0; r < FOtherItems->count(); ++r) {
        TCalObj* it = SecondaryItem(*FWorking, r);
        FOtherItems->item(r)->setForeground(it && !it->Visible() ? QColor(0x80, 0x80, 0x80)
                                                                 : QColor(0, 0, 0));
    }
    // The two radio buttons are disabled in this case and keep their previous check.
    if (!available) return;
    // Falls back to the calendar's flag for the entry without an item, matching the handler that
    // writes it.
    const bool hidden = item ? item->UserHide() : FWorking->UserStyleHide();
    FVisOn->setChecked(!hidden);
    FVisOff->setChecked(hidden);
}

void TfrmCalendarEditSimple::MonthEdited() {
    if (FLoading) return;
    const int y = FYear->value(), m = FMonth->value();
    if (y < 1990 || y > 2150 || m < 1 || m > 12) return;
    // An edited month changes the origin alone; the calendar's stored Year and Month stay the base
    // from which it is computed.
    FWorking->SetMonthOrigin(CalendarOriginFor(y, m, FWorking->Year(), FWorking->Month()));
}

void TfrmCalendarEditSimple::SplitClicked(int Row) {
    if (FLoading) return;
    // The position of the checked button is the split: the third one, i = 2, sets
    // TCalendarSplit(2).
    for (int i = 0; i < 4; ++i)
        if (FSplit[Row][i]->isChecked()) {
            FWorking->SetSplit(TCalendarSplit(i));
            return;
        }
}

void TfrmCalendarEditSimple::FontPageChanged(TfrmCalPropertyFont* Page) {
    // Two pages share this handler, and any page other than the date page is taken as the week
    // page.
    TCalObj* target = Page == FDateFont ? FWorking->DateObj() : FWorking->WeekObj();
    const TFont* f = Page->GetFont();
    // One difference is applied per call, the name before the size. When neither differs the item
    // is left alone.
    if (f->Name() != target->Font()->Name())
        target->Font()->SetName(f->Name());
    else if (f->Size() != target->Font()->Size())
        target->Font()->SetSize(f->Size());
    else
        return;
    target->SetFont(target->Font());
}

void TfrmCalendarEditSimple::ChooseStyleNow() {
    // The first test is needed because calling an empty std::function throws. The chooser works on
    // FWorking directly, and false means there is nothing to reload.
    if (!ChooseStyle || !ChooseStyle(*FWorking)) return;
    // A style can change any setting shown on the pages, so all of them are read again before the
    // preview is fitted.
    FillControls();
    FitPreview();
}

void TfrmCalendarEditSimple::ChooseBackgroundNow() {
    if (!ChooseBackground) return;
    TPictureEx picture;
    TRect inset{};
    // The picture and the inset are used only when the chooser answers true; otherwise the present
    // background stays.
    if (!ChooseBackground(*FWorking, picture, inset)) return;
    FWorking->SetCalRectLeft(inset.Left);
    FWorking->SetCalRectRight(inset.Right);
    FWorking->SetCalRectTop(inset.Top);
    FWorking->SetCalRectBottom(inset.Bottom);
    FWorking->SetBasePic(&picture);
}

void TfrmCalendarEditSimple::ClearBackground() {
    // Putting in an empty picture alone would leave the insets of the previous background in
    // force, so all four go back to 100 as well.
    FWorking->SetCalRectLeft(100);
    FWorking->SetCalRectTop(100);
    FWorking->SetCalRectRight(100);
    FWorking->SetCalRectBottom(100);
    TPictureEx empty;
    FWorking->SetBasePic(&empty);
}

void TfrmCalendarEditSimple::FitPreview() {
    FPreview->Refresh(false, false, true);
}

TLOCalendar* TfrmCalendarEditSimple::GetResult() {
    // Read before Assign replaces them, since FWorking was moved to 0, 0.
    const int left = FBase->Left(), top = FBase->Top(), height = FBase->Height(), width = FBase->Width();
    FBase->Assign(FWorking.get());
    // The right and bottom edges are rebuilt from the saved size: 300, 200 with 800 by 600 gives
    // 300, 200, 1100, 800. A size that changed in FWorking is dropped here.
    FBase->SetLogBounds(TRect{left, top, left + width, top + height});
    // The page keeps ownership, and the next SetCalendar overwrites the object, so the caller has
    // to take what it needs before then.
    return FBase.get();
}

} // namespace pemtrix
