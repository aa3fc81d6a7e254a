// Fills, colour lists, image data and filters answer IBroadcaster by query: listeners connected
// through it hear the object's changes; the update interface batches them; counting frees nothing.
#include "imaging/UChangeSupport.h"
#include "imaging/UColorSpec.h"
#include "imaging/UGradationColors.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace pemtrix;

namespace {

// Keeps the sender of each change in order, so a test can check both how many broadcasts came and
// from whom. The lambda holds this, so a Heard must stay where it was built.
struct Heard {
    std::vector<TObject*> changed;
    int goingAway = 0;
    TListener listener{[this](TObject* sender, const TGUID& id) {
        if (id == NID_Changed) changed.push_back(sender);
        if (id == NID_GoingAway) ++goingAway;
    }};
};

struct Case {
    const char* Name;
    std::function<std::unique_ptr<TPersistent>()> Make;
    // Each call makes a change the object has not had before.
    std::function<void(TPersistent*, int)> Change;
};

// Hides the concrete class behind TPersistent, so one table can hold unrelated classes and each
// case starts from a fresh, default-built object.
template <class T> std::function<std::unique_ptr<TPersistent>()> Maker() {
    return [] { return std::make_unique<T>(); };
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"TGradationColors", Maker<TGradationColors>(),
         [](TPersistent* o, int k) { static_cast<TGradationColors*>(o)->SetColor(0, 0x100 + k); }},
        {"TColorSpec", Maker<TColorSpec>(),
         [](TPersistent* o, int k) { static_cast<TColorSpec*>(o)->SetColor(0x100 + k); }},
        {"TImageData", Maker<TImageData>(),
         [](TPersistent* o, int k) { static_cast<TImageData*>(o)->SetTransparentColor(0x100 + k); }},
        {"TClipFilter", Maker<TClipFilter>(),
         [](TPersistent* o, int k) {
             // Only the right edge moves with k: k = 1 gives 6 and k = 2 gives 7, so consecutive
             // calls set different rectangles.
             static_cast<TClipFilter*>(o)->SetClipRect(TRect{0, 0, 5 + k, 5});
         }},
        {"TBlurFilter", Maker<TBlurFilter>(),
         [](TPersistent* o, int k) { static_cast<TBlurFilter*>(o)->SetBlurCount(1 + k); }},
        {"TLightFilter", Maker<TLightFilter>(),
         [](TPersistent* o, int k) { static_cast<TLightFilter*>(o)->SetContrast(1 + k); }},
        {"TMonotoneFilter", Maker<TMonotoneFilter>(),
         [](TPersistent* o, int k) { static_cast<TMonotoneFilter*>(o)->SetRefColor(0x100 + k); }},
    };
    return cases;
}

TEST(ChangeInterfaces, ListenerConnectedThroughTheQueriedBroadcasterHearsChanges) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TPersistent> object = c.Make();
        EXPECT_TRUE(Supports(object.get(), IBroadcaster::IID));
        EXPECT_TRUE(Supports(object.get(), IInterface::IID));
        EXPECT_FALSE(Supports(object.get(), IListener::IID));

        void* p = nullptr;
        ASSERT_TRUE(Supports(object.get(), IBroadcaster::IID, &p));
        // The query hands back a bare void pointer, so it is cast to the very interface that was
        // asked for.
        auto broadcaster = TInterfacePtr<IBroadcaster>::Adopt(static_cast<IBroadcaster*>(p));
        Heard heard;
        broadcaster->Connect(&heard.listener);
        EXPECT_TRUE(heard.listener.IsConnected(broadcaster.Get()));

        c.Change(object.get(), 1);
        // Stops the test here on a miss, as the next line reads element 0.
        ASSERT_EQ(heard.changed.size(), 1u);
        EXPECT_EQ(heard.changed[0], object.get());

        // The update interface is the object's own: two changes inside one update, one broadcast.
        auto* update = dynamic_cast<IChangeNotify*>(object.get());
        ASSERT_NE(update, nullptr);
        update->BeginUpdate();
        c.Change(object.get(), 2);
        c.Change(object.get(), 3);
        // Still the one entry from change 1: changes 2 and 3 are held back until EndUpdate, which
        // adds a single entry for both.
        EXPECT_EQ(heard.changed.size(), 1u);
        update->EndUpdate();
        EXPECT_EQ(heard.changed.size(), 2u);

        // Giving the interface back frees nothing; disconnecting through it stops the broadcasts.
        IBroadcaster* raw = broadcaster.Get();
        // The raw pointer is taken first because the wrapper is empty after this. It stays usable
        // while the unique_ptr keeps the object alive.
        broadcaster.Reset();
        c.Change(object.get(), 4);
        EXPECT_EQ(heard.changed.size(), 3u);
        raw->Disconnect(&heard.listener);
        c.Change(object.get(), 5);
        EXPECT_EQ(heard.changed.size(), 3u);

        // A connected listener hears the object go away and is left connected to nothing.
        raw->Connect(&heard.listener);
        // Frees the object while the listener still exists. Left to the end of the scope, heard
        // would go first, being declared later, and the farewell could not be counted.
        object.reset();
        EXPECT_EQ(heard.goingAway, 1);
        EXPECT_EQ(heard.listener.BroadcasterCount(), 0);
    }
}

// Changes made deep inside a fill must come out as broadcasts of the fill itself: a blur count set
// on the filter passes through the image data, yet the sender heard is the spec.
TEST(ChangeInterfaces, NestedChangesReachTheFillsListenerOnce) {
    TColorSpec spec;
    void* p = nullptr;
    ASSERT_TRUE(Supports(static_cast<TObject*>(&spec), IBroadcaster::IID, &p));
    auto broadcaster = TInterfacePtr<IBroadcaster>::Adopt(static_cast<IBroadcaster*>(p));
    // Declared after the spec, so it is destroyed before it and the connection ends while both
    // sides are still valid.
    Heard heard;
    heard.listener.Connect(broadcaster.Get());
    const std::vector<std::function<void()>> changes = {
        [&] { spec.ImageData()->BlurFilter()->SetBlurCount(3); },
        [&] {
            spec.ImageData()->ClipFilter()->SetClipRect(TRect{1, 2, 3, 4});
        },
        [&] { spec.GradColors()->Reverse(); },
        [&] { spec.GradColors()->SetRepeatCount(4); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        // The list is not cleared between steps, so the total grows by exactly one each time:
        // after the clip rectangle, i = 1, it must be 2. A part and its owner both reaching the
        // listener would make it larger.
        ASSERT_EQ(heard.changed.size(), i + 1) << i;
        EXPECT_EQ(heard.changed.back(), &spec);
    }
}

} // namespace
