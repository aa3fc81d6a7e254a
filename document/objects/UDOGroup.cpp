/*
 * Holds copies of drawing objects as components owned by one group and lets that group stand for
 * them on the site. Painting, hit testing, bounds, moving and sizing go through the members;
 * operations that alter them finish with Moved(), so the group's site learns of the change once.
 * Grouping and ungrouping copy objects instead of transferring them, and each copy or removal made
 * on the site is handed to the undo list.
 */
#include "document/objects/UDOGroup.h"

#include "document/UDOAction.h"
#include "document/UDOFunc.h"
#include "document/UDrawSite.h"
#include "framework/USupportUtil.h"
#include "platform/base/ScopeExit.h"

#include <algorithm>

namespace pemtrix {

namespace {

// A copy of Obj owned by Owner that keeps the object's layer group (assignment does not copy it).
TDrawObject* CopyOf(TDrawObject* Obj, TComponent* Owner) {
    // The clone stays in the smart pointer until the cast has succeeded, so a component that is
    // not a drawing object is freed here. After release() the pointer returned is kept by Owner.
    auto copy = CloneComponent(static_cast<TComponent*>(Obj), Owner);
    auto* d = dynamic_cast<TDrawObject*>(copy.get());
    if (!d) return nullptr;
    copy.release();
    d->SetLayerGroup(Obj->LayerGroup());
    return d;
}

} // namespace

TDOGroup::TDOGroup(TComponent* AOwner) : TLabelObject(AOwner) {}

void* TDOGroup::GetInterface(const TGUID& iid) {
    // Each cast moves the pointer to the matching base before it becomes void*. Returning plain
    // this would hand callers the wrong base, as the group has several.
    if (iid == IDOEncloseBounds::IID) return static_cast<IDOEncloseBounds*>(this);
    if (iid == IDOPosSize::IID) return static_cast<IDOPosSize*>(this);
    if (iid == IDODraw::IID) return static_cast<IDODraw*>(this);
    return TLabelObject::GetInterface(iid);
}

int TDOGroup::MemberCount() const {
    int n = 0;
    for (int i = 0; i < ComponentCount(); ++i) n += dynamic_cast<TDrawObject*>(Components(i)) != nullptr;
    return n;
}

TDrawObject* TDOGroup::Members(int i) const {
    // The index counts drawing objects only. With components A, a non-drawing one and B, index 1
    // passes A, skips the second without counting it and answers B. A negative or too large index
    // answers null.
    for (int k = 0; k < ComponentCount(); ++k)
        if (auto* o = dynamic_cast<TDrawObject*>(Components(k)); o && i-- == 0) return o;
    return nullptr;
}

TDOList TDOGroup::MemberList() const {
    TDOList list;
    for (TDrawObject* o : Members()) list.Add(o);
    return list;
}

std::vector<TDrawObject*> TDOGroup::Members() const {
    std::vector<TDrawObject*> members;
    for (int k = 0; k < ComponentCount(); ++k)
        if (auto* o = dynamic_cast<TDrawObject*>(Components(k))) members.push_back(o);
    return members;
}

void TDOGroup::FreeMembers() {
    // Runs backwards so that the positions still to be visited stay valid while deletions shorten
    // the list.
    for (int k = ComponentCount() - 1; k >= 0; --k)
        if (auto* o = dynamic_cast<TDrawObject*>(Components(k))) delete o;
}

void TDOGroup::Moved() {
    Changed();
    Invalidate();
    UpdateDeviceBounds();
}

void TDOGroup::AddMembers(const TDOList& List) {
    // The list starts with the top-most object, so it is read from its end: top, middle, bottom
    // become the members bottom, middle, top.
    for (int i = List.Count() - 1; i >= 0; --i) CopyOf(List.Items(i), this);
    Moved();
}

void TDOGroup::Ungroup() {
    TDrawSite* site = Parent();
    if (!site) return;
    // The copies belong to the site and the members stay in the group, so this loop does not alter
    // what it walks through. A member that cannot be copied is passed over.
    for (TDrawObject* m : Members()) {
        TDrawObject* copy = CopyOf(m, site);
        if (!copy) continue;
        copy->SetSelected(true);
        site->AddDrawObject(copy);
        UndoList().Add(std::make_unique<TDOAddAction>(copy));
    }
}

void TDOGroup::Assign(TPersistent* Source) {
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    TLabelObject::Assign(Source);
    // The test against this matters: assigning a group to itself would otherwise free the very
    // members about to be copied. A source that is no group leaves the members as they are.
    if (auto* g = dynamic_cast<TDOGroup*>(Source); g && g != this) {
        FreeMembers();
        for (TDrawObject* m : g->Members()) CopyOf(m, this);
        Moved();
    }
}

void TDOGroup::Loaded() {
    TLabelObject::Loaded();
    // A group read without members has nothing to show or edit: it leaves its site.
    if (IsEmptyObject() && Parent()) SetParent(nullptr);
}

void TDOGroup::GetChildren(const TGetChildProc& Proc, TComponent*) {
    for (TDrawObject* m : Members()) Proc(m);
}

void TDOGroup::Paint() {
    TCanvas* c = GetPaintCanvas();
    for (TDrawObject* m : Members()) m->PaintTo(c);
}

bool TDOGroup::HitTest(const TPoint& P) {
    // A point in a gap between members misses the group, even when it lies inside the group's
    // bounds.
    for (TDrawObject* m : Members())
        if (m->HitTest(P)) return true;
    return false;
}

void TDOGroup::GetLogBounds(TRect& R) {
    R = TRect{0, 0, 0, 0};
    // The flag keeps the initial zero rectangle out of the union. Without it, a single member at
    // (100, 100)-(200, 200) would give bounds reaching back to (0, 0).
    bool first = true;
    for (TDrawObject* m : Members()) {
        IDOEncloseBounds* e = GetDOInterface<IDOEncloseBounds>(m);
        if (!e) continue;
        TRect b;
        e->GetLogBounds(b);
        if (first) {
            R = b;
            first = false;
        } else {
            R = TRect{std::min(R.Left, b.Left), std::min(R.Top, b.Top), std::max(R.Right, b.Right),
                      std::max(R.Bottom, b.Bottom)};
        }
    }
}

void TDOGroup::MoveBy(int DX, int DY) {
    for (TDrawObject* m : Members())
        if (IDOEncloseBounds* e = GetDOInterface<IDOEncloseBounds>(m)) e->MoveBy(DX, DY);
    Moved();
}

void TDOGroup::SetEncloseSize(int W, int H) {
    TRect b;
    GetLogBounds(b);
    // The top-left corner stays fixed. Bounds (10, 20)-(110, 70) with W 200 and H 50 map to (10,
    // 20)-(210, 70). The sums are made in 64 bits, so they cannot overflow before they are
    // clamped.
    const TRect to{b.Left, b.Top, ClampLogCoord(int64_t(b.Left) + W), ClampLogCoord(int64_t(b.Top) + H)};
    MapObjectsToRect(MemberList(), b, to);
    Moved();
}

int TDOGroup::GetLeft() {
    TRect b;
    GetLogBounds(b);
    return b.Left;
}
int TDOGroup::GetTop() {
    TRect b;
    GetLogBounds(b);
    return b.Top;
}
int TDOGroup::GetWidth() {
    TRect b;
    GetLogBounds(b);
    return b.Right - b.Left;
}
int TDOGroup::GetHeight() {
    TRect b;
    GetLogBounds(b);
    return b.Bottom - b.Top;
}
void TDOGroup::SetLeft(int V) {
    // Setting a position is a move by the difference: from left 30 to 100, the members move by 70.
    MoveBy(ClampLogCoord(int64_t(V) - GetLeft()), 0);
}
void TDOGroup::SetTop(int V) {
    MoveBy(0, ClampLogCoord(int64_t(V) - GetTop()));
}
void TDOGroup::SetWidth(int V) {
    SetEncloseSize(V, GetHeight());
}
void TDOGroup::SetHeight(int V) {
    SetEncloseSize(GetWidth(), V);
}

void TDOGroup::DrawGhost(TCanvas* Canvas) {
    for (TDrawObject* m : Members())
        if (IDODraw* d = GetDOInterface<IDODraw>(m)) d->DrawGhost(Canvas);
}

TDOGroup* GroupObjects(TDrawSite* Site, const TDOList& Selected) {
    if (!Site || Selected.Count() < 2) return nullptr;
    auto* group = new TDOGroup(Site);
    // The copies are taken while the originals are still on the site. Only after the group is
    // added and recorded are the originals removed.
    group->AddMembers(Selected);
    group->SetCursor(crHandPoint);
    Site->AddDrawObject(group);
    UndoList().Add(std::make_unique<TDOAddAction>(group));
    for (TDrawObject* o : Selected.Vector()) {
        // A record made while the object is on its site owns it once it is off the site (and
        // frees it at once when nothing is recorded).
        const bool kept = UndoList().Recording();
        UndoList().Add(std::make_unique<TDODelAction>(o));
        if (kept) o->SetParent(nullptr);
    }
    group->SetSelected(true);
    return group;
}

} // namespace pemtrix
