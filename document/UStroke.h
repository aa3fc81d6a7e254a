// Outlines of shapes and text: figures of integer logical points, each tagged with the kind of
// path point it is (the GDI point types, so a path read back from a canvas is stored unchanged).
#pragma once
#include "platform/base/Types.h"
#include "platform/streaming/Persistent.h"

#include <cstdint>
#include <vector>

namespace pemtrix {

class TCanvas;

// Point kinds.
enum : uint8_t {
    skLineToClose = 3, // line-to that closes the figure
    skBezier = 4,      // Bézier point; segments take three consecutive points
    skBezierClose = 5, // last Bézier point of a segment that closes the figure
};
// skLineTo (2) and skMoveTo (6) are PT_LINETO and PT_MOVETO of the path recorder.
constexpr uint8_t skLineTo = 2;
constexpr uint8_t skMoveTo = 6;

class TStroke : public TPersistent {
    PEMTRIX_CLASS(TStroke, TPersistent)
public:
    TStroke() = default;

    int GetCount() const { return static_cast<int>(FKinds.size()); }
    // Resizes both buffers; existing points keep their values, new ones are (0, 0) with kind 0.
    void SetCount(int count);
    void Clear();
    // Address of point / kind Index; points and kinds are contiguous, so runs can be passed on.
    TPoint* GetPoints(int index) { return FPoints.data() + index; }
    const TPoint* GetPoints(int index) const { return FPoints.data() + index; }
    uint8_t* GetKinds(int index) { return FKinds.data() + index; }
    const uint8_t* GetKinds(int index) const { return FKinds.data() + index; }
    void AddPoint(int x, int y, uint8_t kind);
    // From another stroke: its points and kinds; any other source is ignored.
    void Assign(TPersistent* Source) override;
    // (0, 0, 0, 0) without points; else minimum and maximum X and Y (Right and Bottom are the
    // extreme coordinates themselves).
    TRect GetBounds() const;
    // Appends the canvas's current (closed) path, in logical coordinates.
    void AppendPath(TCanvas* dc);
    // Emits the figures into the canvas as path drawing calls (move-to, polyline-to, Bézier-to,
    // close-figure). A figure that is not closed stays open. Kinds that do not make sense (an
    // unknown kind, a Bézier run with fewer than three points left) end the emission with a
    // close-figure.
    virtual void DrawFigure(TCanvas* canvas);
    // BeginPath, DrawFigure, EndPath.
    void AddToPath(TCanvas* canvas);
    // Splits straight segments into steps shorter than 8 units on both axes, so that a
    // distorting transform bends straight edges smoothly.
    void Subdivide();
    void SetRect(const TRect& r);
    // A closed ellipse of four Bézier segments, starting at the right and going to the top.
    void SetEllipse(const TRect& r);
    // A closed rounded rectangle of corner diameter d.
    void SetRoundRect(const TRect& r, int d);

private:
    std::vector<TPoint> FPoints;
    std::vector<uint8_t> FKinds;
};

} // namespace pemtrix
