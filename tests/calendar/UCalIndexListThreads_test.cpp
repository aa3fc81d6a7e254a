// An index list's kept pictures used from several threads at once, as painting on the GUI thread
// and a thumbnail browser's worker use them: every thread gets its own right picture while the
// cache fills and is cleared under them, no thread but the GUI thread runs the frame's data-file
// search, and a picture another thread could not find is not kept as missing.
#include "calendar/UCalIndexList.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "imaging/UPictureEX.h"
#include "platform/base/SysUtils.h"
#include "platform/formats/Graphic.h"
#include "tests/calendar/calfixture.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

class IndexListThreads : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCalendarOnce();
        Root = ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Root + "/config"));
        const std::thread::id gui = std::this_thread::get_id();
        FrameSystemHooks().ExecutableFile = [this, gui] {
            if (std::this_thread::get_id() != gui) SearchedOffThread = true;
            return Root + "/bin/pemtrix";
        };
        FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>{}; };
        Frame = std::make_unique<TAppFrame>();
    }
    void TearDown() override {
        FreeStampIndex();
        Frame.reset();
        ResetFrameSystemHooks();
    }
    // Stamp I of genre 0 is (5 + I) x 4 pixels, so each picture handed out tells which it is.
    void WriteStamps(int Count, bool WithPictures) {
        std::string list = "[INDEX]\nG0,ジャンル0,folder0\n\n[G0]\n";
        for (int i = 0; i < Count; ++i) list += Format("s%d.bmp\n", i);
        const std::string dir = Root + "/bin/Data/Stamps/";
        QDir().mkpath(QString::fromStdString(dir + "folder0"));
        std::ofstream(dir + "Stamp.lst", std::ios::binary) << list;
        if (WithPictures)
            for (int i = 0; i < Count; ++i) WriteStamp(i);
        ASSERT_TRUE(LoadStampIndex(std::string(kDataStamps) + kDataStampList));
    }
    void WriteStamp(int I) {
        QImage img(5 + I, 4, QImage::Format_RGB32);
        img.fill(QColor(0xF0, 0xF0, 0xF0));
        img.setPixelColor(0, 0, Qt::red);
        ASSERT_TRUE(
            img.save(QString::fromStdString(Format("%s/bin/Data/Stamps/folder0/s%d.bmp", Root, I)), "BMP"));
    }

    std::string Root;
    std::unique_ptr<TAppFrame> Frame;
    std::atomic<bool> SearchedOffThread{false};
};

// More stamps than a list keeps, so the cache is cleared again and again while other threads read
// and copy from it.
TEST_F(IndexListThreads, EveryThreadGetsItsOwnRightPicture) {
    constexpr int kStamps = 300;
    WriteStamps(kStamps, true);
    std::atomic<bool> wrong{false};
    auto hammer = [&wrong](int Start) {
        for (int pass = 0; pass < 3; ++pass)
            for (int k = 0; k < kStamps; ++k) {
                const int i = (Start + k) % kStamps;
                TPictureEx p;
                if (!LoadStampPicture(0, i, &p) || p.Width() != 5 + i || p.Height() != 4 ||
                    !p.Graphic()->Transparent())
                    wrong = true;
            }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t <= 4; ++t) workers.emplace_back(hammer, t * 71);
    hammer(0); // the GUI thread meanwhile
    for (std::thread& w : workers) w.join();
    EXPECT_FALSE(wrong);
    EXPECT_FALSE(SearchedOffThread);
}

TEST_F(IndexListThreads, AMissAnotherThreadHadIsNotKept) {
    WriteStamps(1, false);
    bool found = true;
    std::thread([&found] {
        TPictureEx p;
        found = LoadStampPicture(0, 0, &p);
    }).join();
    EXPECT_FALSE(found);
    WriteStamp(0);
    TPictureEx p;
    ASSERT_TRUE(LoadStampPicture(0, 0, &p));
    EXPECT_EQ(p.Width(), 5);
    EXPECT_FALSE(SearchedOffThread);
}

} // namespace
