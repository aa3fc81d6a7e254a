// The change side shared by fills, colour lists, image data and filters: an owned change notifier
// whose update and broadcaster operations the object exposes as its own.
#pragma once

#include "framework/UNotify.h"

#include <memory>

namespace pemtrix {

class TChangeSupport {
public:
    explicit TChangeSupport(TObject* owner) : fNotify(std::make_unique<TChangeNotify>(owner)) {}

    void Changed() { fNotify->Changed(); }
    void BeginUpdate() { fNotify->BeginUpdate(); }
    void EndUpdate() { fNotify->EndUpdate(); }
    void Connect(IListener* l) { fNotify->Connect(l); }
    void Disconnect(IListener* l) { fNotify->Disconnect(l); }
    TChangeNotify* Notifier() const { return fNotify.get(); }

    // Runs fn inside one update: one notification for everything it changes, also when it raises.
    template <class Fn> void InUpdate(Fn fn) {
        BeginUpdate();
        try {
            fn();
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }

protected:
    std::unique_ptr<TChangeNotify> fNotify;
};

} // namespace pemtrix
