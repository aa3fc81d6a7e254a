/*
 * Carries notifications between broadcasters and listeners, and turns Qt's application events into
 * events of the registered TGlobalNotify instances. A connection is held at both ends as plain
 * pointers: Connect and Disconnect change their own list first and then call the other side, whose
 * return call finds the work done and stops. Focus changes go from Qt through
 * TScreenEventDispatcher and its TBroadcaster to the TListener held by a TGlobalNotify. Idle,
 * activation, minimise and hint events take another way, from TIdleSource through FanOut over the
 * shared instance list. Both ways start only once an application object exists.
 */
#include "framework/UNotify.h"

#include "framework/UAppFrame.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QStatusTipEvent>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

#include <algorithm>

namespace pemtrix {

// ---- TInterfacedObjectEx ---------------------------------------------------------------------------

TInterfacedObjectEx::TInterfacedObjectEx() {
    SetRefCounting(false);
}

// The flag and the base's counting mode must change together, since _Release reads the flag to
// decide whether the count is checked.
void TInterfacedObjectEx::SetRefCounted(bool v) {
    FRefCounted = v;
    SetRefCounting(v);
}

int32_t TInterfacedObjectEx::_Release() {
    // Tested before the base counts down: a release at count 1 passes, one at count 0 throws and
    // leaves the count alone.
    if (!FRefCounted && RefCount() <= 0) throw Exception("FRefCount is minus value");
    return TInterfacedObject::_Release();
}

// ---- TInterfaceImplement ---------------------------------------------------------------------------

namespace {
// Asks an object for an interface through its own QueryInterface (so an object that delegates
// answers for its delegate).
int32_t AskObject(TObject* object, const TGUID& iid, void** obj) {
    if (obj) *obj = nullptr;
    if (!object) return E_NOINTERFACE;
    if (auto* io = dynamic_cast<TInterfacedObject*>(object)) return io->QueryInterface(iid, obj);
    if (auto* intf = dynamic_cast<IInterface*>(object)) return intf->QueryInterface(iid, obj);
    // An object with several interface bases (a picture is a broadcaster and a change notifier)
    // has no single IInterface to cast to; any of its interfaces answers for it alike.
    if (auto* b = dynamic_cast<IBroadcaster*>(object)) return b->QueryInterface(iid, obj);
    if (auto* l = dynamic_cast<IListener*>(object)) return l->QueryInterface(iid, obj);
    if (auto* c = dynamic_cast<IChangeNotify*>(object)) return c->QueryInterface(iid, obj);
    return E_NOINTERFACE;
}
} // namespace

int32_t TInterfaceImplement::QueryInterface(const TGUID& iid, void** obj) {
    // The controller's answer is final: if it does not know the interface, this object's own
    // interfaces are not tried.
    if (FController) return AskObject(FController, iid, obj);
    return TInterfacedObjectEx::QueryInterface(iid, obj);
}

// ---- TBroadcaster ----------------------------------------------------------------------------------

TBroadcaster::TBroadcaster(TObject* Owner) : TInterfaceImplement(Owner), FOwner(Owner) {}

void* TBroadcaster::GetInterface(const TGUID& iid) {
    // The cast must come before the conversion to void*: with several bases, the IBroadcaster part
    // need not lie at the object's own address.
    if (iid == IBroadcaster::IID) return static_cast<IBroadcaster*>(this);
    return TInterfaceImplement::GetInterface(iid);
}

// Settles which pointer listeners store for this broadcaster. The object's own interface is put in
// FSelf before the owner is asked, so a call back into this method ends at once; the owner's
// answer then replaces it. Connect and Disconnect must pass the same pointer, or the listener
// would not find its entry.
IBroadcaster* TBroadcaster::BroadcasterInterface() {
    if (FSelf) return FSelf;
    FSelf = static_cast<IBroadcaster*>(this);
    if (FOwner) {
        void* p = nullptr;
        if (AskObject(FOwner, IBroadcaster::IID, &p) == S_OK && p) {
            FSelf = static_cast<IBroadcaster*>(p);
            FSelf->_Release(); // only the identity is wanted
        }
    }
    return FSelf;
}

int TBroadcaster::ListenerCount() const {
    return static_cast<int>(
        std::count_if(Listeners.begin(), Listeners.end(), [](IListener* l) { return l; }));
}

bool TBroadcaster::IsConnected(IListener* Listener) const {
    return Listener && std::find(Listeners.begin(), Listeners.end(), Listener) != Listeners.end();
}

void TBroadcaster::Compact() {
    // Notify walks the list by index, so places may close up only when no send, nested ones
    // included, is running.
    if (FSending == 0) std::erase(Listeners, nullptr);
}

void TBroadcaster::Notify(TObject* Sender, const TGUID& ID) {
    // The count is fixed here, so listeners appended during the send lie beyond it. With A, B, C
    // connected and A disconnecting B, place 1 becomes nullptr and C is still met at place 2.
    const size_t count = Listeners.size();
    // A copy of the shared flag outlives the object, so it can be read after a listener has
    // deleted this broadcaster; no member may be touched once it is false.
    std::shared_ptr<bool> alive = FAlive;
    ++FSending;
    try {
        for (size_t i = 0; i < count && i < Listeners.size(); ++i) {
            IListener* l = Listeners[i];
            if (!l) continue;
            l->Notify(Sender, ID);
            if (!*alive) return; // a listener destroyed this broadcaster
        }
    } catch (...) {
        // An exception ends the send for the remaining listeners, but the depth must still go down
        // or the emptied places would never be removed.
        if (*alive) {
            --FSending;
            Compact();
        }
        throw;
    }
    --FSending;
    Compact();
}

void TBroadcaster::Connect(IListener* Listener) {
    if (!Listener || IsConnected(Listener)) return;
    // Stored before the listener is called: its Connect calls back here, and IsConnected then ends
    // the exchange.
    Listeners.push_back(Listener);
    Listener->Connect(BroadcasterInterface());
}

void TBroadcaster::Disconnect(IListener* Listener) {
    auto it = Listener ? std::find(Listeners.begin(), Listeners.end(), Listener) : Listeners.end();
    if (it == Listeners.end()) return;
    if (FSending > 0)
        *it = nullptr; // keep positions stable for the send in progress
    else
        Listeners.erase(it);
    Listener->Disconnect(BroadcasterInterface());
}

TBroadcaster::~TBroadcaster() {
    try {
        // Sent while the list is still whole, so listeners can react before they are unhooked. A
        // standard exception is logged here because it must not leave a destructor.
        Notify(FOwner, NID_GoingAway);
    } catch (const std::exception& e) {
        qWarning("notification on destruction failed: %s", e.what());
    }
    // The destructor may run inside a send, when a listener deletes the broadcaster. With the
    // depth at 0, Disconnect erases entries instead of blanking them, and the loop below can reach
    // an empty list.
    FSending = 0;
    Compact();
    // Uses the stored identity and does not ask the owner, which may already be partly destroyed.
    IBroadcaster* self = FSelf ? FSelf : static_cast<IBroadcaster*>(this);
    while (!Listeners.empty()) {
        const size_t before = Listeners.size();
        IListener* first = Listeners.front();
        first->Disconnect(self);
        Compact();
        if (Listeners.size() == before) {
            // The listener did not call back; drop it so destruction still ends.
            qWarning("fall into infinity loop.");
            Listeners.erase(Listeners.begin());
        }
    }
    *FAlive = false;
}

// ---- TListener -------------------------------------------------------------------------------------

TListener::TListener(TNotifyCallback Notify) : OnNotify(std::move(Notify)) {}

void* TListener::GetInterface(const TGUID& iid) {
    if (iid == IListener::IID) return static_cast<IListener*>(this);
    return TInterfaceImplement::GetInterface(iid);
}

bool TListener::IsConnected(IBroadcaster* Broadcaster) const {
    return Broadcaster &&
           std::find(Broadcasters.begin(), Broadcasters.end(), Broadcaster) != Broadcasters.end();
}

void TListener::Notify(TObject* Sender, const TGUID& ID) {
    if (OnNotify) OnNotify(Sender, ID);
}

void TListener::Connect(IBroadcaster* Broadcaster) {
    if (!Broadcaster || IsConnected(Broadcaster)) return;
    Broadcasters.push_back(Broadcaster);
    Broadcaster->Connect(static_cast<IListener*>(this));
}

void TListener::Disconnect(IBroadcaster* Broadcaster) {
    auto it =
        Broadcaster ? std::find(Broadcasters.begin(), Broadcasters.end(), Broadcaster) : Broadcasters.end();
    if (it == Broadcasters.end()) return;
    Broadcasters.erase(it);
    Broadcaster->Disconnect(static_cast<IListener*>(this));
}

TListener::~TListener() {
    while (!Broadcasters.empty()) {
        const size_t before = Broadcasters.size();
        // The broadcaster removes its entry and calls this listener's Disconnect, which shortens
        // Broadcasters; an unchanged size means that call did not come.
        Broadcasters.front()->Disconnect(static_cast<IListener*>(this));
        if (Broadcasters.size() == before) {
            qWarning("fall into infinity loop.");
            Broadcasters.erase(Broadcasters.begin());
        }
    }
}

// ---- TChangeNotify ---------------------------------------------------------------------------------

void TChangeNotify::BeginUpdate() {
    // Only the outermost BeginUpdate clears the mark, so a nested one cannot lose a change already
    // reported.
    if (FUpdateCount == 0) FChangedMark = false;
    ++FUpdateCount;
}

// Outside a batch this sends at once. Inside one, the count goes from 1 to 2 and back, so the mark
// is left for the outer EndUpdate.
void TChangeNotify::Changed() {
    BeginUpdate();
    FChangedMark = true;
    EndUpdate();
}

void TChangeNotify::EndUpdate() {
    // The count is lowered before sending, so a Changed made by a handler starts a batch of its
    // own and sends again. A surplus EndUpdate sees 0 and does nothing.
    const int was = FUpdateCount;
    if (FUpdateCount > 0) --FUpdateCount;
    if (was == 1 && FChangedMark) {
        Notify(Owner(), NID_Changed);
        if (OnChange) OnChange(this);
    }
}

// ---- application-wide events -------------------------------------------------------------------------

namespace {

std::vector<TGlobalNotify*>& Instances() {
    static std::vector<TGlobalNotify*> list;
    return list;
}

std::string gLastHint;

// Calls an event of every instance; instances created or destroyed by a handler are respected.
void FanOut(TNotifyEvent TGlobalNotify::*event) {
    // Walking a copy keeps the loop valid when handlers create or destroy instances. A pointer is
    // looked up in the live list before it is used, and new instances wait for the next event.
    const std::vector<TGlobalNotify*> snapshot = Instances();
    for (TGlobalNotify* g : snapshot) {
        auto& list = Instances();
        if (std::find(list.begin(), list.end(), g) == list.end()) continue;
        if (!(g->*event)) continue;
        TNotifyEvent handler = g->*event; // kept alive while it runs
        // Caught for each instance, so one handler's standard exception does not keep the event
        // from the others.
        try {
            handler(g);
        } catch (const std::exception& e) {
            ApplicationHandleException(g, e);
        }
    }
}

// Watches the event loop of the user-interface thread. When the loop is about to wait and some
// event was delivered since the last idle pass, it posts one idle pass to itself; the pass runs as
// an ordinary event, so handlers may open modal dialogs. An idle pass alone never causes the next.
class TIdleSource : public QObject {
public:
    static constexpr QEvent::Type IdleEvent = static_cast<QEvent::Type>(QEvent::User + 0x1D1E);

    TIdleSource() {
        QCoreApplication* app = QCoreApplication::instance();
        setParent(app);
        // A filter on the application object sees the events of its objects before they do;
        // eventFilter returns false throughout, so it only watches.
        app->installEventFilter(this);
        if (auto* d = QAbstractEventDispatcher::instance(app->thread()))
            connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &TIdleSource::AboutToBlock);
        if (auto* g = qobject_cast<QGuiApplication*>(app))
            connect(g, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState s) {
                if (s == Qt::ApplicationActive) TGlobalNotify::BroadcastActivate(true);
                if (s == Qt::ApplicationInactive) TGlobalNotify::BroadcastActivate(false);
            });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Left out of the count, or each idle pass would look like new activity and cause another.
        if (event->type() == IdleEvent) return false;
        ++FDelivered;
        if (event->type() == QEvent::StatusTip) {
            gLastHint = static_cast<QStatusTipEvent*>(event)->tip().toStdString();
            TGlobalNotify::BroadcastHint();
        } else if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            auto* change = static_cast<QWindowStateChangeEvent*>(event);
            // Only a change of the minimised bit of a top-level window counts; going from
            // maximised to normal sends nothing.
            const bool was = change->oldState() & Qt::WindowMinimized,
                       now = w->windowState() & Qt::WindowMinimized;
            if (w->isWindow() && was != now) TGlobalNotify::BroadcastMinimize(now);
        }
        return false;
    }

    bool event(QEvent* e) override {
        if (e->type() != IdleEvent) return QObject::event(e);
        // Cleared before the handlers run, so the event loop of a modal dialog opened by one can
        // post idle passes of its own.
        FPending = false;
        TGlobalNotify::DoIdle();
        // Taken after the handlers, so events delivered while they ran do not ask for another
        // pass; events they posted for later still do.
        FAtLastIdle = FDelivered;
        return true;
    }

    static void Ensure() {
        static TIdleSource* source = nullptr;
        if (source || !QCoreApplication::instance()) return;
        source = new TIdleSource;
        QObject::connect(source, &QObject::destroyed, [] { source = nullptr; });
    }

private:
    void AboutToBlock() {
        // At the start 1 differs from 0 and a pass is posted; once the two counts are equal, the
        // loop may sleep until another event arrives.
        if (FPending || FDelivered == FAtLastIdle) return;
        FPending = true;
        QCoreApplication::postEvent(this, new QEvent(IdleEvent), Qt::LowEventPriority);
    }

    uint64_t FDelivered = 1; // the first wait after start-up runs an idle pass
    uint64_t FAtLastIdle = 0;
    bool FPending = false;
};

} // namespace

void TGlobalNotify::DoIdle() {
    FanOut(&TGlobalNotify::OnIdle);
}

void TGlobalNotify::BroadcastActivate(bool active) {
    FanOut(active ? &TGlobalNotify::OnActivate : &TGlobalNotify::OnDeactivate);
}

void TGlobalNotify::BroadcastMinimize(bool minimized) {
    FanOut(minimized ? &TGlobalNotify::OnMinimize : &TGlobalNotify::OnRestore);
}

void TGlobalNotify::BroadcastHint() {
    FanOut(&TGlobalNotify::OnHint);
}

// The reference follows the shared text, which the next status tip overwrites; copy it to keep it.
// The text is stored before OnHint fires, so handlers read the new one.
const std::string& TGlobalNotify::LastHint() {
    return gLastHint;
}

void TGlobalNotify::DeclareProperties(TPropertyBuilder<TGlobalNotify>& p) {
    p.Event("OnIdle", &TGlobalNotify::OnIdle);
    p.Event("OnActivate", &TGlobalNotify::OnActivate);
    p.Event("OnMinimize", &TGlobalNotify::OnMinimize);
    p.Event("OnDeactivate", &TGlobalNotify::OnDeactivate);
    p.Event("OnRestore", &TGlobalNotify::OnRestore);
    p.Event("OnHint", &TGlobalNotify::OnHint);
    p.Event("OnActiveControlChange", &TGlobalNotify::OnActiveControlChange);
    p.Event("OnActiveFormChange", &TGlobalNotify::OnActiveFormChange);
}

TGlobalNotify::TGlobalNotify(TComponent* AOwner)
    : TComponent(AOwner),
      Listener(std::make_unique<TListener>([this](TObject* s, const TGUID& id) { DoNotify(s, id); })) {
    Instances().push_back(this);
    TIdleSource::Ensure();
    // Without an application object there is no dispatcher, and this instance then receives no
    // focus events.
    if (TScreenEventDispatcher* d = TScreenEventDispatcher::Instance()) Listener->Connect(d);
}

TGlobalNotify::~TGlobalNotify() {
    // Leaving the list first makes a FanOut in progress skip this instance.
    std::erase(Instances(), this);
    Listener.reset();
}

void TGlobalNotify::DoNotify(TObject* Sender, const TGUID& ID) {
    // Other notifications, such as NID_GoingAway, leave this empty and are ignored.
    TNotifyEvent handler;
    if (ID == NID_ActiveControlChanged) handler = OnActiveControlChange;
    if (ID == NID_ActiveFormChanged) handler = OnActiveFormChange;
    if (handler) handler(this);
}

// ---- TScreenEventDispatcher ----------------------------------------------------------------------------

TScreenEventDispatcher::TScreenEventDispatcher() : FBroadcaster(std::make_unique<TBroadcaster>(this)) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        FConnections.push_back(QObject::connect(app, &QApplication::focusChanged, [this](QWidget*, QWidget*) {
            FBroadcaster->Notify(this, NID_ActiveControlChanged);
        }));
        FConnections.push_back(QObject::connect(app, &QGuiApplication::focusWindowChanged, [this](QWindow*) {
            FBroadcaster->Notify(this, NID_ActiveFormChanged);
        }));
    }
}

TScreenEventDispatcher::~TScreenEventDispatcher() {
    // The lambdas hold this pointer without a context object, so Qt does not cut them by itself;
    // they must go before the broadcaster does.
    for (auto& c : FConnections) QObject::disconnect(c);
    // Says going away to every listener, which then unhook through this dispatcher's Disconnect:
    // the pointer must still lead to the broadcaster meanwhile (reset would clear it first).
    delete FBroadcaster.get();
    (void)FBroadcaster.release();
}

int32_t TScreenEventDispatcher::QueryInterface(const TGUID& iid, void** obj) {
    // FBroadcaster asks here for its identity, so listeners store the dispatcher's pointer and
    // their Disconnect comes back through it.
    if (iid == IBroadcaster::IID || iid == IInterface::IID) {
        *obj = static_cast<IBroadcaster*>(this);
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

TScreenEventDispatcher* TScreenEventDispatcher::Instance() {
    // Lives until the program ends; made only while an application object exists.
    static TScreenEventDispatcher* instance = nullptr;
    if (!instance && QCoreApplication::instance()) {
        instance = new TScreenEventDispatcher;
        // Ends the dispatcher with the application object and clears the pointer, so a later
        // application gets a new one.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            delete instance;
            instance = nullptr;
        });
    }
    return instance;
}

} // namespace pemtrix
