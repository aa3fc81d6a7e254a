/*
 * One listener serves all connected sources and compares each notification with the current FID,
 * so the GUID can change without connecting again.
 */
#include "ui/UBroadcastCatcher.h"

namespace pemtrix {

TBroadcastCatcher::TBroadcastCatcher(TComponent* AOwner) : TComponent(AOwner) {
    FListener = std::make_unique<TListener>([this](TObject* Sender, const TGUID& ID) {
        if (ID == FID && OnCatch) OnCatch(Sender);
    });
}

TBroadcastCatcher::~TBroadcastCatcher() = default;

void TBroadcastCatcher::SetGUID(const std::string& Value) {
    if (Value == FText) return;
    FText = Value;
    FID = Value.empty() ? TGUID{} : StringToGUID(Value);
}

void TBroadcastCatcher::Listen(IInterface* Source) {
    if (!Source) return;
    void* p = nullptr;
    if (Source->QueryInterface(IBroadcaster::IID, &p) != S_OK || !p) return;
    auto* b = static_cast<IBroadcaster*>(p);
    FListener->Connect(b);
    // Gives back the reference that QueryInterface added, once the listener is connected.
    b->_Release();
}

} // namespace pemtrix
