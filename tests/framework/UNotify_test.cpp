// The notification bus: connections, going away, batched changes, sends that change the listener
// list, delegation through an owner, and the application-wide events.
#include "framework/UNotify.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

using namespace pemtrix;

namespace {

// An owner that hands out its change notifier's interfaces as its own.
class TOwner : public TObject, public IInterface {
public:
    // Handing itself over as owner makes interface queries to Notify come back to QueryInterface
    // below.
    TOwner() : Notify(this) {}
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        if (iid == IBroadcaster::IID) {
            *obj = static_cast<IBroadcaster*>(&Notify);
            // The returned pointer carries a reference taken on Notify, the object it points to;
            // the caller has to release it.
            Notify._AddRef();
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    // TOwner does not count references, so its lifetime is that of the variable holding it.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    TChangeNotify Notify;
};

// Fetches the broadcaster interface from an object that reaches QueryInterface through either
// TInterfacedObject or IInterface; the object must derive from one of the two. Gives null when the
// interface is not offered.
IBroadcaster* BroadcasterOf(TObject* o) {
    void* p = nullptr;
    auto* io = dynamic_cast<TInterfacedObject*>(o);
    int32_t r = io ? io->QueryInterface(IBroadcaster::IID, &p)
                   : dynamic_cast<IInterface*>(o)->QueryInterface(IBroadcaster::IID, &p);
    if (r != S_OK) return nullptr;
    auto* b = static_cast<IBroadcaster*>(p);
    // The reference from the query is given back at once, so the result is a borrowed pointer,
    // valid while its object lives.
    b->_Release();
    return b;
}

} // namespace

TEST(Broadcaster, ConnectingTwiceKeepsOneEntryOnEachSide) {
    TBroadcaster b;
    TListener l;
    b.Connect(&l);
    b.Connect(&l);
    // The same link made from the listener's side is recognised too, so all three calls leave one
    // entry on both sides.
    l.Connect(&b);
    EXPECT_EQ(b.ListenerCount(), 1);
    EXPECT_EQ(l.BroadcasterCount(), 1);
    l.Disconnect(&b);
    EXPECT_EQ(b.ListenerCount(), 0);
    EXPECT_EQ(l.BroadcasterCount(), 0);
}

TEST(Broadcaster, DestructionSaysGoingAwayOnceBeforeDisconnecting) {
    TObject owner;
    auto b = std::make_unique<TBroadcaster>(&owner);
    // unique_ptr::reset clears its pointer before it deletes the object, so the callback cannot go
    // through b and needs this copy.
    TBroadcaster* raw = b.get();
    std::vector<std::string> log;
    TListener l1([&](TObject* s, const TGUID& id) {
        // Records the message, the sender and the number of listeners at that moment. The 2 in
        // "away:owner:2" shows that both were still connected when the message went out.
        log.push_back(std::string(id == NID_GoingAway ? "away" : "other") + (s == &owner ? ":owner" : ":?") +
                      ":" + std::to_string(raw->ListenerCount()));
    });
    TListener l2([&](TObject*, const TGUID& id) { log.push_back(id == NID_GoingAway ? "away2" : "other2"); });
    b->Connect(&l1);
    l2.Connect(b.get());
    b.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"away:owner:2", "away2"}));
    EXPECT_EQ(l1.BroadcasterCount(), 0);
    EXPECT_EQ(l2.BroadcasterCount(), 0);
}

TEST(Broadcaster, DestroyedListenerLeavesTheBroadcaster) {
    TBroadcaster b;
    int heard = 0;
    TListener stays([&](TObject*, const TGUID& id) { heard += id == NID_Changed; });
    // Its callback fails the test, so a broadcaster that kept the dead listener would be noticed
    // at the next Notify.
    auto l =
        std::make_unique<TListener>([&](TObject*, const TGUID&) { ADD_FAILURE() << "called after its end"; });
    b.Connect(l.get());
    b.Connect(&stays);
    l.reset();
    EXPECT_EQ(b.ListenerCount(), 1);
    b.Notify(nullptr, NID_Changed);
    EXPECT_EQ(heard, 1);
}

TEST(ChangeNotify, BatchesChanges) {
    TObject owner;
    TChangeNotify n(&owner);
    std::vector<std::string> log;
    TListener l([&](TObject* s, const TGUID& id) {
        if (id == NID_Changed) log.push_back(s == &owner ? "notify:owner" : "notify:?");
    });
    n.Connect(&l);
    // The two outlets name different senders: listeners get the owner, while OnChange gets the
    // notifier itself.
    n.OnChange = [&](TObject* s) { log.push_back(s == &n ? "change:self" : "change:?"); };

    // Updates nest. Two changes at depth two and one at depth one stay silent, and the outer
    // EndUpdate sends a single notification for all three.
    n.BeginUpdate();
    n.BeginUpdate();
    n.Changed();
    n.Changed();
    n.EndUpdate();
    n.Changed();
    EXPECT_TRUE(log.empty());
    n.EndUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"notify:owner", "change:self"}));

    log.clear();
    // An update without a change inside sends nothing when it ends.
    n.BeginUpdate();
    n.EndUpdate();
    EXPECT_TRUE(log.empty());
    n.Changed();
    // Outside an update a change goes out at once: one entry from the listener and one from
    // OnChange.
    EXPECT_EQ(log.size(), 2u);
    // A mark left from an update that sent nothing does not leak into the next one.
    log.clear();
    n.BeginUpdate();
    n.EndUpdate();
    EXPECT_TRUE(log.empty());
}

TEST(Broadcaster, ListenersChangingTheListDuringASend) {
    TBroadcaster b;
    std::vector<std::string> calls;
    // Declared ahead of the listeners so that the callback of second can capture both.
    std::unique_ptr<TListener> victim, late;
    TListener first([&](TObject*, const TGUID&) {
        calls.push_back("first");
        first.Disconnect(&b); // itself
    });
    TListener second([&](TObject*, const TGUID&) {
        calls.push_back("second");
        victim.reset(); // destroys a later listener
        // The check creates and connects late a single time, even if second were called again.
        if (!late) {
            late = std::make_unique<TListener>([&](TObject*, const TGUID&) { calls.push_back("late"); });
            b.Connect(late.get()); // waits for the next send
        }
    });
    victim = std::make_unique<TListener>([&](TObject*, const TGUID&) { calls.push_back("victim"); });
    TListener last([&](TObject*, const TGUID&) {
        calls.push_back("last");
        b.Disconnect(&second); // another, already called
    });
    // The connection order decides the outcome: victim must come after second to be destroyed
    // before its turn, and last must come after second to remove a listener that has already been
    // called.
    b.Connect(&first);
    b.Connect(&second);
    b.Connect(victim.get());
    b.Connect(&last);

    b.Notify(nullptr, NID_Changed);
    // first leaves during its own call without costing second its turn, victim is gone before it
    // is reached, and late is not called in the round that added it.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "last"}));
    EXPECT_EQ(b.ListenerCount(), 2); // last and late
    calls.clear();
    // last asks again to disconnect second, which is already gone, and the round still goes on to
    // late.
    b.Notify(nullptr, NID_Changed);
    EXPECT_EQ(calls, (std::vector<std::string>{"last", "late"}));
}

TEST(Broadcaster, ListenerDestroyingTheBroadcasterEndsTheSend) {
    auto b = std::make_unique<TBroadcaster>();
    int after = 0;
    // Destroying the broadcaster sends its own going-away message to these listeners, so both
    // callbacks react to NID_Changed alone.
    TListener killer([&](TObject*, const TGUID& id) {
        if (id == NID_Changed) b.reset();
    });
    TListener next([&](TObject*, const TGUID& id) {
        if (id == NID_Changed) ++after;
    });
    b->Connect(&killer);
    b->Connect(&next);
    // The broadcaster is deleted while this call is still running, so Notify must not touch its
    // own members once killer has returned.
    b->Notify(nullptr, NID_Changed);
    EXPECT_EQ(after, 0);
    // next missed the change but was still disconnected by the destructor, so it holds no dangling
    // entry.
    EXPECT_EQ(next.BroadcasterCount(), 0);
}

TEST(Broadcaster, OwnerDelegationGivesOneIdentity) {
    TOwner owner;
    TListener l;
    IBroadcaster* viaOwner = BroadcasterOf(&owner);
    // Both routes must yield the same pointer, because connections are recognised as duplicates by
    // it.
    ASSERT_EQ(viaOwner, static_cast<IBroadcaster*>(&owner.Notify));
    l.Connect(viaOwner);
    owner.Notify.Connect(&l); // already connected, through the same interface
    EXPECT_EQ(l.BroadcasterCount(), 1);
    EXPECT_TRUE(l.IsConnected(viaOwner));
    // A query of the notifier itself is answered by its owner.
    EXPECT_EQ(BroadcasterOf(&owner.Notify), viaOwner);
    void* p = nullptr;
    // The owner's answer counts here as well, and TOwner offers nothing but IBroadcaster.
    EXPECT_EQ(owner.Notify.QueryInterface(IListener::IID, &p), E_NOINTERFACE);
}

namespace {
// Switches reference counting on for itself and reports its destruction through a flag, which must
// outlive the object.
class TCounted : public TInterfacedObjectEx {
public:
    explicit TCounted(bool* freed) : Freed(freed) { SetRefCounted(true); }
    ~TCounted() override { *Freed = true; }
    bool* Freed;
};
} // namespace

TEST(InterfacedObjectEx, OwnedObjectsCountButNeverFreeThemselves) {
    TListener owned;
    owned._AddRef();
    owned._Release();
    // The count is back at zero and the listener still exists: without SetRefCounted the last
    // release does not delete it, which is why it may live on the stack.
    EXPECT_EQ(owned.RefCount(), 0);
    try {
        // One release too many would take the count below zero and raises an exception instead.
        owned._Release();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "FRefCount is minus value");
    }
    bool freed = false;
    // Must come from new, since the release that brings the count to zero deletes it. The pointer
    // is dead after that, so the test reads the flag.
    auto* counted = new TCounted(&freed);
    counted->_AddRef();
    counted->_Release();
    EXPECT_TRUE(freed);
}

namespace {
// Runs the event loop for a while.
void RunLoop(int ms) {
    QEventLoop loop;
    // The timer ends the loop; exec below does not return before it fires.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

TEST(GlobalNotify, IdlePassesFollowActivityAndNeverSpin) {
    TGlobalNotify a, b;
    int idleA = 0, idleB = 0;
    a.OnIdle = [&](TObject* s) {
        EXPECT_EQ(s, &a);
        ++idleA;
    };
    b.OnIdle = [&](TObject*) { ++idleB; };
    RunLoop(300);
    EXPECT_GE(idleA, 1);
    EXPECT_EQ(idleA, idleB);
    // A quiet loop waits: in 300 ms only the timer's own wake-ups can cause passes.
    EXPECT_LE(idleA, 6);

    // Steady activity (a 20 ms timer) keeps idle passes coming.
    const int before = idleA;
    // In 300 ms a 20 ms timer fires about 15 times; asking for five passes leaves room for a slow
    // machine.
    QTimer ticker;
    ticker.start(20);
    RunLoop(300);
    ticker.stop();
    EXPECT_GE(idleA - before, 5);
}

TEST(GlobalNotify, InstanceDestroyedByAnotherHandlerIsSkipped) {
    auto a = std::make_unique<TGlobalNotify>();
    auto b = std::make_unique<TGlobalNotify>();
    int idleB = 0;
    // a was created first and is called first, so b disappears in the middle of the round, before
    // its own turn.
    a->OnIdle = [&](TObject*) { b.reset(); };
    b->OnIdle = [&](TObject*) { ++idleB; };
    // Starts a round directly, so the test needs no event loop.
    TGlobalNotify::DoIdle();
    EXPECT_EQ(idleB, 0);
    // An empty b proves that the handler of a did run, so the zero above does not come from a
    // round that called nobody.
    EXPECT_FALSE(b);
}

TEST(GlobalNotify, FocusChangesReachEveryInstance) {
    QWidget form;
    auto* e1 = new QLineEdit(&form);
    auto* e2 = new QLineEdit(&form);
    e1->move(0, 0);
    e2->move(0, 40);
    form.show();
    QApplication::setActiveWindow(&form);
    // Focus moves between the edits only in an active window, so the test stops here if activation
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TGlobalNotify a, b;
    int ca = 0, cb = 0;
    a.OnActiveControlChange = [&](TObject* s) {
        EXPECT_EQ(s, &a);
        ++ca;
    };
    b.OnActiveControlChange = [&](TObject*) { ++cb; };
    e1->setFocus();
    e2->setFocus();
    QTest::qWait(20);
    // The exact number of reports is left open; what counts is that there was one and that both
    // instances saw equally many.
    EXPECT_GE(ca, 1);
    EXPECT_EQ(ca, cb);
}
