/*
 * Gives the painting code one answer about what device a canvas draws for, and guards that undo
 * changes to it. Resolution and printing questions go first to the registered rules, then to the
 * canvas, where a memory canvas answers through its reference device. Saved tools, clips and
 * related bitmaps take their copy when built and write it back when destroyed, so the canvas has
 * to outlive them; they hold only a bare pointer to it.
 */
#include "framework/UCanvas.h"

#include <cstring>
#include <mutex>

namespace pemtrix {

namespace {
std::mutex gRulesLock;
TCanvasRules gRules;

// Answers a copy, so the callbacks run after the lock is released and may themselves call
// SetCanvasRules or CanvasRules without deadlock.
TCanvasRules Rules() {
    std::lock_guard<std::mutex> g(gRulesLock);
    return gRules;
}

// Keeps the font's point size while its resolution changes.
void SetFontResolution(TFont* font, int dpi) {
    if (dpi <= 0 || font->PixelsPerInch() == dpi) return;
    const int size = font->Size();
    font->SetPixelsPerInch(dpi);
    font->SetSize(size);
}
} // namespace

// One object for the life of the program, so its address can be compared to tell the default
// reference from one that was set.
HDC ScreenDC() {
    static TCanvas screen; // no device: screen resolution, display technology
    return &screen;
}

void SetCanvasRules(TCanvasRules rules) {
    std::lock_guard<std::mutex> g(gRulesLock);
    gRules = std::move(rules);
}

TCanvasRules CanvasRules() {
    return Rules();
}

// ---- TMemoryCanvas ---------------------------------------------------------------------------

TMemoryCanvas::~TMemoryCanvas() {
    FreeContext();
}

HDC TMemoryCanvas::GetReferenceDC() {
    if (!FReference) FReference = ScreenDC();
    return FReference;
}

void TMemoryCanvas::SetReferenceDC(HDC dc) {
    if (dc == FReference) return;
    // Freed before the assignment, because FreeContext clears FReference when it is the screen and
    // would wipe a screen just stored.
    FreeContext();
    FReference = dc;
}

void TMemoryCanvas::CreateHandle() {
    // The device state set before (mapping, clip) belongs to the new context.
    FContext = true;
    SetFontResolution(Font(), CanvasDPI(this));
    // An image chosen earlier through SelectBitmap stays; only a context without one asks the
    // derived class.
    if (!FSelected) SelectBitmap(GetBitmapHandle());
}

void TMemoryCanvas::SelectBitmap(QImage* bitmap) {
    DeselectBitmap();
    if (!bitmap) return;
    SelectImage(bitmap);
    FSelected = true;
}

void TMemoryCanvas::DeselectBitmap() {
    if (!FSelected) return;
    SelectImage(nullptr);
    FSelected = false;
}

void TMemoryCanvas::FreeContext() {
    if (!FContext) return;
    DeselectBitmap();
    FContext = false;
    ResetState();
    // The screen taken as the default reference is given up with the context.
    if (FReference == ScreenDC()) FReference = nullptr;
}

// ---- Canvas rules ----------------------------------------------------------------------------

HDC CanvasDC(TCanvas* canvas) {
    // A memory canvas has no device of its own, so its resolution and technology are those of the
    // reference.
    if (auto* mem = dynamic_cast<TMemoryCanvas*>(canvas)) return mem->GetReferenceDC();
    return canvas;
}

// The first source that applies wins: a parentless control's canvas has the screen's resolution,
// then a nonzero DPI counts, then the device. A band with DPI 600 on a 96 dpi reference answers
// 600; with DPI 0 it answers 96.
int CanvasDPI(TCanvas* canvas) {
    const TCanvasRules rules = Rules();
    if (rules.IsParentlessControlCanvas && rules.IsParentlessControlCanvas(canvas))
        return ScreenPixelsPerInch();
    if (auto* mem = dynamic_cast<TMemoryCanvas*>(canvas); mem && mem->DPI != 0) return mem->DPI;
    return CanvasDC(canvas)->GetDeviceCaps(LOGPIXELSY);
}

bool IsPrintingCanvas(TCanvas* canvas) {
    const TCanvasRules rules = Rules();
    if (rules.IsPrinterCanvas && rules.IsPrinterCanvas(canvas)) return true;
    // Asked of the reference device, so a memory canvas that refers to a printer counts as
    // printing too.
    const int tech = CanvasDC(canvas)->GetDeviceCaps(TECHNOLOGY);
    return tech == DT_PLOTTER || tech == DT_RASPRINTER;
}

// Copies tools and copy mode only; no mapping, origin or clip goes over.
void CopyCanvasTools(TCanvas* dest, TCanvas* source) {
    dest->Refresh();
    dest->SetCopyMode(source->CopyMode());
    dest->SetFont(*source->Font());
    dest->SetPen(*source->Pen());
    dest->SetBrush(*source->Brush());
}

// ---- Scope guards ----------------------------------------------------------------------------

TCanvasSaver::TCanvasSaver(TCanvas* canvas, bool saveDC) : FCanvas(canvas), FCopyMode(canvas->CopyMode()) {
    SetRefCounted(true);
    FPen.Assign(*canvas->Pen());
    FBrush.Assign(*canvas->Brush());
    FFont.Assign(*canvas->Font()); // the resolution included
    if (saveDC) {
        canvas->Refresh();
        FSavedDC = canvas->Handle()->SaveDC();
    }
}

// The font's resolution goes back before the font, so the font is installed at the resolution it
// was saved with. FSavedDC is still 0 when no device state was asked for, and the restore is then
// skipped.
TCanvasSaver::~TCanvasSaver() {
    FCanvas->Font()->SetPixelsPerInch(FFont.PixelsPerInch());
    FCanvas->SetCopyMode(FCopyMode);
    FCanvas->SetFont(FFont);
    FCanvas->SetPen(FPen);
    FCanvas->SetBrush(FBrush);
    if (FSavedDC > 0) {
        FCanvas->Refresh();
        FCanvas->RestoreDC(FSavedDC);
    }
}

TClipSaver::TClipSaver(TCanvas* canvas) : FCanvas(canvas) {
    SetRefCounted(true);
    // "No clip" is kept apart from an empty region: the first lets everything through, the second
    // nothing. The destructor passes null to remove the clip in the first case.
    FNoClip = canvas->Handle()->GetClipRgn(FRegion) == 0;
}

TClipSaver::~TClipSaver() {
    FCanvas->SelectClipRgn(FNoClip ? nullptr : &FRegion);
}

// The caller has to keep the answer in a variable while it draws; a dropped answer restores the
// canvas at once.
IUnknownPtr SaveCanvas(TCanvas* canvas, bool saveDC) {
    return IUnknownPtr(static_cast<IInterface*>(new TCanvasSaver(canvas, saveDC)));
}

IUnknownPtr SaveClip(TCanvas* canvas) {
    return IUnknownPtr(static_cast<IInterface*>(new TClipSaver(canvas)));
}

// ---- TCoordMap -------------------------------------------------------------------------------

void TCoordMap::Capture(TCanvas* canvas) {
    MapMode = canvas->MapMode();
    ViewportExt = canvas->ViewportExt();
    ViewportOrg = canvas->ViewportOrg();
    WindowExt = canvas->WindowExt();
    WindowOrg = canvas->WindowOrg();
}

void TCoordMap::SetOrigins(int windowOrgX, int windowOrgY, int viewportOrgX, int viewportOrgY) {
    WindowOrg = TPoint{windowOrgX, windowOrgY};
    ViewportOrg = TPoint{viewportOrgX, viewportOrgY};
}

// The mode comes first because the extents take effect under it, and the window extent precedes
// the viewport extent, as MM_ISOTROPIC requires. With both origins at zero, LPtoDP only scales. At
// a scale of one half, window origin (100, 50) becomes (50, 25), and viewport origin (10, 10) is
// installed as (-40, -15).
void TCoordMap::ApplyTo(TCanvas* canvas) const {
    canvas->SetMapMode(MapMode);
    canvas->SetWindowExt(WindowExt.cx, WindowExt.cy);
    canvas->SetViewportExt(ViewportExt.cx, ViewportExt.cy);
    canvas->SetWindowOrg(0, 0);
    TPoint w{0, 0};
    if (WindowOrg.X != 0 || WindowOrg.Y != 0) {
        canvas->SetViewportOrg(0, 0);
        w = canvas->LPtoDP(WindowOrg);
    }
    canvas->SetViewportOrg(ViewportOrg.X - w.X, ViewportOrg.Y - w.Y);
}

void TCoordMap::ResetMapping(TCanvas* canvas) {
    canvas->SetMapMode(MM_TEXT);
    canvas->SetWindowOrg(0, 0);
    canvas->SetViewportOrg(0, 0);
}

// ---- TBitmapRelatedDC ------------------------------------------------------------------------

namespace {
// Rows are copied as raw bytes, so only layouts that a bitmap shares are named. Format_RGB888, for
// one, falls to pfCustom because its red and blue are the other way round.
TPixelFormat FormatOf(const QImage& img) {
    switch (img.format()) {
    case QImage::Format_Mono:
        return pf1bit;
    case QImage::Format_Indexed8:
        return pf8bit;
    case QImage::Format_BGR888:
        return pf24bit;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return pf32bit;
    default:
        return pfCustom;
    }
}
} // namespace

bool TBitmapRelatedDC::CanRelate(HDC dc) {
    return dc && dc->Image() && !dc->Image()->isNull() && FormatOf(*dc->Image()) != pfCustom;
}

// For a canvas that cannot be related the bitmap stays empty, IsRelated answers false and the
// destructor writes nothing back.
TBitmapRelatedDC::TBitmapRelatedDC(HDC dc) : FDC(dc) {
    if (!CanRelate(dc)) return;
    dc->ReleaseHandle();
    const QImage& img = *dc->Image();
    std::vector<TRGBQuad> colors;
    for (QRgb c : img.colorTable())
        colors.push_back(TRGBQuad{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0});
    FSettling = true;
    NewImage(FormatOf(img), img.width(), img.height(), colors);
    // The two row lengths may be padded differently; the shorter one keeps the copy inside both
    // buffers.
    const int n = std::min<int>(BytesPerLine(), static_cast<int>(img.bytesPerLine()));
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(ScanLine(y), img.constScanLine(y), static_cast<size_t>(n));
    FSettling = false;
    FRelated = true;
}

TBitmapRelatedDC::~TBitmapRelatedDC() {
    if (!FRelated) return;
    ReleaseHandle();
    FDC->ReleaseHandle();
    QImage& img = *FDC->Image();
    // An image that got another size in the meantime receives nothing back.
    if (img.width() != Width() || img.height() != Height()) return;
    const int n = std::min<int>(BytesPerLine(), static_cast<int>(img.bytesPerLine()));
    for (int y = 0; y < img.height(); ++y) std::memcpy(img.scanLine(y), ScanLine(y), static_cast<size_t>(n));
}

void TBitmapRelatedDC::Changed() {
    TBitmap::Changed();
    // Pixel edits pass the test below; a new size or format raises, since the rows could no longer
    // go back into the image.
    if (!FRelated || FSettling) return;
    const QImage* img = FDC->Image();
    if (!img || img->width() != Width() || img->height() != Height() || FormatOf(*img) != PixelFormat())
        throw Exception("TDCRelatedBitmap cannot change");
}

} // namespace pemtrix
