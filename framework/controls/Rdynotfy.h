// Fires OnReady once its form has appeared and started to process its queued events.
#pragma once
#include "platform/streaming/Persistent.h"

#include <QObject>
#include <QPointer>

namespace pemtrix {

class TReadyNotifier : public QObject, public TComponent {
    PEMTRIX_CLASS(TReadyNotifier, TComponent)
public:
    // With a form (a widget) as owner the call is queued after the form's first show; with any
    // other owner OnReady never fires.
    explicit TReadyNotifier(TComponent* AOwner = nullptr);
    bool Fired() const { return FFired; }
    TNotifyEvent OnReady;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void DeclareProperties(TPropertyBuilder<TReadyNotifier>& p) {
        p.Event("OnReady", &TReadyNotifier::OnReady);
    }
    void Queue();
    QPointer<QWidget> FForm;
    bool FFired = false, FQueued = false;
};

} // namespace pemtrix
