/*
 * Keeps one entry for each nested phase in three parallel vectors and folds them, outermost first,
 * into one position. BeginPhase and EndPhase only change the entries. StepIt and UpdatePosition
 * hand the result to the subclass's SetPosition.
 */
#include "framework/UPhasedProgress.h"

#include <QProgressBar>

#include <algorithm>
#include <cstdint>

namespace pemtrix {

TPhasedProgress::TPhasedProgress() = default;

void TPhasedProgress::BeginPhase(int Min, int Max) {
    FMin.push_back(Min);
    FMax.push_back(std::max(Max, Min));
    FCurrent.push_back(Min);
}

void TPhasedProgress::EndPhase() {
    if (Depth() == 0) return;
    FMin.pop_back();
    FMax.pop_back();
    FCurrent.pop_back();
}

void TPhasedProgress::StepIt() {
    ++FCurrent.back();
    UpdatePosition();
}

int TPhasedProgress::CombinedPosition() const {
    // 64 bits: a phase may span more steps than a product with the share fits into 32 bits.
    int64_t share = Scale, total = 0;
    for (size_t i = 0; i < FMin.size(); ++i) {
        // Both ends count as steps, so the span is at least 1. Phase 0..3 at 1 holding phase 1..2
        // at 2 gives 2500 + 1250 = 3750.
        const int64_t span = int64_t(FMax[i]) - FMin[i] + 1;
        const int64_t done = std::clamp<int64_t>(int64_t(FCurrent[i]) - FMin[i], 0, span);
        const int64_t part = share * done / span;
        // A difference of two rounded-down products, so a step's share ends exactly where the next
        // begins.
        share = share * (done + 1) / span - part;
        total += part;
    }
    return static_cast<int>(total);
}

void TPhasedProgress::UpdatePosition() {
    SetPosition(CombinedPosition());
}

TSTDPhasedProgress::TSTDPhasedProgress(QProgressBar* Bar) : FBar(Bar) {
    SetRange(0, Scale, 0);
}

void TSTDPhasedProgress::SetPosition(int Value) {
    if (!FBar) return;
    FBar->setValue(Value);
    FBar->repaint();
}

void TSTDPhasedProgress::SetRange(int Min, int Max, int Position) {
    if (!FBar) return;
    FBar->setRange(Min, Max);
    FBar->setValue(Position);
    FBar->repaint();
}

} // namespace pemtrix
