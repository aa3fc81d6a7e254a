// Listens to one draw site and turns its selection and lock notifications into events: by
// default once at the next idle pass, however many came during one command.
#pragma once
#include "platform/streaming/Persistent.h"

#include <memory>

namespace pemtrix {

class TDrawSite;
class TGlobalNotify;
class TListener;
class IBroadcaster;
struct TGUID;

class TDSNotifyCatcher : public TComponent {
    PEMTRIX_CLASS(TDSNotifyCatcher, TComponent)
public:
    explicit TDSNotifyCatcher(TComponent* AOwner = nullptr);
    ~TDSNotifyCatcher() override;

    TNotifyEvent OnSelectChanged;
    TNotifyEvent OnMovableChanged;
    // True: the events fire at the next idle pass; False: at each notification.
    bool WaitIdle() const { return FWaitIdle; }
    void SetWaitIdle(bool v) { FWaitIdle = v; }
    TDrawSite* DrawSite() const { return FDrawSite; }
    // Listens to the new site instead (none: to no site); fires OnDrawSiteAttached or
    // OnDrawSiteDetached. A site that is destroyed detaches itself.
    void SetDrawSite(TDrawSite* Site);
    TNotifyEvent OnDrawSiteDetached;
    TNotifyEvent OnDrawSiteAttached;

    TGlobalNotify* IdleNotify() const { return FIdle; }

private:
    static void DeclareProperties(TPropertyBuilder<TDSNotifyCatcher>& p);
    void SiteNotify(TObject* Sender, const TGUID& ID);
    void Flush(bool IdleMode);

    std::unique_ptr<TListener> FListener;
    TGlobalNotify* FIdle; // owned as a component
    TDrawSite* FDrawSite = nullptr;
    IBroadcaster* FSiteBroadcaster = nullptr;
    bool FWaitIdle = true;
    bool FSelectPending = false;
    bool FLockPending = false;
};

} // namespace pemtrix
