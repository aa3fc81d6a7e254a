// Saving is atomic and reports failures: a saver killed at random moments while it writes a 50 MB
// document always leaves either the old or the new document, whole; a save to a full disk fails
// with the message the user sees and keeps both the old file and the open document.
#include "document/ULabelData.h"

#include "docfixtures.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pemtrix {
namespace {

using namespace test;
namespace fs = std::filesystem;

std::string Saver() {
    return BinaryDir() + "/tests/document/document_docsaver";
}

// A running saver: its standard output read line by line.
class TChild {
public:
    explicit TChild(const std::vector<std::string>& Args) {
        int out[2];
        if (::pipe(out) != 0) return;
        Pid = ::fork();
        if (Pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        Out = ::fdopen(out[0], "r");
    }
    ~TChild() {
        if (Pid > 0) Wait();
        if (Out) std::fclose(Out);
    }
    std::string Line() {
        char buf[512];
        return Out && std::fgets(buf, sizeof buf, Out) ? std::string(buf) : std::string();
    }
    void Kill() { ::kill(Pid, SIGKILL); }
    // The exit code, or -signal.
    int Wait() {
        int status = 0;
        ::waitpid(Pid, &status, 0);
        Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    pid_t Pid = -1;
    FILE* Out = nullptr;
};

uint64_t Hash(const std::string& Bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : Bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The name of the document in File, and a hash of each sheet's photo; fails the test when the file
// does not open whole.
std::pair<std::string, std::vector<uint64_t>> Contents(const std::string& File) {
    TLabelData doc(nullptr);
    doc.LoadFromFile(File);
    std::vector<uint64_t> photos;
    for (int i = 0; i < doc.GetSheetCount(); ++i) {
        doc.SetCurrentSheet(i);
        TDOList list;
        doc.LoadLabelObjects(0, list, true);
        photos.push_back(
            list.Count() == 1 ? Hash(PictureBytes(static_cast<TTestPhoto*>(list.Items(0))->Picture())) : 0);
        list.FreeAll();
    }
    return {doc.DataName, photos};
}

class Saving : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterForDocumentTests();
        ASSERT_TRUE(fs::exists(Saver())) << Saver();
    }
    void Make(const std::string& File, int Sheets, int Pixels) {
        TChild make({Saver(), "make", File, std::to_string(Sheets), std::to_string(Pixels)});
        ASSERT_EQ(make.Wait(), 0);
    }
    std::string Dir = ScratchDir();
};

TEST_F(Saving, AKilledSaveLeavesTheOldOrTheNewDocumentWhole) {
    const std::string file = Dir + "/big.qvd";
    Make(file, 12, 1920);
    ASSERT_GT(fs::file_size(file), 50u << 20);
    const auto [name, photos] = Contents(file);
    ASSERT_EQ(name, "v0");
    ASSERT_EQ(photos.size(), 12u);

    // How long one save takes, so that the kills fall before, during and after the rename.
    int saveMs = 0;
    {
        TChild save({Saver(), "save", file, "v1"});
        ASSERT_EQ(save.Line(), "saving\n");
        ASSERT_EQ(std::sscanf(save.Line().c_str(), "saved %d", &saveMs), 1);
        ASSERT_EQ(save.Wait(), 0);
    }
    std::mt19937 rng(20240601);
    std::string last = "v1";
    int kept = 0, replaced = 0;
    for (int i = 0; i < 100; ++i) {
        const std::string next = "v" + std::to_string(i + 2);
        {
            TChild save({Saver(), "save", file, next});
            ASSERT_EQ(save.Line(), "saving\n") << i;
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % (1500u * unsigned(saveMs) + 1)));
            save.Kill();
            save.Wait();
        }
        const auto [now, nowPhotos] = Contents(file);
        ASSERT_TRUE(now == last || now == next) << i << ": " << now;
        EXPECT_EQ(nowPhotos, photos) << i;
        (now == last ? kept : replaced)++;
        last = now;
        // Saves killed before their rename may leave their new file beside the target; removed
        // here only to bound the test's disk space.
        for (const auto& e : fs::directory_iterator(Dir))
            if (e.path().filename().string().rfind(".big.qvd.", 0) == 0) fs::remove(e.path());
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(replaced, 0);
    std::printf("kills: %d left the old document, %d the new one (a save takes %d ms)\n", kept, replaced,
                saveMs);
}

// A saved document of three sheets, changed since; the save to Target must fail as a full disk
// fails and keep both.
TEST_F(Saving, AFullDiskFailsWithTheMessageAndKeepsBothDocuments) {
    const std::string file = Dir + "/small.qvd";
    Make(file, 3, 400);
    const auto original = Contents(file);

    // The injected failure: no file of this process may grow beyond half the document's size, so
    // that every write past it fails as on a full disk (EFBIG, whatever the user's rights).
    {
        TLabelData doc(nullptr);
        doc.LoadFromFile(file);
        doc.DataName = "changed";
        for (int i = 0; i < doc.GetSheetCount(); ++i) {
            doc.SetCurrentSheet(i);
            TDOList list;
            doc.LoadLabelObjects(0, list, true);
            doc.SaveLabelObjects(0, list); // stored again, uncompressed until saved
            list.FreeAll();
        }
        std::ifstream in(file, std::ios::binary);
        const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        struct rlimit old;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = {rlim_t(before.size() / 2), old.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string message;
        try {
            doc.SaveToFile(file);
        } catch (const ELabelData& e) {
            message = e.what();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(message, "データの保存に失敗しました");
        std::ifstream after(file, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()),
                  before);
        EXPECT_EQ(Contents(file), original);
        EXPECT_TRUE(doc.IsModified());
        // The open document is whole: it saves once there is room.
        doc.SaveToFile(file);
        const auto saved = Contents(file);
        EXPECT_EQ(saved.first, "changed");
        EXPECT_EQ(saved.second, original.second);
    }

    // A real file system that is full, where one can be mounted (root, or a user namespace).
    const std::string mounted = Dir + "/mnt";
    fs::create_directories(mounted);
    const uintmax_t size = fs::file_size(file);
    TChild full({Saver(), "fulldisk", file, mounted, std::to_string(size + size / 2)});
    std::string out;
    for (std::string l = full.Line(); !l.empty(); l = full.Line()) out += l;
    const int rc = full.Wait();
    if (rc == 77) GTEST_SKIP() << "no file system can be mounted here; the injected failure above ran";
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("message データの保存に失敗しました\n"), std::string::npos) << out;
    EXPECT_NE(out.find("kept\n"), std::string::npos) << out;
}

} // namespace
} // namespace pemtrix
