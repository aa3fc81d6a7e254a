/*
 * Runs the three-step editor for a paper: name and sheet size, kind of layout, then the label
 * faces. TfrmEditPaper10 is the first step and the controller. It owns working copies of a matrix
 * paper, a free paper and the extra and image entries, with FIsMatrix telling which paper is
 * current. Setup must fill them first; Next then checks the page, hides it and lets RunPages show
 * the other dialogs, whose result codes decide where to go. Finish applies and checks the first
 * page once more before accepting, and a cancelled page rejects the whole edit.
 */
#include "ui/FEditPaper.h"

#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "papers/UPaperEditRules.h"
#include "papers/UPaperSelectRules.h"
#include "papers/UPaperSelectUtil.h"
#include "papers/UPaperSite.h"
#include "papers/UPapers.h"
#include "platform/controls/ButtonKinds.h"
#include "ui/FEditPaperFaces.h"
#include "ui/FMain.h"
#include "ui/UPaperDialogs.h"
#include "ui/UPaperPreview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pemtrix {

namespace {

QString U(const std::string& Text) {
    return QString::fromStdString(Text);
}

QPushButton* PageButton(QWidget* Parent, QHBoxLayout* Row, const char* Name, const char* Caption) {
    auto* B = new QPushButton(QString::fromUtf8(Caption), Parent);
    // The object name is the key by which the Button methods find it, so both must match.
    B->setObjectName(Name);
    // Without this a focused button would take over the Enter key from the one marked as default.
    B->setAutoDefault(false);
    Row->addWidget(B);
    return B;
}

} // namespace

// ---- the layout page ------------------------------------------------------------------------------

TfrmEditPaper20::TfrmEditPaper20(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmEditPaper20");
    setWindowTitle(U("用紙の編集・登録-2/3-ラベルのレイアウト"));
    auto* Main = new QVBoxLayout(this);
    auto* Grid = new QGridLayout;
    auto* Buttons = new QButtonGroup(this);
    auto* Radios = new QButtonGroup(this);
    // Holds references to the member pointers, so assigning through a row in the loop sets the
    // members themselves.
    struct TRow {
        QToolButton*& Button;
        QRadioButton*& Radio;
        const char *ButtonName, *RadioName, *Picture, *Caption, *Explanation;
    };
    const TRow Rows[] = {
        {FMatrixButton, FMatrixRadio, "btnMatrix", "rbMatrix", "BTNMATRIXPAPER", "繰り返しラベル(&M)",
         "2×3(6面)のように同じ大きさのラベルが規則正しく並んでいる用紙"},
        {FFreeButton, FFreeRadio, "btnFree", "rbFree", "BTNFREEPAPER", "フリーラベル(&R)",
         "大きさの異なるラベルが不規則に並んでいる用紙"},
    };
    int Row = 0;
    for (const TRow& R : Rows) {
        R.Button = new QToolButton(this);
        R.Button->setObjectName(R.ButtonName);
        R.Button->setCheckable(true);
        R.Button->setAutoRaise(true);
        const QPixmap Glyph = ResourcePictureCell(R.Picture, 4, 1, 0);
        if (!Glyph.isNull()) {
            R.Button->setIcon(QIcon(Glyph));
            R.Button->setIconSize(Glyph.size());
        }
        Buttons->addButton(R.Button);
        R.Radio = new QRadioButton(QString::fromUtf8(R.Caption), this);
        R.Radio->setObjectName(R.RadioName);
        R.Radio->setToolTip(U("ラベルの種類を選択して下さい"));
        Radios->addButton(R.Radio);
        auto* Explanation = new QLabel(QString::fromUtf8(R.Explanation), this);
        Explanation->setWordWrap(true);
        Grid->addWidget(R.Button, Row, 0, 2, 1);
        Grid->addWidget(R.Radio, Row, 1);
        Grid->addWidget(Explanation, Row + 1, 1);
        // The lambdas outlive the local table, so they capture plain pointer copies and not the
        // row.
        QToolButton* B = R.Button;
        QRadioButton* Radio = R.Radio;
        // Button and radio switch each other on. The pair cannot loop, because checking something
        // already checked sends no toggled signal, and the two groups switch off the other kind.
        connect(B, &QToolButton::toggled, Radio, [Radio](bool On) {
            if (On) Radio->setChecked(true);
        });
        connect(Radio, &QRadioButton::toggled, B, [B](bool On) {
            if (On) B->setChecked(true);
        });
        B->installEventFilter(this);
        Radio->installEventFilter(this);
        // Each kind takes two grid rows, the radio above its explanation with the picture button
        // across both: rows 0 and 1, then 2 and 3.
        Row += 2;
    }
    Buttons->setExclusive(true);
    Main->addLayout(Grid);
    auto* Bottom = new QHBoxLayout;
    Bottom->addStretch();
    // The four buttons differ only in the code they end with: mrCancel, mrNo for back, mrOk for
    // next and mrYesToAll for finish. RunPages steers by these codes.
    connect(PageButton(this, Bottom, "btnCancel", "キャンセル"), &QPushButton::clicked, this,
            [this] { done(mrCancel); });
    connect(PageButton(this, Bottom, "btnBack", "< 戻る(&B)"), &QPushButton::clicked, this,
            [this] { done(mrNo); });
    QPushButton* Next = PageButton(this, Bottom, "btnNext", "次へ >");
    Next->setDefault(true);
    connect(Next, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(PageButton(this, Bottom, "btnFinish", "完了(&F)"), &QPushButton::clicked, this,
            [this] { done(mrYesToAll); });
    Main->addLayout(Bottom);
    // Done after the connections, so that checking the radio also presses its picture button.
    SetIsMatrix(true);
}

// A double click on a picture or radio acts as Next. The first click of the pair has already
// selected the kind, and returning true keeps the second press from reaching the widget.
bool TfrmEditPaper20::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::MouseButtonDblClick) {
        Button("btnNext")->click();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfrmEditPaper20::SetIsMatrix(bool Matrix) {
    (Matrix ? FMatrixRadio : FFreeRadio)->setChecked(true);
}

bool TfrmEditPaper20::IsMatrix() const {
    return FMatrixRadio->isChecked();
}

// Escape and the window's close box arrive here. QDialog would end with its own rejected code, but
// RunPages needs mrCancel to stop: a code it does not know leaves the page number as it is and
// would open the same page again.
void TfrmEditPaper20::reject() {
    done(mrCancel);
}

// Returns null when no button has this name.
QPushButton* TfrmEditPaper20::Button(const char* Name) const {
    return findChild<QPushButton*>(Name);
}

// ---- the first page -------------------------------------------------------------------------------

TfrmEditPaper10::TfrmEditPaper10(QWidget* Parent, const TPrinterForm* Forms)
    : QDialog(Parent), FForms(Forms ? *Forms : TPrinterForm()) {
    // FForms is the dialog's own copy of the sheet list, empty when Forms is null, in which case
    // only the "other" entry is offered.
    setObjectName("frmEditPaper10");
    setWindowTitle(U("用紙の編集・登録-1/3-用紙名の登録"));
    FAdvanced = TfrmMain::AdvancedPaperMode;
    // Both kinds of paper exist from the start, so the layout page can switch between them by
    // changing FIsMatrix alone.
    FMatrix = std::make_unique<TMatrixPaperInfo>(nullptr);
    FFree = std::make_unique<TFreePaperInfo>(nullptr);
    FEx = std::make_unique<TExPaperInfo>(nullptr);
    FImage = std::make_unique<TImagePaperInfo>(nullptr);

    auto* Main = new QVBoxLayout(this);
    FGuide = new QLabel(this);
    FGuide->setObjectName("lblGuide");
    FSource = new QLabel(this);
    FSource->setObjectName("lblSourcePaper");
    Main->addWidget(FGuide);
    Main->addWidget(FSource);
    auto* Body = new QHBoxLayout;
    auto* Form = new QGridLayout;
    int Row = 0;
    // Adds one labelled line to the form and moves Row on. The label is returned so that the
    // purpose label can be hidden along with its box.
    auto Add = [&](const char* Caption, QWidget* W) {
        auto* L = new QLabel(QString::fromUtf8(Caption), this);
        L->setBuddy(W);
        Form->addWidget(L, Row, 0);
        Form->addWidget(W, Row, 1);
        ++Row;
        return L;
    };
    FName = new QLineEdit(this);
    FName->setObjectName("edtPaperName");
    FName->setToolTip(U("登録する用紙名を入力して下さい"));
    Add("用紙名(&N)", FName);
    FGroups = new QComboBox(this);
    FGroups->setObjectName("cmbPaperGroup");
    FGroups->setEditable(true);
    // Typed text is not added to the list, so the entry has to be read with currentText and not
    // through the selected item. The maker and purpose boxes work the same way.
    FGroups->setInsertPolicy(QComboBox::NoInsert);
    FGroups->setMaxVisibleItems(20);
    FGroups->setToolTip(U("新しいｸﾞﾙｰﾌﾟ名を入力すると追加します"));
    Add("用途(&U)", FGroups);
    FMakers = new QComboBox(this);
    FMakers->setObjectName("cmbMaker");
    FMakers->setEditable(true);
    FMakers->setInsertPolicy(QComboBox::NoInsert);
    FMakers->setToolTip(U("新しいグループ名を入力すると追加します"));
    Add("メーカー名(&M)", FMakers);
    FSheets = new QComboBox(this);
    FSheets->setObjectName("cmbPaper");
    FSheets->setToolTip(U("ラベルシートの台紙のサイズを指定します"));
    Add("台紙(&P)", FSheets);
    FWidth = PaperNumberField(this, "edtPaperWidth", 500, 10000);
    FHeight = PaperNumberField(this, "edtPaperHeight", 500, 10000);
    Add("幅(&W)", FieldEdit(FWidth));
    Add("高さ(&H)", FieldEdit(FHeight));
    FReadOnly = new QCheckBox("ReadOnly", this);
    FReadOnly->setObjectName("cbReadOnly");
    Form->addWidget(FReadOnly, Row++, 1);
    FPurposes = new QComboBox(this);
    FPurposes->setObjectName("cmbPurpose");
    FPurposes->setEditable(true);
    FPurposes->setInsertPolicy(QComboBox::NoInsert);
    FPurposeLabel = Add("用途(&U)", FPurposes);
    Body->addLayout(Form, 1);
    QWidget* Panel = nullptr;
    FPreview = CreatePaperPreview(this, 200, 240, &Panel);
    FPreviewPanel = Panel;
    Body->addWidget(Panel, 1);
    Main->addLayout(Body, 1);

    auto* Bottom = new QHBoxLayout;
    Bottom->addStretch();
    connect(PageButton(this, Bottom, "btnCancel", "キャンセル"), &QPushButton::clicked, this,
            [this] { reject(); });
    QPushButton* NextButton = PageButton(this, Bottom, "btnNext", "次へ >");
    NextButton->setDefault(true);
    connect(NextButton, &QPushButton::clicked, this, [this] { Next(); });
    connect(PageButton(this, Bottom, "btnFinish", "完了(&F)"), &QPushButton::clicked, this,
            [this] { Finish(); });
    Main->addLayout(Bottom);

    OnFieldChange(FWidth, [this] { SizeChanged(true); });
    OnFieldChange(FHeight, [this] { SizeChanged(false); });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // SelectSheetOfSize can move the selection without running SheetChosen.
    connect(FSheets, qOverload<int>(&QComboBox::activated), this, [this](int i) { SheetChosen(i); });
    // Outside the advanced mode these are hidden but still created, because Setup and ApplyPage
    // use them in both modes.
    for (QWidget* W : {static_cast<QWidget*>(FReadOnly), static_cast<QWidget*>(FPurposeLabel),
                       static_cast<QWidget*>(FPurposes)})
        W->setVisible(FAdvanced);
}

// The fields and the preview are child widgets and live on until the base class is destroyed,
// after the papers owned here. The callbacks capture this and the preview points to a working
// paper, so both links are cut first.
TfrmEditPaper10::~TfrmEditPaper10() {
    OnFieldChange(FWidth, nullptr);
    OnFieldChange(FHeight, nullptr);
    FPreview->SetPaperInfo(nullptr);
}

// The paper being edited. The answer changes with FIsMatrix, so a pointer kept across the layout
// page may refer to the other kind.
TPaperInfo* TfrmEditPaper10::Working() const {
    return FIsMatrix ? static_cast<TPaperInfo*>(FMatrix.get()) : FFree.get();
}

TPaperInfo* TfrmEditPaper10::GetPaper() const {
    return Working();
}

QLineEdit* TfrmEditPaper10::PaperWidth() const {
    return FieldEdit(FWidth);
}

QLineEdit* TfrmEditPaper10::PaperHeight() const {
    return FieldEdit(FHeight);
}

QPushButton* TfrmEditPaper10::Button(const char* Name) const {
    return findChild<QPushButton*>(Name);
}

void TfrmEditPaper10::Setup(const TPaperInfo* Paper, TPapersV2* Library, bool IsNew) {
    FLibrary = Library;
    FIsNew = IsNew;
    // Keeps SizeChanged from writing back to the paper while the fields are being filled one after
    // the other.
    FUpdating = true;
    TStringList Groups;
    if (Library) Library->GetGroupNames(&Groups);
    FGroups->clear();
    for (const std::string& G : StringLines(Groups)) FGroups->addItem(U(G));

    // A source that is not a matrix paper, null included, is handled as a free paper.
    FIsMatrix = dynamic_cast<const TMatrixPaperInfo*>(Paper) != nullptr;
    if (Paper) Working()->Assign(const_cast<TPaperInfo*>(Paper));
    FSheets->clear();
    for (int i = 0; i < FForms.Count(); ++i) FSheets->addItem(U(FForms.Items(i).Name));
    // The "other" entry sits behind the known sheets, at index FForms.Count(). SelectSheetOfSize
    // falls back to it and SheetChosen ignores it.
    FSheets->addItem(U("その他"));
    TPaperInfo* W = Working();
    W->SetReadOnly(FAdvanced);
    // Reset before the width and height are read into the fields below.
    W->SetLandscape(false);

    const std::string Source = Paper ? Paper->PaperName() : std::string();
    if (IsNew) {
        // A new paper is offered a name for which the library finds no entry; with no library, no
        // name counts as taken. An existing paper keeps its name in a read-only field with the
        // window's colour.
        FName->setText(U(TPaperSelectRules::NewUserPaperName(
            [Library](const std::string& Name) { return Library && Library->IndexOfPaper(Name) >= 0; })));
    } else {
        FName->setText(U(Source));
        FName->setReadOnly(true);
        QPalette P = FName->palette();
        P.setColor(QPalette::Base, palette().color(QPalette::Window));
        FName->setPalette(P);
    }
    FGroups->setCurrentText(U(W->GroupName()));
    SetFieldValue(FWidth, W->Width());
    SetFieldValue(FHeight, W->Height());
    SelectSheetOfSize();
    FReadOnly->setChecked(W->ReadOnly());

    // The extra information of the source paper, or empty entries.
    FEx = std::make_unique<TExPaperInfo>(nullptr);
    FImage = std::make_unique<TImagePaperInfo>(nullptr);
    if (Library && Paper) {
        // The extra entries are looked up under the source paper's name, not under the new name
        // shown in the field. An entry that is missing or of another type leaves the empty one in
        // place.
        if (auto E = Library->GetExtraPaperInfo("ExtraInfos", Source))
            if (auto* Ex = dynamic_cast<TExPaperInfo*>(E.get())) FEx->Assign(Ex);
        if (auto I = Library->GetExtraPaperInfo("PaperImages", Source))
            if (auto* Im = dynamic_cast<TImagePaperInfo*>(I.get())) FImage->Assign(Im);
    }
    // Renamed after the copying, so that the entries carry the name in the field whatever Assign
    // brought along.
    FEx->SetPaperName(FName->text().toStdString());
    FImage->SetPaperName(FName->text().toStdString());

    TStringList Makers, Purposes;
    if (Library) CollectPaperMakersAndPurposes(Library, &Makers, &Purposes);
    std::vector<std::string> SortedMakers = StringLines(Makers);
    // Makers whose names compare as equal keep the order in which they were collected.
    std::stable_sort(
        SortedMakers.begin(), SortedMakers.end(),
        [](const std::string& A, const std::string& B) { return TPaperSelectRules::CompareText(A, B) < 0; });
    FMakers->clear();
    for (const std::string& M : SortedMakers) FMakers->addItem(U(M));
    FPurposes->clear();
    for (const std::string& Purpose : StringLines(Purposes))
        if (!Purpose.empty()) FPurposes->addItem(U(Purpose));
    FPurposes->setCurrentText(U(FEx->Purpose));
    FMakers->setCurrentText(U(FEx->Company.empty() ? std::string(kUnsetCaption) : FEx->Company));

    FGuide->setText(U(FillPattern("%s用紙", IsNew ? "元にする" : "編集する")));
    FSource->setText(U(FillPattern("[%s]", Source)));
    // Cleared only when all controls are filled; from here on edits reach the working paper.
    FUpdating = false;
    ShowPreview();
}

void TfrmEditPaper10::ShowPreview() {
    FPreview->SetPaperInfo(Working());
    if (FAdvanced) ShowPaperImageObjects(FPreview, Working(), FImage.get());
}

void TfrmEditPaper10::SelectSheetOfSize() {
    // Saves the flag and puts it back, since Setup calls this with the flag already set and must
    // still find it set afterwards.
    const bool Was = FUpdating;
    FUpdating = true;
    const int i = FForms.FindPaperFormBySize(Working()->Width(), Working()->Height());
    // With 5 known sheets the box has 6 entries, so a size that matches none selects index 5, the
    // "other" entry.
    FSheets->setCurrentIndex(i >= 0 ? i : FSheets->count() - 1);
    FUpdating = Was;
}

void TfrmEditPaper10::SizeChanged(bool Width) {
    TExSpinEdit* Field = Width ? FWidth : FHeight;
    // While a field holds invalid input the paper keeps its last valid size, and neither the sheet
    // box nor the preview changes.
    if (FUpdating || !FieldValid(Field)) return;
    if (Width)
        Working()->SetWidth(FieldValue(Field));
    else
        Working()->SetHeight(FieldValue(Field));
    SelectSheetOfSize();
    ShowPreview();
}

void TfrmEditPaper10::SheetChosen(int Index) {
    if (FUpdating || Index < 0 || Index >= FForms.Count()) return;
    const TPrinterFormItem& Form = FForms.Items(Index);
    // Setting the width alone would run SizeChanged with the new width and the old height, and so
    // look up a sheet for a mixed size. The flag suppresses that, which is why both sizes are also
    // written to the paper directly.
    FUpdating = true;
    SetFieldValue(FWidth, Form.Width);
    SetFieldValue(FHeight, Form.Height);
    Working()->SetWidth(Form.Width);
    Working()->SetHeight(Form.Height);
    FUpdating = false;
    ShowPreview();
}

// Copies the page into the current paper, the extra entry and the image entry. Next and Finish
// call it before ValidatePage, so refused values are written too and replaced by the next call. An
// invalid width or height is skipped and the old size stays.
void TfrmEditPaper10::ApplyPage() {
    TPaperInfo* W = Working();
    const std::string Name = FName->text().toStdString();
    W->SetPaperName(Name);
    W->SetGroupName(FGroups->currentText().toStdString());
    if (FieldValid(FWidth)) W->SetWidth(FieldValue(FWidth));
    if (FieldValid(FHeight)) W->SetHeight(FieldValue(FHeight));
    W->SetReadOnly(FReadOnly->isChecked());
    FEx->SetPaperName(Name);
    FEx->Company = FMakers->currentText().toStdString();
    // Outside the advanced mode the purpose box is hidden and the stored purpose stays.
    FEx->Purpose =
        TPaperEditRules::AppliedPurpose(FAdvanced, FPurposes->currentText().toStdString(), FEx->Purpose);
    FImage->SetPaperName(Name);
    // The other kind gets the same common values, because the layout page may make it the current
    // paper. The stored sizes are copied together with the landscape flag.
    TPaperInfo* Other = FIsMatrix ? static_cast<TPaperInfo*>(FFree.get()) : FMatrix.get();
    Other->SetReadOnly(W->ReadOnly());
    Other->SetLandscape(W->Landscape());
    Other->SetPaperName(Name);
    Other->SetGroupName(W->GroupName());
    Other->SetWidth(W->StoredWidth());
    Other->SetHeight(W->StoredHeight());
}

// Reports the first problem only, in the order name, maker, group, then a name already in the
// library. The last test applies to new papers, since an existing one is found under its own name.
bool TfrmEditPaper10::ValidatePage() {
    const char* Message = nullptr;
    if (FName->text().isEmpty())
        Message = "用紙名を入力してください";
    else if (FMakers->currentText().isEmpty())
        Message = "メーカー名を入力してください";
    else if (FGroups->currentText().isEmpty())
        Message = "用紙の用途を入力してください";
    else if (FIsNew && FLibrary && FLibrary->IndexOfPaper(FName->text().toStdString()) >= 0)
        Message = "この用紙名は、すでに登録されています";
    if (!Message) return true;
    AppInform(Message);
    return false;
}

// Also called by RunPages while this page is hidden. When a check fails the page is shown again,
// so that the user can correct the entry. Applying again writes the first page's values over what
// the face page delivered.
void TfrmEditPaper10::Finish() {
    ApplyPage();
    if (!ValidatePage()) {
        if (!isVisible()) show();
        return;
    }
    accept();
}

void TfrmEditPaper10::Next() {
    ApplyPage();
    if (!ValidatePage()) return;
    hide();
    RunPages();
}

// Next hides this dialog while the other pages run, and QDialog's own exec returns as soon as the
// dialog is hidden. ExecUntilDone is used in its place.
int TfrmEditPaper10::exec() {
    return ExecUntilDone(this);
}

void TfrmEditPaper10::RunPages() {
    // Starts as if a page 0 had been confirmed, so the first round opens page 1. From there OK
    // leads to page 2 for a matrix paper and to page 3 for a free one. Back leads from 2 or 3 to
    // 1, and from 1 to 0.
    int Page = 0, Last = mrOk;
    for (;;) {
        if (Last == mrOk)
            Page = Page == 1 && !FIsMatrix ? 3 : Page + 1;
        else if (Last == mrNo)
            Page = Page == 3 ? 1 : Page - 1;
        else if (Last == mrCancel || Last == mrYesToAll)
            break;
        // Page 0 is this dialog itself: going back from the layout page shows it again and leaves
        // the loop, with the edit still open.
        if (Page <= 0) {
            show();
            return;
        }
        if (Page == 1) {
            TfrmEditPaper20 Layout(this);
            Layout.SetIsMatrix(FIsMatrix);
            Last = RunPaperDialog(&Layout);
            if (Last == mrOk) FIsMatrix = Layout.IsMatrix();
            continue;
        }
        const std::string Sheet = FSheets->currentText().toStdString();
        const std::string Purpose = FPurposes->currentText().toStdString();
        if (Page == 2) {
            TfrmEditPaper30 Faces(this);
            Faces.SetAdvanced(FAdvanced);
            Faces.Setup(FMatrix.get(), FLibrary);
            Faces.SetImagePaper(FImage.get());
            Faces.SetCaptions(FMatrix->PaperName(), Sheet, Purpose);
            Last = RunPaperDialog(&Faces);
            // The face page is a local object, so its paper and image must be copied out before
            // the block ends. That happens for finish alone; going back or cancelling copies
            // nothing into the working paper.
            if (Last == mrYesToAll) {
                FMatrix->Assign(Faces.GetPaper());
                FImage->Assign(Faces.GetImagePaper());
            }
        } else {
            // The same steps as for the matrix page, with the free paper as source and target.
            TfrmEditPaper40 Faces(this);
            Faces.SetAdvanced(FAdvanced);
            Faces.Setup(FFree.get(), FLibrary);
            Faces.SetImagePaper(FImage.get());
            Faces.SetCaptions(FFree->PaperName(), Sheet, Purpose);
            Last = RunPaperDialog(&Faces);
            if (Last == mrYesToAll) {
                FFree->Assign(Faces.GetPaper());
                FImage->Assign(Faces.GetImagePaper());
            }
        }
    }
    // The loop is left only by finish or cancel, so anything other than finish rejects the hidden
    // first page and ends its exec.
    if (Last == mrYesToAll)
        Finish();
    else
        reject();
}

} // namespace pemtrix
