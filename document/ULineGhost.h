// Drags of the end points of lines, the creation of lines by dragging, and the designer that gives
// objects with two end points (IDOLine) their handles and ghosts.
#pragma once
#include "document/UDODesigner.h"
#include "document/UUniversalGhost.h"

namespace pemtrix {

// Handle kinds of line ends.
constexpr int hkLineStart = 0, hkLineEnd = 1;

// Moves the start (kind 0) or end point (kind 1) of a line; with Shift the line becomes exactly
// horizontal or vertical.
class TLineGhost : public TUniversalGhost {
public:
    TLineGhost(TDrawObject* Obj, int Kind);
    void Move(TShiftState Shift, const TPoint& Offset) override;
};

// Drags out a new line from the press point; the object is the creator's hidden new object, which
// is freed (taken off its site first) when the drag adds nothing.
class TLineCreateGhost : public TLineGhost {
public:
    TLineCreateGhost(TDrawObject* Obj, int Kind) : TLineGhost(Obj, Kind) {}
    ~TLineCreateGhost() override;
    void Start(const TPoint& P) override;
    // Places the line, selected and shown, with an addition record "追加".
    void Finish(TShiftState Shift) override;
    bool Added() const { return FAdded; }

private:
    bool FAdded = false;
};

class TDOLineGhostDesigner : public TDODesigner {
public:
    bool CreatePivots(TLabelObject* Obj) override;
    bool CreateGhost(TLabelObject* Obj, int Kind) override;
};

// What creation ghosts share: an object that was added becomes the only selection, shown, with
// an addition record; one that was not is taken off its site and freed.
void FinishCreation(TDrawObject* Target);
void DropUncreated(TDrawObject* Target);

} // namespace pemtrix
