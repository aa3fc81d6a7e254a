// Shows the browsers, pickers, wizard and choosers over the generated data folder (the program
// folder given) on the display it is given and saves each window as <folder>/<name>.png; prints
// "DONE" when all are written. It runs from a folder beside which "Images.res" lies, so the
// windows take their glyphs. Started by the browsers' screenshot test under Xvfb, with the
// scanner library's test backend and the test plug-ins' folder.
#include "calendar/FCalendarStyleBrowser.h"
#include "calendar/RegisterCalendar.h"
#include "calendar/ULOCalendar.h"
#include "document/RegisterDocument.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/UFaceInfo.h"
#include "document/ULabelData.h"
#include "document/objects/ULOBackImage.h"
#include "framework/UAppFrame.h"
#include "framework/UPluginHost.h"
#include "imaging/FPluginImport.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UColorSpec.h"
#include "papers/FTemplateBrowsers.h"
#include "papers/PapersRegistration.h"
#include "papers/UPaperInfo.h"
#include "tests/ui/windowshot.h"
#include "ui/FBackGround2.h"
#include "ui/FImageBrowser.h"
#include "ui/FImagePickers.h"
#include "ui/FWizard.h"
#include "ui/RegisterPropertyDialogs.h"
#include "ui/calendar/FCalStyleSelector.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <memory>

using namespace pemtrix;

// The scanner's windows (in a file of their own: their controls' declarations and the draw site's
// cannot meet in one file); false when one could not be shot.
bool ShootScannerWindows(const QString& Folder);

namespace {

QString Folder;
bool Ok = true;

// Thumbnails are loaded by the browser's worker and taken on idle passes.
// Also prints where the window's visible thumbnail browser lies: "browser <name> x y w h".
void Shoot(QWidget* W, const char* Name) {
    W->show();
    // The browser has no meta-object of its own: found by its type.
    for (QWidget* C : W->findChildren<QWidget*>())
        if (auto* B = dynamic_cast<TfrmImageBrowser*>(C); B && B->isVisible()) {
            const QRect R(B->mapTo(W, QPoint(0, 0)), B->size());
            std::printf("browser %s %d %d %d %d\n", Name, R.x(), R.y(), R.width(), R.height());
        }
    const bool Saved = test::ShootWindow(W, Folder, Name, 700);
    if (!Saved) std::printf("not saved: %s\n", Name);
    Ok &= Saved;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    // The scanner library's test backend, kept loaded to the end (what it holds stays reachable).
    const std::string SaneConfig = argv[4];
    std::ofstream(SaneConfig + "/dll.conf") << "test\n";
    ::setenv("SANE_CONFIG_DIR", SaneConfig.c_str(), 1);
    for (const char* File : {"libsane.so.1", "/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1"})
        ::dlopen(File, RTLD_NOW | RTLD_NODELETE);
    QApplication App(argc, argv);
    Folder = QString::fromLocal8Bit(argv[1]);
    const std::string Program = argv[2], Plugins = argv[3];
    RegisterImaging();
    RegisterDocument();
    RegisterCalendar();
    RegisterPapers();
    RegisterImageBrowser();
    RegisterBackgroundDesigner();
    RegisterPropertyDialogs();
    FrameSystemHooks().ExecutableFile = [Program] { return Program + "/pemtrix"; };
    FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>(); };
    auto Frame = std::make_unique<TAppFrame>();
    Frame->AssignStoredValues();
    Frame->Loaded();
    const std::string Photos = Program + "/Data/Photos/Months/";

    {
        // The folder browser over the month photos, as thumbnails and as a report.
        TfrmImageFileBrowser B(nullptr);
        B.setAttribute(Qt::WA_DeleteOnClose, false);
        B.resize(800, 600);
        B.edtPath()->setText(QString::fromStdString(Photos));
        B.ReadFolder();
        Shoot(&B, "browser_grid");
        B.cbViewReport()->setChecked(true);
        Shoot(&B, "browser_report");
        // The view is remembered for the next file browsers: they show thumbnails again.
        B.cbViewReport()->setChecked(false);
    }
    {
        TfrmOnePointBrowser B(nullptr);
        B.setAttribute(Qt::WA_DeleteOnClose, false);
        B.resize(640, 480);
        Shoot(&B, "onepoint");
    }
    {
        TfrmIllust2 D;
        D.SelectPage(TPictureDialog::pgCollection);
        D.OnePoint()->ShowGenre(1);
        Shoot(&D, "illust");
        D.SelectPage(TPictureDialog::pgFile);
        D.FileBrowser()->edtPath()->setText(QString::fromStdString(Photos));
        D.FileBrowser()->ReadFolder();
        Shoot(&D, "illust_file");
    }
    {
        TfrmCalendarPhoto D;
        D.SelectPage(TPictureDialog::pgCollection);
        Shoot(&D, "calendarphoto");
    }
    {
        TfrmBackground2 D;
        D.SelectPage(TPictureDialog::pgCollection);
        Shoot(&D, "background");
    }
    {
        TfrmSelectUserImage D;
        D.FileBrowser()->edtPath()->setText(QString::fromStdString(Photos));
        D.FileBrowser()->ReadFolder();
        Shoot(&D, "userimage");
    }
    {
        // The wizard's three pages, the first with the first calendar type chosen.
        TfrmWizBase W(nullptr, [] { return QDate(2026, 3, 15); });
        W.show();
        QTest::qWait(300);
        if (auto* Type = dynamic_cast<TfrmWizType*>(W.Page())) Type->Browser()->SetSelectedIndex(0);
        W.UpdateCommands();
        Shoot(&W, "wizard_type");
        W.show();
        W.NextCommand();
        W.UpdateCommands();
        Shoot(&W, "wizard_style");
        W.show();
        W.NextCommand();
        W.UpdateCommands();
        Shoot(&W, "wizard_photo");
    }
    {
        TLOCalendar Sample(nullptr);
        Sample.SetKind(ckCross);
        Sample.SetLogBounds({0, 0, 1800, 1000});
        TfrmCalStyleSelector Styles;
        Styles.SetCalendar(&Sample);
        Shoot(&Styles, "calendarstyle");
        TfrmCalendarBackSelector Backs;
        Backs.SetCalendar(&Sample);
        Shoot(&Backs, "calendarback");
    }
    {
        TfrmOpenFile D;
        D.Browser()->edtPath()->setText(QString::fromStdString(Program + "/Data/Wizard/A4"));
        D.Browser()->Rescan();
        Shoot(&D, "openfile");
    }
    {
        // The templates for the face of the CD templates' paper.
        TLabelData Doc(nullptr);
        Doc.LoadFromFile(Program + "/Data/Template/Cd/Season/Spring.qvt");
        TFaceInfo Face;
        GetFaceInfo(dynamic_cast<TPaperInfo*>(Doc.GetPaperInfo()), 0, Face);
        TfrmTemplate2 D;
        D.SetFaceFilter(Face);
        Shoot(&D, "template");
    }
    Ok &= ShootScannerWindows(Folder);
    {
        // The plug-in page alone, after the first test server handed over its picture.
        TInterfacePtr<IOCClientV1> Host(new TOCAppFrameClient);
        TPluginList Servers(CATID_ImageServer);
        Servers.ScanFolder(Plugins, Host.Get());
        TfrmPluginImprt P;
        P.resize(480, 360);
        P.SetServerList(&Servers);
        P.btnExecPlugin()->click();
        Shoot(&P, "pluginimport");
    }
    {
        // The background designer on a blue background object, given the dots first and shown again on
        // them.
        TDrawSite Site(nullptr);
        auto* Back = new TLOBackImage(&Site);
        Back->SetLogBounds(Rect(0, 0, 2000, 2000));
        Site.AddDrawObject(Back);
        TColorSpec Solid;
        Solid.SetColor(0xCC6633);
        Back->SetFillColor(&Solid);
        const std::string Dots = Program + "/Data/BackGrnd/Pattern/Dots/Dots02.jpg";
        PickerRunner() = [&Dots](QDialog& D) {
            auto& B = dynamic_cast<TfrmBackground2&>(D);
            B.show();
            QApplication::processEvents();
            B.Backs()->SelectFile(Dots);
            B.Accept();
            return D.result();
        };
        bool Handled = false;
        DesignerList().Edit(Back, &Handled);
        PickerRunner() = [](QDialog& D) {
            Shoot(&D, "backgrounddesigner");
            D.reject();
            return D.result();
        };
        DesignerList().Edit(Back, &Handled);
        PickerRunner() = nullptr;
        if (!Handled) {
            std::printf("the background designer did not take the object\n");
            Ok = false;
        }
    }
    if (argc > 5) {
        // The type page over a catalogue folder of its own, whose second document is broken.
        Frame.reset();
        const std::string Broken = argv[5];
        FrameSystemHooks().ExecutableFile = [Broken] { return Broken + "/pemtrix"; };
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        TfrmWizBase W(nullptr, [] { return QDate(2026, 3, 15); });
        Shoot(&W, "wizard_broken");
    }
    std::printf("%s\n", Ok ? "DONE" : "FAILED");
    std::fflush(stdout);
    return Ok ? 0 : 1;
}
