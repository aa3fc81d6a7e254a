// The scanner side of the browsers' screenshots: the selection box, then the acquisition window
// with its source's dialog, over the scanner library's test backend.
#include "imaging/FScanSource.h"
#include "imaging/FTwain.h"
#include "imaging/UTwain.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace pemtrix;

namespace {

// Runs Action once Ready answers a window, polled from the event loop.
template <class T> void WhenThere(std::function<T*()> Ready, std::function<void(T*)> Action) {
    auto* Timer = new QTimer(qApp);
    Timer->setInterval(20);
    QObject::connect(Timer, &QTimer::timeout, [Timer, Ready, Action] {
        if (T* W = Ready()) {
            Timer->stop();
            Timer->deleteLater();
            Action(W);
        }
    });
    Timer->start();
}

} // namespace

bool ShootScannerWindows(const QString& Folder) {
    bool Ok = true;
    const auto ShootShown = [&](QWidget* W, const char* Name) {
        QTest::qWait(400);
        const bool Saved = W->screen()->grabWindow(W->winId()).save(Folder + "/" + Name + ".png");
        if (!Saved) std::printf("not saved: %s\n", Name);
        Ok &= Saved;
    };
    WhenThere<TfrmScanSelect>([] { return qobject_cast<TfrmScanSelect*>(QApplication::activeModalWidget()); },
                              [&ShootShown](TfrmScanSelect* Box) {
                                  Box->lstSources->setCurrentRow(0);
                                  ShootShown(Box, "scanselect");
                                  Box->btnOK->click();
                              });
    if (!TTWainSelectDialog(nullptr).Execute()) {
        std::printf("no scanner chosen\n");
        return false;
    }
    TfrmTwain Form;
    WhenThere<TfrmScanSource>([] { return TwainManager().SourceDialog(); },
                              [&](TfrmScanSource* Source) {
                                  ShootShown(Source, "scansource");
                                  // The acquisition window lies under the source's dialog: it is drawn by
                                  // itself.
                                  QTest::qWait(100);
                                  Ok &= Form.grab().save(Folder + "/scanwindow.png");
                                  Source->close();
                              });
    Form.ShowModal();
    TwainManager().UnloadDSM();
    return Ok;
}
