// A screenshot of one window on the display the program runs on, saved as <Folder>/<Name>.png:
// the window is shown, raised and waited for, grabbed from the screen, then hidden again.
#pragma once
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>

namespace pemtrix::test {

inline bool ShootWindow(QWidget* W, const QString& Folder, const QString& Name, int SettleMillis = 200) {
    W->show();
    W->raise();
    W->activateWindow();
    if (!QTest::qWaitForWindowExposed(W, 5000)) return false;
    QTest::qWait(SettleMillis);
    const QPixmap Shot = W->screen()->grabWindow(W->winId());
    W->hide();
    return Shot.save(Folder + "/" + Name + ".png");
}

} // namespace pemtrix::test
