// The printer object: print queues and the default queue from CUPS, the current queue's paper and
// device metrics, and print jobs that are rendered to PDF and submitted to CUPS when the document
// ends. Device coordinates are printer pixels at the queue's resolution with the origin at the top
// left corner of the printable area, as printer device contexts have it.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
typedef struct _http_s http_t;

namespace pemtrix {

class TCanvas;

// Raised when a queue cannot be reached, a job cannot be submitted or no printer is installed.
class EPrinter : public Exception {
public:
    using Exception::Exception;
};

enum TPrinterOrientation { poPortrait, poLandscape };

// IPP job states as CUPS reports them.
enum TPrintJobState {
    jsPending = 3,
    jsHeld = 4,
    jsProcessing = 5,
    jsStopped = 6,
    jsCanceled = 7,
    jsAborted = 8,
    jsCompleted = 9,
};

struct TPrintJobInfo {
    int Id = 0;
    int State = jsPending;
    long long CreationTime = 0; // seconds since the epoch
    std::string Title;
    std::string User;
    std::string Printer;
};

// One paper form of a queue. Sizes and margins in 1/100 mm.
struct TPrinterPaper {
    std::string Name;        // the media name ("iso_a4_210x297mm")
    std::string DisplayName; // what the queue calls it ("A4")
    int Width = 0;
    int Height = 0;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TPrinter : public TObject {
public:
    TPrinter();
    ~TPrinter() override;

    // The queues that CUPS offers, by name; read again by Refresh.
    const std::vector<std::string>& Printers();
    void Refresh();
    // Name of the default queue, empty when there is none; read with the queues.
    std::string DefaultPrinterName();
    // Index of the current queue in Printers(); the default queue until SetPrinterIndex chose
    // another. A chosen queue is kept by name across Refresh. Raises EPrinter when no queue can be
    // selected or the chosen one has gone.
    int PrinterIndex();
    void SetPrinterIndex(int index); // -1 selects the default queue
    std::string PrinterName();       // the current queue; raises as PrinterIndex does

    // Whether the current queue spools jobs (false for a queue that prints straight to a device).
    bool IsSpooled();

    // Paper forms of the current queue, and the one that jobs use.
    std::vector<TPrinterPaper> Papers();
    TPrinterPaper Paper();
    void SetPaper(const std::string& name); // by media or display name
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation value);
    int Copies() const { return FCopies; }
    void SetCopies(int value);
    // The size of the pages begun from now on (by BeginDoc or NewPage), Width x Height in 1/100 mm
    // as the page lies; the paper's margins turn with a page that lies the other way round than the
    // paper. 0 x 0: the paper in the chosen orientation. It may change between the pages of a job,
    // and the device metrics follow it.
    void SetPageSize(int Width, int Height);

    // Device metrics of the current queue and paper (printer pixels).
    int Resolution();    // dots per inch, one value for both axes
    int PageWidth();     // printable width
    int PageHeight();    // printable height
    int PhysicalWidth(); // whole sheet
    int PhysicalHeight();
    int PhysicalOffsetX(); // printable area's left edge from the sheet's
    int PhysicalOffsetY();

    // The job.
    std::string Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    void BeginDoc();
    void NewPage();
    // Finishes the document and submits it to the current queue; the job id is then JobId().
    void EndDoc();
    // Drops the document: nothing is submitted.
    void Abort();
    bool Printing() const { return FJob != nullptr; }
    bool Aborted() const { return FAborted; }
    int PageNumber() const;
    QPainter* Painter();
    // A canvas over the job's page, in device pixels from the printable area's corner.
    TCanvas* Canvas();
    int JobId() const { return FJobId; }
    // Fired with the job id each time EndDoc has handed a job to the spooler. One listener: the
    // job-id peeker of the printer utilities sets it while it lives.
    std::function<void(int JobId)> OnJobStarted;

    // The queries below take a destination name of Printers(); an instance ("queue/instance")
    // answers for its queue.
    // Jobs of this user on a queue (all states when all is true, else those not yet finished).
    std::vector<TPrintJobInfo> Jobs(const std::string& printer, bool all);
    // One job of the queue by id, or nothing when CUPS no longer knows it.
    std::optional<TPrintJobInfo> Job(const std::string& printer, int id);
    // The queue's jobs of every user that are not yet finished.
    int JobCount(const std::string& printer);

private:
    struct PrintJob;
    struct Queue;
    struct Link;
    Queue& Current();
    // The paper as the pages begun now lie: the page size, margins turned with it.
    TPrinterPaper PagePaper();
    void LoadQueues();
    void ReleaseJob();
    // The kept connection to the scheduler; raises EPrinter when it cannot be opened.
    http_t* Http();
    // After a failed request: drops the connection when the failure was the transport's.
    void RequestFailed();

    // The queues and the default as last read; the current queue's media and resolution, read
    // once per choice of queue.
    std::vector<std::string> FNames;
    std::string FDefaultName;
    bool FLoaded = false;
    std::string FChosen; // empty: the default queue
    std::unique_ptr<Link> FLink;
    std::unique_ptr<Queue> FQueue;
    std::string FPaperName;
    TPrinterOrientation FOrientation = poPortrait;
    int FPageWidth = 0, FPageHeight = 0;
    int FCopies = 1;
    std::string FTitle;
    std::unique_ptr<PrintJob> FJob;
    bool FAborted = false;
    int FJobId = 0;
};

// The process-wide printer object.
TPrinter& Printer();

} // namespace pemtrix
