// The sheet window on a display of the test's own: a face copied in one process pastes in
// another, a malformed block that xclip puts on the clipboard stores nothing, and a screenshot of
// the window shows the faces, the current face's blue frame and the objects (kept as a smoke
// check). Each side runs in a child process of this program.
#include "ui/FSheet.h"

#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/objects/ULORect.h"
#include "framework/UAppFrame.h"
#include "imaging/UColorSpec.h"
#include "tests/papers/PaperTestSupport.h"
#include "tests/xvfbchildren.h"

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

// ---- the children --------------------------------------------------------------------------------

struct TSheetChild {
    // The child has nobody to click a button, so message boxes are answered with mrYes. The paper
    // classes are registered before the paper is built.
    TSheetChild() {
        RegisterPaperClasses();
        Frame.AssignStoredValues();
        Frame.Loaded();
        Frame.OnMessageBox = [](const std::string&, const std::vector<TBitBtnKind>&, int, int) {
            return mrYes;
        };
        // Three faces of 1000 by 500 in one row, with gaps of 50 and 100 between them: 100 to
        // 1100, 1150 to 2150 and 2250 to 3250.
        auto Paper = FreePaper("three", 3400, 800,
                               {{{100, 100, 1100, 600}, fsRect, 0, ""},
                                {{1150, 100, 2150, 600}, fsRect, 0, ""},
                                {{2250, 100, 3250, 600}, fsRect, 0, ""}});
        Doc.SetPaperInfo(Paper.get());
        Doc.SetSeparatelyDesign(true);
        Window.resize(640, 360);
        Sheet = new TfrmSheet(nullptr, &Window);
        Sheet->resize(640, 360);
        Window.show();
    }
    // Stores one filled rectangle on Face by way of a temporary list. FreeAll has to come after
    // SaveLabelObjects, which reads the list.
    void Put(int Face) {
        auto* R = new TLORect(nullptr);
        R->SetLeft(50);
        R->SetTop(50);
        R->SetWidth(400);
        R->SetHeight(300);
        TColorSpec Fill;
        // The low byte is red: the screenshot test looks for these objects as QColor(255, 0, 0).
        Fill.SetColor(0x0000FF);
        R->SetFillColor(&Fill);
        R->SetFillInside(true);
        TDOList List;
        List.Add(R);
        Doc.SaveLabelObjects(Face, List);
        List.FreeAll();
    }
    // Loads Face into a fresh list, so the result is what the document holds and not what the
    // window shows. The count is taken before FreeAll.
    int CountOf(int Face) {
        TDOList List;
        Doc.LoadLabelObjects(Face, List, false);
        const int N = List.Count();
        List.FreeAll();
        return N;
    }
    // Members are destroyed in reverse order, so Window goes before Doc, and Doc before Frame.
    TAppFrame Frame;
    TLabelData Doc{nullptr};
    QWidget Window;
    TfrmSheet* Sheet = nullptr;
};

// One test plays all the child roles. The parent picks it with the filter SheetChild.* and names
// the role in the environment; in an ordinary run the variable is unset and the test is skipped.
TEST(SheetChild, Run) {
    const char* Role = std::getenv("PEMTRIX_SHEET_CHILD");
    if (!Role) GTEST_SKIP() << "run by the display tests";
    const std::string Dir = std::getenv("PEMTRIX_SHEET_DIR");
    TSheetChild C;
    const std::string Name = Role;
    if (Name == "copy") {
        C.Put(0);
        C.Sheet->ShowDocument(&C.Doc);
        C.Doc.SetCurrentLabelNo(0);
        C.Sheet->Copy();
        std::printf("ready\n");
        // Standard output is a pipe here and would be buffered; without the flush the parent could
        // wait for "ready" while this child waits for the parent.
        std::fflush(stdout);
        // The clipboard is served from here until the other side is done.
        SpinUntil(30000, [&] { return QFile::exists(QString::fromStdString(Dir + "/done")); });
    } else if (Name == "paste" || Name == "paste-bad") {
        C.Sheet->ShowDocument(&C.Doc);
        // Nothing was put on face 1, so its count after the paste is exactly what the paste
        // stored.
        C.Doc.SetCurrentLabelNo(1);
        const QString Type = QString::fromStdString(TfrmSheet::ClipboardType());
        SpinUntil(10000, [&] {
            const QMimeData* D = QApplication::clipboard()->mimeData();
            return D && D->hasFormat(Type);
        });
        // Without this check "paste-bad" would also pass when no block ever arrived, since it
        // expects a count of 0.
        ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(Type)) << "no face on the clipboard";
        C.Sheet->Paste();
        EXPECT_EQ(C.CountOf(1), Name == "paste" ? 1 : 0);
    } else if (Name == "shot") {
        C.Put(0);
        C.Put(2);
        C.Doc.SetCurrentLabelNo(2);
        C.Sheet->ShowDocument(&C.Doc);
        // The condition is never true, so this waits the full 500 ms before the window is grabbed.
        SpinUntil(500, [] { return false; });
        ASSERT_TRUE(C.Window.grab().save(QString::fromStdString(Dir + "/sheet.png")));
    }
}

// ---- the parent ----------------------------------------------------------------------------------

class SheetDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // Children run this same program; the guard keeps one from starting a display of its own.
        if (std::getenv("PEMTRIX_SHEET_CHILD")) GTEST_SKIP();
        std::string Why;
        ASSERT_TRUE(Children.Start(&Why)) << Why;
        Dir = Children.Dir;
        // Added before Env is copied, so xclip, which is started with Env, gets the same
        // environment as the children.
        Children.Env.insert("PEMTRIX_SHEET_DIR", Dir);
        Env = Children.Env;
    }
    void Start(QProcess& P, const char* Role) { Children.Run(P, Role); }
    void Finish(QProcess& P, const char* Role) { TDisplayChildren::Finish(P, Role); }
    TDisplayChildren Children{"PEMTRIX_SHEET_CHILD", "SheetChild.*"};
    QString Dir;
    QProcessEnvironment Env;
};

TEST_F(SheetDisplay, AFaceCopiedInOneProcessPastesInAnother) {
    QProcess Copier, Paster;
    Start(Copier, "copy");
    ASSERT_TRUE(TDisplayChildren::WaitForOutput(Copier, "ready")) << Copier.readAll().toStdString();
    Start(Paster, "paste");
    Finish(Paster, "paste");
    // An empty file is the signal the copier polls for. It is made after the paster has finished,
    // because the clipboard's content goes when its owner exits.
    QFile(Dir + "/done").open(QIODevice::WriteOnly);
    Finish(Copier, "copy");
}

TEST_F(SheetDisplay, AMalformedBlockFromXclipStoresNothing) {
    // The type the program's clipboard block goes under, with a block whose first name is no size.
    TAppFrame Frame;
    Frame.AssignStoredValues();
    Frame.Loaded();
    QFile Bad(Dir + "/bad.bin");
    ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
    // The length is given because the block contains zero bytes; measured as a C string it would
    // end after its first byte.
    Bad.write(QByteArray("\x01\x00\x00\x00TPF0\x07TLORect\x05Rect1\x00\x00", 23));
    Bad.close();
    QProcess Clip;
    Clip.setProcessEnvironment(Env);
    // With -quiet xclip stays in the foreground, so the process killed below is the one that holds
    // the clipboard.
    Clip.start("xclip", {"-quiet", "-selection", "clipboard", "-t",
                         QString::fromStdString(TfrmSheet::ClipboardType()), "-i", Dir + "/bad.bin"});
    // A started xclip may not own the clipboard yet; the paster's own wait of up to 10 seconds
    // covers that gap.
    ASSERT_TRUE(Clip.waitForStarted(10000));
    QProcess Paster;
    Start(Paster, "paste-bad");
    Finish(Paster, "paste-bad");
    Clip.kill();
    Clip.waitForFinished(5000);
}

TEST_F(SheetDisplay, AScreenshotShowsTheFaces) {
    QProcess Shot;
    Start(Shot, "shot");
    Finish(Shot, "shot");
    QImage Image(Dir + "/sheet.png");
    ASSERT_FALSE(Image.isNull());
    // Only exact colours count, so blended edge pixels are left out and the limits below are low.
    // The checks are EXPECTs, so the picture is still saved when a count falls short.
    int Blue = 0, Red = 0, Black = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const QColor C = Image.pixelColor(x, y);
            Blue += C == QColor(0, 0, 255);
            Red += C == QColor(255, 0, 0);
            Black += C == QColor(0, 0, 0);
        }
    EXPECT_GT(Blue, 50) << "the current face's frame";
    EXPECT_GT(Red, 200) << "the objects of faces 0 and 2";
    EXPECT_GT(Black, 50) << "the other faces' outlines";
    Image.save(QString::fromStdString(BinaryDir()) + "/tests/ui/sheet_window.png");
}

} // namespace
