// The outside check of the face overlap rule: python3-shapely answers, for generated layouts of
// rectangles, ellipses and rounded rectangles (many of them touching along grid lines), which face
// first overlaps those before it; ours must agree wherever the answer does not hang on how curves
// are rasterised.
#include "papers/UPaperInfo.h"
#include "tests/cupsfixture.h"
#include "tests/papers/PaperTestSupport.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace pemtrix;
using namespace pemtrix::test;

TEST(FaceOverlap, AgreesWithShapely) {
    RegisterPaperClasses();
    std::mt19937 rng(2101);
    std::vector<std::unique_ptr<TFreePaperInfo>> papers;
    std::string table;
    const char* shapeNames[] = {"rect", "ellipse", "roundrect"};
    const TFaceShape shapes[] = {fsRect, fsEllipse, fsRoundRect};
    struct TFace {
        int Shape, L, T, R, B, Margin, Round;
    };
    auto addLayout = [&](const std::vector<TFace>& faces) {
        auto paper = FreePaper("p", 3000, 3000, {});
        for (size_t i = 0; i < faces.size(); ++i) {
            const TFace& f = faces[i];
            TFaceItem* item = paper->Faces()->AddFace();
            item->SetRect({f.L, f.T, f.R, f.B});
            item->FaceShape = shapes[f.Shape];
            item->FaceMargin = f.Margin;
            item->RoundSize = f.Round;
            std::ostringstream line;
            line << shapeNames[f.Shape] << ' ' << f.L << ' ' << f.T << ' ' << f.R << ' ' << f.B << ' '
                 << f.Margin << ' ' << f.Round;
            table += (i ? ";" : "") + line.str();
        }
        table += "\n";
        papers.push_back(std::move(paper));
    };
    // Faces that touch along an edge or at a corner, and one unit more.
    addLayout({{0, 0, 0, 100, 100, 0, 0}, {0, 100, 0, 200, 100, 0, 0}, {0, 100, 100, 200, 200, 0, 0}});
    addLayout({{0, 0, 0, 100, 100, 0, 0}, {0, 99, 0, 200, 100, 0, 0}});
    addLayout({{0, 0, 0, 100, 100, 10, 0}, {0, 120, 0, 200, 100, 10, 0}});
    addLayout({{0, 0, 0, 100, 100, 10, 0}, {0, 119, 0, 200, 100, 10, 0}});
    for (int k = 0; k < 120; ++k) {
        // Half the layouts hold rectangles only, on a grid of 100 so that many of them touch.
        const bool rectsOnly = k % 2 == 0;
        const int count = 2 + int(rng() % 4);
        std::vector<TFace> faces;
        for (int i = 0; i < count; ++i) {
            const int s = rectsOnly ? 0 : int(rng() % 3);
            const int grid = rectsOnly ? 100 : 10;
            const int l = int(rng() % (2000 / grid)) * grid, t = int(rng() % (2000 / grid)) * grid;
            const int w = (1 + int(rng() % (800 / grid))) * grid, h = (1 + int(rng() % (800 / grid))) * grid;
            const int margin = rng() % 4 == 0 ? int(rng() % 3) * 10 : 0;
            faces.push_back({s, l, t, l + w, t + h, margin, 50 + int(rng() % 300)});
        }
        addLayout(faces);
    }
    const std::string dir = ScratchDir();
    const std::string input = dir + "/layouts.txt";
    std::ofstream(input) << table;
    int rc = -1;
    const std::string out = RunProgram(
        {"/bin/sh", "-c",
         "/usr/bin/python3 '" + SourceDir() + "/tests/papers/outside/overlap_check.py' < '" + input + "'"},
        &rc);
    ASSERT_EQ(rc, 0) << out;
    std::istringstream answers(out);
    int compared = 0, overlapping = 0, touchingOnly = 0;
    // The fixed layouts: touching never overlaps, one unit more does.
    const char* fixed[] = {"-1", "1", "-1", "1"};
    for (size_t k = 0; k < papers.size(); ++k) {
        std::string answer;
        ASSERT_TRUE(std::getline(answers, answer)) << "no answer for layout " << k;
        if (k < std::size(fixed)) EXPECT_EQ(answer, fixed[k]) << "shapely on layout " << k;
        if (answer == "?") continue;
        ++compared;
        const int ours = FirstOverlappingFace(papers[k].get());
        EXPECT_EQ(std::to_string(ours), answer) << "layout " << k;
        if (ours >= 0) ++overlapping;
        if (ours < 0 && k >= 4 && k % 2 == 0) ++touchingOnly;
    }
    // The table exercises both answers, and more than a handful of layouts settle it.
    EXPECT_GT(compared, 80);
    EXPECT_GT(overlapping, 10);
    EXPECT_GT(touchingOnly, 3);
}
