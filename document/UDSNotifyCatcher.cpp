/*
 * Keeps a listener connected to the broadcaster of one site. SiteNotify marks a selection or lock
 * change as pending, and Flush fires the matching event. Flush is called with false after a
 * notification and with true at idle, and works only in the mode that WaitIdle selects.
 * SetDrawSite moves the connection from one site to another.
 */
#include "document/UDSNotifyCatcher.h"

#include "document/UDrawSite.h"
#include "framework/UNotify.h"

namespace pemtrix {

void TDSNotifyCatcher::DeclareProperties(TPropertyBuilder<TDSNotifyCatcher>& p) {
    p.Event("OnSelectChanged", &TDSNotifyCatcher::OnSelectChanged);
    p.Event("OnMovableChanged", &TDSNotifyCatcher::OnMovableChanged);
    p.Bool("WaitIdle", &TDSNotifyCatcher::WaitIdle, &TDSNotifyCatcher::SetWaitIdle).Default(true);
    // A reference to a site of the form; never written here, ignored when read.
    p.Object(
        "DrawSite", [](const TDSNotifyCatcher*) -> TComponent* { return nullptr; }, nullptr);
    p.Event("OnDrawSiteDetached", &TDSNotifyCatcher::OnDrawSiteDetached);
    p.Event("OnDrawSiteAttached", &TDSNotifyCatcher::OnDrawSiteAttached);
}

TDSNotifyCatcher::TDSNotifyCatcher(TComponent* AOwner)
    : TComponent(AOwner),
      FListener(std::make_unique<TListener>([this](TObject* S, const TGUID& ID) { SiteNotify(S, ID); })),
      FIdle(new TGlobalNotify(this)) {
    FIdle->OnIdle = [this](TObject*) { Flush(true); };
}

TDSNotifyCatcher::~TDSNotifyCatcher() {
    // The listener's callback captures this, so it is dropped before the other members go.
    FListener.reset();
}

void TDSNotifyCatcher::SetDrawSite(TDrawSite* Site) {
    if (Site == FDrawSite) return;
    // The broadcaster kept from the connection: a site that is going away is not asked again.
    if (FSiteBroadcaster) FListener->Disconnect(FSiteBroadcaster);
    FSiteBroadcaster = nullptr;
    FDrawSite = Site;
    // Changes still pending from the previous site must not fire as events of the new one.
    FSelectPending = FLockPending = false;
    if (Site) {
        FSiteBroadcaster = Site->Broadcaster()->BroadcasterInterface();
        FListener->Connect(FSiteBroadcaster);
        if (OnDrawSiteAttached) OnDrawSiteAttached(this);
    } else if (OnDrawSiteDetached) {
        OnDrawSiteDetached(this);
    }
}

void TDSNotifyCatcher::SiteNotify(TObject* Sender, const TGUID& ID) {
    if (ID == NID_SelectionChanged && OnSelectChanged) {
        FSelectPending = true;
        Flush(false);
    } else if (ID == NID_MovableChanged && OnMovableChanged) {
        FLockPending = true;
        Flush(false);
    } else if (ID == NID_GoingAway && FDrawSite && Sender == static_cast<TObject*>(FDrawSite)) {
        SetDrawSite(nullptr);
    }
}

void TDSNotifyCatcher::Flush(bool IdleMode) {
    // With WaitIdle true, three selection changes before idle each return here; the idle pass then
    // fires OnSelectChanged once.
    if (IdleMode != FWaitIdle) return;
    if (FSelectPending) {
        // Cleared before the call, so a change made by the handler itself stays pending instead of
        // being wiped.
        FSelectPending = false;
        if (OnSelectChanged) OnSelectChanged(this);
    }
    if (FLockPending) {
        FLockPending = false;
        if (OnMovableChanged) OnMovableChanged(this);
    }
}

} // namespace pemtrix
