// The layout editor's clipboard across processes on a display of the test's own: a calendar
// block, a photo and a text copied in one process paste in another (the block without its
// connection), the copier offers its private target to xclip, a PNG and a text that xclip serves
// paste as a picture and a text, and junk under the private target is refused quietly and
// creates nothing. Each side runs in a child process of this program with a home of its own.
#include "calendar/RegisterCalendar.h"
#include "calendar/ULOCalendar.h"
#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/UDrawSiteAction.h"
#include "document/ULOCreator.h"
#include "document/ULabelData.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOText.h"
#include "framework/DMain.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImageData.h"
#include "imaging/UPictureEX.h"
#include "papers/PapersRegistration.h"
#include "papers/UPapersServices.h"
#include "platform/graphics/Bitmap.h"
#include "tests/xvfbchildren.h"
#include "ui/FLayout.h"
#include "ui/FMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// A 6 x 4 picture: red on the left half, blue on the right.
QImage Picture() {
    // Columns 0 to 2 are red and 3 to 5 blue, so the opposite corners (0, 0) and (5, 3) are enough
    // to tell that the picture arrived whole and the right way round.
    QImage I(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) I.setPixel(x, y, x < 3 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return I;
}

// Loads the objects of the current label into a list of its own and joins their class names with
// spaces, as in "TLOCalendar TLOImage TLOText". A page without objects gives an empty string,
// which the child prints as "[]".
std::string ClassesOf(TLabelData& Doc) {
    TDOList List;
    Doc.LoadLabelObjects(Doc.CurrentLabelNo(), List, true);
    std::string Out;
    for (TDrawObject* O : List.Vector()) Out += (Out.empty() ? "" : " ") + O->ClassName();
    // The loaded objects belong to this function, which frees them once their names are in the
    // result.
    List.FreeAll();
    return Out;
}

// ---- the children --------------------------------------------------------------------------------

struct TLayoutChild {
    TLayoutChild() {
        // The static initialiser registers the classes once per process, before the frame, the
        // papers and the main window are set up.
        static const bool Registered = [] {
            RegisterImaging();
            RegisterDocument();
            RegisterCalendar();
            RegisterPapers();
            RegisterPapersServices();
            return true;
        }();
        (void)Registered;
        Frame.AssignStoredValues();
        Frame.Loaded();
        // Answers every message box with OK at once, as nobody sits at the child's display to
        // close one.
        Frame.OnMessageBox = [](const std::string&, const std::vector<TBitBtnKind>&, int, int) {
            return mrOk;
        };
        DataModuleServices().Papers.CreatePapers();
        Main = std::make_unique<TfrmMain>();
        Main->resize(900, 700);
        Main->NewDocument();
        Main->show();
        Layout = dynamic_cast<TfrmLayout*>(Main->View());
        Site = Layout->DrawSite1();
        // The condition never holds, so this simply runs the event loop for the full 300 ms and
        // lets the window settle.
        SpinUntil(300, [] { return false; });
    }
    ~TLayoutChild() {
        // Takes down the main window before the papers, the reverse of the order in which the
        // constructor made them.
        Main.reset();
        DataModuleServices().Papers.FreePapers();
    }
    // Sets the bounds after the insert so that they have the last word on the position. A failed
    // assertion leaves only this function, not the calling test.
    template <class T> void Place(T* O, const TRect& R) {
        ASSERT_TRUE(InsertDrawObject(Site, O, false, false));
        O->SetLogBounds(R);
    }
    void Run(const char* Name) {
        auto* A = dynamic_cast<TDrawSiteActionBase*>(Layout->Action(Name));
        ASSERT_NE(A, nullptr) << Name;
        // Refreshes the enabled state first, because triggering a disabled QAction does nothing.
        // The assertion below then reports it instead of letting the child go on without the
        // command.
        A->UpdateAction();
        ASSERT_TRUE(A->isEnabled()) << Name;
        A->trigger();
    }
    void Save(const std::string& File) {
        // Moves the editor's objects into the document first, so that the file holds what the site
        // shows.
        Main->StoreLayoutView();
        Main->Document()->SaveToFile(File);
    }
    TAppFrame Frame;
    std::unique_ptr<TfrmMain> Main;
    TfrmLayout* Layout = nullptr;
    TDrawSite* Site = nullptr;
};

// The child's side of the display tests. The parent starts this program again with the role in the
// environment: "copy" fills the clipboard and every other role pastes. In an ordinary run the role
// is missing and the test is skipped.
TEST(LayoutChild, Run) {
    const char* Role = std::getenv("PEMTRIX_LAYOUT_CHILD");
    if (!Role) GTEST_SKIP() << "run by the display tests";
    // Read after the skip, since a std::string cannot be built from a null pointer: whoever sets
    // the role must set the directory too.
    const std::string Dir = std::getenv("PEMTRIX_LAYOUT_DIR");
    const std::string Name = Role;
    TLayoutChild C;
    if (Name == "copy") {
        auto* Block = new TLOCalendar(nullptr);
        C.Place(Block, TRect{200, 1300, 1900, 2400});
        // A number other than 0, so that the pasted block's 0 shows the connection was dropped.
        Block->SetConnectNo(2);
        auto* Photo = new TLOImage(nullptr);
        TBitmap Bitmap;
        Bitmap.AssignImage(Picture());
        Photo->ImageData()->Picture()->SetGraphic(&Bitmap);
        C.Place(Photo, TRect{200, 200, 800, 600});
        auto* Text = new TLOText(nullptr);
        C.Place(Text, TRect{1000, 200, 1600, 300});
        Text->Text()->SetText("暦の文字");
        C.Site->SelectAll(true);
        C.Run("DSACopy1");
        C.Save(Dir + "/copied.qvd");
        std::printf("ready\n");
        // Output to a pipe is buffered; without the flush the parent would not see "ready" while
        // this process stays alive. The file is saved before that, so it is complete when the
        // parent goes on.
        std::fflush(stdout);
        // The clipboard is served from here until the other side is done.
        SpinUntil(30000, [&] { return QFile::exists(QString::fromStdString(Dir + "/done")); });
        return;
    }
    // The pasting side waits for the type the parent names, pastes and saves.
    const QString Type = QString::fromUtf8(std::getenv("PEMTRIX_LAYOUT_TYPE"));
    SpinUntil(10000, [&] {
        const QMimeData* D = QApplication::clipboard()->mimeData();
        return D && D->hasFormat(Type);
    });
    // SpinUntil also returns when its time is up, so the format is checked once more before the
    // paste.
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(Type)) << "nothing on the clipboard";
    C.Run("DSACalendarPaste1");
    C.Save(Dir + "/" + Name + ".qvd");
    std::printf("objects: [%s]\n", ClassesOf(*C.Main->Document()).c_str());
}

// ---- the parent ----------------------------------------------------------------------------------

class LayoutDisplay : public ::testing::Test {
protected:
    // The parent loads the saved documents itself and therefore needs the object classes
    // registered in its own process as well.
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
        RegisterCalendar();
        RegisterPapers();
    }
    void SetUp() override {
        // Keeps a child from starting children of its own.
        if (std::getenv("PEMTRIX_LAYOUT_CHILD")) GTEST_SKIP();
        std::string Why;
        ASSERT_TRUE(Children.Start(&Why)) << Why;
        Dir = Children.Dir;
        Children.Env.insert("PEMTRIX_LAYOUT_DIR", Dir);
        Frame.AssignStoredValues();
        Frame.Loaded();
        Private = QString::fromStdString(ExpandMacros("$(AppName)"));
    }
    // Runs a pasting child that waits for Type and answers what it printed.
    QString Paste(const char* Role, const QString& Type) {
        QProcessEnvironment E;
        E.insert("PEMTRIX_LAYOUT_TYPE", Type);
        QProcess P;
        Children.Run(P, Role, E);
        // Longer than the child's own wait of 10 s for the clipboard, so a child that finds
        // nothing there can still report it.
        EXPECT_TRUE(P.waitForFinished(60000)) << Role;
        const QString Out = QString::fromUtf8(P.readAll());
        EXPECT_EQ(P.exitCode(), 0) << Role << ":\n" << Out.toStdString();
        return Out;
    }
    // Serves File under Type on the clipboard with xclip until the process is ended.
    void Serve(QProcess& Clip, const QString& Type, const QString& File) {
        Clip.setProcessEnvironment(Children.Env);
        // With -quiet xclip stays in the foreground, so the process held here is the one that
        // serves the selection, and Stop ends the serving.
        Clip.start("xclip", {"-quiet", "-selection", "clipboard", "-t", Type, "-i", File});
        ASSERT_TRUE(Clip.waitForStarted(10000));
    }
    static void Stop(QProcess& P) {
        P.kill();
        P.waitForFinished(5000);
    }
    TDisplayChildren Children{"PEMTRIX_LAYOUT_CHILD", "LayoutChild.*"};
    QString Dir, Private;
    TAppFrame Frame;
};

TEST_F(LayoutDisplay, ObjectsCopiedInOneProcessPasteInAnother) {
    QProcess Copier;
    Children.Run(Copier, "copy");
    ASSERT_TRUE(TDisplayChildren::WaitForOutput(Copier, "ready")) << Copier.readAll().toStdString();
    // The copier offers its private target to other programs.
    QProcess Targets;
    Targets.setProcessEnvironment(Children.Env);
    // TARGETS asks the selection's owner for the formats it offers. They come one to a line, so
    // the private name has to match a whole line.
    Targets.start("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    ASSERT_TRUE(Targets.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(Targets.readAllStandardOutput()).split('\n').contains(Private))
        << "no target " << Private.toStdString();

    const QString Out = Paste("paste", Private);
    // Creating this file lets the copier finish. It must come after the paste, because an X
    // selection is handed over by its living owner and would be gone with it.
    QFile(Dir + "/done").open(QIODevice::WriteOnly);
    TDisplayChildren::Finish(Copier, "copy");
    EXPECT_TRUE(Out.contains("objects: [TLOCalendar TLOImage TLOText]")) << Out.toStdString();

    // Object for object, the pasted ones are the copied ones; the block lost its connection.
    TLabelData A(nullptr), B(nullptr);
    A.LoadFromFile((Dir + "/copied.qvd").toStdString());
    B.LoadFromFile((Dir + "/paste.qvd").toStdString());
    TDOList From, To;
    A.LoadLabelObjects(A.CurrentLabelNo(), From, true);
    B.LoadLabelObjects(B.CurrentLabelNo(), To, true);
    // Asserted because the loop and the casts below index the lists: 0 is the calendar block, 1
    // the picture and 2 the text.
    ASSERT_EQ(From.Count(), 3);
    ASSERT_EQ(To.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(From.Items(i)->ClassName());
        EXPECT_EQ(To.Items(i)->ClassName(), From.Items(i)->ClassName());
        TRect RA, RB;
        GetDOInterface<IDOEncloseBounds>(From.Items(i))->GetLogBounds(RA);
        GetDOInterface<IDOEncloseBounds>(To.Items(i))->GetLogBounds(RB);
        EXPECT_EQ(RB, RA);
    }
    EXPECT_EQ(static_cast<TLOCalendar*>(From.Items(0))->ConnectNo(), 2);
    EXPECT_EQ(static_cast<TLOCalendar*>(To.Items(0))->ConnectNo(), 0);
    ASSERT_EQ(static_cast<TLOText*>(To.Items(2))->Text()->Count(), 1);
    EXPECT_EQ(static_cast<TLOText*>(To.Items(2))->Text()->Strings(0), "暦の文字");
    const QImage Pixels = static_cast<TLOImage*>(To.Items(1))->ImageData()->Picture()->Graphic()->ToImage();
    ASSERT_EQ(Pixels.size(), QSize(6, 4));
    EXPECT_EQ(QColor(Pixels.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(Pixels.pixel(5, 3)), QColor(0, 0, 255));
    From.FreeAll();
    To.FreeAll();
}

TEST_F(LayoutDisplay, WhatXclipServesPastesAndJunkCreatesNothing) {
    ASSERT_TRUE(Picture().save(Dir + "/picture.png"));
    QFile Text(Dir + "/text.txt");
    ASSERT_TRUE(Text.open(QIODevice::WriteOnly));
    Text.write("暦の文字");
    Text.close();
    QFile Junk(Dir + "/junk.bin");
    ASSERT_TRUE(Junk.open(QIODevice::WriteOnly));
    // The length is passed explicitly because the data contains zero bytes, at the first of which
    // a plain C string would end.
    Junk.write(QByteArray("\x01\x00\x00\x00TPF0\x07TLORect\x05Rect1\xff\xff", 23));
    Junk.close();
    struct Case {
        const char* Role;
        QString Type, File, Objects;
    } Cases[] = {{"png", "image/png", Dir + "/picture.png", "[TLOImage]"},
                 {"text", "UTF8_STRING", Dir + "/text.txt", "[TLOText]"},
                 {"junk", Private, Dir + "/junk.bin", "[]"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Role);
        QProcess Clip;
        Serve(Clip, C.Type, C.File);
        // xclip offers the text under the X target UTF8_STRING, which Qt presents as text/plain,
        // so the child has to wait for that name. The other types are the same on both sides.
        const QString Out = Paste(C.Role, C.Type == "UTF8_STRING" ? "text/plain" : C.Type);
        Stop(Clip);
        EXPECT_TRUE(Out.contains("objects: " + C.Objects)) << Out.toStdString();
    }
}

} // namespace
