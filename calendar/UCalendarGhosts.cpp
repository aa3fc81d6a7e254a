/*
 * Lays out the eight resize handles of an object's rectangle and registers the designers that
 * place them. The two handle designers differ in nothing but the kind order they pass to
 * PlaceHandles, which reads the rectangle and puts a new pivot on the site for each handle. The
 * move designer answers for connected objects alone and adds a ghost whose clone is taken out of
 * its connection group.
 */
#include "calendar/UCalendarGhosts.h"

#include "calendar/ULOConnected.h"
#include "document/UDrawSite.h"
#include "document/UGhost.h"
#include "document/ULORectBase.h"

namespace pemtrix {

std::vector<TCalendarHandle> CalendarHandles(int Left, int Top, int Width, int Height,
                                             const std::vector<int>& Order) {
    // The far edges are summed in 64 bits so that a large position plus size cannot overflow, then
    // clamped; Left 10 with Width 5 gives the middle 25 / 2 = 12.
    const int64_t l = Left, t = Top, r = l + Width, b = t + Height;
    const int mx = static_cast<int>((l + r) / 2), my = static_cast<int>((t + b) / 2);
    const int L = static_cast<int>(l), T = static_cast<int>(t), R = ClampLogCoord(r), B = ClampLogCoord(b);
    const TCalendarHandle all[8] = {{0, {L, T}, crSizeNWSE}, {1, {L, my}, crSizeWE}, {2, {L, B}, crSizeNESW},
                                    {3, {mx, T}, crSizeNS},  {4, {mx, B}, crSizeNS}, {5, {R, T}, crSizeNESW},
                                    {6, {R, my}, crSizeWE},  {7, {R, B}, crSizeNWSE}};
    std::vector<TCalendarHandle> v;
    for (int k : Order)
        if (k >= 0 && k < 8) v.push_back(all[k]);
    return v;
}

namespace {

bool PlaceHandles(TLabelObject* Obj, const std::vector<int>& Order) {
    auto* ps = GetDOInterface<IDOPosSize>(Obj);
    TDrawSite* site = Obj ? Obj->Parent() : nullptr;
    // False, with nothing placed, for an object without position and size or without a site.
    if (!ps || !site) return false;
    for (const TCalendarHandle& h :
         CalendarHandles(ps->GetLeft(), ps->GetTop(), ps->GetWidth(), ps->GetHeight(), Order))
        site->PlacePivot(new TLabelPivot(Obj, h.Kind, h.Cursor), h.Point);
    return true;
}

} // namespace

bool UCalendarTextGhost::TDOTextGhostDesigner::CreatePivots(TLabelObject* Obj) {
    return PlaceHandles(Obj, {0, 1, 2, 3, 4, 5, 6, 7});
}

bool UCalendarRectGhost::TDORectGhostDesigner::CreatePivots(TLabelObject* Obj) {
    return PlaceHandles(Obj, {2, 5, 0, 1, 3, 4, 6, 7});
}

std::unique_ptr<TDrawObject> TCalendarMoveGhost::CloneObject() {
    std::unique_ptr<TDrawObject> clone = TMoveGhost::CloneObject();
    if (auto* c = dynamic_cast<TLOConnected*>(clone.get())) c->SetConnectNo(0);
    return clone;
}

bool TDOCalendarMoveGhostDesigner::CreateGhost(TLabelObject* Obj, int Kind) {
    if (Kind != hkMove || !dynamic_cast<TLOConnected*>(Obj)) return false;
    GhostList().Add(std::make_unique<TCalendarMoveGhost>(Obj, Kind));
    return true;
}

void RegisterCalendarGhosts() {
    // A repeated call would add the same designers to the list again.
    static bool done = false;
    if (done) return;
    done = true;
    DesignerList().Add(std::make_unique<UCalendarTextGhost::TDOTextGhostDesigner>());
    DesignerList().Add(std::make_unique<UCalendarRectGhost::TDORectGhostDesigner>());
    DesignerList().Add(std::make_unique<TDOCalendarMoveGhostDesigner>());
}

} // namespace pemtrix
