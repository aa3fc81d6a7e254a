// One instance of the program's clipboard side, for the test of two instances on one display.
//   copy        puts two objects on the clipboard, prints their description and "READY", and keeps
//               serving the clipboard until its input closes
//   post <hex>  puts the bytes under the objects' format and serves them likewise
//   paste       pastes into an empty page and prints what arrived, then "DONE"
// A description line is "<class> <left> <top> <right> <bottom> <detail>", bottom-most first.
#include "document/RegisterDocument.h"
#include "document/UDrawSite.h"
#include "document/UStandardDSA.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULORect.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace pemtrix;

namespace {

void Describe(TDrawSite& Site) {
    for (int i = 0; i < Site.DrawObjectCount(); ++i) {
        TDrawObject* o = Site.DrawObjects(i);
        TRect r;
        o->GetLogBounds(r);
        std::string detail;
        if (auto* rect = dynamic_cast<TLORect*>(o)) detail = "frame=" + std::to_string(rect->FrameWidth());
        if (auto* line = dynamic_cast<TLOLine*>(o)) detail = "width=" + std::to_string(line->LineWidth());
        std::printf("%s %d %d %d %d %s\n", o->ClassName().c_str(), r.Left, r.Top, r.Right, r.Bottom,
                    detail.c_str());
    }
}

// Serves the clipboard until the test closes the input (or a minute passes).
int Serve(QApplication& app) {
    std::printf("READY\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0) app.quit();
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    TAppFrame frame;
    frame.AssignStoredValues();
    frame.Loaded();
    RegisterImaging();
    RegisterDocument();
    TDrawSite site(nullptr);
    site.SetLogSize(2100, 2970);
    try {
        if (mode == "copy") {
            auto* rect = new TLORect(&site);
            rect->SetLogBounds(TRect{100, 200, 700, 500});
            rect->SetFrameWidth(12);
            site.AddDrawObject(rect);
            auto* line = new TLOLine(&site);
            line->SetStartPoint(TPoint{300, 300});
            line->SetEndPoint(TPoint{900, 800});
            line->SetLineWidth(25);
            site.AddDrawObject(line);
            site.SelectAll(true);
            TDSACopy copy;
            copy.ExecuteTarget(&site);
            Describe(site);
            return Serve(app);
        }
        if (mode == "post" && argc > 2) {
            auto* data = new QMimeData;
            data->setData(QString::fromStdString(ClipboardFormatName(TDOList::DefaultObjectClipboardFormat)),
                          QByteArray::fromHex(argv[2]));
            QApplication::clipboard()->setMimeData(data);
            return Serve(app);
        }
        if (mode == "paste") {
            TDSAPaste paste;
            paste.UpdateTarget(&site);
            std::printf("ENABLED %d\n", paste.isEnabled() ? 1 : 0);
            paste.ExecuteTarget(&site);
            Describe(site);
            std::printf("DONE\n");
            return 0;
        }
    } catch (const std::exception& e) {
        std::printf("ERROR %s\n", e.what());
        std::printf("DONE\n");
        return 0;
    }
    std::fprintf(stderr, "usage: %s copy | post <hex> | paste\n", argv[0]);
    return 2;
}
