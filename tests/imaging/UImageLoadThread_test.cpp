// The thumbnail loader thread with fake packs: the order and cancel rules as tables of steps, a
// random stress run, and a decode cut short by CancelAll. A watchdog turns a hang into a failure.
#include "imaging/UImageLoadThread.h"
#include "imaging/UImagePack.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DecodeControl.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace pemtrix;
using namespace std::chrono_literals;

namespace {

// Ends the test program when a test takes longer than it may: a hang fails instead of waiting for
// the test runner's time-out.
class TWatchdog {
public:
    explicit TWatchdog(std::chrono::seconds Limit) {
        FThread = std::thread([this, Limit] {
            std::unique_lock<std::mutex> L(FLock);
            if (!FCv.wait_for(L, Limit, [this] { return FDone; })) {
                std::fprintf(stderr, "watchdog: %s hangs\n",
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
                std::_Exit(3);
            }
        });
    }
    ~TWatchdog() {
        {
            std::lock_guard<std::mutex> L(FLock);
            FDone = true;
        }
        FCv.notify_all();
        FThread.join();
    }

private:
    std::mutex FLock;
    std::condition_variable FCv;
    bool FDone = false;
    std::thread FThread;
};

// Waits (on this test's side) until Ready holds.
template <class F> void WaitUntil(F Ready) {
    while (!Ready()) std::this_thread::sleep_for(1ms);
}

// A gate that loads wait at while it is closed.
class TLatch {
public:
    void Close() {
        std::lock_guard<std::mutex> L(FLock);
        FOpen = false;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> L(FLock);
            FOpen = true;
        }
        FCv.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> L(FLock);
        FCv.wait(L, [this] { return FOpen; });
    }

private:
    std::mutex FLock;
    std::condition_variable FCv;
    bool FOpen = true;
};

std::atomic<int> gEpoch = 0;

// A pack whose image i is a 2 x 1 bitmap holding i and the epoch it was loaded in. Loads wait at
// the gate, are recorded in order, and fail for the indices in Failing.
class TFakePack : public TCachedImagePack {
public:
    explicit TFakePack(int Count, bool Jitter = false)
        : TCachedImagePack(nullptr), FCount(Count), FJitter(Jitter) {}
    int GetCount() override { return FCount; }
    void GetImageRect(int, TRect& R) override { R = TRect{0, 0, 2, 1}; }
    void LoadImage(TPicture* Picture, int Index) override {
        {
            std::lock_guard<std::mutex> L(FLock);
            FLoads += std::to_string(Index) + " ";
            FLoading = Index;
        }
        FCv.notify_all();
        Gate.Wait();
        if (FJitter) std::this_thread::sleep_for(std::chrono::microseconds(Index * 37 % 300));
        {
            std::lock_guard<std::mutex> L(FLock);
            FLoading = -1;
            if (FFailing.count(Index)) throw EImagePack("this image does not load");
        }
        TBitmap B;
        B.NewImage(pf24bit, 2, 1);
        B.ScanLine(0)[0] = uint8_t(Index);
        const int Epoch = gEpoch.load();
        B.ScanLine(0)[3] = uint8_t(Epoch);
        B.ScanLine(0)[4] = uint8_t(Epoch >> 8);
        Picture->Assign(&B);
    }
    std::string Loads() {
        std::lock_guard<std::mutex> L(FLock);
        return FLoads;
    }
    void WaitLoading(int Index) {
        std::unique_lock<std::mutex> L(FLock);
        FCv.wait(L, [&] { return FLoading == Index; });
    }
    void SetFailing(int Index, bool Fails) {
        std::lock_guard<std::mutex> L(FLock);
        if (Fails)
            FFailing.insert(Index);
        else
            FFailing.erase(Index);
    }
    TLatch Gate;

private:
    int FCount;
    bool FJitter;
    std::mutex FLock;
    std::condition_variable FCv;
    std::string FLoads;
    int FLoading = -1;
    std::set<int> FFailing;
};

// What a fetched picture says: its index and epoch.
std::pair<int, int> Stamp(TPicture& P) {
    auto* B = dynamic_cast<TBitmap*>(P.Graphic());
    if (!B || B->Width() != 2) return {-1, -1};
    return {B->ScanLine(0)[0], B->ScanLine(0)[3] | B->ScanLine(0)[4] << 8};
}

enum TOp {
    opRequest,
    opSetPack,
    opFetch,
    opWaitLoading,
    opCloseGate,
    opOpenGate,
    opCancel,
    opCancelWhileLoading,
    opWaitIdle,
    opPending,
    opLoads,
    opFail,
    opHeal,
    opStop,
    opStopWhileLoading
};
struct TStep {
    TOp Op;
    int Arg = 0;
    const char* Text = "";
};

void RunSteps(const char* Name, const std::vector<TStep>& Steps) {
    SCOPED_TRACE(Name);
    TFakePack Pack(100);
    TImageLoadThread Loader;
    for (size_t N = 0; N < Steps.size(); ++N) {
        const TStep& S = Steps[N];
        SCOPED_TRACE("step " + std::to_string(N));
        switch (S.Op) {
        case opRequest:
            Loader.Request(S.Arg);
            break;
        case opSetPack:
            Loader.SetPack(&Pack);
            break;
        case opFetch: {
            TPicture P;
            const int Got = Loader.FetchResult(&P);
            EXPECT_EQ(Got, S.Arg);
            if (Got >= 0) {
                EXPECT_EQ(Stamp(P).first, Got);
            }
            break;
        }
        case opWaitLoading:
            Pack.WaitLoading(S.Arg);
            break;
        case opCloseGate:
            Pack.Gate.Close();
            break;
        case opOpenGate:
            Pack.Gate.Open();
            break;
        case opCancel:
            Loader.CancelAll();
            EXPECT_TRUE(Loader.IsIdle());
            break;
        case opCancelWhileLoading:
        case opStopWhileLoading: {
            // The gate opens a moment later from another thread; the call returns only after that.
            std::atomic<bool> Opened = false;
            std::thread Opener([&] {
                std::this_thread::sleep_for(50ms);
                Opened = true;
                Pack.Gate.Open();
            });
            if (S.Op == opCancelWhileLoading)
                Loader.CancelAll();
            else
                Loader.Stop();
            EXPECT_TRUE(Opened.load()) << "returned before the load in hand had finished";
            Opener.join();
            EXPECT_TRUE(Loader.IsIdle());
            if (S.Op == opCancelWhileLoading) {
                EXPECT_EQ(Loader.PendingResults(), 0);
            }
            break;
        }
        case opWaitIdle:
            // Idle with nothing left that it could take. The requests are looked at first: once the
            // last is taken, the worker is idle again only after its load has ended.
            WaitUntil([&] { return (!Loader.Pack() || Loader.PendingRequests() == 0) && Loader.IsIdle(); });
            break;
        case opPending:
            EXPECT_EQ(Loader.PendingRequests(), S.Arg);
            break;
        case opLoads:
            EXPECT_EQ(Pack.Loads(), S.Text);
            break;
        case opFail:
            Pack.SetFailing(S.Arg, true);
            break;
        case opHeal:
            Pack.SetFailing(S.Arg, false);
            break;
        case opStop:
            Loader.Stop();
            break;
        }
    }
}

} // namespace

TEST(ImageLoadThread, OrderCancelAndStopRules) {
    TWatchdog Dog(60s);
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
    } Cases[] = {
        // clang-format off
        {"newest first, fetched oldest first; no pack, nothing loaded",
         {{opRequest, 1}, {opRequest, 2}, {opRequest, 3}, {opWaitIdle}, {opPending, 3}, {opLoads, 0, ""},
          {opFetch, -1}, {opPending, 3},
          {opSetPack}, {opFetch, -1},  // an idle worker with requests is woken
          {opWaitIdle}, {opLoads, 0, "3 2 1 "}, {opFetch, 3}, {opFetch, 2}, {opFetch, 1}, {opFetch, -1}}},
        {"a queued index keeps its place",
         {{opRequest, 1}, {opRequest, 2}, {opRequest, 1}, {opRequest, 3}, {opRequest, 2}, {opSetPack},
          {opFetch, -1}, {opWaitIdle}, {opLoads, 0, "3 2 1 "}, {opFetch, 3}, {opFetch, 2}, {opFetch, 1},
          {opFetch, -1}}},
        {"CancelAll waits for the load in hand and discards it",
         {{opSetPack}, {opCloseGate}, {opRequest, 5}, {opWaitLoading, 5}, {opRequest, 6},
          {opCancelWhileLoading}, {opFetch, -1}, {opRequest, 7}, {opWaitIdle}, {opLoads, 0, "5 7 "},
          {opFetch, 7}, {opFetch, -1}}},
        {"CancelAll drops results not yet fetched",
         {{opSetPack}, {opRequest, 1}, {opRequest, 2}, {opWaitIdle}, {opCancel}, {opFetch, -1}}},
        {"CancelAll and Stop of a thread never woken",
         {{opCancel}, {opStop}, {opCancel}, {opFetch, -1}}},
        {"a load that fails gives no result; asked again it loads",
         {{opSetPack}, {opFail, 4}, {opRequest, 4}, {opWaitIdle}, {opFetch, -1}, {opHeal, 4}, {opRequest, 4},
          {opWaitIdle}, {opFetch, 4}, {opLoads, 0, "4 4 "}}},
        {"Stop waits for the load in hand; nothing is taken after it",
         {{opSetPack}, {opCloseGate}, {opRequest, 1}, {opWaitLoading, 1}, {opRequest, 2},
          {opStopWhileLoading}, {opRequest, 3}, {opFetch, 1}, {opFetch, -1}, {opLoads, 0, "1 "}}},
        // clang-format on
    };
    for (const TCase& C : Cases) RunSteps(C.Name, C.Steps);
}

// Random requests, fetches and cancels: no result of a request before the last CancelAll is
// fetched after it, every request since is served, and Stop returns.
TEST(ImageLoadThread, RandomStress) {
    TWatchdog Dog(120s);
    TFakePack Pack(60, true);
    TImageLoadThread Loader;
    Loader.SetPack(&Pack);
    std::mt19937 R(20240601);
    std::set<int> Asked, Served;
    int Stale = 0, Wrong = 0;
    auto Fetch = [&] {
        TPicture P;
        const int Got = Loader.FetchResult(&P);
        if (Got < 0) return false;
        const auto [Index, Epoch] = Stamp(P);
        if (Index != Got) ++Wrong;
        if (Epoch != gEpoch.load() || !Asked.count(Got)) ++Stale;
        Served.insert(Got);
        return true;
    };
    for (int Step = 0; Step < 4000; ++Step) {
        const unsigned Op = R() % 16;
        if (Op < 9) {
            const int I = int(R() % 60);
            Loader.Request(I);
            Asked.insert(I);
        } else if (Op < 15) {
            Fetch();
        } else {
            Loader.CancelAll();
            ++gEpoch;
            Asked.clear();
            Served.clear();
        }
    }
    while (!std::includes(Served.begin(), Served.end(), Asked.begin(), Asked.end()))
        if (!Fetch()) std::this_thread::sleep_for(200us);
    EXPECT_EQ(Stale, 0);
    EXPECT_EQ(Wrong, 0);
    Loader.Stop();
    EXPECT_TRUE(Loader.IsIdle());
}

namespace {

// A pack that decodes a real file once CancelAll has raised the worker's flag, and records how
// the decode ended.
class TDecodePack : public TCachedImagePack {
public:
    TDecodePack(std::vector<uint8_t> File, bool Png)
        : TCachedImagePack(nullptr), FFile(std::move(File)), FPng(Png) {}
    int GetCount() override { return 1; }
    void GetImageRect(int, TRect& R) override { R = TRect{0, 0, 1, 1}; }
    void LoadImage(TPicture*, int) override {
        Started = true;
        if (WaitForCancel) WaitUntil([] { return DecodeCancelled(); });
        try {
            if (FPng) {
                DecodePNG(FFile.data(), FFile.size());
            } else {
                TBitmap B;
                DecodeJPEG(FFile.data(), FFile.size(), TJPEGDecodeOptions{}, B);
            }
        } catch (const std::exception& E) {
            Error = E.what();
            throw;
        }
    }
    std::atomic<bool> Started = false, WaitForCancel = true;
    std::string Error;

private:
    std::vector<uint8_t> FFile;
    bool FPng;
};

} // namespace

TEST(ImageLoadThread, CancelAllCutsADecodeShort) {
    TWatchdog Dog(60s);
    TBitmap B;
    B.NewImage(pf24bit, 1200, 900);
    for (int Y = 0; Y < 900; ++Y)
        for (int X = 0; X < 3600; ++X) B.ScanLine(Y)[X] = uint8_t(X * 7 + Y * 3);
    const std::vector<uint8_t> Jpeg = EncodeJPEG(B, 90, false, false);
    const std::vector<uint8_t> Png = EncodePNG(B.ToImage());
    for (bool IsPng : {true, false}) {
        SCOPED_TRACE(IsPng ? "PNG" : "JPEG");
        TDecodePack Pack(IsPng ? Png : Jpeg, IsPng);
        TImageLoadThread Loader;
        Loader.SetPack(&Pack);
        Loader.Request(0);
        WaitUntil([&] { return Pack.Started.load(); });
        Loader.CancelAll();
        EXPECT_NE(Pack.Error.find(kDecodeCancelledMessage), std::string::npos) << Pack.Error;
        TPicture P;
        EXPECT_EQ(Loader.FetchResult(&P), -1);
        // The flag is down again: the next load decodes in full.
        Pack.WaitForCancel = false;
        Pack.Error.clear();
        Loader.Request(0);
        WaitUntil([&] { return Loader.PendingResults() == 1; });
        EXPECT_EQ(Loader.FetchResult(&P), 0);
        EXPECT_EQ(Pack.Error, "");
    }
}
