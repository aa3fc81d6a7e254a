/*
 * Routes every event of the application to one of two subscriber lists, and from there to the
 * components that watch a window. The filter is created at the first subscription and picks the
 * list by the event's origin. HookProc then calls the subscribers, and HookMessage passes on only
 * what is meant for the target window. Subscribers may come and go while a round runs, so the
 * lists empty places at once but remove them later.
 */
#include "framework/UHookComponent.h"

#include "framework/UAppFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace pemtrix {

namespace {

// The one application-wide filter behind both lists.
class THookFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        TMessageHookList& list = event->spontaneous() ? PostMessageHooks() : SendMessageHooks();
        if (list.Installed()) {
            TMessage message{watched, event};
            list.HookProc(message);
        }
        return false; // the event always continues to its receiver
    }
};

THookFilter* Filter() {
    static THookFilter* filter = nullptr;
    if (!filter) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return nullptr;
        filter = new THookFilter;
        // The filter lives as long as the application object.
        filter->setParent(app);
        // The application deletes the filter as its child; clearing the pointer lets a later
        // application object get a new one.
        QObject::connect(app, &QObject::destroyed, [] { filter = nullptr; });
        app->installEventFilter(filter);
    }
    return filter;
}

} // namespace

TMessageHookList::~TMessageHookList() = default;

void TMessageHookList::Install() {
    if (FInstalled) return;
    // Without an application object this stays false, and the next Subscribe tries again.
    FInstalled = Filter() != nullptr;
}

void TMessageHookList::Uninstall() {
    // Only stops the delivery to this list; the filter and the subscribers stay for a later
    // Install.
    FInstalled = false;
}

void TMessageHookList::Subscribe(const void* owner, THookEvent method) {
    Install();
    // Removing places during a round would shift later subscribers below the loop index in
    // HookProc, and some would be skipped.
    if (FRounds == 0) std::erase_if(Subscribers, [](const TEntry& e) { return !e.Method; });
    Subscribers.push_back(TEntry{owner, std::move(method)});
}

void TMessageHookList::Unsubscribe(const void* owner) {
    for (auto& e : Subscribers)
        if (e.Owner == owner && e.Method) {
            e.Method = nullptr;
            e.Owner = nullptr;
            return;
        }
}

bool TMessageHookList::IsSubscribed(const void* owner) const {
    for (const auto& e : Subscribers)
        if (e.Owner == owner && e.Method) return true;
    return false;
}

int TMessageHookList::SubscriberCount() const {
    int n = 0;
    for (const auto& e : Subscribers)
        if (e.Method) ++n;
    return n;
}

void TMessageHookList::HookProc(TMessage& message) {
    // Read by position: subscribers added during the round are called too, emptied places are
    // skipped, and a copy of the method keeps it alive while it runs.
    struct TRound {
        // A counter and not a flag, because a subscriber can deliver events itself and so start a
        // round inside this one. The destructor counts down on the early returns too.
        int& n;
        explicit TRound(int& c) : n(c) { ++n; }
        ~TRound() { --n; }
    } round(FRounds);
    for (size_t i = 0; i < Subscribers.size(); ++i) {
        THookEvent method = Subscribers[i].Method;
        if (!method) continue;
        try {
            method(message);
        } catch (const EAbort&) {
            // EAbort ends the round silently, without a report to the user.
            return;
        } catch (const std::exception& e) {
            ApplicationHandleException(nullptr, e);
            return;
        }
    }
}

TMessageHookList& PostMessageHooks() {
    static TPostMessageHookList list;
    return list;
}

TMessageHookList& SendMessageHooks() {
    static TSendMessageHookList list;
    return list;
}

// ---- THookComponent -----------------------------------------------------------------------------

void THookComponent::DeclareProperties(TPropertyBuilder<THookComponent>& p) {
    p.Bool("OwnerIsTarget", &THookComponent::OwnerIsTarget, &THookComponent::SetOwnerIsTarget).Default(true);
}

THookComponent::THookComponent(TComponent* AOwner) : TComponent(AOwner) {}

THookComponent::~THookComponent() {
    // Leaves both lists, whichever a subclass joined, since the stored methods hold a pointer to
    // this object. Where there is no entry, nothing happens.
    PostMessageHooks().Unsubscribe(this);
    SendMessageHooks().Unsubscribe(this);
}

void THookComponent::Loaded() {
    TComponent::Loaded();
    if (ComponentState() & csDesigning) return;
    if (FOwnerIsTarget)
        if (auto* w = dynamic_cast<QWidget*>(Owner())) SetTargetWindow(w);
}

void THookComponent::HookMessage(TMessage& Message) {
    if (FTargetWindow && Message.Receiver == FTargetWindow) DispatchMessage(Message);
}

TGetMessageHook::TGetMessageHook(TComponent* AOwner) : THookComponent(AOwner) {
    // HookMessage is virtual, so a subclass that overrides it gets every posted message, not just
    // those of its target window.
    PostMessageHooks().Subscribe(this, [this](TMessage& m) { HookMessage(m); });
}

} // namespace pemtrix
