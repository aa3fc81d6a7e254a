// Catches one notification of the broadcasters it listens to: OnCatch runs with the sender when a
// notification with its GUID arrives.
#pragma once
#include "framework/UNotify.h"
#include "platform/streaming/Persistent.h"

#include <memory>
#include <string>

namespace pemtrix {

class TBroadcastCatcher : public TComponent {
    PEMTRIX_CLASS(TBroadcastCatcher, TComponent)
public:
    explicit TBroadcastCatcher(TComponent* AOwner = nullptr);
    ~TBroadcastCatcher() override;
    const std::string& GUID() const { return FText; }
    // The text of a GUID; an empty text catches the all-zero GUID.
    void SetGUID(const std::string& Value);
    const TGUID& ID() const { return FID; }
    // Listens to Source's broadcaster as well (none is ignored).
    void Listen(IInterface* Source);
    TNotifyEvent OnCatch;

private:
    std::string FText;
    TGUID FID{};
    std::unique_ptr<TListener> FListener;
};

} // namespace pemtrix
