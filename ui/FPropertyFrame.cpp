/*
 * Supplies the common frame of the property dialogs, with a tab strip and a page stack kept on the
 * same index above a button row, and helpers that build labels, spin fields and a preview. A
 * derived dialog adds its pages and controls in its constructor and then calls FinishSetup. While
 * the form is visible it filters the application's key presses and turns Enter, Esc and F1 into
 * form actions. OK leads to OKClick, which asks CheckInput before it sets the result Execute tests
 * for.
 */
#include "ui/FPropertyFrame.h"

#include "framework/UAppFrame.h"
#include "framework/UMiscUtils.h"
#include "framework/controls/Exspined.h"
#include "framework/controls/FMessage.h"
#include "ui/UObjectPreview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pemtrix {

TPropertyForm::TPropertyForm(QWidget* Parent, const std::string& Name, const std::string& Caption)
    : TForm(nullptr, Parent) {
    SetName(Name);
    setWindowTitle(QString::fromStdString(Caption));
    auto* outer = FOuter = new QVBoxLayout(this);
    FTabs = new QTabBar(this);
    FTabs->setObjectName("TabbedPanel1");
    FTabs->setExpanding(false);
    FTabs->setDrawBase(true);
    FNotebook = new QStackedWidget(this);
    FNotebook->setObjectName("Notebook1");
    outer->addWidget(FTabs);
    outer->addWidget(FNotebook, 1);
    FButtonRow = new QHBoxLayout;
    FButtonRow->addStretch(1);
    FOK = new TBitBtn(this);
    FOK->SetName("btnOK");
    FOK->SetKind(bkOK);
    // OK closes only after the input check.
    FOK->SetModalResult(mrNone);
    FOK->OnClick = [this](TObject*) { OKClick(); };
    FCancel = new TBitBtn(this);
    FCancel->SetName("btnCancel");
    FCancel->SetKind(bkCancel);
    FCancel->SetCaption("キャンセル");
    for (TBitBtn* b : {FOK, FCancel}) {
        b->setMinimumSize(88, 25);
        b->SetVisible(true);
        FButtonRow->addWidget(b);
    }
    outer->addLayout(FButtonRow);
    // Handles tab changes that come from the strip. Methods that turn pages in code block the
    // strip's signals and move the notebook themselves.
    QObject::connect(FTabs, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0 && i < FNotebook->count()) FNotebook->setCurrentIndex(i);
        PageChanged(i);
    });
}

TPropertyForm::~TPropertyForm() {
    // If the form is destroyed while visible, the base class hides it when this class's hideEvent
    // can no longer run, so the filter has to be removed here.
    if (FFiltering) qApp->removeEventFilter(this);
}

QWidget* TPropertyForm::AddPage(const std::string& Caption, const std::string& Name) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromStdString(Name));
    FNotebook->addWidget(page);
    // The first tab added becomes current and would emit currentChanged, calling PageChanged while
    // the dialog is still being built.
    const QSignalBlocker block(FTabs);
    FTabs->addTab(QString::fromStdString(Caption));
    return page;
}

void TPropertyForm::AddBelowPages(QWidget* Widget) {
    // The button row is the last layout item, so the widget lands just above it. With strip,
    // notebook and buttons the count is 3 and the index 2; a second widget goes to 3, below the
    // first.
    FOuter->insertWidget(FOuter->count() - 1, Widget);
}

void TPropertyForm::HideTab(int Index) {
    FTabs->setTabVisible(Index, false);
    // Index 0 may itself be hidden; SetPageIndex then looks for the first shown tab.
    if (FNotebook->currentIndex() == Index) SetPageIndex(0);
}

bool TPropertyForm::TabShown(int Index) const {
    return Index >= 0 && Index < FTabs->count() && FTabs->isTabVisible(Index);
}

int TPropertyForm::PageIndex() const {
    return FNotebook->currentIndex();
}

// With three tabs and the last hidden, asking for 2 gives page 0. If no tab is shown, nothing
// changes. PageChanged is not called, because the strip's signals are blocked.
void TPropertyForm::SetPageIndex(int Index) {
    if (!TabShown(Index)) {
        Index = -1;
        for (int i = 0; i < FTabs->count() && Index < 0; ++i)
            if (TabShown(i)) Index = i;
        if (Index < 0) return;
    }
    const QSignalBlocker block(FTabs);
    FTabs->setCurrentIndex(Index);
    FNotebook->setCurrentIndex(Index);
}

void TPropertyForm::DockPage(QWidget* Placeholder, QWidget* Page) {
    auto* l = Placeholder->layout();
    if (!l) {
        l = new QVBoxLayout(Placeholder);
        l->setContentsMargins(0, 0, 0, 0);
    }
    l->addWidget(Page);
    // Adding the page to the layout gives it a new parent, and Qt hides a widget when its parent
    // changes, so it must be shown again.
    Page->show();
}

bool TPropertyForm::Execute() {
    return ShowModal() == mrOk;
}

void TPropertyForm::OKClick() {
    if (!CheckInput()) {
        // Leaves the result at mrNone, so the dialog stays open for the input to be corrected.
        SetModalResult(mrNone);
        return;
    }
    SetModalResult(mrOk);
}

bool TPropertyForm::KeepsEnter(QWidget*) const {
    return false;
}

void TPropertyForm::showEvent(QShowEvent* Event) {
    TForm::showEvent(Event);
    // The flag pairs each installation with one removal, in hideEvent or the destructor.
    if (!FFiltering) {
        qApp->installEventFilter(this);
        FFiltering = true;
    }
}

void TPropertyForm::hideEvent(QHideEvent* Event) {
    if (FFiltering) {
        qApp->removeEventFilter(this);
        FFiltering = false;
    }
    TForm::hideEvent(Event);
}

bool TPropertyForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(Watched);
    // The filter sits on the application and sees keys for all windows. A message box opened over
    // the form is its own window and keeps its keys.
    if (!w || w->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    // Ctrl and Alt combinations pass through, so label shortcuts still work. Shift is not tested:
    // Shift+Enter acts like Enter.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    switch (key->key()) {
    case Qt::Key_F1:
        AppInform(kHelpUnavailableText);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // OK is the default button of every dialog; a focused button other than OK keeps Enter
        // unless the dialog previews its keys: Enter clicks that button.
        if (KeepsEnter(QApplication::focusWidget())) return false;
        // Check boxes and radio buttons are QAbstractButton too. With one of them focused, Enter
        // clicks it when KeyPreview is false and clicks OK when it is true.
        if (auto* b = qobject_cast<QAbstractButton*>(QApplication::focusWidget()); b && !KeyPreview) {
            b->click();
            return true;
        }
        FOK->Click();
        return true;
    case Qt::Key_Escape:
        FCancel->Click();
        return true;
    default:
        return false;
    }
}

QWidget* PropertyDialogOwner() {
    return QApplication::activeWindow();
}

void TPropertyForm::FinishSetup() {
    SetupStandardForm(this, this);
}

} // namespace pemtrix

namespace pemtrix {

TExSpinEdit* NewSpinEdit(QWidget* Parent, const std::string& Name, int Min, int Max, int Step, int Ratio,
                         int Value) {
    auto* e = new TExSpinEdit(nullptr);
    e->setParent(Parent);
    e->SetName(Name);
    e->SetValueRatio(Ratio);
    // Bounds are set before the value, so the range is already in place when the value arrives.
    e->SetMinValue(Min);
    e->SetMaxValue(Max);
    e->SetIncrement(Step);
    e->SetValue(Value);
    e->setMinimumWidth(80);
    return e;
}

QCheckBox* AddPreview(TPropertyForm* Form, TObjectPreview*& Preview, std::function<void()> Refresh) {
    Preview = new TObjectPreview(Form);
    Form->AddBelowPages(Preview);
    auto* box = new QCheckBox("実際の大きさで表示する(&Y)", Form);
    box->setObjectName("chkShowTrueSize");
    Form->AddBelowPages(box);
    // The clicked signal comes from user clicks, not from setChecked, so code that ticks the box
    // must refresh the preview itself.
    QObject::connect(box, &QCheckBox::clicked, Form, [Refresh = std::move(Refresh)] { Refresh(); });
    return box;
}

int FieldValue(const TExSpinEdit* Field) {
    return Field->CheckValue(Field->Value());
}

QLabel* NewLabel(QWidget* Parent, const std::string& Name, const std::string& Caption, QWidget* Buddy) {
    auto* l = new QLabel(QString::fromStdString(Caption), Parent);
    l->setObjectName(QString::fromStdString(Name));
    if (Buddy) l->setBuddy(Buddy);
    return l;
}

} // namespace pemtrix
