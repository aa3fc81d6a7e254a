/*
 * Shows a long list of items as a grid of live panels cloned from a reference panel, with clones
 * just for the cells in view. TPanelListGeometry works out how many panels fit and where each one
 * goes; UpdateScrollRange stores the result in FGeo, which layout, scrolling and key handling
 * read. Scrolling goes through SetTopIndex, which lays out the panels and passes the line to the
 * scroll bar. LayoutPanels reuses FClones, where entry k stands for item FTopIndex + k, and
 * SetupPanel refreshes each clone from the reference and the OnSetupPanel event.
 */
#include "framework/controls/UPanelList.h"

#include "framework/USupportUtil.h"

#include <algorithm>

namespace pemtrix {

namespace {

class TScrollBarAdapter : public IListScrollBar {
public:
    explicit TScrollBarAdapter(TScrollBar* b) : FBar(b) {}
    int ListPosition() const override { return FBar ? FBar->Position() : 0; }
    void SetListPosition(int v) override {
        if (FBar) FBar->SetPosition(v);
    }
    int ListMax() const override { return FBar ? FBar->Max() : 0; }
    void SetListMax(int v) override {
        if (FBar) FBar->SetMax(v);
    }
    int ListLargeChange() const override { return FBar ? FBar->LargeChange() : 0; }
    void SetListLargeChange(int v) override {
        if (FBar) FBar->SetLargeChange(v);
    }

private:
    // Turns null when the bar is deleted; reads then answer 0 and writes are dropped.
    QPointer<TScrollBar> FBar;
};

} // namespace

// PerLine counts panels across the scroll direction, VisibleLines the whole panels along it. A
// vertical 200 by 100 area with 60 by 30 panels and 10 items gives 200 / 60 = 3 per line, 100 / 30
// = 3 visible lines and (10 + 2) / 3 = 4 lines. The sum is 64-bit because a large count plus
// PerLine could overflow an int.
TPanelListGeometry TPanelListGeometry::Make(int W, int H, int PW, int PH, int count, bool horizontal) {
    TPanelListGeometry g;
    const int perDiv = horizontal ? PH : PW, visDiv = horizontal ? PW : PH;
    if (perDiv <= 0) return g;
    g.PerLine = (horizontal ? H : W) / perDiv;
    if (g.PerLine <= 0) return TPanelListGeometry{};
    g.VisibleLines = visDiv > 0 ? (horizontal ? W : H) / visDiv : 0;
    g.LineCount = int((int64_t(std::max(0, count)) + g.PerLine - 1) / g.PerLine);
    return g;
}

TRect TPanelListGeometry::Cell(int W, int H, int PW, int PH, const TPanelListGeometry& g, bool horizontal,
                               int k) {
    const int across = horizontal ? g.VisibleLines : g.PerLine;
    const int down = horizontal ? g.PerLine : g.VisibleLines;
    // Space left over is spread evenly as gaps. With 3 by 3 panels of 60 by 30 in 200 by 100, 20
    // and 10 pixels are free; k = 4 is row 1, column 1, so x = 20 * 2 / 4 + 60 = 70 and y = 10 * 2
    // / 4 + 30 = 35.
    const int freeW = W - across * PW, freeH = H - down * PH;
    const int line = g.PerLine ? k / g.PerLine : 0, place = g.PerLine ? k % g.PerLine : 0;
    const int row = horizontal ? place : line, col = horizontal ? line : place;
    const int x = MulDiv(freeW, col + 1, across + 1) + PW * col;
    const int y = MulDiv(freeH, row + 1, down + 1) + PH * row;
    return Rect(x, y, x + PW, y + PH);
}

TPanelList::TPanelList(TComponent* AOwner) : TOriginalControl(AOwner) {
    SetFullRepaint(false);
    setFocusPolicy(Qt::StrongFocus);
}

TPanelList::~TPanelList() {
    // Stops LayoutPanels and Resize from rebuilding panels during teardown. The loop runs over a
    // copy, so OnDestroyPanel cannot disturb the iteration by changing FClones.
    FDestroying = true;
    for (TControl* c : std::vector<TControl*>(FClones)) DestroyPanel(c);
    FClones.clear();
}

void TPanelList::DeclareProperties(TPropertyBuilder<TPanelList>& p) {
    p.Object("ReferencePanel", &TPanelList::ReferencePanel, &TPanelList::SetReferencePanel);
    p.Int("PanelWidth", &TPanelList::PanelWidth, &TPanelList::SetPanelWidth);
    p.Int("PanelHeight", &TPanelList::PanelHeight, &TPanelList::SetPanelHeight);
    p.Int("Count", &TPanelList::Count, &TPanelList::SetCount);
    p.Int("TopIndex", &TPanelList::TopIndex, &TPanelList::SetTopIndex);
    p.Object("ScrollBar", &TPanelList::ScrollBar, &TPanelList::SetScrollBar);
    p.Bool("Horizontal", &TPanelList::Horizontal, &TPanelList::SetHorizontal).Default(false);
}

IListScrollBar* TPanelList::Bar() const {
    if (!FScrollBar) return nullptr;
    // A control that implements the interface itself wins; the adapter exists just for a plain
    // TScrollBar.
    if (auto* b = dynamic_cast<IListScrollBar*>(FScrollBar.data())) return b;
    return FAdapter.get();
}

void TPanelList::SetScrollBar(TControl* v) {
    if (v == FScrollBar.data()) return;
    if (v && !dynamic_cast<IListScrollBar*>(v) && !dynamic_cast<TScrollBar*>(v))
        throw Exception("ScrollBarプロパティにはTBitmapScrollBarかTScrollBarを指定してください");
    FScrollBar = v;
    FAdapter.reset();
    if (auto* sb = dynamic_cast<TScrollBar*>(v); sb && !dynamic_cast<IListScrollBar*>(v))
        FAdapter = std::make_unique<TScrollBarAdapter>(sb);
    UpdateScrollBarRange();
}

void TPanelList::SetReferencePanel(TControl* v) {
    if (v == FReference) return;
    if (FReference) FReference->RemoveFreeNotification(this);
    FReference = v;
    if (v) v->FreeNotification(this);
    LayoutPanels();
}

void TPanelList::Notification(TComponent* AComponent, TOperation Operation) {
    TOriginalControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FReference) {
        // Cleared before the layout, which then finds no reference and destroys the clones instead
        // of copying from a control that is going away.
        FReference = nullptr;
        LayoutPanels();
    }
}

void TPanelList::SetPanelWidth(int v) {
    if (v == FPanelWidth) return;
    FPanelWidth = v;
    LayoutPanels();
}
void TPanelList::SetPanelHeight(int v) {
    if (v == FPanelHeight) return;
    FPanelHeight = v;
    LayoutPanels();
}
void TPanelList::SetHorizontal(bool v) {
    if (v == FHorizontal) return;
    FHorizontal = v;
    UpdateScrollRange();
    LayoutPanels();
}

void TPanelList::SetCount(int v) {
    v = std::max(0, v);
    if (v == FCount) return;
    FCount = v;
    if (FSelected >= FCount) FSelected = -1;
    // Must come before LayoutPanels, which reads FGeo and does not recompute it.
    UpdateScrollRange();
    LayoutPanels();
}

void TPanelList::SetTopIndex(int v) {
    // Also ends the round trip if moving the bar leads back here through UpdateFromScrollBar with
    // the same line start.
    if (v == FTopIndex) return;
    FTopIndex = v;
    LayoutPanels();
    if (IListScrollBar* b = Bar(); b && FGeo.PerLine > 0) b->SetListPosition(FTopIndex / FGeo.PerLine);
    if (OnTopIndexChanged) OnTopIndexChanged(this);
}

void TPanelList::UpdateScrollRange() {
    const TPanelListGeometry g =
        TPanelListGeometry::Make(Width(), Height(), FPanelWidth, FPanelHeight, FCount, FHorizontal);
    const bool changed = g.LineCount != FGeo.LineCount || g.VisibleLines != FGeo.VisibleLines;
    FGeo = g;
    if (changed) {
        UpdateScrollBarRange();
        if (OnScrollRangeChanged) OnScrollRangeChanged(this);
    }
    // Line starts move when PerLine changes, so the top index is rounded down to one: 6 with
    // PerLine now 4 becomes 4 * (6 / 4) = 4.
    SetTopIndex(FGeo.PerLine ? FGeo.PerLine * (FTopIndex / FGeo.PerLine) : 0);
}

void TPanelList::UpdateScrollBarRange() {
    if (IListScrollBar* b = Bar()) {
        // The bar counts lines, not items. With 4 lines and 3 visible the last top line is 1, and
        // a large step of 2 keeps one line in view.
        b->SetListMax(std::max(FGeo.LineCount - FGeo.VisibleLines, 0));
        b->SetListLargeChange(std::max(FGeo.VisibleLines - 1, 1));
    }
}

void TPanelList::UpdateFromScrollBar() {
    if (IListScrollBar* b = Bar()) SetTopIndex(b->ListPosition() * FGeo.PerLine);
}

void TPanelList::MakeVisible(int index) {
    if (FGeo.PerLine <= 0 || index < 0 || index >= FCount) return;
    if (index < FTopIndex)
        SetTopIndex(FGeo.PerLine * (index / FGeo.PerLine));
    else if (index - FTopIndex >= FGeo.PerLine * FGeo.VisibleLines)
        SetTopIndex(FGeo.PerLine * (index / FGeo.PerLine - FGeo.VisibleLines + 1));
}

TControl* TPanelList::PanelAt(int index) const {
    const int k = index - FTopIndex;
    return k >= 0 && k < int(FClones.size()) ? FClones[size_t(k)] : nullptr;
}

void TPanelList::SetSelectedIndex(int index) {
    if (index < 0 || index >= FCount) index = -1;
    if (index == FSelected) return;
    const int old = FSelected;
    // Stored before MakeVisible, because a scroll lays out the panels again and LayoutPanels
    // compares each item with FSelected.
    FSelected = index;
    if (TControl* p = PanelAt(old)) SetupPanel(p, old, p->BoundsRect(), false);
    if (TControl* p = PanelAt(index)) SetupPanel(p, index, p->BoundsRect(), true);
    MakeVisible(index);
    if (OnSelectChanged) OnSelectChanged(this);
}

TControl* TPanelList::CloneControl(TControl* source) {
    TClass cls = source->ClassType();
    // A class that cannot be created this way gives null; as a child it is left out of the clone,
    // as the reference itself it stops panel creation.
    if (!cls->CreateWithOwner) return nullptr;
    auto* clone = dynamic_cast<TControl*>(static_cast<TObject*>(cls->CreateWithOwner(nullptr)));
    if (!clone) return nullptr;
    CopyPublishedProps(source, clone);
    for (QObject* o : source->children())
        if (auto* child = dynamic_cast<TControl*>(o))
            if (TControl* c = CloneControl(child)) c->SetParent(clone);
    return clone;
}

void TPanelList::CopyTree(TControl* source, TControl* target) {
    CopyPublishedProps(source, target);
    std::vector<TControl*> a, b;
    for (QObject* o : source->children())
        if (auto* c = dynamic_cast<TControl*>(o)) a.push_back(c);
    for (QObject* o : target->children())
        if (auto* c = dynamic_cast<TControl*>(o)) b.push_back(c);
    // Children are paired by position, not by name, so both trees need the same child order;
    // surplus children on either side are left alone.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) CopyTree(a[i], b[i]);
}

void TPanelList::SetupPanel(TControl* panel, int index, const TRect& r, bool selected) {
    panel->hide();
    bool ignore = false;
    // Runs before CopyTree, so changes the handler makes to the reference panel are carried into
    // this one. To keep values written directly to the panel, the handler must set ignore.
    if (OnSetupPanel) OnSetupPanel(this, panel, index, selected, ignore);
    if (!ignore && FReference) CopyTree(FReference, panel);
    panel->setParent(this);
    // Follows the copy so that the cell's rectangle and visibility win over whatever came from the
    // reference. The show is needed too, since Qt hides a widget when its parent changes.
    panel->setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    panel->SetVisible(true);
    panel->show();
}

void TPanelList::DestroyPanel(TControl* panel) {
    if (OnDestroyPanel) OnDestroyPanel(this, panel);
    delete panel;
}

void TPanelList::LayoutPanels() {
    if (FDestroying) return;
    size_t used = 0;
    if (FReference && !(ComponentState() & csLoading)) {
        for (int line = 0; line < FGeo.VisibleLines; ++line)
            for (int place = 0; place < FGeo.PerLine; ++place) {
                const int k = int(used);
                // Ends the line once the items run out, and each later line stops here at once
                // because k no longer grows. With 10 items, top 3 and 9 cells, 7 clones are used
                // and the loop below destroys the surplus.
                if (int64_t(FTopIndex) + k >= FCount) break;
                if (used == FClones.size()) {
                    TControl* c = CloneControl(FReference);
                    if (!c) break;
                    FClones.push_back(c);
                    if (OnCreatePanel) OnCreatePanel(this, c);
                }
                const TRect r = TPanelListGeometry::Cell(Width(), Height(), FPanelWidth, FPanelHeight, FGeo,
                                                         FHorizontal, k);
                SetupPanel(FClones[used], FTopIndex + k, r, FTopIndex + k == FSelected);
                ++used;
            }
    }
    while (FClones.size() > used) {
        TControl* c = FClones.back();
        // Removed from the list first, so PanelAt cannot return the panel while OnDestroyPanel
        // runs.
        FClones.pop_back();
        DestroyPanel(c);
    }
}

void TPanelList::Paint(TCanvas& c) {
    FillWithBrush(c, ClientRect());
}

void TPanelList::KeyDown(int& Key, TShiftState Shift) {
    TOriginalControl::KeyDown(Key, Shift);
    const int per = FGeo.PerLine;
    if (Key == VK_PRIOR || Key == VK_NEXT) {
        // A page is one line less than the visible lines, so one line stays in view; a step that
        // would pass either end is ignored.
        const int t = FTopIndex + (Key == VK_NEXT ? 1 : -1) * (FGeo.VisibleLines - 1) * per;
        if (t >= 0 && t <= (FGeo.LineCount - FGeo.VisibleLines) * per) SetTopIndex(t);
        return;
    }
    // Marks a key that does not move the selection; being negative, it fails the range test below.
    int s = -2;
    if (Key == VK_LEFT)
        s = FSelected - 1;
    else if (Key == VK_RIGHT)
        s = FSelected + 1;
    else if (Key == VK_UP)
        s = FSelected - per;
    else if (Key == VK_DOWN)
        s = FSelected + per;
    if (s >= 0 && s < FCount) SetSelectedIndex(s);
}

void TPanelList::Resize() {
    if (FDestroying) return;
    UpdateScrollRange();
    // Needed even when the top index stays the same: SetTopIndex then returns early, yet the cells
    // have moved with the new size.
    LayoutPanels();
    const int limit = std::max(0, (FGeo.LineCount - FGeo.VisibleLines) * FGeo.PerLine);
    if (FTopIndex > limit) SetTopIndex(limit);
    MakeVisible(FSelected);
    TOriginalControl::Resize();
}

void TPanelList::Loaded() {
    TOriginalControl::Loaded();
    // LayoutPanels makes no clones while csLoading is set, so the first panels can appear here.
    LayoutPanels();
}

} // namespace pemtrix
