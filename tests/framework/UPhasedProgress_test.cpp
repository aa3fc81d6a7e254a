// Nested progress phases on one bar.
#include "framework/UPhasedProgress.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QProgressBar>
#include <QTest>

using namespace pemtrix;

namespace {

struct TPhase {
    int Min, Max, Steps;
};

class TRecorder : public TPhasedProgress {
public:
    TRecorder() { SetRange(0, Scale, 0); }
    void SetPosition(int Value) override { Positions.push_back(Value); }
    void SetRange(int Min, int Max, int Position) override { Range = {Min, Max, Position}; }
    std::vector<int> Positions;
    std::vector<int> Range;
};

class TPaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
    int Paints = 0;
};

} // namespace

TEST(PhasedProgress, PositionsOfNestedPhases) {
    struct TCase {
        std::vector<TPhase> Phases;
        int Expected;
    } cases[] = {
        {{}, 0},
        {{{0, 9, 3}, {0, 4, 2}}, 3400}, // each phase splits its parent's current step
        {{{1, 3, 1}}, 3333},            // 1 of 3 steps
        {{{5, 2, 1}}, 10000},           // Max below Min: a phase of one step
        {{{0, 9, 12}}, 10000},          // steps beyond the end count as the end
        {{{0, 2, 1}, {0, 2, 1}}, 4444}, // 3333 + 1111
        {{{0, 599999, 300000}}, 5000},  // share times steps beyond 32 bits
    };
    for (const TCase& c : cases) {
        TRecorder p;
        EXPECT_EQ(p.Range, (std::vector<int>{0, 10000, 0}));
        for (const TPhase& ph : c.Phases) {
            p.BeginPhase(ph.Min, ph.Max);
            for (int i = 0; i < ph.Steps; ++i) p.StepIt();
        }
        EXPECT_EQ(p.CombinedPosition(), c.Expected) << c.Phases.size();
        EXPECT_EQ(p.Depth(), static_cast<int>(c.Phases.size()));
    }
}

TEST(PhasedProgress, EndPhaseNeverRemovesTheOuterEntry) {
    TRecorder p;
    p.BeginPhase(0, 1);
    p.EndPhase();
    p.EndPhase();
    EXPECT_EQ(p.Depth(), 0);
    p.StepIt();
    EXPECT_EQ(p.Positions.back(), 10000);
}

TEST(PhasedProgress, BarShowsAndRepaintsEveryStep) {
    QProgressBar bar;
    bar.resize(200, 20);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    TPaintCounter counter;
    bar.installEventFilter(&counter);
    TSTDPhasedProgress p(&bar);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 10000);
    // Steps far below a pixel, which the bar alone would not repaint for.
    p.BeginPhase(0, 9999);
    const int before = counter.Paints;
    for (int i = 0; i < 3; ++i) p.StepIt();
    // Painted at each step without the event loop running.
    EXPECT_GE(counter.Paints - before, 3);
    EXPECT_EQ(bar.value(), 3);
}
