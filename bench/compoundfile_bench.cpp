// Compound files against plain files, on a document-like file of about 200 MB: a thousand streams
// from 4 KB to 20 MB in nested storages.
//   OpenAndReadAll vs PlainRead: opening the compound file and reading every stream, against
//     reading the same bytes from a plain file.
//   LoadWorkingCopy vs CopyFile: opening a document as a working copy.
//   Save vs CopyFile: saving a working copy to a file (written beside, synced, renamed over),
//     against copying the file and syncing the copy.
#include "SideBySide.h"

#include "platform/storage/CompoundFile.h"

#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    std::string Dir, Doc, Plain, Copy, Saved;
    std::vector<std::pair<std::string, size_t>> Streams; // "Sheet/Part/Name", size
    uint64_t Total = 0;
    std::shared_ptr<CfStorage> Work; // the working copy that Save writes out

    Fixture() {
        Dir = (fs::temp_directory_path() / ("cfbench" + std::to_string(getpid()))).string();
        fs::create_directories(Dir);
        Doc = Dir + "/doc.cfb", Plain = Dir + "/plain.bin", Copy = Dir + "/copy.cfb",
        Saved = Dir + "/saved.cfb";
        std::mt19937 Rng(7);
        // Ten large picture streams of 10 to 20 MB, the rest small (4 KB to 100 KB).
        for (int I = 0; I < 1000; ++I) {
            size_t Size = I < 10 ? 10'000'000 + Rng() % 10'000'000 : 4096 + Rng() % 96'000;
            Streams.push_back({"Sheet" + std::to_string(I % 20) + "/Part" + std::to_string(I % 7) + "/S" +
                                   std::to_string(I),
                               Size});
            Total += Size;
        }
        std::vector<uint8_t> Buf(20'000'000);
        for (auto& C : Buf) C = uint8_t(Rng());
        Work = CfStorage::CreateTemporary();
        int PlainFd = ::open(Plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (auto& [Path, Size] : Streams) {
            auto Slash1 = Path.find('/'), Slash2 = Path.find('/', Slash1 + 1);
            std::string A = Path.substr(0, Slash1), B = Path.substr(Slash1 + 1, Slash2 - Slash1 - 1),
                        N = Path.substr(Slash2 + 1);
            std::shared_ptr<CfStorage> SA, SB;
            try {
                SA = Work->OpenStorage(A);
            } catch (const EOleSysError&) {
                SA = Work->CreateStorage(A);
            }
            try {
                SB = SA->OpenStorage(B);
            } catch (const EOleSysError&) {
                SB = SA->CreateStorage(B);
            }
            SB->CreateStream(N)->Write(Buf.data(), int64_t(Size));
            (void)!::write(PlainFd, Buf.data(), Size);
        }
        ::fsync(PlainFd);
        ::close(PlainFd);
        auto F = CfStorage::CreateFile(Doc);
        Work->CopyTo(*F);
        F->Commit();
    }
    ~Fixture() {
        Work.reset();
        std::error_code Ec;
        fs::remove_all(Dir, Ec);
    }
};

Fixture& Fix() {
    static Fixture F;
    return F;
}

void ReadTree(CfStorage& S, std::vector<uint8_t>& Buf, uint64_t& Bytes) {
    for (auto& E : S.Elements()) {
        if (E.Type == CfType::Storage) {
            auto Sub = S.OpenStorage(E.Name);
            ReadTree(*Sub, Buf, Bytes);
        } else {
            auto St = S.OpenStream(E.Name, CfAccess::Read);
            Bytes += uint64_t(St->Read(Buf.data(), int64_t(E.Size)));
        }
    }
}

double PlainRead() {
    auto& F = Fix();
    static std::vector<uint8_t> Buf(20'000'000);
    uint64_t Bytes = 0;
    double T = bench::Seconds([&] {
        int Fd = ::open(F.Plain.c_str(), O_RDONLY);
        for (auto& [P, Size] : F.Streams) Bytes += uint64_t(::read(Fd, Buf.data(), Size));
        ::close(Fd);
    });
    return Bytes == F.Total ? T : -1;
}

double OpenAndReadAll() {
    auto& F = Fix();
    static std::vector<uint8_t> Buf(20'000'000);
    uint64_t Bytes = 0;
    double T = bench::Seconds([&] {
        auto R = CfStorage::OpenFile(F.Doc, CfAccess::Read);
        ReadTree(*R, Buf, Bytes);
    });
    return Bytes == F.Total ? T : -1;
}

// Copying the document and syncing the copy.
double CopyFile() {
    auto& F = Fix();
    return bench::Seconds([&] {
        fs::copy_file(F.Doc, F.Copy, fs::copy_options::overwrite_existing);
        int Fd = ::open(F.Copy.c_str(), O_RDONLY);
        ::fsync(Fd);
        ::close(Fd);
    });
}

// Saving the working copy to a file (written beside, synced, renamed over).
double Save() {
    auto& F = Fix();
    return bench::Seconds([&] {
        auto Out = CfStorage::CreateFile(F.Saved);
        F.Work->CopyTo(*Out);
        Out->Commit();
    });
}

// Opening a document as a working copy (its bytes copied into a temporary file).
double LoadWorkingCopy() {
    auto& F = Fix();
    return bench::Seconds([&] {
        auto T = CfStorage::OpenTemporaryCopy(F.Doc);
        benchmark::DoNotOptimize(T);
    });
}

void OpenAndReadAllVsPlainRead(benchmark::State& State) {
    bench::SideBySide(State, OpenAndReadAll, PlainRead, "short read");
}
void LoadWorkingCopyVsCopyFile(benchmark::State& State) {
    bench::SideBySide(State, LoadWorkingCopy, CopyFile);
}
void SaveVsCopyFile(benchmark::State& State) {
    bench::SideBySide(State, Save, CopyFile);
}

} // namespace

SIDE_BY_SIDE(OpenAndReadAllVsPlainRead, 5);
SIDE_BY_SIDE(LoadWorkingCopyVsCopyFile, 5);
SIDE_BY_SIDE(SaveVsCopyFile, 5);
