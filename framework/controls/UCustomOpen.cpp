/*
 * Runs a file dialog made of Qt widgets whose places are given by controls on a form. Execute
 * builds the window for one run, Relayout moves each dialog control onto its place holder and lays
 * the owner form under them, and afterwards the form goes back to its old parent. The window reads
 * title, filter and start folder from the component, raises the component's events and writes the
 * accepted path into it. TfrmSelectDir uses the same machinery to pick a folder by hiding the name
 * and type fields.
 */
#include "framework/controls/UCustomOpen.h"

#include "framework/UAppFrame.h"
#include "framework/controls/FMessage.h"
#include "platform/controls/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolBar>

namespace pemtrix {

// ---- TPlaceHolders -----------------------------------------------------------------------------

void TPlaceHolders::DeclareProperties(TPropertyBuilder<TPlaceHolders>& p) {
    const std::pair<const char*, int> kSlots[] = {
        {"LabelLocation", phLabelLocation}, {"LabelName", phLabelName},       {"LabelKind", phLabelKind},
        {"ButtonOK", phButtonOK},           {"ButtonCancel", phButtonCancel}, {"ButtonHelp", phButtonHelp},
        {"ComboLocation", phComboLocation}, {"ComboKind", phComboKind},       {"EditName", phEditName},
        {"CheckReadOnly", phCheckReadOnly}, {"ListFile", phListFile},         {"ToolBar", phToolBar}};
    for (const auto& [name, slot] : kSlots) {
        // A plain copy, since C++17 doesn't let a lambda capture a structured binding.
        const int s = slot;
        p.Object(
            name, [s](const TPlaceHolders* o) { return o->Slot(s); },
            [s](TPlaceHolders* o, TControl* c) { o->SetSlot(s, c); });
    }
}

void TPlaceHolders::SetSlot(int i, TControl* c) {
    if (i < 0 || i >= 15) return;
    FSlots[size_t(i)] = c;
    // Asks for word when the control is destroyed; the owner's Notification then calls Forget, so
    // no slot keeps a dangling pointer.
    if (c && FOwner) c->FreeNotification(FOwner);
}

void TPlaceHolders::Forget(TComponent* c) {
    // Goes through all slots, as one control may stand in several.
    for (TControl*& s : FSlots)
        if (s == c) s = nullptr;
}

void TPlaceHolders::Assign(TPersistent* Source) {
    if (auto* o = dynamic_cast<TPlaceHolders*>(Source)) {
        // Copying through SetSlot also registers this object's owner for each control; copying the
        // array would leave it without notice of their destruction.
        for (int i = 0; i < 15; ++i) SetSlot(i, o->FSlots[size_t(i)]);
        return;
    }
    TPersistent::Assign(Source);
}

// ---- the dialog window -------------------------------------------------------------------------

TOpenDialogWindow::TOpenDialogWindow(TCustomOpenDialog* owner, QWidget* parent)
    : QDialog(parent), FOwner(owner) {
    setObjectName("OpenDialog");
    setWindowTitle(QString::fromStdString(owner->Title().empty() ? "ファイルを開く" : owner->Title()));
    LabelLocation = new QLabel("ファイルの場所(&I):", this);
    LabelName = new QLabel("ファイル名(&N):", this);
    LabelKind = new QLabel("ファイルの種類(&T):", this);
    ButtonOK = new QPushButton("開く(&O)", this);
    ButtonCancel = new QPushButton("キャンセル", this);
    ButtonHelp = new QPushButton("ヘルプ(&H)", this);
    ComboLocation = new QComboBox(this);
    ComboKind = new QComboBox(this);
    EditName = new QLineEdit(this);
    CheckReadOnly = new QCheckBox("読み取り専用ファイルとして開く(&R)", this);
    ListFile = new QListView(this);
    ToolBar = new QToolBar(this);
    LabelLocation->setBuddy(ComboLocation);
    LabelName->setBuddy(EditName);
    LabelKind->setBuddy(ComboKind);
    ButtonOK->setDefault(true);
    Model = new QFileSystemModel(this);
    Model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    // Files that don't match the filter are hidden; by default Qt would show them greyed.
    Model->setNameFilterDisables(false);
    ListFile->setModel(Model);
    ListFile->setViewMode(QListView::ListMode);
    QAction* up = ToolBar->addAction("上へ");
    up->setObjectName("FolderUp");
    connect(up, &QAction::triggered, this, [this] {
        // At the root cdUp fails and the folder stays.
        QDir d(FFolder);
        if (d.cdUp()) SetFolder(d.absolutePath());
    });
    // The filter's pairs: description, then patterns.
    const QStringList parts = QString::fromStdString(owner->Filter()).split('|');
    // "Text|*.txt|All|*.*" gives two entries, with the patterns kept as item data for ApplyFilter.
    // A last part without a partner is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) ComboKind->addItem(parts[i], parts[i + 1]);
    if (ComboKind->count() == 0) ComboKind->addItem("すべてのファイル (*.*)", "*");
    // Connected after the box is filled, so the first entry raises no OnTypeChange; ApplyFilter is
    // therefore called by hand further down.
    connect(ComboKind, &QComboBox::currentIndexChanged, this, [this] {
        ApplyFilter();
        if (FOwner->OnTypeChange) FOwner->OnTypeChange(FOwner);
    });
    // Qt sends activated only for a choice by the user, so FillLocations can set the current index
    // without coming back into SetFolder.
    connect(ComboLocation, &QComboBox::activated, this,
            [this](int i) { SetFolder(ComboLocation->itemData(i).toString()); });
    connect(ListFile, &QListView::activated, this, [this](const QModelIndex& i) {
        if (Model->isDir(i))
            SetFolder(Model->filePath(i));
        else
            Accept();
    });
    // The selection model belongs to the model set on the view, so this has to follow setModel.
    connect(ListFile->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) {
                // Moving onto a folder leaves the name field as it is; only files are copied into
                // it.
                if (i.isValid() && !Model->isDir(i)) EditName->setText(Model->fileName(i));
                if (FOwner->OnSelChange) FOwner->OnSelChange(FOwner);
            });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { Accept(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(ButtonHelp, &QPushButton::clicked, this, [] { AppInform(kHelpUnavailableText); });
    ApplyFilter();
    QString start = QString::fromStdString(owner->InitialDir());
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::currentPath();
    // OnFolderChange runs from here already, while Execute is still building the window and before
    // OnInitDone.
    SetFolder(start);
    EditName->setText(QFileInfo(QString::fromStdString(owner->FileName())).fileName());
    resize(560, 360);
    // The dialog's own layout, which place holders replace.
    LabelLocation->setGeometry(8, 10, 110, 16);
    ComboLocation->setGeometry(120, 6, 300, 24);
    ToolBar->setGeometry(428, 4, 120, 28);
    ListFile->setGeometry(8, 36, 544, 220);
    LabelName->setGeometry(8, 268, 110, 16);
    EditName->setGeometry(120, 264, 320, 24);
    LabelKind->setGeometry(8, 298, 110, 16);
    ComboKind->setGeometry(120, 294, 320, 24);
    CheckReadOnly->setGeometry(120, 326, 320, 20);
    ButtonOK->setGeometry(456, 264, 96, 24);
    ButtonCancel->setGeometry(456, 294, 96, 24);
    ButtonHelp->setGeometry(456, 324, 96, 24);
}

// Gives the widget that belongs to a slot, with slot 0 for the window itself. Slots without a
// widget give null, which Relayout tests for.
QWidget* TOpenDialogWindow::Control(int slot) const {
    switch (slot) {
    case 0:
        return const_cast<TOpenDialogWindow*>(this);
    case phLabelLocation:
        return LabelLocation;
    case phLabelName:
        return LabelName;
    case phLabelKind:
        return LabelKind;
    case phButtonOK:
        return ButtonOK;
    case phButtonCancel:
        return ButtonCancel;
    case phButtonHelp:
        return ButtonHelp;
    case phComboLocation:
        return ComboLocation;
    case phComboKind:
        return ComboKind;
    case phEditName:
        return EditName;
    case phCheckReadOnly:
        return CheckReadOnly;
    case phListFile:
        return ListFile;
    case phToolBar:
        return ToolBar;
    default:
        return nullptr;
    }
}

QString TOpenDialogWindow::Folder() const {
    return FFolder;
}

void TOpenDialogWindow::FillLocations() {
    ComboLocation->clear();
    QDir d(FFolder);
    QStringList chain;
    // Walks up to the root and puts each parent in front: /home/user gives /, /home and
    // /home/user. The last entry is the current folder and is selected.
    while (true) {
        chain.prepend(d.absolutePath());
        if (!d.cdUp()) break;
    }
    for (const QString& p : chain) ComboLocation->addItem(QDir::toNativeSeparators(p), p);
    ComboLocation->setCurrentIndex(ComboLocation->count() - 1);
}

void TOpenDialogWindow::SetFolder(const QString& folder) {
    // The real folder: dots past the root and links resolved.
    const QString f = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that doesn't exist, so a wrong folder leaves the
    // present one in place and raises no event.
    if (f.isEmpty() || !QFileInfo(f).isDir()) return;
    FFolder = f;
    ListFile->setRootIndex(Model->setRootPath(f));
    FillLocations();
    if (FOwner->OnFolderChange) FOwner->OnFolderChange(FOwner);
}

void TOpenDialogWindow::ApplyFilter() {
    const QString patterns = ComboKind->currentData().toString();
    QStringList list;
    // "*.*" becomes "*" because Qt's wildcard would ask for a dot in the name and so hide files
    // without an extension. "*.txt;*.*" gives "*.txt" and "*".
    for (const QString& p : patterns.split(';', Qt::SkipEmptyParts)) list << (p == "*.*" ? "*" : p.trimmed());
    Model->setNameFilters(list.isEmpty() ? QStringList{"*"} : list);
}

QString TOpenDialogWindow::SelectedName() const {
    return EditName->text();
}

void TOpenDialogWindow::Accept() {
    const QString typed = EditName->text().trimmed();
    if (typed.isEmpty()) return;
    // An absolute path is taken as typed, anything else is relative to the shown folder: in
    // /home/user, "../a.txt" becomes /home/a.txt.
    const QString path = QDir::cleanPath(QDir(FFolder).filePath(typed));
    // A typed folder is opened and the dialog stays up. A path that doesn't exist is accepted like
    // a file, which TfrmSelectDir relies on.
    if (QFileInfo(path).isDir()) {
        SetFolder(path);
        EditName->clear();
        return;
    }
    // The new name is stored before OnFileOK so that the handler can read it from the component;
    // when the handler refuses, the old name comes back and the dialog stays open.
    const std::string previous = FOwner->FFileName;
    FOwner->FFileName = path.toStdString();
    FOwner->FReadOnly = CheckReadOnly->isChecked();
    bool accept = true;
    if (FOwner->OnFileOK) FOwner->OnFileOK(FOwner, accept);
    if (!accept) {
        FOwner->FFileName = previous;
        return;
    }
    QDialog::accept();
}

// ---- TCustomOpenDialog -------------------------------------------------------------------------

TCustomOpenDialog::TCustomOpenDialog(TComponent* AOwner) : TComponent(AOwner), FPlaceHolders(this) {}

TCustomOpenDialog::~TCustomOpenDialog() {
    Destroying();
}

void TCustomOpenDialog::DeclareProperties(TPropertyBuilder<TCustomOpenDialog>& p) {
    p.Object("PlaceHolders", &TCustomOpenDialog::PlaceHolders, &TCustomOpenDialog::SetPlaceHolders);
    p.Str("FileName", &TCustomOpenDialog::FileName, &TCustomOpenDialog::SetFileName);
    p.Str("InitialDir", &TCustomOpenDialog::InitialDir, &TCustomOpenDialog::SetInitialDir);
    p.Str("Title", &TCustomOpenDialog::Title, &TCustomOpenDialog::SetTitle);
    p.Str("Filter", &TCustomOpenDialog::Filter, &TCustomOpenDialog::SetFilter);
    p.Event("OnInitDone", &TCustomOpenDialog::OnInitDone);
    p.Event("OnFolderChange", &TCustomOpenDialog::OnFolderChange);
    p.Event("OnSelChange", &TCustomOpenDialog::OnSelChange);
    p.Event("OnTypeChange", &TCustomOpenDialog::OnTypeChange);
}

void TCustomOpenDialog::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) FPlaceHolders.Forget(AComponent);
}

void TCustomOpenDialog::Relayout(TOpenDialogWindow* w) {
    for (int slot : {2, 3, 4, 12, 8, 10, 9, 5, 6, 7, 11, 14}) {
        TControl* p = FPlaceHolders.Slot(slot);
        if (!p) continue;
        if (QWidget* c = w->Control(slot)) {
            if (p->Visible()) {
                // Only holders that were visible and have a dialog control are noted, so Execute
                // doesn't bring up those that were hidden from the start.
                FHidden.emplace_back(p);
                // Measured from the holder's top window, so holders nested in panels work too. The
                // form is put at 0, 0 of the dialog below, which makes these coordinates fit
                // there.
                const QPoint at = p->mapTo(p->window(), QPoint(0, 0));
                c->setGeometry(at.x(), at.y(), p->Width(), p->Height());
                c->setEnabled(p->Enabled());
                c->show();
            } else {
                // A hidden holder hides the dialog's control, but the control keeps its contents
                // and Accept still reads them.
                c->hide();
            }
        }
        p->SetVisible(false);
    }
    if (auto* form = dynamic_cast<QWidget*>(Owner())) {
        const QSize size = form->size();
        // Qt hides a widget when its parent changes, hence the show below.
        form->setParent(w, Qt::Widget);
        form->setGeometry(0, 0, size.width(), size.height());
        form->lower();
        form->show();
        w->resize(size);
        // The form now covers the whole window, so the dialog's controls are raised above it. The
        // loop starts at 2 and so leaves out slot 0, the window itself.
        for (int slot = 2; slot < 15; ++slot)
            if (QWidget* c = w->Control(slot)) c->raise();
    }
    if (OnInitDone) OnInitDone(this);
}

bool TCustomOpenDialog::Execute() {
    // A second call while the dialog is open, for instance from one of its events, returns false
    // at once.
    if (FWindow) return false;
    FHidden.clear();
    auto* form = dynamic_cast<QWidget*>(Owner());
    // Parent and window flags are kept here because Relayout overwrites both on the form.
    QWidget* formParent = form ? form->parentWidget() : nullptr;
    const Qt::WindowFlags formFlags = form ? form->windowFlags() : Qt::WindowFlags();
    TOpenDialogWindow window(this, formParent);
    FWindow = &window;
    Relayout(&window);
    const bool ok = window.exec() == QDialog::Accepted;
    if (form) {
        form->hide();
        // The form has to leave the window before this function ends: Qt deletes the children of a
        // destroyed widget, and the window is a local variable.
        form->setParent(formParent, formFlags);
    }
    FWindow = nullptr;
    // The pointers are QPointers, so a holder destroyed while the dialog was open is null here and
    // is skipped.
    for (const QPointer<TControl>& p : FHidden)
        if (p) p->SetVisible(true);
    return ok;
}

// ---- TfrmSelectDir -----------------------------------------------------------------------------

TfrmSelectDir::TfrmSelectDir(TComponent* AOwner, QWidget* parent) : TForm(AOwner, parent) {
    SetName("frmSelectDir");
    setFixedSize(507, 247);
    // Owned by this form, which makes it the form that Relayout puts into the dialog.
    FDialog = new TCustomOpenDialog(this);
    FDialog->SetName("CustomOpenDialog1");
    // Accept does nothing with an empty name, and the name field is hidden here, so a fixed name
    // has to stand in it.
    FDialog->SetFileName("ttt");
    FDialog->SetTitle("パスの選択");
    struct Holder {
        int Slot;
        const char* Name;
        int L, T, W, H;
        bool Visible;
    } holders[] = {{phLabelLocation, "shpLabelLocation", 12, 8, 98, 14, true},
                   {phListFile, "shpListFile", 7, 30, 485, 128, true},
                   {phComboLocation, "shpComboLocation", 114, 5, 219, 22, true},
                   {phButtonOK, "shpButtonOK", 397, 165, 88, 21, true},
                   {phButtonCancel, "shpButtonCancel", 397, 192, 88, 21, true},
                   {phButtonHelp, "shpButtonHelp", 397, 218, 88, 21, true},
                   {phCheckReadOnly, "shpCheckReadOnly", 114, 218, 236, 15, true},
                   {phToolBar, "shpToolBar", 338, 3, 151, 26, true},
                   {phLabelName, "shpLabelName", 12, 168, 98, 14, false},
                   {phEditName, "shpEditName", 114, 165, 219, 21, false},
                   {phLabelKind, "shpLabelKind", 12, 195, 98, 14, false},
                   {phComboKind, "shpComboKind", 114, 192, 219, 22, false}};
    // The last four holders are invisible, which takes the name and type fields out of the dialog.
    // The others give the places of the controls that stay.
    for (const Holder& h : holders) {
        auto* shape = new TPaintBox(this);
        shape->SetName(h.Name);
        shape->SetParent(this);
        shape->SetBounds(h.L, h.T, h.W, h.H);
        shape->SetVisible(h.Visible);
        FDialog->PlaceHolders()->SetSlot(h.Slot, shape);
    }
}

TControl* TfrmSelectDir::Holder(int slot) const {
    return FDialog->PlaceHolders()->Slot(slot);
}

std::string TfrmSelectDir::Execute(const std::string& initialFolder) {
    FDialog->SetInitialDir(initialFolder);
    // Set again for each run, as an accepted one leaves its full path in FileName.
    FDialog->SetFileName("ttt");
    if (!FDialog->Execute()) return {};
    // Only the folder part counts: accepting in /data/in gives /data/in/ttt, and /data/in is
    // returned. After a cancel the result is an empty string.
    return QFileInfo(QString::fromStdString(FDialog->FileName())).absolutePath().toStdString();
}

} // namespace pemtrix
