// Persistent objects: assignment, component ownership, names, free notification, state,
// collections and the class registry.
#include "tests/platform/StreamTestClasses.h"

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Records what it hears, into a log that outlives it.
class TWatcher : public TComponent {
    PEMTRIX_CLASS(TWatcher, TComponent)
public:
    // Virtual calls made while TComponent's constructor runs reach TComponent's own version, so
    // the override below cannot read fLog before it is set.
    TWatcher(TComponent* owner, std::vector<std::string>* log) : TComponent(owner), fLog(log) {}
    explicit TWatcher(TComponent* owner) : TWatcher(owner, nullptr) {}
    // Runs before TComponent's destructor, so the name can still be read and "free" is logged
    // ahead of the lines of the components it owns.
    ~TWatcher() override {
        if (fLog) fLog->push_back("free " + Name());
    }
    TComponent* Watched = nullptr;

protected:
    // The inherited call comes first, so owned components log a notice before their owner does;
    // the insertion test expects "Watcher insert N" ahead of "FormA insert N".
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (fLog)
            fLog->push_back(Name() + (op == opInsert ? " insert " : " remove ") + c->Name() +
                            ((c->ComponentState() & csDestroying) ? " (destroying)" : ""));
        // Drops the pointer before the component goes away. Without this Watched would dangle, and
        // a notice about some other component must leave it alone.
        if (op == opRemove && c == Watched) Watched = nullptr;
    }

private:
    // Borrowed, not owned; null turns logging off. The string vector must be declared before
    // watchers on the stack, so that it is destroyed after them.
    std::vector<std::string>* fLog;
};

class TCountingCollection : public TCollection {
    PEMTRIX_CLASS(TCountingCollection, TCollection)
public:
    TCountingCollection() : TCollection(TItem::StaticClass()) {}
    int Updates = 0;

protected:
    // Counts calls whatever item is passed, so a change of one item and a change of the whole list
    // weigh the same.
    void Update(TCollectionItem*) override { ++Updates; }
};

class THolder : public TComponent {
    PEMTRIX_CLASS(THolder, TComponent)
public:
    explicit THolder(TComponent* o) : TComponent(o), fList(this, TItem::StaticClass()) {}
    // The getter is const but the collection has to be editable through it, and inside a const
    // method the member itself is const, hence the cast.
    TOwnedCollection* List() const { return const_cast<TOwnedCollection*>(&fList); }

private:
    TOwnedCollection fList;
    // The string given here is what appears in name paths: the path test expects "Holder1.List",
    // not the member's name. The null argument stands where a setter would go.
    static void DeclareProperties(TPropertyBuilder<THolder>& p) { p.Object("List", &THolder::List, nullptr); }
};

} // namespace

TEST(Persistent, AssignWithoutAWayRaisesConvertError) {
    TSubObj a;
    TSample s(nullptr);
    try {
        // The try block is needed to check the message text, which EXPECT_THROW does not do.
        // FAIL() returns from the test if nothing was thrown.
        a.Assign(&s);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TSample to a TSubObj");
    }
    try {
        // A null source is reported through the same exception, with "nil" in place of the class
        // name.
        s.Assign(nullptr);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a nil to a TSample");
    }
    TSubObj b;
    b.Face = "Mincho";
    a.Assign(&b);
    EXPECT_EQ(a.Face, "Mincho");
}

TEST(Component, OwnsInOrderAndFreesLastFirst) {
    std::vector<std::string> log;
    // Only the root is deleted by the test; the others are freed through their owners, so deleting
    // them here as well would free them twice.
    auto* root = new TWatcher(nullptr, &log);
    root->SetName("Root");
    auto* a = new TWatcher(root, &log);
    a->SetName("A");
    auto* b = new TWatcher(root, &log);
    b->SetName("B");
    auto* c = new TWatcher(a, &log); // owned by A
    c->SetName("C");
    ASSERT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->Components(0), a);
    EXPECT_EQ(root->Components(1), b);
    EXPECT_EQ(b->ComponentIndex(), 1);
    // The lookup ignores case: "b" finds the component named "B".
    EXPECT_EQ(root->FindComponent("b"), b);
    EXPECT_EQ(root->FindComponent("C"), nullptr); // not owned directly
    EXPECT_EQ(a->FindComponent("C"), c);
    EXPECT_THROW(root->Components(2), EListError);
    // The order is now B, A. Freeing from the end therefore takes A with its C first and B last,
    // which the expected log below shows.
    b->SetComponentIndex(0);
    EXPECT_EQ(root->Components(0), b);

    // Discards the insertion notices gathered during setup, so the comparison sees only what the
    // delete causes.
    log.clear();
    delete root;
    // The root's own destructor body runs first; then its components go, last first (B was moved
    // to the front), each with
    // what it owns, and without notices to an owner that is going away anyway.
    EXPECT_EQ(log, (std::vector<std::string>{"free Root", "free A", "free C", "free B"}));
}

TEST(Component, NamesAreIdentifiersUniqueWithinTheOwner) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Button_1");
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"", true},     {"_x", true},      {"abc9", true},      {"9abc", false}, {"a b", false},
                 {"a.b", false}, {"ボタン", false}, {"BUTTON_1", false}, {"Other", true}};
    // The order of the cases matters: "Other" is last, so b keeps that name and the
    // InsertComponent check at the end finds it taken. "BUTTON_1" fails because a is already
    // called "Button_1" and case does not count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ok) {
            EXPECT_NO_THROW(b->SetName(c.name));
            EXPECT_EQ(b->Name(), c.name);
        } else {
            EXPECT_THROW(b->SetName(c.name), EComponentError);
        }
    }
    EXPECT_NO_THROW(a->SetName("BUTTON_1")); // its own name in another case
    try {
        b->SetName("button_1");
        FAIL();
    } catch (const EComponentError& e) {
        // The message repeats the spelling that was asked for, not the "BUTTON_1" that a now
        // holds.
        EXPECT_EQ(e.Message(), "A component named button_1 already exists");
    }
    // Inserting a component whose name is taken fails and leaves it where it was.
    TComponent other(nullptr);
    auto* dup = new TComponent(&other);
    dup->SetName("Other");
    EXPECT_THROW(owner.InsertComponent(dup), EComponentError);
    EXPECT_EQ(dup->Owner(), &other);
}

TEST(Component, FreeNotificationReachesWatchersInOtherOwners) {
    std::vector<std::string> log;
    TWatcher formA(nullptr, &log), formB(nullptr, &log);
    formA.SetName("FormA");
    formB.SetName("FormB");
    auto* watcher = new TWatcher(&formA, &log);
    watcher->SetName("Watcher");
    // The target belongs to another form than the watcher, so ownership alone does not link the
    // two; the FreeNotification call below does.
    auto* target = new TWatcher(&formB, &log);
    target->SetName("Target");
    watcher->Watched = target;
    target->FreeNotification(watcher);
    log.clear();
    delete target;
    EXPECT_EQ(watcher->Watched, nullptr);
    // Searches for one line instead of comparing the whole log, since formB and the target write
    // their own lines too.
    EXPECT_NE(std::find(log.begin(), log.end(), "Watcher remove Target (destroying)"), log.end());

    // Once removed, no more notices: freeing the watcher's new target tells nobody.
    auto* t2 = new TWatcher(&formB, &log);
    t2->SetName("T2");
    t2->FreeNotification(watcher);
    t2->RemoveFreeNotification(watcher);
    log.clear();
    delete t2;
    EXPECT_EQ(std::find(log.begin(), log.end(), "Watcher remove T2 (destroying)"), log.end());
    // Inserting tells the new owner and what it owns.
    log.clear();
    // Created without an owner so that InsertComponent is the step under test. From then on formA
    // owns it and frees it at the end of the test.
    auto* n = new TWatcher(nullptr, &log);
    n->SetName("N");
    formA.InsertComponent(n);
    EXPECT_EQ(log, (std::vector<std::string>{"N insert N", "Watcher insert N", "FormA insert N"}));
}

TEST(Component, DesigningAndDestroyingState) {
    TSample s(nullptr);
    EXPECT_EQ(s.ComponentState(), 0u);
    auto* child = new TSample(&s);
    // The flag also reaches components that are already owned, not just the one it is set on.
    s.SetDesigning(true);
    EXPECT_TRUE(child->ComponentState() & csDesigning);
    auto* late = new TSample(&s); // joins a designed owner: designed too
    EXPECT_TRUE(late->ComponentState() & csDesigning);
    s.SetDesigning(false);
    EXPECT_FALSE(child->ComponentState() & csDesigning);
    // Only marks the component and what it owns. Nothing is freed yet, so the child may still be
    // read on the next line.
    s.Destroying();
    EXPECT_TRUE(child->ComponentState() & csDestroying);
}

TEST(Collection, ItemsIndicesUpdatesAndPaths) {
    TSample owner(nullptr);
    owner.SetName("Sample1");
    TCountingCollection c;
    auto* a = static_cast<TItem*>(c.Add());
    auto* b = static_cast<TItem*>(c.Add());
    auto* d = static_cast<TItem*>(c.Add());
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Updates, 3); // one per Add
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(c.FindItemID(d->ID()), d);
    // Moves the third item to the front: the order becomes d, a, b, which puts a at index 1.
    d->SetIndex(0);
    EXPECT_EQ(c.Items(0), d);
    EXPECT_EQ(a->Index(), 1);

    c.Updates = 0;
    // Changes up to the matching EndUpdate are gathered into one Update. The Add makes four items
    // and Delete(0) removes d, leaving a, b and the new one.
    c.BeginUpdate();
    c.Add();
    c.Delete(0);
    EXPECT_EQ(c.Updates, 0);
    c.EndUpdate();
    EXPECT_EQ(c.Updates, 1);
    // Leaves a and the new item, so 2 is the first index out of range.
    delete b; // an item leaves its collection when freed
    EXPECT_EQ(c.Count(), 2);
    EXPECT_THROW(c.Items(2), EListError);

    // Name paths: the owner's property names the collection.
    owner.Items()->Add();
    owner.Items()->Add();
    EXPECT_EQ(owner.Items()->Items(1)->GetNamePath(), "TCollection[1]");

    TCountingCollection copy;
    static_cast<TItem*>(c.Items(0))->A = 5;
    copy.Assign(&c);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(static_cast<TItem*>(copy.Items(0))->A, 5);
    TSubObj notACollection;
    EXPECT_THROW(copy.Assign(&notACollection), EConvertError);
}

TEST(Collection, OwnedCollectionPathsGoThroughTheOwner) {
    THolder h(nullptr);
    h.SetName("Holder1");
    h.List()->Add();
    h.List()->Add();
    EXPECT_EQ(h.List()->GetNamePath(), "Holder1.List");
    EXPECT_EQ(h.List()->Items(1)->GetNamePath(), "Holder1.List[1]");
}

TEST(ClassRegistry, FindGetAndScopedRegistration) {
    EXPECT_EQ(GetClass("TWatcher"), nullptr);
    try {
        // GetClass answers null for an unknown name, while FindClass throws; the two are checked
        // side by side.
        FindClass("TWatcher");
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TWatcher not found");
    }
    {
        TClassRegistration reg({TWatcher::StaticClass()});
        EXPECT_EQ(FindClass("twatcher"), TWatcher::StaticClass());
        EXPECT_EQ(GetClass("TComponent"), TComponent::StaticClass()); // bases come along
        {
            // Overlaps the outer scope on purpose: ending this one must not take away a class that
            // was registered before it.
            TClassRegistration inner({TWatcher::StaticClass(), TSample::StaticClass()});
            EXPECT_EQ(GetClass("TSample"), TSample::StaticClass());
        }
        // The inner scope registered only TSample; TWatcher stays until its own scope ends.
        EXPECT_EQ(GetClass("TSample"), nullptr);
        EXPECT_EQ(GetClass("TWatcher"), TWatcher::StaticClass());
    }
    EXPECT_EQ(GetClass("TWatcher"), nullptr);
    EXPECT_EQ(GetClass("TComponent"), nullptr);

    // Another class under a taken name is refused.
    struct Impostor {
        static TClass Make() {
            // Copies TSample's class information, name included, and then changes the type
            // identity, so only the name collides. It is static because the returned pointer must
            // stay valid after the call.
            static TClassInfo ci = *TSample::StaticClass();
            ci.TypeId = &typeid(Impostor);
            return &ci;
        }
    };
    RegisterClass(TSample::StaticClass());
    RegisterClass(TSample::StaticClass()); // the same class again is fine
    EXPECT_THROW(RegisterClass(Impostor::Make()), EFilerError);
    // One call is enough after two registrations, so repeated registrations are not counted.
    UnRegisterClass(TSample::StaticClass());
    EXPECT_EQ(GetClass("TSample"), nullptr);
    // Takes out the base class as well, so that registering TSample leaves nothing behind for
    // later tests.
    UnRegisterClass(TComponent::StaticClass());
}
