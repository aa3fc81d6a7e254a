// Nested phases of one job combined into one progress position on a scale of 0 to 10000: each
// phase divides the share of the current step of the phase around it.
#pragma once
#include "platform/base/Object.h"

#include <QPointer>

#include <vector>

class QProgressBar;

namespace pemtrix {

class TPhasedProgress : public TObject {
public:
    // Depth 0 with the entry (0, 0, 0). The range (0, 10000, 0) is set by the subclass, whose
    // SetRange a base constructor cannot reach.
    TPhasedProgress();
    ~TPhasedProgress() override = default;

    virtual void SetPosition(int Value) = 0;
    virtual void SetRange(int Min, int Max, int Position) = 0;
    // A new innermost phase (Min, max(Max, Min)) at its first step Min.
    virtual void BeginPhase(int Min, int Max);
    // Closes the innermost phase; the outermost entry stays.
    virtual void EndPhase();
    // The innermost phase one step on, then the position shown.
    void StepIt();
    // The combined position of every level, handed to SetPosition.
    void UpdatePosition();
    // The combined position without showing it.
    int CombinedPosition() const;

    int Depth() const { return static_cast<int>(FMin.size()) - 1; }
    int PhaseMin(int Level) const { return FMin.at(static_cast<size_t>(Level)); }
    int PhaseMax(int Level) const { return FMax.at(static_cast<size_t>(Level)); }
    int PhaseCurrent(int Level) const { return FCurrent.at(static_cast<size_t>(Level)); }

    static constexpr int Scale = 10000;

private:
    std::vector<int> FMin{0}, FMax{0}, FCurrent{0};
};

// Shows the position on a progress bar, which repaints at once at every change so that a job
// that keeps the event loop waiting still shows its progress.
class TSTDPhasedProgress : public TPhasedProgress {
public:
    explicit TSTDPhasedProgress(QProgressBar* Bar);
    void SetPosition(int Value) override;
    void SetRange(int Min, int Max, int Position) override;
    QProgressBar* Bar() const { return FBar.data(); }

private:
    QPointer<QProgressBar> FBar;
};

} // namespace pemtrix
