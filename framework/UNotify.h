// Interface objects and the notification bus: broadcasters send (sender, GUID) notifications to
// connected listeners; a change notifier batches "changed" notifications; TGlobalNotify fans the
// application's idle, activation and focus events out to every instance.
#pragma once
#include "platform/base/Interfaces.h"
#include "platform/base/SysUtils.h"
#include "platform/streaming/Persistent.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

class IListener;

class IBroadcaster : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{D945C5B0-29DA-11D3-ACA5-00500463098A}");
    virtual void Notify(TObject* Sender, const TGUID& ID) = 0;
    virtual void Connect(IListener* Listener) = 0;
    virtual void Disconnect(IListener* Listener) = 0;

protected:
    ~IBroadcaster() = default;
};

class IListener : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{D945C5B1-29DA-11D3-ACA5-00500463098A}");
    virtual void Notify(TObject* Sender, const TGUID& ID) = 0;
    virtual void Connect(IBroadcaster* Broadcaster) = 0;
    virtual void Disconnect(IBroadcaster* Broadcaster) = 0;

protected:
    ~IListener() = default;
};

// Reached only through an owner that hands it out; never answered to a query.
class IChangeNotify : public IInterface {
public:
    static constexpr TGUID IID = GUID_NULL;
    virtual void Changed() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

protected:
    ~IChangeNotify() = default;
};

// Notifications defined by the bus.
constexpr TGUID NID_GoingAway = MakeGUID("{FF0E0940-2D29-11D3-ACCC-00500463098A}");
constexpr TGUID NID_Changed = MakeGUID("{1153AE63-523C-11D3-AD37-00500463098A}");
constexpr TGUID NID_ActiveControlChanged = MakeGUID("{1211E69A-468C-11D3-AD18-00500463098A}");
constexpr TGUID NID_ActiveFormChanged = MakeGUID("{1211E69B-468C-11D3-AD18-00500463098A}");

using TNotifyCallback = std::function<void(TObject* Sender, const TGUID& ID)>;

// The base of the system's interface objects. Unless a subclass turns RefCounted on, the object
// belongs to its owner: releases only count down, and releasing more often than referenced
// raises "FRefCount is minus value".
class TInterfacedObjectEx : public TInterfacedObject {
public:
    TInterfacedObjectEx();
    int32_t _Release() override;
    bool RefCounted() const { return FRefCounted; }

protected:
    void SetRefCounted(bool v);

private:
    bool FRefCounted = false;
};

// An interface object whose queries are answered by a controller when it has one.
class TInterfaceImplement : public TInterfacedObjectEx {
public:
    explicit TInterfaceImplement(TObject* Controller = nullptr) : FController(Controller) {}
    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    TObject* Controller() const { return FController; }

private:
    TObject* FController;
};

class TBroadcaster : public TInterfaceImplement, public IBroadcaster {
public:
    explicit TBroadcaster(TObject* Owner = nullptr);
    ~TBroadcaster() override;

    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TInterfaceImplement::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfaceImplement::_AddRef(); }
    int32_t _Release() override { return TInterfaceImplement::_Release(); }

    // Calls every listener connected when the call began, in connection order. A listener that
    // is disconnected meanwhile (by itself or by another) is skipped; one connected meanwhile
    // waits for the next notification.
    void Notify(TObject* Sender, const TGUID& ID) override;
    void Connect(IListener* Listener) override;
    void Disconnect(IListener* Listener) override;

    TObject* Owner() const { return FOwner; }
    int ListenerCount() const;
    bool IsConnected(IListener* Listener) const;
    // The interface handed to listeners: the owner's IBroadcaster (delegation), else its own.
    IBroadcaster* BroadcasterInterface();

protected:
    void* GetInterface(const TGUID& iid) override;

private:
    void Compact();

    TObject* FOwner;
    IBroadcaster* FSelf = nullptr;     // worked out once, while the owner is alive
    std::vector<IListener*> Listeners; // emptied places are nullptr while a send runs
    int FSending = 0;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TListener : public TInterfaceImplement, public IListener {
public:
    explicit TListener(TNotifyCallback OnNotify = nullptr);
    ~TListener() override;

    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TInterfaceImplement::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfaceImplement::_AddRef(); }
    int32_t _Release() override { return TInterfaceImplement::_Release(); }

    void Notify(TObject* Sender, const TGUID& ID) override;
    void Connect(IBroadcaster* Broadcaster) override;
    void Disconnect(IBroadcaster* Broadcaster) override;

    int BroadcasterCount() const { return static_cast<int>(Broadcasters.size()); }
    bool IsConnected(IBroadcaster* Broadcaster) const;

    TNotifyCallback OnNotify;

protected:
    void* GetInterface(const TGUID& iid) override;

private:
    std::vector<IBroadcaster*> Broadcasters;
};

// A broadcaster that batches "changed": the outermost EndUpdate after a Changed sends one
// NID_Changed notification (the owner as sender), then fires OnChange (the notifier as sender).
class TChangeNotify : public TBroadcaster, public IChangeNotify {
public:
    explicit TChangeNotify(TObject* Owner = nullptr) : TBroadcaster(Owner) {}

    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TBroadcaster::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TBroadcaster::_AddRef(); }
    int32_t _Release() override { return TBroadcaster::_Release(); }

    void Changed() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    int UpdateCount() const { return FUpdateCount; }
    bool ChangedMark() const { return FChangedMark; }

    TNotifyEvent OnChange;

private:
    int FUpdateCount = 0;
    bool FChangedMark = false;
};

// Takes the application's focus changes and broadcasts NID_ActiveControlChanged and
// NID_ActiveFormChanged with itself as sender. One per process, made by the first TGlobalNotify.
class TScreenEventDispatcher : public TObject, public IBroadcaster {
public:
    TScreenEventDispatcher();
    ~TScreenEventDispatcher() override;

    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void Notify(TObject* Sender, const TGUID& ID) override { FBroadcaster->Notify(Sender, ID); }
    void Connect(IListener* Listener) override { FBroadcaster->Connect(Listener); }
    void Disconnect(IListener* Listener) override { FBroadcaster->Disconnect(Listener); }

    static TScreenEventDispatcher* Instance(); // created on first use

private:
    std::unique_ptr<TBroadcaster> FBroadcaster;
    std::vector<QMetaObject::Connection> FConnections;
};

// Application-wide events for one owner. Every instance hears every event: idle passes (when the
// event loop is about to wait after something happened), activation, minimising and restoring,
// hints, and changes of the active control and the active form.
class TGlobalNotify : public TComponent {
    PEMTRIX_CLASS(TGlobalNotify, TComponent)
public:
    explicit TGlobalNotify(TComponent* AOwner = nullptr);
    ~TGlobalNotify() override;

    TNotifyEvent OnIdle;
    TNotifyEvent OnActivate;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnRestore;
    TNotifyEvent OnHint;
    TNotifyEvent OnActiveControlChange;
    TNotifyEvent OnActiveFormChange;

    // Fire the event on every instance (the platform side calls these).
    static void DoIdle();
    static void BroadcastActivate(bool active);
    static void BroadcastMinimize(bool minimized);
    static void BroadcastHint();

    // The hint text of the last hint event.
    static const std::string& LastHint();

private:
    static void DeclareProperties(TPropertyBuilder<TGlobalNotify>& p);
    void DoNotify(TObject* Sender, const TGUID& ID);
    std::unique_ptr<TListener> Listener;
};

} // namespace pemtrix
