/*
 * Builds the extended-function button of the paper selection dialog and the small modal editors
 * behind its menu. A menu entry calls one command method of the frame, which does nothing without
 * a library, gathers the current data into strings or copies, and lets an editor change those. The
 * library is written after the editor returns Accepted or the user confirms, so cancelling an
 * editor leaves it as it was. Commands that change what the selection dialog shows finish by
 * calling the reset callback. Strings are UTF-8 in std::string on the library side and QString in
 * the widgets, with U as the bridge.
 */
#include "ui/FPaperSelectExFunc.h"

#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "papers/UPaperEditRules.h"
#include "papers/UPapers.h"
#include "ui/UPaperDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace pemtrix {

namespace {

QString U(const std::string& Text) {
    return QString::fromStdString(Text);
}

// Replaces the content of an existing list in place, so a list owned by the library stays the same
// object. The update bracket makes the clearing and the additions one change. Lines is a separate
// vector, so clearing S cannot lose the new content.
void SetLines(TStrings* S, const std::vector<std::string>& Lines) {
    S->BeginUpdate();
    S->Clear();
    for (const std::string& L : Lines) S->Add(L);
    S->EndUpdate();
}

// Adds the button row to layout L and ties it to dialog D. The buttons call accept and reject,
// which are virtual: a dialog that overrides accept, as TfrmPaperUpdateInfo does, gets its check
// run by OK without further wiring. The object names are what the Button methods search for.
QDialogButtonBox* OkCancel(QDialog* D, QBoxLayout* L) {
    auto* Box = new QDialogButtonBox(D);
    QPushButton* Ok = Box->addButton("OK", QDialogButtonBox::AcceptRole);
    Ok->setObjectName("btnOK");
    Ok->setDefault(true);
    QPushButton* Cancel = Box->addButton(U("キャンセル"), QDialogButtonBox::RejectRole);
    Cancel->setObjectName("btnCancel");
    QObject::connect(Ok, &QPushButton::clicked, D, &QDialog::accept);
    QObject::connect(Cancel, &QPushButton::clicked, D, &QDialog::reject);
    L->addWidget(Box);
    return Box;
}

// The shape captions come as one comma text and are split into a vector here. The position of a
// caption matters: the purpose editor uses it as the TFaceShape value.
std::vector<std::string> ShapeCaptions() {
    TStringList L;
    L.SetCommaText(TFaceInfo::GetShapeCaptions());
    return StringLines(L);
}

} // namespace

// ---- the memo editor --------------------------------------------------------------------------------

TfrmStringsEditor::TfrmStringsEditor(QWidget* Parent, const std::string& Caption, const std::string& Label)
    : QDialog(Parent) {
    setWindowTitle(U(Caption));
    auto* L = new QVBoxLayout(this);
    // An empty label adds no widget at all; the paper order command opens the editor this way.
    if (!Label.empty()) L->addWidget(new QLabel(U(Label), this));
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName("Memo1");
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    L->addWidget(FMemo, 1);
    OkCancel(this, L);
    resize(360, 420);
    // Centres the dialog on the usable area of the primary screen. It has to follow resize, as
    // rect() must already have the final size. With an area of 1920 by 1080 at the origin, the
    // centres are (959, 539) and (179, 209), so the dialog moves to (780, 330).
    if (QScreen* S = QApplication::primaryScreen()) move(S->availableGeometry().center() - rect().center());
}

void TfrmStringsEditor::SetLines(const std::vector<std::string>& Lines) {
    QStringList Text;
    for (const std::string& S : Lines) Text << U(S);
    FMemo->setPlainText(Text.join('\n'));
}

std::vector<std::string> TfrmStringsEditor::GetLines() const {
    TStringList L;
    L.SetText(FMemo->toPlainText().toStdString());
    return StringLines(L);
}

// Finds a button by its object name, and gives null when no child button has that name.
QPushButton* TfrmStringsEditor::Button(const char* Name) const {
    return findChild<QPushButton*>(Name);
}

// ---- the update stamp -------------------------------------------------------------------------------

TfrmPaperUpdateInfo::TfrmPaperUpdateInfo(QWidget* Parent, int PPRNo, TDateTime LastUpdate)
    : QDialog(Parent), FLastUpdate(LastUpdate) {
    setObjectName("frmPaperUpdateInfo");
    setWindowTitle(U("用紙の更新情報"));
    auto* L = new QVBoxLayout(this);
    auto* G = new QGridLayout;
    FNumber = new QLineEdit(QString::number(PPRNo), this);
    FNumber->setObjectName("edtPPRNo");
    FTime = new QLineEdit(U(DateTimeToStr(LastUpdate)), this);
    FTime->setObjectName("edtLastUpdate");
    auto* L1 = new QLabel(U("パターン番号(&P)"), this);
    L1->setBuddy(FNumber);
    auto* L2 = new QLabel(U("最終更新時間(&T)"), this);
    L2->setBuddy(FTime);
    G->addWidget(L1, 0, 0);
    G->addWidget(FNumber, 0, 1);
    G->addWidget(L2, 1, 0);
    G->addWidget(FTime, 1, 1);
    L->addLayout(G);
    OkCancel(this, L);
}

// Read from the field at the moment of the call, unlike LastUpdate, which changes only in accept.
// Text that is not an integer gives 0.
int TfrmPaperUpdateInfo::PPRNo() const {
    return FNumber->text().trimmed().toInt();
}

QPushButton* TfrmPaperUpdateInfo::Button(const char* Name) const {
    return findChild<QPushButton*>(Name);
}

// Matches the whole text first and then lets the encoders reject impossible values, so 2024/2/30
// has the right form but fails at the date. Value is written only on success; on false the
// caller's variable keeps its content.
bool TfrmPaperUpdateInfo::ParseDateTime(const std::string& Text, TDateTime& Value) {
    static const QRegularExpression Form(
        R"(^\s*(\d{1,4})/(\d{1,2})/(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)");
    const QRegularExpressionMatch M = Form.match(U(Text));
    if (!M.hasMatch()) return false;
    TDateTime Date = 0, Time = 0;
    if (!TryEncodeDate(M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt(), Date))
        return false;
    // The time group is optional: a date alone skips the encoder and leaves Time at 0, midnight.
    // When only the seconds are absent, captured(6) is empty and toInt makes it 0, so 9:30 reads
    // as 9:30:00.
    if (M.capturedLength(4) > 0 &&
        !TryEncodeTime(M.captured(4).toInt(), M.captured(5).toInt(), M.captured(6).toInt(), 0, Time))
        return false;
    // In a TDateTime the fraction counts away from zero, also for days before the zero day. Day -1
    // at 6:00 is therefore -1 - 0.25 = -1.25; adding the time would give -0.75, which belongs to
    // day 0.
    Value = Date + (Date < 0 ? -Time : Time);
    return true;
}

// Runs on OK. A time that cannot be read shows a message and returns without the inherited accept,
// so the dialog stays open for correction and FLastUpdate keeps its earlier value.
void TfrmPaperUpdateInfo::accept() {
    TDateTime Value = 0;
    if (!ParseDateTime(FTime->text().toStdString(), Value)) {
        AppInform("日付・時間の指定が正しくありません");
        return;
    }
    FLastUpdate = Value;
    QDialog::accept();
}

// ---- the purpose check ------------------------------------------------------------------------------

TfrmCheckPurpose::TfrmCheckPurpose(QWidget* Parent, TPapersV2* Library) : QDialog(Parent), FLibrary(Library) {
    setObjectName("frmCheckPurpose");
    setWindowTitle(U("使用用途IDのチェック"));
    auto* L = new QVBoxLayout(this);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName("Memo1");
    FMemo->setReadOnly(true);
    L->addWidget(FMemo, 1);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName("ProgressBar1");
    L->addWidget(FProgress);
    auto* Row = new QHBoxLayout;
    Row->addStretch();
    auto* Check = new QPushButton(U("チェック"), this);
    Check->setObjectName("btnCheck");
    auto* Close = new QPushButton(U("閉じる"), this);
    Close->setObjectName("btnClose");
    Row->addWidget(Check);
    Row->addWidget(Close);
    L->addLayout(Row);
    // The local button variable Check hides the method of the same name here, hence the qualified
    // call.
    connect(Check, &QPushButton::clicked, this, [this] { TfrmCheckPurpose::Check(); });
    connect(Close, &QPushButton::clicked, this, &QDialog::accept);
    resize(360, 320);
}

QPushButton* TfrmCheckPurpose::Button(const char* Name) const {
    return findChild<QPushButton*>(Name);
}

// Collects the known IDs once, then walks the papers and tests the purpose of each face. A paper
// appears once per face that fails, so two faces with the same unknown ID give two equal lines. An
// empty purpose is looked up like any other and shows as "name:[]" when the list has no empty ID.
void TfrmCheckPurpose::Check() {
    FMemo->clear();
    if (!FLibrary) return;
    QStringList Known;
    if (TPurposeList* List = FLibrary->PurposeList())
        for (int i = 0; i < List->Count(); ++i) Known << U(List->GetItem(i)->ID());
    auto IsKnown = [&Known](const std::string& ID) {
        return std::any_of(Known.begin(), Known.end(),
                           [&](const QString& K) { return K.compare(U(ID), Qt::CaseInsensitive) == 0; });
    };
    const int Count = FLibrary->GetCount();
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty library still gets a
    // maximum of 1.
    FProgress->setRange(0, std::max(1, Count));
    QStringList Found;
    for (int p = 0; p < Count; ++p) {
        const TPaperInfo* Paper = FLibrary->GetPaper(p);
        // The purpose as stored, not as a validator would read it.
        std::vector<std::string> IDs;
        // A matrix paper has one purpose for all its faces, a free paper one for each face. A
        // paper of neither type adds no IDs and is passed over.
        if (auto* M = dynamic_cast<const TMatrixPaperInfo*>(Paper))
            IDs.push_back(M->FacePurpose);
        else if (auto* F = dynamic_cast<const TFreePaperInfo*>(Paper))
            for (int i = 0; i < F->Faces()->Count(); ++i) IDs.push_back(F->Faces()->GetItem(i)->FacePurpose);
        for (const std::string& ID : IDs)
            if (!IsKnown(ID)) Found << U(Paper->PaperName() + ":[" + ID + "]");
        FProgress->setValue(p + 1);
    }
    FMemo->setPlainText(Found.join('\n'));
}

// ---- the purpose editor -----------------------------------------------------------------------------

TfrmEditPurpose::TfrmEditPurpose(QWidget* Parent, TPapersV2* Library)
    : QDialog(Parent), FLibrary(Library), FList(std::make_unique<TPurposeList>()) {
    setObjectName("frmEditPurpose");
    setWindowTitle(U("用途IDの編集"));
    // The dialog edits its own copy. The library sees nothing until EditPurpose hands the copy
    // over after OK, which is what makes Cancel work.
    if (Library && Library->PurposeList()) FList->Assign(Library->PurposeList());
    auto* L = new QVBoxLayout(this);
    auto* Body = new QHBoxLayout;
    auto* Left = new QVBoxLayout;
    Left->addWidget(new QLabel(U("表示順"), this));
    FItems = new QListWidget(this);
    FItems->setObjectName("lstPurpose");
    Left->addWidget(FItems, 1);
    auto* Moves = new QHBoxLayout;
    // The first entry names the pair type so that the others can be plain braces. The object names
    // set here are needed further down, where Button looks the four buttons up to connect them.
    for (auto [Name, Caption] :
         {std::pair{"btnAdd", "追加"}, {"btnDelete", "削除"}, {"btnUp", "↑"}, {"btnDown", "↓"}}) {
        auto* B = new QPushButton(QString::fromUtf8(Caption), this);
        B->setObjectName(Name);
        // Push buttons in a dialog are auto-default, so Enter could press the focused one instead
        // of OK. Switching that off keeps Enter for OK.
        B->setAutoDefault(false);
        Moves->addWidget(B);
    }
    Left->addLayout(Moves);
    Body->addLayout(Left, 1);
    auto* Right = new QGridLayout;
    FID = new QLineEdit(this);
    FID->setObjectName("edtID");
    FName = new QLineEdit(this);
    FName->setObjectName("edtDisplayName");
    Right->addWidget(new QLabel(U("用途ＩＤ"), this), 0, 0);
    Right->addWidget(FID, 0, 1);
    Right->addWidget(new QLabel(U("表示名"), this), 1, 0);
    Right->addWidget(FName, 1, 1);
    Right->addWidget(new QLabel(U("選択可能な形状"), this), 2, 0, 1, 2);
    FShapes = new QListWidget(this);
    FShapes->setObjectName("clbShapes");
    for (const std::string& C : ShapeCaptions()) {
        // Giving the list as parent inserts the item, so no separate add call is needed. Rows
        // follow the caption order, and row s stands for TFaceShape(s) in ShowItem.
        auto* Item = new QListWidgetItem(U(C), FShapes);
        Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
        Item->setCheckState(Qt::Unchecked);
    }
    Right->addWidget(FShapes, 3, 0, 1, 2);
    auto* Check = new QPushButton(U("用途IDチェック"), this);
    Check->setObjectName("btnCheck");
    Check->setAutoDefault(false);
    Right->addWidget(Check, 4, 0, 1, 2);
    Body->addLayout(Right, 1);
    L->addLayout(Body, 1);
    OkCancel(this, L);

    // The signals are connected after the shape rows exist, so creating those rows does not reach
    // ShapesChanged. Filling the list and selecting the first row come last, when the handlers are
    // ready.
    connect(FItems, &QListWidget::currentRowChanged, this, [this] { ShowItem(); });
    // textEdited fires for typing but not for setText, so ShowItem can fill the field without
    // writing back into the item. Typing with no row selected changes nothing.
    connect(FID, &QLineEdit::textEdited, this, [this](const QString& T) {
        if (const int i = FItems->currentRow(); i >= 0 && i < FList->Count())
            FList->GetItem(i)->SetID(T.toStdString());
    });
    connect(FName, &QLineEdit::textEdited, this, [this](const QString& T) {
        if (const int i = FItems->currentRow(); i >= 0 && i < FList->Count()) {
            FList->GetItem(i)->SetDisplayName(T.toStdString());
            // The list shows display names, so the row text is changed along with the item;
            // rebuilding the list here would lose the current row.
            FItems->item(i)->setText(T);
        }
    });
    connect(FShapes, &QListWidget::itemChanged, this, [this] { ShapesChanged(); });
    connect(Button("btnAdd"), &QPushButton::clicked, this, [this] { AddItem(); });
    connect(Button("btnDelete"), &QPushButton::clicked, this, [this] { DeleteItem(); });
    connect(Button("btnUp"), &QPushButton::clicked, this, [this] { MoveItem(-1); });
    connect(Button("btnDown"), &QPushButton::clicked, this, [this] { MoveItem(1); });
    connect(Check, &QPushButton::clicked, this, [this] {
        // The check is run against the library's stored purpose list, not against the copy being
        // edited here.
        TfrmCheckPurpose D(this, FLibrary);
        RunPaperDialog(&D);
    });
    FillItems();
    Select(0);
}

// Defined here because the header only declares TPurposeList, and the unique_ptr needs the
// complete type to delete it.
TfrmEditPurpose::~TfrmEditPurpose() = default;

QPushButton* TfrmEditPurpose::Button(const char* Name) const {
    return findChild<QPushButton*>(Name);
}

// Rebuilds the rows from FList so that row i always shows item i. FUpdating holds back ShowItem
// while clearing moves the current row. The selection is lost, so callers follow with Select.
void TfrmEditPurpose::FillItems() {
    FUpdating = true;
    FItems->clear();
    for (int i = 0; i < FList->Count(); ++i) FItems->addItem(U(FList->GetItem(i)->DisplayName()));
    FUpdating = false;
}

// Selects the nearest valid row and shows it. The empty list needs its own branch, since clamp
// would get an upper bound of -1 below its lower bound of 0. ShowItem is called directly as well,
// because setCurrentRow sends no signal when the row is already current.
void TfrmEditPurpose::Select(int Index) {
    if (FList->Count() == 0) {
        FItems->setCurrentRow(-1);
        ShowItem();
        return;
    }
    FItems->setCurrentRow(std::clamp(Index, 0, FList->Count() - 1));
    ShowItem();
}

void TfrmEditPurpose::ShowItem() {
    if (FUpdating) return;
    const int i = FItems->currentRow();
    const TPurposeInfo* Item = i >= 0 && i < FList->Count() ? FList->GetItem(i) : nullptr;
    // Each setCheckState below sends itemChanged. Without the flag, ShapesChanged would store a
    // half-filled set of boxes in the item while it is still being shown.
    FUpdating = true;
    FID->setText(Item ? U(Item->ID()) : QString());
    FName->setText(Item ? U(Item->DisplayName()) : QString());
    const TFaceShapes Mask = Item ? Item->ShapeMask() : TFaceShapes();
    // An empty mask means no restriction and shows as every shape checked. A mask with only shape
    // 2 checks row 2 and unchecks the rest.
    for (int s = 0; s < FShapes->count(); ++s)
        FShapes->item(s)->setCheckState(Mask.Empty() || Mask.Contains(TFaceShape(s)) ? Qt::Checked
                                                                                     : Qt::Unchecked);
    FUpdating = false;
}

// Stores the boxes in the current item after the user changes one. The loop is bounded by both the
// array and the number of rows, and entries without a row stay false.
void TfrmEditPurpose::ShapesChanged() {
    if (FUpdating) return;
    const int i = FItems->currentRow();
    if (i < 0 || i >= FList->Count()) return;
    bool Checked[6] = {};
    for (int s = 0; s < 6 && s < FShapes->count(); ++s)
        Checked[s] = FShapes->item(s)->checkState() == Qt::Checked;
    FList->GetItem(i)->SetShapeMask(TPaperEditRules::MaskFromChecks(Checked));
}

// The rules supply both an unused ID and the number for the display name; an empty ID means none
// was found and nothing is added. The name must be set before FillItems, which copies it into the
// row.
void TfrmEditPurpose::AddItem() {
    int Number = 0;
    const std::string ID = TPaperEditRules::NewPurposeID(FList.get(), Number);
    if (ID.empty()) return;
    auto* Item = static_cast<TPurposeInfo*>(FList->Add());
    Item->SetID(ID);
    Item->SetDisplayName("新規用途" + std::to_string(Number));
    FillItems();
    Select(FList->Count() - 1);
}

void TfrmEditPurpose::DeleteItem() {
    const int i = FItems->currentRow();
    if (i < 0 || i >= FList->Count()) return;
    FList->Delete(i);
    FillItems();
    // Keeps the selection at the same place, or on the new last row when the last one went. Of
    // three items, deleting row 2 selects min(2, 1) = 1. Deleting the only item passes -1, which
    // Select handles as an empty list.
    Select(std::min(i, FList->Count() - 1));
}

void TfrmEditPurpose::MoveItem(int Delta) {
    const int i = FItems->currentRow(), j = i + Delta;
    // The test of i is not covered by that of j: with no selection, i is -1 and moving down gives
    // j = 0, a valid row.
    if (i < 0 || j < 0 || j >= FList->Count()) return;
    FList->GetItem(i)->SetIndex(j);
    FillItems();
    Select(j);
}

// ---- the frame --------------------------------------------------------------------------------------

TframePaperSelectExFunc::TframePaperSelectExFunc(QWidget* Parent) : QWidget(Parent) {
    setObjectName("framePaperSelectExFunc");
    auto* L = new QHBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    FButton = new QPushButton(U("拡張機能..."), this);
    FButton->setObjectName("btnExFunc");
    FButton->setAutoDefault(false);
    L->addWidget(FButton);
    FMenu = new QMenu(this);
    FMenu->setObjectName("PopupMenu1");
    // One row of the command table: object name, caption and the method to call. The order of the
    // table is the order in the menu.
    struct TItem {
        const char *Name, *Caption;
        void (TframePaperSelectExFunc::*Command)();
    };
    const TItem Items[] = {
        {"pupUpdateInfo", "更新情報(&U)...", &TframePaperSelectExFunc::UpdateInfo},
        {"pupMerge", "用紙情報のマージ(&M)...", &TframePaperSelectExFunc::MergePapers},
        {"pupReadOnly", "全てをシステム用紙に(&R)...", &TframePaperSelectExFunc::SetAllSystemPaper},
        {"pupEditGroup", "グループ編集(&G)...", &TframePaperSelectExFunc::EditGroup},
        {"pupEditMaker", "用紙メーカー編集(&M)..", &TframePaperSelectExFunc::EditMaker},
        {"pupPurpose", "用途IDの編集(&P)...", &TframePaperSelectExFunc::EditPurpose},
        {"pupChangeOrder", "用紙順の変更(&O)...", &TframePaperSelectExFunc::ChangeOrder},
        {"pupDelPaperPurpose", "すべての用紙用途の削除(&A)...", &TframePaperSelectExFunc::DelAllPurpose},
        {"pupAssignPurpose", "用途情報の最適化", &TframePaperSelectExFunc::OptimumPurpose},
        {"pupSaveGroup", "グループ名の出力", &TframePaperSelectExFunc::SaveGroupList},
    };
    for (const TItem& I : Items) {
        QAction* A = FMenu->addAction(QString::fromUtf8(I.Caption));
        A->setObjectName(I.Name);
        connect(A, &QAction::triggered, this, [this, Command = I.Command] { (this->*Command)(); });
    }
    // popup takes screen coordinates, hence the mapping of the button's top right corner, and
    // returns at once instead of waiting for a choice.
    connect(FButton, &QPushButton::clicked, this,
            [this] { FMenu->popup(FButton->mapToGlobal(FButton->rect().topRight())); });
}

void TframePaperSelectExFunc::Reset() {
    // Calling an empty std::function throws, so a frame without a reset action has to be caught
    // here.
    if (OnReset) OnReset();
}

void TframePaperSelectExFunc::UpdateInfo() {
    if (!FLibrary) return;
    TPaperUpdate* Stamp = FLibrary->GetUpdateInfo();
    TfrmPaperUpdateInfo D(this, Stamp->PPRNo, Stamp->LastUpdate);
    if (RunPaperDialog(&D) != QDialog::Accepted) return;
    TPaperUpdate New(nullptr);
    New.PPRNo = D.PPRNo();
    New.LastUpdate = D.LastUpdate();
    FLibrary->WriteUpdateInfo(&New);
}

void TframePaperSelectExFunc::MergePapers() {
    if (!FLibrary) return;
    const std::string File = TPaperDialogHooks::ChooseFile()(this, "用紙情報ファイルの選択",
                                                             "ppr(*.ppr)|*.ppr|All Files|*.*", "ppr", false);
    if (File.empty()) return;
    // If the macro cannot be expanded, the name stays empty and the command goes on, instead of
    // letting the exception leave the menu handler.
    std::string SystemFile;
    try {
        SystemFile = ExpandMacros("$(SystemPaperInfo)");
    } catch (const std::exception&) {
        SystemFile.clear();
    }
    if (TPaperEditRules::SameFile(File, SystemFile)) {
        AppInform("このファイルは、現在の保存先です");
        return;
    }
    // A file that does not read as a paper library changes nothing: the merge reads everything
    // from the source before the library changes.
    try {
        TPapersV2 Source(File, true);
        // Both extra sections have to be registered on the source before MergeFrom reads it.
        // "ExtraInfos" is the same section name that DelAllPurpose uses.
        Source.AddExtraInfo(std::make_unique<TExInfoBase>("ExtraInfos"));
        Source.AddExtraInfo(std::make_unique<TImageInfoBase>("PaperImages"));
        FLibrary->MergeFrom(&Source, {});
    } catch (const std::exception& E) {
        AppInform(E.what());
        return;
    }
    Reset();
}

void TframePaperSelectExFunc::SetAllSystemPaper() {
    if (!FLibrary) return;
    if (AppConfirm("すべての用紙をシステム用紙にします")) {
        // The copies are gathered before the first store, so the index loop never runs over a
        // library that StorePaper is changing. Papers already read-only are skipped. Copies owns
        // the papers throughout; StorePaper receives a plain pointer.
        std::vector<std::unique_ptr<TPaperInfo>> Copies;
        for (int i = 0; i < FLibrary->GetCount(); ++i)
            if (!FLibrary->GetPaper(i)->ReadOnly()) Copies.push_back(ClonePaper(FLibrary->GetPaper(i)));
        for (auto& Copy : Copies) {
            Copy->SetReadOnly(true);
            FLibrary->StorePaper(Copy.get());
        }
    }
    Reset();
}

std::vector<std::string> TframePaperSelectExFunc::GroupList() const {
    TStringList Groups;
    if (FLibrary) {
        // The stored list is copied first, so the names found in the papers are added to the local
        // list and not to the library's own.
        Groups.Assign(FLibrary->GetGroupList());
        FLibrary->GetGroupNames(&Groups);
    }
    return StringLines(Groups);
}

void TframePaperSelectExFunc::EditGroup() {
    if (!FLibrary) return;
    TfrmStringsEditor D(this, "frmEditPaperGroup", "グループ名");
    D.setObjectName("frmEditPaperGroup");
    D.SetLines(GroupList());
    if (RunPaperDialog(&D) != QDialog::Accepted) return;
    // The editor started from the combined list, so OK also stores those groups that until now
    // existed only in papers.
    pemtrix::SetLines(FLibrary->GetGroupList(), D.GetLines());
    Reset();
}

void TframePaperSelectExFunc::EditMaker() {
    if (!FLibrary) return;
    TStringList Makers, Purposes;
    // The call fills both lists; only the makers are used here.
    CollectPaperMakersAndPurposes(FLibrary, &Makers, &Purposes);
    TfrmStringsEditor D(this, "frmEditPaperMaker", "メーカー名");
    D.setObjectName("frmEditPaperMaker");
    D.SetLines(StringLines(Makers));
    if (RunPaperDialog(&D) != QDialog::Accepted) return;
    pemtrix::SetLines(FLibrary->GetCompanyList(), D.GetLines());
    Reset();
}

void TframePaperSelectExFunc::EditPurpose() {
    if (!FLibrary) return;
    TfrmEditPurpose D(this, FLibrary);
    // D owns the edited list, and it is destroyed with D at the end of this method.
    if (RunPaperDialog(&D) == QDialog::Accepted) FLibrary->SetPurposeList(D.List());
    Reset();
}

void TframePaperSelectExFunc::ChangeOrder() {
    if (!FLibrary) return;
    // The names in their present order serve twice: as the starting text of the editor and as the
    // reference that the edited lines are checked against.
    std::vector<std::string> Names;
    for (int i = 0; i < FLibrary->GetCount(); ++i) Names.push_back(FLibrary->GetPaper(i)->PaperName());
    TfrmStringsEditor D(this, "文字列の編集", "");
    D.setObjectName("frmStringsEditor");
    D.SetLines(Names);
    if (RunPaperDialog(&D) != QDialog::Accepted) return;
    std::vector<std::string> Order;
    // Only the library's names, each once, renumber the papers; anything else changes nothing.
    if (!TPaperEditRules::PaperOrder(D.GetLines(), Names, Order)) {
        AppInform("Bad paper name");
        return;
    }
    TStringList List;
    pemtrix::SetLines(&List, Order);
    FLibrary->ChangeOrder(&List);
    Reset();
}

void TframePaperSelectExFunc::DelAllPurpose() {
    // Without a library the test ends before the question is asked.
    if (!FLibrary || !AppConfirm("すべての用紙用途を削除します")) return;
    for (int i = 0; i < FLibrary->GetCount(); ++i) {
        auto Info = FLibrary->GetExtraPaperInfo("ExtraInfos", FLibrary->GetPaper(i)->PaperName());
        // Papers whose extra information is absent or of another type are left alone. The purpose
        // cleared here belongs to the extra record, not to the faces, whose FacePurpose stays. The
        // changed record takes effect through the explicit store.
        if (auto* Ex = dynamic_cast<TExPaperInfo*>(Info.get())) {
            Ex->Purpose.clear();
            FLibrary->SetExtraPaperInfo("ExtraInfos", Ex);
        }
    }
}

void TframePaperSelectExFunc::OptimumPurpose() {
    if (!FLibrary || !AppConfirm("用途を最適化します")) return;
    // As in SetAllSystemPaper, everything is cloned before anything is stored. Each copy gets the
    // library's purpose list before it goes back under its own name.
    std::vector<std::unique_ptr<TPaperInfo>> Copies;
    for (int i = 0; i < FLibrary->GetCount(); ++i) Copies.push_back(ClonePaper(FLibrary->GetPaper(i)));
    for (auto& Copy : Copies) {
        Copy->SetPurposeList(FLibrary->PurposeList());
        FLibrary->StorePaper(Copy.get());
    }
    Reset();
}

void TframePaperSelectExFunc::SaveGroupList() {
    if (!FLibrary) return;
    const std::string File =
        TPaperDialogHooks::ChooseFile()(this, "", "テキスト(*.txt)|*.txt|All Files|*.*", "txt", true);
    if (File.empty()) return;
    QByteArray Bytes;
    // Each name ends with a line break, the last one too: A and B give the four bytes "A\nB\n".
    // The file is not opened in text mode, so the bytes go out as built, in UTF-8.
    for (const std::string& G : GroupList()) Bytes += QByteArray::fromStdString(G) + "\n";
    QFile F(U(File));
    // A failed open and a short write end in the same message; write returns -1 or a smaller count
    // when it cannot take all bytes.
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) || F.write(Bytes) != Bytes.size())
        AppInform(F.errorString().toStdString());
}

} // namespace pemtrix
