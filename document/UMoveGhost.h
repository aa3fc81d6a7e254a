// The ghost that moves a whole object. Besides a free move with snapping it offers the moves of
// round labels: on the circle around the page centre or along its radius, optionally turning the
// object with its position and in angle steps. Holding Ctrl at the release drops a copy instead.
// The simple variant has none of these options (paper faces, the clip frame).
#pragma once
#include "document/UDOInterface.h"
#include "document/UUniversalGhost.h"

#include <memory>

namespace pemtrix {

struct TMoveOptions {
    // Move on the circle around the page centre, or along its radius, instead of freely.
    bool CircumMove = false;
    // Free moves keep only their larger component.
    bool ParallelMove = false;
    // Free moves turn the object by the angle its centre moved around the page centre.
    bool RotateAroundCenter = false;
    // Moves on the circle turn the object with its position.
    bool CircumRotate = false;
    // Moves on the circle go in steps of PhaseAngle degrees.
    bool CircumPhased = false;
    int PhaseAngle = 30;
};

// The options new move ghosts take; set by the layout editor's commands.
extern TMoveOptions MoveOptions;

class TMoveGhost : public TUniversalGhost {
public:
    TMoveGhost(TDrawObject* Obj, int Kind);

    // The options at creation, and those the outline shown now was drawn with.
    const TMoveOptions& Options() const { return FOptions; }
    void SetOptions(const TMoveOptions& v) { FOptions = v; }
    const TMoveOptions& DrawOptions() const { return FDrawOptions; }

    // The options as the keys modify them: Alt alone clears every option but CircumRotate; Shift
    // with Alt switches between free and circular moves; Shift alone toggles stepping on the
    // circle, else the axis lock. Ctrl is not looked at.
    virtual void GetConstraint(TMoveOptions& C, TShiftState Shift);
    // Drops a copy of the dragged state as a new selected object (one undo record); the target
    // stays where it was and is deselected.
    virtual void FinishCopy();
    // A new object without owner assigned from the ghost copy.
    virtual std::unique_ptr<TDrawObject> CloneObject();

    void Move(TShiftState Shift, const TPoint& Offset) override;
    // The circle and ray of circular moves, then the copy's outline.
    void Draw() override;
    // Nothing for a move that came back to its start; a copy with Ctrl; else the move, recorded.
    void Finish(TShiftState Shift) override;

    // The page centre of the ghost's site, about which circular moves turn.
    TPoint PageCenter() const;
    // The pointer of the last Move.
    const TPoint& Pointer() const { return FPointer; }
    // Whether the pointer went farther along the radius than around the centre.
    bool IsRadialMove() const;
    // B slid along its own radius by the radial distance the pointer travelled.
    TRect RadialMove(const TRect& B) const;
    // B turned about the page centre by the angle the pointer turned (to the nearest multiple of
    // Step degrees from the x axis when Step is not 0); answers that angle in whole degrees.
    int MoveOnCircle(const TRect& B, int Step, TRect& R) const;
    // The angle in whole degrees by which the centre moved around the page centre from B to R.
    int AngleAroundCenter(const TRect& B, const TRect& R) const;

protected:
    // Turns the copy to Angle during a move around the centre; a text object turns by its own
    // polar rotation.
    virtual void TurnCopy(IDORotate* Copy, int Angle);

private:
    void MoveCopyTo(const TPoint& TopLeft);
    TMoveOptions FOptions;
    TMoveOptions FDrawOptions;
    bool FDrawn = false; // the outline is on the surface (the next Draw erases it)
    TPoint FPointer{0, 0};
};

class TSimpleMoveGhost : public TMoveGhost {
public:
    using TMoveGhost::TMoveGhost;
    // Only the stepping flag survives, which a free move never uses.
    void GetConstraint(TMoveOptions& C, TShiftState Shift) override;
    // Never copies: the keys of the release are not passed on.
    void Finish(TShiftState Shift) override;
};

} // namespace pemtrix
