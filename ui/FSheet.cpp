/*
 * Shows a document's label sheet as a zoomable page, with one tab per sheet, and lets the user
 * copy, paste, clear and drag whole label faces. ShowDocument fills the drawing site with the
 * labels' objects and one face object per label; commands change the document and then call
 * Rebuild, or only RefreshTabs when just the tabs need it. The document's current label number is
 * the face that commands act on, and mouse presses and the popup menu keep it in step with the
 * selected face. A drag is tracked by FDragSource and FDropTarget, both -1 when idle. Undo and
 * ghost lists are shared with other code, so they are cleared or cancelled when the view changes.
 */
#include "ui/FSheet.h"

#include "document/UAction.h"
#include "document/UDOFunc.h"
#include "document/UDOInterface.h"
#include "document/UDOList.h"
#include "document/UGhost.h"
#include "document/ULabelData.h"
#include "framework/Mcrstr.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "platform/base/ScopeExit.h"
#include "platform/streaming/Classes.h"
#include "ui/FMain.h"
#include "ui/UPaperDialogs.h"
#include "ui/USheetRules.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pemtrix {

namespace {

constexpr int kShadow = 4; // the page's drop shadow, in pixels

QString Q(const std::string& Text) {
    return QString::fromStdString(Text);
}

// The back of the site inside the scroll box: grey, with the page's shadow.
class TPageBack : public QWidget {
public:
    using QWidget::QWidget;
    // A guarded pointer: it turns null when the site is destroyed, so a late repaint of the back
    // draws no shadow instead of reading a dead widget.
    QPointer<QWidget> Page;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        P.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (Page) P.fillRect(Page->geometry().translated(kShadow, kShadow), QColor(0x40, 0x40, 0x40));
    }
};

} // namespace

// ---- the face of the sheet window -----------------------------------------------------------------

void TLOFaceForSheet::Paint() {
    TCanvas* C = GetPaintCanvas();
    TBrush* B = C->Brush();
    // The face is filled only while it is a drop target: a diagonal cross hatch for a copy, an
    // upright one for a move. Otherwise the brush stays clear and only lines are drawn.
    B->SetStyle(TBrushStyle::bsClear);
    if (DropState == dsCopy || DropState == dsMove) {
        B->SetColor(TColor(0xC0C0C0));
        B->SetStyle(DropState == dsCopy ? TBrushStyle::bsDiagCross : TBrushStyle::bsCross);
    }
    const TColor Line = FaceSelected() ? TColor(0xFF0000) : clBlack;
    TPen* Pen = C->Pen();
    Pen->SetStyle(FaceSelected() ? TPenStyle::psInsideFrame : TPenStyle::psSolid);
    Pen->SetColor(Line);
    int Width = 0;
    if (FaceSelected() && Parent()) {
        // Four device pixels in the canvas's logical units.
        const TPoint A = C->DPtoLP(TPoint{0, 0}), Z = C->DPtoLP(TPoint{4, 0});
        // The difference of two converted points cancels the canvas's origin and leaves a pure
        // length. At 96 DPI, 100% zoom and 254 units per inch, four pixels are about 10 units; at
        // 50% they are about 21. The lower bound of 1 keeps the width from rounding down to 0 at
        // high zoom.
        Width = std::max(1, std::abs(Z.X - A.X));
    }
    Pen->SetWidth(Width);
    FaceInfo().DrawPrintOutline(C, false, false);
    Pen->SetStyle(TPenStyle::psDot);
    Pen->SetWidth(0);
    B->SetStyle(TBrushStyle::bsClear);
    if (FaceInfo().FaceMargin > 0) FaceInfo().DrawFaceEdge(C, false);
    DrawCaption();
}

void TLOFaceForSheet::DblClick() {
    if (OnDoubleClick) OnDoubleClick();
}

TSheetPageDialogs& SheetPageDialogs() {
    static TSheetPageDialogs Dialogs;
    return Dialogs;
}

// ---- the window ----------------------------------------------------------------------------------

const std::string& TfrmSheet::ClipboardType() {
    // Computed once, on first use, so Copy and Paste agree on the format for the whole run even if
    // the application title changes later. Without a title, the name comes from the program's
    // path.
    static const std::string Type = [] {
        std::string Title = ApplicationTitle();
        if (Title.empty())
            Title = TSheetRules::DefaultTitle(QCoreApplication::applicationFilePath().toStdString());
        return TSheetRules::ClipboardType(Title);
    }();
    return Type;
}

// Main may be null: the menus and buttons are then built without the main window's commands.
// Actions come first because the menus look them up by name, and the menus come before the tool
// bar because its drop-down buttons take their pointers.
TfrmSheet::TfrmSheet(TfrmMain* Main, QWidget* Parent) : TMainView(Parent), FMain(Main) {
    setObjectName("frmSheet");
    CreateActions();
    CreateMenus();

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    auto* Bar = new QWidget(this);
    Bar->setObjectName("ToolBar1");
    auto* BarLayout = new QHBoxLayout(Bar);
    BarLayout->setContentsMargins(4, 2, 4, 2);
    auto DropDown = [&](const char* Name, const char* Caption, QMenu* Menu) {
        auto* B = new QToolButton(Bar);
        B->setObjectName(Name);
        B->setText(QString::fromUtf8(Caption));
        B->setMenu(Menu);
        B->setPopupMode(QToolButton::InstantPopup);
        B->setAutoRaise(true);
        BarLayout->addWidget(B);
    };
    DropDown("btnFile", "ファイル(&F)", Main ? Main->popupFile() : nullptr);
    DropDown("btnEdit", "編集(&E)", FEditMenu);
    DropDown("btnSheet", "ラベルシート(&S)", FSheetMenu);
    DropDown("btnView", "表示(&V)", FViewMenu);
    DropDown("btnHelp", "ヘルプ(&H)", Main ? Main->popupHelp() : nullptr);
    BarLayout->addSpacing(12);
    // The main window's commands.
    // Each glyph is the main window's command picture of the button's number (the layout
    // button's is picture 16).
    for (auto [Name, Caption, Command, Glyph] : {std::tuple{"btnNew", "新規", "actNew", 0},
                                                 {"btnOpen", "開く", "actOpen", 1},
                                                 {"btnSave", "保存", "actSave", 2},
                                                 {"btnPrint", "印刷", "actPrint", 3},
                                                 {"btnTemplate", "ﾃﾝﾌﾟﾚｰﾄ", "actTemplate", 4},
                                                 {"btnLayout", "ラベル編集画面", "actLayout", 16}}) {
        auto* B = new QToolButton(Bar);
        B->setObjectName(Name);
        B->setText(QString::fromUtf8(Caption));
        B->setAutoRaise(true);
        // If the picture is not available, the button simply keeps its text.
        if (const QPixmap P = ResourcePictureCell("ILCOMMANDON", 9, 0, Glyph); !P.isNull()) {
            B->setIcon(QIcon(P));
            B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        if (QAction* A = Main ? Main->Action(Command) : nullptr) {
            B->setEnabled(A->isEnabled());
            // The button follows the action's enabled state from here on. The button is the
            // context object of the connection, so the link ends when it is destroyed.
            connect(A, &QAction::changed, B, [B, A] { B->setEnabled(A->isEnabled()); });
            connect(B, &QToolButton::clicked, A, [A] { A->trigger(); });
        }
        BarLayout->addWidget(B);
    }
    BarLayout->addStretch();
    Layout->addWidget(Bar);

    FScroll = new QScrollArea(this);
    FScroll->setObjectName("ScrollBox1");
    FScroll->setWidgetResizable(false);
    auto* Back = new TPageBack;
    Back->setObjectName("PageBack");
    FPage = Back;
    FScroll->setWidget(FPage);
    // The page follows its viewport, which the layout may resize without resizing the view (the
    // sheet tabs take their height) or after the view's own resize (when the window first shows).
    FScroll->viewport()->installEventFilter(this);
    Layout->addWidget(FScroll, 1);

    FTabs = new QTabBar(this);
    FTabs->setObjectName("TabControl1");
    FTabs->setShape(QTabBar::RoundedSouth);
    FTabs->setExpanding(false);
    connect(FTabs, &QTabBar::currentChanged, this, [this](int Index) {
        // RefreshTabs also changes the current tab while it fills the bar; FTabsUpdating keeps
        // those signals from switching sheets and rebuilding in the middle of it. An index outside
        // the sheets, such as -1 for an empty bar, is ignored.
        if (FTabsUpdating || !FDocument || Index < 0 || Index >= FDocument->GetSheetCount()) return;
        FDocument->SetCurrentSheet(Index);
        Rebuild();
    });
    Layout->addWidget(FTabs);

    FSite = new TDrawSite(nullptr, FPage);
    FSite->setObjectName("DrawSite1");
    FSite->SetBorder(false);
    // With 254 units to the inch, one logical unit is a tenth of a millimetre, so a page 210 mm
    // wide is 2100 units. Resize relies on the same number.
    FSite->Scaler()->SetUnitDPI(254);
    Back->Page = FSite;
    FSite->OnMouseDown = [this](TObject*, Qt::MouseButton B, TShiftState S, int X, int Y) {
        SiteMouseDown(B, S, X, Y);
    };
    FSite->OnMouseMove = [this](TObject*, TShiftState S, int X, int Y) { SiteMouseMove(S, X, Y); };
    FSite->OnMouseUp = [this](TObject*, Qt::MouseButton B, TShiftState S, int X, int Y) {
        SiteMouseUp(B, S, X, Y);
    };
    FSite->OnKeyDown = [this](TObject*, int& Key, TShiftState S) { SiteKey(Key, S, true); };
    FSite->OnKeyUp = [this](TObject*, int& Key, TShiftState S) { SiteKey(Key, S, false); };

    FDragSource = FDropTarget = -1;
    UndoList().Clear();
    UndoList().SetRepeatEnabled(false);
    // Comes last because it needs the actions, the scroll area and the site. A stored scale of 0
    // selects automatic zoom.
    SetZoom(SheetViewScale);
}

// The child widgets and actions still exist at this point, so the zoom can be read back. It is
// kept in SheetViewScale, with 0 for automatic, and the next sheet window starts with it.
TfrmSheet::~TfrmSheet() {
    if (GhostList().Count() > 0) GhostList().Cancel();
    UndoList().Clear();
    SheetViewScale = AutoZoom() ? 0 : Scale();
}

// The action becomes a direct child named Name, which is how Action() finds it. Its shortcut works
// only while the focus is in this window or its children; for that the action must also be added
// to the widget.
QAction* TfrmSheet::AddAction(const char* Name, const char* Caption, const QKeySequence& Shortcut) {
    auto* A = new QAction(QString::fromUtf8(Caption), this);
    A->setObjectName(Name);
    if (!Shortcut.isEmpty()) {
        A->setShortcut(Shortcut);
        A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(A);
    return A;
}

QAction* TfrmSheet::Action(const char* Name) const {
    return findChild<QAction*>(Name, Qt::FindDirectChildrenOnly);
}

void TfrmSheet::CreateActions() {
    AddAction("actUndo", "取り消し(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z));
    AddAction("actRedo", "やり直し(&R)", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(AddAction("actCut", "切り取り(&T)", QKeySequence(Qt::CTRL | Qt::Key_X)), &QAction::triggered,
            this, [this] { Cut(); });
    connect(AddAction("actCopy", "コピー(&C)", QKeySequence(Qt::CTRL | Qt::Key_C)), &QAction::triggered, this,
            [this] { Copy(); });
    connect(AddAction("actPaste", "貼り付け(&P)", QKeySequence(Qt::CTRL | Qt::Key_V)), &QAction::triggered,
            this, [this] { Paste(); });
    connect(AddAction("actClear", "クリア(&D)", QKeySequence(Qt::Key_Delete)), &QAction::triggered, this,
            [this] { Clear(); });
    connect(AddAction("actAddSheet", "ラベルシートの追加(&A)"), &QAction::triggered, this,
            [this] { AddSheet(); });
    connect(AddAction("actDeleteSheet", "ラベルシートの削除(&D)..."), &QAction::triggered, this,
            [this] { DeleteSheet(); });
    connect(AddAction("actCopySheet", "ラベルシートの複写(&C)..."), &QAction::triggered, this,
            [this] { CopySheet(); });
    connect(AddAction("actMoveSheet", "ラベルシートの移動(&M)..."), &QAction::triggered, this,
            [this] { MoveSheet(); });
    connect(AddAction("actSheetName", "ラベルシートの名前(&N)..."), &QAction::triggered, this,
            [this] { RenameSheet(); });
    FZoomGroup = new QActionGroup(this);
    // Each step gets an action named after its percentage, for example "actZoom" followed by 50
    // for a step of 50. SetZoom rebuilds that name from the scale to check the right item, so the
    // two must stay in line.
    for (int Step : TSheetRules::ZoomSteps) {
        const std::string Name = "actZoom" + std::to_string(Step);
        QAction* A = AddAction(Name.c_str(), (std::to_string(Step) + "%").c_str());
        A->setCheckable(true);
        FZoomGroup->addAction(A);
        connect(A, &QAction::triggered, this, [this, Step] { SetZoom(Step); });
    }
    QAction* Auto = AddAction("actZoomAuto", "自動(&A)");
    Auto->setCheckable(true);
    FZoomGroup->addAction(Auto);
    connect(Auto, &QAction::triggered, this, [this] { SetZoom(0); });
}

void TfrmSheet::CreateMenus() {
    FEditMenu = new QMenu(this);
    FEditMenu->setObjectName("popupEdit");
    for (const char* Name : {"actUndo", "actRedo"}) FEditMenu->addAction(Action(Name));
    FEditMenu->addSeparator();
    for (const char* Name : {"actCut", "actCopy", "actPaste", "actClear"}) FEditMenu->addAction(Action(Name));
    FSheetMenu = new QMenu(this);
    FSheetMenu->setObjectName("popupSheet");
    for (const char* Name : {"actAddSheet", "actDeleteSheet", "actCopySheet", "actMoveSheet", "actSheetName"})
        FSheetMenu->addAction(Action(Name));
    if (QAction* A = FMain ? FMain->Action("actChangePaper") : nullptr) FSheetMenu->addAction(A);
    FViewMenu = new QMenu(this);
    FViewMenu->setObjectName("popupView");
    // The group returns its actions in the order they were added: the fixed steps first, then the
    // automatic one.
    for (QAction* A : FZoomGroup->actions()) FViewMenu->addAction(A);
    if (FMain) {
        FViewMenu->addSeparator();
        for (const char* Name : {"actSheet", "actLayout"})
            if (QAction* A = FMain->Action(Name)) FViewMenu->addAction(A);
    }
    FFacePopup = new QMenu(this);
    FFacePopup->setObjectName("popupFace");
    for (const char* Name : {"actCut", "actCopy", "actPaste", "actClear"})
        FFacePopup->addAction(Action(Name));
    // These menus refresh the action states just before they open. The face popup has its own
    // handler, because it must first select the face under the pointer.
    for (QMenu* M : {FEditMenu, FSheetMenu})
        connect(M, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    connect(FFacePopup, &QMenu::aboutToShow, this, [this] { FacePopupShowing(); });
}

// ---- state ---------------------------------------------------------------------------------------

int TfrmSheet::Scale() const {
    return FSite ? FSite->Scaler()->Scale() : 100;
}

bool TfrmSheet::AutoZoom() const {
    QAction* A = Action("actZoomAuto");
    return A && A->isChecked();
}

bool TfrmSheet::FaceHasObjects() const {
    return FDocument && FDocument->LabelHasObjects(FDocument->CurrentLabelNo());
}

// Asks only whether the format is present; the content is checked when Paste reads it.
bool TfrmSheet::ClipboardOffersFaces() const {
    const QMimeData* Data = QApplication::clipboard()->mimeData();
    return Data && Data->hasFormat(Q(ClipboardType()));
}

// Runs after a rebuild and before a menu opens, not at each selection or clipboard change. The
// commands therefore test their own conditions again when they are triggered.
void TfrmSheet::UpdateActions() {
    const bool Face = FaceHasObjects();
    for (const char* Name : {"actCut", "actCopy", "actClear"}) Action(Name)->setEnabled(Face);
    Action("actPaste")->setEnabled(FDocument && ClipboardOffersFaces());
    const int Sheets = FDocument ? FDocument->GetSheetCount() : 0;
    const bool Room = FDocument && FDocument->CanAddSheet();
    Action("actAddSheet")->setEnabled(Room);
    Action("actDeleteSheet")->setEnabled(Sheets > 1);
    // The page dialogs are hooks that may be unset; their commands stay disabled until one is
    // installed.
    Action("actCopySheet")->setEnabled(Room && SheetPageDialogs().ChoosePosition);
    Action("actMoveSheet")->setEnabled(Sheets > 1 && SheetPageDialogs().ChoosePosition);
    Action("actSheetName")->setEnabled(FDocument && SheetPageDialogs().EditSheetName);
}

// Returns an empty rectangle when there is no document or paper, or when N is not one of the
// paper's faces.
TRect TfrmSheet::FaceSize(int N) const {
    auto* Paper = FDocument ? dynamic_cast<TPaperInfo*>(FDocument->GetPaperInfo()) : nullptr;
    if (!Paper || N < 0 || N >= Paper->GetFaceCount()) return {0, 0, 0, 0};
    return FaceRectOf(Paper, N);
}

// Gives null for a negative or unknown index, so callers may pass the -1 that stands for no face.
// The loop in ShowDocument also uses that null to stop after the last face.
TLOFaceForSheet* TfrmSheet::FaceObject(int N) const {
    return FSite && N >= 0 ? dynamic_cast<TLOFaceForSheet*>(GetFaceObject(FSite, N)) : nullptr;
}

// Takes widget pixels and converts them to logical units before the hit test. If faces overlap,
// the lowest index wins; -1 means the point is on none.
int TfrmSheet::FaceAt(int X, int Y) const {
    if (!FSite) return -1;
    const TPoint P = FSite->ClientToLog(TPoint{X, Y});
    for (int i = 0; TLOFace* F = GetFaceObject(FSite, i); ++i)
        if (F->HitTest(P)) return i;
    return -1;
}

// ---- building the view ---------------------------------------------------------------------------

void TfrmSheet::Rebuild() {
    ShowDocument(FDocument);
}

// Rebuilds the whole view, also for the document already shown. The drag is dropped and its
// indices reset before the old objects are deleted, since they refer to faces that are about to
// go. Without a document, or with a paper of another kind, the page stays empty.
void TfrmSheet::ShowDocument(TLabelData* Document) {
    UndoList().Clear();
    FDocument = Document;
    if (GhostList().Count() > 0 && GhostList().Dragging()) GhostList().Cancel();
    FDragSource = FDropTarget = -1;
    while (FSite->DrawObjectCount() > 0) delete FSite->DrawObjects(FSite->DrawObjectCount() - 1);
    RefreshTabs();
    auto* Paper = FDocument ? dynamic_cast<TPaperInfo*>(FDocument->GetPaperInfo()) : nullptr;
    if (!Paper) return;
    FSite->SetLogSize(Paper->Width(), Paper->Height());
    auto* ImagePaper = dynamic_cast<TImagePaperInfo*>(FDocument->GetImagePaperInfo());
    for (int i = 0; i < Paper->GetFaceCount(); ++i) {
        TDOList Objects;
        FDocument->LoadLabelObjects(i, Objects, true);
        if (ImagePaper) {
            std::vector<TDrawObject*> Decoration;
            // Ownership passes from the unique pointers to raw ones here, and then to the site
            // together with the label's own objects. That is why this list is not freed, unlike
            // those in Copy, Paste and DropFace.
            for (auto& O : ImagePaper->CopyLabelObjects(i)) Decoration.push_back(O.release());
            // The decoration is turned for landscape paper while its coordinates are still
            // relative to the face, before the shift to the face's place on the sheet below.
            if (Paper->Landscape()) RotateImagePaperObjects(Decoration, Paper, i, true);
            for (TDrawObject* O : Decoration) {
                O->SetLayerGroup(LayerGroupPaper);
                Objects.Add(O);
            }
        }
        const TRect Face = FaceRectOf(Paper, i);
        for (TDrawObject* O : Objects.Vector()) {
            FSite->InsertComponent(O);
            // Labels are stored relative to their own face. On a face whose corner is at 100, 200,
            // an object at 10, 10 moves to 110, 210 on the sheet.
            if (auto* E = GetDOInterface<IDOEncloseBounds>(O)) E->MoveBy(Face.Left, Face.Top);
            // The objects are only a picture of the label here: selecting and dragging apply to
            // the faces as a whole.
            O->SetSelectable(false);
            O->SetEnabled(false);
            FSite->AddDrawObject(O);
        }
    }
    CreateFaceObjects(FSite, Paper, true, TLOFaceForSheet::StaticClass(), false);
    const bool Separate = FDocument->SeparatelyDesign();
    // Faces can be picked only when the labels are designed separately. Otherwise the disabled
    // site takes no mouse input, and FacePopupShowing leaves the selection alone.
    FSite->SetEnabled(Separate);
    if (Separate) SelectFaceObject(FSite, FDocument->CurrentLabelNo());
    for (int i = 0; TLOFaceForSheet* F = FaceObject(i); ++i) {
        // The face objects are new after each rebuild, so their handler and popup menu have to be
        // set again each time.
        F->OnDoubleClick = [this] {
            if (QAction* A = FMain ? FMain->Action("actLayout") : nullptr) A->trigger();
        };
        F->SetPopupMenu(FFacePopup);
    }
    Resize();
    if (FMain)
        if (auto* Bar = FMain->findChild<QStatusBar*>("StatusBar")) {
            Bar->clearMessage();
            for (QLabel* L : Bar->findChildren<QLabel*>()) L->clear();
        }
    FSite->show();
    UpdateActions();
}

// Reuses existing tabs, adds those that are lacking and removes the surplus from the end: going
// from 5 tabs to 3 sheets renames three and removes two. FTabsUpdating is reset on every way out,
// exceptions included.
void TfrmSheet::RefreshTabs() {
    FTabsUpdating = true;
    ScopeExit Done([this] { FTabsUpdating = false; });
    const int Count = FDocument ? FDocument->GetSheetCount() : 0;
    const int Current = FDocument ? FDocument->CurrentSheetNo() : -1;
    for (int i = 0; i < Count; ++i) {
        // SheetName() answers for the current sheet, so each sheet is made current in turn. The
        // original one is restored after the loop; without that the document would be left on its
        // last sheet.
        FDocument->SetCurrentSheet(i);
        // Names are shown as they are: no "&" becomes an accelerator.
        const QString Name = Q(FDocument->SheetName()).replace('&', "&&");
        if (i < FTabs->count())
            FTabs->setTabText(i, Name);
        else
            FTabs->addTab(Name);
    }
    if (Current >= 0) FDocument->SetCurrentSheet(Current);
    while (FTabs->count() > Count) FTabs->removeTab(FTabs->count() - 1);
    FTabs->setCurrentIndex(Current);
}

// ---- zoom ----------------------------------------------------------------------------------------

void TfrmSheet::SetZoom(int NewScale) {
    if (NewScale > 0) {
        FSite->Scaler()->SetScale(NewScale);
        const int Index = TSheetRules::ZoomIndex(NewScale);
        if (Index >= 0)
            Action(("actZoom" + std::to_string(NewScale)).c_str())->setChecked(true);
        else if (QAction* A = FZoomGroup->checkedAction()) {
            // A scale that is not one of the steps must leave no zoom item checked. Above all the
            // automatic item has to be cleared, or Resize would replace the scale with its own
            // fit.
            FZoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            A->setChecked(false);
            FZoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        }
    } else {
        Action("actZoomAuto")->setChecked(true);
    }
    Resize();
}

void TfrmSheet::Resize() {
    // The viewport's event filter is installed before the site is created, so a resize can arrive
    // this early.
    if (!FSite) return;
    const int W = FSite->LogWidth(), H = FSite->LogHeight();
    const int Edge = FScroll->frameWidth();
    if (AutoZoom()) {
        // Automatic zoom always fits the page, so the bars are off; a fixed zoom keeps both on. In
        // either mode the bars do not come and go with the page size, so the viewport stays steady
        // while the page is laid out.
        FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (W > 0 && H > 0) {
            const int Dpi = FSite->logicalDpiX() > 0 ? FSite->logicalDpiX() : 96;
            const QSize Room = FScroll->viewport()->size() - QSize(2 * Edge + kShadow, 2 * Edge + kShadow);
            const double PW = W * Dpi / 254.0, PH = H * Dpi / 254.0;
            // The tighter direction decides, rounded down so the page never exceeds the room. A
            // page of 2100 by 2970 units at 96 DPI is about 794 by 1123 pixels; in a room of 600
            // by 500 the ratios are 0.756 and 0.445, which gives 44%. A tiny or negative room
            // still gives 1%.
            const int Fit =
                static_cast<int>(std::floor(std::min(Room.width() / PW, Room.height() / PH) * 100));
            FSite->Scaler()->SetScale(std::max(1, Fit));
        }
    } else {
        FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // Must follow the scale change and precede the reading of FSite->size() below, which the
    // page's size and position are worked out from.
    FSite->SetLogSize(W, H);
    const QSize View = FScroll->viewport()->size();
    const QSize Need = FSite->size() + QSize(2 * Edge + kShadow, 2 * Edge + kShadow);
    FPage->resize(std::max(View.width(), Need.width()), std::max(View.height(), Need.height()));
    // Centres the site together with its shadow. With a back 800 pixels wide and a site of 600,
    // the left edge is (800 - 600 - 4) / 2 = 98.
    FSite->move((FPage->width() - FSite->width() - kShadow) / 2,
                (FPage->height() - FSite->height() - kShadow) / 2);
    FPage->update();
}

void TfrmSheet::resizeEvent(QResizeEvent* Event) {
    TMainView::resizeEvent(Event);
    Resize();
}

bool TfrmSheet::eventFilter(QObject* Watched, QEvent* Event) {
    // Only looks at the event and passes it on, so the scroll area still handles its own resize.
    if (FScroll && Watched == FScroll->viewport() && Event->type() == QEvent::Resize) Resize();
    return TMainView::eventFilter(Watched, Event);
}

// ---- face commands -------------------------------------------------------------------------------

void TfrmSheet::Copy() {
    if (!FaceHasObjects()) return;
    const int N = FDocument->CurrentLabelNo();
    TDOList List;
    ScopeExit Free([&List] { List.FreeAll(); });
    FDocument->LoadLabelObjects(N, List, true);
    if (List.Count() == 0) return;
    // The loaded order is reversed before it is handed on, as DropFace does before saving. Paste
    // saves the list as ReadFaceBlock returns it, with no reversal of its own.
    ReverseDOList(List);
    const TRect Face = FaceSize(N);
    // The face's size travels in the name of the first object, so this must come after the
    // reversal, which changes which object is first.
    List.Items(0)->SetName(TSheetRules::SizeName(Face.Width(), Face.Height()));
    List.CopyToClipboard(ClipboardType());
}

void TfrmSheet::Paste() {
    if (!FDocument) return;
    const QMimeData* Data = QApplication::clipboard()->mimeData();
    const QString Type = Q(ClipboardType());
    if (!Data || !Data->hasFormat(Type)) return;
    const QByteArray Bytes = Data->data(Type);
    TDOList List;
    ScopeExit Free([&List] { List.FreeAll(); });
    int W = 0, H = 0;
    // The block is read against the sheet's whole logical area. A block that cannot be read ends
    // the paste before anything is asked or changed.
    if (!TSheetRules::ReadFaceBlock(Bytes.toStdString(), TRect{0, 0, FSite->LogWidth(), FSite->LogHeight()},
                                    List, W, H))
        return;
    const int N = FDocument->CurrentLabelNo();
    const TRect Face = FaceSize(N);
    // The question depends on the size of the copied face, the size of the target and whether the
    // target already holds objects. Declining leaves the document as it was.
    if (!TSheetRules::ConfirmOverwrite(
            TSheetRules::OverwriteKind(W, H, Face.Width(), Face.Height(), FDocument->LabelHasObjects(N))))
        return;
    FDocument->SaveLabelObjects(N, List);
    FDocument->SetModified(true);
    Rebuild();
}

void TfrmSheet::Cut() {
    if (!FaceHasObjects()) return;
    if (AppMessageBox(TSheetRules::DeleteQuestion, {bkYes, bkNo}, 0, 1) != mrYes) return;
    // Copy reads the objects from the document, so it has to run before they are deleted. Only an
    // explicit yes gets this far.
    Copy();
    FDocument->DeleteLabelObjects(FDocument->CurrentLabelNo());
    FDocument->SetModified(true);
    Rebuild();
}

void TfrmSheet::Clear() {
    if (!FaceHasObjects()) return;
    if (AppMessageBox(TSheetRules::DeleteQuestion, {bkYes, bkNo}, 0, 1) != mrYes) return;
    FDocument->DeleteLabelObjects(FDocument->CurrentLabelNo());
    FDocument->SetModified(true);
    Rebuild();
}

// ---- sheet commands ------------------------------------------------------------------------------

void TfrmSheet::AddSheet() {
    if (!FDocument || !FDocument->AddNewSheet()) return;
    Rebuild();
}

void TfrmSheet::DeleteSheet() {
    // The last sheet cannot be deleted, so a document keeps at least one.
    if (!FDocument || FDocument->GetSheetCount() <= 1) return;
    if (!AppConfirm(FillPattern(TSheetRules::DeleteSheetQuestion, FDocument->SheetName()))) return;
    FDocument->DeleteSheet(FDocument->CurrentSheetNo());
    Rebuild();
}

void TfrmSheet::CopySheet() {
    const auto& Choose = SheetPageDialogs().ChoosePosition;
    if (!FDocument || !Choose || !FDocument->CanAddSheet()) return;
    int Position = FDocument->CurrentSheetNo();
    if (!Choose(this, FDocument, "ﾗﾍﾞﾙｼｰﾄの複写", true, Position)) return;
    if (!FDocument->CopySheet()) return;
    // The clamp uses the sheet count after the copy. With 3 sheets before and 4 after, a chosen
    // position of 5 becomes 3, the last index.
    FDocument->MoveSheet(std::clamp(Position, 0, FDocument->GetSheetCount() - 1));
    RefreshTabs();
}

void TfrmSheet::MoveSheet() {
    const auto& Choose = SheetPageDialogs().ChoosePosition;
    if (!FDocument || !Choose || FDocument->GetSheetCount() <= 1) return;
    int Position = FDocument->CurrentSheetNo();
    if (!Choose(this, FDocument, "ﾗﾍﾞﾙｼｰﾄの移動", false, Position)) return;
    // Indices start at 0: with 4 sheets, a position of 9 becomes 3 and -1 becomes 0.
    FDocument->MoveSheet(std::clamp(Position, 0, FDocument->GetSheetCount() - 1));
    RefreshTabs();
}

void TfrmSheet::RenameSheet() {
    const auto& Edit = SheetPageDialogs().EditSheetName;
    if (!FDocument || !Edit) return;
    // A false result means there is nothing new to show, so the tabs are left alone.
    if (Edit(this, FDocument)) RefreshTabs();
}

// ---- dragging faces ------------------------------------------------------------------------------

void TfrmSheet::SetDropState(int Face, int State) {
    TLOFaceForSheet* F = FaceObject(Face);
    if (!F || F->DropState == State) return;
    F->DropState = State;
    // The site repaints the face with the drag outlines over it, so the XOR feedback stays whole.
    F->Invalidate();
    FSite->Update();
}

// The highlight must be cleared while FDropTarget still names the face; after the indices are
// reset it could no longer be found.
void TfrmSheet::ResetDrag() {
    SetDropState(FDropTarget, TLOFaceForSheet::dsNone);
    FDragSource = FDropTarget = -1;
}

void TfrmSheet::SiteMouseDown(Qt::MouseButton, TShiftState, int X, int Y) {
    // Relies on the site's selection to tell which label becomes current. A press where no face is
    // selected cancels any ghosts instead.
    TLOFace* Selected = GetSelectedFaceObject(FSite);
    if (!Selected) {
        if (GhostList().Count() > 0) GhostList().Cancel();
    } else if (FDocument) {
        FDocument->SetCurrentLabelNo(FaceObjectIndex(Selected));
    }
    FDragSource = FaceAt(X, Y);
}

void TfrmSheet::SiteMouseMove(TShiftState Shift, int X, int Y) {
    if (GhostList().Count() == 0 || !GhostList().Dragging()) return;
    const int T = FaceAt(X, Y);
    // Work is done only when the pointer enters another face. The source is never marked as a
    // target. Leaving all faces gives -1, which clears the old highlight and sets no new one.
    if (T == FDropTarget || T == FDragSource) return;
    SetDropState(FDropTarget, TLOFaceForSheet::dsNone);
    FDropTarget = T;
    SetDropState(T, (Shift & ssShift) ? TLOFaceForSheet::dsMove : TLOFaceForSheet::dsCopy);
}

void TfrmSheet::SiteKey(int& Key, TShiftState Shift, bool Pressed) {
    if (Pressed && Key == Qt::Key_Escape) {
        if (FDragSource >= 0 || FDropTarget >= 0) {
            if (GhostList().Count() > 0) GhostList().Cancel();
            ResetDrag();
        }
        return;
    }
    if (FDropTarget < 0) return;
    // For the Shift key itself, the press or release decides; for other keys, the modifier state
    // does. The hatch thus switches between move and copy even when the mouse is still.
    const bool Held = Key == Qt::Key_Shift ? Pressed : (Shift & ssShift) != 0;
    SetDropState(FDropTarget, Held ? TLOFaceForSheet::dsMove : TLOFaceForSheet::dsCopy);
}

void TfrmSheet::SiteMouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button != Qt::LeftButton) return;
    if (FDragSource >= 0 && FDropTarget >= 0) {
        SetDropState(FDropTarget, TLOFaceForSheet::dsNone);
        FDropTarget = -1;
        // The face under the pointer at release counts, not the last one highlighted. If the
        // pointer went back to the source, T equals S and nothing is dropped; outside all faces T
        // is -1. The drag indices are already reset here, because DropFace may open a question and
        // then rebuilds the faces.
        const int T = FaceAt(X, Y);
        const int S = FDocument ? FDocument->CurrentLabelNo() : -1;
        FDragSource = -1;
        if (T >= 0 && T != S && S >= 0 && FDocument->LabelHasObjects(S))
            DropFace(S, T, (Shift & ssShift) != 0);
        return;
    }
    FDragSource = -1;
}

// Copies the source label onto the target, and with Move also empties the source. Both faces must
// be on the current sheet, and the caller has made sure that they differ.
void TfrmSheet::DropFace(int Source, int Target, bool Move) {
    const TRect From = FaceSize(Source), To = FaceSize(Target);
    if (!TSheetRules::ConfirmOverwrite(TSheetRules::OverwriteKind(
            From.Width(), From.Height(), To.Width(), To.Height(), FDocument->LabelHasObjects(Target))))
        return;
    TDOList List;
    ScopeExit Free([&List] { List.FreeAll(); });
    FDocument->LoadLabelObjects(Source, List, true);
    if (List.Count() > 0) {
        ReverseDOList(List);
        FDocument->SaveLabelObjects(Target, List);
        // The source is deleted only after the target has been saved, so the objects are in the
        // document at every step.
        if (Move) FDocument->DeleteLabelObjects(Source);
        FDocument->SetModified(true);
    }
    Rebuild();
}

// Ends any drag, then makes the face under the pointer current, so that the menu's commands act on
// the face that was clicked. If the pointer is on no face, the previous one stays current.
void TfrmSheet::FacePopupShowing() {
    if (GhostList().Count() > 0) GhostList().Cancel();
    ResetDrag();
    if (FSite && FSite->isEnabled()) {
        const QPoint P = FSite->mapFromGlobal(QCursor::pos());
        const int Face = FaceAt(P.x(), P.y());
        if (Face >= 0 && FDocument) {
            SelectFaceObject(FSite, Face);
            FDocument->SetCurrentLabelNo(Face);
        }
    }
    // Must follow the change of label, since cut, copy and clear are enabled by whether the
    // current label has objects.
    UpdateActions();
}

} // namespace pemtrix
