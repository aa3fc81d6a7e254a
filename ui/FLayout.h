// The layout editor: the view in which the user edits the objects of one face of one sheet. It
// copies the face's objects onto its draw site and stores them back when the document is about to
// be read or written, when another sheet is chosen and when the view goes; its sheet tabs choose
// the sheet, its menus and tool column add objects, edit the selection, zoom, and add, delete and
// date pages.
#pragma once
#include "document/UAction.h"
#include "ui/ULayoutRules.h"
#include "ui/UMainView.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QTabBar;
class QToolButton;

namespace pemtrix {

class TComponent;
class TDrawObject;
class TDrawSite;
class TDrawSiteActionBase;
class TDSOperation;
class TFaceInfo;
class TGlobalNotify;
class TLabelData;
class TUniversalGhost;
class TfrmMain;
class TLayoutColorPopup;
class TframeBlendTool;
class TframeImageImport;
class TColorSpecHistory;

class TfrmLayout;

// The undo record of a change of the page's calendar year and month; it keeps the sheet's name
// too, so that undoing gives back a name the user chose.
class TCalendarDateAction : public TActionBase {
public:
    TCalendarDateAction(TfrmLayout* Layout, int Year, int Month);
    void Redo() override;
    void Undo() override;
    int OldYear() const { return FOldYear; }
    int OldMonth() const { return FOldMonth; }

private:
    QPointer<TfrmLayout> FLayout;
    int FYear, FMonth, FOldYear, FOldMonth;
    std::string FNewName, FOldName;
};

class TfrmLayout : public TMainView {
public:
    TfrmLayout(TfrmMain* Main, QWidget* Parent);
    ~TfrmLayout() override;

    // ---- the main window's view interface ----
    bool IsLayoutView() const override { return true; }
    void StoreToDocument() override { StoreToSheet(); }
    void BindDocument() override;
    bool IsModified() override { return IsSiteModified(); }
    void ClearModified() override { SetSiteModified(false); }
    bool DropFile(const std::string& Name) override { return DropPicture(Name); }
    bool CanClose() override;

    void RebuildFromSheet();
    void StoreToSheet();
    bool IsSiteModified() const;
    void SetSiteModified(bool Value);
    void SetCalendarDate(int Year, int Month);
    // SetCalendarDate, then the sheet's name (undo and redo of a date change).
    void SetCalendarDateNamed(int Year, int Month, const std::string& Name);
    void PrinterChanged();
    void SyncPrinterOrientation();
    void FillSheetTabs();
    void RefreshSheetTabs();
    bool DropPicture(const std::string& FileName);
    // The new-object hook and the snap hook while the editor is active.
    void PrepareNewObject(TDrawObject* Obj);
    TPoint SnapOffset(TUniversalGhost* Ghost, const TPoint& P);

    // ---- commands ----
    void InsertKind(const std::string& Kind);
    void actCopySheetExecute();
    void actDelSheetExecute();
    void actSheetDateExecute();
    void actBackgroundExecute();
    void actPositionExecute();
    void actAlignExecute();
    void actOrderExecute();
    void actGridExecute();
    void actPenColorExecute();
    void actBrushColorExecute();
    // The creator and product dialogs; the field texts of the page follow what they stored.
    void actCreatorInfoExecute();
    void actProductInfoExecute();
    // The texts of the page's field objects of Kinds (a mask of 1 << TFieldType) filled from the
    // document's records, as one undo step; nothing when no such field is on the page.
    void RefillFieldTexts(unsigned Kinds);
    // A fixed scale (one of the steps), the automatic fit, the next larger or smaller step.
    void SetZoom(int Scale);
    void SetAutoZoom();
    void Magnify();
    void Reduce();
    bool AutoZoom() const;
    // Fits the page (automatic) or resets the scroll position, then shows the top selected object.
    void AdjustPage();
    // Moves the movable selected objects by (DX, DY) logical units, kept 10 units inside the page.
    void MoveSelection(int DX, int DY);
    // Moves each selected object as the location mode says (0..5; 9 the position dialog).
    void AdjustPositions(int Tag);
    // Lines up or spaces the selected label objects (modes 0..7) in one undo group.
    void AlignSelection(int Mode);
    // What the idle pass does (also called by tests).
    void IdleUpdate();
    void RefreshStatus();
    // The colour pop-up's pick: fill mode sets BrushColor and Transparent, else PenColor.
    void ColorChosen(bool FillMode, TColor Color, bool Transparent);

    // Runs a modal dialog: exec() unless a test replaces it.
    std::function<int(QDialog* Dialog)> RunModal;

    TDrawSite* DrawSite1() const { return FSite; }
    QTabBar* TabControl1() const { return FTabs; }
    QScrollArea* ExScrollBox1() const { return FScroll; }
    QAction* Action(const std::string& Name) const;
    QMenu* Menu(const std::string& Name) const;
    QToolButton* Button(const std::string& Name) const;
    TFaceInfo* FaceInfo() const { return FFace.get(); }
    const TStyleToolSpec& ToolStyle() const { return FToolStyle; }
    const TStyleToolSpec& DefaultStyle() const { return FDefaultStyle; }
    int ViewYear() const { return FViewYear; }
    int ViewMonth() const { return FViewMonth; }
    TLabelData* Document() const;
    TframeBlendTool* BlendTool() const { return FBlend; }
    TframeImageImport* ImageImport() const { return FImport; }
    TLayoutColorPopup* ColorPopup() const { return FColorPopup.get(); }
    // The printable area outline, computed at the first paint after it was emptied.
    const TRect& PrintableOutline() const { return FPrintOutline; }

protected:
    void resizeEvent(QResizeEvent* E) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolColumn(QWidget* Column);
    QAction* AddAction(const std::string& Name, const std::string& Caption, const std::function<void()>& Run,
                       const QKeySequence& Shortcut = {});
    void TabChanged(int Index);
    // Fills the tabs from the sheet names anew (Refill) or re-captions, adds and drops tabs.
    void UpdateTabs(bool Refill);
    void PaintAfter();
    void Activated();
    void ClearHooks();
    void PlaceSite();
    int RunDialog(QDialog* Dialog);
    void ShowColorPopup(bool FillMode);
    void UpdateCalendarMenu();
    void SelectTool();
    void GhostCleared();
    bool TopSelected(TDrawObject*& Obj) const;

    TfrmMain* FMain;
    std::unique_ptr<TComponent> FComponents; // owns the site and the operations
    TDrawSite* FSite = nullptr;
    QTabBar* FTabs = nullptr;
    QScrollArea* FScroll = nullptr;
    QWidget* FPage = nullptr;
    QWidget* FColumn = nullptr;
    QMenu* FPopupObject = nullptr;
    TframeBlendTool* FBlend = nullptr;
    TframeImageImport* FImport = nullptr;
    QActionGroup* FZoomGroup = nullptr;
    std::map<std::string, QAction*> FActions;
    std::map<std::string, QMenu*> FMenus;
    std::map<std::string, QToolButton*> FButtons;
    std::map<std::string, TDrawSiteActionBase*> FSiteActions;
    TDSOperation* FDSOPenColor = nullptr;
    TDSOperation* FDSOFillColor = nullptr;
    TDSOperation* FDSOAdjustPos = nullptr;
    TDSOperation* FDSOChangeBackImage = nullptr;
    TGlobalNotify* FIdle = nullptr;
    TColorSpecHistory* FHistory = nullptr;
    std::unique_ptr<TFaceInfo> FFace;
    TStyleToolSpec FToolStyle, FDefaultStyle;
    int FViewYear = 0, FViewMonth = 0;
    TRect FPrintOutline{0, 0, 0, 0};
    QPointer<QStatusBar> FStatusBar;
    std::vector<QLabel*> FStatusPanels;
    bool FTabsFilling = false;
    bool FAdjusting = false;
    bool FClosed = false;
    bool FColorFillMode = false;
    std::unique_ptr<TLayoutColorPopup> FColorPopup;
};

// Gives the sheet window's page commands the position and sheet-name dialogs.
void RegisterPageDialogs();

// The editor that is the active layout editor (the hooks' owner); none.
TfrmLayout* ActiveLayoutEditor();

} // namespace pemtrix
