// Screenshots of the program's new windows on an X server of the test's own (Xvfb, 96 dpi, 24
// bits, its own authority): the message boxes, the splash, the About box with its roll, the
// colour popup and the folder chooser. Each window is taken from the screen into
// <build>/screens/<name>.png for the developer to look at, and checked at a few pixels.
#include "framework/controls/FMessage.h"
#include "framework/controls/UColGrid.h"
#include "framework/controls/UCustomOpen.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UPictureEX.h"
#include "imaging/controls/FAbout.h"
#include "platform/controls/ControlTimer.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace pemtrix {
namespace {

// Xvfb on the first free display from a number of this process's own.
class TDisplay {
public:
    // Asks the server to end first, which lets it remove its own lock and socket, and kills it
    // only after 5 seconds. The second wait collects the killed process and returns at once if it
    // has already finished.
    ~TDisplay() {
        if (FServer.state() != QProcess::NotRunning) {
            FServer.terminate();
            if (!FServer.waitForFinished(5000)) FServer.kill();
            FServer.waitForFinished(5000);
        }
    }
    // Tries up to 20 display numbers and returns true once a server's socket exists, with DISPLAY
    // and XAUTHORITY set for this process. On failure it returns false with the reason in why,
    // which must not be null. Call it before QApplication is constructed.
    bool Start(const QString& dir, std::string* why) {
        const QString auth = dir + "/Xauthority";
        // Each 64-bit number is padded to 16 hex digits, so the cookie has 32 digits even when a
        // number starts with zeros.
        const QString cookie =
            QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0') +
            QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
        // Process 12345 starts at 500 + 345 = 845 and goes no further than 864. Numbers skipped as
        // taken also use up a try.
        for (int n = 500 + ::getpid() % 400, tries = 0; tries < 20; ++n, ++tries) {
            if (QFileInfo::exists(QString("/tmp/.X%1-lock").arg(n)) ||
                QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            // Starts a new authority file for each number, so no entry of an earlier try stays in
            // it.
            QFile::remove(auth);
            if (QProcess::execute("xauth", {"-q", "-f", auth, "add", QString(":%1").arg(n),
                                            "MIT-MAGIC-COOKIE-1", cookie}) != 0) {
                *why = "xauth failed";
                return false;
            }
            FServer.setProcessChannelMode(QProcess::MergedChannels);
            FServer.start("Xvfb", {QString(":%1").arg(n), "-auth", auth, "-nolisten", "tcp", "-dpi", "96",
                                   "-screen", "0", "1280x1024x24"});
            if (!FServer.waitForStarted(5000)) {
                *why = "Xvfb does not start";
                return false;
            }
            // Waits up to 100 times 100 ms for the socket, and stops early if the server exits,
            // for instance because another process took the number after the check above.
            for (int wait = 0; wait < 100 && FServer.state() == QProcess::Running; ++wait) {
                if (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n))) {
                    qputenv("DISPLAY", QString(":%1").arg(n).toUtf8());
                    qputenv("XAUTHORITY", auth.toUtf8());
                    return true;
                }
                QThread::msleep(100);
            }
            // FServer is used again for the next number, and a QProcess cannot be started while
            // its last process is still running.
            FServer.kill();
            FServer.waitForFinished(5000);
        }
        *why = "no free display";
        return false;
    }

private:
    QProcess FServer;
};

std::string ScreensDir() {
    const std::string dir = test::BinaryDir() + "/screens";
    std::filesystem::create_directories(dir);
    return dir;
}

// The window as the X server shows it, saved for viewing.
QImage Shot(QWidget& w, const char* name) {
    w.show();
    w.raise();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Exposure alone does not mean that everything is painted, so events are handled for at least
    // another 200 ms before the grab.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    // Window 0 is the whole screen, so the grab needs global coordinates and would include
    // anything lying over the window; that is why it was raised.
    const QPoint at = w.mapToGlobal(QPoint(0, 0));
    const QImage img = QGuiApplication::primaryScreen()
                           ->grabWindow(0, at.x(), at.y(), w.width(), w.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
    img.save(QString::fromStdString(ScreensDir() + "/" + name + ".png"));
    return img;
}

class Screens : public testing::Test {
protected:
    // Overwrites a copy left behind by an earlier run. If the build has no Images.res, nothing is
    // copied here and the MessageBoxes test reports it.
    static void SetUpTestSuite() {
        const std::string res = test::BinaryDir() + "/app/Images.res";
        if (std::filesystem::exists(res))
            std::filesystem::copy_file(res, ResourceBaseDir() + "Images.res",
                                       std::filesystem::copy_options::overwrite_existing);
        RegisterImaging();
    }
    static void TearDownTestSuite() { std::filesystem::remove(ResourceBaseDir() + "Images.res"); }
};

TEST_F(Screens, MessageBoxes) {
    // Under another Qt platform the grab would not come from the X server.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_TRUE(std::filesystem::exists(ResourceBaseDir() + "Images.res")) << "the generator's Images.res";
    struct Case {
        const char* name;
        std::vector<TBitBtnKind> kinds;
        const char* text;
    } cases[] = {
        {"message1", {bkOK}, "データの保存に失敗しました"},
        {"message2", {bkOK, bkCancel}, "選択したオブジェクトを削除しますか？"},
        {"message3", {bkYes, bkNo, bkCancel}, "ＣＤが見つかりません\r\nＣＤを正しくセットしてください。"}};
    for (const Case& c : cases) {
        TfrmMessage form;
        form.Label1()->SetCaption(c.text);
        // The second argument is the index of the last kind: 0, 1 and 2 for the three cases.
        form.SetupButtons(c.kinds, int(c.kinds.size()) - 1, 0, 1);
        EXPECT_FALSE(form.PlainLook()) << "the dialog pattern is there";
        const QImage img = Shot(form, c.name);
        EXPECT_EQ(img.pixelColor(200, 30), QColor(0xE6, 0xE6, 0xE6)) << c.name;  // the panel
        EXPECT_EQ(img.pixelColor(12 + 382 - 1, 100), QColor(0, 0, 0)) << c.name; // the shadow band
        EXPECT_EQ(img.pixelColor(100, 12 + 156 - 1), QColor(0, 0, 0)) << c.name;
        // The buttons: centred in one- and two-button boxes, in their places with three.
        int left = img.width(), right = 0;
        // Finds the outermost pixels in button colour on row 205. Their sum is twice the middle of
        // the buttons, so 410 means centred on x = 205: a span from 160 to 250 passes, and the
        // tolerance of 4 lets the middle be off by 2 pixels.
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, 205);
            if (p == ControlColor(clBtnFace)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (c.kinds.size() < 3)
            EXPECT_NEAR(left + right, 410, 4) << c.name;
        else
            EXPECT_EQ(form.BitBtn3()->Left(), 305);
    }
}

TEST_F(Screens, SplashAndAboutWithTheRoll) {
    TManualClock clock;
    TfrmAbout splash;
    QImage img = Shot(splash, "splash");
    EXPECT_GT(qBlue(img.pixel(10, 10)), qRed(img.pixel(10, 10))); // the splash sky
    TfrmAbout about;
    about.SetMode(2);
    about.Timer1()->Start(4000);
    about.show();
    // Advances by 19000 in all: the 4000 that Timer1 was started with and 15000 more. This has to
    // come before the shot, which should show the text already rolling.
    clock.Advance(4000 + 100 * 150);
    img = Shot(about, "about_roll");
    // White roll text somewhere in the roll's area, dark background around it.
    int white = 0;
    // Counts nearly white pixels in an area 357 wide and 251 high. Asking for more than 50 keeps
    // the check independent of the exact shapes and position of the text.
    for (int y = 18; y < 18 + 251; ++y)
        for (int x = 74; x < 74 + 357; ++x)
            white += qRed(img.pixel(x, y)) > 240 && qBlue(img.pixel(x, y)) > 240;
    EXPECT_GT(white, 50);
    EXPECT_LT(qGray(img.pixel(5, 290)), 80);
}

TEST_F(Screens, ColourPopup) {
    TfrmColorGrid popup;
    // A TColor holds blue in its high byte and red in its low one, so 0x7FFFFF is red FF, green
    // FF, blue 7F, the QColor expected below.
    popup.SetSelectedColor(0x7FFFFF);
    popup.move(100, 100);
    const QImage img = Shot(popup, "colour_popup");
    // Cell 18 must be the one holding the selected colour. Cell rectangles are relative to the
    // grid, so their corners are mapped to the popup before pixels are read from its picture.
    const TRect sel = popup.ColGrid()->Layout().Cells[18];
    const QPoint at = popup.ColGrid()->mapTo(&popup, QPoint(sel.Left, sel.Top));
    EXPECT_EQ(img.pixelColor(at.x() + 1, at.y() + 5), QColor(0xE0, 0xE0, 0xE0)); // the selected cell's frame
    EXPECT_EQ(img.pixelColor(at.x() + 5, at.y() + 5), QColor(0xFF, 0xFF, 0x7F));
    // Cell 20 is the counterpart: the same spot near its left edge must show the plain button
    // face, with no selection frame.
    const TRect other = popup.ColGrid()->Layout().Cells[20];
    const QPoint o = popup.ColGrid()->mapTo(&popup, QPoint(other.Left, other.Top));
    EXPECT_EQ(img.pixelColor(o.x() + 1, o.y() + 5), ControlColor(clBtnFace));
}

TEST_F(Screens, FolderChooser) {
    TfrmSelectDir form;
    QImage img;
    // Execute does not return until the dialog closes, so the shot is taken from inside it. The
    // zero timer puts it off until the dialog handles events, and reject then lets Execute return.
    // The window pointer is captured by value because the handler's local is gone when the timer
    // fires.
    form.CustomOpenDialog1()->OnInitDone = [&](TObject*) {
        TOpenDialogWindow* w = form.CustomOpenDialog1()->Window();
        QTimer::singleShot(0, [&, w] {
            img = Shot(*w, "folder_chooser");
            w->reject();
        });
    };
    // A rejected dialog gives an empty string, not the start folder.
    EXPECT_EQ(form.Execute(test::SourceDir()), "");
    // Fails if the dialog closed without the timer's code having taken a picture.
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(507, 247));
    EXPECT_NE(img.pixelColor(300, 90), img.pixelColor(300, 250 - 20)); // the list over the form
}

} // namespace
} // namespace pemtrix

int main(int argc, char** argv) {
    // Static, so that its destructor stops the server only after app, a local of main, has closed
    // its connection.
    static pemtrix::TDisplay display;
    std::string why;
    const QString dir = QString::fromStdString(pemtrix::test::ScratchDir());
    if (!display.Start(dir, &why)) {
        std::fprintf(stderr, "no X server: %s\n", why.c_str());
        return 1;
    }
    // Overrides a platform inherited from the environment, such as an offscreen one, which would
    // leave nothing on the X screen to grab.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
