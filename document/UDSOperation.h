// The draw-site command as a plain component that a form calls with a draw site, for commands
// that no menu entry carries (grouping, alignment, font, colour and background changes).
#pragma once
#include "document/UDrawSiteAction.h"
#include "platform/streaming/Persistent.h"

namespace pemtrix {

// The undo records an operation can wrap its steps in (no z-order record).
enum class TDSOActionType { atNone, atDelete, atAdd, atChange };

using TDSOEachObjectEvent = std::function<void(TObject* Sender, TDrawObject* Target)>;

class TDSOperation : public TComponent, public TDrawSiteTargets {
    PEMTRIX_CLASS(TDSOperation, TComponent)
public:
    explicit TDSOperation(TComponent* AOwner = nullptr);

    TDSOActionType ActionType() const { return FActionType; }
    void SetActionType(TDSOActionType v) { FActionType = v; }
    TNotifyEvent OnExecute;
    TNotifyEvent OnMakeList;
    TDSOEachObjectEvent OnEachObject;

    void MakeList(TDrawSite* Site);
    bool CanExecute(TDrawSite* Site);
    // Nothing unless OnExecute or OnEachObject is assigned and the targets allow a run; then, in
    // the undo group named ActionString when there is one, OnExecute and each target through the
    // undo step of ActionType around OnEachObject. An addition is recorded once the step has
    // placed the object, as the record needs the object on its site.
    void Execute(TDrawSite* Site);

private:
    static void DeclareProperties(TPropertyBuilder<TDSOperation>& p);
    TActionList* FHistory;
    TDSOActionType FActionType = TDSOActionType::atNone;
};

} // namespace pemtrix
