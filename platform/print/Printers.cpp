#include "platform/print/Printers.h"
#include "platform/graphics/Canvas.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cstring>

namespace pemtrix {

namespace {

// How long a connection attempt and a stalled request may take, so that a scheduler that does not
// answer never hangs the user interface.
constexpr int kConnectMsec = 5000;
constexpr double kRequestSeconds = 15.0;
constexpr int kDefaultResolution = 600;

std::string LastCupsError() {
    const char* s = cupsLastErrorString();
    return s && *s ? s : "unknown error";
}

int GiveUpOnTimeout(http_t*, void*) {
    return 0;
}

// One connection to the scheduler for the duration of one call.
class Connection {
public:
    Connection() {
        FHttp = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMsec,
                             nullptr);
        if (!FHttp) throw EPrinter(Format("印刷システム (CUPS) に接続できません: %s", {cupsServer()}));
        httpSetTimeout(FHttp, kRequestSeconds, GiveUpOnTimeout, nullptr);
    }
    ~Connection() { httpClose(FHttp); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    http_t* get() const { return FHttp; }

private:
    http_t* FHttp;
};

struct DestList {
    cups_dest_t* dests = nullptr;
    int count = 0;
    explicit DestList(http_t* http) { count = cupsGetDests2(http, &dests); }
    ~DestList() { cupsFreeDests(count, dests); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;
};

std::string DestName(const cups_dest_t& d) {
    std::string n = d.name ? d.name : "";
    if (d.instance && *d.instance) n += "/" + std::string(d.instance);
    return n;
}

int ToPixels(int hundredthsMm, int dpi) {
    return MulDiv(hundredthsMm, dpi, 2540);
}

} // namespace

struct TPrinter::Queue {
    std::string Name;
    cups_dest_t* Dest = nullptr;
    std::vector<TPrinterPaper> Papers;
    int DefaultPaper = -1;
    int Resolution = kDefaultResolution;

    ~Queue() {
        if (Dest) cupsFreeDests(1, Dest);
    }
};

struct TPrinter::PrintJob {
    QTemporaryFile File;
    std::unique_ptr<QPdfWriter> Writer;
    QPainter Painter;
    std::unique_ptr<TCanvas> Canvas;
    int Pages = 1;
    int OffsetX = 0, OffsetY = 0, Width = 0, Height = 0;

    void SetUpPage() {
        Painter.resetTransform();
        Painter.translate(OffsetX, OffsetY);
        Painter.setClipRect(0, 0, Width, Height);
    }
};

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
    if (FJob) Abort();
}

void TPrinter::LoadQueues() {
    Connection c;
    DestList list(c.get());
    FNames.clear();
    for (int i = 0; i < list.count; ++i) FNames.push_back(DestName(list.dests[i]));
    FLoaded = true;
}

const std::vector<std::string>& TPrinter::Printers() {
    if (!FLoaded) {
        try {
            LoadQueues();
        } catch (const EPrinter&) {
            FNames.clear();
        }
    }
    return FNames;
}

void TPrinter::Refresh() {
    FLoaded = false;
    FQueue.reset();
}

std::string TPrinter::DefaultPrinterName() {
    Connection c;
    DestList list(c.get());
    cups_dest_t* d = cupsGetDest(nullptr, nullptr, list.count, list.dests);
    return d ? DestName(*d) : std::string();
}

int TPrinter::PrinterIndex() {
    const auto& names = Printers();
    if (FIndex >= 0 && FIndex < int(names.size())) return FIndex;
    std::string def;
    try {
        def = DefaultPrinterName();
    } catch (const EPrinter&) {
    }
    auto it = std::find(names.begin(), names.end(), def);
    if (def.empty() || it == names.end()) throw EPrinter("通常使うプリンタが選択されていません");
    return int(it - names.begin());
}

void TPrinter::SetPrinterIndex(int index) {
    if (Printing()) throw EPrinter("印刷中はプリンタを変更できません");
    const auto& names = Printers();
    if (index < -1 || index >= int(names.size()))
        throw EPrinter(Format("プリンタの番号 %d は範囲外です", {index}));
    FIndex = index;
    FQueue.reset();
    FPaperName.clear();
}

std::string TPrinter::PrinterName() {
    return Printers()[PrinterIndex()];
}

TPrinter::Queue& TPrinter::Current() {
    std::string name = PrinterName();
    if (FQueue && FQueue->Name == name) return *FQueue;
    auto q = std::make_unique<Queue>();
    q->Name = name;
    Connection c;
    DestList list(c.get());
    std::string base = name, instance;
    if (auto slash = name.find('/'); slash != std::string::npos) {
        base = name.substr(0, slash);
        instance = name.substr(slash + 1);
    }
    cups_dest_t* d =
        cupsGetDest(base.c_str(), instance.empty() ? nullptr : instance.c_str(), list.count, list.dests);
    if (!d) throw EPrinter(Format("プリンタ「%s」が見つかりません", {name}));
    cupsCopyDest(d, 0, &q->Dest);
    if (cups_dinfo_t* info = cupsCopyDestInfo(c.get(), q->Dest)) {
        int n = cupsGetDestMediaCount(c.get(), q->Dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
        // The queue's own default media (cupsGetDestMediaDefault would answer the locale's).
        std::string def;
        if (ipp_attribute_t* a = cupsFindDestDefault(c.get(), q->Dest, info, CUPS_MEDIA))
            if (const char* m = ippGetString(a, 0, nullptr)) def = m;
        for (int i = 0; i < n; ++i) {
            cups_size_t s{};
            if (!cupsGetDestMediaByIndex(c.get(), q->Dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &s)) continue;
            if (s.width <= 0 || s.length <= 0) continue;
            TPrinterPaper p;
            p.Name = s.media;
            pwg_media_t* pwg = pwgMediaForPWG(s.media);
            const char* shown =
                pwg && pwg->ppd ? pwg->ppd
                                : cupsLocalizeDestMedia(c.get(), q->Dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &s);
            p.DisplayName = shown ? shown : s.media;
            p.Width = s.width;
            p.Height = s.length;
            p.Left = s.left;
            p.Top = s.top;
            p.Right = s.right;
            p.Bottom = s.bottom;
            if (q->DefaultPaper < 0 && def == s.media) q->DefaultPaper = int(q->Papers.size());
            q->Papers.push_back(p);
        }
        if (ipp_attribute_t* a = cupsFindDestDefault(c.get(), q->Dest, info, "printer-resolution")) {
            int yres = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            int xres = ippGetResolution(a, 0, &yres, &units);
            if (units == IPP_RES_PER_CM) xres = xres * 254 / 100;
            if (xres >= 72 && xres <= 4800) q->Resolution = xres;
        }
        cupsFreeDestInfo(info);
    }
    if (q->Papers.empty()) {
        // A queue that tells nothing of its media prints on A4 without margins.
        q->Papers.push_back({"iso_a4_210x297mm", "A4", 21000, 29700, 0, 0, 0, 0});
    }
    if (q->DefaultPaper < 0) q->DefaultPaper = 0;
    FQueue = std::move(q);
    return *FQueue;
}

bool TPrinter::IsSpooled() {
    Current();
    return true; // every CUPS queue spools its jobs
}

std::vector<TPrinterPaper> TPrinter::Papers() {
    return Current().Papers;
}

TPrinterPaper TPrinter::Paper() {
    Queue& q = Current();
    for (const auto& p : q.Papers)
        if (p.Name == FPaperName) return p;
    return q.Papers[q.DefaultPaper];
}

void TPrinter::SetPaper(const std::string& name) {
    if (Printing()) throw EPrinter("印刷中は用紙を変更できません");
    for (const auto& p : Current().Papers)
        if (p.Name == name || SameText(p.DisplayName, name)) {
            FPaperName = p.Name;
            return;
        }
    throw EPrinter(Format("用紙「%s」はこのプリンタでは使えません", {name}));
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
    if (Printing()) throw EPrinter("印刷中は用紙の向きを変更できません");
    FOrientation = value;
}

void TPrinter::SetCopies(int value) {
    FCopies = std::clamp(value, 1, 999);
}

int TPrinter::Resolution() {
    return Current().Resolution;
}

namespace {
// The paper as the job sees it: turned by a quarter for landscape.
TPrinterPaper Oriented(TPrinterPaper p, TPrinterOrientation o) {
    if (o == poLandscape) {
        std::swap(p.Width, p.Height);
        p = {p.Name, p.DisplayName, p.Width, p.Height, p.Bottom, p.Left, p.Top, p.Right};
    }
    return p;
}
} // namespace

int TPrinter::PhysicalWidth() {
    return ToPixels(Oriented(Paper(), FOrientation).Width, Resolution());
}
int TPrinter::PhysicalHeight() {
    return ToPixels(Oriented(Paper(), FOrientation).Height, Resolution());
}
int TPrinter::PhysicalOffsetX() {
    return ToPixels(Oriented(Paper(), FOrientation).Left, Resolution());
}
int TPrinter::PhysicalOffsetY() {
    return ToPixels(Oriented(Paper(), FOrientation).Top, Resolution());
}
int TPrinter::PageWidth() {
    auto p = Oriented(Paper(), FOrientation);
    return PhysicalWidth() - ToPixels(p.Left, Resolution()) - ToPixels(p.Right, Resolution());
}
int TPrinter::PageHeight() {
    auto p = Oriented(Paper(), FOrientation);
    return PhysicalHeight() - ToPixels(p.Top, Resolution()) - ToPixels(p.Bottom, Resolution());
}

void TPrinter::BeginDoc() {
    if (Printing()) throw EPrinter("印刷中です");
    auto paper = Oriented(Paper(), FOrientation);
    int dpi = Resolution();
    auto job = std::make_unique<PrintJob>();
    job->File.setFileTemplate(QDir::tempPath() + "/pemtrix-print-XXXXXX.pdf");
    if (!job->File.open()) throw EPrinter("印刷用の一時ファイルを作れません");
    job->Writer = std::make_unique<QPdfWriter>(job->File.fileName());
    job->Writer->setResolution(dpi);
    job->Writer->setTitle(QString::fromStdString(FTitle));
    job->Writer->setCreator("Pemtrix");
    QPageSize size(QSizeF(paper.Width / 100.0, paper.Height / 100.0), QPageSize::Millimeter,
                   QString::fromStdString(paper.DisplayName), QPageSize::ExactMatch);
    job->Writer->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    if (!job->Painter.begin(job->Writer.get())) throw EPrinter("印刷用の PDF を作れません");
    job->OffsetX = PhysicalOffsetX();
    job->OffsetY = PhysicalOffsetY();
    job->Width = PageWidth();
    job->Height = PageHeight();
    job->SetUpPage();
    FJob = std::move(job);
    FAborted = false;
    FJobId = 0;
}

void TPrinter::NewPage() {
    if (!FJob) throw EPrinter("印刷中ではありません");
    FJob->Writer->newPage();
    FJob->SetUpPage();
    ++FJob->Pages;
}

int TPrinter::PageNumber() const {
    return FJob ? FJob->Pages : 0;
}

QPainter* TPrinter::Painter() {
    if (!FJob) throw EPrinter("印刷中ではありません");
    return &FJob->Painter;
}

TCanvas* TPrinter::Canvas() {
    if (!FJob) throw EPrinter("印刷中ではありません");
    if (!FJob->Canvas) FJob->Canvas = std::make_unique<TCanvas>(&FJob->Painter);
    return FJob->Canvas.get();
}

void TPrinter::ReleaseJob() {
    FJob.reset();
}

void TPrinter::Abort() {
    if (!FJob) return;
    FJob->Canvas.reset();
    FJob->Painter.end();
    ReleaseJob(); // the temporary file goes with it; nothing was submitted
    FAborted = true;
}

void TPrinter::EndDoc() {
    if (!FJob) throw EPrinter("印刷中ではありません");
    FJob->Canvas.reset();
    FJob->Painter.end();
    FJob->Writer.reset();
    std::unique_ptr<PrintJob> job = std::move(FJob);
    Queue& q = Current();
    QFile pdf(job->File.fileName());
    if (!pdf.open(QIODevice::ReadOnly)) throw EPrinter("印刷用の PDF を読めません");

    Connection c;
    cups_dinfo_t* info = cupsCopyDestInfo(c.get(), q.Dest);
    if (!info) throw EPrinter(Format("プリンタ「%s」に接続できません: %s", {q.Name, LastCupsError()}));
    cups_option_t* options = nullptr;
    int n = 0;
    std::string media = Paper().Name;
    n = cupsAddOption("media", media.c_str(), n, &options);
    std::string copies = std::to_string(FCopies);
    n = cupsAddOption("copies", copies.c_str(), n, &options);
    int id = 0;
    std::string error;
    ipp_status_t st = cupsCreateDestJob(c.get(), q.Dest, info, &id, FTitle.c_str(), n, options);
    if (st > IPP_STATUS_OK_CONFLICTING || id <= 0) {
        error = LastCupsError();
    } else if (cupsStartDestDocument(c.get(), q.Dest, info, id, FTitle.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                                     1) != HTTP_STATUS_CONTINUE) {
        error = LastCupsError();
    } else {
        char buf[65536];
        qint64 got = 0;
        while (error.empty() && (got = pdf.read(buf, sizeof buf)) > 0)
            if (cupsWriteRequestData(c.get(), buf, size_t(got)) != HTTP_STATUS_CONTINUE)
                error = LastCupsError();
        if (got < 0 && error.empty()) error = "印刷用の PDF を読めません";
        if (cupsFinishDestDocument(c.get(), q.Dest, info) > IPP_STATUS_OK_CONFLICTING && error.empty())
            error = LastCupsError();
    }
    if (!error.empty() && id > 0) cupsCancelDestJob(c.get(), q.Dest, id); // leave no half-submitted job
    cupsFreeOptions(n, options);
    cupsFreeDestInfo(info);
    if (!error.empty()) throw EPrinter(Format("印刷ジョブを「%s」に送れませんでした: %s", {q.Name, error}));
    FJobId = id;
    if (OnJobStarted) OnJobStarted(id);
}

std::vector<TPrintJobInfo> TPrinter::Jobs(const std::string& printer, bool all) {
    Connection c;
    cups_job_t* jobs = nullptr;
    int n =
        cupsGetJobs2(c.get(), &jobs, printer.c_str(), 1, all ? CUPS_WHICHJOBS_ALL : CUPS_WHICHJOBS_ACTIVE);
    std::vector<TPrintJobInfo> out;
    if (n < 0) throw EPrinter(Format("印刷ジョブの一覧を読めません: %s", {LastCupsError()}));
    for (int i = 0; i < n; ++i) {
        const cups_job_t& j = jobs[i];
        out.push_back({j.id, int(j.state), (long long)j.creation_time, j.title ? j.title : "",
                       j.user ? j.user : "", j.dest ? j.dest : ""});
    }
    cupsFreeJobs(n, jobs);
    return out;
}

std::optional<TPrintJobInfo> TPrinter::Job(const std::string& printer, int id) {
    for (const auto& j : Jobs(printer, true))
        if (j.Id == id) return j;
    return std::nullopt;
}

TPrinter& Printer() {
    static TPrinter printer;
    return printer;
}

} // namespace pemtrix
