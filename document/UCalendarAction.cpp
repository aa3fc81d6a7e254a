/*
 * Extends the standard undo, redo and paste actions by a step that runs after the inherited work.
 * Undo and redo refit the backgrounds of the target site, and paste resets a property on the
 * listed objects.
 */
#include "document/UCalendarAction.h"

#include "document/UDrawSite.h"
#include "document/UMiscObjectUtils.h"
#include "platform/streaming/TypInfo.h"

namespace pemtrix {

void TDSACalendarUndo::ExecuteTarget(QObject* Target) {
    TDSAUndo::ExecuteTarget(Target);
    // The inherited call comes first because it brings back the stored sizes that this fit
    // replaces; a target that is no draw site is left alone.
    if (auto* site = qobject_cast<TDrawSite*>(Target)) FitDrawSiteBackImages(site);
}

void TDSACalendarRedo::ExecuteTarget(QObject* Target) {
    TDSARedo::ExecuteTarget(Target);
    if (auto* site = qobject_cast<TDrawSite*>(Target)) FitDrawSiteBackImages(site);
}

void TDSACalendarPaste::MakeList(TDrawSite* Site) {
    TDSAPaste::MakeList(Site);
    // Calendar blocks and headings are known by their registered base class, whose library
    // comes later than this one.
    TClass connected = GetClass("TLOConnected");
    // Without the class registered, pasted objects keep their ConnectNo.
    if (!connected) return;
    for (TDrawObject* o : TargetList().Vector())
        if (o->InheritsFrom(connected)) SetOrdProp(o, "ConnectNo", 0);
}

void RegisterCalendarActions() {
    RegisterStandardActionClass("TDSACalendarUndo", [](QObject* p) { return new TDSACalendarUndo(p); });
    RegisterStandardActionClass("TDSACalendarRedo", [](QObject* p) { return new TDSACalendarRedo(p); });
    RegisterStandardActionClass("TDSACalendarPaste", [](QObject* p) { return new TDSACalendarPaste(p); });
}

} // namespace pemtrix
