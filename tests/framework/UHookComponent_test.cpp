// Message hooks: the two lists, subscriber order and holes, exceptions, and hook components.
#include "framework/UAppFrame.h"
#include "framework/UHookComponent.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

using namespace pemtrix;

namespace {

// Follows Qt events through the message hook lists. The first test uses the two application-wide
// lists, one for sent and one for posted messages; the second drives a local list by hand to see
// call order and exceptions; the third checks components that pass on the events of one target
// window. A subscription is identified by an address, so the tests use local ints as tokens and
// must unsubscribe them from the shared lists before they go out of scope.
const QEvent::Type kProbe = static_cast<QEvent::Type>(QEvent::User + 77);

struct TCounter {
    int Sent = 0, Posted = 0;
    QObject* Target = nullptr;
};

class TProbeHook : public TGetMessageHook {
public:
    explicit TProbeHook(TComponent* owner) : TGetMessageHook(owner) {}
    std::vector<int> Seen;

protected:
    // The event belongs to its sender and may be gone after the call, so its type is recorded
    // rather than the pointer.
    void DispatchMessage(TMessage& m) override { Seen.push_back(m.Event->type()); }
};

} // namespace

TEST(MessageHooks, EveryEventReachesOneListOnce) {
    QWidget target;
    TCounter c;
    c.Target = &target;
    int token = 0;
    SendMessageHooks().Subscribe(&token, [&](TMessage& m) {
        // Filtering by receiver and type keeps out other events that Qt may deliver during the
        // test and that would upset the exact counts.
        if (m.Receiver == c.Target && (m.Event->type() == kProbe || m.Event->type() == QEvent::KeyPress))
            ++c.Sent;
    });
    PostMessageHooks().Subscribe(&token, [&](TMessage& m) {
        if (m.Receiver == c.Target && (m.Event->type() == kProbe || m.Event->type() == QEvent::KeyPress))
            ++c.Posted;
    });
    QEvent probe(kProbe);
    QCoreApplication::sendEvent(&target, &probe); // delivered by the program: a sent message
    EXPECT_EQ(c.Sent, 1);
    EXPECT_EQ(c.Posted, 0);
    QTest::keyPress(&target, Qt::Key_A); // input from the window system: a posted message
    EXPECT_EQ(c.Sent, 1);
    EXPECT_EQ(c.Posted, 1);
    // The handlers refer to locals of this test, and the shared lists live on after it, so both
    // subscriptions have to be removed here.
    SendMessageHooks().Unsubscribe(&token);
    PostMessageHooks().Unsubscribe(&token);
    QCoreApplication::sendEvent(&target, &probe);
    EXPECT_EQ(c.Sent, 1);
}

TEST(MessageHooks, OrderHolesAndExceptions) {
    TMessageHookList list(TMessageHookList::THookType::htSent);
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0;
    list.Subscribe(&a, [&](TMessage&) {
        calls.push_back("a");
        list.Unsubscribe(&b); // leaves a hole; the round goes on past it
    });
    list.Subscribe(&b, [&](TMessage&) { calls.push_back("b"); });
    list.Subscribe(&c, [&](TMessage&) { calls.push_back("c"); });
    TMessage m;
    list.HookProc(m);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
    // The hole left by b is not counted: three subscribers less one.
    EXPECT_EQ(list.SubscriberCount(), 2);

    // A subscriber's exception goes to the application's handler and ends the round.
    TAppFrame frame;
    std::string reported;
    frame.OnException = [&](TObject*, const std::exception& e) { reported = e.what(); };
    int d = 0;
    list.Subscribe(&d, [&](TMessage&) { calls.push_back("d"); });
    list.Unsubscribe(&c);
    // Taking c out and subscribing it again places the throwing handler behind d, so d is still
    // recorded before the exception.
    list.Subscribe(&c, [&](TMessage&) { throw Exception("hook failed"); });
    list.Subscribe(&b, [&](TMessage&) { calls.push_back("after"); });
    calls.clear();
    // HookProc returns normally; the exception is passed to OnException and does not reach this
    // caller.
    list.HookProc(m);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(reported, "hook failed");
}

TEST(HookComponent, SeesOnlyItsTargetAndOutlivesASibling) {
    QWidget window, other;
    // Held by pointer so that it can be destroyed while its sibling is still subscribed.
    auto first = std::make_unique<TProbeHook>(nullptr);
    TProbeHook second(nullptr);
    first->SetTargetWindow(&window);
    second.SetTargetWindow(&window);
    // A key for the other window comes first; if a hook ignored its target, Seen would hold two
    // entries instead of one.
    QTest::keyPress(&other, Qt::Key_B);
    QTest::keyPress(&window, Qt::Key_B);
    EXPECT_EQ(second.Seen, (std::vector<int>{QEvent::KeyPress}));
    EXPECT_EQ(first->Seen, (std::vector<int>{QEvent::KeyPress}));
    first.reset();
    QTest::keyRelease(&window, Qt::Key_B);
    EXPECT_EQ(second.Seen, (std::vector<int>{QEvent::KeyPress, QEvent::KeyRelease}));
    // Key input arrives as a posted message, so this is the list in which the survivor must still
    // be found.
    EXPECT_TRUE(PostMessageHooks().IsSubscribed(&second));
}
