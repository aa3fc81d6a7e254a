// Shows the sheet window, the paper dialogs, the settings dialog and the holiday update dialog on
// the display it is given and saves a screenshot of each window as <folder>/<name>.png. The paper
// editor's pages, the maintenance editors and the paper change question are shot while they run
// through their own commands. For the regions the test looks at it prints
// "region <shot> <name> x y w h" (window coordinates; screen coordinates for the menus, which are
// shot with the whole screen), and "DONE" when all are written. Arguments: the folder, and the
// program folder whose generated data the frame reads. It runs beside "Images.res", so the
// pictures of the dialogs are there.
#include "calendar/RegisterCalendar.h"
#include "calendar/UHolidays.h"
#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/ULabelData.h"
#include "document/objects/ULORect.h"
#include "framework/DMain.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UColorSpec.h"
#include "papers/PapersRegistration.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPapers.h"
#include "papers/UPapersServices.h"
#include "platform/base/Codec.h"
#include "tests/papers/PaperTestSupport.h"
#include "tests/ui/windowshot.h"
#include "ui/FEditPaper.h"
#include "ui/FEditPaperFaces.h"
#include "ui/FEnvironment.h"
#include "ui/FMain.h"
#include "ui/FPaperSelect.h"
#include "ui/FPaperSelectExFunc.h"
#include "ui/FSheet.h"
#include "ui/FUpdateDataInfo.h"
#include "ui/UPaperChange.h"
#include "ui/UPaperDialogs.h"

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

QString Folder;
bool Ok = true;

void Region(const char* Shot, const char* Name, QWidget* W, QWidget* Window) {
    const QPoint P = Window ? W->mapTo(Window, QPoint(0, 0)) : W->mapToGlobal(QPoint(0, 0));
    std::printf("region %s %s %d %d %d %d\n", Shot, Name, P.x(), P.y(), W->width(), W->height());
}

// Shows the window and waits until it is on the screen.
void Show(QWidget* W) {
    W->show();
    if (!QTest::qWaitForWindowExposed(W, 5000)) {
        std::printf("not shown: %s\n", W->windowTitle().toUtf8().constData());
        Ok = false;
    }
}

void Shoot(QWidget* W, const char* Name) {
    // A label whose accelerator leads nowhere shows its "&" as it is.
    for (QLabel* L : W->findChildren<QLabel*>())
        if (L->isVisibleTo(W) && !L->buddy() && L->textFormat() != Qt::RichText &&
            QString(L->text()).remove("&&").contains('&'))
            std::printf("ampersand %s %s\n", Name, L->text().toUtf8().constData());
    const bool Done = ShootWindow(W, Folder, Name, 300);
    if (!Done) std::printf("no shot of %s\n", Name);
    Ok &= Done;
}

// The whole screen while a popup menu shows.
void ShootMenu(QMenu* Menu, const QPoint& At, const char* Name) {
    Menu->popup(At);
    if (!QTest::qWaitForWindowExposed(Menu, 5000)) {
        std::printf("no menu %s\n", Name);
        Ok = false;
        return;
    }
    QTest::qWait(300);
    Region(Name, "menu", Menu, nullptr);
    Ok &= Menu->screen()->grabWindow(0).save(Folder + "/" + Name + ".png");
    Menu->hide();
}

// The dialogs run through the modal hook take their steps from here, in order.
std::deque<std::function<int(QDialog*)>> Steps;

// A step that shoots the dialog, then clicks one of its buttons and gives the dialog's result.
std::function<int(QDialog*)> ShootAndClick(const char* Name, const char* ButtonName,
                                           std::function<void(QDialog*)> Before = {}) {
    return [=](QDialog* D) {
        if (Before) Before(D);
        if (Name) Shoot(D, Name);
        D->setResult(0);
        if (QPushButton* B = D->findChild<QPushButton*>(ButtonName))
            B->click();
        else {
            std::printf("no button %s in %s\n", ButtonName, Name ? Name : "a page");
            Ok = false;
        }
        return D->result();
    };
}

// The papers of the library: a grid of 10 labels, a CD paper of free round faces and two papers
// of the user, one of them with a purpose the purpose list lacks.
void FillLibrary(TPapersV2* Lib) {
    auto Ten = MatrixPaper("ラベル10面", 2100, 2970, {140, 215, 860, 508, 100, 0, 2, 5});
    Ten->SetGroupName("ラベル");
    Ten->SetReadOnly(true);
    Lib->StorePaper(Ten.get());
    auto Cd = FreePaper(
        "CDラベル2面", 2100, 2970,
        {{{450, 150, 1650, 1350}, fsDoughnut, 0, ""}, {{450, 1550, 1650, 2750}, fsDoughnut, 0, ""}});
    Cd->SetGroupName("CDラベル");
    Cd->SetReadOnly(true);
    Lib->StorePaper(Cd.get());
    auto Four = MatrixPaper("ユーザー用紙1", 2100, 2970, {100, 100, 900, 1300, 100, 100, 2, 2});
    Four->SetGroupName("ラベル");
    Four->FacePurpose = "XYZ";
    Lib->StorePaper(Four.get());
    auto Free = FreePaper("ユーザー用紙2", 2100, 2970,
                          {{{200, 200, 1900, 1200}, fsRect, 0, ""},
                           {{200, 1400, 1000, 2700}, fsRect, 0, ""},
                           {{1100, 1400, 1900, 2700}, fsRect, 0, ""}});
    Free->SetGroupName("ラベル");
    Lib->StorePaper(Free.get());
    TExPaperInfo Ex(nullptr);
    Ex.SetPaperName("ラベル10面");
    Ex.Company = "山田紙工";
    Ex.Purpose = "宛名";
    Lib->SetExtraPaperInfo("ExtraInfos", &Ex);
}

// A red rectangle on one face of the document.
void PutObject(TLabelData* Doc, int Face) {
    auto* R = new TLORect(nullptr);
    R->SetLeft(40);
    R->SetTop(40);
    R->SetWidth(600);
    R->SetHeight(300);
    TColorSpec Fill;
    Fill.SetColor(0x0000FF);
    R->SetFillColor(&Fill);
    R->SetFillInside(true);
    TDOList List;
    List.Add(R);
    Doc->SaveLabelObjects(Face, List);
    List.FreeAll();
}

void ShootPaperSelection() {
    TfrmPaperSelect D(nullptr, ApplicationPapers());
    D.SetPaper(ApplicationPapers()->GetPaper(ApplicationPapers()->IndexOfPaper("ラベル10面")));
    Shoot(&D, "select");
    QWidget* Preview = D.Preview();
    Region("select", "preview", Preview, &D);
    Region("select", "list", D.List(), &D);
    if (auto* Genres = D.findChild<QListWidget*>()) Region("select", "genres", Genres, &D);
    // The search genre with its frame, after a search in half-width katakana.
    D.SelectGenre(0, true);
    D.Search("ﾗﾍﾞﾙ");
    Shoot(&D, "selectsearch");
    if (auto* Frame = D.findChild<QGroupBox*>("frameSearchPaper")) Region("selectsearch", "frame", Frame, &D);
    Region("selectsearch", "list", D.List(), &D);
    D.SetPaper(ApplicationPapers()->GetPaper(ApplicationPapers()->IndexOfPaper("ラベル10面")));
    // The maintenance menu over the dialog.
    Show(&D);
    QPushButton* More = D.ExFunc()->MenuButton();
    ShootMenu(D.ExFunc()->Menu(), More->mapToGlobal(More->rect().topRight()), "exfunc");
    D.hide();

    // The maintenance editors, each from its command.
    TframePaperSelectExFunc* Ex = D.ExFunc();
    Steps = {ShootAndClick("updateinfo", "btnCancel")};
    Ex->UpdateInfo();
    Steps = {ShootAndClick("editgroup", "btnCancel")};
    Ex->EditGroup();
    Steps = {ShootAndClick("editmaker", "btnCancel")};
    Ex->EditMaker();
    // The purpose editor's check button has no name of its own; it is found by its caption.
    Steps = {ShootAndClick("editpurpose", "btnCancel", [](QDialog* P) {
        Steps.push_front(ShootAndClick("checkpurpose", "btnClose", [](QDialog* C) {
            static_cast<TfrmCheckPurpose*>(C)->Check();
            Show(C);
            Region("checkpurpose", "progress", C->findChild<QProgressBar*>(), C);
            Region("checkpurpose", "memo", static_cast<TfrmCheckPurpose*>(C)->Memo(), C);
        }));
        for (QPushButton* B : P->findChildren<QPushButton*>())
            if (B->text() == QString::fromUtf8("用途IDチェック")) B->click();
    })};
    Ex->EditPurpose();
    Steps = {ShootAndClick("paperorder", "btnCancel")};
    Ex->ChangeOrder();

    // The paper editor over the grid paper: the first page, the layout page, the grid page.
    D.SetPaper(ApplicationPapers()->GetPaper(ApplicationPapers()->IndexOfPaper("ユーザー用紙1")));
    Steps = {ShootAndClick("wizard1", "btnNext",
                           [](QDialog* P) {
                               auto* Page = static_cast<TfrmEditPaper10*>(P);
                               Show(Page);
                               Region("wizard1", "preview", Page->Preview(), Page);
                           }),
             ShootAndClick("wizard2", "btnNext",
                           [](QDialog* P) {
                               auto* Page = static_cast<TfrmEditPaper20*>(P);
                               Page->MatrixRadio()->setChecked(true);
                               Show(Page);
                               Region("wizard2", "matrix", Page->MatrixButton(), Page);
                               Region("wizard2", "free", Page->FreeButton(), Page);
                           }),
             ShootAndClick("wizardgrid", "btnCancel", [](QDialog* P) {
                 auto* Page = static_cast<TfrmEditPaper30*>(P);
                 Show(Page);
                 Region("wizardgrid", "site", Page->Site(), Page);
             })};
    D.EditPaper(false);
    // Over the free paper: its faces page.
    D.SetPaper(ApplicationPapers()->GetPaper(ApplicationPapers()->IndexOfPaper("ユーザー用紙2")));
    Steps = {ShootAndClick(nullptr, "btnNext"), ShootAndClick(nullptr, "btnNext"),
             ShootAndClick("wizardfree", "btnCancel", [](QDialog* P) {
                 auto* Page = static_cast<TfrmEditPaper40*>(P);
                 Show(Page);
                 Region("wizardfree", "site", Page->Site(), Page);
             })};
    D.EditPaper(false);
    // A new paper outside the advanced mode: no system flag, no purpose.
    TfrmMain::AdvancedPaperMode = false;
    D.SetPaper(ApplicationPapers()->GetPaper(ApplicationPapers()->IndexOfPaper("ラベル10面")));
    Steps = {ShootAndClick("wizard1new", "btnCancel", [](QDialog* P) {
        auto* Page = static_cast<TfrmEditPaper10*>(P);
        Show(Page);
        Region("wizard1new", "preview", Page->Preview(), Page);
    })};
    D.EditPaper(true);
    TfrmMain::AdvancedPaperMode = true;
}

// The sheet window in the main window with its sheet menu and face menu, then the paper change
// with its question.
void ShootSheetAndPaperChange() {
    TfrmMain Main;
    Main.resize(1000, 760);
    Main.NewDocument();
    TLabelData* Doc = Main.Document();
    Doc->SetPaperInfo(ApplicationPapers()->GetPaper(ApplicationPapers()->IndexOfPaper("ラベル10面")));
    Doc->SetSeparatelyDesign(true);
    for (int Face : {0, 3, 9}) PutObject(Doc, Face);
    Doc->SetCurrentLabelNo(3);
    Show(&Main);
    Main.actSheetExecute();
    auto* Sheet = dynamic_cast<TfrmSheet*>(Main.View());
    if (!Sheet) {
        std::printf("no sheet window\n");
        Ok = false;
        return;
    }
    Shoot(&Main, "sheet");
    QWidget* Site = Sheet->Site();
    Region("sheet", "site", Site, &Main);
    Region("sheet", "view", Sheet->findChild<QScrollArea*>()->viewport(), &Main);
    Show(&Main);
    QTest::qWait(200);
    if (auto* Button = Sheet->findChild<QToolButton*>("btnSheet"))
        ShootMenu(Button->menu(), Button->mapToGlobal(Button->rect().bottomLeft()), "sheetmenu");
    // Over face 0, which holds an object.
    const QPoint OverFace0 = Site->mapToGlobal(QPoint(Site->width() / 4, Site->height() * 3 / 20));
    QCursor::setPos(OverFace0);
    ShootMenu(Sheet->FacePopup(), OverFace0, "facemenu");
    Main.hide();
    // The four-face paper leaves faces with objects behind: the question comes, No keeps the
    // dialog open, Cancel ends it.
    Steps = {ShootAndClick(nullptr, "btnCancel", [](QDialog* P) {
        auto* D = static_cast<TfrmPaperSelect*>(P);
        D->SetPaper(ApplicationPapers()->GetPaper(ApplicationPapers()->IndexOfPaper("ユーザー用紙1")));
        Show(D);
        bool Asked = false;
        QTimer::singleShot(200, [&Asked] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!Box) return;
            Asked = true;
            // Shot as it stands: hiding it would end its run.
            if (!QTest::qWaitForWindowExposed(Box, 5000) ||
                !Box->screen()->grabWindow(Box->winId()).save(Folder + "/question.png"))
                Ok = false;
            for (QAbstractButton* B : Box->buttons())
                if (Box->buttonRole(B) == QMessageBox::NoRole) B->click();
        });
        D->Button("btnOK")->click();
        if (!Asked) {
            std::printf("no question\n");
            Ok = false;
        }
        D->hide();
    })};
    ChangeDocumentPaper(&Main);
}

void ShootSettingsAndUpdate(const QString& Scratch) {
    {
        TfrmEnvironment D;
        D.SetStartTab(false);
        Shoot(&D, "settings");
        D.SetStartTab(true);
        Shoot(&D, "settings_internet");
        D.Tabs()->setCurrentIndex(2);
        Shoot(&D, "settings_cache");
    }
    {
        const std::string Table = (Scratch + "/Holiday.tbl").toStdString();
        std::ofstream(Table, std::ios::binary) << Utf8ToCp932(
            ";7,2002/12/01\r\n[HolidayName]\r\n1,元日\r\n\r\n[HolidayDef]\r\n1990-2150;1;1;1\r\n");
        THolidays Live;
        Live.LoadFromFile(Table);
        TfrmUpdateDataInfo D(nullptr, Table, &Live);
        Shoot(&D, "updatedata");
        TfrmURLEdit U(nullptr);
        U.SetURL("http://localhost/holiday.tup");
        Shoot(&U, "urledit");
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    if (argc < 3) return 2;
    Folder = QString::fromLocal8Bit(argv[1]);
    const std::string ProgramFolder = argv[2];
    FrameSystemHooks().ExecutableFile = [ProgramFolder] { return ProgramFolder + "/pemtrix"; };
    FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>(); };
    RegisterImaging();
    RegisterDocument();
    RegisterCalendar();
    RegisterPapers();
    RegisterPapersServices();
    RegisterEditorServices();
    TAppFrame Frame;
    Frame.AssignStoredValues();
    Frame.Loaded();
    DataModuleServices().Papers.CreatePapers();
    FillLibrary(ApplicationPapers());
    TfrmMain::AdvancedPaperMode = true;
    TPaperDialogHooks::RunModal() = [](QDialog* D) {
        if (Steps.empty()) {
            std::printf("no step for %s\n", D->windowTitle().toUtf8().constData());
            Ok = false;
            return int(QDialog::Rejected);
        }
        auto Step = Steps.front();
        Steps.pop_front();
        return Step(D);
    };
    ShootPaperSelection();
    ShootSheetAndPaperChange();
    ShootSettingsAndUpdate(Folder);
    TPaperDialogHooks::Reset();
    DataModuleServices().Papers.FreePapers();
    std::printf("%s\n", Ok ? "DONE" : "FAILED");
    std::fflush(stdout);
    return Ok ? 0 : 1;
}
