// Rules of the clip page without widgets: the canvas geometry (the picture with a margin around
// it, fitted and centred in the view), the frame's handles and drags, the rectangle a reset asks
// for, and the face laid over the frame.
#pragma once
#include "platform/base/Types.h"

#include <QPainterPath>

namespace pemtrix {

class TFaceInfo;

// The canvas: a page of the picture's pixels with Margin percent of its width and height added on
// each side; the picture lies at (MarginX, MarginY).
struct TClipGeometry {
    int Width = 0, Height = 0;
    int Margin = 10;

    int MarginX() const;
    int MarginY() const;
    int LogWidth() const;
    int LogHeight() const;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    // The page letter-boxed and centred in Available (empty for an empty picture).
    TRect ViewRect(const TRect& Available) const;
    // Page point to view point and back, for the page shown at View.
    TPoint ToView(const TRect& View, TPoint P) const;
    TPoint ToPage(const TRect& View, TPoint P) const;
    TRect ToView(const TRect& View, const TRect& R) const;
    // The frame on the page of a clip rectangle in picture pixels, and back.
    TRect FrameOfClip(const TRect& Clip) const;
    TRect ClipOfFrame(const TRect& Frame) const;
};

// What a press on the frame grabs: a handle 0..7 (clockwise from the top-left corner: top-left,
// top, top-right, right, bottom-right, bottom, bottom-left, left), the whole frame, or nothing.
enum TClipGrab { cgNone = -2, cgMove = -1 };
int ClipGrabAt(const TRect& FrameInView, TPoint P, int HandleSize);
// The handle squares' centres in the view.
TPoint ClipHandleCentre(const TRect& FrameInView, int Handle);

// Aspect keeping during a resize: Shift inverts the keep-aspect flag unless the aspect is locked.
bool ClipKeepsAspect(bool KeepAspect, bool AspectLocked, bool Shift);
// The frame after a drag by (DX, DY) page pixels from Start: moved (cgMove) or resized by a handle,
// the opposite side or corner staying; with KeepAspect the frame keeps Start's proportions (a side
// handle centres the other side). Sides never fall below one pixel.
TRect DragClipFrame(const TRect& Start, int Grab, int DX, int DY, bool KeepAspect);

// The aspect a reset asks of the image data (width, height; 0, 0 for the whole picture): a face's
// print rectangle, else the photo frame's size, else none.
TSize ClipResetAspect(bool HasFace, TSize Face, bool HasFrame, TSize Frame);

// The face laid over the clip frame (view pixels): Out's print area is Frame, without a margin; the
// centre hole and the corner rounding are scaled by Frame's width over the print area's width
// (rounded), the hole being the face's print hole. Sizes from a degenerate face become 0.
void ClipFaceInFrame(const TFaceInfo& Face, const TRect& Frame, TFaceInfo& Out);
// The area of that face's print rectangle (the frame) outside the face, its centre hole included:
// painted white on the clip page. A path rather than a region, so that a frame reaching far beyond
// the view costs no more to fill than its part in the view.
QPainterPath ClipOutsideFace(const TFaceInfo& FaceInFrame);

} // namespace pemtrix
