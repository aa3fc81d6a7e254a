// The preview of the background-frame page: a background object filling a hidden draw site of the
// face's print size, with the frame picture blended in the frame colour over the background fill,
// drawn fitted into the panel with the face outlined.
//
// The fill is the page's image data, reduced once to the preview's device size whenever the image
// data or the preview size changes, so that moving the blend ratio costs a preview-sized pass and not
// a pass over the full picture.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace pemtrix {

class TDrawSite;
class TFaceInfo;
class TImageData;
class TLOBackImage;
class TPicture;

class TBackFramePreview {
public:
    TBackFramePreview();
    ~TBackFramePreview();

    // The preview object takes the face; the site is the face's print rectangle moved to the origin
    // and the object fills it.
    void SetFace(const TFaceInfo* Face);
    // The background fill: Data as a picture fill (Tile as the fill's tiling). Taken again at the next
    // render; Data must live until then.
    void SetFill(TImageData* Data, bool Tile);
    // The fill's picture changed.
    void FillChanged() { FFillValid = false; }
    void SetBlend(TColor FrameColor, TPicture* Frame, int Ratio);

    // The site's rectangle inside a panel of Panel: the page's aspect, letter-boxed and centred.
    TRect Bounds(QSize Panel) const;
    // The preview for a panel of Panel on Back: the size of Bounds.
    QImage Render(QSize Panel, TColor Back);

    TLOBackImage* Object() const { return FObject; }
    TDrawSite* Site() const { return FSite.get(); }
    // Reductions of the fill made so far.
    int FillReductions() const { return FReductions; }

private:
    void PrepareFill(const TRect& Device);
    std::unique_ptr<TDrawSite> FSite;
    TLOBackImage* FObject; // owned by the site
    std::unique_ptr<TImageData> FReduced;
    TImageData* FData = nullptr;
    bool FTile = false;
    bool FFillValid = false;
    QSize FFillSize;
    int FReductions = 0;
};

} // namespace pemtrix
