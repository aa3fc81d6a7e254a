// The thumbnail browser over packs of our own: a pack whose loads wait on a latch shows the order
// of the worker (newest first, no duplicates), cancelling on a change, selection and captions,
// synchronous loading, the report of files with sorting, and the factory the lower libraries use.
#include "imaging/UImagePack.h"
#include "platform/graphics/Bitmap.h"
#include "tests/testsupport.h"
#include "ui/FImageBrowser.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

using namespace pemtrix;
using namespace std::chrono_literals;

namespace {

// Images of W x H; loads on the worker wait until the latch opens and are recorded in order.
class TLatchPack : public TCachedImagePack {
public:
    explicit TLatchPack(int Count, int W = 40, int H = 30)
        : TCachedImagePack(nullptr), FCount(Count), FW(W), FH(H) {}
    int GetCount() override { return FCount; }
    void GetImageRect(int, TRect& R) override { R = {0, 0, FW, FH}; }
    void LoadImage(TPicture* Picture, int Index) override {
        {
            std::unique_lock<std::mutex> L(FLock);
            FLoaded.push_back(Index);
            FCv.notify_all();
            FCv.wait(L, [this] { return FOpen; });
        }
        QImage I(FW, FH, QImage::Format_RGB32);
        I.fill(QColor(Index * 20 % 256, 0, 255));
        TBitmap B;
        B.AssignImage(I);
        Picture->Assign(&B);
    }
    void Open() {
        std::lock_guard<std::mutex> L(FLock);
        FOpen = true;
        FCv.notify_all();
    }
    std::vector<int> LoadOrder() {
        std::lock_guard<std::mutex> L(FLock);
        return FLoaded;
    }
    void SetCount(int N) override { FCount = N; }

private:
    std::mutex FLock;
    std::condition_variable FCv;
    std::vector<int> FLoaded;
    bool FOpen = false;
    int FCount, FW, FH;
};

// Runs the event loop until Ready or 10 s.
template <class F> bool Spin(F Ready) {
    QElapsedTimer T;
    T.start();
    while (!Ready() && T.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(2ms);
    }
    return Ready();
}

std::unique_ptr<TfrmImageBrowser> Shown(TImagePack* Pack, int Size = 100) {
    auto B = std::make_unique<TfrmImageBrowser>(nullptr);
    B->setAttribute(Qt::WA_DeleteOnClose, false);
    B->SetImagePack(Pack);
    B->SetThumbnailSize(Size);
    B->resize(400, 300);
    B->show();
    B->LoadItemsFromPack();
    return B;
}

} // namespace

TEST(ImageBrowser, WorkerServesNewestFirstWithoutDuplicates) {
    TLatchPack Pack(40);
    auto B = Shown(&Pack);
    // Painting requests the visible cells; the first one blocks on the latch while the others
    // queue up. Repaints ask again for the same cells without queueing them twice.
    ASSERT_TRUE(Spin([&] { return !Pack.LoadOrder().empty(); }));
    for (int i = 0; i < 3; ++i) {
        B->ThumbnailView()->viewport()->repaint();
        QApplication::processEvents();
    }
    const int Queued = B->Loader().PendingRequests();
    ASSERT_GT(Queued, 2);
    Pack.Open();
    ASSERT_TRUE(Spin([&] { return Pack.LoadOrder().size() >= size_t(Queued + 1); }));
    const auto L = Pack.LoadOrder();
    // After the first, each load is the newest request left: descending indexes.
    for (size_t i = 2; i < L.size(); ++i) EXPECT_GT(L[i - 1], L[i]) << i;
    std::set<int> Unique(L.begin(), L.end());
    EXPECT_EQ(Unique.size(), L.size());
    // Every loaded cell ends with its real thumbnail (blue), no longer the placeholder.
    ASSERT_TRUE(Spin([&] { return B->Loader().PendingResults() == 0 && B->Loader().IsIdle(); }));
    QApplication::processEvents();
    const QImage& T = B->Thumbnail(L.front());
    ASSERT_FALSE(T.isNull());
    EXPECT_EQ(QColor(T.pixel(T.width() / 2, T.height() / 2)).blue(), 255);
    EXPECT_EQ(T.width(), 98); // 40 x 30 scaled up into 98 x 88
    EXPECT_EQ(T.height(), 74);
}

TEST(ImageBrowser, ChangeOfThePackCancelsQueuedLoads) {
    TLatchPack Pack(40);
    auto B = Shown(&Pack);
    ASSERT_TRUE(Spin([&] { return !Pack.LoadOrder().empty(); }));
    B->ThumbnailView()->viewport()->repaint();
    ASSERT_GT(B->Loader().PendingRequests(), 0);
    std::thread Opener([&] {
        std::this_thread::sleep_for(50ms);
        Pack.Open();
    });
    Pack.Changing(); // waits until the worker is idle
    EXPECT_EQ(B->Loader().PendingRequests(), 0);
    EXPECT_EQ(B->Loader().PendingResults(), 0);
    Opener.join();
    EXPECT_EQ(Pack.LoadOrder().size(), 1u);
    Pack.Changed();
    EXPECT_FALSE(B->IsCached(0)); // the cache was refreshed
}

// A pack of the host's own, refreshed while the worker is inside one of its loads: the cache the
// load fills is cleared only after the worker has left it.
TEST(ImageBrowser, RefreshOfAHostPackClearsItsCacheOnlyAfterTheLoadInHand) {
    struct TRecordingPack : TCustomImagePack {
        std::atomic<bool> InLoad{false}, ClearedDuringLoad{false};
        TRecordingPack() : TCustomImagePack(nullptr) {}
        void ClearCache() override {
            if (InLoad) ClearedDuringLoad = true;
            TCustomImagePack::ClearCache();
        }
    } Pack;
    std::mutex Lock;
    std::condition_variable Cv;
    bool Open = false;
    const std::thread::id Gui = std::this_thread::get_id();
    Pack.OnGetCount = [](TObject*, int& Count) { Count = 20; };
    Pack.OnGetImage = [&](TObject*, TPictureEx* Picture, int) {
        if (std::this_thread::get_id() != Gui) {
            Pack.InLoad = true;
            std::unique_lock<std::mutex> L(Lock);
            Cv.wait(L, [&] { return Open; });
        }
        QImage I(40, 30, QImage::Format_RGB32);
        I.fill(Qt::blue);
        TBitmap B;
        B.AssignImage(I);
        Picture->Assign(&B);
        Pack.InLoad = false;
    };
    auto B = Shown(&Pack);
    ASSERT_TRUE(Spin([&] { return Pack.InLoad.load(); }));
    std::thread Opener([&] {
        std::this_thread::sleep_for(50ms);
        std::lock_guard<std::mutex> L(Lock);
        Open = true;
        Cv.notify_all();
    });
    Pack.Refresh();
    Opener.join();
    EXPECT_FALSE(Pack.ClearedDuringLoad);
    EXPECT_FALSE(B->IsCached(0));
}

TEST(ImageBrowser, SelectionCaptionsAndTips) {
    TLatchPack Pack(3);
    Pack.Open();
    auto B = Shown(&Pack, 50);
    EXPECT_EQ(B->GetSelectedIndex(), -1);
    B->SetItemCaptions({"a", "とても長い名前の写真ファイルです.jpg", "c"});
    EXPECT_EQ(B->Items()[0].Caption, "a");
    EXPECT_EQ(B->InfoTip(0), "");
    const std::string Long = B->Items()[1].Caption;
    ASSERT_GE(Long.size(), 3u);
    EXPECT_EQ(Long.substr(Long.size() - 3), "...");
    EXPECT_EQ(B->InfoTip(1), "とても長い名前の写真ファイルです.jpg");
    B->SetSelectedIndex(2);
    EXPECT_EQ(B->GetSelectedIndex(), 2);
    B->SetSelectedIndex(7); // no such item: nothing changes
    EXPECT_EQ(B->GetSelectedIndex(), 2);
    B->SetSelectedIndex(-1);
    EXPECT_EQ(B->GetSelectedIndex(), -1);
    // Clicks run the click action, double clicks the double-click action.
    QAction Click, Dbl;
    int Clicks = 0, Dbls = 0;
    QObject::connect(&Click, &QAction::triggered, [&] { ++Clicks; });
    QObject::connect(&Dbl, &QAction::triggered, [&] { ++Dbls; });
    B->SetClickAction(&Click);
    B->SetDblClickAction(&Dbl);
    const QPoint At = B->ThumbnailView()->ItemRect(1).center();
    QTest::mouseClick(B->ThumbnailView()->viewport(), Qt::LeftButton, {}, At);
    EXPECT_EQ(B->GetSelectedIndex(), 1);
    QTest::mouseDClick(B->ThumbnailView()->viewport(), Qt::LeftButton, {}, At);
    EXPECT_GE(Clicks, 1);
    EXPECT_EQ(Dbls, 1);
    // An empty pack gives no items.
    TLatchPack Empty(0);
    auto E = Shown(&Empty);
    EXPECT_TRUE(E->Items().empty());
    EXPECT_EQ(E->GetSelectedIndex(), -1);
}

TEST(ImageBrowser, SizeSetsTheCacheLimitAndSynchronousLoadsFillAtOnce) {
    TLatchPack Pack(6, 1, 1);
    Pack.Open();
    auto B = Shown(&Pack, 120);
    EXPECT_EQ(B->CacheLimit(), 242);
    B->SetThumbnailSize(50);
    EXPECT_EQ(B->CacheLimit(), 1398);
    B->SetBackgroundLoading(false);
    B->SetThumbnailSize(200);
    EXPECT_EQ(B->CacheLimit(), 87);
    const QImage& T = B->Thumbnail(3);
    EXPECT_EQ(T.width(), 188); // a 1 x 1 image: a square of size - 12
    EXPECT_EQ(T.height(), 188);
    EXPECT_EQ(B->Loader().PendingRequests(), 0);
}

TEST(ImageBrowser, ReportListsFilesSortedAndMissingOnesAnswerMinusOne) {
    const std::string Dir = test::ScratchDir();
    std::ofstream(Dir + "/b.txt") << std::string(3000, 'x');
    std::ofstream(Dir + "/A.txt") << "1";
    std::ofstream(Dir + "/c.png") << "";
    const std::vector<std::string> Files{Dir + "/b.txt", Dir + "/gone.jpg", Dir + "/A.txt", Dir + "/c.png"};
    TLatchPack Pack(4);
    Pack.Open();
    auto B = Shown(&Pack);
    B->SetOnGetFileName([&](int i) { return Files[size_t(i)]; });
    B->SetReportView(true);
    EXPECT_TRUE(B->IsReportView());
    B->SetItemCaptions({"b.txt", "gone.jpg", "A.txt", "c.png"});
    ASSERT_EQ(B->ReportRowCount(), 4);
    // Sorted by name, ascending, without regard to case.
    EXPECT_EQ(B->ReportText(0, 0), "A.txt");
    EXPECT_EQ(B->ReportText(1, 0), "b.txt");
    EXPECT_EQ(B->ReportText(2, 0), "c.png");
    EXPECT_EQ(B->ReportText(3, 0), "gone.jpg");
    EXPECT_EQ(B->ReportText(1, 1), "3KB");
    EXPECT_EQ(B->ReportText(3, 1), ""); // a missing file: its name only
    EXPECT_EQ(B->ReportRowData(3), -1);
    EXPECT_EQ(B->ReportRowData(0), 2);
    B->ReportColumnClick(0); // the same column again: descending
    EXPECT_EQ(B->ReportText(0, 0), "gone.jpg");
    B->ReportColumnClick(0);
    EXPECT_EQ(B->ReportText(0, 0), "A.txt");
    B->SetSelectedIndex(0);
    EXPECT_EQ(B->GetSelectedIndex(), 0);
    // Leaving the report clears the items; the host fills again.
    B->SetReportView(false);
    EXPECT_TRUE(B->Items().empty());
}

TEST(ImageBrowser, FactoryMakesBrowsersOnceRegistered) {
    SetImageBrowserFactory(nullptr);
    QWidget Host;
    EXPECT_EQ(CreateImageBrowser(&Host), nullptr);
    RegisterImageBrowser();
    TImageBrowserOps* Ops = CreateImageBrowser(&Host);
    ASSERT_NE(Ops, nullptr);
    EXPECT_EQ(Ops->Widget()->parentWidget(), &Host);
    EXPECT_NE(dynamic_cast<TfrmImageBrowser*>(Ops), nullptr);
}
