/*
 * Builds the layout editor's small dialogs: sheet position, sheet name, calendar month, position
 * and size, grid, and the two mode choices. Except for the mode choices, a constructor only lays
 * out the fields, and the caller must load the current values before the dialog is shown. The
 * checks and row moves are left to separate rule classes; the code here passes field contents to
 * them and shows the refusal text they return. On OK the name dialog writes to the document and
 * the mode choices write the remembered mode, while the others just close and leave the caller to
 * read or store the result.
 */
#include "ui/FLayoutDialogs.h"

#include "document/UGrid.h"
#include "document/ULabelData.h"
#include "framework/UAppFrame.h"
#include "framework/controls/Exspined.h"
#include "platform/streaming/Classes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pemtrix {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// OK and "キャンセル" under a dialog; OK runs Ok (or accepts).
QDialogButtonBox* AddButtons(QDialog* D, QBoxLayout* L, const std::function<void()>& Ok = {}) {
    // The box's own accepted and rejected signals stay unconnected; the two buttons are wired
    // directly. A dialog that passes Ok therefore stays open until its handler calls accept(),
    // which lets a refused entry be corrected.
    auto* box = new QDialogButtonBox(D);
    QPushButton* ok = box->addButton("OK", QDialogButtonBox::AcceptRole);
    // TfrmSheetName looks the button up by this name to enable and disable it, so the two must
    // agree.
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(QString::fromUtf8("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    QObject::connect(ok, &QPushButton::clicked, D, [D, Ok] { Ok ? Ok() : D->accept(); });
    QObject::connect(cancel, &QPushButton::clicked, D, &QDialog::reject);
    L->addWidget(box);
    return box;
}

// Returns a copy in list order, so an index into it can be used together with CurrentSheetNo().
// Document must not be null.
std::vector<std::string> SheetNames(TLabelData* Document) {
    TStringList names;
    Document->GetSheetNames(&names);
    std::vector<std::string> v;
    for (int i = 0; i < names.Count(); ++i) v.push_back(names.Strings(i));
    return v;
}

// A spin edit in 0.1 mm shown in millimetres.
TExSpinEdit* LengthField(QWidget* Parent, const char* Name, int Min, int Max) {
    auto* e = new TExSpinEdit(nullptr);
    // The edit is created without an owner; the Qt parent given here deletes it and makes it
    // reachable for findChild.
    e->setParent(Parent);
    e->SetName(Name);
    // Min, Max and the value stay in 0.1 mm; only the display is divided by 10, so a minimum of 20
    // reads as 2 mm.
    e->SetValueRatio(10);
    e->SetMinValue(Min);
    e->SetMaxValue(Max);
    e->SetIncrement(10);
    return e;
}

// The sample of a mode: three boxes as the mode leaves them.
class TModeSample : public QWidget {
public:
    TModeSample(int Mode, bool Location, QWidget* Parent)
        : QWidget(Parent), FMode(Mode), FLocation(Location) {
        // The pixel positions in paintEvent are worked out for this fixed size. In mode 6 the
        // third box starts at 8 + 2 * 28 = 64 and is 30 wide, ending at 94 of 96; a smaller widget
        // would cut it off.
        setFixedSize(96, 72);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::gray);
        // drawRect's outline reaches one pixel beyond the rectangle's size, so without the -1 the
        // right and bottom lines would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setBrush(QColor(0x40, 0x80, 0xC0));
        const QSize s[3] = {{24, 14}, {16, 20}, {30, 10}};
        // A location sample moves a single box against the page edge; an alignment sample needs
        // all three sizes to show which edges line up.
        for (int i = 0; i < (FLocation ? 1 : 3); ++i) {
            QRect r(QPoint(0, 0), s[i]);
            const int slot = 8 + i * 28;
            const int m = FMode;
            if (FLocation) {
                r.moveCenter(rect().center());
                if (m == 0) r.moveLeft(4);
                // QRect counts its right edge as the last pixel inside, so width() - 5 = 91 leaves
                // pixels 92 to 95 free, the same 4 pixel margin as moveLeft(4).
                if (m == 1) r.moveRight(width() - 5);
                if (m == 2) r.moveTop(4);
                if (m == 3) r.moveBottom(height() - 5);
            } else if (m == 0 || m == 1 || m == 4 || m == 6) {
                // Modes that act horizontally stack the boxes in rows 22 pixels apart, so only x
                // tells them apart: left edges at 20, right edges at 70, centres at 45, or left
                // edges stepping 28 pixels (8, 36, 64) in mode 6.
                r.moveTop(6 + i * 22);
                r.moveLeft(m == 0 ? 20 : m == 1 ? 70 - r.width() : m == 4 ? 45 - r.width() / 2 : slot);
            } else {
                // The vertical modes are the counterpart: columns 30 pixels apart, with tops at
                // 16, bottoms at 56, centres at 36, or tops stepping 28 pixels (4, 32, 60) in mode
                // 7.
                r.moveLeft(6 + i * 30);
                r.moveTop(m == 2 ? 16 : m == 3 ? 56 - r.height() : m == 5 ? 36 - r.height() / 2 : slot - 4);
            }
            p.drawRect(r);
        }
    }

private:
    int FMode;
    bool FLocation;
};

} // namespace

// ---------------------------------------------------------------------------------- TfrmSheetPos

TfrmSheetPos::TfrmSheetPos(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmSheetPos");
    auto* l = new QVBoxLayout(this);
    FGuide = new QLabel(this);
    FGuide->setObjectName("Label1");
    l->addWidget(FGuide);
    auto* row = new QHBoxLayout;
    FList = new QListWidget(this);
    FList->setObjectName("ListBox1");
    // The user cannot pick a row by clicking; the selection follows FRules and changes only
    // through the two move buttons.
    FList->setEnabled(false);
    // A disabled list still shows its rows as plain text.
    QPalette pal = FList->palette();
    pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Active, QPalette::Text));
    pal.setColor(QPalette::Disabled, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    pal.setColor(QPalette::Disabled, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    FList->setPalette(pal);
    row->addWidget(FList, 1);
    auto* col = new QVBoxLayout;
    FUp = new QPushButton(QString::fromUtf8("↑移動"), this);
    FUp->setObjectName("btnUp");
    FDown = new QPushButton(QString::fromUtf8("↓移動"), this);
    FDown->setObjectName("btnDown");
    col->addWidget(FUp);
    col->addWidget(FDown);
    col->addStretch();
    row->addLayout(col);
    l->addLayout(row);
    AddButtons(this, l);
    connect(FUp, &QPushButton::clicked, this, [this] {
        FRules.MoveUp();
        Refresh();
    });
    connect(FDown, &QPushButton::clicked, this, [this] {
        FRules.MoveDown();
        Refresh();
    });
}

// Must run before the dialog is shown, since the constructor leaves the list empty. Moving rows
// changes only FRules; the document is not touched here, so cancelling needs no undo.
void TfrmSheetPos::SetDocument(TLabelData* Document, bool Adding) {
    FRules.SetRows(SheetNames(Document), Document->CurrentSheetNo(), Adding);
    FGuide->setText(Q(FRules.Guidance()));
    Refresh();
}

// Redraws everything from FRules and has to follow each change to it, because the button states
// are computed only here. The current row is set after refilling, as clear() drops it.
void TfrmSheetPos::Refresh() {
    FList->clear();
    for (const std::string& r : FRules.Rows()) FList->addItem(Q(r));
    FList->setCurrentRow(FRules.Selected());
    FUp->setEnabled(FRules.CanMoveUp());
    FDown->setEnabled(FRules.CanMoveDown());
}

// --------------------------------------------------------------------------------- TfrmSheetName

TfrmSheetName::TfrmSheetName(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmSheetName");
    setWindowTitle(QString::fromUtf8("ラベルシート名の設定"));
    auto* l = new QVBoxLayout(this);
    auto* label = new QLabel(QString::fromUtf8("ラベルシート名を入力してください(&N)"), this);
    FEdit = new QLineEdit(this);
    FEdit->setObjectName("Edit1");
    // The limit counts UTF-16 units of the edit's text, not the bytes of the UTF-8 string handed
    // to the rules.
    FEdit->setMaxLength(TSheetNameRules::MaxLength);
    // The label's Alt+N shortcut reaches the edit only through this buddy link.
    label->setBuddy(FEdit);
    l->addWidget(label);
    l->addWidget(FEdit);
    QDialogButtonBox* box = AddButtons(this, l, [this] { OkClick(); });
    FOk = box->findChild<QPushButton*>("btnOK");
    connect(FEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { FOk->setEnabled(TSheetNameRules::CanConfirm(t.toStdString())); });
    // Setting a non-empty name in SetDocument fires textChanged, which decides the state anew. An
    // empty name changes nothing in the empty edit, so no signal comes and OK stays off.
    FOk->setEnabled(false);
}

void TfrmSheetName::SetDocument(TLabelData* Document) {
    // The pointer is kept for OkClick and not owned, so the document must outlive the dialog's
    // use.
    FDocument = Document;
    FEdit->setText(Q(Document->SheetName()));
}

void TfrmSheetName::OkClick() {
    const std::string text = FEdit->text().toStdString();
    // Without a document, or with text the rules do not accept, OK does nothing and the dialog
    // stays open without a message.
    if (!TSheetNameRules::CanConfirm(text) || !FDocument) return;
    const std::string refusal = TSheetNameRules::Check(text, SheetNames(FDocument));
    if (!refusal.empty()) {
        AppMessageBox(refusal, {bkOK}, 0, 0);
        return;
    }
    // The document changes only after the checks have passed; a refusal returns earlier, leaving
    // both the old name and the typed text in place.
    FDocument->SetSheetName(text);
    accept();
}

// --------------------------------------------------------------------------------- TfrmSheetDate

namespace {
// The month field: stepping past the ends wraps into the year field while the year allows it.
class TMonthSpin : public QSpinBox {
public:
    TMonthSpin(QSpinBox* Year, QWidget* Parent) : QSpinBox(Parent), FYear(Year) {}
    // Both fields are read again on each pass, so a year change made by one step is the starting
    // point of the next.
    void stepBy(int Steps) override {
        for (int i = 0; i < std::abs(Steps); ++i) {
            int y = FYear->value(), m = value();
            TSheetDateRules::StepMonth(y, m, Steps);
            FYear->setValue(y);
            setValue(m);
        }
    }

protected:
    // A plain spin box turns off its up arrow at 12 and its down arrow at 1, and stepBy would then
    // not be reached at the very points where the year has to change.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    QSpinBox* FYear;
};
} // namespace

TfrmSheetDate::TfrmSheetDate(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmSheetDate");
    setWindowTitle(QString::fromUtf8("カレンダー年月の設定"));
    auto* l = new QVBoxLayout(this);
    auto* group = new QGroupBox(QString::fromUtf8("カレンダーの年月"), this);
    auto* g = new QHBoxLayout(group);
    FYear = new QSpinBox(group);
    FYear->setObjectName("edYear");
    FYear->setRange(TSheetDateRules::MinYear, TSheetDateRules::MaxYear);
    // The years in this text are literal and do not follow MinYear and MaxYear.
    FYear->setToolTip(QString::fromUtf8("1990～2150までの年を指定します"));
    // FYear must exist already, since the month field keeps the pointer and writes to it while
    // stepping.
    FMonth = new TMonthSpin(FYear, group);
    FMonth->setObjectName("edMonth");
    FMonth->setRange(1, 12);
    FMonth->setToolTip(QString::fromUtf8("1～12までの月を指定します"));
    g->addWidget(FYear);
    g->addWidget(new QLabel(QString::fromUtf8("年"), group));
    g->addWidget(FMonth);
    g->addWidget(new QLabel(QString::fromUtf8("月"), group));
    l->addWidget(group);
    AddButtons(this, l, [this] { OkClick(); });
}

int TfrmSheetDate::Year() const {
    return FYear->value();
}
void TfrmSheetDate::SetYear(int Value) {
    // The spin box clamps to its range, so a year outside MinYear to MaxYear silently becomes the
    // nearer limit.
    FYear->setValue(Value);
}
int TfrmSheetDate::Month() const {
    return FMonth->value();
}
void TfrmSheetDate::SetMonth(int Value) {
    FMonth->setValue(Value);
}

void TfrmSheetDate::OkClick() {
    // The fields clamp what is typed; an unfinished entry still reads its clamped value.
    const std::string refusal = TSheetDateRules::Check(Year(), Month());
    if (!refusal.empty()) {
        AppMessageBox(refusal, {bkOK}, 0, 0);
        return;
    }
    accept();
}

// -------------------------------------------------------------------------- TfrmPositionProperty

namespace {
// The order is shared with captions, mins and FOld: indices 0 to 3 are the rectangle on page 0, 4
// to 7 the line on page 1. Load and read code relies on these positions and names.
const char* const PositionFields[8] = {"esLeft",   "esTop",    "esWidth", "esHeight",
                                       "esStartX", "esStartY", "esEndX",  "esEndY"};
}

TfrmPositionProperty::TfrmPositionProperty(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmPositionProperty");
    setWindowTitle(QString::fromUtf8("位置･サイズの設定"));
    auto* l = new QVBoxLayout(this);
    FPages = new QStackedWidget(this);
    FPages->setObjectName("Notebook1");
    const char* captions[8] = {"左(&L)",     "上(&T)",     "幅(&W)",     "高さ(&H)",
                               "始点Ｘ(&A)", "始点Ｙ(&B)", "終点Ｘ(&C)", "終点Ｙ(&D)"};
    // In 0.1 mm: left and top may be negative down to -1000 mm, width and height are at least 2
    // mm, and line ends start at 0.
    const int mins[8] = {-10000, -10000, 20, 20, 0, 0, 0, 0};
    for (int page = 0; page < 2; ++page) {
        auto* w = new QWidget(FPages);
        auto* f = new QFormLayout(w);
        for (int i = page * 4; i < page * 4 + 4; ++i) {
            TExSpinEdit* e = LengthField(w, PositionFields[i], mins[i], 10000);
            auto* label = new QLabel(QString::fromUtf8(captions[i]), w);
            label->setBuddy(e);
            f->addRow(label, e);
        }
        FPages->addWidget(w);
    }
    l->addWidget(FPages);
    AddButtons(this, l);
}

TfrmPositionProperty::~TfrmPositionProperty() = default;

TExSpinEdit* TfrmPositionProperty::Field(const std::string& Name) const {
    // Searches the fields of both pages, shown or not, and returns null for an unknown name.
    return findChild<TExSpinEdit*>(Q(Name));
}

void TfrmPositionProperty::SetPage(int Page) {
    // Only the value 1 selects the line page; other values show the rectangle page.
    FPages->setCurrentIndex(Page == 1 ? 1 : 0);
}

// Call this before GetRect: besides filling the edits it records the values that stand in for
// invalid entries.
void TfrmPositionProperty::LoadRect(int Left, int Top, int Width, int Height) {
    const int v[4] = {Left, Top, Width, Height};
    for (int i = 0; i < 4; ++i) {
        FOld[i] = v[i];
        Field(PositionFields[i])->SetValue(v[i]);
    }
}

void TfrmPositionProperty::LoadLine(int StartX, int StartY, int EndX, int EndY) {
    const int v[4] = {StartX, StartY, EndX, EndY};
    for (int i = 0; i < 4; ++i) {
        FOld[4 + i] = v[i];
        Field(PositionFields[4 + i])->SetValue(v[i]);
    }
}

int TfrmPositionProperty::Value(const char* Name, int Old) const {
    TExSpinEdit* e = Field(Name);
    // An invalid entry falls back to the loaded value: with 500 loaded as width and unreadable
    // text typed, the width stays 500. A missing field counts as invalid and offers Old for both
    // arguments.
    return FieldOrOld(e && !e->IsInvalidValue(), e ? e->Value() : Old, Old);
}

void TfrmPositionProperty::GetRect(int& Left, int& Top, int& Width, int& Height) const {
    Left = Value("esLeft", FOld[0]);
    Top = Value("esTop", FOld[1]);
    Width = Value("esWidth", FOld[2]);
    Height = Value("esHeight", FOld[3]);
}

void TfrmPositionProperty::GetLine(int& StartX, int& StartY, int& EndX, int& EndY) const {
    StartX = Value("esStartX", FOld[4]);
    StartY = Value("esStartY", FOld[5]);
    EndX = Value("esEndX", FOld[6]);
    EndY = Value("esEndY", FOld[7]);
}

// ------------------------------------------------------------------------------------- TfrmGrid

TfrmGrid::TfrmGrid(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmGrid");
    setWindowTitle(QString::fromUtf8("グリッド設定"));
    auto* l = new QVBoxLayout(this);
    FVisible = new QCheckBox(QString::fromUtf8("表示する(&V)"), this);
    FVisible->setObjectName("chkVisible");
    FEnabled = new QCheckBox(QString::fromUtf8("吸着する(&F)"), this);
    FEnabled->setObjectName("chkEnabled");
    l->addWidget(FVisible);
    l->addWidget(FEnabled);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QString::fromUtf8("グリッド間隔(&G)"), this);
    // The spacing ranges from 1 mm to 100 mm, given here in 0.1 mm.
    FSize = LengthField(this, "esSize", 10, 1000);
    label->setBuddy(FSize);
    row->addWidget(label);
    row->addWidget(FSize);
    row->addWidget(new QLabel("mm", this));
    l->addLayout(row);
    auto* box = new QGroupBox(QString::fromUtf8("表示方法(&D)"), this);
    box->setObjectName("rgShape");
    auto* b = new QHBoxLayout(box);
    FDot = new QRadioButton(QString::fromUtf8("点"), box);
    FLine = new QRadioButton(QString::fromUtf8("線"), box);
    b->addWidget(FDot);
    b->addWidget(FLine);
    FDot->setChecked(true);
    FShapeBox = box;
    box->setEnabled(false);
    l->addWidget(box);
    connect(FVisible, &QCheckBox::toggled, box, &QWidget::setEnabled);
    AddButtons(this, l);
}

TfrmGrid::~TfrmGrid() = default;

// Must come before StoreToGrid, which uses FOldSize when the typed size is invalid.
void TfrmGrid::LoadFromGrid(const TGrid* Grid) {
    FVisible->setChecked(Grid->Visible());
    FEnabled->setChecked(Grid->Enabled());
    FOldSize = Grid->Size();
    FSize->SetValue(Grid->Size());
    (Grid->LineShape() ? FLine : FDot)->setChecked(true);
    // toggled is emitted only when the check box changes, so the group's state is also set
    // directly to match whatever was loaded.
    FShapeBox->setEnabled(FVisible->isChecked());
}

// The dot or line choice is stored even while the grid is hidden and the group disabled, so it is
// kept for when the grid is shown again.
void TfrmGrid::StoreToGrid(TGrid* Grid) const {
    Grid->SetVisible(FVisible->isChecked());
    Grid->SetEnabled(FEnabled->isChecked());
    Grid->SetSize(FSize->IsInvalidValue() ? FOldSize : FSize->Value());
    Grid->SetLineShape(FLine->isChecked());
}

// ------------------------------------------------------------------------------- mode dialogs

TfrmModeChoice::TfrmModeChoice(QWidget* Parent, const char* Name, const char* Caption,
                               const char* GroupCaption, const std::vector<std::string>& Buttons,
                               int& Remembered, int Shown)
    : QDialog(Parent), FRemembered(Remembered) {
    setObjectName(Name);
    setWindowTitle(QString::fromUtf8(Caption));
    auto* l = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* box = new QGroupBox(QString::fromUtf8(GroupCaption), this);
    auto* b = new QVBoxLayout(box);
    FGroup = new QButtonGroup(this);
    FSamples = new QStackedWidget(this);
    FSamples->setObjectName("Notebook1");
    // The number of captions picks the kind of sample: six means location, any other count
    // alignment. Adding or removing a location mode would switch its samples to the three-box kind
    // unless this test changes too.
    const bool location = Buttons.size() == 6;
    for (size_t i = 0; i < Buttons.size(); ++i) {
        auto* r = new QRadioButton(Q(Buttons[i]), box);
        r->setObjectName(QString("RadioButton%1").arg(i + 1));
        // The button's id, its sample page and the mode number are all the index in Buttons, so
        // reordering the captions changes what each mode means.
        FGroup->addButton(r, static_cast<int>(i));
        b->addWidget(r);
        FSamples->addWidget(new TModeSample(static_cast<int>(i), location, FSamples));
    }
    row->addWidget(box);
    row->addWidget(FSamples);
    l->addLayout(row);
    // Without a button for Shown none is checked, and OK then gives mode 0. Checking in code does
    // not emit idClicked, so merely opening the dialog leaves FRemembered alone.
    if (QAbstractButton* r = FGroup->button(Shown)) r->setChecked(true);
    FSamples->setCurrentIndex(Shown);
    connect(FGroup, &QButtonGroup::idClicked, this, [this](int Mode) {
        // Stored at each click, so the mode last clicked is remembered even after a cancel;
        // FResult is set only by OK.
        FRemembered = Mode;
        FSamples->setCurrentIndex(Mode);
    });
    AddButtons(this, l, [this] {
        // checkedId() is -1 when no button is checked, which becomes mode 0.
        FResult = std::max(0, FGroup->checkedId());
        FRemembered = FResult;
        accept();
    });
}

QRadioButton* TfrmModeChoice::ModeButton(int Mode) const {
    // Null when Mode has no button.
    return static_cast<QRadioButton*>(FGroup->button(Mode));
}

int TfrmModeChoice::ShownPage() const {
    return FSamples->currentIndex();
}

// The remembered mode is passed twice: by reference to be updated, and clamped to choose the first
// button. A remembered 9 would show mode 7 and stay 9 until a click or OK overwrites it.
TfrmAlign::TfrmAlign(QWidget* Parent)
    : TfrmModeChoice(Parent, "frmAlign", "位置揃え", "位置揃え方法(&A)",
                     {"左端で揃える", "右端で揃える", "上端で揃える", "下端で揃える", "左右中央で揃える",
                      "上下中央で揃える", "左右間隔を均等にする", "上下間隔を均等にする"},
                     RememberedAlignMode(), std::clamp(RememberedAlignMode(), 0, 7)) {}

// ShownLocationMode turns the remembered value into the button to show, while the variable itself
// keeps its value until a click or OK.
TfrmLocation::TfrmLocation(QWidget* Parent)
    : TfrmModeChoice(Parent, "frmLocation", "位置合わせ", "位置合わせ方法(&L)",
                     {"左端に移動する", "右端に移動する", "上端に移動する", "下端に移動する",
                      "上下中央に移動する", "左右中央に移動する"},
                     RememberedLocationMode(), ShownLocationMode(RememberedLocationMode())) {}

} // namespace pemtrix
