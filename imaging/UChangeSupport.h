// The change side shared by fills, colour lists, image data and filters: an owned change notifier
// whose update and broadcaster interfaces the object exposes as its own. A query for IBroadcaster
// answers the notifier's, so listeners connected through it hear the object's changes with the
// object as sender. The owner frees these objects: their reference counts never do.
#pragma once

#include "framework/UNotify.h"

#include <memory>

namespace pemtrix {

class TChangeSupport : public IChangeNotify {
public:
    explicit TChangeSupport(TObject* owner) : fNotify(std::make_unique<TChangeNotify>(owner)) {}
    TChangeSupport(const TChangeSupport&) = delete;
    TChangeSupport& operator=(const TChangeSupport&) = delete;
    virtual ~TChangeSupport() = default;

    // IInterface: IInterface itself and IBroadcaster (the notifier's); counting frees nothing.
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        if (!obj) return E_POINTER;
        if (iid == IBroadcaster::IID) {
            fNotify->_AddRef();
            *obj = static_cast<IBroadcaster*>(fNotify.get());
            return S_OK;
        }
        if (iid == IInterface::IID) {
            *obj = static_cast<IInterface*>(this);
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // IChangeNotify, by delegation.
    void Changed() override { fNotify->Changed(); }
    void BeginUpdate() override { fNotify->BeginUpdate(); }
    void EndUpdate() override { fNotify->EndUpdate(); }

    // The broadcaster's operations, by delegation.
    void Notify(TObject* sender, const TGUID& id) { fNotify->Notify(sender, id); }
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
