/*
 * Builds the last wizard page in two kinds, one for a grid of equal faces and one for free faces,
 * on a shared base that holds the fields, the preview site, the pattern and the closing checks.
 * Each page edits its own copy of the paper, taken in Setup. On the grid page a field change goes
 * straight into that copy, and the faces are painted from it. On the free page the faces live as
 * objects on the preview site and are written back into the copy by PrepareFinish. Both pages use
 * FUpdating to keep changes made by the code from being taken for the user's input.
 */
#include "ui/FEditPaperFaces.h"

#include "document/UAction.h"
#include "document/UDrawSite.h"
#include "document/UGhost.h"
#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "framework/UCoordUtil.h"
#include "papers/UPaperEditRules.h"
#include "papers/UPaperSite.h"
#include "papers/UPapers.h"
#include "platform/controls/ButtonKinds.h"
#include "platform/graphics/Canvas.h"
#include "ui/UMainRules.h"
#include "ui/UPaperDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace pemtrix {

namespace {

QString U(const std::string& Text) {
    return QString::fromStdString(Text);
}

// The captions come as one comma text; entry i belongs to the shape whose enumeration value is i,
// which is how FillShapes looks them up.
std::vector<std::string> ShapeCaptions() {
    TStringList L;
    L.SetCommaText(TFaceInfo::GetShapeCaptions());
    std::vector<std::string> Out;
    for (int i = 0; i < L.Count(); ++i) Out.push_back(L.Strings(i));
    return Out;
}

// The preview's panel lays its site out again at every resize.
class TPreviewPanel : public QWidget {
public:
    using QWidget::QWidget;
    // May be empty, which the resize handler checks. BuildPage sets it before the site exists, so
    // what it calls must cope with a half-built page.
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* E) override {
        QWidget::resizeEvent(E);
        if (OnResize) OnResize();
    }
};

} // namespace

// ---- what both pages share ------------------------------------------------------------------------

TFacePage::TFacePage(QWidget* Parent) : QDialog(Parent) {}

// The site is a child of the preview panel, and Qt deletes child widgets after this destructor has
// run. The handlers capture the page, so they are taken off first; otherwise a late paint or mouse
// event could call into a page that is already gone. FSite is null if BuildPage was not run.
TFacePage::~TFacePage() {
    if (FSite) {
        FSite->OnPaint = nullptr;
        FSite->OnMouseDown = nullptr;
        FSite->OnMouseUp = nullptr;
    }
}

// Must run first in a page's constructor: AddField needs FFields and its grid, and the pages hook
// their handlers to the two combo boxes and the site made here.
void TFacePage::BuildPage(const char* Title) {
    setWindowTitle(QString::fromUtf8(Title));
    auto* Main = new QVBoxLayout(this);
    auto* Body = new QHBoxLayout;
    FFields = new QWidget(this);
    auto* Grid = new QGridLayout(FFields);
    Grid->setContentsMargins(0, 0, 0, 0);
    auto* PurposeLabel = new QLabel(U("用途(&U)"), FFields);
    Grid->addWidget(PurposeLabel, 0, 0);
    FPurposes = new QComboBox(FFields);
    PurposeLabel->setBuddy(FPurposes);
    FPurposes->setObjectName("cmbFacePurpose");
    FPurposes->setToolTip(U("ラベル面の用途を選んで下さい"));
    Grid->addWidget(FPurposes, 0, 1);
    auto* ShapeLabel = new QLabel(U("形状(&T)"), FFields);
    Grid->addWidget(ShapeLabel, 1, 0);
    FShapes = new QComboBox(FFields);
    ShapeLabel->setBuddy(FShapes);
    FShapes->setObjectName("cmbFaceShape");
    FShapes->setToolTip(U("ラベル面の形状を指定してください"));
    Grid->addWidget(FShapes, 1, 1);
    Body->addWidget(FFields);

    auto* Right = new QVBoxLayout;
    FPaperCaption = new QLabel(this);
    FPaperCaption->setObjectName("lblPaperName");
    FSheetCaption = new QLabel(this);
    FSheetCaption->setObjectName("lblSheetName");
    FPurposeCaption = new QLabel(this);
    FPurposeCaption->setObjectName("lblPurpose");
    FPurposeCaption->hide();
    for (QLabel* L : {FPaperCaption, FSheetCaption, FPurposeCaption}) Right->addWidget(L);
    auto* Panel = new TPreviewPanel(this);
    Panel->setObjectName("pnlPreview");
    Panel->setMinimumSize(260, 300);
    Panel->setAutoFillBackground(true);
    QPalette P = Panel->palette();
    P.setColor(QPalette::Window, QColor(0xB4, 0xB4, 0xB4));
    Panel->setPalette(P);
    // Resizes that come before Setup do no harm, since LayoutPreview returns while there is no
    // paper or no site.
    Panel->OnResize = [this] { LayoutPreview(); };
    FPanel = Panel;
    FSite = new TDrawSite(nullptr, Panel);
    FSite->setObjectName("DrawSite1");
    // With 254 units to the inch one logical unit is a tenth of a millimetre, so a size of 2100 is
    // 210 mm.
    FSite->Scaler()->SetUnitDPI(254);
    FSite->SetBorder(false);
    Right->addWidget(Panel, 1);
    Body->addLayout(Right, 1);
    Main->addLayout(Body, 1);

    auto* Buttons = new QHBoxLayout;
    for (auto [Name, Caption] : {std::pair{"btnAddPattern", "用紙柄の追加"},
                                 {"btnDelPattern", "用紙柄の削除"},
                                 {"btnCancel", "キャンセル"},
                                 {"btnBack", "< 戻る(&B)"},
                                 {"btnNext", "次へ >"},
                                 {"btnFinish", "完了(&F)"}}) {
        auto* B = new QPushButton(QString::fromUtf8(Caption), this);
        // The object name is the key by which Button finds the control again, here and for
        // callers, so a renamed button must be renamed in each lookup too.
        B->setObjectName(Name);
        // Qt would otherwise make a focused button the default one; with this off, Enter stays
        // with btnFinish, which is made the default below.
        B->setAutoDefault(false);
        Buttons->addWidget(B);
        if (std::string(Name) == "btnAddPattern") Buttons->addStretch();
    }
    Button("btnAddPattern")->hide();
    Button("btnDelPattern")->hide();
    Button("btnNext")->hide();
    Button("btnNext")->setEnabled(false);
    Button("btnFinish")->setDefault(true);
    // The result code tells the caller how the page was left: mrCancel for cancel, mrNo for back,
    // and mrYesToAll from Finish once the faces are accepted.
    connect(Button("btnCancel"), &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Button("btnBack"), &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(Button("btnFinish"), &QPushButton::clicked, this, [this] { Finish(); });
    connect(Button("btnAddPattern"), &QPushButton::clicked, this, [this] { AddPattern(); });
    connect(Button("btnDelPattern"), &QPushButton::clicked, this, [this] { DeletePattern(); });
    Main->addLayout(Buttons);
    // From here on FImage holds an object, possibly an empty one; later changes replace it as a
    // whole. AddPattern and DeletePattern rely on that when they read its paper name.
    FImage = std::make_unique<TImagePaperInfo>(nullptr);
}

// Adds a captioned number field below the rows already in the grid. The purpose and the shape take
// rows 0 and 1, so the first field lands in row 2. The label and editor go into FFieldRows and the
// name into FFieldNames at the same index; the two lists must grow together, because Spin and
// ShowShapeFields match them by position.
TExSpinEdit* TFacePage::AddField(const char* Name, const char* Caption, int Min, int Max, int Ratio) {
    auto* Grid = static_cast<QGridLayout*>(FFields->layout());
    const int Row = Grid->rowCount();
    auto* L = new QLabel(QString::fromUtf8(Caption), FFields);
    TExSpinEdit* E = PaperNumberField(FFields, Name, Min, Max, Ratio);
    // The buddy makes the caption's & shortcut move the focus to the editor.
    L->setBuddy(FieldEdit(E));
    Grid->addWidget(L, Row, 0);
    Grid->addWidget(FieldEdit(E), Row, 1);
    FFieldRows.emplace_back(L, E);
    FFieldNames.push_back(Name);
    return E;
}

QPushButton* TFacePage::Button(const char* Name) const {
    return findChild<QPushButton*>(Name);
}

QLineEdit* TFacePage::Field(const char* Name) const {
    TExSpinEdit* E = Spin(Name);
    return E ? FieldEdit(E) : nullptr;
}

// Gives null for a name that was not added with AddField; Field passes that null on.
TExSpinEdit* TFacePage::Spin(const char* Name) const {
    for (size_t i = 0; i < FFieldNames.size(); ++i)
        if (FFieldNames[i] == Name) return FFieldRows[i].second;
    return nullptr;
}

// Call this before SetImagePaper: the pattern is drawn there just when the advanced mode is
// already on, and nothing is redrawn here.
void TFacePage::SetAdvanced(bool Advanced) {
    FAdvanced = Advanced;
    Button("btnAddPattern")->setVisible(Advanced);
    Button("btnDelPattern")->setVisible(Advanced);
    FPurposeCaption->setVisible(Advanced);
}

// Replaces the pattern by a copy of Info, or by an empty one when Info is null. Run it after
// Setup, since the pattern's objects are placed with the help of the page's paper.
void TFacePage::SetImagePaper(const TImagePaperInfo* Info) {
    FImage = std::make_unique<TImagePaperInfo>(nullptr);
    if (Info) FImage->Assign(const_cast<TImagePaperInfo*>(Info));
    if (FAdvanced) ShowPatternObjects();
}

void TFacePage::SetCaptions(const std::string& PaperName, const std::string& SheetName,
                            const std::string& Purpose) {
    FPaperCaption->setText(U(FillPattern("用紙名：%s", PaperName)));
    FSheetCaption->setText(U(FillPattern("台紙：%s", SheetName)));
    FPurposeCaption->setText(U(FillPattern("用途：%s", Purpose)));
}

void TFacePage::FillPurposes(const std::string& PurposeID) {
    // The flag is put back to its former value rather than to false, so a caller that is itself in
    // the middle of an update stays guarded.
    const bool Was = FUpdating;
    FUpdating = true;
    FPurposes->clear();
    if (TPurposeList* List = FLibrary ? FLibrary->PurposeList() : nullptr) {
        TStringList Names;
        List->AddDisplayNamesTo(&Names);
        for (int i = 0; i < Names.Count(); ++i) FPurposes->addItem(U(Names.Strings(i)));
        FPurposes->setCurrentIndex(List->IndexOfID(PurposeID));
    }
    FUpdating = Was;
}

// Offers the shapes the purpose allows and keeps the given shape if it is among them, else takes
// the first row. The chosen shape can therefore differ from Keep, and a caller that stores the
// shape has to read ChosenShape afterwards. Without a library or with an unknown purpose the mask
// stays as constructed.
void TFacePage::FillShapes(const std::string& PurposeID, TFaceShape Keep) {
    const bool Was = FUpdating;
    FUpdating = true;
    TFaceShapes Mask;
    if (TPurposeList* List = FLibrary ? FLibrary->PurposeList() : nullptr)
        if (const int i = List->IndexOfID(PurposeID); i >= 0) Mask = List->GetItem(i)->ShapeMask();
    const std::vector<std::string> Captions = ShapeCaptions();
    FShapes->clear();
    for (TFaceShape S : TPaperEditRules::OfferedShapes(Mask)) {
        const size_t k = static_cast<size_t>(S);
        // The enumeration value is stored with the row because rows are left out and the row
        // number says nothing about the shape. If the values 0 and 3 are offered they sit in rows
        // 0 and 1, so looking up 3 gives row 1, while looking up 2 gives -1, which becomes row 0.
        FShapes->addItem(U(k < Captions.size() ? Captions[k] : std::string()), static_cast<int>(S));
    }
    FShapes->setCurrentIndex(std::max(0, FShapes->findData(static_cast<int>(Keep))));
    ShowShapeFields(ChosenShape());
    FUpdating = Was;
}

TFaceShape TFacePage::ChosenShape() const {
    const QVariant V = FShapes->currentData();
    // An empty list or no chosen row gives no data, and the shape falls back to the rectangle.
    return V.isValid() ? static_cast<TFaceShape>(V.toInt()) : fsRect;
}

std::string TFacePage::ChosenPurposeID() const {
    TPurposeList* List = FLibrary ? FLibrary->PurposeList() : nullptr;
    const int i = FPurposes->currentIndex();
    // Takes the combo box's row as the index into the purpose list, so FillPurposes must keep the
    // rows in the list's order. No library or no chosen row gives an empty ID.
    return List && i >= 0 && i < List->Count() ? List->GetItem(i)->ID() : std::string();
}

// Hides the fields that mean nothing for the shape. Their values stay and are still read by the
// free page's FieldChanged, so switching the shape back brings the former size into view again.
void TFacePage::ShowShapeFields(TFaceShape Shape) {
    for (size_t i = 0; i < FFieldRows.size(); ++i) {
        bool Shown = true;
        if (FFieldNames[i] == "edtCutCenter") Shown = TPaperEditRules::ShowsCentreHole(Shape);
        if (FFieldNames[i] == "edtRoundSize") Shown = TPaperEditRules::ShowsCornerRound(Shape);
        FFieldRows[i].first->setVisible(Shown);
        FieldEdit(FFieldRows[i].second)->setVisible(Shown);
    }
}

// Fits the sheet into the panel and repaints. Called after Setup, at each resize of the panel and
// after a field change on the grid page.
void TFacePage::LayoutPreview() {
    const TPaperInfo* Paper = GetPaperInfo();
    if (!Paper || !FSite) return;
    FSite->SetLogSize(Paper->Width(), Paper->Height());
    const QRect Area = FPanel->rect().adjusted(2, 2, -2, -2);
    // The right and bottom are built from the width and height because QRect's own right() is one
    // less than left plus width. A panel of 260 by 300 gives 2, 2, 258, 298.
    const TRect Client{Area.left(), Area.top(), Area.left() + Area.width(), Area.top() + Area.height()};
    // A sheet or a panel without an area has no usable scale; the site then keeps its former scale
    // and place.
    if (Paper->Width() > 0 && Paper->Height() > 0 && Area.width() > 0 && Area.height() > 0) {
        FSite->Scaler()->SetScale(FSite->FitScale(FSite->GetPaintCanvas(), Client, true, true));
        const TRect Fitted = FitRectCentered(TRect{0, 0, Paper->Width(), Paper->Height()}, Client);
        FSite->setGeometry(Fitted.Left, Fitted.Top, Fitted.Width(), Fitted.Height());
    }
    FSite->Invalidate();
}

// Rebuilds the pattern on the preview from FImage. Outside the advanced mode the old objects are
// removed and none are added.
void TFacePage::ShowPatternObjects() {
    // The pattern's objects are the site's objects that are not faces.
    for (int i = FSite->DrawObjectCount() - 1; i >= 0; --i) {
        TDrawObject* O = FSite->DrawObjects(i);
        if (dynamic_cast<TLOFace*>(O)) continue;
        FSite->RemoveDrawObject(O);
        delete O;
    }
    if (FAdvanced && FImage && GetPaperInfo()) ShowPaperImageObjects(FSite, GetPaperInfo(), FImage.get());
    FSite->Invalidate();
}

void TFacePage::AddPattern() {
    const std::string Filter =
        TMainRules::DocumentFilter(ExpandMacros("$(OpenDataFilter)"), ApplicationTitle());
    const std::string File = TPaperDialogHooks::ChooseFile()(this, "", Filter, "qvd", false);
    // An empty name means that no file was chosen, and the pattern stays.
    if (File.empty()) return;
    // Built aside, so that a document that does not read leaves the pattern as it was.
    auto Built = std::make_unique<TImagePaperInfo>(nullptr);
    try {
        BuildImagePaperFromDocument(File, Built.get());
    } catch (const std::exception& E) {
        AppInform(E.what());
        return;
    }
    // The pattern keeps the name of the paper it belongs to, whatever the document brought with
    // it.
    Built->SetPaperName(FImage->PaperName());
    FImage = std::move(Built);
    // Must come before the drawing: the free page brings its paper's faces up to date here, and
    // the pattern is placed from that paper.
    PatternChanged();
    ShowPatternObjects();
}

void TFacePage::DeletePattern() {
    const std::string Name = FImage->PaperName();
    FImage = std::make_unique<TImagePaperInfo>(nullptr);
    FImage->SetPaperName(Name);
    ShowPatternObjects();
}

// Escape and the window's close button come through here in Qt. Its own version would end with
// Rejected, which is 0; this one gives the same result as the cancel button.
void TFacePage::reject() {
    done(mrCancel);
}

// Checks the faces and closes the page if they pass. A face outside the sheet is refused outright;
// for other findings the user may answer yes and go on.
void TFacePage::Finish() {
    // The check reads the paper, and on the free page the paper's faces lag behind the objects
    // until this call.
    PrepareFinish();
    bool Outside = false;
    int Face = -1;
    const std::string Message = TPaperEditRules::CheckFaces(GetPaperInfo(), Outside, Face);
    if (!Message.empty()) {
        // PrepareFinish writes the faces in object order, so the index from the check also names
        // the object on the free page. An index of -1 is ignored by that page's SelectFace.
        SelectFace(Face);
        if (Outside) {
            AppInform(Message);
            return;
        }
        if (AppMessageBox(Message, {bkYes, bkNo}, 0, 1) != mrYes) return;
    }
    done(mrYesToAll);
}

// ---- the grid page ------------------------------------------------------------------------------

TfrmEditPaper30::TfrmEditPaper30(QWidget* Parent) : TFacePage(Parent) {
    setObjectName("frmEditPaper30");
    BuildPage("用紙の編集・登録-3/3-ラベル情報の登録(繰り返しラベル)");
    // The counts are given the ratio 1, so the field shows the stored number as it is; the sizes
    // below use the ratio set as the default in the declaration.
    AddField("edtCountX", "横(&Z)", 1, 99, 1);
    AddField("edtCountY", "縦(&V)", 1, 99, 1);
    AddField("edtFaceWidth", "ラベルの幅(&I)", 30, 10000);
    AddField("edtFaceHeight", "ラベルの高さ(&E)", 30, 10000);
    AddField("edtMargin", "塗足し(&Y)", 0, 10000);
    AddField("edtLeft", "用紙の左端から(&L)", 0, 10000);
    AddField("edtTop", "用紙の上端から(&S)", 0, 10000);
    AddField("edtRightMargin", "ラベルの左右間隔(&R)", 0, 10000);
    AddField("edtBottomMargin", "ラベルの上下間隔(&M)", 0, 10000);
    AddField("edtCutCenter", "内円のサイズ(&C)", 100, 1000);
    AddField("edtRoundSize", "角丸のサイズ(&F)", 0, 1000);
    for (size_t i = 0; i < FFieldRows.size(); ++i) {
        const std::string Name = FFieldNames[i];
        TExSpinEdit* E = FFieldRows[i].second;
        // The name is captured by value because the handler outlives this loop.
        OnFieldChange(E, [this, E, Name] { FieldChanged(E, Name); });
    }
    connect(FPurposes, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (FUpdating || !FPaper) return;
        FPaper->FacePurpose = ChosenPurposeID();
        FillShapes(FPaper->FacePurpose, FPaper->FaceShape);
        // FillShapes may have dropped the former shape, so the one now chosen is stored. The shape
        // handler does not do it, being held off by FUpdating during the fill.
        FPaper->FaceShape = ChosenShape();
        FSite->Invalidate();
    });
    connect(FShapes, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (FUpdating || !FPaper) return;
        FPaper->FaceShape = ChosenShape();
        ShowShapeFields(FPaper->FaceShape);
        FSite->Invalidate();
    });
    // The grid's faces are no objects on the site but are painted afresh from the paper, so a
    // change needs just a repaint.
    FSite->OnPaint = [this](TObject*) { PaintFaces(); };
}

// Works on a copy, so the caller's paper stays as it was whatever the user does. The page must be
// set up before its values count: the handlers ignore changes while FPaper is null.
void TfrmEditPaper30::Setup(const TMatrixPaperInfo* Paper, TPapersV2* Library) {
    FLibrary = Library;
    FPaper = std::make_unique<TMatrixPaperInfo>(nullptr);
    if (Paper) FPaper->Assign(const_cast<TMatrixPaperInfo*>(Paper));
    FPaper->SetLandscape(false);
    // A paper without faces starts with the default grid, so the fields and the preview have
    // something to show.
    if (FPaper->GetFaceCount() == 0) TPaperEditRules::MakeDefaultGrid(FPaper.get());
    FillPurposes(FPaper->FacePurpose);
    FillShapes(FPaper->FacePurpose, FPaper->FaceShape);
    FPaper->FaceShape = ChosenShape();
    ShowValues();
    FImage->SetPaperName(FPaper->PaperName());
    LayoutPreview();
}

// Must not be called inside another update, as it ends by setting FUpdating to false.
void TfrmEditPaper30::ShowValues() {
    FUpdating = true;
    const TMatrixPaperInfo& P = *FPaper;
    for (auto [Name, Value] : {std::pair{"edtCountX", P.FaceCountX},
                               {"edtCountY", P.FaceCountY},
                               {"edtFaceWidth", P.FaceWidth},
                               {"edtFaceHeight", P.FaceHeight},
                               {"edtMargin", P.FaceMargin},
                               {"edtLeft", P.LeftOffset},
                               {"edtTop", P.TopOffset},
                               {"edtRightMargin", P.RightMargin},
                               {"edtBottomMargin", P.BottomMargin},
                               {"edtCutCenter", P.CutCenter},
                               {"edtRoundSize", P.RoundSize}})
        SetFieldValue(Spin(Name), Value);
    FUpdating = false;
}

// Writes one field into the member of the paper it stands for. Text that is not a valid value is
// passed over, so the paper keeps its last valid number while the user is still typing.
void TfrmEditPaper30::FieldChanged(TExSpinEdit* E, const std::string& Name) {
    if (FUpdating || !FPaper || !FieldValid(E)) return;
    const int V = FieldValue(E);
    TMatrixPaperInfo& P = *FPaper;
    int* Target = Name == "edtCountX"         ? &P.FaceCountX
                  : Name == "edtCountY"       ? &P.FaceCountY
                  : Name == "edtFaceWidth"    ? &P.FaceWidth
                  : Name == "edtFaceHeight"   ? &P.FaceHeight
                  : Name == "edtMargin"       ? &P.FaceMargin
                  : Name == "edtLeft"         ? &P.LeftOffset
                  : Name == "edtTop"          ? &P.TopOffset
                  : Name == "edtRightMargin"  ? &P.RightMargin
                  : Name == "edtBottomMargin" ? &P.BottomMargin
                  : Name == "edtCutCenter"    ? &P.CutCenter
                  : Name == "edtRoundSize"    ? &P.RoundSize
                                              : nullptr;
    if (!Target) return;
    *Target = V;
    LayoutPreview();
}

void TfrmEditPaper30::PaintFaces() {
    if (!FPaper) return;
    TCanvas* C = FSite->GetPaintCanvas();
    if (!C) return;
    // One object serves the whole loop and is filled anew for each face.
    TFaceInfo Info;
    for (int i = 0; i < FPaper->GetFaceCount(); ++i) {
        GetFaceInfo(FPaper.get(), i, Info);
        C->Brush()->SetStyle(TBrushStyle::bsClear);
        C->Pen()->SetColor(clBlack);
        C->Pen()->SetWidth(0);
        // Set again for each face because the edge drawn at the end of the round leaves the pen
        // dotted. The print outline is solid and the face's edge dotted.
        C->Pen()->SetStyle(TPenStyle::psSolid);
        Info.DrawPrintOutline(C, false, false);
        C->Pen()->SetStyle(TPenStyle::psDot);
        Info.DrawFaceEdge(C, false);
    }
}

// ---- the free-faces page -------------------------------------------------------------------------

TfrmEditPaper40::TfrmEditPaper40(QWidget* Parent) : TFacePage(Parent) {
    setObjectName("frmEditPaper40");
    // Moving faces here is no edit of a document: nothing goes to the undo list meanwhile.
    FWasRecording = UndoList().Recording();
    // The undo list is shared with the rest of the program, so the former state is kept in
    // FWasRecording and put back by the destructor, rather than simply switched on.
    UndoList().SetRecording(false);
    BuildPage("用紙の編集・登録-3/3-ラベル情報の登録(フリーラベル)");
    AddField("edtLeft", "用紙の左端から(&L)", 0, 10000);
    AddField("edtTop", "用紙の上端から(&S)", 0, 10000);
    AddField("edtFaceWidth", "ラベルの幅(&I)", 30, 10000);
    AddField("edtFaceHeight", "ラベルの高さ(&E)", 30, 10000);
    AddField("edtMargin", "塗足し(&Y)", 0, 10000);
    AddField("edtCutCenter", "内円のサイズ(&C)", 100, 1000);
    AddField("edtRoundSize", "角丸のサイズ(&F)", 0, 1000);
    FUpdating = true;
    SetFieldValue(Spin("edtCutCenter"), 410);
    SetFieldValue(Spin("edtRoundSize"), 100);
    FUpdating = false;
    for (auto& Row : FFieldRows) OnFieldChange(Row.second, [this] { FieldChanged(); });
    auto* Grid = static_cast<QGridLayout*>(FFields->layout());
    const int Row = Grid->rowCount();
    auto* Add = new QPushButton(U("ラベル追加(&A)"), FFields);
    Add->setObjectName("btnAddFace");
    auto* Del = new QPushButton(U("ラベル削除(&D)"), FFields);
    Del->setObjectName("btnDeleteFace");
    for (QPushButton* B : {Add, Del}) B->setAutoDefault(false);
    Grid->addWidget(Add, Row, 0);
    Grid->addWidget(Del, Row, 1);
    FNoMove = new QCheckBox(U("マウス移動禁止"), FFields);
    FNoMove->setObjectName("cbNoMouseMove");
    Grid->addWidget(FNoMove, Row + 1, 0, 1, 2);
    Grid->addWidget(new QLabel(U("ラベルの選択・移動"), FFields), Row + 2, 0, 1, 2);
    // The room the fields leave goes below them, so the caption stays with the mouse check.
    Grid->setRowStretch(Row + 3, 1);
    connect(Add, &QPushButton::clicked, this, [this] { AddFace(); });
    connect(Del, &QPushButton::clicked, this, [this] { DeleteFace(); });
    connect(FPurposes, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (FUpdating) return;
        // The shape chosen so far is handed in to be kept if the new purpose allows it.
        // FieldChanged then stores purpose and shape in the face together.
        FillShapes(ChosenPurposeID(), ChosenShape());
        FieldChanged();
    });
    connect(FShapes, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (FUpdating) return;
        ShowShapeFields(ChosenShape());
        FieldChanged();
    });
    FSite->OnMouseDown = [this](TObject*, Qt::MouseButton, TShiftState, int, int) {
        // Cancels the ghosts the press has put up, so with the check on a face can be chosen with
        // the mouse without being dragged along.
        if (FNoMove->isChecked() && GhostList().Count() > 0) GhostList().Cancel();
    };
    FSite->OnMouseUp = [this](TObject*, Qt::MouseButton, TShiftState, int, int) { DragEnded(); };
}

TfrmEditPaper40::~TfrmEditPaper40() {
    UndoList().SetRecording(FWasRecording);
}

// The buttons, Finish and reject all end here. The ghost list is shared, so a drag still under way
// is cancelled before the page closes and its site goes away.
void TfrmEditPaper40::done(int Result) {
    if (GhostList().Count() > 0) GhostList().Cancel();
    TFacePage::done(Result);
}

// Copies the paper, makes sure it has at least one face and turns its faces into objects on the
// site. The selection comes last because it needs those objects.
void TfrmEditPaper40::Setup(const TFreePaperInfo* Paper, TPapersV2* Library) {
    FLibrary = Library;
    FPaper = std::make_unique<TFreePaperInfo>(nullptr);
    if (Paper) FPaper->Assign(const_cast<TFreePaperInfo*>(Paper));
    FPaper->SetLandscape(false);
    FillPurposes("");
    if (FPaper->GetFaceCount() == 0)
        FPaper->Faces()->AddFace()->SetRect(TPaperEditRules::DefaultFreeFace(FPaper.get()));
    CreateFaceObjects(FSite, FPaper.get(), true, nullptr, true);
    FImage->SetPaperName(FPaper->PaperName());
    LayoutPreview();
    SelectFace(0);
}

int TfrmEditPaper40::FaceCount() const {
    return CountFaceObjects(FSite);
}

TLOFace* TfrmEditPaper40::Face(int Index) const {
    return GetFaceObject(FSite, Index);
}

// Makes a face the current one and shows its values. An index out of range is ignored and leaves
// the current face as it is.
void TfrmEditPaper40::SelectFace(int Index) {
    if (Index < 0 || Index >= FaceCount()) return;
    FCurrent = Index;
    FSite->SelectAll(false);
    SelectFaceObject(FSite, Index);
    if (TLOFace* F = Face(Index)) F->SetSelected(true);
    FSite->UpdatePivots();
    ShowFace();
}

void TfrmEditPaper40::ShowFace() {
    TLOFace* F = Face(FCurrent);
    if (!F) return;
    const TFaceInfo& Info = F->FaceInfo();
    // FieldChanged reads all the fields at once. Without the guard, a change reported after the
    // first field was set would write the former face's remaining values into this one.
    FUpdating = true;
    SetFieldValue(Spin("edtLeft"), Info.FaceRect.Left);
    SetFieldValue(Spin("edtTop"), Info.FaceRect.Top);
    SetFieldValue(Spin("edtFaceWidth"), Info.FaceRect.Width());
    SetFieldValue(Spin("edtFaceHeight"), Info.FaceRect.Height());
    SetFieldValue(Spin("edtMargin"), Info.FaceMargin);
    SetFieldValue(Spin("edtCutCenter"), Info.CutCenter);
    SetFieldValue(Spin("edtRoundSize"), Info.RoundSize);
    FUpdating = false;
    FillPurposes(Info.FacePurpose);
    FillShapes(Info.FacePurpose, Info.FaceShape);
}

// Gathers all the fields into the current face's object; the paper itself is not touched until
// PrepareFinish. It starts from a copy of the face's information, so whatever has no field here is
// carried over.
void TfrmEditPaper40::FieldChanged() {
    if (FUpdating) return;
    TLOFace* F = Face(FCurrent);
    if (!F) return;
    TFaceInfo Info;
    Info.Assign(const_cast<TFaceInfo*>(&F->FaceInfo()));
    // A field whose text is not a valid value keeps the face's own value.
    auto Take = [this](const char* Name, int Current) {
        TExSpinEdit* E = Spin(Name);
        return FieldValid(E) ? FieldValue(E) : Current;
    };
    const int L = Take("edtLeft", Info.FaceRect.Left), T = Take("edtTop", Info.FaceRect.Top);
    const int W = Take("edtFaceWidth", Info.FaceRect.Width()),
              H = Take("edtFaceHeight", Info.FaceRect.Height());
    // The edges follow from position and size, so a new left moves the face without resizing it.
    // Left 100 with width 500 ends at 600; changing left to 150 ends it at 650.
    Info.FaceRect = TRect{L, T, L + W, T + H};
    Info.FaceMargin = Take("edtMargin", Info.FaceMargin);
    Info.FaceShape = ChosenShape();
    Info.FacePurpose = ChosenPurposeID();
    Info.CutCenter = Take("edtCutCenter", Info.CutCenter);
    Info.RoundSize = Take("edtRoundSize", Info.RoundSize);
    F->SetFaceInfo(Info);
    // The pivots are brought up to date with the face's new rectangle.
    FSite->UpdatePivots();
    FSite->Invalidate();
}

// Runs at each release of a mouse button on the site, after a plain click as well as a drag, and
// makes the selected face the current one. If no face is selected, the current face and the fields
// stay.
void TfrmEditPaper40::DragEnded() {
    TLOFace* F = nullptr;
    TDOList Selected;
    FSite->GetDrawObjects(Selected, true);
    // The pattern's objects share the site, so the cast passes over whatever is not a face and the
    // first face found wins.
    for (int i = 0; i < Selected.Count() && !F; ++i) F = dynamic_cast<TLOFace*>(Selected.Items(i));
    if (!F) F = GetSelectedFaceObject(FSite);
    if (!F) return;
    FCurrent = FaceObjectIndex(F);
    ShowFace();
}

TLOFace* TfrmEditPaper40::NewFace(const TRect& Rect) {
    auto* F = new TLOFace(FSite);
    F->SetSingleSelect(true);
    F->Editable = true;
    TFaceInfo Info;
    Info.FaceRect = Rect;
    F->SetFaceInfo(Info);
    FSite->AddDrawObject(F);
    return F;
}

void TfrmEditPaper40::AddFace() {
    FSite->SelectAll(false);
    NewFace(TPaperEditRules::DefaultFreeFace(FPaper.get()));
    // Takes the new face to have the highest index, having been added to the site last.
    SelectFace(FaceCount() - 1);
}

void TfrmEditPaper40::DeleteFace() {
    // The last face cannot be deleted, so a free paper keeps at least one.
    if (FaceCount() < 2) return;
    TLOFace* F = Face(FCurrent);
    if (!F) return;
    // The pivots go first, so that none is left for the face about to be deleted.
    FSite->FreePivots();
    FSite->RemoveDrawObject(F);
    delete F;
    // The face behind moves into the freed index. With three faces, deleting index 2 leaves two
    // and selects 1; deleting index 0 selects 0 again, which is now the former second face.
    SelectFace(std::min(FCurrent, FaceCount() - 1));
}

// Rebuilds the paper's face list from the objects on the site, in their order. Clearing first
// makes it fit for repeated calls, which happen when a pattern is added and again at each try to
// finish.
void TfrmEditPaper40::PrepareFinish() {
    TFaces* Faces = FPaper->Faces();
    Faces->Clear();
    for (int i = 0; i < FaceCount(); ++i) Faces->AddFace()->AssignFaceInfo(Face(i)->FaceInfo());
}

void TfrmEditPaper40::PatternChanged() {
    // The pattern is placed on the faces as they stand now.
    PrepareFinish();
}

} // namespace pemtrix
