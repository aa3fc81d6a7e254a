// What the print tests share: a printer that records what the print pipeline does with it (jobs,
// titles, page sizes, bands, stops) and renders each page into an image, a printer that fails at
// a chosen band on top of another, and documents of a few sheets.
#pragma once
#include "PaperTestSupport.h"
#include "document/ULabelData.h"
#include "document/objects/ULORect.h"
#include "framework/UCanvas.h"
#include "papers/UPrintSite.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <memory>
#include <string>
#include <vector>

namespace pemtrix::test {

// A peeker that answers the id of the job its printer ended last.
class TRecordedPeeker : public TInterfacedObjectEx, public IPrintJobIDPeeker {
public:
    explicit TRecordedPeeker(const int* LastJob) : FLastJob(LastJob) { SetRefCounted(true); }
    void GetJobID(int& ID) override { ID = *FLastJob; }
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TInterfacedObjectEx::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfacedObjectEx::_AddRef(); }
    int32_t _Release() override { return TInterfacedObjectEx::_Release(); }

protected:
    void* GetInterface(const TGUID& iid) override {
        if (iid == IPrintJobIDPeeker::IID) return static_cast<IPrintJobIDPeeker*>(this);
        return TInterfacedObjectEx::GetInterface(iid);
    }

private:
    const int* FLastJob;
};

// A printer of DeviceDPI whose pages are images at PreviewDPI; its printable area begins MarginX
// and MarginY device pixels from the sheet's corner, and ends as far from the opposite edges. Log holds one
// line per call that matters.
class TRecordingPrintTarget : public TPrintTarget {
public:
    struct TPage {
        int Width = 0, Height = 0; // 0.1 mm
        QImage Image;              // PreviewDPI, white where nothing was printed
    };
    struct TJob {
        int Id = 0;
        std::string Title;
        std::vector<TPage> Pages;
    };

    int DeviceDPI = 100;
    int PreviewDPI = 100;
    int MarginX = 17, MarginY = 17;
    bool Spooled = true;
    std::vector<std::string> Log;
    std::vector<TJob> Jobs; // handed to the "spooler", in order
    int LastJobId = 0;
    // Raised by OutputBand when it is called for the FailAtBand-th time (from 1; 0: never).
    int FailAtBand = 0;
    int BandsOut = 0;

    ~TRecordingPrintTarget() override { Close(); }

    std::string Title() override { return FTitle; }
    void SetTitle(const std::string& Title) override { FTitle = Title; }
    void SetPageSize(int Width, int Height) override {
        FPageWidth = Width;
        FPageHeight = Height;
    }
    void BeginDoc() override {
        if (FOpen) throw EPrinter("busy");
        FOpen = true;
        FStopped = false;
        FJob = TJob{};
        FJob.Title = FTitle;
        Log.push_back("BeginDoc " + FTitle);
        StartPage();
    }
    void NewPage() override {
        if (!FOpen) throw EPrinter("not printing");
        Log.push_back("NewPage");
        StartPage();
    }
    void EndDoc() override {
        if (!FOpen) throw EPrinter("not printing");
        Close();
        FJob.Id = ++FNextId;
        LastJobId = FJob.Id;
        Jobs.push_back(std::move(FJob));
        Log.push_back("EndDoc " + std::to_string(LastJobId));
    }
    void Abort() override {
        if (FOpen && !FStopped) {
            FStopped = true;
            Log.push_back("Abort");
        }
    }
    void Discard() override {
        if (!FOpen) return;
        Close();
        Log.push_back("Discard");
    }
    bool Printing() override { return FOpen && !FStopped; }
    TCanvas* Canvas() override { return FCanvas.get(); }
    QPainter* Painter() override { return FPainter.get(); }
    int Resolution() override { return DeviceDPI; }
    int PhysicalOffsetX() override { return MarginX; }
    int PhysicalOffsetY() override { return MarginY; }
    bool IsSpooled() override { return Spooled; }
    IPrintJobIDPeekerPtr CreateJobIDPeeker() override {
        return IPrintJobIDPeekerPtr(new TRecordedPeeker(&LastJobId));
    }
    void OutputBand(TCanvas* Canvas, const TRect& Rect, const QImage& Band) override {
        if (FailAtBand && ++BandsOut == FailAtBand) throw EPrinter("injected failure");
        const TRect d = NormalizeRect(Canvas->LPtoDP(Rect));
        Log.push_back("band " + std::to_string(d.Left) + "," + std::to_string(d.Top) + " " +
                      std::to_string(d.Width()) + "x" + std::to_string(d.Height()) + " from " +
                      std::to_string(Band.width()) + "x" + std::to_string(Band.height()) + " at " +
                      std::to_string(MulDiv(Band.dotsPerMeterX(), 254, 10000)));
        TPrintTarget::OutputBand(Canvas, Rect, Band);
    }

private:
    void StartPage() {
        const int w = FPageWidth > 0 ? FPageWidth : 2100, h = FPageHeight > 0 ? FPageHeight : 2970;
        Log.push_back("page " + std::to_string(w) + "x" + std::to_string(h));
        FlushPage();
        TPage page;
        page.Width = w;
        page.Height = h;
        page.Image = QImage(MulDiv(w, PreviewDPI, 254), MulDiv(h, PreviewDPI, 254), QImage::Format_RGB32);
        page.Image.fill(Qt::white);
        FJob.Pages.push_back(std::move(page));
        FPainter = std::make_unique<QPainter>(&FJob.Pages.back().Image);
        // Device pixels from the printable corner, clipped to the printable area.
        FPainter->scale(double(PreviewDPI) / DeviceDPI, double(PreviewDPI) / DeviceDPI);
        FPainter->translate(MarginX, MarginY);
        FPainter->setClipRect(0, 0, MulDiv(w, DeviceDPI, 254) - 2 * MarginX,
                              MulDiv(h, DeviceDPI, 254) - 2 * MarginY);
        if (!FCanvas) {
            FCanvas = std::make_unique<TCanvas>(FPainter.get());
            FCanvas->SetDeviceCaps(TECHNOLOGY, DT_RASPRINTER);
            FCanvas->SetDeviceCaps(LOGPIXELSX, DeviceDPI);
            FCanvas->SetDeviceCaps(LOGPIXELSY, DeviceDPI);
        } else {
            FCanvas->SetPainter(FPainter.get());
        }
    }
    void FlushPage() {
        if (FCanvas) FCanvas->SetPainter(nullptr);
        FPainter.reset();
    }
    void Close() {
        FlushPage();
        FCanvas.reset();
        FOpen = false;
        FStopped = false;
    }

    std::string FTitle;
    int FPageWidth = 0, FPageHeight = 0;
    bool FOpen = false, FStopped = false;
    int FNextId = 0;
    TJob FJob;
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<TCanvas> FCanvas;
};

// A solid rectangle of colour Color over R (0.1 mm, relative to its face).
inline std::unique_ptr<TLORect> SolidRect(const TRect& R, TColor Color) {
    auto r = std::make_unique<TLORect>(nullptr);
    r->SetLogBounds(R);
    r->SetFillInside(true);
    r->FillColor()->SetColor(Color);
    r->FrameColor()->SetColor(Color);
    r->SetFrameWidth(0);
    return r;
}

// Gives face Face of the document's current sheet the objects, which the document copies.
inline void SetFaceObjects(TLabelData& Doc, int Face, std::vector<std::unique_ptr<TDrawObject>> Objects) {
    TDOList list;
    for (auto it = Objects.rbegin(); it != Objects.rend(); ++it) list.Add(it->get()); // top-most first
    Doc.SaveLabelObjects(Face, list);
}

} // namespace pemtrix::test

namespace pemtrix::test {

// Another printer that raises at its FailAtBand-th band.
class TFailingPrintTarget : public TPrintTarget {
public:
    TFailingPrintTarget(TPrintTarget& Inner, int FailAtBand) : FInner(Inner), FFailAt(FailAtBand) {}
    std::string Title() override { return FInner.Title(); }
    void SetTitle(const std::string& Title) override { FInner.SetTitle(Title); }
    void SetPageSize(int Width, int Height) override { FInner.SetPageSize(Width, Height); }
    void BeginDoc() override { FInner.BeginDoc(); }
    void NewPage() override { FInner.NewPage(); }
    void EndDoc() override { FInner.EndDoc(); }
    void Abort() override { FInner.Abort(); }
    void Discard() override { FInner.Discard(); }
    bool Printing() override { return FInner.Printing(); }
    TCanvas* Canvas() override { return FInner.Canvas(); }
    QPainter* Painter() override { return FInner.Painter(); }
    int Resolution() override { return FInner.Resolution(); }
    int PhysicalOffsetX() override { return FInner.PhysicalOffsetX(); }
    int PhysicalOffsetY() override { return FInner.PhysicalOffsetY(); }
    bool IsSpooled() override { return FInner.IsSpooled(); }
    IPrintJobIDPeekerPtr CreateJobIDPeeker() override { return FInner.CreateJobIDPeeker(); }
    void OutputBand(TCanvas* Canvas, const TRect& Rect, const QImage& Band) override {
        if (++FBands == FFailAt) throw EPrinter("injected failure");
        FInner.OutputBand(Canvas, Rect, Band);
    }

private:
    TPrintTarget& FInner;
    int FFailAt;
    int FBands = 0;
};

// One page of a PDF rendered by pdftoppm at Dpi, in colour.
struct TRenderedPage {
    int Width = 0, Height = 0;
    std::string Pixels; // RGB
    QRgb At(int X, int Y) const {
        if (X < 0 || Y < 0 || X >= Width || Y >= Height) return 0;
        const size_t i = (size_t(Y) * size_t(Width) + size_t(X)) * 3;
        return qRgb(uint8_t(Pixels[i]), uint8_t(Pixels[i + 1]), uint8_t(Pixels[i + 2]));
    }
};

// A binary PPM file (P6, maxval 255, comments allowed in the header); empty on a failure.
inline TRenderedPage ReadPpm(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    std::string magic;
    int fields[3] = {0, 0, 0};
    in >> magic;
    for (int& f : fields) {
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
        in >> f;
    }
    in.get();
    TRenderedPage page;
    page.Width = fields[0];
    page.Height = fields[1];
    page.Pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (magic != "P6" || fields[2] != 255 || page.Width <= 0 ||
        page.Pixels.size() != size_t(page.Width) * size_t(page.Height) * 3) {
        ADD_FAILURE() << "no whole picture in " << File;
        page = TRenderedPage{};
    }
    return page;
}

// Options are pdftoppm's cropping options (-x, -y, -W, -H with their values).
inline TRenderedPage RenderPdfPage(const std::string& File, int Page, int Dpi,
                                   const std::vector<std::string>& Options = {}) {
    const std::string base = File + ".p" + std::to_string(Page) + "-" + std::to_string(Dpi);
    std::vector<std::string> argv{"pdftoppm",           "-r", std::to_string(Dpi), "-f",
                                  std::to_string(Page), "-l", std::to_string(Page)};
    argv.insert(argv.end(), Options.begin(), Options.end());
    argv.insert(argv.end(), {"-singlefile", File, base});
    int status = -1;
    const std::string out = RunProgram(argv, &status);
    if (status != 0) {
        ADD_FAILURE() << "pdftoppm failed: " << out;
        return TRenderedPage{};
    }
    return ReadPpm(base + ".ppm");
}

// The page rendered by Ghostscript, which puts a picture drawn at the rendering's resolution on
// whole pixels without resampling it (pdftoppm smooths the edges of such pictures).
inline TRenderedPage RenderPdfPageWithGhostscript(const std::string& File, int Page, int Dpi) {
    const std::string out = File + ".gs" + std::to_string(Page) + "-" + std::to_string(Dpi) + ".ppm";
    int status = -1;
    const std::string log = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw",
                                        "-r" + std::to_string(Dpi), "-dFirstPage=" + std::to_string(Page),
                                        "-dLastPage=" + std::to_string(Page), "-sOutputFile=" + out, File},
                                       &status);
    if (status != 0) {
        ADD_FAILURE() << "gs failed: " << log;
        return TRenderedPage{};
    }
    return ReadPpm(out);
}

// Whether a colour is near another (JPEG-compressed pictures in the PDF are close, not exact).
inline bool Near(QRgb A, QRgb B, int Tolerance = 40) {
    return std::abs(qRed(A) - qRed(B)) <= Tolerance && std::abs(qGreen(A) - qGreen(B)) <= Tolerance &&
           std::abs(qBlue(A) - qBlue(B)) <= Tolerance;
}

} // namespace pemtrix::test
