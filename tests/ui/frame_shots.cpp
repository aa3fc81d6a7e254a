// Shows the windows that read the generated data folder (the program folder given) on the display it
// is given: the frame dialog, the adjustment dialog on its frame page, the shade selector, and the
// decorated-line and picture-font string dialogs; saves each window as <folder>/<name>.png and prints
// "DONE" when all are written. Started by the frame windows' test under Xvfb.
#include "document/RegisterDocument.h"
#include "document/UFaceInfo.h"
#include "document/objects/ULODecoLine.h"
#include "document/objects/ULODecoString.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImageData.h"
#include "imaging/UMaskedImage.h"
#include "tests/ui/windowshot.h"
#include "ui/FBackFrameEditor.h"
#include "ui/FDecoLineProperty.h"
#include "ui/FDecoString.h"
#include "ui/FFrameGallery.h"
#include "ui/FImageBrowser.h"
#include "ui/FImageDataEditor.h"
#include "ui/FShadeGallery.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace pemtrix;

namespace {

bool Save(QWidget* W, const QString& Folder, const QString& Name) {
    W->show();
    if (!QTest::qWaitForWindowExposed(W, 5000)) return false;
    // Thumbnails are loaded by the browser's worker and taken on idle passes.
    QTest::qWait(600);
    const bool saved = test::SettledGrab([W] { return W->grab(); }).save(Folder + "/" + Name + ".png");
    W->hide();
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string program = argv[2];
    RegisterImaging();
    RegisterDocument();
    RegisterImageBrowser();
    FrameSystemHooks().ExecutableFile = [program] { return program + "/pemtrix"; };
    FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>(); };
    TAppFrame frame;
    frame.AssignStoredValues();
    frame.Loaded();
    bool ok = true;
    {
        TfrmSelectFrame d;
        d.SelectFile(program + "/Data/Illust/Frame/Simple/Oval.bmp");
        ok &= Save(&d, folder, "selectframe");
    }
    {
        // A red picture on an A4 face, the first frame blended in green.
        QImage red(600, 800, QImage::Format_RGB32);
        red.fill(QColor(220, 30, 30));
        TSafetyBitmap b;
        b.AssignImage(red);
        TImageData data;
        data.Picture()->SetGraphic(&b);
        TFaceInfo face;
        face.FaceRect = TRect{0, 0, 2100, 2970};
        TfrmImageDataEditor d;
        d.Configure(&face, false, false);
        d.SetFrameColor(0x20C020);
        d.SetBlendRatio(100);
        d.SetImageData(&data);
        d.SetPageIndex(3);
        d.FramePage()->Browser()->SelectItem(0, true);
        ok &= Save(&d, folder, "backframe");
    }
    {
        TfrmShadeSelecter d;
        ok &= Save(&d, folder, "shadeselect");
    }
    {
        TLODecoLine line(nullptr);
        line.SetStartPoint({10, 10});
        line.SetEndPoint({600, 10});
        TfrmDecoLineProperty d;
        d.LoadFromObject(&line);
        d.SelectDecoration(0);
        ok &= Save(&d, folder, "decoline");
    }
    {
        TLODecoString text(nullptr);
        text.SetText("Ab 12!");
        text.SetFontNo(1);
        text.SetLogBounds({0, 0, 900, 150});
        TfrmDecoString d;
        d.LoadFromObject(&text);
        ok &= Save(&d, folder, "decostring");
    }
    if (!ok) return 1;
    std::printf("DONE\n");
    return 0;
}
