// Printer utilities over the spooler: open the current printer, whether it spools, the status of a
// job, the newest job of its queue, the printable area and the paper size at a resolution, and
// the spooler id of every job that the program starts.
#pragma once

#include "framework/UNotify.h"
#include "platform/base/Interfaces.h"
#include "platform/base/Types.h"
#include "platform/print/Printers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pemtrix {

// Job status bits as the spooler reports them.
constexpr uint32_t JOB_STATUS_PAUSED = 0x1;
constexpr uint32_t JOB_STATUS_ERROR = 0x2;
constexpr uint32_t JOB_STATUS_PRINTING = 0x10;
constexpr uint32_t JOB_STATUS_PRINTED = 0x80;
constexpr uint32_t JOB_STATUS_DELETED = 0x100;

// An opened printer. Its handle is the name of the queue it was opened on. Failures are raised.
class IPrinterOpener : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{DDBCE550-28D1-43E7-8E25-EEBFC133A593}");
    virtual void GetHandle(std::string& Handle) = 0;
};

// Learns the spooler id of the jobs started while it lives.
class IPrintJobIDPeeker : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{DA49C954-DF29-4FB1-9803-D318B21DA31A}");
    virtual void GetJobID(int& ID) = 0;
};

using IPrinterOpenerPtr = TInterfacePtr<IPrinterOpener>;
using IPrintJobIDPeekerPtr = TInterfacePtr<IPrintJobIDPeeker>;

class TOXPrinterOpener : public TInterfacedObjectEx, public IPrinterOpener {
public:
    // Opens the platform printer object's current printer; raises EPrinter when it cannot.
    TOXPrinterOpener();
    void GetHandle(std::string& Handle) override { Handle = FName; }
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TInterfacedObjectEx::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfacedObjectEx::_AddRef(); }
    int32_t _Release() override { return TInterfacedObjectEx::_Release(); }

protected:
    void* GetInterface(const TGUID& iid) override;

private:
    std::string FName;
};

class TPrintJobIDPeeker : public TInterfacedObjectEx, public IPrintJobIDPeeker {
public:
    TPrintJobIDPeeker();
    ~TPrintJobIDPeeker() override;
    void GetJobID(int& ID) override;
    // Called by the printer object when a job has been handed to the spooler.
    void JobStarted(int ID) { FLastJobID = ID; }
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TInterfacedObjectEx::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfacedObjectEx::_AddRef(); }
    int32_t _Release() override { return TInterfacedObjectEx::_Release(); }

protected:
    void* GetInterface(const TGUID& iid) override;

private:
    int FLastJobID = 0;
};

IPrinterOpenerPtr CurrentPrinterHandle();
bool IsPrinterSpooled(const IPrinterOpenerPtr& printer);
uint32_t GetPrintJobStatus(const IPrinterOpenerPtr& printer, int JobID);
// The queue's unfinished jobs of every user.
int GetPrinterJobCount(const IPrinterOpenerPtr& printer);
// This user's newest unfinished job: another user's job is never taken for ours.
int GetNewestPrintJobID(const IPrinterOpenerPtr& printer);
// -1, 0 or 1 as a is earlier than, equal to or later than b (seconds since the epoch).
int CompareSystemTimes(long long a, long long b);
// The id of the job submitted last among jobs in queue order: a later job wins only when its time
// is later, so of equal times the first enumerated stays; 0 for none.
int NewestPrintJob(const std::vector<TPrintJobInfo>& jobs);
// The job status bits that a spooler job state stands for.
uint32_t JobStatusOfState(int state);
TRect PrintableAreaAt(int dpi);
TSize PaperSizeAt(int dpi);
// The printable rectangle from device metrics (device pixels at deviceDpi), in units of 1/dpi inch.
TRect PrintableAreaFromMetrics(int offsetX, int offsetY, int horzRes, int vertRes, int deviceDpi, int dpi);
bool IsPrinterInstalled();
IPrintJobIDPeekerPtr CreatePrintJobIDPeeker();

} // namespace pemtrix
