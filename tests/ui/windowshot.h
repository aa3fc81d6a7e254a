// A screenshot of one window on the display the program runs on, saved as <Folder>/<Name>.png:
// the window is shown, raised and waited for, grabbed from the screen, then hidden again.
#pragma once
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>

namespace pemtrix::test {

// Grabs until two grabs 150 ms apart are alike (thumbnails and previews that a worker fills in
// have arrived), for at most MaxMillis; the last grab is returned either way.
template <typename Grab> QPixmap SettledGrab(Grab&& GrabNow, int MaxMillis = 5000) {
    QElapsedTimer Clock;
    Clock.start();
    QPixmap Shot = GrabNow();
    while (Clock.elapsed() < MaxMillis) {
        QTest::qWait(150);
        QPixmap Next = GrabNow();
        const bool Same = Next.toImage() == Shot.toImage();
        Shot = std::move(Next);
        if (Same) break;
    }
    return Shot;
}

inline bool ShootWindow(QWidget* W, const QString& Folder, const QString& Name, int SettleMillis = 200) {
    W->show();
    W->raise();
    W->activateWindow();
    if (!QTest::qWaitForWindowExposed(W, 5000)) return false;
    QTest::qWait(SettleMillis);
    const QPixmap Shot = SettledGrab([W] { return W->screen()->grabWindow(W->winId()); });
    W->hide();
    return Shot.save(Folder + "/" + Name + ".png");
}

} // namespace pemtrix::test
