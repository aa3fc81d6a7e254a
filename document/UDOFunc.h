// Plain routines on drawing objects and lists of them, through their capability interfaces:
// keeping objects inside a frame, mapping objects from one frame onto another, fitting a new
// object into the page, the logical size of a picture, rendering the objects of one face into a
// bitmap or thumbnail, and two aids of shape painting and hit testing. Rectangles and points are
// logical; objects that do not answer IDOEncloseBounds are skipped by the list routines.
#pragma once
#include "document/UDrawSite.h"
#include "document/UFaceInfo.h"
#include "platform/base/Types.h"

#include <memory>
#include <vector>

namespace pemtrix {

class TBitmap;
class TGraphic;

// The move that keeps R's centre at least 10 units (1 mm on sheets) inside Frame; (0, 0) when it
// already is.
TPoint OffsetToKeepCenterInside(const TRect& R, const TRect& Frame);
// Moves every object whose centre lies less than 10 units inside Frame back into it.
void KeepObjectsInRect(const TDOList& List, const TRect& Frame);
// Maps every object's bounds from the frame Old onto the frame New (position and size). An axis on
// which Old has no extent is only moved, not scaled.
void MapObjectsToRect(const TDOList& List, const TRect& Old, const TRect& New);
// The logical size of a picture taken at 180 dots per inch, at least 30 on each axis.
TSize GraphicLogSize(TGraphic* Graphic);
// Fits a new object into the page of Site (keeping the aspect of objects that keep it) and centres
// it on the middle of the part of the site its parent shows.
void FitObjectToSite(TDrawObject* Obj, TDrawSite* Site);
// Reverses the list in place (top-most first becomes bottom-most first and back).
void ReverseDOList(TDOList& List);

// The objects handed to the face renderers; the renderer owns and frees them.
using TOwnedDOList = std::vector<std::unique_ptr<TDrawObject>>;

// Renders Objects (coordinates relative to the top-left corner of the face's print rectangle)
// into Bitmap at Scale percent of the screen size: 24 bits per pixel, white, then the objects,
// then everything outside the face (and its hole) cleared with the canvas's brush. The objects are
// freed before it returns, also when painting raises.
void RenderFaceToBitmap(const TFaceInfo& Face, TOwnedDOList Objects, TBitmap* Bitmap, int Scale);
// The scale at which a face is rendered so that its picture is Oversample percent of the
// thumbnail fitted into Width x Height; between 1 and 100.
int ThumbnailScale(const TFaceInfo& Face, int Width, int Height, int Oversample);
// A thumbnail of the face fitted into Width x Height: rendered at 100 % when Oversample is -1,
// else at ThumbnailScale, then resampled into Graphic (24 bits per pixel, the fitted size).
void RenderFaceThumbnail(const TFaceInfo& Face, TOwnedDOList Objects, TBitmap* Graphic, int Width, int Height,
                         int Oversample);
// Clears everything of Canvas outside the face and inside its hole with the canvas's brush; the
// canvas shows the print rectangle from its top-left corner in Site's scaling.
void ClearOutsideFace(const TFaceInfo& Face, TCanvas* Canvas, TDrawSite* Site);

// The larger of W and the logical length of two pixels of the object's site (W off a site), so
// that a thin frame never vanishes on screen.
int MinVisibleWidth(TDrawObject* Obj, int W);
// Makes Bitmap a white 1 x 1 bitmap whose only pixel is the logical point P, with a black
// inside-frame pen of width W plus one pixel of Site in logical units (W + 3 without a site). The
// caller draws an outline and tests whether the pixel turned black.
void PrepareHitTestBitmap(TDrawSite* Site, TBitmap* Bitmap, const TPoint& P, int W);

} // namespace pemtrix
