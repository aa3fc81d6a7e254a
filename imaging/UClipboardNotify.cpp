#include "imaging/UClipboardNotify.h"

#include <QClipboard>
#include <QGuiApplication>

namespace pemtrix {

TClipboardNotify::TClipboardNotify(TComponent* AOwner) : TComponent(AOwner) {}

void TClipboardNotify::Loaded() {
    TComponent::Loaded();
    if ((ComponentState() & csDesigning) || FFollowing) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        // Changes by other programs arrive through the display's selection notifications.
        connect(clipboard, &QClipboard::dataChanged, this, &TClipboardNotify::Change);
        FFollowing = true;
        Change();
    }
}

void TClipboardNotify::Change() {
    try {
        if (OnChange) OnChange(this);
    } catch (...) {
        // A handler's failure must not reach the clipboard's signal.
    }
}

} // namespace pemtrix
