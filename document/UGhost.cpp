/*
 * Runs a drag with XOR outlines: drawing an unchanged ghost a second time erases it, so a step is
 * draw, move, draw. Ghosts are added first, BeginTrack gives them the site and shows them, Track
 * moves them, and EndTrack or Cancel erases them and clears the list. FShown flips with every
 * DrawAll and has to match what is on the surface. When a ghost raises, Abort drops them all and
 * has their sites rendered again.
 */
#include "document/UGhost.h"

#include "document/UDrawSite.h"
#include "document/ULabelObject.h"
#include "document/USelectGhost.h"

namespace pemtrix {

namespace {
// Other bits of the shift state are masked out, so a change in those alone does not make Track
// redraw.
constexpr TShiftState KeptShift = ssShift | ssAlt | ssCtrl;
} // namespace

bool GhostListBusy() {
    return GhostList().Count() > 0;
}

TGhostList::TGhostList() : FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
    FBrush->SetStyle(TBrushStyle::bsClear);
    FPen->SetMode(TPenMode::pmXor);
    FPen->SetStyle(TPenStyle::psDot);
    FPen->SetWidth(0);
    FPen->SetColor(clWhite);
}

TGhostList::~TGhostList() {
    OnClear = nullptr;
    FGhosts.clear();
}

void TGhostList::Add(std::unique_ptr<TGhost> Ghost) {
    if (Ghost) FGhosts.push_back(std::move(Ghost));
}

bool TGhostList::IsSelecting() const {
    return FGhosts.size() == 1 && dynamic_cast<TSelectGhost*>(FGhosts.front().get()) != nullptr;
}

void TGhostList::BeginTrack(TDrawSite* Site, const TRect& LimitRect, const TPoint& P, TShiftState Shift) {
    if (FDragging) return;
    try {
        if (Site) Site->Update();
        FMoved = false;
        FLastPoint = P;
        FLastShift = Shift & KeptShift;
        FStartPoint = P;
        // An index stays valid if a ghost adds another one from Start; an iterator might not.
        for (size_t i = 0; i < FGhosts.size(); ++i) {
            TGhost* g = FGhosts[i].get();
            g->SetLimitRect(LimitRect);
            g->SetSite(Site);
            g->Start(P);
        }
        // DrawAll flips the flag, so it has to start from false to end up as shown.
        FShown = false;
        DrawAll();
    } catch (...) {
        Abort();
        throw;
    }
    FDragging = true;
}

void TGhostList::Abort() {
    // Collected before Clear frees the ghosts that know the sites; a QPointer turns null if
    // OnClear destroys its site.
    std::vector<QPointer<TDrawSite>> sites;
    for (const auto& g : FGhosts)
        if (g->Site()) sites.push_back(g->Site());
    // Clear returns at once while this is set, as it still is when a Finish raised.
    FFinishing = false;
    Clear();
    // Outlines may be left half drawn: render those sites again.
    for (const QPointer<TDrawSite>& s : sites)
        if (s) s->Invalidate();
}

void TGhostList::DrawGhosts(TDrawSite* OnlySite, const TRect* Clip) {
    for (size_t i = 0; i < FGhosts.size(); ++i) {
        TGhost* g = FGhosts[i].get();
        TDrawSite* site = g->Site();
        if (!site || (OnlySite && site != OnlySite) || !site->HandleAllocated()) continue;
        site->DrawOnSurface(
            [&](TCanvas* Canvas) {
                site->ApplyMapping(Canvas, 0);
                Canvas->Brush()->Assign(*FBrush);
                Canvas->Pen()->Assign(*FPen);
                g->Draw();
            },
            Clip, Clip == nullptr);
    }
}

void TGhostList::DrawAll() {
    FShown = !FShown;
    DrawGhosts(nullptr, nullptr);
}

void TGhostList::Redraw(TDrawSite* Site, const TRect& R) {
    // The repaint wiped the outlines inside R only. Drawing beyond R would erase those still
    // there, and FShown stays as it is.
    if (FShown) DrawGhosts(Site, &R);
}

void TGhostList::Track(TShiftState Shift, const TPoint& P) {
    if (!FDragging) return;
    const TShiftState kept = Shift & KeptShift;
    if (P == FLastPoint && kept == FLastShift) return;
    FMoved = true;
    FLastPoint = P;
    FLastShift = kept;
    try {
        // Erases at the old position, so it must come before any ghost moves.
        DrawAll();
        // Measured from the start, not from the last point: a drag from (100, 50) to (130, 45)
        // gives (30, -5) however many steps it took.
        const TPoint offset{P.X - FStartPoint.X, P.Y - FStartPoint.Y};
        for (size_t i = 0; i < FGhosts.size(); ++i) FGhosts[i]->Move(Shift, offset);
        DrawAll();
    } catch (...) {
        Abort();
        throw;
    }
}

void TGhostList::EndTrack() {
    if (FDragging) {
        try {
            // Erased before any Finish runs; FShown is then false, so a repaint during Finish does
            // not bring the outlines back through Redraw.
            DrawAll();
            // A plain click applies nothing, but a change of Shift, Alt or Ctrl alone also counts
            // as moved.
            if (FMoved) {
                FFinishing = true;
                for (size_t i = 0; i < FGhosts.size(); ++i) FGhosts[i]->Finish(FLastShift);
                FFinishing = false;
            }
        } catch (...) {
            // The editor would otherwise stay in a drag that no longer runs.
            Abort();
            throw;
        }
    }
    Clear();
}

void TGhostList::Cancel() {
    if (FDragging) {
        try {
            DrawAll();
        } catch (...) {
            Abort();
            throw;
        }
    }
    Clear();
}

void TGhostList::Clear() {
    // A ghost finishing now must not be freed under itself; EndTrack clears right after.
    if (FFinishing) return;
    const bool had = !FGhosts.empty();
    // The list is already empty and idle when the ghosts are destroyed, so a nested Clear finds
    // nothing and does not fire OnClear again.
    std::vector<std::unique_ptr<TGhost>> ghosts;
    ghosts.swap(FGhosts);
    FDragging = false;
    FShown = false;
    ghosts.clear();
    // A copy: the callback may replace or remove itself.
    if (had && OnClear) {
        const TNotifyEvent clear = OnClear;
        clear(this);
    }
}

TGhostList& GhostList() {
    static TGhostList list;
    return list;
}

} // namespace pemtrix
