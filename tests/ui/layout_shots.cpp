// Shows the layout editor in the main window and each of its dialogs on the display it is given
// and saves a screenshot of each window as <folder>/<name>.png; for the editor it also prints the
// place of each glyph button ("button <name> x y w h"), and "DONE" when all are written. It runs
// from a folder beside which "Images.res" lies, so the buttons take their glyphs. Started by the
// screenshot test under Xvfb.
#include "calendar/RegisterCalendar.h"
#include "calendar/ULOCalendar.h"
#include "document/RegisterDocument.h"
#include "document/ULOCreator.h"
#include "document/ULabelData.h"
#include "document/UProductInfo.h"
#include "document/objects/ULORect.h"
#include "framework/DMain.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UColorSpec.h"
#include "papers/FTemplateBrowsers.h"
#include "papers/PapersRegistration.h"
#include "papers/UPapersServices.h"
#include "tests/ui/windowshot.h"
#include "ui/FImageBrowser.h"
#include "ui/FLayout.h"
#include "ui/FLayoutDialogs.h"
#include "ui/FMain.h"
#include "ui/FProductInfo.h"
#include "ui/ULayoutGlyphs.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <memory>

using namespace pemtrix;

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    if (argc < 2) return 2;
    const QString Folder = QString::fromLocal8Bit(argv[1]);
    RegisterImaging();
    RegisterDocument();
    RegisterCalendar();
    RegisterPapers();
    RegisterPapersServices();
    RegisterImageBrowser();
    TAppFrame Frame;
    Frame.AssignStoredValues();
    Frame.Loaded();
    DataModuleServices().Papers.CreatePapers();
    bool Ok = true;
    {
        TfrmMain Main;
        Main.resize(1100, 900);
        Main.NewDocument();
        auto* Layout = dynamic_cast<TfrmLayout*>(Main.View());
        TDrawSite* Site = Layout->DrawSite1();
        auto* Block = new TLOCalendar(nullptr);
        InsertDrawObject(Site, Block, false, false);
        Block->SetLogBounds({200, 1300, 1900, 2400});
        auto* Rect = new TLORect(nullptr);
        InsertDrawObject(Site, Rect, false, false);
        Rect->SetLogBounds({300, 300, 1200, 900});
        TColorSpec Fill;
        Fill.SetColor(0x00C000);
        Rect->SetFillColor(&Fill);
        Rect->SetFillInside(true);
        Main.show();
        if (!QTest::qWaitForWindowExposed(&Main, 5000)) return 1;
        QTest::qWait(300);
        for (const char* Name : kLayoutGlyphNames)
            if (auto* B = Layout->findChild<QToolButton*>(Name); B && B->isVisible()) {
                const QPoint P = B->mapTo(&Main, QPoint(0, 0));
                std::printf("button %s %d %d %d %d\n", Name, P.x(), P.y(), B->width(), B->height());
            }
        Ok &= test::ShootWindow(&Main, Folder, "layout", 300);
    }
    {
        TfrmSheetPos D;
        Ok &= test::ShootWindow(&D, Folder, "sheetpos");
    }
    {
        TfrmSheetName D;
        Ok &= test::ShootWindow(&D, Folder, "sheetname");
    }
    {
        TfrmSheetDate D;
        Ok &= test::ShootWindow(&D, Folder, "sheetdate");
    }
    {
        TfrmPositionProperty D;
        Ok &= test::ShootWindow(&D, Folder, "position");
    }
    {
        TfrmGrid D;
        Ok &= test::ShootWindow(&D, Folder, "grid");
    }
    {
        TfrmAlign D;
        Ok &= test::ShootWindow(&D, Folder, "align");
    }
    {
        TfrmLocation D;
        Ok &= test::ShootWindow(&D, Folder, "location");
    }
    {
        TLabelData Doc(nullptr);
        TfrmField D;
        D.SetInfos(Doc.ProductInfo(), Doc.CreatorInfoJ(), Doc.CreatorInfoE());
        Ok &= test::ShootWindow(&D, Folder, "creator");
    }
    {
        if (!ProductDB().IsOpen()) ProductDB().Open();
        TLabelData Doc(nullptr);
        TfrmProduct D;
        D.SetProduct(Doc.ProductInfo());
        Ok &= test::ShootWindow(&D, Folder, "product");
    }
    {
        TfrmTemplate2 D;
        Ok &= test::ShootWindow(&D, Folder, "template");
    }
    DataModuleServices().Papers.FreePapers();
    std::printf("%s\n", Ok ? "DONE" : "FAILED");
    std::fflush(stdout);
    return Ok ? 0 : 1;
}
