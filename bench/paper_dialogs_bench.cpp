// The paper selection over a generated library of 2,000 papers, and the sheet window over a
// 2 x 5 sheet with a photo on every face. Each repetition is one step; the median and the 95th
// percentile of the steps are reported.
//   SearchWithRefill: a search in the dialog's search frame (the text normalised, genre 0 shown,
//     the filters reset, the list refilled and its first row selected); target under 50 ms.
//   SelectionDialogOpen: the dialog made over the library, given a paper to select and shown;
//     target under 300 ms.
//   SheetRebuild: the shown sheet window showing the document again (every face's objects read
//     with their photos and placed); target under 200 ms.
//   SheetRepaint: the shown sheet window's site painted again in full; target under 16 ms.
#include "bench/OffscreenApp.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/ULabelData.h"
#include "document/objects/ULOImage.h"
#include "framework/UAppFrame.h"
#include "imaging/UImageData.h"
#include "papers/PapersRegistration.h"
#include "papers/UPaperInfo.h"
#include "papers/UPapers.h"
#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"
#include "ui/FPaperSelect.h"
#include "ui/FSheet.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace pemtrix;

namespace {

double Percentile(const std::vector<double>& v, double p) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5))];
}

struct TWorld {
    bool Started = [] {
        bench::OffscreenApp("paper_dialogs_bench");
        RegisterPapers();
        qputenv("XDG_CONFIG_HOME", QDir::tempPath().toUtf8() + "/paper_dialogs_bench");
        return true;
    }();
    TAppFrame Frame;
    std::unique_ptr<TPapersV2> Library = MakeLibrary();

    TWorld() {
        Frame.AssignStoredValues();
        Frame.Loaded();
    }

    // 2,000 papers in 20 groups of 8 genres, with 12 makers: grids and free papers, system and
    // user papers, names in Latin letters, katakana and hiragana.
    static std::unique_ptr<TPapersV2> MakeLibrary() {
        auto L = CreateApplicationPapers();
        static const char* const Words[] = {"ラベル", "ｶｰﾄﾞ", "はがき", "CD", "DVD", "名刺", "シール", "a4"};
        TStringList Genres;
        static const char* const GenreNames[] = {"CD-R・DVDラベル",
                                                 "CDケース",
                                                 "ダイレクトプリント",
                                                 "AV オーディオ",
                                                 "AV ビデオ",
                                                 "AV メモリーカード",
                                                 "OA",
                                                 "その他"};
        for (int g = 0; g < 20; ++g) Genres.Add("群" + std::to_string(g) + "=" + GenreNames[g % 8]);
        WritePaperGlobalInfo(L.get(), "GenreInfo", &Genres);
        for (int i = 0; i < 2000; ++i) {
            std::unique_ptr<TPaperInfo> P;
            if (i % 5 == 4) {
                auto F = std::make_unique<TFreePaperInfo>(nullptr);
                for (int k = 0; k < 3; ++k)
                    F->Faces()->AddFace()->SetRect(TRect{100, 100 + k * 900, 1900, 900 + k * 900});
                P = std::move(F);
            } else {
                auto M = std::make_unique<TMatrixPaperInfo>(nullptr);
                M->FaceCountX = 1 + i % 3;
                M->FaceCountY = 1 + i % 6;
                M->FaceWidth = 1800 / M->FaceCountX - 50;
                M->FaceHeight = 2700 / M->FaceCountY - 50;
                M->LeftOffset = M->TopOffset = 100;
                M->RightMargin = M->BottomMargin = 40;
                P = std::move(M);
            }
            P->SetPaperName(std::string(Words[i % 8]) + " " + std::to_string(10000 + i * 7));
            P->SetGroupName("群" + std::to_string(i % 20));
            P->SetWidth(i % 3 ? 2100 : 1000);
            P->SetHeight(i % 3 ? 2970 : 1480);
            P->SetReadOnly(i % 7 != 0);
            L->StorePaper(P.get());
            TExPaperInfo Ex(nullptr);
            Ex.SetPaperName(P->PaperName());
            Ex.Company = "メーカー" + std::to_string(i % 12);
            L->SetExtraPaperInfo("ExtraInfos", &Ex);
        }
        return L;
    }
};

TWorld& World() {
    static TWorld W;
    return W;
}

void Report(benchmark::internal::Benchmark* B, int Repetitions) {
    B->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(Repetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p95", [](const std::vector<double>& v) { return Percentile(v, 0.95); });
}

void SearchWithRefill(benchmark::State& State) {
    TWorld& W = World();
    TfrmPaperSelect D(nullptr, W.Library.get());
    D.SelectGenre(0, true);
    static const char* const Texts[] = {"ﾗﾍﾞﾙ", "cd", "100", "はがき", "シール 1", ""};
    int Step = 0;
    for (auto _ : State) {
        const char* Text = Texts[Step++ % 6];
        State.SetIterationTime(bench::Ms([&] { D.Search(Text); }) / 1000.0);
    }
}
BENCHMARK(SearchWithRefill)->Apply([](benchmark::internal::Benchmark* B) { Report(B, 30); });

void SelectionDialogOpen(benchmark::State& State) {
    TWorld& W = World();
    TPaperInfo* Given = W.Library->GetPaper(1234);
    for (auto _ : State) {
        const double Ms = bench::Ms([&] {
            TfrmPaperSelect D(nullptr, W.Library.get());
            D.SetPaper(Given);
            D.show();
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(D.GetSelectedPaper());
        });
        State.SetIterationTime(Ms / 1000.0);
    }
}
BENCHMARK(SelectionDialogOpen)->Apply([](benchmark::internal::Benchmark* B) { Report(B, 15); });

// A 1600 x 1200 photo as a JPEG.
std::unique_ptr<TSafetyJPEGImage> Photo(int Seed) {
    TBitmap B;
    B.NewImage(pf24bit, 1600, 1200);
    for (int y = 0; y < 1200; ++y) {
        uint8_t* Row = B.ScanLine(y);
        for (int x = 0; x < 1600; ++x) {
            Row[3 * x] = uint8_t(x / 8 + Seed * 20);
            Row[3 * x + 1] = uint8_t(y / 6 + ((x ^ y) & 15));
            Row[3 * x + 2] = uint8_t(128 + 100 * std::sin((x + y + Seed * 50) / 150.0));
        }
    }
    auto J = std::make_unique<TSafetyJPEGImage>();
    J->Assign(&B);
    J->Compress();
    return J;
}

struct TSheetWorld {
    bool Started = (World(), true); // the application before the window
    TLabelData Document{nullptr};
    TfrmSheet Window{nullptr, nullptr};
    TSheetWorld() {
        auto Paper = std::make_unique<TMatrixPaperInfo>(nullptr);
        Paper->SetPaperName("2x5");
        Paper->SetWidth(2100);
        Paper->SetHeight(2970);
        Paper->FaceCountX = 2;
        Paper->FaceCountY = 5;
        Paper->FaceWidth = 910;
        Paper->FaceHeight = 540;
        Paper->LeftOffset = 110;
        Paper->TopOffset = 110;
        Paper->RightMargin = 50;
        Paper->BottomMargin = 50;
        Document.SetPaperInfo(Paper.get());
        Document.SetSeparatelyDesign(true);
        for (int Face = 0; Face < 10; ++Face) {
            auto Jpeg = Photo(Face);
            TDOList List;
            auto* Image = new TLOImage(nullptr);
            Image->SetLogBounds(TRect{20, 20, 890, 520});
            Image->ImageData()->Picture()->SetGraphic(Jpeg.get());
            List.Add(Image);
            Document.SaveLabelObjects(Face, List);
            List.FreeAll();
        }
        Window.resize(1280, 960);
        Window.show();
        Window.ShowDocument(&Document);
        QCoreApplication::processEvents();
    }
};

TSheetWorld& SheetWorld() {
    static TSheetWorld W;
    return W;
}

void SheetRebuild(benchmark::State& State) {
    TSheetWorld& W = SheetWorld();
    for (auto _ : State) {
        const double Ms = bench::Ms([&] {
            W.Window.ShowDocument(&W.Document);
            QCoreApplication::processEvents();
        });
        State.SetIterationTime(Ms / 1000.0);
    }
}
BENCHMARK(SheetRebuild)->Apply([](benchmark::internal::Benchmark* B) { Report(B, 20); });

void SheetRepaint(benchmark::State& State) {
    TSheetWorld& W = SheetWorld();
    W.Window.Site()->repaint(); // every picture composed once
    for (auto _ : State) {
        const double Ms = bench::Ms([&] {
            W.Window.Site()->Invalidate();
            W.Window.Site()->repaint();
        });
        State.SetIterationTime(Ms / 1000.0);
    }
}
BENCHMARK(SheetRepaint)->Apply([](benchmark::internal::Benchmark* B) { Report(B, 60); });

} // namespace
