// Shows each object property dialog on the display it is given and saves a screenshot of each
// window as <folder>/<name>.png; prints "DONE" when all are written. Started by the screenshot
// test under Xvfb.
#include "document/RegisterDocument.h"
#include "document/UFaceInfo.h"
#include "document/objects/ULOAlphaMask.h"
#include "document/objects/ULOCalObj.h"
#include "document/objects/ULOCircle.h"
#include "document/objects/ULOField.h"
#include "document/objects/ULOJANCode.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULOText.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UColorSpec.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFilter.h"
#include "imaging/UMaskedImage.h"
#include "ui/FAlphaMaskProperty.h"
#include "ui/FDateProperty.h"
#include "ui/FGradePattern2001.h"
#include "ui/FIllustProperty.h"
#include "ui/FImageDataEditor.h"
#include "ui/FJANCodeProperty.h"
#include "ui/FLineProperty.h"
#include "ui/FRectProperty.h"
#include "ui/FTextProperty.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace pemtrix;

namespace {

// Builds one sample object per dialog, loads it into the dialog and photographs the result, each
// in a block of its own so that nothing carries over to the next shot. Shoot shows the window,
// waits up to 5 seconds for it to be exposed and 200 ms more for it to settle, then grabs it from
// the screen, which is why it must be raised and still visible at that moment. A failed shot makes
// the result false but does not stop the run: main gathers the results in ok, which decides both
// the last printed line and the exit code.
bool Shoot(QWidget* W, const QString& Folder, const QString& Name) {
    W->show();
    W->raise();
    W->activateWindow();
    if (!QTest::qWaitForWindowExposed(W, 5000)) return false;
    QTest::qWait(200);
    const QPixmap shot = W->screen()->grabWindow(W->winId());
    W->hide();
    return shot.save(Folder + "/" + Name + ".png");
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Exit code 2 means the folder argument is missing, as distinct from 1 for a failed shot.
    if (argc < 2) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    RegisterImaging();
    RegisterDocument();
    bool ok = true;
    {
        // The object is declared before the dialog here and in the blocks below, so it is
        // destroyed after it and outlives any pointer the dialog keeps.
        TLOLine line(nullptr);
        line.SetStartPoint({10, 10});
        line.SetEndPoint({400, 200});
        TfrmLineProperty d;
        d.LoadFromObject(&line);
        // &= on bools does not short-circuit, so the shot is taken even when an earlier one
        // failed.
        ok &= Shoot(&d, folder, "line");
    }
    {
        TLOCircle circle(nullptr);
        circle.SetLogBounds({0, 0, 300, 200});
        TfrmRectProperty d;
        d.LoadFromObject(&circle);
        ok &= Shoot(&d, folder, "rect");
    }
    {
        TLOText text(nullptr);
        TStringList lines;
        lines.Add("見本 Sample");
        text.SetText(&lines);
        text.SetLogBounds({0, 0, 600, 150});
        TfrmTextProperty d;
        d.LoadFromObject(&text);
        ok &= Shoot(&d, folder, "text");
    }
    {
        TLODate date(nullptr);
        // A fixed date keeps the picture the same whatever day the test runs.
        date.SetDate(EncodeDateTime(2024, 3, 5, 14, 7, 0, 0));
        date.SetFormat(R"(yyyy"年"m"月"d"日")");
        date.SetLogBounds({0, 0, 600, 120});
        TfrmDateProperty d;
        d.LoadFromObject(&date);
        ok &= Shoot(&d, folder, "date");
    }
    {
        TLOJANCode code(nullptr);
        // The last digit is the valid check digit: 24 from the odd places plus 3 x 34 from the
        // even ones is 126, and 4 more reach 130.
        code.SetJANCode("4901234567894");
        code.SetLogBounds({0, 0, 400, 250});
        TfrmJANCodeProperty d;
        d.LoadFromObject(&code);
        ok &= Shoot(&d, folder, "jancode");
    }
    {
        QImage img(320, 240, QImage::Format_RGB32);
        // Red grows to the right and green downwards over a constant blue, so a flipped or swapped
        // picture shows at once. The integer division keeps the values in range: x = 319 gives
        // 254, y = 239 gives 253.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) img.setPixel(x, y, qRgb(x * 255 / 320, y * 255 / 240, 128));
        TImageData data;
        TSafetyBitmap b;
        b.AssignImage(img);
        data.Picture()->SetGraphic(&b);
        TfrmImageDataEditor d;
        d.SetImageData(&data);
        d.SetPageIndex(2);
        ok &= Shoot(&d, folder, "imagedata");
    }
    {
        TLOAlphaMask mask(nullptr);
        mask.SetLogBounds({0, 0, 300, 300});
        QImage img(60, 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        TSafetyBitmap b;
        b.AssignImage(img);
        mask.Picture()->SetGraphic(&b);
        mask.SetBlendRatio(60);
        TfrmAlphaMaskProperty d;
        d.LoadFromObject(&mask);
        ok &= Shoot(&d, folder, "shade");
    }
    {
        // A calendar photo's clip page: green on the left, magenta on the right.
        TLOCalendarPhoto photo(nullptr);
        photo.SetLogBounds({0, 0, 400, 300});
        QImage img(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) img.setPixel(x, y, x < 200 ? qRgb(0, 200, 0) : qRgb(200, 0, 200));
        TSafetyBitmap b;
        b.AssignImage(img);
        photo.ImageData()->Picture()->SetGraphic(&b);
        // Cuts 50 pixels from each side, leaving 300 x 200 with the colour seam at x = 200 still
        // in the middle, 150 pixels of each colour.
        photo.ImageData()->ClipFilter()->SetClipRect({50, 50, 350, 250});
        TfrmIllustProperty d;
        d.LoadFromObject(&photo);
        d.SetPageIndex(1);
        ok &= Shoot(&d, folder, "clip");
    }
    {
        // The adjustment dialog's clip page bound to a CD label over the same photo: the disc and its
        // hole outlined in the frame, white outside the disc and in the hole.
        QImage img(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) img.setPixel(x, y, x < 200 ? qRgb(0, 200, 0) : qRgb(200, 0, 200));
        TSafetyBitmap b;
        b.AssignImage(img);
        TImageData data;
        data.Picture()->SetGraphic(&b);
        // 300 x 300 pixels, the full height of the photo, has the same 1:1 shape as the 1200 x
        // 1200 face below, so the disc is not distorted; the seam again falls in its centre.
        data.ClipFilter()->SetClipRect({50, 0, 350, 300}); // the face's square
        TFaceInfo face;
        face.FaceShape = fsDoughnut;
        face.FaceRect = TRect{0, 0, 1200, 1200};
        TfrmImageDataEditor d;
        d.Configure(&face, false, false);
        d.SetImageData(&data);
        d.SetPageIndex(1);
        ok &= Shoot(&d, folder, "clipface");
    }
    {
        // The gradient presets painted with a fill's kind and angle.
        TfrmGradePattern2001 d;
        // Set before the window is shown, since the presets are painted from this spec.
        d.Spec()->SetKind(cskGradation);
        ok &= Shoot(&d, folder, "gradepattern");
    }
    std::printf("%s\n", ok ? "DONE" : "FAILED");
    std::fflush(stdout);
    // The exit code repeats the printed verdict, so a caller can rely on either.
    return ok ? 0 : 1;
}
