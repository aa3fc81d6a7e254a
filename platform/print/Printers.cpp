/*
 * Paints pages into a temporary PDF and, once the document is finished, uploads that file to a
 * CUPS queue as one job. Queue names are read first; the chosen or default name then selects the
 * queue whose papers and resolution Current() loads and caches, and every pixel metric is worked
 * out from these through PagePaper(). BeginDoc opens the PDF, NewPage adds pages to it, and EndDoc
 * checks and submits it, or Abort drops it. While a job is open the printer, paper and orientation
 * are locked, but the page size may still change from page to page. All requests go over one kept
 * connection, which is dropped after a server or transport failure so that the next query opens a
 * fresh one.
 */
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
// Dots per inch for a queue that reports no resolution, or one outside the range that Current()
// accepts.
constexpr int kDefaultResolution = 600;

// CUPS keeps only the latest error, so the text is copied out before another CUPS call can replace
// it. A null or empty message still gives the user something to read.
std::string LastCupsError() {
    const char* s = cupsLastErrorString();
    return s && *s ? s : "unknown error";
}

// Called by the HTTP layer when kRequestSeconds pass without progress. Returning 0 gives the
// request up; a nonzero value would make it wait again.
int GiveUpOnTimeout(http_t*, void*) {
    return 0;
}

// Owns the destination array that CUPS allocates. Pointers into it, such as those cupsGetDest
// returns, die with the holder, so what must outlive it has to be copied.
struct DestList {
    cups_dest_t* dests = nullptr;
    int count = 0;
    explicit DestList(http_t* http) { count = cupsGetDests2(http, &dests); }
    ~DestList() { cupsFreeDests(count, dests); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;
};

// Gives "queue", or "queue/instance" when the destination has an instance. Current() splits the
// name at the slash again, so both must keep the same form.
std::string DestName(const cups_dest_t& d) {
    std::string n = d.name ? d.name : "";
    if (d.instance && *d.instance) n += "/" + std::string(d.instance);
    return n;
}

// The queue of a destination name: an instance ("queue/instance") is a set of options of its
// queue, and the scheduler knows jobs only by queue.
std::string QueueOfDest(const std::string& dest) {
    // Without a slash find gives npos and the whole name is kept: "Office/draft" becomes "Office",
    // and "Office" stays as it is.
    return dest.substr(0, dest.find('/'));
}

// An IPP request's answer, freed with the holder.
struct Response {
    ipp_t* ipp;
    explicit Response(ipp_t* r) : ipp(r) {}
    ~Response() { ippDelete(ipp); }
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;
};

// A request about a queue, made as this user.
ipp_t* NewRequest(ipp_op_t op, const std::string& queue) {
    char uri[HTTP_MAX_URI];
    // The URI coding escapes characters of the queue name that may not stand in a URI.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
    // The caller passes the result to cupsDoRequest, which frees it; only the answer needs a
    // Response holder.
    ipp_t* r = ippNewRequest(op);
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return r;
}

// An inch is 2540 hundredths of a millimetre. An A4 width of 21000 at 600 dpi is 21000 * 600 /
// 2540, about 4960.6, which MulDiv turns into whole pixels.
int ToPixels(int hundredthsMm, int dpi) {
    return MulDiv(hundredthsMm, dpi, 2540);
}

} // namespace

// The connection to the scheduler, kept for the queries of the printer object and opened again
// when the server setting changes. The client library reconnects a connection the scheduler has
// closed while it was idle.
struct TPrinter::Link {
    // The settings this connection was opened with. TPrinter::Http compares them with the present
    // ones to notice a change of server.
    std::string Server;
    int Port = 0;
    http_t* Http = nullptr;
    ~Link() {
        if (Http) httpClose(Http);
    }
};

// What Current() learned about one queue. After loading, Papers has at least one entry and
// DefaultPaper is a valid index into it; Paper() relies on both.
struct TPrinter::Queue {
    std::string Name;
    // A private copy made by cupsCopyDest, an array of one, which is why it is freed with a count
    // of 1.
    cups_dest_t* Dest = nullptr;
    std::vector<TPrinterPaper> Papers;
    int DefaultPaper = -1;
    int Resolution = kDefaultResolution;

    ~Queue() {
        if (Dest) cupsFreeDests(1, Dest);
    }
};

// Members are destroyed in reverse order: canvas, painter, writer, then file. Each one uses the
// one before it, so the declaration order must stay. The temporary file is removed from disk when
// File is destroyed.
struct TPrinter::PrintJob {
    QTemporaryFile File;
    std::unique_ptr<QPdfWriter> Writer;
    QPainter Painter;
    std::unique_ptr<TCanvas> Canvas;
    int Pages = 1;
    int OffsetX = 0, OffsetY = 0, Width = 0, Height = 0;

    // The printable area of the page as the printer's metrics now give it.
    void TakeMetrics(TPrinter& printer);
    // The reset comes first because translate adds to the current transform, and the offset of the
    // last page would otherwise be added again. The clip is set after the move, since its
    // rectangle is read in the moved coordinates, where (0, 0) is the printable corner.
    void SetUpPage() {
        Painter.resetTransform();
        Painter.translate(OffsetX, OffsetY);
        Painter.setClipRect(0, 0, Width, Height);
    }
};

TPrinter::TPrinter() = default;

// An unfinished document is dropped, not submitted.
TPrinter::~TPrinter() {
    if (FJob) Abort();
}

// The returned pointer belongs to FLink and is good only until the link is reset by RequestFailed,
// Refresh, a failed EndDoc or a change of server. Fetch it again instead of storing it.
http_t* TPrinter::Http() {
    const std::string server = cupsServer();
    const int port = ippPort();
    if (FLink && (FLink->Server != server || FLink->Port != port)) FLink.reset();
    if (!FLink) {
        auto link = std::make_unique<Link>();
        link->Http = httpConnect2(server.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMsec,
                                  nullptr);
        // FLink is set only after a successful connection, so a failure here leaves it empty and
        // the next call tries again.
        if (!link->Http) throw EPrinter(Format("印刷システム (CUPS) に接続できません: %s", {server}));
        httpSetTimeout(link->Http, kRequestSeconds, GiveUpOnTimeout, nullptr);
        link->Server = server;
        link->Port = port;
        FLink = std::move(link);
    }
    return FLink->Http;
}

// Tells failures apart by the last CUPS status. Client errors such as "not found" lie below the
// limit and keep the connection, since the server did answer. Callers that report the error copy
// its text before they call this.
void TPrinter::RequestFailed() {
    // A failure of the scheduler or of the transport: the next query starts on a new connection.
    if (cupsLastError() >= IPP_STATUS_ERROR_INTERNAL) FLink.reset();
}

void TPrinter::LoadQueues() {
    DestList list(Http());
    // An empty list may mean that there are no queues or that the request failed; only the last
    // error tells, so RequestFailed decides whether the connection goes.
    if (list.count == 0) RequestFailed();
    FNames.clear();
    for (int i = 0; i < list.count; ++i) FNames.push_back(DestName(list.dests[i]));
    // With a null name CUPS answers the default destination, or null when there is none, which
    // leaves FDefaultName empty.
    cups_dest_t* d = cupsGetDest(nullptr, nullptr, list.count, list.dests);
    FDefaultName = d ? DestName(*d) : std::string();
    FLoaded = true;
}

// Does not raise when the scheduler cannot be reached: the list is then empty and FLoaded stays
// false, so the next call tries again. The reference is to FNames, whose contents change at the
// next load.
const std::vector<std::string>& TPrinter::Printers() {
    if (!FLoaded) {
        try {
            LoadQueues();
        } catch (const EPrinter&) {
            FNames.clear();
            FDefaultName.clear();
        }
    }
    return FNames;
}

// Only marks things stale; the queues are read at the next query. FChosen and FPaperName stay, so
// the choice survives if the queue still exists.
void TPrinter::Refresh() {
    FLoaded = false;
    FQueue.reset();
    FLink.reset();
}

std::string TPrinter::DefaultPrinterName() {
    Printers();
    return FDefaultName;
}

std::string TPrinter::PrinterName() {
    const auto& names = Printers();
    // An empty FChosen follows the default queue, so a new default found by Refresh takes effect
    // without another choice.
    const std::string& name = FChosen.empty() ? FDefaultName : FChosen;
    if (std::find(names.begin(), names.end(), name) == names.end() || name.empty()) {
        if (FChosen.empty()) throw EPrinter("通常使うプリンタが選択されていません");
        throw EPrinter(Format("プリンタ「%s」が見つかりません", {FChosen}));
    }
    return name;
}

// PrinterName() raises for a name that is not in the list, so the search here finds it and the
// result is a valid index.
int TPrinter::PrinterIndex() {
    const std::string name = PrinterName();
    const auto& names = Printers();
    return int(std::find(names.begin(), names.end(), name) - names.begin());
}

void TPrinter::SetPrinterIndex(int index) {
    if (Printing()) throw EPrinter("印刷中はプリンタを変更できません");
    const auto& names = Printers();
    // With three queues, -1 to 2 are accepted.
    if (index < -1 || index >= int(names.size()))
        throw EPrinter(Format("プリンタの番号 %d は範囲外です", {index}));
    FChosen = index < 0 ? std::string() : names[size_t(index)];
    FQueue.reset();
    // The paper name belongs to the old queue's forms; cleared, Paper() falls back to the new
    // queue's default.
    FPaperName.clear();
}

// Loads the queue once and returns the cached one while the name stays the same. The new Queue is
// stored only at the end, so an exception on the way leaves the old cache in place. The reference
// holds until FQueue is replaced or reset.
TPrinter::Queue& TPrinter::Current() {
    std::string name = PrinterName();
    if (FQueue && FQueue->Name == name) return *FQueue;
    auto q = std::make_unique<Queue>();
    q->Name = name;
    http_t* http = Http();
    DestList list(http);
    if (list.count == 0) RequestFailed();
    // "Office/draft" splits into base "Office" and instance "draft"; CUPS looks the two up
    // separately and wants null, not an empty string, for no instance.
    std::string base = name, instance;
    if (auto slash = name.find('/'); slash != std::string::npos) {
        base = name.substr(0, slash);
        instance = name.substr(slash + 1);
    }
    cups_dest_t* d =
        cupsGetDest(base.c_str(), instance.empty() ? nullptr : instance.c_str(), list.count, list.dests);
    if (!d) throw EPrinter(Format("プリンタ「%s」が見つかりません", {name}));
    // list frees its destinations when this method returns, but EndDoc still needs this one for
    // the submission, hence the copy.
    cupsCopyDest(d, 0, &q->Dest);
    if (cups_dinfo_t* info = cupsCopyDestInfo(http, q->Dest)) {
        int n = cupsGetDestMediaCount(http, q->Dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
        // The queue's own default media (cupsGetDestMediaDefault would answer the locale's).
        std::string def;
        if (ipp_attribute_t* a = cupsFindDestDefault(http, q->Dest, info, CUPS_MEDIA))
            if (const char* m = ippGetString(a, 0, nullptr)) def = m;
        for (int i = 0; i < n; ++i) {
            cups_size_t s{};
            // Entries that cannot be read or have no real size are skipped, so positions in Papers
            // may differ from CUPS's media indexes.
            if (!cupsGetDestMediaByIndex(http, q->Dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &s)) continue;
            if (s.width <= 0 || s.length <= 0) continue;
            TPrinterPaper p;
            p.Name = s.media;
            pwg_media_t* pwg = pwgMediaForPWG(s.media);
            // The short PPD name ("A4") is preferred, then the text CUPS gives for the size, then
            // the media name itself.
            const char* shown =
                pwg && pwg->ppd ? pwg->ppd
                                : cupsLocalizeDestMedia(http, q->Dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &s);
            p.DisplayName = shown ? shown : s.media;
            // CUPS also measures in hundredths of a millimetre, so the sizes and margins need no
            // conversion.
            p.Width = s.width;
            p.Height = s.length;
            p.Left = s.left;
            p.Top = s.top;
            p.Right = s.right;
            p.Bottom = s.bottom;
            // The first match wins. The index is taken before the push, so it is that of the paper
            // about to be added.
            if (q->DefaultPaper < 0 && def == s.media) q->DefaultPaper = int(q->Papers.size());
            q->Papers.push_back(p);
        }
        if (ipp_attribute_t* a = cupsFindDestDefault(http, q->Dest, info, "printer-resolution")) {
            int yres = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            int xres = ippGetResolution(a, 0, &yres, &units);
            // Dots per centimetre become dots per inch, rounded down: 236 per cm gives 236 * 254 /
            // 100 = 599.
            if (units == IPP_RES_PER_CM) xres = xres * 254 / 100;
            if (xres >= 72 && xres <= 4800) q->Resolution = xres;
        }
        cupsFreeDestInfo(info);
    } else {
        // The queue is still usable without its details: it gets the A4 form below and the default
        // resolution, and keeps them while it is cached.
        RequestFailed();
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
    // Called for its checks: it raises when no queue can be selected.
    Current();
    return true; // every CUPS queue spools its jobs
}

std::vector<TPrinterPaper> TPrinter::Papers() {
    return Current().Papers;
}

// Returns the paper as the queue lists it, not turned. An empty FPaperName, or one the queue no
// longer offers, gives the default paper.
TPrinterPaper TPrinter::Paper() {
    Queue& q = Current();
    for (const auto& p : q.Papers)
        if (p.Name == FPaperName) return p;
    return q.Papers[q.DefaultPaper];
}

// Whichever name was given, the media name is stored, because Paper() searches by it and EndDoc
// sends it to CUPS. An unknown name raises and leaves the earlier choice.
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
    // 0 or less becomes 1, and 5000 becomes 999. The value is read when EndDoc submits, so it may
    // still change while pages are drawn.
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
        // The margins turn clockwise with the sheet: the old bottom becomes the left, left the
        // top, top the right and right the bottom. Portrait 21000 x 29700 with left 300, top 400,
        // right 500, bottom 600 becomes 29700 x 21000 with left 600, top 300, right 400, bottom
        // 500.
        p = {p.Name, p.DisplayName, p.Width, p.Height, p.Bottom, p.Left, p.Top, p.Right};
    }
    return p;
}
} // namespace

// Not refused during a job, unlike the paper and orientation, because pages of one document may
// differ in size. Negative values become 0, and a 0 on either side selects the paper itself.
void TPrinter::SetPageSize(int Width, int Height) {
    FPageWidth = std::max(0, Width);
    FPageHeight = std::max(0, Height);
}

TPrinterPaper TPrinter::PagePaper() {
    TPrinterPaper p = Paper();
    if (FPageWidth <= 0 || FPageHeight <= 0) return Oriented(p, FOrientation);
    // True when page and paper lie different ways. A page of 29700 x 21000 on a 21000 x 29700
    // paper is wide against tall, so the margins are turned. FOrientation plays no part once a
    // page size is set.
    const bool across = (FPageWidth > FPageHeight) != (p.Width > p.Height);
    p = Oriented(p, across ? poLandscape : poPortrait);
    if (p.Width != FPageWidth || p.Height != FPageHeight) p.DisplayName.clear(); // not the paper's size
    p.Width = FPageWidth;
    p.Height = FPageHeight;
    return p;
}

int TPrinter::PhysicalWidth() {
    return ToPixels(PagePaper().Width, Resolution());
}
int TPrinter::PhysicalHeight() {
    return ToPixels(PagePaper().Height, Resolution());
}
int TPrinter::PhysicalOffsetX() {
    return ToPixels(PagePaper().Left, Resolution());
}
int TPrinter::PhysicalOffsetY() {
    return ToPixels(PagePaper().Top, Resolution());
}
// Each length is converted by itself and then subtracted, so left offset, printable width and
// right margin add up exactly to PhysicalWidth. Converting the difference in one step could be a
// pixel off.
int TPrinter::PageWidth() {
    auto p = PagePaper();
    return ToPixels(p.Width, Resolution()) - ToPixels(p.Left, Resolution()) - ToPixels(p.Right, Resolution());
}
int TPrinter::PageHeight() {
    auto p = PagePaper();
    return ToPixels(p.Height, Resolution()) - ToPixels(p.Top, Resolution()) -
           ToPixels(p.Bottom, Resolution());
}

namespace {
// The PDF page of a paper as it lies, without margins (the painter keeps to the printable area).
QPageLayout PageLayoutOf(const TPrinterPaper& paper) {
    // Hundredths of a millimetre become millimetres, 29700 x 21000 giving 297 x 210. The size is
    // already turned, so the layout stays Portrait; Landscape would swap the sides a second time.
    QPageSize size(QSizeF(paper.Width / 100.0, paper.Height / 100.0), QPageSize::Millimeter,
                   QString::fromStdString(paper.DisplayName), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}
} // namespace

void TPrinter::PrintJob::TakeMetrics(TPrinter& printer) {
    OffsetX = printer.PhysicalOffsetX();
    OffsetY = printer.PhysicalOffsetY();
    Width = printer.PageWidth();
    Height = printer.PageHeight();
}

// The new job lives in a local until everything has succeeded. Any exception before that destroys
// it with its temporary file and leaves Printing() false.
void TPrinter::BeginDoc() {
    if (Printing()) throw EPrinter("印刷中です");
    auto paper = PagePaper();
    int dpi = Resolution();
    auto job = std::make_unique<PrintJob>();
    job->File.setFileTemplate(QDir::tempPath() + "/pemtrix-print-XXXXXX.pdf");
    if (!job->File.open()) throw EPrinter("印刷用の一時ファイルを作れません");
    job->Writer = std::make_unique<QPdfWriter>(&job->File);
    // At the queue's own resolution one painter unit is one printer pixel, so the metrics can be
    // used as drawing coordinates.
    job->Writer->setResolution(dpi);
    job->Writer->setTitle(QString::fromStdString(FTitle));
    job->Writer->setCreator("Pemtrix");
    // Must be set before the painter begins, because beginning starts the first page.
    job->Writer->setPageLayout(PageLayoutOf(paper));
    if (!job->Painter.begin(job->Writer.get())) throw EPrinter("印刷用の PDF を作れません");
    job->TakeMetrics(*this);
    job->SetUpPage();
    FJob = std::move(job);
    FAborted = false;
    FJobId = 0;
}

void TPrinter::NewPage() {
    if (!FJob) throw EPrinter("印刷中ではありません");
    // The page size in force now is the new page's.
    const QPageLayout layout = PageLayoutOf(PagePaper());
    // The layout has to change before newPage() to apply to the page it creates; the finished page
    // keeps its own.
    if (!layout.isEquivalentTo(FJob->Writer->pageLayout())) FJob->Writer->setPageLayout(layout);
    if (!FJob->Writer->newPage()) throw EPrinter("印刷用の PDF に次のページを作れません");
    FJob->TakeMetrics(*this);
    FJob->SetUpPage();
    // The canvas draws from the new page's printable corner.
    if (FJob->Canvas) FJob->Canvas->SetPainter(&FJob->Painter);
    // Counted only after the page exists, so a failure leaves PageNumber() at the last good page.
    ++FJob->Pages;
}

int TPrinter::PageNumber() const {
    return FJob ? FJob->Pages : 0;
}

// The painter belongs to the job: the pointer is dead after EndDoc or Abort.
QPainter* TPrinter::Painter() {
    if (!FJob) throw EPrinter("印刷中ではありません");
    return &FJob->Painter;
}

TCanvas* TPrinter::Canvas() {
    if (!FJob) throw EPrinter("印刷中ではありません");
    // Made at first use and kept for the whole job, so callers get the same canvas on every page.
    if (!FJob->Canvas) FJob->Canvas = std::make_unique<TCanvas>(&FJob->Painter);
    return FJob->Canvas.get();
}

void TPrinter::ReleaseJob() {
    FJob.reset();
}

void TPrinter::Abort() {
    if (!FJob) return;
    // The canvas draws through the painter, so it goes before the painter is ended.
    FJob->Canvas.reset();
    FJob->Painter.end();
    ReleaseJob(); // the temporary file goes with it; nothing was submitted
    // Stays set until the next BeginDoc, so code that looks after the job has gone can still tell
    // that it was aborted.
    FAborted = true;
}

namespace {
// Whether the file holds a whole PDF as the writer ends one: the end marker, and the trailer's
// offset pointing at the cross-reference table. A file cut short (a full disk, a size limit) or
// missing a piece fails one of them.
bool IsCompletePdf(QFileDevice& f) {
    const qint64 size = f.size();
    const qint64 tailAt = std::max<qint64>(0, size - 64);
    if (size < 32 || !f.seek(tailAt)) return false;
    const QByteArray tail = f.read(size - tailAt);
    const qsizetype start = tail.lastIndexOf("startxref"), end = tail.lastIndexOf("%%EOF");
    if (start < 0 || end < start || !tail.trimmed().endsWith("%%EOF")) return false;
    bool ok = false;
    const qint64 xref = tail.mid(start + 9, end - start - 9).trimmed().toLongLong(&ok);
    if (!ok || xref < 0 || xref > size - 4 || !f.seek(xref)) return false;
    return f.read(4) == "xref";
}
} // namespace

void TPrinter::EndDoc() {
    if (!FJob) throw EPrinter("印刷中ではありません");
    // Canvas, painter and writer finish in this order, so that everything is in the file before it
    // is checked.
    FJob->Canvas.reset();
    const bool ended = FJob->Painter.end();
    FJob->Writer.reset();
    // From here Printing() is false whatever happens. The local owns the file, so each exception
    // below also removes it, and the document cannot be submitted a second time.
    std::unique_ptr<PrintJob> job = std::move(FJob);
    QFileDevice& pdf = job->File;
    // Only a document written whole is submitted.
    if (!ended || !pdf.flush() || pdf.error() != QFileDevice::NoError || !IsCompletePdf(pdf))
        throw EPrinter("印刷用の PDF を最後まで書けませんでした");
    if (!pdf.seek(0)) throw EPrinter("印刷用の PDF を読めません");
    Queue& q = Current();

    // Taken after Current(), which may have dropped the connection it used.
    http_t* http = Http();
    cups_dinfo_t* info = cupsCopyDestInfo(http, q.Dest);
    if (!info) {
        const std::string error = LastCupsError();
        RequestFailed();
        throw EPrinter(Format("プリンタ「%s」に接続できません: %s", {q.Name, error}));
    }
    cups_option_t* options = nullptr;
    int n = 0;
    // The queue's own form, not the page size; landscape is already part of the PDF pages.
    std::string media = Paper().Name;
    n = cupsAddOption("media", media.c_str(), n, &options);
    std::string copies = std::to_string(FCopies);
    n = cupsAddOption("copies", copies.c_str(), n, &options);
    int id = 0;
    std::string error;
    ipp_status_t st = cupsCreateDestJob(http, q.Dest, info, &id, FTitle.c_str(), n, options);
    // The statuses up to OK_CONFLICTING mean success, perhaps with options ignored or replaced,
    // and are accepted. An id is needed as well, since the document is sent to it.
    if (st > IPP_STATUS_OK_CONFLICTING || id <= 0) {
        error = LastCupsError();
    } else if (cupsStartDestDocument(http, q.Dest, info, id, FTitle.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                                     1) != HTTP_STATUS_CONTINUE) {
        error = LastCupsError();
    } else {
        char buf[65536];
        qint64 got = 0;
        // Sent in blocks of 64 KB. The loop ends at the end of the file (0), at a read error (-1)
        // or at the first failed write.
        while (error.empty() && (got = pdf.read(buf, sizeof buf)) > 0)
            if (cupsWriteRequestData(http, buf, size_t(got)) != HTTP_STATUS_CONTINUE) error = LastCupsError();
        if (got < 0 && error.empty()) error = "印刷用の PDF を読めません";
        // Called even after a failed write, to end the request that was started. The first error
        // is kept, as it is nearest to the cause.
        if (cupsFinishDestDocument(http, q.Dest, info) > IPP_STATUS_OK_CONFLICTING && error.empty())
            error = LastCupsError();
    }
    if (!error.empty() && id > 0) cupsCancelDestJob(http, q.Dest, id); // leave no half-submitted job
    cupsFreeOptions(n, options);
    cupsFreeDestInfo(info);
    if (!error.empty()) {
        FLink.reset(); // a transfer cut off midway leaves the connection unusable
        throw EPrinter(Format("印刷ジョブを「%s」に送れませんでした: %s", {q.Name, error}));
    }
    // Set before the listener runs, so JobId() already answers with the new job. By then FJob is
    // empty too.
    FJobId = id;
    if (OnJobStarted) OnJobStarted(id);
}

std::vector<TPrintJobInfo> TPrinter::Jobs(const std::string& printer, bool all) {
    cups_job_t* jobs = nullptr;
    const std::string queue = QueueOfDest(printer);
    // The 1 limits the list to this user's jobs. The result is negative on failure and 0 for a
    // queue without jobs, which gives an empty list.
    int n = cupsGetJobs2(Http(), &jobs, queue.c_str(), 1, all ? CUPS_WHICHJOBS_ALL : CUPS_WHICHJOBS_ACTIVE);
    std::vector<TPrintJobInfo> out;
    if (n < 0) {
        const std::string error = LastCupsError();
        RequestFailed();
        throw EPrinter(Format("印刷ジョブの一覧を読めません: %s", {error}));
    }
    for (int i = 0; i < n; ++i) {
        const cups_job_t& j = jobs[i];
        // The strings are copied, as cupsFreeJobs releases those in the array.
        out.push_back({j.id, int(j.state), (long long)j.creation_time, j.title ? j.title : "",
                       j.user ? j.user : "", j.dest ? j.dest : ""});
    }
    cupsFreeJobs(n, jobs);
    return out;
}

std::optional<TPrintJobInfo> TPrinter::Job(const std::string& printer, int id) {
    if (id <= 0) return std::nullopt;
    const std::string queue = QueueOfDest(printer);
    ipp_t* request = NewRequest(IPP_OP_GET_JOB_ATTRIBUTES, queue);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    static const char* const kWanted[] = {
        "job-id",         "job-state", "time-at-creation", "job-name", "job-originating-user-name",
        "job-printer-uri"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(kWanted)), nullptr, kWanted);
    Response response(cupsDoRequest(Http(), request, "/"));
    // Read at once, before another CUPS call can change it. "Not found" is tested ahead of the
    // general failure check, since it is an answer and not an error.
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return std::nullopt;
    if (!response.ipp || status > IPP_STATUS_OK_CONFLICTING) {
        const std::string error = LastCupsError();
        RequestFailed();
        throw EPrinter(Format("印刷ジョブの状態を読めません: %s", {error}));
    }
    auto text = [&](const char* name, ipp_tag_t tag) {
        ipp_attribute_t* a = ippFindAttribute(response.ipp, name, tag);
        const char* v = a ? ippGetString(a, 0, nullptr) : nullptr; // names with or without a language
        return std::string(v ? v : "");
    };
    auto number = [&](const char* name, ipp_tag_t tag) {
        ipp_attribute_t* a = ippFindAttribute(response.ipp, name, tag);
        return a ? ippGetInteger(a, 0) : 0;
    };
    // A job of another queue is not this queue's job.
    const std::string uri = text("job-printer-uri", IPP_TAG_URI);
    const std::string jobQueue = uri.substr(uri.rfind('/') + 1);
    if (jobQueue != queue) return std::nullopt;
    TPrintJobInfo info;
    info.Id = number("job-id", IPP_TAG_INTEGER);
    info.State = number("job-state", IPP_TAG_ENUM);
    info.CreationTime = number("time-at-creation", IPP_TAG_INTEGER);
    info.Title = text("job-name", IPP_TAG_ZERO);
    info.User = text("job-originating-user-name", IPP_TAG_ZERO);
    info.Printer = jobQueue;
    return info;
}

// Asks the printer for its counter instead of listing the jobs. An answer without the attribute
// counts as 0.
int TPrinter::JobCount(const std::string& printer) {
    ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, QueueOfDest(printer));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "queued-job-count");
    Response response(cupsDoRequest(Http(), request, "/"));
    if (!response.ipp || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        const std::string error = LastCupsError();
        RequestFailed();
        throw EPrinter(Format("印刷ジョブの数を読めません: %s", {error}));
    }
    ipp_attribute_t* a = ippFindAttribute(response.ipp, "queued-job-count", IPP_TAG_INTEGER);
    return a ? ippGetInteger(a, 0) : 0;
}

// Created at the first call and destroyed at program exit, when a job still open is aborted.
TPrinter& Printer() {
    static TPrinter printer;
    return printer;
}

} // namespace pemtrix
