/*
 * Answers questions about the current printer and its queue by asking the platform printer object,
 * and converts its device metrics to another resolution. Queue queries take an opener, whose
 * handle is the queue name. Job ids arrive through a peeker hooked into the printer object's job
 * callback; if none was reported, the newest job of the queue stands in. Several queries turn a
 * printer exception into a plain answer, such as 0 jobs or a deleted job, so their callers need no
 * handler for it.
 */
#include "papers/UPrinterUtil.h"

namespace pemtrix {

namespace {
// The one peeker that the printer object reports started jobs to.
TPrintJobIDPeeker* GlobalPeeker = nullptr;

std::string QueueOf(const IPrinterOpenerPtr& printer) {
    std::string name;
    if (printer) printer->GetHandle(name);
    return name;
}
} // namespace

TOXPrinterOpener::TOXPrinterOpener() {
    SetRefCounted(true);
    FName = Printer().PrinterName();
    Printer().IsSpooled(); // reaches the queue: raises when it cannot be opened
}

void* TOXPrinterOpener::GetInterface(const TGUID& iid) {
    // The cast must come before the conversion to void*: with two base classes the interface part
    // may lie at another address than the object itself.
    if (iid == IPrinterOpener::IID) return static_cast<IPrinterOpener*>(this);
    return TInterfacedObjectEx::GetInterface(iid);
}

// The newest peeker takes over the hook. The callback captures nothing and goes through
// GlobalPeeker, so it does not hold on to a particular peeker.
TPrintJobIDPeeker::TPrintJobIDPeeker() {
    SetRefCounted(true);
    GlobalPeeker = this;
    Printer().OnJobStarted = [](int id) {
        if (GlobalPeeker) GlobalPeeker->JobStarted(id);
    };
}

TPrintJobIDPeeker::~TPrintJobIDPeeker() {
    // A peeker that has been replaced leaves the hook alone; otherwise its end would cut off the
    // newer one.
    if (GlobalPeeker == this) {
        GlobalPeeker = nullptr;
        Printer().OnJobStarted = nullptr;
    }
}

void* TPrintJobIDPeeker::GetInterface(const TGUID& iid) {
    if (iid == IPrintJobIDPeeker::IID) return static_cast<IPrintJobIDPeeker*>(this);
    return TInterfacedObjectEx::GetInterface(iid);
}

void TPrintJobIDPeeker::GetJobID(int& ID) {
    // 0 means that no job is known yet. An id found in the queue is kept, while a 0 makes the next
    // call ask again.
    if (FLastJobID == 0) FLastJobID = GetNewestPrintJobID(CurrentPrinterHandle());
    ID = FLastJobID;
}

IPrinterOpenerPtr CurrentPrinterHandle() {
    return IPrinterOpenerPtr(new TOXPrinterOpener());
}

bool IsPrinterSpooled(const IPrinterOpenerPtr& printer) {
    try {
        return Printer().IsSpooled();
    } catch (const EPrinter&) {
        return true; // a printer whose information cannot be read counts as spooled
    }
}

uint32_t JobStatusOfState(int state) {
    switch (state) {
    case jsHeld:
        return JOB_STATUS_PAUSED;
    case jsProcessing:
        return JOB_STATUS_PRINTING;
    case jsStopped:
        return JOB_STATUS_ERROR;
    case jsCompleted:
        return JOB_STATUS_PRINTED;
    case jsCanceled:
    case jsAborted:
        return JOB_STATUS_DELETED;
    default:
        return 0;
    }
}

uint32_t GetPrintJobStatus(const IPrinterOpenerPtr& printer, int JobID) {
    try {
        auto job = Printer().Job(QueueOf(printer), JobID);
        // A job the queue no longer knows counts as deleted, the same answer as when the query
        // raises.
        return job ? JobStatusOfState(job->State) : JOB_STATUS_DELETED;
    } catch (const EPrinter&) {
        return JOB_STATUS_DELETED; // the job can no longer be found
    }
}

int GetPrinterJobCount(const IPrinterOpenerPtr& printer) {
    try {
        return Printer().JobCount(QueueOf(printer));
    } catch (const EPrinter&) {
        return 0;
    }
}

int CompareSystemTimes(long long a, long long b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

int NewestPrintJob(const std::vector<TPrintJobInfo>& jobs) {
    const TPrintJobInfo* best = nullptr;
    for (const auto& j : jobs)
        if (!best || CompareSystemTimes(best->CreationTime, j.CreationTime) < 0) best = &j;
    return best ? best->Id : 0;
}

int GetNewestPrintJobID(const IPrinterOpenerPtr& printer) {
    // Only this user's jobs count, so another user's job is never taken for ours.
    try {
        return NewestPrintJob(Printer().Jobs(QueueOf(printer), false));
    } catch (const EPrinter&) {
        return 0;
    }
}

TRect PrintableAreaFromMetrics(int offsetX, int offsetY, int horzRes, int vertRes, int deviceDpi, int dpi) {
    TRect r;
    r.Left = MulDiv(offsetX, dpi, deviceDpi);
    r.Top = MulDiv(offsetY, dpi, deviceDpi);
    // The far edge is scaled from the sum, so it is rounded once. With offset 300 and width 4200
    // at 600 dpi, asking for 254 dpi (units of 0.1 mm) gives Left 127 and Right 1905.
    r.Right = MulDiv(offsetX + horzRes, dpi, deviceDpi);
    r.Bottom = MulDiv(offsetY + vertRes, dpi, deviceDpi);
    return r;
}

TRect PrintableAreaAt(int dpi) {
    TPrinter& p = Printer();
    return PrintableAreaFromMetrics(p.PhysicalOffsetX(), p.PhysicalOffsetY(), p.PageWidth(), p.PageHeight(),
                                    p.Resolution(), dpi);
}

TSize PaperSizeAt(int dpi) {
    TPrinter& p = Printer();
    TSize s;
    s.cx = MulDiv(p.PhysicalWidth(), dpi, p.Resolution());
    s.cy = MulDiv(p.PhysicalHeight(), dpi, p.Resolution());
    return s;
}

bool IsPrinterInstalled() {
    try {
        // The index itself is not used; the call matters for the exception it may raise.
        Printer().PrinterIndex();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

IPrintJobIDPeekerPtr CreatePrintJobIDPeeker() {
    return IPrintJobIDPeekerPtr(new TPrintJobIDPeeker());
}

} // namespace pemtrix
