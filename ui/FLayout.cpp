/*
 * Runs the page editor: the current sheet's objects live on a draw site, with tabs, menus, tool
 * buttons and status panels round it. RebuildFromSheet loads the site from the document and
 * StoreToSheet saves it back, so a tab switch stores first and then moves the document on.
 * Commands are actions kept by name and must be created before the menus and buttons that look
 * them up. FToolStyle carries pen and fill between the selection, new objects and the colour
 * popup. Zoom commands end in AdjustPage, which scales and places the site. Snapping and object
 * preparation hang on global hooks held by the last activated editor.
 */
#include "ui/FLayout.h"

#include "calendar/ULOCalendar.h"
#include "calendar/ULOYearMonth.h"
#include "document/UDOAction.h"
#include "document/UDODesigner.h"
#include "document/UDSNotifyCatcher.h"
#include "document/UDSOperation.h"
#include "document/UDrawSite.h"
#include "document/UFaceInfo.h"
#include "document/UGhost.h"
#include "document/UGrid.h"
#include "document/UGuide.h"
#include "document/ULOCreator.h"
#include "document/ULabelData.h"
#include "document/UMiscObjectUtils.h"
#include "document/UStandardDSA.h"
#include "document/UUniversalGhost.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOLine.h"
#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "framework/UMiscUtils.h"
#include "framework/UNotify.h"
#include "framework/USupportUtil.h"
#include "imaging/UColorSpec.h"
#include "imaging/UColorSpecHistory.h"
#include "imaging/UMiscPictureUtils.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "platform/base/ScopeExit.h"
#include "platform/print/Printers.h"
#include "ui/FBlendTool.h"
#include "ui/FImageImport.h"
#include "ui/FLayoutDialogs.h"
#include "ui/FMain.h"
#include "ui/FSheet.h"
#include "ui/ULayoutColorPopup.h"
#include "ui/ULayoutGlyphs.h"
#include "ui/calendar/FScheduleEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pemtrix {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Free pixels on each side of the site. AdjustPage takes the same margin off the viewport before
// fitting, so both places must use one value.
constexpr int Edge = 10;
// Layer group that RebuildFromSheet gives to the paper's own items. IsPaperItem knows them by it,
// which keeps them out of StoreToSheet.
constexpr int PaperLayer = -50;

// The editor that was activated last and so holds the global hooks. It is not owned here, and
// ClearHooks resets it before that editor goes.
TfrmLayout* GActive = nullptr;

// The sheet tabs at the bottom, each drawn as its brush-filled rectangle with the caption centred
// on one line, without accelerator prefixes, 3 pixels above the tab's bottom.
class TSheetTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (int i = 0; i < count(); ++i) {
            const QRect r = tabRect(i);
            p.fillRect(r, i == currentIndex() ? palette().window() : palette().button());
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::WindowText));
            const QRect t = r.adjusted(0, 0, 0, -3);
            p.drawText(t, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, tabText(i).remove('&'));
        }
    }
};

// The page's background: it keeps the site centred while it fits, with an edge round it, and
// draws the site's drop shadow. A click on it deselects; the mouse over it reaches the site.
class TPagePanel : public QWidget {
public:
    explicit TPagePanel(QWidget* Parent) : QWidget(Parent) {
        setObjectName("pnlPage");
        setMouseTracking(true);
    }
    // Set by the layout's constructor once the site exists. Until then the handlers below do
    // nothing.
    TDrawSite* Site = nullptr;
    // Centres the site but never closer than Edge to the left or top. In a panel 800 wide a site
    // of 600 lands at x = 100. In a narrower view the minimum width of 620 holds the panel open,
    // the site sits at x = 10, and the scroll box has something to scroll.
    void Place() {
        if (!Site) return;
        const QSize s = Site->size();
        setMinimumSize(s.width() + 2 * Edge, s.height() + 2 * Edge);
        Site->move(std::max(Edge, (width() - s.width()) / 2), std::max(Edge, (height() - s.height()) / 2));
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { Place(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x5A, 0x78, 0xA8));
        // The black rectangle lies 2 pixels right of and below the site. The site is a child and
        // paints over the rest, so just the two strips remain as the shadow.
        if (Site && Site->isVisible()) p.fillRect(Site->geometry().translated(2, 2), Qt::black);
    }
    void mousePressEvent(QMouseEvent*) override {
        if (Site) {
            Site->SelectAll(false);
            Site->UpdatePivots();
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!Site) return;
        // The mapped point can be negative or past the site's size, because this handler runs
        // while the mouse is off the site.
        const QPoint p = Site->mapFrom(this, e->position().toPoint());
        TShiftState shift = 0;
        if (e->modifiers() & Qt::ShiftModifier) shift |= ssShift;
        if (e->modifiers() & Qt::ControlModifier) shift |= ssCtrl;
        if (e->modifiers() & Qt::AltModifier) shift |= ssAlt;
        if (e->buttons() & Qt::LeftButton) shift |= ssLeft;
        Site->MouseMove(shift, p.x(), p.y());
    }
};

// A status panel as wide as its sample text, which gives way when the window is narrower.
class TStatusPanel : public QLabel {
public:
    TStatusPanel(int Width, QWidget* Parent) : QLabel(Parent), FWidth(Width) {
        // A width of 0 marks the panel that takes whatever room is left: its own size hint is
        // ignored, and BindDocument adds it with a stretch of 1.
        setSizePolicy(Width > 0 ? QSizePolicy::Maximum : QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        return FWidth > 0 ? QSize(FWidth, QLabel::sizeHint().height()) : QLabel::sizeHint();
    }
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

private:
    int FWidth;
};

bool IsPaperItem(TDrawObject* Obj) {
    return Obj->LayerGroup() == PaperLayer;
}

} // namespace

TfrmLayout* ActiveLayoutEditor() {
    return GActive;
}

// ---------------------------------------------------------------------------- TCalendarDateAction

TCalendarDateAction::TCalendarDateAction(TfrmLayout* Layout, int Year, int Month)
    : FLayout(Layout), FYear(Year), FMonth(Month), FOldYear(0), FOldMonth(0) {
    // Undo record for a change of year and month. The constructor reads the old values from the
    // document, so it must be built before the change is made. Without a document the old year and
    // month stay 0.
    Flags = afUndoable | afRedoable;
    Caption = "年月設定の変更";
    if (TLabelData* doc = Layout->Document()) {
        FOldYear = doc->Year();
        FOldMonth = doc->Month();
        FOldName = doc->SheetName();
    }
    // The new name follows the month, as in SetCalendarDate. The old one is kept as text, so a
    // sheet name unlike the month caption comes back on undo.
    FNewName = FormatMonthCaption(Month);
}

void TCalendarDateAction::Redo() {
    // Goes through SetCalendarDateNamed, which adds no undo record of its own, so replaying a step
    // does not make another one.
    if (FLayout) FLayout->SetCalendarDateNamed(FYear, FMonth, FNewName);
}

void TCalendarDateAction::Undo() {
    if (FLayout) FLayout->SetCalendarDateNamed(FOldYear, FOldMonth, FOldName);
}

// ------------------------------------------------------------------------------------ TfrmLayout

TfrmLayout::TfrmLayout(TfrmMain* Main, QWidget* Parent) : TMainView(Parent), FMain(Main) {
    setObjectName("frmLayout");
    // Handed as owner to the site, the colour history, the idle notifier and the operations. The
    // destructor resets it after the things that refer to them have let go.
    FComponents = std::make_unique<TComponent>(nullptr);
    FFace = std::make_unique<TFaceInfo>();
    // RunDialog shows the editor's dialogs through this function, so replacing it changes how they
    // are run. When it is empty, RunDialog falls back to exec.
    RunModal = [](QDialog* D) { return D->exec(); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName("tbMenu");
    // The menu buttons may be cut off at the right rather than widen the main window.
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 1, 2, 1);
    barLayout->setSpacing(0);
    outer->addWidget(bar);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    outer->addLayout(body, 1);
    auto* site = new QWidget(this);
    site->setObjectName("TabControl1Area");
    auto* siteLayout = new QVBoxLayout(site);
    siteLayout->setContentsMargins(0, 0, 0, 0);
    siteLayout->setSpacing(0);
    body->addWidget(site, 1);

    FScroll = new QScrollArea(site);
    FScroll->setObjectName("ExScrollBox1");
    FScroll->setWidgetResizable(true);
    FScroll->setFocusPolicy(Qt::StrongFocus);
    // Watched for size changes, which eventFilter answers with a new fit.
    FScroll->viewport()->installEventFilter(this);
    auto* page = new TPagePanel(FScroll);
    FPage = page;
    FScroll->setWidget(page);
    siteLayout->addWidget(FScroll, 1);
    FTabs = new TSheetTabBar(site);
    FTabs->setObjectName("TabControl1");
    FTabs->setShape(QTabBar::RoundedSouth);
    FTabs->setFocusPolicy(Qt::NoFocus);
    FTabs->setExpanding(false);
    siteLayout->addWidget(FTabs);
    connect(FTabs, &QTabBar::currentChanged, this, [this](int i) { TabChanged(i); });

    FSite = new TDrawSite(FComponents.get(), page);
    FSite->SetName("DrawSite1");
    FSite->setObjectName("DrawSite1");
    FSite->SetBorder(false);
    FSite->SetColor(clWhite);
    // With 254 units to the inch, one logical unit is a tenth of a millimetre, so a page 210 mm
    // wide measures 2100 units.
    FSite->Scaler()->SetUnitDPI(254);
    FSite->SetTabStop(true);
    // Stays hidden until BindDocument has loaded a sheet. The standard actions look at this too:
    // their default target is null while the site is hidden.
    FSite->hide();
    page->Site = FSite;
    FSite->OnPaintAfter = [this](TObject*) { PaintAfter(); };
    // A scale set from anywhere brings the site back to its place on the panel, without each
    // caller having to ask for it.
    FSite->OnScalerChanged = [this](TObject*) { PlaceSite(); };
    FSite->OnClearGhost = [this](TObject*) { GhostCleared(); };
    FSite->OnKeyDown = [this](TObject*, int& Key, TShiftState Shift) {
        // An arrow key moves the selection by 10 units, which is 1 mm, or by 1 unit (0.1 mm) with
        // Shift held.
        const int step = (Shift & ssShift) ? 1 : 10;
        switch (Key) {
        case Qt::Key_Left:
            MoveSelection(-step, 0);
            break;
        case Qt::Key_Right:
            MoveSelection(step, 0);
            break;
        case Qt::Key_Up:
            MoveSelection(0, -step);
            break;
        case Qt::Key_Down:
            MoveSelection(0, step);
            break;
        default:
            return;
        }
        // Reached for the four arrows; the default branch returns earlier and leaves Key as it
        // came.
        Key = 0;
    };

    FColumn = new QWidget(this);
    FColumn->setObjectName("PanelEx2");
    body->addWidget(FColumn);

    FHistory = new TColorSpecHistory(FComponents.get());
    FHistory->SetName("ColorSpecHistory1");
    try {
        FHistory->SetFilename(ExpandMacros("$(ColorSpecHistory)"));
    } catch (const std::exception&) {
        // When the macro cannot be expanded the filename is empty, and the pen and fill operations
        // test for that before they add to the history.
        FHistory->SetFilename("");
    }

    // The order counts: the menus and the tool column fetch actions by name, and the tool column
    // also hands FSite to its two frames.
    CreateActions();
    CreateMenus();
    for (const char* name : {"popupFile", "popupEdit", "popupText", "popupFigure", "popupImage",
                             "popupLocation", "popupCalendar", "popupView", "popupHelp"}) {
        static const std::map<std::string, const char*> captions = {
            {"popupFile", "ファイル(&F)"},       {"popupEdit", "編集(&E)"},  {"popupText", "文字(&S)"},
            {"popupFigure", "図形(&R)"},         {"popupImage", "画像(&I)"}, {"popupLocation", "位置(&L)"},
            {"popupCalendar", "カレンダー(&C)"}, {"popupView", "表示(&V)"},  {"popupHelp", "ヘルプ(&H)"}};
        auto* b = new QToolButton(bar);
        b->setObjectName(QString("tb") + name);
        // A name added to the list above needs a caption in the map as well, since at() throws for
        // a missing key.
        b->setText(QString::fromUtf8(captions.at(name)));
        b->setMenu(Menu(name));
        b->setPopupMode(QToolButton::InstantPopup);
        b->setAutoRaise(true);
        barLayout->addWidget(b);
    }
    barLayout->addStretch();
    CreateToolColumn(FColumn);
    ApplyLayoutGlyphs(this);

    FIdle = new TGlobalNotify(FComponents.get());
    FIdle->OnIdle = [this](TObject*) { IdleUpdate(); };

    // The undo history starts empty and redoes what was undone (no repeat in its place).
    UndoList().Clear();
    UndoList().SetRepeatEnabled(false);
    FDefaultStyle = ReadDefaultStyle();
    FToolStyle = FDefaultStyle;
    // LayoutViewScale passes the zoom from one editor to the next, with 0 for automatic. A stored
    // scale equal to one of the steps also ticks that step's action. AdjustPage is not needed
    // here, as it runs when a sheet is loaded.
    if (LayoutViewScale != 0) {
        FSite->Scaler()->SetScale(LayoutViewScale);
        for (QAction* a : FZoomGroup->actions())
            if (a->data().toInt() == LayoutViewScale) a->setChecked(true);
    } else
        Action("actAutoScale")->setChecked(true);
}

TfrmLayout::~TfrmLayout() {
    // The pending creation and the hooks go first, while the site and this object can still
    // answer. The zoom and the style are saved before FComponents is reset.
    GhostList().Cancel();
    ClearHooks();
    LayoutViewScale = AutoZoom() ? 0 : FSite->Scaler()->Scale();
    WriteDefaultStyle(FDefaultStyle);
    // isHidden tells the panel's own state, whereas isVisible would be false for an open panel too
    // once the window is not shown. The stored value true means collapsed, as CreateToolColumn
    // reads it.
    if (auto* shrink = findChild<QWidget*>("ShrinkPanelFigureBody"))
        WriteSettingBool("ShrinkPanelFigure", shrink->isHidden());
    // Records such as TCalendarDateAction hold a pointer to this layout, so none may stay in the
    // list after it.
    UndoList().Clear();
    // The labels are children of the main window's status bar, so they would outlive the editor if
    // they were not deleted here.
    for (QLabel* l : FStatusPanels) delete l;
    FStatusPanels.clear();
    FColorPopup.reset();
    // The two frames live until the QWidget base deletes its children, so they drop the site
    // before FComponents is reset.
    FBlend->Catcher()->SetDrawSite(nullptr);
    FImport->Catcher()->SetDrawSite(nullptr);
    FComponents.reset();
    FSite = nullptr;
}

// Asked from the main window on each call instead of being kept, so a change of document is seen
// at once. The result can be null, which is why the callers test it.
TLabelData* TfrmLayout::Document() const {
    return FMain ? FMain->Document() : nullptr;
}

// Looks among the editor's own actions first, then among the site commands. An unknown name gives
// null.
QAction* TfrmLayout::Action(const std::string& Name) const {
    auto it = FActions.find(Name);
    if (it != FActions.end()) return it->second;
    auto s = FSiteActions.find(Name);
    return s == FSiteActions.end() ? nullptr : s->second;
}

// The file and help menus belong to the main window and are shared with it, so without one these
// two names give null.
QMenu* TfrmLayout::Menu(const std::string& Name) const {
    if (Name == "popupFile") return FMain ? FMain->popupFile() : nullptr;
    if (Name == "popupHelp") return FMain ? FMain->popupHelp() : nullptr;
    auto it = FMenus.find(Name);
    return it == FMenus.end() ? nullptr : it->second;
}

QToolButton* TfrmLayout::Button(const std::string& Name) const {
    auto it = FButtons.find(Name);
    return it == FButtons.end() ? nullptr : it->second;
}

QAction* TfrmLayout::AddAction(const std::string& Name, const std::string& Caption,
                               const std::function<void()>& Run, const QKeySequence& Shortcut) {
    auto* a = new QAction(Q(Caption), this);
    a->setObjectName(Q(Name));
    if (!Shortcut.isEmpty()) a->setShortcut(Shortcut);
    connect(a, &QAction::triggered, this, [Run] { Run(); });
    // Adding the action to the widget makes its shortcut work even when no menu or button shows
    // it.
    addAction(a);
    FActions[Name] = a;
    return a;
}

void TfrmLayout::CreateActions() {
    // The draw-site commands of the editor's set, named as the form names them.
    static const std::map<std::string, std::string> names = {{"TDSACalendarUndo", "DSACalendarUndo1"},
                                                             {"TDSACalendarRedo", "DSACalendarRedo1"},
                                                             {"TDSACut", "DSACut1"},
                                                             {"TDSACopy", "DSACopy1"},
                                                             {"TDSACalendarPaste", "DSACalendarPaste1"},
                                                             {"TDSAClear", "DSAClear1"},
                                                             {"TDSASelectAll", "DSASelectAll1"},
                                                             {"TDSABringToFront", "DSABringToFront1"},
                                                             {"TDSASendToBack", "DSASendToBack1"},
                                                             {"TDSAHorzText", "DSAHorzText1"},
                                                             {"TDSAVertText", "DSAVertText1"},
                                                             {"TDSAEditProperty", "DSAEditProperty1"}};
    // The map above also serves as the selection: a standard command that it does not name is
    // deleted. To bring one into the editor, add it to the map, then use its mapped name in the
    // menus.
    for (TDrawSiteActionBase* a : CreateStandardActions(CalendarActionConfig(), this)) {
        auto it = names.find(a->objectName().toStdString());
        if (it == names.end()) {
            delete a;
            continue;
        }
        a->setObjectName(Q(it->second));
        if (auto* edit = dynamic_cast<TStandardEditDSA*>(a)) edit->SetClipboardFormat("$(AppName)");
        a->DefaultTarget = [this]() -> QObject* { return FSite && FSite->isVisible() ? FSite : nullptr; };
        addAction(a);
        FSiteActions[it->second] = a;
    }

    // Kind is captured as a bare pointer and read when the command runs, so it has to be a string
    // literal or something that lives as long as the action.
    auto insert = [this](const char* Kind) { return [this, Kind] { InsertKind(Kind); }; };
    AddAction("actText", "文字(&T)...", insert("TLOText"));
    AddAction("actDecoString", "飾り文字(&I)...", insert("TLODecoString"));
    AddAction("actLine", "直線(&L)", insert("TLOLine"));
    AddAction("actArc", "円弧(&A)", insert("TLOCurve"));
    AddAction("actRect", "四角(&R)", insert("TLORect"));
    AddAction("actCircle", "円(&E)", insert("TLOCircle"));
    AddAction("actOnePoint", "イラスト(&O)...", insert("TLOOnePoint"));
    AddAction("actImageFile", "写真(&F)...", insert("TLOCalendarPhoto"));
    AddAction("actAlphaMask", "シェード図形(&A)", insert("TLOAlphaMask"));
    AddAction("actBackground", "背景柄(&B)...", [this] { actBackgroundExecute(); });
    AddAction("actCreatorInfo", "クリエーター情報の編集(&C)...", [this] { actCreatorInfoExecute(); });
    AddAction("actProductInfo", "プロダクト情報の編集(&P)...", [this] { actProductInfoExecute(); });
    AddAction("actPosition", "位置・サイズ(&B)...", [this] { actPositionExecute(); });
    AddAction("actAlign", "位置合わせ(&A)...", [this] { actAlignExecute(); });
    AddAction("actOrder", "位置揃え(&O)...", [this] { actOrderExecute(); });
    AddAction("actCalendar", "カレンダーの追加(&C)...", insert("TLOCalendar"));
    AddAction("actAddYear", "年オブジェクトの追加(&Y)...", insert("TLOYear"));
    AddAction("actAddMonth", "月オブジェクトの追加(&M)...", insert("TLOMonth"));
    AddAction("actCopySheet", "ページの複写(&O)...", [this] { actCopySheetExecute(); });
    // Shares its handler with the command above: a page is added by copying the current one.
    AddAction("actAddSheet", "ページの追加(&A)...", [this] { actCopySheetExecute(); });
    AddAction("actDelSheet", "ページの削除(&D)...", [this] { actDelSheetExecute(); });
    AddAction("actSheetDate", "カレンダー年月の設定(&E)...", [this] { actSheetDateExecute(); });
    AddAction("actSchedule", "スケジュール設定(&S)...", [this] {
        // Calendars show the new schedules.
        if (TfrmScheduleEditor::Execute(this, FViewYear, FViewMonth, 1)) FSite->Invalidate();
    });
    AddAction("actPenColor", "文字や線の色(&P)...", [this] { actPenColorExecute(); });
    AddAction("actBrushColor", "塗り色(&B)...", [this] { actBrushColorExecute(); });
    AddAction("actGrid", "グリッド設定(&G)...", [this] { actGridExecute(); });
    AddAction("actProperty", "プロパティ(&O)...", [this] {
        TDrawSiteActionBase* p = FSiteActions.at("DSAEditProperty1");
        // The state is refreshed by hand first, so that isEnabled speaks for the present selection
        // and not for an earlier one. If there is nothing to edit, the background command runs
        // instead.
        p->UpdateTarget(FSite);
        if (p->isEnabled())
            p->ExecuteTarget(FSite);
        else
            actBackgroundExecute();
    });

    FZoomGroup = new QActionGroup(this);
    FZoomGroup->setExclusive(true);
    // The names come out as act25, act100 and so on, and popupView asks for them by these names. A
    // step used in that menu must therefore be in ZoomSteps. The data holds the percentage, with 0
    // for the automatic entry, and SetZoom finds the action to tick by it.
    for (int s : ZoomSteps()) {
        QAction* a = AddAction("act" + std::to_string(s), std::to_string(s) + "%", [this, s] { SetZoom(s); });
        a->setCheckable(true);
        a->setData(s);
        FZoomGroup->addAction(a);
    }
    QAction* automatic = AddAction("actAutoScale", "自動(&A)", [this] { SetAutoZoom(); });
    automatic->setCheckable(true);
    automatic->setData(0);
    FZoomGroup->addAction(automatic);
    AddAction("actMagnify", "拡大", [this] {
        Magnify();
    })->setToolTip(QString::fromUtf8("ラベルを拡大表示します"));
    AddAction("actReduce", "縮小", [this] {
        Reduce();
    })->setToolTip(QString::fromUtf8("ラベルを縮小表示します"));

    // The editor's own keys: Esc ends a pending creation, Enter gives the focus to the scroll box.
    AddAction(
        "actSelectTool", "選択", [this] { SelectTool(); }, QKeySequence(Qt::Key_Escape));
    QAction* enter = AddAction("actFocusScroll", "", [this] { FScroll->setFocus(); });
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // Limits both keys to the time when the focus is inside the editor, so Esc and Enter keep
    // their meaning elsewhere in the window.
    for (const char* n : {"actSelectTool", "actFocusScroll"})
        FActions[n]->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // The operations on the selection (and, for backgrounds, on every background).
    auto op = [this](const char* Name, TDSOActionType Type, const char* Caption, bool SelectedOnly) {
        auto* o = new TDSOperation(FComponents.get());
        o->SetName(Name);
        o->SetActionType(Type);
        o->SetActionString(Caption);
        o->SetSelectedOnly(SelectedOnly);
        return o;
    };
    FDSOPenColor = op("DSOPenColor", TDSOActionType::atChange, "設定変更", true);
    // Starts from a copy of the object's colour spec and replaces just the colour and the kind, so
    // the other values stay. Objects without a pen colour are passed over.
    FDSOPenColor->OnEachObject = [this](TObject*, TDrawObject* Target) {
        auto* p = GetDOInterface<IDOPenColor>(Target);
        if (!p || !p->GetPenColor()) return;
        TColorSpec spec;
        spec.Assign(p->GetPenColor());
        spec.SetColor(FToolStyle.PenColor);
        spec.SetKind(cskSolid);
        p->SetPenColor(&spec);
        if (ReadSettingBool("UseColorSpecHistory", true) && !FHistory->Filename().empty())
            FHistory->Add(&spec);
    };
    FDSOFillColor = op("DSOFillColor", TDSOActionType::atChange, "設定変更", true);
    // Works like the pen operation, but for a transparent fill the kind is left alone and nothing
    // goes into the history.
    FDSOFillColor->OnEachObject = [this](TObject*, TDrawObject* Target) {
        auto* f = GetDOInterface<IDOFill>(Target);
        if (!f || !f->GetFillColor()) return;
        TColorSpec spec;
        spec.Assign(f->GetFillColor());
        spec.SetColor(FToolStyle.BrushColor);
        if (!FToolStyle.Transparent) spec.SetKind(cskSolid);
        f->SetFillColor(&spec);
        f->SetTransparent(FToolStyle.Transparent);
        if (!FToolStyle.Transparent && ReadSettingBool("UseColorSpecHistory", true) &&
            !FHistory->Filename().empty())
            FHistory->Add(&spec);
    };
    FDSOAdjustPos = op("DSOAdjustPos", TDSOActionType::atChange, "設定変更", true);
    // Created with SelectedOnly false, so it works on the background objects whether or not they
    // are selected. The class name set below narrows it to TLOBackImage.
    FDSOChangeBackImage = op("DSOChangeBackImage", TDSOActionType::atChange, "背景変更", false);
    FDSOChangeBackImage->SetTargetClassName("TLOBackImage");
    FDSOChangeBackImage->OnEachObject = [](TObject*, TDrawObject* Target) {
        if (auto* l = dynamic_cast<TLabelObject*>(Target)) l->EditProperties();
    };
}

void TfrmLayout::CreateMenus() {
    // An empty entry becomes a separator. Any other must name an action that exists by now, as the
    // result of Action is added without a test.
    auto menu = [this](const char* Name, std::initializer_list<const char*> Entries) {
        auto* m = new QMenu(this);
        m->setObjectName(Name);
        for (const char* e : Entries)
            if (!*e)
                m->addSeparator();
            else
                m->addAction(Action(e));
        FMenus[Name] = m;
        return m;
    };
    menu("popupEdit", {"DSACalendarUndo1", "DSACalendarRedo1", "", "DSACut1", "DSACopy1", "DSACalendarPaste1",
                       "", "DSAClear1", "", "DSASelectAll1", "", "actCreatorInfo", "actProductInfo"});
    menu("popupText", {"actText", "actDecoString", "", "DSAHorzText1", "DSAVertText1"});
    menu("popupFigure", {"actLine", "actArc", "", "actRect", "actCircle"});
    menu("popupImage", {"actOnePoint", "actImageFile", "", "actAlphaMask", "", "actBackground"});
    menu("popupLocation", {"actPosition", "actAlign", "actOrder", "", "DSABringToFront1", "DSASendToBack1"});
    QMenu* cal = menu("popupCalendar", {"actCalendar", "actAddYear", "actAddMonth", "", "actSheetDate",
                                        "actSchedule", "", "actAddSheet", "actDelSheet"});
    // The state of the delete command is worked out each time the menu opens, as the number of
    // sheets may have changed since.
    connect(cal, &QMenu::aboutToShow, this, [this] { UpdateCalendarMenu(); });
    if (QAction* A = FMain ? FMain->Action("actChangePaper") : nullptr) cal->addAction(A);
    menu("popupView", {"act25", "act50", "act75", "act100", "act150", "act200", "act400", "", "actAutoScale",
                       "", "actGrid"});
    // One menu serves the site and its objects: RebuildFromSheet and PrepareNewObject give the
    // same pointer to each object they handle.
    FPopupObject =
        menu("popupObject", {"DSACut1", "DSACopy1", "DSACalendarPaste1", "DSAClear1", "", "actPosition",
                             "actAlign", "", "DSABringToFront1", "DSASendToBack1", "", "actProperty"});
    FSite->SetPopupMenu(FPopupObject);
}

void TfrmLayout::CreateToolColumn(QWidget* Column) {
    auto* l = new QVBoxLayout(Column);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    // Makes a button that triggers Run and records it in FButtons for Button(). With a null Run
    // the button is created disabled, which is what print, save and new get when there is no main
    // window.
    auto button = [this](QWidget* Parent, QLayout* L, const char* Name, const char* Caption, const char* Hint,
                         QAction* Run) {
        auto* b = new QToolButton(Parent);
        b->setObjectName(Name);
        b->setText(QString::fromUtf8(Caption));
        b->setToolTip(QString::fromUtf8(Hint));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (Run)
            connect(b, &QToolButton::clicked, Run, &QAction::trigger);
        else
            b->setEnabled(false);
        L->addWidget(b);
        FButtons[Name] = b;
        return b;
    };
    // The shape panel: one of its six buttons is down at a time.
    auto* shrink = new QToolButton(Column);
    shrink->setObjectName("ShrinkPanelFigure");
    shrink->setText(QString::fromUtf8("図形"));
    shrink->setCheckable(true);
    shrink->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    l->addWidget(shrink);
    auto* shapes = new QWidget(Column);
    shapes->setObjectName("ShrinkPanelFigureBody");
    auto* sl = new QGridLayout(shapes);
    sl->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QVBoxLayout;
    sl->addLayout(frame, 0, 0);
    // Collapsed unless the setting says otherwise. Visibility and tick are both set before the
    // connection below, so they start out in agreement: ticked means open.
    const bool collapsed = ReadSettingBool("ShrinkPanelFigure", true);
    shapes->setVisible(!collapsed);
    shrink->setChecked(!collapsed);
    connect(shrink, &QToolButton::toggled, shapes, &QWidget::setVisible);
    l->addWidget(shapes);
    struct TShape {
        const char *Name, *Caption, *Hint, *Action;
    };
    for (const TShape& s :
         {TShape{"btnRectangle", "四角", "四角図形を追加します", "actRect"},
          TShape{"btnCircle", "円", "円図形を追加します", "actCircle"},
          TShape{"btnLine", "直線", "直線を追加します", "actLine"},
          TShape{"btnCurve", "円弧", "円弧を追加します", "actArc"},
          TShape{"btnSelect", "選択", "オブジェクトを選択できる通常のモードにします", "actSelectTool"},
          TShape{"btnShade", "シェード", "シェード図形を追加します", "actAlphaMask"}}) {
        QToolButton* b = button(shapes, frame, s.Name, s.Caption, s.Hint, nullptr);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        QAction* a = Action(s.Action);
        connect(b, &QToolButton::clicked, this, [this, a, b] {
            a->trigger();
            // A creation that did not get pending leaves the select button down.
            if (!GhostListBusy())
                Button("btnSelect")->setChecked(true);
            else
                b->setChecked(true);
        });
    }
    Button("btnSelect")->setChecked(true);

    auto group = [&](const char* Name) {
        auto* g = new QWidget(Column);
        g->setObjectName(Name);
        auto* gl = new QVBoxLayout(g);
        gl->setContentsMargins(0, 4, 0, 0);
        gl->setSpacing(1);
        l->addWidget(g);
        return std::pair{g, gl};
    };
    auto [g2, l2] = group("flTool02");
    button(g2, l2, "btnAutoSize", "自動", "表示サイズを自動調整します", Action("actAutoScale"));
    button(g2, l2, "btnMagnifyDisp", "拡大", "拡大表示します", Action("actMagnify"));
    button(g2, l2, "btnReduceDisp", "縮小", "縮小表示します", Action("actReduce"));
    button(g2, l2, "btnBringToFront", "前面", "選択されているオブジェクトを最前面に移動します",
           Action("DSABringToFront1"));
    button(g2, l2, "btnSendToBack", "背面", "選択されているオブジェクトを最背面に移動します",
           Action("DSASendToBack1"));
    // Checkable because the button stays down while the colour popup is open. ShowColorPopup
    // presses it, and choosing or cancelling releases it.
    button(g2, l2, "btnBrushColor", "塗り色", "四角や円の塗り色を選択します", Action("actBrushColor"))
        ->setCheckable(true);
    button(g2, l2, "btnPenColor", "線の色", "文字や線の色を選択します", Action("actPenColor"))
        ->setCheckable(true);
    auto [g0, l0] = group("flTool00");
    button(g0, l0, "btnPrint", "印刷", "カレンダーを印刷します", FMain ? FMain->Action("actPrint") : nullptr);
    button(g0, l0, "btnSave", "保存", "編集したカレンダーを保存します",
           FMain ? FMain->Action("actSave") : nullptr);
    button(g0, l0, "btnNew", "新規", "新規作成ウィザードを開きます",
           FMain ? FMain->Action("actNewWizard") : nullptr);
    button(g0, l0, "btnCalednarSchdule", "スケジュール", "スケジュールを設定します", Action("actSchedule"));
    button(g0, l0, "btnCalendarDate", "年月", "カレンダーの年月を設定します", Action("actSheetDate"));
    auto [g1, l1] = group("flTool01");
    button(g1, l1, "btnBackGround", "背景柄", "背景柄を選択します", Action("actBackground"));
    button(g1, l1, "btnPhoto", "写真", "写真を追加します", Action("actImageFile"));
    button(g1, l1, "btnText", "文字", "文字を追加します", Action("actText"));
    button(g1, l1, "btnIllust", "イラスト", "イラストを追加します", Action("actOnePoint"));
    FBlend = new TframeBlendTool(Column);
    l->addWidget(FBlend);
    // The frame's catcher holds on to the site from here, and the destructor takes it away again.
    FBlend->Catcher()->SetDrawSite(FSite);
    FImport = new TframeImageImport(Column);
    l->addWidget(FImport);
    FImport->Catcher()->SetDrawSite(FSite);
    l->addStretch();
}

// ---- view lifecycle ------------------------------------------------------------------------------

void TfrmLayout::SyncPrinterOrientation() {
    // Paper information of another type casts to null, and then the printer is left as it is.
    TLabelData* doc = Document();
    auto* paper = doc ? dynamic_cast<TPaperInfo*>(doc->GetPaperInfo()) : nullptr;
    if (!paper) return;
    try {
        Printer().SetOrientation(paper->Landscape() ? poLandscape : poPortrait);
    } catch (const std::exception&) {
        // Without a printer there is no orientation to follow.
    }
}

// Shows the current document from scratch: tabs first, then the sheet's objects, and after that
// the site becomes visible. It stores nothing beforehand, so edits still in the site are lost
// unless the caller has saved them.
void TfrmLayout::BindDocument() {
    if (!Document()) return;
    SyncPrinterOrientation();
    FillSheetTabs();
    RebuildFromSheet();
    // The panels are made at the first binding that finds a status bar; later ones skip this
    // because FStatusBar is set.
    if (!FStatusBar && FMain) {
        FStatusBar = FMain->findChild<QStatusBar*>("StatusBar");
        if (FStatusBar) {
            const QFontMetrics fm(FMain->font());
            for (int i = 0; i < 6; ++i) {
                auto* label = new TStatusPanel(
                    i < 5 ? fm.horizontalAdvance(Q(StatusPanelSamples()[i])) + 8 : 0, FStatusBar);
                label->setObjectName(QString("StatusPanel%1").arg(i));
                FStatusBar->addWidget(label, i == 5 ? 1 : 0);
                FStatusPanels.push_back(label);
            }
        }
    }
    FSite->show();
    FSite->setFocus();
    PlaceSite();
    RefreshStatus();
}

void TfrmLayout::FillSheetTabs() {
    UpdateTabs(true);
}

void TfrmLayout::RefreshSheetTabs() {
    UpdateTabs(false);
}

// Brings the tabs in line with the sheet names. With Refill the tabs are all removed and built
// anew; without it they are renamed in place and added or removed at the end. With 3 tabs and 4
// names, three texts are set and one tab is added; with 2 names the last tab goes.
void TfrmLayout::UpdateTabs(bool Refill) {
    TLabelData* doc = Document();
    if (!doc) return;
    // The current sheet and its tab come back also when a step raises.
    const int current = doc->CurrentSheetNo();
    FTabsFilling = true;
    ScopeExit restore([&] {
        doc->SetCurrentSheet(current);
        FTabs->setCurrentIndex(current);
        // Cleared last: the tab change just above would otherwise get past the first test in
        // TabChanged and could start a sheet switch.
        FTabsFilling = false;
    });
    if (Refill)
        while (FTabs->count() > 0) FTabs->removeTab(0);
    TStringList names;
    doc->GetSheetNames(&names);
    for (int i = 0; i < names.Count(); ++i)
        if (i < FTabs->count())
            FTabs->setTabText(i, Q(names.Strings(i)));
        else
            FTabs->addTab(Q(names.Strings(i)));
    while (FTabs->count() > names.Count()) FTabs->removeTab(FTabs->count() - 1);
}

// Leaves early while UpdateTabs is at work, for index -1 (no tabs) and for the sheet that is
// already current.
void TfrmLayout::TabChanged(int Index) {
    TLabelData* doc = Document();
    if (FTabsFilling || !doc || Index < 0 || Index == doc->CurrentSheetNo()) return;
    // Must come before SetCurrentSheet, since StoreToSheet writes to whatever sheet the document
    // holds as current. The other way round, the old sheet's objects would be saved into the new
    // one.
    StoreToSheet();
    doc->SetCurrentSheet(Index);
    RebuildFromSheet();
    RefreshStatus();
}

// Replaces the site's content with the current sheet and resets undo history and modified flag.
// Edits not yet stored are dropped, so a caller that wants them runs StoreToSheet first.
void TfrmLayout::RebuildFromSheet() {
    TLabelData* doc = Document();
    if (!doc) return;
    GhostList().Cancel();
    auto* paper = dynamic_cast<TPaperInfo*>(doc->GetPaperInfo());
    if (paper && paper->GetFaceCount() > 0) {
        // The label number is clamped to the faces the paper has: number 5 on a paper with 4 faces
        // uses face 3. A paper without faces leaves FFace and the site's size unchanged.
        GetFaceInfo(paper, std::clamp(doc->CurrentLabelNo(), 0, paper->GetFaceCount() - 1), *FFace);
        FSite->SetLogSize(paper->Width(), paper->Height());
    }
    // The paper's own items first (they cannot be selected and are never stored back).
    ShowLabelImageObjects(FSite, doc);
    // Marks whatever the site holds at this moment, so the loop has to run before the sheet's own
    // objects are added below. Otherwise they would become unselectable and be missing from the
    // next store.
    for (int i = 0; i < FSite->DrawObjectCount(); ++i) {
        TDrawObject* o = FSite->DrawObjects(i);
        o->SetLayerGroup(PaperLayer);
        o->SetSelectable(false);
        o->SetEnabled(false);
    }
    FSite->SetModified(false);
    UndoList().Clear();
    TDOList list;
    doc->LoadLabelObjects(doc->CurrentLabelNo(), list, true);
    for (TDrawObject* o : list.Vector()) {
        if (dynamic_cast<TLOBackImage*>(o)) FitBackImageToPrintArea(o, FSite->Scaler()->UnitDPI());
        o->SetPopupMenu(FPopupObject);
        FSite->InsertComponent(o);
        FSite->AddDrawObject(o);
    }
    // Cleared a second time, so that no record left by adding the objects lets the user undo the
    // loading itself.
    UndoList().Clear();
    FViewYear = doc->Year();
    FViewMonth = doc->Month();
    // Loading is not an edit. StoreToSheet trusts this flag and would otherwise write an untouched
    // sheet back.
    FSite->SetModified(false);
    // The guides belong to the document, not to the site, so they are put back to 0 and switched
    // off with each sheet that is loaded.
    if (TGuide* guide = doc->Guide()) {
        for (int i = 0; i < guide->GetCount(); ++i) guide->SetPos(i, TPoint{0, 0});
        guide->SetEnabled(false);
    }
    AdjustPage();
}

// Saves the site to the current sheet, but only if the modified flag is set. Code that changes
// objects without going through an operation must therefore set the flag itself, as MoveSelection
// and SetCalendarDateNamed do.
void TfrmLayout::StoreToSheet() {
    TLabelData* doc = Document();
    if (!doc || !FSite->Modified()) return;
    doc->PropagateConnectedStyles(FSite);
    GhostList().Cancel();
    TDOList all, list;
    FSite->GetDrawObjects(all, false);
    for (TDrawObject* o : all.Vector())
        if (!IsPaperItem(o)) list.Add(o);
    // Storing ends the undo history: steps made before a sheet switch or a page copy cannot be
    // undone afterwards.
    UndoList().Clear();
    doc->SaveLabelObjects(doc->CurrentLabelNo(), list);
    FSite->SetModified(false);
}

bool TfrmLayout::IsSiteModified() const {
    return FSite && FSite->Modified();
}

void TfrmLayout::SetSiteModified(bool Value) {
    if (FSite) FSite->SetModified(Value);
}

// Never holds up closing. It drops a pending creation and neither saves nor asks about changes.
bool TfrmLayout::CanClose() {
    GhostList().Cancel();
    return true;
}

// ---- pages -----------------------------------------------------------------------------------------

int TfrmLayout::RunDialog(QDialog* Dialog) {
    return RunModal ? RunModal(Dialog) : Dialog->exec();
}

void TfrmLayout::UpdateCalendarMenu() {
    TLabelData* doc = Document();
    // The last sheet cannot be deleted; actDelSheetExecute tests the count again for itself.
    Action("actDelSheet")->setEnabled(doc && doc->GetSheetCount() > 1);
}

void TfrmLayout::actCopySheetExecute() {
    TLabelData* doc = Document();
    if (!doc) return;
    if (!doc->CanAddSheet()) {
        AppMessageBox("作成できるページは12枚までです", {bkOK}, 0, 0);
        return;
    }
    TfrmSheetPos dialog(this);
    dialog.setWindowTitle(QString::fromUtf8("ページの追加"));
    dialog.SetDocument(doc, true);
    if (RunDialog(&dialog) != QDialog::Accepted) return;
    const int position = dialog.GetPosition();
    // Saved before CopySheet, so that the copy includes edits which so far exist only in the site.
    // Cancelling the dialog returns earlier and stores nothing.
    StoreToSheet();
    doc->CopySheet();
    // The count is read after the copy was added. With 3 sheets it is now 4, so a position of 7 is
    // clamped to 3, the last place.
    doc->MoveSheet(std::clamp(position, 0, doc->GetSheetCount() - 1));
    doc->SetSheetName(FormatMonthCaption(doc->Month()));
    // Only the tabs are brought up to date; the site keeps the objects it already shows.
    RefreshSheetTabs();
}

void TfrmLayout::actDelSheetExecute() {
    TLabelData* doc = Document();
    if (!doc || doc->GetSheetCount() <= 1) return;
    if (AppMessageBox(FillPattern("「%s」ページを削除しますか？", doc->SheetName()), {bkOK, bkCancel}, 0,
                      1) != mrOk)
        return;
    doc->DeleteSheet(doc->CurrentSheetNo());
    // A full binding refills the tabs and loads the sheet that is current now. The deleted sheet's
    // edits are not stored first, as they go with it.
    BindDocument();
}

void TfrmLayout::actSheetDateExecute() {
    TLabelData* doc = Document();
    if (!doc) return;
    TfrmSheetDate dialog(this);
    dialog.SetYear(FViewYear);
    dialog.SetMonth(FViewMonth);
    if (RunDialog(&dialog) != QDialog::Accepted) return;
    const int year = dialog.Year(), month = dialog.Month();
    // The same year and month again change nothing and leave no step in the undo history.
    if (year == FViewYear && month == FViewMonth) return;
    // Built before the change, because its constructor reads the old year, month and sheet name
    // from the document. It joins the undo list once the change has been made.
    auto record = std::make_unique<TCalendarDateAction>(this, year, month);
    SetCalendarDate(year, month);
    UndoList().Add(std::move(record));
}

void TfrmLayout::SetCalendarDate(int Year, int Month) {
    SetCalendarDateNamed(Year, Month, FormatMonthCaption(Month));
}

// Common path of the command and of undo and redo. It keeps four places in step: the view's year
// and month, the calendar and year or month objects on the site, the document, and the tab
// caption. The modified flag makes sure that the next store saves the changed objects.
void TfrmLayout::SetCalendarDateNamed(int Year, int Month, const std::string& Name) {
    TLabelData* doc = Document();
    if (!doc) return;
    FViewYear = Year;
    FViewMonth = Month;
    FSite->SelectAll(false);
    for (int i = 0; i < FSite->DrawObjectCount(); ++i) {
        TDrawObject* o = FSite->DrawObjects(i);
        if (auto* c = dynamic_cast<TLOCalendar*>(o)) {
            c->SetYear(Year);
            c->SetMonth(Month);
        } else if (auto* h = dynamic_cast<TLOYearMonth*>(o)) {
            h->SetYear(Year);
            h->SetMonth(Month);
        }
    }
    FSite->SetModified(true);
    FSite->UpdatePivots();
    doc->SetYear(Year);
    doc->SetMonth(Month);
    doc->SetSheetName(Name);
    if (FTabs->currentIndex() >= 0) FTabs->setTabText(FTabs->currentIndex(), Q(Name));
}

// ---- objects ---------------------------------------------------------------------------------------

void TfrmLayout::InsertKind(const std::string& Kind) {
    if (!FSite->isVisible() && !Document()) return;
    // The object made here is not styled on the spot; that is the work of PrepareNewObject, which
    // Activated installs as a creator hook.
    DesignerList().InsertObject(FSite, Kind);
}

// Gives the first object of the selection. Obj is written in both cases, null when nothing is
// selected, so a caller may ignore the result and test the pointer, as RefreshStatus does.
bool TfrmLayout::TopSelected(TDrawObject*& Obj) const {
    TDOList list;
    FSite->GetDrawObjects(list, true);
    Obj = list.Count() > 0 ? list.Items(0) : nullptr;
    return Obj != nullptr;
}

void TfrmLayout::PrepareNewObject(TDrawObject* Obj) {
    ApplyStyleTo(FToolStyle, Obj);
    TDrawObject* top = nullptr;
    // Comes after the tool style so that the selected object's style wins. The new object may
    // itself be the selected one, and then there is nothing to copy.
    if (TopSelected(top) && top != Obj) CopyStyle(top, Obj);
    Obj->SetPopupMenu(FPopupObject);
    // The object is handed a pointer to the layout's own FFace, which RebuildFromSheet refills in
    // place and does not replace.
    if (auto* face = GetDOInterface<IDOFace>(Obj)) face->SetFaceInfo(FFace.get());
    if (dynamic_cast<TLOBackImage*>(Obj)) FitBackImageToPrintArea(Obj, FSite->Scaler()->UnitDPI());
}

bool TfrmLayout::DropPicture(const std::string& FileName) {
    if (!Document()) return false;
    auto image = std::make_unique<TLOImage>(nullptr);
    try {
        image->SetImageSource(isFile);
        // Until the release below, the unique_ptr frees the image, whether loading is refused or
        // raises. Both cases end in false.
        if (!LoadPictureFile(this, image->ImageData()->Picture(), FileName)) return false;
        image->SizeToPicture();
        // InsertDrawObject owns the object from here, also when it raises.
        return InsertDrawObject(FSite, image.release(), false, false);
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmLayout::MoveSelection(int DX, int DY) {
    TDOList list;
    FSite->GetDrawObjects(list, true);
    bool moved = false;
    // First pass: shifts the movable objects. The second pass then works on the new bounds and
    // brings back objects whose centre has left the page area.
    for (TDrawObject* o : list.Vector()) {
        if (!o->Movable()) continue;
        if (auto* b = GetDOInterface<IDOEncloseBounds>(o)) {
            b->MoveBy(DX, DY);
            moved = true;
        }
    }
    const TRect page = FSite->GetLogClientRect();
    for (TDrawObject* o : list.Vector()) {
        auto* b = GetDOInterface<IDOEncloseBounds>(o);
        if (!b) continue;
        TRect r;
        b->GetLogBounds(r);
        // Added as long long so that two large coordinates cannot overflow int before the
        // division.
        const int cx = static_cast<int>((static_cast<long long>(r.Left) + r.Right) / 2);
        const int cy = static_cast<int>((static_cast<long long>(r.Top) + r.Bottom) / 2);
        // Keeps the centre at least 10 units (1 mm) inside the page: with a right edge of 2100 a
        // centre at 2105 goes to 2090, a move of -15. The inner max matters for a page under 20
        // units wide, where the upper limit would fall below the lower one, which std::clamp does
        // not allow.
        const int nx = std::clamp(cx, page.Left + 10, std::max(page.Left + 10, page.Right - 10));
        const int ny = std::clamp(cy, page.Top + 10, std::max(page.Top + 10, page.Bottom - 10));
        if (nx != cx || ny != cy) b->MoveBy(nx - cx, ny - cy);
    }
    if (moved) {
        FSite->SetModified(true);
        FSite->UpdatePivots();
    }
}

// Tag 9 opens the position dialog for exact values; other tags go to LocationMove, which works out
// a shift. The handler is set anew on each call because it captures Tag, and it runs through the
// operation right away.
void TfrmLayout::AdjustPositions(int Tag) {
    FDSOAdjustPos->OnEachObject = [this, Tag](TObject*, TDrawObject* Target) {
        auto* b = GetDOInterface<IDOEncloseBounds>(Target);
        if (!b) return;
        if (Tag == 9) {
            TfrmPositionProperty dialog(this);
            auto* line = dynamic_cast<TLOLine*>(Target);
            auto* ps = GetDOInterface<IDOPosSize>(Target);
            auto* ends = GetDOInterface<IDOLine>(Target);
            // Lines are edited by their two end points on page 1 and other objects by position and
            // size on page 0. An object that offers neither is left alone.
            if (line && ends) {
                TPoint s, e;
                ends->GetStartPoint(s);
                ends->GetEndPoint(e);
                dialog.SetPage(1);
                dialog.LoadLine(s.X, s.Y, e.X, e.Y);
            } else if (ps) {
                dialog.SetPage(0);
                dialog.LoadRect(ps->GetLeft(), ps->GetTop(), ps->GetWidth(), ps->GetHeight());
            } else
                return;
            // Cancel leaves just this object unchanged; the return ends the handler for it, not
            // the whole operation.
            if (RunDialog(&dialog) != QDialog::Accepted) return;
            if (line && ends) {
                int sx, sy, ex, ey;
                dialog.GetLine(sx, sy, ex, ey);
                ends->SetStartPoint(TPoint{sx, sy});
                ends->SetEndPoint(TPoint{ex, ey});
            } else {
                int l, t, w, h;
                dialog.GetRect(l, t, w, h);
                ps->SetTop(t);
                ps->SetLeft(l);
                ps->SetHeight(h);
                ps->SetWidth(w);
            }
            FSite->Invalidate();
            return;
        }
        TRect r;
        b->GetLogBounds(r);
        TRegion face = FFace->CreateRegion(nullptr, true);
        const TRect print = FFace->GetPrintRect();
        // Shifts the region so that the print rectangle's corner becomes the origin. With Left 50
        // and Top 30, a point at 80, 40 goes to 30, 10.
        face.Offset(-print.Left, -print.Top);
        const TPoint d = LocationMove(r, Tag, face, FSite->LogWidth(), FSite->LogHeight());
        if (d.X != 0 || d.Y != 0) b->MoveBy(d.X, d.Y);
    };
    FDSOAdjustPos->Execute(FSite);
    FSite->UpdatePivots();
}

void TfrmLayout::actPositionExecute() {
    AdjustPositions(9);
}

void TfrmLayout::actAlignExecute() {
    TfrmLocation dialog(this);
    if (RunDialog(&dialog) != QDialog::Accepted) return;
    // The result is used as Tag, so a 9 here would open the position dialog instead of moving
    // anything.
    AdjustPositions(dialog.Result());
}

void TfrmLayout::actOrderExecute() {
    TfrmAlign dialog(this);
    if (RunDialog(&dialog) != QDialog::Accepted) return;
    AlignSelection(dialog.Result());
}

// Lines up the selected label objects among themselves. Objects and bounds are filled side by
// side, and objects without bounds are left out of both, so one index fits the two lists and the
// moves computed from them.
void TfrmLayout::AlignSelection(int Mode) {
    TDOList selected;
    FSite->GetDrawObjects(selected, true);
    std::vector<TDrawObject*> objects;
    std::vector<TRect> bounds;
    for (TDrawObject* o : selected.Vector()) {
        auto* b = dynamic_cast<TLabelObject*>(o) ? GetDOInterface<IDOEncloseBounds>(o) : nullptr;
        if (!b) continue;
        TRect r;
        b->GetLogBounds(r);
        objects.push_back(o);
        bounds.push_back(r);
    }
    if (objects.size() < 2) return;
    const std::vector<TPoint> moves = AlignMoves(bounds, Mode);
    // Grouped so that a single undo takes back the whole alignment. The ScopeExit closes the group
    // even when a step raises; an open group would swallow later steps.
    UndoList().BeginGroup("位置合わせ");
    ScopeExit end([] { UndoList().EndGroup(); });
    for (size_t i = 0; i < objects.size(); ++i) {
        const TPoint d = moves[i];
        RunUndoStep(UndoList(), atChange, FSite, objects[i], [&] {
            if (d.X != 0 || d.Y != 0) GetDOInterface<IDOEncloseBounds>(objects[i])->MoveBy(d.X, d.Y);
        });
    }
    FSite->SetModified(true);
    FSite->UpdatePivots();
}

void TfrmLayout::actBackgroundExecute() {
    bool any = false;
    // Paper items are not counted, as a back image that comes with the paper is not the user's
    // own. The search stops at the first hit: a background already there is edited, otherwise a
    // new one is inserted.
    for (int i = 0; i < FSite->DrawObjectCount() && !any; ++i)
        any = dynamic_cast<TLOBackImage*>(FSite->DrawObjects(i)) != nullptr &&
              !IsPaperItem(FSite->DrawObjects(i));
    if (any)
        FDSOChangeBackImage->Execute(FSite);
    else
        InsertKind("TLOCalendarBackGrnd");
}

void TfrmLayout::actGridExecute() {
    TLabelData* doc = Document();
    if (!doc || !doc->Grid()) return;
    TfrmGrid dialog(this);
    dialog.LoadFromGrid(doc->Grid());
    if (RunDialog(&dialog) != QDialog::Accepted) return;
    dialog.StoreToGrid(doc->Grid());
    // The grid belongs to the document, so the document is marked and not the site. The sheet's
    // objects have not changed and need no store.
    doc->SetModified(true);
    FSite->Invalidate();
}

// ---- colours ---------------------------------------------------------------------------------------

void TfrmLayout::actPenColorExecute() {
    ShowColorPopup(false);
}

void TfrmLayout::actBrushColorExecute() {
    ShowColorPopup(true);
}

void TfrmLayout::ShowColorPopup(bool FillMode) {
    if (!FColorPopup) {
        FColorPopup = std::make_unique<TLayoutColorPopup>(this);
        // The popup is made once and kept, so the handler reads FColorFillMode at the moment of
        // choice. Capturing FillMode would tie it to the mode of the first opening.
        FColorPopup->OnChosen = [this](TColor Color, bool Transparent) {
            ColorChosen(FColorFillMode, Color, Transparent);
        };
        FColorPopup->OnCancel = [this] {
            Button("btnBrushColor")->setChecked(false);
            Button("btnPenColor")->setChecked(false);
        };
    }
    FColorFillMode = FillMode;
    QToolButton* b = Button(FillMode ? "btnBrushColor" : "btnPenColor");
    b->setChecked(true);
    FColorPopup->Show(b, FillMode, FillMode ? FToolStyle.BrushColor : FToolStyle.PenColor,
                      FillMode && FToolStyle.Transparent);
}

void TfrmLayout::ColorChosen(bool FillMode, TColor Color, bool Transparent) {
    if (FillMode) {
        FToolStyle.Transparent = Transparent;
        // A transparent choice keeps the earlier brush colour, which the popup then shows again at
        // its next opening.
        if (!Transparent) FToolStyle.BrushColor = Color;
        if (QToolButton* b = Button("btnBrushColor")) b->setChecked(false);
        // Runs after FToolStyle is set, because the operation's handler reads colour and
        // transparency from there and not from arguments.
        FDSOFillColor->Execute(FSite);
    } else {
        FToolStyle.PenColor = Color;
        if (QToolButton* b = Button("btnPenColor")) b->setChecked(false);
        FDSOPenColor->Execute(FSite);
    }
    TDrawObject* top = nullptr;
    // With nothing selected, the choice becomes the default for later objects, and the destructor
    // writes it to the settings. With a selection only the tool style changes, and GhostCleared
    // can go back to the default.
    if (!TopSelected(top)) FDefaultStyle = FToolStyle;
}

// ---- zoom ------------------------------------------------------------------------------------------

bool TfrmLayout::AutoZoom() const {
    // The tick of the automatic action is the mode itself; there is no separate flag to keep in
    // step.
    QAction* a = Action("actAutoScale");
    return a && a->isChecked();
}

// The zoom memory follows every zoom command, since a view switch makes the next editor before
// this one goes.
void TfrmLayout::SetZoom(int Scale) {
    FSite->Scaler()->SetScale(Scale);
    // Ticking a step unticks the automatic entry, as the group is exclusive. This must happen
    // before AdjustPage, which asks AutoZoom and would otherwise fit the page again and lose the
    // chosen scale.
    for (QAction* a : FZoomGroup->actions())
        if (a->data().toInt() == Scale) a->setChecked(true);
    LayoutViewScale = Scale;
    AdjustPage();
}

void TfrmLayout::SetAutoZoom() {
    Action("actAutoScale")->setChecked(true);
    LayoutViewScale = 0;
    AdjustPage();
}

void TfrmLayout::Magnify() {
    // Starts from the scale in use, even one found by the automatic fit, and leaves automatic mode
    // through SetZoom. A result of 0 means that there is no further step.
    const int next = MagnifiedScale(FSite->Scaler()->Scale());
    if (next != 0) SetZoom(next);
}

void TfrmLayout::Reduce() {
    const int next = ReducedScale(FSite->Scaler()->Scale());
    if (next != 0) SetZoom(next);
}

// Fits or places the page and then scrolls to the selection. Changing the scroll bar policy can
// resize the viewport, and eventFilter would call this again; FAdjusting stops that loop. Nothing
// happens before the site has a size.
void TfrmLayout::AdjustPage() {
    if (!FSite || FSite->LogWidth() <= 0 || FSite->LogHeight() <= 0 || FAdjusting) return;
    FAdjusting = true;
    ScopeExit done([this] { FAdjusting = false; });
    if (AutoZoom()) {
        // Switched off before the viewport is measured, so that bars coming and going cannot
        // change the room and with it the fit.
        FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A viewport of 820 by 620 leaves 800 by 600 for the page. The max below keeps a tiny
        // window from giving an empty or negative rectangle.
        const QSize room = FScroll->viewport()->size() - QSize(2 * Edge, 2 * Edge);
        const int scale =
            FSite->FitScale(FSite->GetPaintCanvas(),
                            TRect{0, 0, std::max(1, room.width()), std::max(1, room.height())}, true, true);
        // Set only on a real change, and never below 1.
        if (scale != FSite->Scaler()->Scale()) FSite->Scaler()->SetScale(std::max(1, scale));
    } else {
        FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        FScroll->horizontalScrollBar()->setValue(0);
        FScroll->verticalScrollBar()->setValue(0);
    }
    PlaceSite();
    TDrawObject* top = nullptr;
    if (TopSelected(top) && GetDOInterface<IDOEncloseBounds>(top)) {
        TRect b;
        GetDOInterface<IDOEncloseBounds>(top)->GetLogBounds(b);
        const TRect r = FSite->LogRectToClient(b);
        const QPoint c = FSite->mapTo(FPage, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        // The margins are half the object's size plus 4 pixels. An object from x = 100 to 300 has
        // its centre at 200 and a margin of 104, so the stretch from 96 to 304 is scrolled into
        // view.
        FScroll->ensureVisible(c.x(), c.y(), (r.Right - r.Left) / 2 + 4, (r.Bottom - r.Top) / 2 + 4);
    }
}

void TfrmLayout::PlaceSite() {
    // FPage is declared as a plain widget because TPagePanel is local to this source. The
    // constructor puts nothing else there, so the static cast holds.
    static_cast<TPagePanel*>(FPage)->Place();
}

void TfrmLayout::resizeEvent(QResizeEvent* E) {
    TMainView::resizeEvent(E);
    AdjustPage();
}

// ---- painting and snapping --------------------------------------------------------------------------

void TfrmLayout::PaintAfter() {
    TCanvas* c = FSite->GetPaintCanvas();
    const TRect page{0, 0, FSite->LogWidth(), FSite->LogHeight()};
    // A clear brush makes the rectangles below draw as outlines; a filled one would cover the
    // objects already painted.
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    // White with XOR inverts what lies beneath, so the print outline shows on light and dark
    // objects alike. Each later part sets pmCopy before it draws, because the mode stays on the
    // canvas.
    c->Pen()->SetMode(TPenMode::pmXor);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetColor(clWhite);
    c->Pen()->SetWidth(0);
    FFace->DrawPrintOutline(c, true, false);
    TLabelData* doc = Document();
    if (doc && doc->Grid()) {
        c->Pen()->SetMode(TPenMode::pmCopy);
        const bool lines = doc->Grid()->LineShape();
        c->Pen()->SetStyle(lines ? TPenStyle::psDot : TPenStyle::psSolid);
        c->Pen()->SetColor(lines ? TColor(0xC0C0C0) : TColor(0xFF0000));
        doc->Grid()->Draw(c, page);
    }
    if (doc && doc->Guide()) {
        c->Pen()->SetMode(TPenMode::pmCopy);
        c->Pen()->SetStyle(TPenStyle::psDot);
        c->Pen()->SetColor(TColor(0xFF0000));
        doc->Guide()->Draw(c, page);
    }
    c->Pen()->SetMode(TPenMode::pmCopy);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(0);
    c->Rectangle(page);
    if (FFace->FaceMargin != 0) {
        c->Pen()->SetStyle(TPenStyle::psDot);
        c->Pen()->SetColor(TColor(8421504));
        FFace->DrawFaceEdge(c, true);
    }
    // The printable area is kept between paints, and an empty rectangle means that it still has to
    // be asked for. PrinterChanged empties it for that reason.
    if (FPrintOutline.Right - FPrintOutline.Left <= 0 || FPrintOutline.Bottom - FPrintOutline.Top <= 0) {
        // With no printer (none set up, or the default gone) the page itself is what can be
        // printed; a printer that cannot be asked must not fail the paint.
        try {
            FPrintOutline = GetPrintableArea(254);
        } catch (const std::exception&) {
            FPrintOutline = TRect{0, 0, 0, 0};
        }
        if (FPrintOutline.Right - FPrintOutline.Left <= 0 || FPrintOutline.Bottom - FPrintOutline.Top <= 0)
            FPrintOutline = page;
    }
    c->Pen()->SetStyle(TPenStyle::psDot);
    c->Pen()->SetColor(TColor(0xFF0000));
    c->Rectangle(FPrintOutline);
}

// Back images are fitted to the print area, so a different printer calls for a new fit. The kept
// outline is emptied and the next paint asks for it again.
void TfrmLayout::PrinterChanged() {
    for (int i = 0; i < FSite->DrawObjectCount(); ++i)
        if (dynamic_cast<TLOBackImage*>(FSite->DrawObjects(i)))
            FitBackImageToPrintArea(FSite->DrawObjects(i), FSite->Scaler()->UnitDPI());
    FPrintOutline = TRect{0, 0, 0, 0};
    FSite->Invalidate();
}

// Works out how far a dragged point has to shift to meet the grid or a guide. The tolerance
// depends on screen resolution and zoom, with 96 dpi assumed when the site reports none. Without a
// document both the grid and the guide are passed as null.
TPoint TfrmLayout::SnapOffset(TUniversalGhost*, const TPoint& P) {
    TLabelData* doc = Document();
    const bool alt = GhostList().LastShift() & ssAlt;
    const int dpi = FSite->logicalDpiX() > 0 ? FSite->logicalDpiX() : 96;
    return SnapOffsetFor(doc ? doc->Grid() : nullptr, doc ? doc->Guide() : nullptr, P,
                         SnapTolerance(dpi, FSite->Scaler()->Scale()), alt);
}

// ---- activation, idle, status -------------------------------------------------------------------------

void TfrmLayout::Activated() {
    // The snap provider and the creator hook are global and capture this layout. The editor
    // activated last takes them over, and ClearHooks must run before that editor is destroyed.
    GActive = this;
    SnapProvider = [this](TUniversalGhost* Ghost, const TPoint& P, TPoint& Delta) {
        Delta = SnapOffset(Ghost, P);
    };
    CreatorHooks().PrepareNewObject = [this](TDrawSite* Site, TLabelObject* Obj) {
        // The hook is shared by all sites, so objects created on another one are passed over.
        if (Site == FSite) PrepareNewObject(Obj);
    };
}

void TfrmLayout::ClearHooks() {
    // When the view is switched, the next editor may already have taken the hooks over while this
    // one is still alive. Clearing them without this test would leave the new editor without
    // snapping and styling.
    if (GActive != this) return;
    GActive = nullptr;
    SnapProvider = nullptr;
    CreatorHooks().PrepareNewObject = nullptr;
}

void TfrmLayout::showEvent(QShowEvent* Event) {
    TMainView::showEvent(Event);
    Activated();
}

void TfrmLayout::changeEvent(QEvent* Event) {
    TMainView::changeEvent(Event);
    // Coming back to this window takes the hooks back from another editor that was active in the
    // meantime; showEvent alone would not notice that.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) Activated();
}

bool TfrmLayout::eventFilter(QObject* Watched, QEvent* Event) {
    // The scroll box's own size settles after the editor's: the fit follows it.
    if (Watched == FScroll->viewport() && Event->type() == QEvent::Resize && !FAdjusting) AdjustPage();
    return TMainView::eventFilter(Watched, Event);
}

void TfrmLayout::SelectTool() {
    GhostList().Cancel();
    if (QToolButton* b = Button("btnSelect")) b->setChecked(true);
}

void TfrmLayout::GhostCleared() {
    TDrawObject* top = nullptr;
    // IdleUpdate may have filled the tool style from an object that was selected earlier. With no
    // selection left, the next object starts from the default style again.
    if (!TopSelected(top)) FToolStyle = FDefaultStyle;
}

void TfrmLayout::IdleUpdate() {
    // A modal dialog holds the states as they were until it closes.
    if (QApplication::activeModalWidget() || !FSite) return;
    if (FSite->PivotsDirty()) FSite->UpdatePivots();
    RefreshStatus();
    TDrawObject* top = nullptr;
    // The tool style follows the selected object, so the colour popup opens with its colours and a
    // new object starts from them.
    if (TopSelected(top)) ReadStyleFrom(top, FToolStyle);
    // Once no creation is pending, the cursor and the shape buttons fall back to selection,
    // however the creation ended.
    if (!GhostListBusy()) {
        FSite->unsetCursor();
        if (QToolButton* b = Button("btnSelect")) b->setChecked(true);
    }
    TDOList selected;
    FSite->GetDrawObjects(selected, true);
    int labels = 0;
    for (TDrawObject* o : selected.Vector()) labels += dynamic_cast<TLabelObject*>(o) ? 1 : 0;
    Action("actPosition")->setEnabled(selected.Count() > 0);
    Action("actAlign")->setEnabled(selected.Count() > 0);
    // Lining up needs two label objects, as AlignSelection skips other kinds and returns below
    // two.
    Action("actOrder")->setEnabled(labels >= 2);
}

void TfrmLayout::RefreshStatus() {
    if (!FStatusBar || FStatusPanels.size() < 6 || !FSite) return;
    TLabelData* doc = Document();
    // Taken from the global pointer position, so the coordinates also go on changing while the
    // mouse is outside the site.
    const QPoint cursor = FSite->mapFromGlobal(QCursor::pos());
    FStatusPanels[0]->setText(Q(PointerStatusText(FSite->ClientToLog(TPoint{cursor.x(), cursor.y()}))));
    TDrawObject* top = nullptr;
    TopSelected(top);
    // Left empty when they do not apply, which also wipes the panel text of an earlier selection.
    std::string rect, fixed, print;
    if (top) {
        if (auto* r = GetDOInterface<IDORect>(top)) {
            TRect d;
            r->GetRect(d);
            rect = RectStatusText(d);
        }
        if (auto* l = dynamic_cast<TLabelObject*>(top)) {
            if (!l->Movable()) fixed = "固定";
            if (l->DontPrint()) print = "印刷しない";
        }
    }
    FStatusPanels[1]->setText(Q(rect));
    FStatusPanels[2]->setText(Q(fixed));
    FStatusPanels[3]->setText(Q(print));
    FStatusPanels[5]->setText(doc ? Q(doc->SheetName()) : QString());
    FStatusPanels[4]->setText(Q(ScaleStatusText(FSite->Scaler()->Scale())));
}

// ------------------------------------------------------------------------------- registration

void RegisterPageDialogs() {
    // Position is written only after the dialog was accepted, so on Cancel the caller's value
    // stays and false comes back.
    SheetPageDialogs().ChoosePosition = [](QWidget* Owner, TLabelData* Document, const std::string& Caption,
                                           bool Adding, int& Position) {
        TfrmSheetPos dialog(Owner);
        dialog.setWindowTitle(QString::fromStdString(Caption));
        dialog.SetDocument(Document, Adding);
        if (dialog.exec() != QDialog::Accepted) return false;
        Position = dialog.GetPosition();
        return true;
    };
    SheetPageDialogs().EditSheetName = [](QWidget* Owner, TLabelData* Document) {
        TfrmSheetName dialog(Owner);
        dialog.SetDocument(Document);
        return dialog.exec() == QDialog::Accepted;
    };
}

} // namespace pemtrix
