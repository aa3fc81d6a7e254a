// The handles and the move ghost that the calendar library puts in front of the general ones:
// every object with a position and size on a draw site gets the eight resize handles of its
// unturned rectangle (no rotate or bulge handle), and a copy dropped by dragging a calendar block
// or heading leaves its connection group.
#pragma once
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/UMoveGhost.h"

#include <vector>

namespace pemtrix {

class TLabelObject;

// The handle kinds in the order a designer adds them, with their points and cursors.
struct TCalendarHandle {
    int Kind;
    TPoint Point;
    TCursor Cursor;
};
// The eight handles of the rectangle (Left, Top, Width, Height) in the given kind order.
std::vector<TCalendarHandle> CalendarHandles(int Left, int Top, int Width, int Height,
                                             const std::vector<int>& Order);

namespace UCalendarTextGhost {
class TDOTextGhostDesigner : public TDODesigner {
public:
    bool CreatePivots(TLabelObject* Obj) override;
};
} // namespace UCalendarTextGhost

namespace UCalendarRectGhost {
class TDORectGhostDesigner : public TDODesigner {
public:
    bool CreatePivots(TLabelObject* Obj) override;
};
} // namespace UCalendarRectGhost

class TCalendarMoveGhost : public TMoveGhost {
public:
    using TMoveGhost::TMoveGhost;
    // The inherited clone; a connected clone gets connection number 0.
    std::unique_ptr<TDrawObject> CloneObject() override;
};

class TDOCalendarMoveGhostDesigner : public TDODesigner {
public:
    // The whole-object move of a connected object; anything else is left to the other designers.
    bool CreateGhost(TLabelObject* Obj, int Kind) override;
};

// Adds the three designers in their order (once).
void RegisterCalendarGhosts();

} // namespace pemtrix
