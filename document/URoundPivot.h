// Round handles: filled in their colour with a white rim, 6 pixels, never drawn by inversion; the
// plain look of handles when their object cannot move.
#pragma once
#include "document/UPivot.h"

namespace pemtrix {

class TRoundPivot : public TPivot {
    PEMTRIX_CLASS(TRoundPivot, TPivot)
public:
    TRoundPivot(TDrawObject* Obj, int Kind, TCursor Cursor, TColor Fill)
        : TPivot(Obj, Kind, Cursor), FFill(Fill) {
        FHandleSize = 6;
    }
    bool IsInverted() const override { return false; }
    void Paint(TCanvas* Canvas) override;

private:
    TColor FFill;
};

} // namespace pemtrix
