// Message hooks: two process-wide subscriber lists fed by one application-wide event filter.
// Events that come from the window system (input, expose, window state) are the "posted"
// messages; events that the program delivers itself are the "sent" messages. Each event reaches
// exactly one of the two lists, so a subscriber of both sees every event once.
#pragma once
#include "platform/streaming/Persistent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QEvent;
class QWidget;

namespace pemtrix {

// One event on its way to its receiver.
struct TMessage {
    QObject* Receiver = nullptr;
    QEvent* Event = nullptr;
};

using THookEvent = std::function<void(TMessage& Message)>;

class TMessageHookList {
public:
    enum class THookType { htPosted, htSent };

    explicit TMessageHookList(THookType type) : FType(type) {}
    virtual ~TMessageHookList();
    TMessageHookList(const TMessageHookList&) = delete;
    TMessageHookList& operator=(const TMessageHookList&) = delete;

    // Installs the hook on first use, then appends the subscriber; the owner identifies it.
    void Subscribe(const void* owner, THookEvent method);
    // Empties the first entry of the owner; the place stays, so a round in progress is not
    // disturbed.
    void Unsubscribe(const void* owner);
    bool IsSubscribed(const void* owner) const;
    int SubscriberCount() const;

    THookType HookType() const { return FType; }
    bool Installed() const { return FInstalled; }
    virtual void Install();
    virtual void Uninstall();

    // Calls every subscriber in subscription order. A subscriber's exception goes to the
    // application's exception handler and ends the round.
    void HookProc(TMessage& message);

private:
    struct TEntry {
        const void* Owner = nullptr;
        THookEvent Method;
    };
    THookType FType;
    bool FInstalled = false;
    int FRounds = 0; // rounds in progress; places are compacted only outside them
    std::vector<TEntry> Subscribers;
};

class TPostMessageHookList : public TMessageHookList {
public:
    TPostMessageHookList() : TMessageHookList(THookType::htPosted) {}
};

class TSendMessageHookList : public TMessageHookList {
public:
    TSendMessageHookList() : TMessageHookList(THookType::htSent) {}
};

// The two lists of the process.
TMessageHookList& PostMessageHooks();
TMessageHookList& SendMessageHooks();

// A component that sees the messages of one window (by default its owner's). Subclasses handle
// them in DispatchMessage.
class THookComponent : public TComponent {
    PEMTRIX_CLASS(THookComponent, TComponent)
public:
    explicit THookComponent(TComponent* AOwner);
    ~THookComponent() override;

    void Loaded() override;
    // Passes a message meant for the target window to DispatchMessage.
    virtual void HookMessage(TMessage& Message);
    virtual void SetTargetWindow(QObject* Window) { FTargetWindow = Window; }
    QObject* TargetWindow() const { return FTargetWindow; }
    bool OwnerIsTarget() const { return FOwnerIsTarget; }
    void SetOwnerIsTarget(bool v) { FOwnerIsTarget = v; }

protected:
    virtual void DispatchMessage(TMessage& Message) {}

private:
    static void DeclareProperties(TPropertyBuilder<THookComponent>& p);
    bool FOwnerIsTarget = true;
    QObject* FTargetWindow = nullptr;
};

// A hook component on the posted messages.
class TGetMessageHook : public THookComponent {
    PEMTRIX_CLASS(TGetMessageHook, THookComponent)
public:
    explicit TGetMessageHook(TComponent* AOwner);
};

} // namespace pemtrix
