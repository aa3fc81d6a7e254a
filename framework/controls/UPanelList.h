// A long list of items shown as a grid of panels that all look like one reference panel: only the
// panels of the visible lines exist, each a clone set up for its item, and a scroll bar moves the
// window over the items line by line.
#pragma once
#include "framework/controls/UOriginalControl.h"
#include "platform/controls/StdCtrls.h"

#include <QPointer>

#include <memory>

namespace pemtrix {

// What a panel list needs of its scroll bar; the bitmap scroll bar has it, and the platform's
// scroll bar is adapted to it.
class IListScrollBar {
public:
    virtual ~IListScrollBar() = default;
    virtual int ListPosition() const = 0;
    virtual void SetListPosition(int v) = 0;
    virtual int ListMax() const = 0;
    virtual void SetListMax(int v) = 0;
    virtual int ListLargeChange() const = 0;
    virtual void SetListLargeChange(int v) = 0;
};

// The lines of a list, without a widget.
struct TPanelListGeometry {
    int PerLine = 0, LineCount = 0, VisibleLines = 0;
    // Sizes of 0 give no lines (no division by zero in either direction).
    static TPanelListGeometry Make(int width, int height, int panelW, int panelH, int count, bool horizontal);
    // The cell of the k-th panel shown (k from 0): the free space spread before, between and after.
    static TRect Cell(int width, int height, int panelW, int panelH, const TPanelListGeometry& g,
                      bool horizontal, int k);
};

using TOnCreatePanel = std::function<void(TObject* Sender, TControl* Target)>;
using TOnDestroyPanel = std::function<void(TObject* Sender, TControl* Target)>;
using TOnSetupPanel =
    std::function<void(TObject* Sender, TControl* Target, int Index, bool Selected, bool& IgnoreReference)>;

class TPanelList : public TOriginalControl {
    PEMTRIX_CLASS(TPanelList, TOriginalControl)
public:
    explicit TPanelList(TComponent* AOwner = nullptr);
    ~TPanelList() override;
    TControl* ReferencePanel() const { return FReference; }
    void SetReferencePanel(TControl* v);
    int PanelWidth() const { return FPanelWidth; }
    void SetPanelWidth(int v);
    int PanelHeight() const { return FPanelHeight; }
    void SetPanelHeight(int v);
    int Count() const { return FCount; }
    void SetCount(int v);
    int TopIndex() const { return FTopIndex; }
    void SetTopIndex(int v);
    // A bitmap scroll bar or the platform's scroll bar; anything else raises
    // "ScrollBarプロパティにはTBitmapScrollBarかTScrollBarを指定してください" and keeps the old one.
    TControl* ScrollBar() const { return FScrollBar.data(); }
    void SetScrollBar(TControl* v);
    bool Horizontal() const { return FHorizontal; }
    void SetHorizontal(bool v);
    int SelectedIndex() const { return FSelected; }
    void SetSelectedIndex(int v);
    int PerLine() const { return FGeo.PerLine; }
    int LineCount() const { return FGeo.LineCount; }
    int VisibleLines() const { return FGeo.VisibleLines; }
    // The clone showing item Index, or null when it is not on screen.
    TControl* PanelAt(int Index) const;
    int PanelCount() const { return int(FClones.size()); }

    void UpdateScrollRange();
    void UpdateScrollBarRange();
    void UpdateFromScrollBar();
    void MakeVisible(int Index);
    void LayoutPanels();
    void Paint(TCanvas& Canvas) override;
    void KeyDown(int& Key, TShiftState Shift) override;
    void Resize() override;
    void Loaded() override;

    // A new control of Source's class with Source's published properties, its children cloned
    // the same way; CopyTree copies the properties down the tree of an existing clone.
    static TControl* CloneControl(TControl* Source);
    static void CopyTree(TControl* Source, TControl* Target);

    TOnCreatePanel OnCreatePanel;
    TOnDestroyPanel OnDestroyPanel;
    TOnSetupPanel OnSetupPanel;
    TNotifyEvent OnSelectChanged, OnTopIndexChanged, OnScrollRangeChanged;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPanelList>& p);
    IListScrollBar* Bar() const;
    void SetupPanel(TControl* Panel, int Index, const TRect& R, bool Selected);
    void DestroyPanel(TControl* Panel);
    TControl* FReference = nullptr;
    QPointer<TControl> FScrollBar;
    std::unique_ptr<IListScrollBar> FAdapter;
    int FPanelWidth = 0, FPanelHeight = 0, FCount = 0, FTopIndex = 0, FSelected = -1;
    bool FHorizontal = false, FDestroying = false;
    TPanelListGeometry FGeo;
    std::vector<TControl*> FClones;
};

} // namespace pemtrix
