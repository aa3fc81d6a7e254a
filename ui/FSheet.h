// The sheet window: the second view of the main window. It shows the current sheet whole, every
// face with its objects drawn read-only, with the sheets as tabs below; the user picks the face to
// edit, copies, moves, cuts, pastes and clears whole faces (menus, keys, clipboard, or dragging one
// face onto another, Shift to move), and adds, deletes, copies, moves and renames sheets.
#pragma once
#include "papers/UPaperSite.h"
#include "ui/UMainView.h"

#include <QPointer>

#include <functional>
#include <string>

class QAction;
class QActionGroup;
class QMenu;
class QScrollArea;
class QTabBar;

namespace pemtrix {

class TfrmMain;
class TLabelData;

// A face of the sheet window: a drop target shows a grey hatch (diagonal cross to copy, cross to
// move), the current face a blue frame.
class TLOFaceForSheet : public TLOFace {
    PEMTRIX_CLASS(TLOFaceForSheet, TLOFace)
public:
    explicit TLOFaceForSheet(TComponent* AOwner) : TLOFace(AOwner) {}

    enum { dsNone = 0, dsCopy = 1, dsMove = 2 };
    int DropState = dsNone;
    std::function<void()> OnDoubleClick;

    void Paint() override;
    void DblClick() override;
};

// The page dialogs the sheet commands run (the layout editor's page dialogs fill them): the
// position dialog (caption, adding or moving mode; the chosen position) and the sheet-name dialog.
// A command whose dialog is missing is disabled.
struct TSheetPageDialogs {
    std::function<bool(QWidget* Owner, TLabelData* Document, const std::string& Caption, bool Adding,
                       int& Position)>
        ChoosePosition;
    std::function<bool(QWidget* Owner, TLabelData* Document)> EditSheetName;
};
TSheetPageDialogs& SheetPageDialogs();

class TfrmSheet : public TMainView {
public:
    TfrmSheet(TfrmMain* Main, QWidget* Parent);
    ~TfrmSheet() override;

    // (Re)builds the whole view from the document.
    void ShowDocument(TLabelData* Document);
    void RefreshTabs();

    TDrawSite* Site() const { return FSite; }
    TLabelData* Document() const { return FDocument; }
    QAction* Action(const char* Name) const;
    QTabBar* Tabs() const { return FTabs; }
    QMenu* FacePopup() const { return FFacePopup; }
    int DropTarget() const { return FDropTarget; }
    int DragSource() const { return FDragSource; }
    int Scale() const;
    bool AutoZoom() const;

    // The commands (also bound to the actions); each does nothing when it is not enabled.
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    void AddSheet();
    void DeleteSheet();
    void CopySheet();
    void MoveSheet();
    void RenameSheet();
    void SetZoom(int Scale); // 0: fit the page
    // Brings the enabling of every command up to date.
    void UpdateActions();
    // The clipboard type of whole faces (fixed at the first use in the process).
    static const std::string& ClipboardType();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateActions();
    void CreateMenus();
    QAction* AddAction(const char* Name, const char* Caption, const QKeySequence& Shortcut = {});
    bool FaceHasObjects() const;
    bool ClipboardOffersFaces() const;
    int FaceAt(int X, int Y) const;
    TLOFaceForSheet* FaceObject(int N) const;
    void SetDropState(int Face, int State);
    void ResetDrag();
    void SiteMouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void SiteMouseMove(TShiftState Shift, int X, int Y);
    void SiteMouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void SiteKey(int& Key, TShiftState Shift, bool Pressed);
    void DropFace(int Source, int Target, bool Move);
    void FacePopupShowing();
    void Resize();
    void Rebuild();
    TRect FaceSize(int N) const;

    TfrmMain* FMain;
    TLabelData* FDocument = nullptr;
    QPointer<TDrawSite> FSite;
    QWidget* FPage = nullptr; // the site's back with the page's shadow
    QScrollArea* FScroll = nullptr;
    QTabBar* FTabs = nullptr;
    QMenu* FEditMenu = nullptr;
    QMenu* FSheetMenu = nullptr;
    QMenu* FViewMenu = nullptr;
    QMenu* FFacePopup = nullptr;
    QActionGroup* FZoomGroup = nullptr;
    int FDropTarget = -1;
    int FDragSource = -1;
    bool FTabsUpdating = false;
};

} // namespace pemtrix
