// Drag feedback. While the user drags on a draw site nothing in the document changes: ghosts
// draw XOR outlines that follow the pointer on the site's surface image, and only when the button
// is released do they apply their result. One global list drives every ghost of the drag, so
// there is one drag at a time in the whole program.
#pragma once
#include "framework/USupportUtil.h"
#include "platform/base/Object.h"
#include "platform/base/Types.h"
#include "platform/graphics/Canvas.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace pemtrix {

class TDrawSite;

class TGhost : public TObject {
public:
    TGhost() = default;
    ~TGhost() override = default;

    // The logical rectangle the drag is kept within, and the site of the drag (set by BeginTrack).
    const TRect& LimitRect() const { return FLimitRect; }
    void SetLimitRect(const TRect& R) { FLimitRect = R; }
    TDrawSite* Site() const { return FSite; }
    void SetSite(TDrawSite* Site) { FSite = Site; }

    // The drag starts at logical point P.
    virtual void Start(const TPoint& P) { (void)P; }
    // Draws the outline on the site's paint canvas, prepared by the list (mapping, pen, brush).
    virtual void Draw() = 0;
    // The pointer is now at the start point + Offset (logical); Shift is the full shift state.
    virtual void Move(TShiftState Shift, const TPoint& Offset) = 0;
    // Applies the result; Shift holds only Shift, Alt and Ctrl.
    virtual void Finish(TShiftState Shift) = 0;

private:
    TRect FLimitRect{0, 0, 0, 0};
    QPointer<TDrawSite> FSite;
};

class TGhostList : public TObject {
public:
    TGhostList();
    ~TGhostList() override;
    TGhostList(const TGhostList&) = delete;
    TGhostList& operator=(const TGhostList&) = delete;

    void Add(std::unique_ptr<TGhost> Ghost);
    int Count() const { return static_cast<int>(FGhosts.size()); }
    TGhost* Items(int i) const { return FGhosts.at(static_cast<size_t>(i)).get(); }
    // Exactly one ghost, and it is a rubber band.
    bool IsSelecting() const;

    const TPoint& StartPoint() const { return FStartPoint; }
    const TPoint& LastPoint() const { return FLastPoint; }
    TShiftState LastShift() const { return FLastShift; }
    bool Dragging() const { return FDragging; }
    bool Moved() const { return FMoved; }
    // Whether the outlines are on the surface now (every DrawAll turns them on or off).
    bool Shown() const { return FShown; }
    // XOR pen, dotted, one pixel, white; clear brush.
    TPen* Pen() const { return FPen.get(); }
    TBrush* Brush() const { return FBrush.get(); }

    // Fired with the list as sender when a list that held ghosts is cleared.
    TNotifyEvent OnClear;

    // Starts the drag at logical P: pending paints of the site first, then every ghost gets the
    // site and the limit and starts; the outlines are drawn. Ignored while a drag runs.
    void BeginTrack(TDrawSite* Site, const TRect& LimitRect, const TPoint& P, TShiftState Shift);
    // Draws every ghost whose site is on screen; a second call with unchanged ghosts erases.
    void DrawAll();
    // Draws the outlines of the ghosts on Site within the device rectangle R only (after the
    // site repainted R while the outlines were shown).
    void Redraw(TDrawSite* Site, const TRect& R);
    // Moves the ghosts to logical P when P or the Shift/Alt/Ctrl state changed.
    void Track(TShiftState Shift, const TPoint& P);
    // Erases and, when anything moved, finishes every ghost in order; then clears. A Finish that
    // raises still clears the list before the exception is passed on (as does any ghost that
    // raises while the drag begins, tracks or is cancelled).
    virtual void EndTrack();
    // Erases without finishing, then clears.
    void Cancel();
    // Frees the ghosts and ends the drag; fires OnClear when ghosts were held.
    void Clear();

private:
    void DrawGhosts(TDrawSite* OnlySite, const TRect* Clip);
    // Ends the drag after a ghost raised: clears and renders the sites again.
    void Abort();
    std::vector<std::unique_ptr<TGhost>> FGhosts;
    TPoint FStartPoint{0, 0}, FLastPoint{0, 0};
    TShiftState FLastShift = 0;
    bool FDragging = false;
    bool FMoved = false;
    bool FShown = false;
    bool FFinishing = false;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
};

// The one ghost list of the process.
TGhostList& GhostList();
// Whether the ghost list holds ghosts (a drag is being set up or runs): label objects and handles
// then stop answering hit tests, so the mouse reaches the site.
bool GhostListBusy();

} // namespace pemtrix
