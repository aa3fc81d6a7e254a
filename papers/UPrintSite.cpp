/*
 * Prints one sheet or all sheets of a label document through a print target, either as one job or
 * as a job per sheet. Control runs from Print down through sheets, copies and faces to bands. For
 * a face, its objects are loaded into the site, the page is clipped to the face's print area, and
 * a page strategy hands out canvases until its bands are done. A stop only makes the target's
 * Printing turn false; the loops test it and run out, and EndJob then drops the job. The sheet
 * must be current before its page starts, since that sets the page size, and a page strategy must
 * be gone before the job ends, because it restores the job's canvas.
 */
#include "papers/UPrintSite.h"

#include "document/UDOInterface.h"
#include "document/UFaceInfo.h"
#include "document/ULabelData.h"
#include "document/UMiscObjectUtils.h"
#include "framework/UAppFrame.h"
#include "framework/UCanvas.h"
#include "framework/UPhasedProgress.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "platform/base/ScopeExit.h"
#include "platform/print/Printers.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

#include <algorithm>

namespace pemtrix {

namespace {

// The document being printed, for the handlers that must leave it alone meanwhile.
TLabelData* gPrintingDocument = nullptr;

// Logical units of the print path: 0.1 mm.
constexpr int PrintUnitDPI = 254;

// Three cases matter: 0 draws straight on the page, 1 (the default) draws in bands at 254 dpi, and
// other values draw in bands at the printer's resolution. A resolution set in the print spec
// overrides the choice of dpi but not whether bands are used.
int BandingSetting() {
    return ReadSettingInt("Banding", 1);
}

// The platform printer, with the user's stop held back until the pipeline drops the job, so that
// the canvas the pipeline draws on lives until then.
class TPlatformPrintTarget : public TPrintTarget {
public:
    std::string Title() override { return Printer().Title(); }
    void SetTitle(const std::string& Title) override { Printer().SetTitle(Title); }
    // Sizes come in 0.1 mm and the printer's unit is ten times finer, so a width of 2100 goes on
    // as 21000. Zero stays zero, which Print relies on when it clears the page size.
    void SetPageSize(int Width, int Height) override { Printer().SetPageSize(Width * 10, Height * 10); }
    void BeginDoc() override {
        Printer().BeginDoc();
        // A stop left over from an earlier job must not end this one.
        FStopped = false;
    }
    void NewPage() override { Printer().NewPage(); }
    void EndDoc() override { Printer().EndDoc(); }
    void Abort() override {
        // Only marks the stop, and only during a job, so that a late request does not linger. The
        // job itself ends in Discard.
        if (Printer().Printing()) FStopped = true;
    }
    void Discard() override {
        FStopped = false;
        Printer().Abort();
    }
    // After a stop this is false although the printer's job is still open, which is why EndJob
    // must still discard it.
    bool Printing() override { return Printer().Printing() && !FStopped; }
    TCanvas* Canvas() override { return Printer().Canvas(); }
    QPainter* Painter() override { return Printer().Painter(); }
    int Resolution() override { return Printer().Resolution(); }
    int PhysicalOffsetX() override { return Printer().PhysicalOffsetX(); }
    int PhysicalOffsetY() override { return Printer().PhysicalOffsetY(); }
    bool IsSpooled() override {
        try {
            return IsPrinterSpooled(CurrentPrinterHandle());
        } catch (const EPrinter&) {
            // A printer whose handle cannot be had counts as spooled, so SpoolEachSheet alone
            // decides between one job and many.
            return true;
        }
    }
    IPrintJobIDPeekerPtr CreateJobIDPeeker() override { return CreatePrintJobIDPeeker(); }

private:
    bool FStopped = false;
};

// The print area of a face (grown by its margin) with its print hole cut out, in logical units.
QPainterPath FaceClipPath(const TFaceInfo& Face) {
    const TRect r = Face.GetPrintRect();
    const QRectF rect(r.Left, r.Top, r.Width(), r.Height());
    QPainterPath path;
    // With the odd-even rule the hole, lying inside the outer shape, is covered twice and so falls
    // outside the clip.
    path.setFillRule(Qt::OddEvenFill);
    switch (Face.FaceShape) {
    case fsDoughnut:
    case fsEllipse:
        path.addEllipse(rect);
        break;
    case fsRoundRect:
    case fsRectCD:
        // RoundSize is a corner's full width while Qt takes radii: 30 gives 15.
        path.addRoundedRect(rect, Face.RoundSize / 2.0, Face.RoundSize / 2.0);
        break;
    case fsBarrelCD: {
        // The barrel outline can only be built on a canvas, so a one-pixel image carries one; only
        // its path is used. The assignment replaces the whole path, fill rule included, hence
        // ALTERNATE, which keeps the hole cut out.
        QImage scratch(1, 1, QImage::Format_RGB32);
        TCanvas canvas(&scratch);
        TFaceInfo::AddBarrelPath(&canvas, r);
        path = canvas.Path().ToQPainterPath(ALTERNATE);
        break;
    }
    default:
        path.addRect(rect);
        break;
    }
    if (Face.HasHole()) {
        const TRect h = Face.GetPrintHoleRect();
        path.addEllipse(QRectF(h.Left, h.Top, h.Width(), h.Height()));
    }
    return path;
}

// False for a document without an image paper and for faces beyond its label lists. Index must not
// be negative.
bool HasImagePaperObjects(TImagePaperInfo* Info, int Index) {
    return Info && Index < Info->LabelListCount() && !Info->LabelObjects(Index).empty();
}

// A progress phase over Count steps, closed however the scope ends.
class TPhaseScope {
public:
    TPhaseScope(TPhasedProgress* Progress, int Count) : FProgress(Progress) {
        // At least one step, so an empty phase still has a valid range. Without a progress object
        // the scope does nothing.
        if (FProgress) FProgress->BeginPhase(1, std::max(1, Count));
    }
    ~TPhaseScope() {
        if (FProgress) FProgress->EndPhase();
    }
    TPhaseScope(const TPhaseScope&) = delete;
    TPhaseScope& operator=(const TPhaseScope&) = delete;

private:
    TPhasedProgress* FProgress;
};

// Lets a stop request arrive during the print. Other handlers can run here too, which is why the
// document being printed is kept in gPrintingDocument.
void ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

// ---- TPrintSpec -----------------------------------------------------------------------------------

bool TPrintSpec::IsFacePrinted(int Index) const {
    // AllFaces overrides the single marks. Otherwise a face beyond the list counts as not printed.
    if (AllFaces) return true;
    return Index >= 0 && Index < int(FacePrinted.size()) && FacePrinted[size_t(Index)];
}

void TPrintSpec::SetFacePrinted(int Index, bool Value) {
    if (Index < 0) throw EListError(Format("面の番号 %d は範囲外です", {Index}));
    // Faces skipped by the growth are off: setting face 3 in an empty list leaves 0 to 2
    // unprinted.
    if (Index >= int(FacePrinted.size())) FacePrinted.resize(size_t(Index) + 1, false);
    FacePrinted[size_t(Index)] = Value;
}

// The result also picks the page strategy in PrintFace: 254 gives one full-size band per face,
// anything else the strips of TPrintPage.
int TPrintSpec::GetPrintResolution(TPrintTarget& Target) const {
    if (Resolution != 0) return Resolution;
    if (BandingSetting() == 1) return PrintUnitDPI;
    return Target.Resolution();
}

bool TPrintSpec::IsBandingOn() const {
    return BandingSetting() != 0;
}

// ---- TPrintTarget ---------------------------------------------------------------------------------

void TPrintTarget::OutputBand(TCanvas* Canvas, const TRect& Rect, const QImage& Band) {
    // The rectangle is converted by the canvas's current mapping and the image stretched to fit,
    // so a 254 dpi band grows to the printer's pixels here.
    const TRect d = NormalizeRect(Canvas->LPtoDP(Rect));
    Canvas->PaintDirect(
        [&](QPainter& p) { p.drawImage(QRectF(d.Left, d.Top, d.Width(), d.Height()), Band); });
}

TPrintTarget& PrinterTarget() {
    // One instance for the whole program, so its stop flag is seen by whoever prints or asks for
    // the stop.
    static TPlatformPrintTarget target;
    return target;
}

// ---- page strategies ------------------------------------------------------------------------------

TPrintPageBase::~TPrintPageBase() = default;

// The band while there is one, otherwise the page itself, so callers draw the same way with
// banding on or off.
TCanvas* TPrintPageBase::GetCanvas() {
    if (FBandCanvas) return FBandCanvas.get();
    return FTarget.Canvas();
}

void TPrintPageBase::NewBand(int W, int H, int Dpi, TPoint WindowOrg) {
    FreeBand();
    auto band = std::make_unique<QImage>(std::max(1, W), std::max(1, H), QImage::Format_BGR888);
    if (band->isNull()) throw EOutOfMemory(Format("印刷用のイメージ (%d x %d) を確保できません", {W, H}));
    band->fill(Qt::white); // every row, the overlap rows included
    const int dpi = Dpi > 0 ? Dpi : std::max(1, CanvasDPI(FTarget.Canvas()));
    // Dots per inch to dots per metre: 254 gives 10000, 600 gives 23622.
    const int dotsPerMetre = MulDiv(dpi, 10000, 254);
    band->setDotsPerMeterX(dotsPerMetre);
    band->setDotsPerMeterY(dotsPerMetre);
    FBand = std::move(band);
    FBandCanvas = std::make_unique<TBandCanvas>(FBand.get());
    FBandCanvas->SetReferenceDC(FTarget.Canvas());
    FBandCanvas->DPI = Dpi;
    // Page coordinates are kept while drawing; the origin puts the band's top left corner at pixel
    // 0, 0.
    FBandCanvas->SetWindowOrg(WindowOrg.X, WindowOrg.Y);
}

void TPrintPageBase::PutBand(const TRect& Rect) {
    FBandCanvas.reset(); // drawing into the band has ended
    FTarget.OutputBand(FTarget.Canvas(), Rect, *FBand);
    FreeBand();
}

void TPrintPageBase::FreeBand() {
    FBandCanvas.reset();
    FBand.reset();
}

TFullSizePrintPage::TFullSizePrintPage(TPrintTarget& Target, int Resolution, bool Banding, TPoint Origin,
                                       const TRect& DeviceRect)
    : TPrintPageBase(Target), FBanding(Banding), FRect(DeviceRect) {
    TCanvas* device = Target.Canvas();
    FResolution = Resolution > 0 ? Resolution : std::max(1, CanvasDPI(device));
    FSavedDC = device->SaveDC();
    // The shift stays on the page canvas until the destructor, so neither the rectangle nor the
    // drawing may add Origin again.
    device->OffsetWindowOrg(-Origin.X, -Origin.Y);
}

TFullSizePrintPage::~TFullSizePrintPage() {
    // A band still held here belongs to a stopped or failed print and is dropped without reaching
    // the page.
    FreeBand();
    // The job's canvas lives until the pipeline drops the job, after its pages.
    if (FSavedDC) FTarget.Canvas()->RestoreDC(FSavedDC);
}

// Returns true once, then false. The second call puts the finished band on the page, so a caller
// must go on until false or the face is lost.
bool TFullSizePrintPage::NextBand() {
    if (FBandIndex == 0) {
        FBandIndex = 1;
        if (FBanding) {
            // Scales the face from printer pixels to the band's resolution: 2400 pixels at 600 dpi
            // become 1016 at 254.
            const int d = std::max(1, CanvasDPI(FTarget.Canvas())), r = FResolution;
            NewBand(MulDiv(FRect.Width(), r, d), MulDiv(FRect.Height(), r, d), r,
                    TPoint{MulDiv(FRect.Left, r, d), MulDiv(FRect.Top, r, d)});
        }
        return true;
    }
    if (FBand) PutBand(FRect);
    return false;
}

TPrintPage::TPrintPage(TPrintTarget& Target, bool Banding, const TRect& DeviceRect)
    : TPrintPageBase(Target), FBanding(Banding), FRect(DeviceRect), FBandTop(DeviceRect.Top) {
    if (FBanding) {
        const int w = std::max(1, FRect.Width()), h = std::max(1, FRect.Height());
        // As many rows as BandPixels allows at this width, but at least one and no more than the
        // face has. The count rounds up: 1000 rows in bands of 300 make 4.
        FBandHeight = std::max(1, std::min(BandPixels / w, h));
        FBandCount = (h + FBandHeight - 1) / FBandHeight;
    }
}

bool TPrintPage::NextBand() {
    // Without banding the page is drawn on directly, in a single pass.
    if (!FBanding) return FBandIndex++ == 0;
    const int w = std::max(1, FRect.Width());
    if (FBand) {
        // A band has 8 extra rows above and below its own. With FBandTop 100 and FBandHeight 50 it
        // covers rows 92 to 158, and the next starts at 142, so neighbours overlap by 16 rows.
        // This rectangle must match the size and origin given to NewBand below.
        PutBand(TRect{FRect.Left, FBandTop - 8, FRect.Left + w, FBandTop - 8 + FBandHeight + 16});
        FBandTop += FBandHeight;
    }
    // Tested after the output above, so the last band is on the page before the loop ends.
    if (FBandIndex >= FBandCount) return false;
    NewBand(w, FBandHeight + 16, 0, TPoint{FRect.Left, FBandTop - 8});
    ++FBandIndex;
    return true;
}

// ---- TPrintSite -----------------------------------------------------------------------------------

TPrintSite::TPrintSite(TLabelData* Document, TPhasedProgress* Progress, TPrintSpec* Spec,
                       TPrintTarget& Target)
    : TDrawSite(nullptr), FDocument(Document), FProgress(Progress), FSpec(Spec), FTarget(Target) {
    // The site is used only for drawing, so it stays hidden. A document without paper is accepted
    // here; Paper raises once printing needs it.
    SetBorder(false);
    SetVisible(false);
    Scaler()->SetUnitDPI(PrintUnitDPI);
    if (TPaperInfo* paper = dynamic_cast<TPaperInfo*>(FDocument->GetPaperInfo()))
        SetLogSize(paper->Width(), paper->Height());
}

TPrintSite::~TPrintSite() {
    FreeFaceObjects();
}

TLabelData* TPrintSite::PrintingDocument() {
    return gPrintingDocument;
}

TPaperInfo* TPrintSite::Paper() {
    auto* paper = dynamic_cast<TPaperInfo*>(FDocument->GetPaperInfo());
    if (!paper) throw Exception("印刷するカレンダーに用紙が設定されていません");
    return paper;
}

void TPrintSite::BeginPhase(int Max) {
    if (FProgress) FProgress->BeginPhase(1, std::max(1, Max));
}

void TPrintSite::EndPhase() {
    if (FProgress) FProgress->EndPhase();
}

void TPrintSite::StepIt() {
    if (FProgress) FProgress->StepIt();
}

// Job 0 means no job is known, and the answer is then to go on. PrintSheetsAsJobs takes 1 as
// ending the print and 2 as not asking again.
uint8_t TPrintSite::WaitForJob(int JobID) {
    if (JobID == 0 || !OnWaitJob) return 0;
    uint8_t result = 0;
    OnWaitJob(this, JobID, result);
    return result;
}

// The page canvas starts at the corner of the printable area, so the unprintable margin is taken
// off. At 600 dpi an offset of 50 (5 mm) is 118 pixels; with a margin of 100 the origin is 18.
TPoint TPrintSite::PrintOriginOffset(TPoint Offset) {
    const int d = FTarget.Resolution();
    return TPoint{MulDiv(Offset.X, d, PrintUnitDPI) - FTarget.PhysicalOffsetX(),
                  MulDiv(Offset.Y, d, PrintUnitDPI) - FTarget.PhysicalOffsetY()};
}

// Call before BeginDoc or NewPage, so that the page gets this sheet's size. The paper is read
// after the switch because sheets may differ in theirs.
void TPrintSite::MakeSheetCurrent(int Index) {
    FDocument->SetCurrentSheet(Index);
    TPaperInfo* paper = Paper();
    SetLogSize(paper->Width(), paper->Height());
    FTarget.SetPageSize(paper->Width(), paper->Height());
}

// A stopped job must be dropped here, since ending it would send the incomplete pages to the
// printer.
void TPrintSite::EndJob() {
    if (FTarget.Printing())
        FTarget.EndDoc();
    else
        FTarget.Discard();
}

void TPrintSite::Print() {
    const int saved = FDocument->CurrentSheetNo();
    int first = saved, last = saved;
    if (FSpec->AllSheets) {
        first = 0;
        // A document without sheets gives -1, and the range test below then prints nothing.
        last = FDocument->GetSheetCount() - 1;
    }
    TLabelData* const wasPrinting = gPrintingDocument;
    gPrintingDocument = FDocument;
    // The printing mark is reset first, so it goes even if a later step raises. This is no
    // ScopeExit because the steps can raise: after a successful print that error is passed on,
    // after a failed one it is swallowed.
    auto restore = [&] {
        gPrintingDocument = wasPrinting;
        FreeFaceObjects();
        FTarget.SetPageSize(0, 0);
        FDocument->SetCurrentSheet(saved);
        if (auto* paper = dynamic_cast<TPaperInfo*>(FDocument->GetPaperInfo()))
            SetLogSize(paper->Width(), paper->Height());
    };
    try {
        if (first <= last) {
            if (FSpec->SpoolEachSheet && FTarget.IsSpooled())
                PrintSheetsAsJobs(first, last);
            else
                PrintSheetsInOneJob(first, last);
        }
    } catch (...) {
        try {
            restore();
        } catch (...) {
            // the failure that ended the print is the one reported
        }
        throw;
    }
    restore();
}

void TPrintSite::PrintSheetsAsJobs(int First, int Last) {
    IPrintJobIDPeekerPtr peeker = FTarget.CreateJobIDPeeker();
    const std::string base = FTarget.Title();
    // Each job's title is built from the base title, so the target must get it back on leaving, or
    // the next print would build on the last sheet's title.
    ScopeExit title([this, &base] { FTarget.SetTitle(base); });
    bool waiting = true;
    TPhaseScope phase(FProgress, Last - First + 1);
    for (int i = First; i <= Last; ++i) {
        MakeSheetCurrent(i);
        FTarget.SetTitle(
            Format(ExpandMacros("$(PrintTitleFormatEachSheet)"), {FDocument->SheetName(), base}));
        FTarget.BeginDoc();
        bool submitted = false;
        try {
            PrintSheetCopies(true);
            // Read before EndJob, after which Printing no longer tells a finished sheet from a
            // stopped one.
            submitted = FTarget.Printing();
            EndJob();
        } catch (...) {
            FTarget.Discard();
            throw;
        }
        StepIt();
        // Nothing follows the last sheet, so its job is not waited for.
        if (i < Last && waiting) {
            // A stopped sheet reached no spooler: there is nothing to wait for.
            int id = 0;
            if (submitted && peeker) peeker->GetJobID(id);
            const uint8_t answer = WaitForJob(id);
            // Sheets handed over so far remain printed; only the rest is given up.
            if (answer == 1) return;
            if (answer == 2) waiting = false;
        }
    }
}

void TPrintSite::PrintSheetsInOneJob(int First, int Last) {
    TPhaseScope phase(FProgress, Last - First + 1);
    bool open = false;
    try {
        // After a stop the remaining sheets are still stepped through, but PrintSheetCopies adds
        // no pages and EndJob drops the job.
        for (int i = First; i <= Last; ++i) {
            MakeSheetCurrent(i);
            if (!open) {
                FTarget.BeginDoc(); // with the first sheet's page size
                open = true;
                PrintSheetCopies(true);
            } else {
                PrintSheetCopies(false);
            }
            StepIt();
        }
        EndJob();
    } catch (...) {
        // A failure before BeginDoc succeeded leaves no job to discard.
        if (open) FTarget.Discard();
        throw;
    }
}

void TPrintSite::PrintSheetCopies(bool PageOpen) {
    // The printable area's corner belongs to the sheet's page, which may lie the other way round.
    const TPoint origin = PrintOriginOffset(FSpec->Offset);
    TPhaseScope phase(FProgress, FSpec->Copies);
    for (int copy = 1; copy <= FSpec->Copies && FTarget.Printing(); ++copy) {
        // BeginDoc has already opened the first page. Two sheets of three copies in one job need a
        // new page twice, then three times: six pages, all copies of a sheet together.
        if (!(PageOpen && copy == 1)) FTarget.NewPage();
        PrintFaces(origin);
        // After the faces, so that the lines lie on top of the printed objects.
        DrawFaceFrames(origin);
        StepIt();
    }
}

void TPrintSite::PrintFaces(TPoint Origin) {
    if (!FTarget.Printing()) return;
    TPaperInfo* paper = Paper();
    const int faces = paper->GetFaceCount();
    int printed = 0;
    for (int i = 0; i < faces; ++i)
        if (FSpec->IsFacePrinted(i)) ++printed;
    auto* imagePaper = dynamic_cast<TImagePaperInfo*>(FDocument->GetImagePaperInfo());
    TPhaseScope phase(FProgress, printed);
    for (int i = 0; i < faces && FTarget.Printing(); ++i) {
        if (FSpec->IsFacePrinted(i)) {
            // A face with nothing to draw is skipped but still steps, as the phase was sized by
            // the faces chosen.
            if (FDocument->LabelHasObjects(i) ||
                (FSpec->PrintImagePaper && HasImagePaperObjects(imagePaper, i)))
                PrintFace(Origin, i);
            StepIt();
        }
        ProcessMessages();
    }
}

// Unlinks each object before deleting it, so the site holds no dangling pointer in between.
void TPrintSite::FreeFaceObjects() {
    while (DrawObjectCount() > 0) {
        TDrawObject* o = DrawObjects(DrawObjectCount() - 1);
        RemoveDrawObject(o);
        delete o;
    }
}

// Ownership moves in stages: the loaded list, then the vector of unique pointers, then the site,
// whose objects FreeFaceObjects deletes before the next face.
void TPrintSite::PlaceFaceObjects(int Index) {
    TPaperInfo* paper = Paper();
    TDOList list;
    std::vector<std::unique_ptr<TDrawObject>> objects;
    try {
        FDocument->LoadLabelObjects(Index, list, true);
    } catch (...) {
        // Until the load succeeds only the list knows the objects, so a partial load is freed
        // here.
        list.FreeAll();
        throw;
    }
    for (TDrawObject* o : list.Vector()) objects.emplace_back(o);
    // Must come before the move below, while the objects are still placed relative to the face.
    FitBackImagesToPrintArea(list, PrintUnitDPI);
    // Objects are kept relative to their face's printable extent.
    const TRect face = FaceRectOf(paper, Index);
    for (auto& o : objects)
        if (auto* e = GetDOInterface<IDOEncloseBounds>(o.get())) e->MoveBy(face.Left, face.Top);
    if (FSpec->PrintImagePaper)
        if (auto* info = dynamic_cast<TImagePaperInfo*>(FDocument->GetImagePaperInfo())) {
            TDrawObjectPtrs copies = info->CopyLabelObjects(Index);
            std::vector<TDrawObject*> raw;
            for (auto& c : copies) {
                if (auto* e = GetDOInterface<IDOEncloseBounds>(c.get())) e->MoveBy(face.Left, face.Top);
                raw.push_back(c.get());
            }
            if (paper->Landscape()) RotateImagePaperObjects(raw, paper, Index, false);
            for (auto& c : copies) {
                // Marks the copies as belonging to the paper, apart from the label's own objects.
                c->SetLayerGroup(LayerGroupPaper);
                objects.push_back(std::move(c));
            }
        }
    for (auto& o : objects) {
        TDrawObject* obj = o.release();
        InsertComponent(obj);
        obj->SetSelectable(false);
        obj->SetEnabled(false);
        AddDrawObject(obj);
    }
}

void TPrintSite::PrintFace(TPoint Origin, int Index) {
    FreeFaceObjects();
    PlaceFaceObjects(Index);
    TCanvas* device = FTarget.Canvas();
    QPainter* painter = FTarget.Painter();
    // The face's clip goes when the face is done.
    painter->save();
    ScopeExit restoreClip([painter] { painter->restore(); });
    TFaceInfo face;
    GetFaceInfo(Paper(), Index, face);

    // The face's print area as a clip path on the page, in device space.
    {
        // The shift and scale serve only to build the clip and end with this block. The clip
        // itself stays on the painter until the face is done.
        IUnknownPtr keep = SaveCanvas(device, true);
        device->OffsetWindowOrg(-Origin.X, -Origin.Y);
        Scaler()->ApplyToCanvas(device);
        painter->setClipPath(device->LogicalToDevice().map(FaceClipPath(face)), Qt::IntersectClip);
    }

    TRect rect = Scaler()->LogRectToDevice(device, face.GetPrintRect());
    // Ten device pixels of reserve on each side, so that the drawing is not cut at the band's
    // edge. The clip removes the surplus.
    InflateRect(rect, 10, 10);
    const int resolution = FSpec->GetPrintResolution(FTarget);
    const bool banding = FSpec->IsBandingOn();
    // Declared after restoreClip and so destroyed before it: the canvas state saved inside the
    // painter's save is restored first.
    std::unique_ptr<TPrintPageBase> page;
    TPoint drawOrigin{0, 0};
    // Origin is applied once in either branch: the full-size page shifts the canvas itself, while
    // TPrintPage takes a shifted rectangle and leaves the shift to DrawTo.
    if (resolution == PrintUnitDPI) {
        page = std::make_unique<TFullSizePrintPage>(FTarget, resolution, banding, Origin, rect);
    } else {
        OffsetRect(rect, Origin.X, Origin.Y);
        page = std::make_unique<TPrintPage>(FTarget, banding, rect);
        drawOrigin = Origin;
    }
    TPhaseScope bands(FProgress, page->BandCount());
    // Printing is tested first, so a stop keeps the unfinished band off the page. Each pass draws
    // the face's objects anew, and the band keeps its part.
    while (FTarget.Printing() && page->NextBand()) {
        {
            TPhaseScope objects(FProgress, DrawObjectCount());
            DrawTo(page->GetCanvas(), drawOrigin, 100);
        }
        StepIt();
    }
}

void TPrintSite::DrawFaceFrames(TPoint Origin) {
    if (!FTarget.Printing() || (!FSpec->PrintOutline && !FSpec->PrintCutLine)) return;
    TPaperInfo* paper = Paper();
    TCanvas* c = FTarget.Canvas();
    // The faces' clips are gone by now, so an edge on or outside the print area is not cut off.
    IUnknownPtr keep = SaveCanvas(c, true);
    c->OffsetWindowOrg(-Origin.X, -Origin.Y);
    Scaler()->ApplyToCanvas(c);
    TPen solid, dashed;
    solid.SetColor(clBlack);
    // Zero width gives a hairline whatever the scale of the canvas.
    solid.SetWidth(0);
    dashed.SetColor(clBlack);
    dashed.SetWidth(0);
    dashed.SetStyle(TPenStyle::psDash);
    for (int i = 0; i < paper->GetFaceCount(); ++i) {
        // Follows the choice of faces only, so a chosen face without objects still gets its lines.
        if (!FSpec->IsFacePrinted(i)) continue;
        TFaceInfo face;
        GetFaceInfo(paper, i, face);
        // Without a clear brush the shapes would be filled over the printed faces.
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        if (FSpec->PrintOutline) {
            c->SetPen(solid);
            face.DrawPrintOutline(c, false, false);
        }
        if (FSpec->PrintCutLine) {
            c->SetPen(dashed);
            face.DrawFaceEdge(c, false);
        }
    }
}

// Advances the object phase that PrintFace opens for each band.
void TPrintSite::DrawToProgress(int No) {
    TDrawSite::DrawToProgress(No);
    StepIt();
    ProcessMessages(); // where the user can close the busy popup
}

// Once a stop has arrived, the rest of the band's objects are passed over, so a crowded face ends
// quickly.
void TPrintSite::DrawObjectTo(TDrawObject* Obj) {
    if (FTarget.Printing()) TDrawSite::DrawObjectTo(Obj);
}

} // namespace pemtrix
