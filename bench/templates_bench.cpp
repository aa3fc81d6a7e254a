// Template catalogue and paper library.
//   ListTemplatesCold / ListTemplatesWarm: the catalogue of 500 templates in 10 genres (one purpose),
//     located, every genre's folder found and scanned against a CD face; cold with the files
//     dropped from the page cache before each run, warm straight after one. Target: cold under
//     1 s, warm under 100 ms.
//   OpenPaperLibrary: a library file of 300 papers (matrix and free, each with its extra
//     information) opened with both stores. Target: under 100 ms.
#include "document/RegisterDocument.h"
#include "document/ULabelData.h"
#include "document/objects/ULOCircle.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "papers/PapersRegistration.h"
#include "papers/UPapers.h"
#include "papers/UTemplateList.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

constexpr int Genres = 10, TemplatesPerGenre = 50, LibraryPapers = 300;

// A template as the document writes one: a sheet on a CD paper whose two labels hold a few
// shapes each, with its previews.
void WriteTemplate(const std::string& Path, TPaperInfo* Paper) {
    TLabelData doc(nullptr);
    doc.SetPaperInfo(Paper);
    doc.SetSeparatelyDesign(true);
    for (int j = 0; j < 2; ++j) {
        TDOList objects;
        for (int k = 0; k < 5; ++k) {
            auto* ring = new TLOCircle(nullptr);
            ring->SetLogBounds({100 * k, 100 * k, 1170 - 100 * k, 1170 - 100 * k});
            ring->FillColor()->SetColor(0x203040 * (k + 1) + j);
            ring->SetFillInside(true);
            objects.Add(ring);
        }
        doc.SaveLabelObjects(j, objects);
        objects.FreeAll();
    }
    doc.SaveToFile(Path);
}

std::unique_ptr<TFreePaperInfo> CDPaper() {
    auto p = std::make_unique<TFreePaperInfo>(nullptr);
    p->SetPaperName("CD");
    p->SetWidth(2100);
    p->SetHeight(2970);
    TFaceItem* disc = p->Faces()->AddFace();
    disc->SetRect({100, 200, 1270, 1370});
    disc->FaceShape = fsDoughnut;
    disc->FacePurpose = "CD";
    TFaceItem* card = p->Faces()->AddFace();
    card->SetRect({100, 1500, 1270, 2670});
    card->FaceShape = fsEllipse;
    card->FacePurpose = "CD";
    return p;
}

struct Fixture {
    std::string Root;
    std::vector<std::string> Files;
    std::string Library;
    std::unique_ptr<TAppFrame> Frame;

    Fixture() {
        // Previews are drawn on a draw site, which needs a widget application; no screen is used.
        static int argc = 1;
        static char name[] = "templates_bench";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            new QApplication(argc, argv); // lives until the process ends
        }
        RegisterImaging();
        RegisterDocument();
        RegisterPapers();
        Root = (fs::temp_directory_path() / ("tplbench" + std::to_string(getpid()))).string();
        fs::create_directories(Root + "/Data/Template");
        std::string names, dirs;
        auto paper = CDPaper();
        // One template written by the document, copied to every place.
        const std::string model = Root + "/model.qvt";
        WriteTemplate(model, paper.get());
        for (int g = 0; g < Genres; ++g) {
            const std::string folder = "Genre" + std::to_string(g);
            names += (g ? "," : "") + std::string("ジャンル") + std::to_string(g);
            dirs += (g ? "," : "") + folder;
            fs::create_directories(Root + "/Data/Template/" + folder);
            for (int t = 0; t < TemplatesPerGenre; ++t) {
                Files.push_back(Root + "/Data/Template/" + folder + "/T" + std::to_string(t) + ".qvt");
                fs::copy_file(model, Files.back());
            }
        }
        fs::remove(model);
        std::ofstream(Root + "/Data/Template/Template.dat")
            << "[CD]\nName=" << names << "\nDir=" << dirs << "\n";
        Files.push_back(Root + "/Data/Template/Template.dat");
        FrameSystemHooks().ExecutableFile = [this] { return Root + "/pemtrix"; };
        Frame = std::make_unique<TAppFrame>();

        Library = Root + "/library.ppr";
        TPapersV2 lib(Library, false);
        lib.AddExtraInfo(std::make_unique<TExInfoBase>("ExtraInfos"));
        lib.AddExtraInfo(std::make_unique<TImageInfoBase>("PaperImages"));
        for (int i = 0; i < LibraryPapers; ++i) {
            std::unique_ptr<TPaperInfo> p;
            if (i % 2) {
                auto m = std::make_unique<TMatrixPaperInfo>(nullptr);
                m->FaceWidth = 864;
                m->FaceHeight = 508;
                m->FaceCountX = 2;
                m->FaceCountY = 5;
                p = std::move(m);
            } else {
                p = CDPaper();
            }
            p->SetPaperName("Paper " + std::to_string(i));
            p->SetGroupName("Group " + std::to_string(i % 12));
            p->SetWidth(2100);
            p->SetHeight(2970);
            lib.StorePaper(p.get());
            TExPaperInfo ex(nullptr);
            ex.SetPaperName(p->PaperName());
            ex.Company = "Maker " + std::to_string(i % 7);
            lib.SetExtraPaperInfo("ExtraInfos", &ex);
        }
        lib.Commit();
        Files.push_back(Library);
        ::sync();
    }
    ~Fixture() {
        Frame.reset();
        std::error_code ec;
        fs::remove_all(Root, ec);
    }

    // Drops the fixture's files from the page cache.
    void Evict() const {
        for (const std::string& f : Files) {
            int fd = ::open(f.c_str(), O_RDONLY);
            if (fd < 0) continue;
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
};

Fixture& Fix() {
    static Fixture f;
    return f;
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int ListTemplates() {
    TTemplateGroup group;
    group.Open("Data\\Template\\Template.dat");
    group.Purpose = "CD";
    TStringList genres;
    group.GetGenreNames(&genres);
    TFaceInfo face;
    face.FacePurpose = "CD";
    face.FaceRect = {0, 0, 1170, 1170};
    int found = 0;
    TTemplateList list;
    for (int g = 0; g < genres.Count(); ++g) {
        list.ScanFolder(group.GetGenreFolder(g), &face);
        found += list.Count();
    }
    return found;
}

void Report(benchmark::State& State, bool Cold) {
    Fixture& f = Fix();
    int found = 0;
    for (auto _ : State) {
        if (Cold) f.Evict();
        State.SetIterationTime(Seconds([&] { found = ListTemplates(); }));
    }
    // Both labels of every template fit the face.
    if (found != 2 * Genres * TemplatesPerGenre) State.SkipWithError("templates missing from the listing");
    State.counters["labels"] = found;
}

void ListTemplatesCold(benchmark::State& State) {
    Report(State, true);
}

void ListTemplatesWarm(benchmark::State& State) {
    ListTemplates();
    Report(State, false);
}

void OpenPaperLibrary(benchmark::State& State) {
    Fixture& f = Fix();
    int count = 0;
    for (auto _ : State) {
        State.SetIterationTime(Seconds([&] {
            TPapersV2 lib(f.Library, true);
            lib.AddExtraInfo(std::make_unique<TExInfoBase>("ExtraInfos"));
            lib.AddExtraInfo(std::make_unique<TImageInfoBase>("PaperImages"));
            count = lib.GetCount();
        }));
    }
    if (count != LibraryPapers) State.SkipWithError("papers missing from the library");
}

} // namespace

BENCHMARK(ListTemplatesCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ListTemplatesWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenPaperLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
