// The geometry of one printable face of a paper (a label, a CD label, a card): its outline drawn on
// a canvas, and clip regions of its print area with or without the centre hole of CD-type faces.
// Logical units of 0.1 mm.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Region.h"
#include "platform/streaming/Persistent.h"

#include <cstdint>
#include <string>

namespace pemtrix {

class TCanvas;

enum TFaceShape : uint8_t { fsRect, fsDoughnut, fsEllipse, fsRoundRect, fsRectCD, fsBarrelCD };

class TFaceInfo : public TPersistent {
    PEMTRIX_CLASS(TFaceInfo, TPersistent)
public:
    TFaceInfo() = default;

    TRect FaceRect{0, 0, 0, 0};
    int CutCenter = 410; // diameter of the centre hole
    TFaceShape FaceShape = fsRect;
    std::string FacePurpose;
    int FaceMargin = 0;  // bleed: the print area is the face grown by this on every side
    int RoundSize = 100; // corner diameter of rounded shapes

    bool HasHole() const;
    bool HasRoundCorners() const;
    // FaceRect inflated by FaceMargin.
    TRect GetPrintRect() const;
    // FaceRect := r deflated by FaceMargin.
    void SetPrintRect(const TRect& r);
    // The square of side CutCenter centred (truncating) in FaceRect.
    TRect GetHoleRect() const;
    // The hole deflated by FaceMargin (the hole shrinks as the print area grows).
    TRect GetPrintHoleRect() const;

    // The face outline and its hole, with the canvas's pen and brush; nothing without a margin
    // (the face edge is then the print outline). ToOrigin: relative to the print rectangle's
    // top-left corner.
    void DrawFaceEdge(TCanvas* canvas, bool toOrigin) const;
    // The print outline, the print hole and, with WithCross, a cross of 100 units at the centre.
    void DrawPrintOutline(TCanvas* canvas, bool toOrigin, bool withCross) const;
    // Ellipse of the print hole, when the face has a hole.
    void DrawHole(TCanvas* canvas) const;
    // The print area as a region: in the canvas's device units when a canvas is given, else in
    // logical units; WithHole cuts the print hole out of faces that have one.
    TRegion CreateRegion(TCanvas* canvas, bool withHole) const;

    // "角ラベル,CDラベル,丸ラベル,角丸ラベル,名刺CDラベル,樽CDラベル", one per shape.
    static std::string GetShapeCaptions();
    // Shape and purpose from the face-type number of older paper files (0..7; others change
    // nothing).
    void SetFaceType(int type);

    // The outline of the face's shape for the rectangle (rectangle, ellipse, rounded rectangle or
    // barrel).
    void DrawFaceShape(TCanvas* canvas, const TRect& r) const;
    // The barrel outline of the rectangle as the canvas's current (closed) path: the disc whose
    // diameter is the longer side, cut off by the two longer sides.
    static void AddBarrelPath(TCanvas* canvas, const TRect& r);

protected:
    void AssignTo(TPersistent* Dest) override;
};

} // namespace pemtrix
