// Owners that hand out their notifier as their own IBroadcaster (image packs, pictures): freeing
// the owner or its listener first leaves no listener behind on either side and no warning from
// the disconnection steps. Under AddressSanitizer a stale entry shows as a use after free.
#include "framework/UNotify.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImagePack.h"
#include "imaging/UPictureEX.h"
#include "imaging/controls/FAbout.h"
#include "imaging/controls/UMatrixImagePack.h"
#include "tests/warningcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace pemtrix;
using pemtrix::test::TWarningCapture;

namespace {

struct Registered {
    Registered() { RegisterImaging(); }
};
const Registered registered;

struct Owner {
    std::unique_ptr<TObject> Object;
    IBroadcaster* Interface; // what listeners connect to: the owner itself
    TBroadcaster* Notifier;  // the delegate that keeps the listener list
};

struct OwnerCase {
    const char* Name;
    std::function<Owner()> Make;
};

const std::vector<OwnerCase>& OwnerCases() {
    static const std::vector<OwnerCase> cases = {
        {"custom image pack",
         [] {
             auto* p = new TCustomImagePack(nullptr);
             return Owner{std::unique_ptr<TObject>(p), static_cast<IBroadcaster*>(p), p->Broadcaster()};
         }},
        {"matrix image pack",
         [] {
             auto* p = new TMatrixImagePack(nullptr);
             return Owner{std::unique_ptr<TObject>(p), static_cast<IBroadcaster*>(p), p->Broadcaster()};
         }},
        {"picture",
         [] {
             auto* p = new TPictureEx;
             return Owner{std::unique_ptr<TObject>(p), static_cast<IBroadcaster*>(p), p->Notifier()};
         }},
    };
    return cases;
}

} // namespace

TEST(NotifierTeardown, OwnerFreedFirstUnhooksItsListeners) {
    for (const auto& c : OwnerCases()) {
        SCOPED_TRACE(c.Name);
        TWarningCapture capture;
        std::vector<TObject*> goneSenders;
        TListener first([&](TObject* s, const TGUID& id) {
            if (id == NID_GoingAway) goneSenders.push_back(s);
        });
        TListener second;
        Owner o = c.Make();
        TObject* const sender = o.Object.get();
        first.Connect(o.Interface);
        o.Interface->Connect(&second); // either side may start the connection
        ASSERT_EQ(o.Notifier->ListenerCount(), 2);
        ASSERT_TRUE(first.IsConnected(o.Interface));
        ASSERT_TRUE(second.IsConnected(o.Interface));

        o.Object.reset();

        EXPECT_EQ(goneSenders, std::vector<TObject*>{sender});
        EXPECT_EQ(first.BroadcasterCount(), 0);
        EXPECT_EQ(second.BroadcasterCount(), 0);
        EXPECT_TRUE(TWarningCapture::Messages().empty()) << TWarningCapture::Text();
    }
}

TEST(NotifierTeardown, ListenerFreedFirstLeavesTheOwner) {
    for (const auto& c : OwnerCases()) {
        SCOPED_TRACE(c.Name);
        TWarningCapture capture;
        Owner o = c.Make();
        TListener stays;
        auto gone = std::make_unique<TListener>();
        gone->Connect(o.Interface);
        stays.Connect(o.Interface);
        ASSERT_EQ(o.Notifier->ListenerCount(), 2);

        gone.reset();
        EXPECT_EQ(o.Notifier->ListenerCount(), 1);
        EXPECT_TRUE(o.Notifier->IsConnected(&stays));
        // A send after the listener went must not reach it (a stale entry would be a use after free).
        o.Interface->Notify(o.Object.get(), NID_Changed);

        o.Object.reset();
        EXPECT_EQ(stays.BroadcasterCount(), 0);
        EXPECT_TRUE(TWarningCapture::Messages().empty()) << TWarningCapture::Text();
    }
}

// The About box owns a matrix pack shown by its image control; the form frees the pack before the
// control, the order a closing main window takes.
TEST(NotifierTeardown, AboutBoxClosesQuietly) {
    TWarningCapture capture;
    {
        TfrmAbout about;
        ASSERT_EQ(about.ImageEx1()->ImagePack(), about.MatrixImagePack1());
        ASSERT_GT(about.MatrixImagePack1()->Broadcaster()->ListenerCount(), 0);
    }
    EXPECT_TRUE(TWarningCapture::Messages().empty()) << TWarningCapture::Text();
}
