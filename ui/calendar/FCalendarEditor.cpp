/*
 * Hosts the calendar page as the one visible content of a property dialog and moves a calendar
 * block in and out of it. Loading hands the block to the page, which edits a working copy; storing
 * assigns the page's result onto the block. Both directions ignore an object that is not a
 * TLOCalendar.
 */
#include "ui/calendar/FCalendarEditor.h"

#include "calendar/ULOCalendar.h"
#include "ui/calendar/FCalendarEditSimple.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace pemtrix {

TfrmCalendarEditor::TfrmCalendarEditor(QWidget* Parent) : TPropertyForm(Parent, "frmCalendarEditor", "") {
    HelpContext = 5040;
    KeyPreview = true;
    QWidget* base = AddPage("カレンダー", "fpnlBase");
    TabBar()->hide();
    FPage = new TfrmCalendarEditSimple(base);
    auto* l = new QVBoxLayout(base);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(FPage);
    FinishSetup();
    // A fixed dialog: its controls keep to this client area.
    setFixedSize(660, 512);
}

TfrmCalendarEditor::~TfrmCalendarEditor() = default;

void TfrmCalendarEditor::SetCalendar(TLOCalendar* Calendar) {
    // A block without a parent counts as new; this picks the window title and is passed on to the
    // page.
    const bool isNew = Calendar->Parent() == nullptr;
    FPage->SetCalendar(Calendar, isNew);
    setWindowTitle(isNew ? QStringLiteral("カレンダーの追加") : QStringLiteral("カレンダーの設定"));
    btnOK()->setEnabled(FPage->IsValid());
}

void TfrmCalendarEditor::GetCalendar(TLOCalendar* Calendar) {
    // The page keeps ownership of the result, so it is copied from and not deleted here.
    Calendar->Assign(FPage->GetResult());
}

void TfrmCalendarEditor::LoadFromObject(TLabelObject* Obj) {
    if (auto* c = dynamic_cast<TLOCalendar*>(Obj)) SetCalendar(c);
}

void TfrmCalendarEditor::StoreToObject(TLabelObject* Obj) {
    if (auto* c = dynamic_cast<TLOCalendar*>(Obj)) GetCalendar(c);
}

bool TDOCalendarEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    return EditInDialog<TLOCalendar, TfrmCalendarEditor>(Obj, Cancelled, PropertyDialogOwner);
}

} // namespace pemtrix
