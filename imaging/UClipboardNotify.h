// A component that reports every change of the system clipboard's contents, and once more right
// after it has been loaded (the contents it starts with).
#pragma once
#include "platform/streaming/Persistent.h"

#include <QObject>

namespace pemtrix {

class TClipboardNotify : public QObject, public TComponent {
    PEMTRIX_CLASS(TClipboardNotify, TComponent)
public:
    explicit TClipboardNotify(TComponent* AOwner = nullptr);
    // Unless designed: follows the clipboard from now on and reports its current contents at once.
    void Loaded() override;
    bool Following() const { return FFollowing; }
    // Sender: the component. An exception of the handler goes no further.
    TNotifyEvent OnChange;

private:
    static void DeclareProperties(TPropertyBuilder<TClipboardNotify>& p) {
        p.Event("OnChange", &TClipboardNotify::OnChange);
    }
    void Change();
    bool FFollowing = false;
};

} // namespace pemtrix
