/*
 * Keeps the single logical rectangle that defines an object. The setters for position and size,
 * moving and assignment all end in SetLogBounds, which orders and clamps the edges, updates the
 * device bounds and reports the change.
 */
#include "document/ULORectBase.h"

#include <algorithm>
#include <cstdint>

namespace pemtrix {

namespace {

// The edges are swapped before clamping: (50, 0, 10, 20) becomes (10, 0, 50, 20).
TRect Normalized(TRect r) {
    if (r.Right < r.Left) std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
    return TRect{ClampLogCoord(r.Left), ClampLogCoord(r.Top), ClampLogCoord(r.Right),
                 ClampLogCoord(r.Bottom)};
}

} // namespace

// Edges within 2^30 - 1 on either side of zero keep a width or height at 2^31 - 2 or less, which
// still fits an int.
int ClampLogCoord(int64_t v) {
    return static_cast<int>(std::clamp(v, -MaxLogCoord, MaxLogCoord));
}

TLORectBase::TLORectBase(TComponent* AOwner) : TLabelObject(AOwner) {}

void TLORectBase::DeclareProperties(TPropertyBuilder<TLORectBase>& p) {
    p.Int("Left", &TLORectBase::Left, &TLORectBase::SetLeft);
    p.Int("Top", &TLORectBase::Top, &TLORectBase::SetTop);
    p.Int("Width", &TLORectBase::Width, &TLORectBase::SetWidth);
    p.Int("Height", &TLORectBase::Height, &TLORectBase::SetHeight);
}

void* TLORectBase::GetInterface(const TGUID& iid) {
    // Each interface is a separate base subobject, so the cast must name it before the pointer
    // becomes void*.
    if (iid == IDORect::IID) return static_cast<IDORect*>(this);
    if (iid == IDOEncloseBounds::IID) return static_cast<IDOEncloseBounds*>(this);
    if (iid == IDOPosSize::IID) return static_cast<IDOPosSize*>(this);
    if (iid == IDODraw::IID) return static_cast<IDODraw*>(this);
    return TLabelObject::GetInterface(iid);
}

void TLORectBase::SetLogBounds(const TRect& R) {
    const TRect r = Normalized(R);
    // Compared after normalizing, so an equal rectangle sends no notification.
    if (r == FLogRect) return;
    FLogRect = r;
    UpdateDeviceBounds();
    Changed();
}

void TLORectBase::SetLeft(int Value) {
    if (Value == FLogRect.Left) return;
    // The width is kept: with Left 10 and Width 40, a new Left of 100 gives a right edge of 140.
    SetLogBounds(TRect{Value, FLogRect.Top, ClampLogCoord(int64_t(Value) + Width()), FLogRect.Bottom});
}

void TLORectBase::SetTop(int Value) {
    if (Value == FLogRect.Top) return;
    SetLogBounds(TRect{FLogRect.Left, Value, FLogRect.Right, ClampLogCoord(int64_t(Value) + Height())});
}

void TLORectBase::SetWidth(int Value) {
    // A negative width turns the rectangle over: Left 100 with -30 gives 70 to 100.
    SetLogBounds(
        TRect{FLogRect.Left, FLogRect.Top, ClampLogCoord(int64_t(FLogRect.Left) + Value), FLogRect.Bottom});
}

void TLORectBase::SetHeight(int Value) {
    SetLogBounds(
        TRect{FLogRect.Left, FLogRect.Top, FLogRect.Right, ClampLogCoord(int64_t(FLogRect.Top) + Value)});
}

void TLORectBase::MoveBy(int DX, int DY) {
    SetLeft(ClampLogCoord(int64_t(Left()) + DX));
    SetTop(ClampLogCoord(int64_t(Top()) + DY));
}

void TLORectBase::AssignTo(TPersistent* Dest) {
    TLabelObject::AssignTo(Dest);
    if (auto* d = dynamic_cast<TLORectBase*>(Dest)) d->SetLogBounds(FLogRect);
}

} // namespace pemtrix
