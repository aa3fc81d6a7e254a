// The clipboard component on a display of the test's own, with xclip as the other program that
// changes the clipboard.
#include "imaging/UClipboardNotify.h"
#include "tests/testsupport.h"
#include "tests/xvfbdisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace pemtrix;

// Runs the event loop in slices of at most 20 ms until the condition holds or the time is up. A
// plain sleep would not do, because clipboard changes reach the component as events.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so that a condition met during the last slice still counts
    // as success.
    return done();
}

// xclip puts the file into the clipboard and stays to serve it until another owner takes over.
void Xclip(QProcess& p, const QString& type, const QString& file) {
    p.start("xclip", {"-selection", "clipboard", "-t", type, "-i", file});
    ASSERT_TRUE(p.waitForStarted(5000));
}

TEST(ClipboardNotify, ReportsOnLoadingAndOnEveryChangeByAnotherProgram) {
    const std::string dir = test::ScratchDir();
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 10));
    ASSERT_TRUE(picture.save(QString::fromStdString(dir + "/p.png")));
    {
        QFile text(QString::fromStdString(dir + "/t.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("plain text");
    }
    int changes = 0, pictures = 0;
    auto notify = std::make_unique<TClipboardNotify>();
    // Runs inside the notification, so the clipboard is examined as it is at that moment; pictures
    // counts only those changes that find an image there.
    notify->OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, notify.get());
        ++changes;
        if (QApplication::clipboard()->mimeData()->hasImage()) ++pictures;
    };
    EXPECT_EQ(changes, 0);
    notify->Loaded();
    EXPECT_EQ(changes, 1) << "the contents it starts with";

    // A second component keeps receiving after the first one is gone; a throwing handler stays inside.
    TClipboardNotify other;
    int otherChanges = 0;
    // Counts before it throws, so the counter shows that the handler ran although it failed.
    other.OnChange = [&](TObject*) {
        ++otherChanges;
        throw std::runtime_error("handler failure");
    };
    other.Loaded();

    QProcess image, text;
    Xclip(image, "image/png", QString::fromStdString(dir + "/p.png"));
    // Loaded has already brought changes to 1, so the first report caused by xclip makes it 2.
    EXPECT_TRUE(WaitFor([&] { return changes >= 2 && pictures >= 1; })) << changes;
    const QImage got = QApplication::clipboard()->image();
    EXPECT_EQ(got.size(), QSize(24, 16));
    // The top byte is masked off, since only the colour matters and not the alpha the image came
    // back with.
    EXPECT_EQ(got.pixel(3, 3) & 0xFFFFFF, qRgb(200, 40, 10) & 0xFFFFFF);

    // Destroys the first component while the second stays connected. The count is taken after
    // that, so only a later notification can end the wait below.
    notify.reset();
    const int before = otherChanges;
    Xclip(text, "text/plain", QString::fromStdString(dir + "/t.txt"));
    EXPECT_TRUE(WaitFor([&] { return otherChanges > before; }));
    EXPECT_EQ(QApplication::clipboard()->text(), "plain text");
    // Each child still running is stopped here, before its QProcess goes out of scope.
    for (QProcess* p : {&image, &text}) {
        p->terminate();
        p->waitForFinished(5000);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Being static, the display outlives app, which is a local of main and is destroyed first.
    static pemtrix::test::TDisplay display(QString::fromStdString(pemtrix::test::ScratchDir()));
    std::string why;
    if (!display.Start(&why)) {
        std::fprintf(stderr, "no X server: %s\n", why.c_str());
        return 1;
    }
    // These variables must be set before QApplication is constructed, because Qt chooses its
    // platform plugin and connects to the display there.
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display.Number()));
    qputenv("XAUTHORITY", display.Authority().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
