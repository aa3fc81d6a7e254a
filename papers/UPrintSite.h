// Printing the sheets of a document: what to print (TPrintSpec), the printer as printing sees it
// (TPrintTarget), the ways a face's picture reaches the printer (one bitmap of the face at the
// print resolution, bands at the printer's resolution, or straight onto the page) and the
// off-screen draw site that prints a document face by face, one page per sheet and copy.
#pragma once
#include "document/UDrawSite.h"
#include "framework/UCanvas.h"
#include "papers/UPrinterUtil.h"
#include "platform/graphics/Bitmap.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace pemtrix {

class TLabelData;
class TPaperInfo;
class TPhasedProgress;
class TPrintTarget;

// What a print request asks for. Lengths in 0.1 mm.
class TPrintSpec {
public:
    int Copies = 0;                // pages of every sheet
    std::vector<bool> FacePrinted; // per face, when AllFaces is off
    bool PrintOutline = false;     // the printable outline of every printed face
    bool PrintCutLine = false;     // the face edge, dashed, on faces with a margin
    bool PrintImagePaper = false;  // the image paper's own objects of each face
    TPoint Offset{0, 0};           // shift of the whole print: x to the right, y down
    bool AllFaces = false;
    int Resolution = 0; // dpi of the bitmap path; 0: chosen by the setting "Banding"
    bool AllSheets = false;
    bool SpoolEachSheet = false; // one job per sheet, waiting for each before the next

    bool IsFacePrinted(int Index) const;
    // Grows the flags to Index + 1 (new ones off); EListError for a negative index.
    void SetFacePrinted(int Index, bool Value);
    // Resolution when set; else 254 while "Banding" is 1, else the printer's resolution.
    int GetPrintResolution(TPrintTarget& Target) const;
    // "Banding" is not 0.
    bool IsBandingOn() const;
};

// The printer as the print pipeline uses it: one job at a time, its pages, its canvas and its
// device metrics. PrinterTarget() is the platform printer; tests put a recorder in its place.
class TPrintTarget {
public:
    virtual ~TPrintTarget() = default;

    virtual std::string Title() = 0;
    virtual void SetTitle(const std::string& Title) = 0;
    // The size of the pages begun from now on, in 0.1 mm as the page lies; 0 x 0 gives the paper
    // as the printer is set up.
    virtual void SetPageSize(int Width, int Height) = 0;
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    // Finishes the job and hands it to the spooler.
    virtual void EndDoc() = 0;
    // The user's stop: from now on Printing answers false and nothing of the job is handed to
    // the spooler. The job's canvas stays usable until the pipeline has wound down and drops the
    // job with Discard, so that a stop in the middle of a drawing frees nothing under it.
    virtual void Abort() = 0;
    // Drops the open job (stopped or failed) without handing anything to the spooler.
    virtual void Discard() = 0;
    // A job is open and has not been stopped.
    virtual bool Printing() = 0;
    // The current page: device pixels from the printable area's corner, and the painter under it.
    virtual TCanvas* Canvas() = 0;
    virtual QPainter* Painter() = 0;
    // Dots per inch, one value for both axes.
    virtual int Resolution() = 0;
    // The printable area's corner from the sheet's, in device pixels, for the pages begun now.
    virtual int PhysicalOffsetX() = 0;
    virtual int PhysicalOffsetY() = 0;
    // Whether jobs wait in a spooler (a printer whose state cannot be read counts as spooling).
    virtual bool IsSpooled() = 0;
    // Learns the spooler id of each job ended while it lives.
    virtual IPrintJobIDPeekerPtr CreateJobIDPeeker() = 0;
    // A finished band onto the current page: Band stretched over Rect, which is in the canvas's
    // logical coordinates.
    virtual void OutputBand(TCanvas* Canvas, const TRect& Rect, const QImage& Band);
};

// The platform printer's current printer.
TPrintTarget& PrinterTarget();

// ---- page strategies ------------------------------------------------------------------------------

// The canvas of a band: it draws into the band's image, and takes fonts and its resolution from
// the printer.
class TBandCanvas : public TMemoryCanvas {
public:
    explicit TBandCanvas(QImage* Band) : FBand(Band) {}

protected:
    QImage* GetBitmapHandle() override { return FBand; }

private:
    QImage* FBand;
};

// How the picture of one face reaches the page. The loop: while NextBand answers true, draw the
// face onto GetCanvas. A band is a 24-bit image whose dots per metre are its resolution, white
// all over before anything is drawn into it.
class TPrintPageBase {
public:
    explicit TPrintPageBase(TPrintTarget& Target) : FTarget(Target) {}
    virtual ~TPrintPageBase();
    TPrintPageBase(const TPrintPageBase&) = delete;
    TPrintPageBase& operator=(const TPrintPageBase&) = delete;

    // The band's canvas while there is a band, else the printer's.
    virtual TCanvas* GetCanvas();
    // Puts out the band just drawn (if any) and prepares the next; false when none is left.
    virtual bool NextBand() = 0;
    int BandCount() const { return FBandCount; }
    int BandIndex() const { return FBandIndex; }
    const QImage* Band() const { return FBand.get(); }

protected:
    // A new band of W x H pixels at Dpi whose pixel (0, 0) is the logical point WindowOrg;
    // EOutOfMemory when the image cannot be had.
    void NewBand(int W, int H, int Dpi, TPoint WindowOrg);
    // The band onto the printer's canvas over Rect (its logical coordinates), then freed.
    void PutBand(const TRect& Rect);
    void FreeBand();

    TPrintTarget& FTarget;
    std::unique_ptr<QImage> FBand;
    std::unique_ptr<TBandCanvas> FBandCanvas;
    int FBandCount = 1;
    int FBandIndex = 0;
};

// The whole face in one bitmap at the print resolution, stretched onto the face's device
// rectangle. The printer canvas's window origin moves by Origin while the page lives.
class TFullSizePrintPage : public TPrintPageBase {
public:
    // Resolution 0: the printer canvas's.
    TFullSizePrintPage(TPrintTarget& Target, int Resolution, bool Banding, TPoint Origin,
                       const TRect& DeviceRect);
    ~TFullSizePrintPage() override;
    bool NextBand() override;

private:
    bool FBanding;
    TRect FRect;
    int FResolution;
    int FSavedDC = 0;
};

// Horizontal bands at the printer's resolution of at most BandPixels pixels, each 8 rows taller
// above and below than the part it stands for; a later band covers the overlap of the one before.
class TPrintPage : public TPrintPageBase {
public:
    static constexpr int BandPixels = 0x2AAAAA;

    TPrintPage(TPrintTarget& Target, bool Banding, const TRect& DeviceRect);
    bool NextBand() override;
    // The rows a band stands for.
    int BandHeight() const { return FBandHeight; }

private:
    bool FBanding;
    TRect FRect;
    int FBandHeight = 0;
    int FBandTop = 0;
};

// ---- the print site ---------------------------------------------------------------------------

// Result 0 goes on, 1 stops printing, 2 goes on without waiting for the later jobs.
using TWaitJobEvent = std::function<void(TObject* Sender, int JobID, uint8_t& Result)>;

// An off-screen draw site that holds the objects of one face at a time and prints the sheets the
// spec asks for: one logical unit is 0.1 mm.
class TPrintSite : public TDrawSite {
public:
    // The document, progress (may be none) and spec stay the caller's.
    TPrintSite(TLabelData* Document, TPhasedProgress* Progress, TPrintSpec* Spec,
               TPrintTarget& Target = PrinterTarget());
    ~TPrintSite() override;

    TWaitJobEvent OnWaitJob;

    // Prints what its print settings ask for; returns when every job is done, stopped or failed. The
    // document's current sheet is the one it was before, also after a failure. A failure inside
    // a job drops that job (nothing of it reaches the spooler) and travels on.
    void Print();
    // OnWaitJob's answer for a known job; 0 for job 0 or without a handler.
    uint8_t WaitForJob(int JobID);
    // Paper (0, 0) on the device: the user's offset, less the printable area's corner.
    TPoint PrintOriginOffset(TPoint Offset);
    void PrintFaces(TPoint Origin);
    void PrintFace(TPoint Origin, int Index);
    void PlaceFaceObjects(int Index);
    void DrawFaceFrames(TPoint Origin);

    void DrawToProgress(int No) override;
    void DrawObjectTo(TDrawObject* Obj) override;

    // The document that is being printed, none between prints. Timer and idle handlers that
    // touch a document leave it alone while it prints (its current sheet is being switched).
    static TLabelData* PrintingDocument();

private:
    void PrintSheetsAsJobs(int First, int Last);
    void PrintSheetsInOneJob(int First, int Last);
    void PrintSheetCopies(bool PageOpen);
    // Makes the sheet current; the site's size and the size of the next pages follow its paper.
    void MakeSheetCurrent(int Index);
    // Hands the job to the spooler while it is printing, else drops it.
    void EndJob();
    void FreeFaceObjects();
    TPaperInfo* Paper();
    void BeginPhase(int Max);
    void EndPhase();
    void StepIt();

    TLabelData* FDocument;
    TPhasedProgress* FProgress;
    TPrintSpec* FSpec;
    TPrintTarget& FTarget;
};

} // namespace pemtrix
