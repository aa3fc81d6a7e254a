// The snap grid of a sheet: its pitch, whether it is drawn (as lines or dots) and whether points
// snap to it. Logical units of the sheet's page (0.1 mm).
#pragma once
#include "platform/base/Types.h"
#include "platform/streaming/Persistent.h"

namespace pemtrix {

class TCanvas;

// The offset that means "no snap" on an axis.
constexpr int NoSnapOffset = 2147483647;

class TGrid : public TPersistent {
    PEMTRIX_CLASS(TGrid, TPersistent)
public:
    TGrid() = default;

    bool LineShape() const { return FLineShape; }
    void SetLineShape(bool v) { FLineShape = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }

    // The move that takes P to the nearest grid point (truncating division, so halfway points go
    // to the larger line for non-negative coordinates); NoSnapOffset on both axes when snapping is
    // off or the pitch is not positive.
    TPoint GetSnapOffset(const TPoint& P) const;
    // Lines from edge to edge of R (LineShape) or one pixel in the pen's colour per grid point,
    // starting at R's top-left corner; nothing when invisible or the pitch is not positive.
    void Draw(TCanvas* Canvas, const TRect& R) const;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TGrid>& p);
    bool FLineShape = false;
    bool FVisible = false;
    int FSize = 0;
    bool FEnabled = false;
};

} // namespace pemtrix
