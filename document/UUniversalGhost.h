// The base of every ghost that edits one drawing object: the drag works on a clone, which is
// assigned back to the object (inside an undo record when the ghost has a caption) when the drag
// ends. Also the snap hook through which the editor's grid and guides pull points.
#pragma once
#include "document/UDrawObject.h"
#include "document/UGhost.h"

#include <functional>
#include <memory>
#include <string>

namespace pemtrix {

class TUniversalGhost;

// The snap correction of one logical point: the offset that moves P onto the nearest grid line
// or guide, or (0, 0).
using TSnapProvider = std::function<void(TUniversalGhost* Ghost, const TPoint& P, TPoint& Delta)>;
// Installed by the layout editor while its window is active; empty by default.
extern TSnapProvider SnapProvider;

// An axis of a snap delta with no correction.
constexpr int NoSnap = 2147483647;

class TUniversalGhost : public TGhost {
public:
    // Works on a clone of Obj without owner; Obj itself changes only in Finish.
    TUniversalGhost(TDrawObject* Obj, int Kind);
    ~TUniversalGhost() override;

    TDrawObject* GhostCopy() const { return FGhostCopy.get(); }
    // Nil once the object has been destroyed.
    TDrawObject* Target() const { return FTarget; }
    const TPoint& StartPoint() const { return FStartPoint; }
    int Kind() const { return FKind; }
    // The undo caption; empty applies the result without an undo record.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }

    void Start(const TPoint& P) override;
    // The copy's ghost outline, when it can draw one.
    void Draw() override;
    void Finish(TShiftState Shift) override;

    // Delta per axis: the smallest correction the provider gives for the points Points[0..N]
    // (N is the index of the last point), NoSnap where none is installed or N < 0.
    void SnapDelta(const TPoint* Points, int N, TPoint& Delta);
    // P with the snap correction of P applied on each axis that has one.
    void SnapPoint(const TPoint& P, TPoint& Q);

protected:
    // Creation ghosts drag another handle than the one they were made for.
    void SetKind(int Kind) { FKind = Kind; }

private:
    std::unique_ptr<TDrawObject> FGhostCopy;
    TDrawObject* FTarget;
    TPoint FStartPoint{0, 0};
    int FKind;
    std::string FCaption;
    std::unique_ptr<TListener> FListener;
};

} // namespace pemtrix
