// Canvas helpers of the painting code: a canvas on a memory context with a separate reference
// device, the resolution rule of every canvas, the printing test, scope guards that restore a
// canvas's tools or clip, and a snapshot of a canvas's coordinate mapping.
#pragma once
#include "framework/UNotify.h"
#include "platform/base/Interfaces.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <functional>
#include <memory>

namespace pemtrix {

// The device the screen is: no pixels, the screen's resolution, a display's technology.
HDC ScreenDC();

// What only higher layers know about a canvas: whether it is the printer's canvas, and whether
// it belongs to a control that has no parent. Filled by their registration.
struct TCanvasRules {
    std::function<bool(TCanvas*)> IsPrinterCanvas;
    std::function<bool(TCanvas*)> IsParentlessControlCanvas;
};
void SetCanvasRules(TCanvasRules rules);
// The rules in force, so that one layer can set its rule and keep the other's.
TCanvasRules CanvasRules();

// A canvas on a memory context: its pixels are the image GetBitmapHandle answers, its fonts
// follow the resolution of a reference device (the screen unless one is set).
class TMemoryCanvas : public TCanvas {
public:
    TMemoryCanvas() = default;
    ~TMemoryCanvas() override;

    // The resolution CanvasDPI answers for this canvas when nonzero (a print band sets it).
    int DPI = 0;

    HDC GetReferenceDC();
    // A different reference frees the context first.
    void SetReferenceDC(HDC dc);
    void SelectBitmap(QImage* bitmap);
    void DeselectBitmap();
    bool HasBitmap() const { return FSelected; }
    void FreeContext();
    bool HandleAllocated() const override { return FContext; }

protected:
    // The bitmap selected into the context when it is created.
    virtual QImage* GetBitmapHandle() = 0;
    void CreateHandle() override;

private:
    HDC FReference = nullptr;
    bool FContext = false;
    bool FSelected = false;
};

// Canvas rules.
HDC CanvasDC(TCanvas* canvas);
int CanvasDPI(TCanvas* canvas);
bool IsPrintingCanvas(TCanvas* canvas);
void CopyCanvasTools(TCanvas* dest, TCanvas* source);

// Scope guards: the state comes back when the last reference to the answer is released.
class TCanvasSaver : public TInterfacedObjectEx {
public:
    TCanvasSaver(TCanvas* canvas, bool saveDC);
    ~TCanvasSaver() override;

private:
    TCanvas* FCanvas;
    TPen FPen;
    TBrush FBrush;
    TFont FFont;
    TCopyMode FCopyMode;
    int FSavedDC = 0;
};

class TClipSaver : public TInterfacedObjectEx {
public:
    explicit TClipSaver(TCanvas* canvas);
    ~TClipSaver() override;

private:
    TCanvas* FCanvas;
    TRegion FRegion;
    bool FNoClip = false;
};

using IUnknownPtr = TInterfacePtr<IInterface>;
// Saves the font (with its resolution), pen, brush and copy mode; with saveDC also the device
// state (mapping, origins, extents, clip).
[[nodiscard]] IUnknownPtr SaveCanvas(TCanvas* canvas, bool saveDC);
// Saves the clip region (or that there was none).
[[nodiscard]] IUnknownPtr SaveClip(TCanvas* canvas);

// A snapshot of a canvas's mapping.
class TCoordMap : public TObject {
public:
    int MapMode = MM_TEXT;
    TSize WindowExt{1, 1};
    TSize ViewportExt{1, 1};
    TPoint WindowOrg{0, 0};
    TPoint ViewportOrg{0, 0};

    void Capture(TCanvas* canvas);
    void SetOrigins(int windowOrgX, int windowOrgY, int viewportOrgX, int viewportOrgY);
    // Installs the recorded mapping with the window origin folded into the viewport origin.
    void ApplyTo(TCanvas* canvas) const;
    // MM_TEXT with both origins at (0, 0); the extents are left alone.
    static void ResetMapping(TCanvas* canvas);
};

// A bitmap that stands for the image selected into a canvas, so that the image can be read and
// blended as a bitmap. It holds a copy of the canvas's image, which goes back into the canvas
// when the bitmap is destroyed; drawing on the canvas meanwhile is not seen in the bitmap and is
// overwritten then. Changing its size or pixel format raises.
class TBitmapRelatedDC : public TBitmap {
public:
    // True when the canvas draws into an image of 1, 8, 24 or 32 bits per pixel.
    static bool CanRelate(HDC dc);
    explicit TBitmapRelatedDC(HDC dc);
    ~TBitmapRelatedDC() override;
    bool IsRelated() const { return FRelated; }

protected:
    void Changed() override;

private:
    HDC FDC;
    bool FRelated = false;
    bool FSettling = false;
};

} // namespace pemtrix
