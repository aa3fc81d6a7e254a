/*
 * Waits for the owner form to be shown, then raises OnReady a single time from the event loop
 * through a zero-delay timer.
 */
#include "framework/controls/Rdynotfy.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace pemtrix {

TReadyNotifier::TReadyNotifier(TComponent* AOwner) : TComponent(AOwner) {
    FForm = dynamic_cast<QWidget*>(AOwner);
    if (!FForm) return;
    if (FForm->isVisible())
        Queue();
    else
        FForm->installEventFilter(this);
}

void TReadyNotifier::Queue() {
    if (FQueued) return;
    FQueued = true;
    // The timer is tied to this object, so no call comes once the notifier is destroyed.
    QTimer::singleShot(0, this, [this] {
        if (FFired || !FForm) return;
        FFired = true;
        if (OnReady) OnReady(this);
    });
}

bool TReadyNotifier::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FForm && event->type() == QEvent::Show) {
        FForm->removeEventFilter(this);
        Queue();
    }
    return false;
}

} // namespace pemtrix
