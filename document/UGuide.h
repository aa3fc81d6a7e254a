// The guide lines of a sheet: ten slots, each a vertical guide at x (x not 0, y 0), a horizontal
// guide at y (x 0, y not 0) or unused (0, 0), with the flags for drawing and snapping. Streamed as
// Visible, Enabled and the binary property "Pos" (a 32-bit count, then x and y per slot).
#pragma once
#include "platform/base/Types.h"
#include "platform/streaming/Persistent.h"

#include <array>

namespace pemtrix {

class TCanvas;
class TStream;

class TGuide : public TPersistent {
    PEMTRIX_CLASS(TGuide, TPersistent)
public:
    static constexpr int SlotCount = 10;
    TGuide() = default;

    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    int GetCount() const { return SlotCount; }
    // Slot Index; EListError outside 0..9.
    TPoint GetPos(int Index) const;
    void SetPos(int Index, const TPoint& P);

    // The first unused slot, -1 when all are used.
    int FindFreeSlot() const;
    bool IsEmpty() const;
    // Whether the guide of a slot lies within R (an unused slot counts as a horizontal one at 0).
    static bool IsGuideInRect(const TPoint& Slot, const TRect& R);
    // Frees every slot whose guide lies outside R; snapping goes off when no guide is left.
    void ClipToRect(const TRect& R);
    // The first slot whose guide lies within Tolerance of (X, Y); -1 when none or disabled.
    int HitTest(int X, int Y, int Tolerance) const;
    // Per axis the smallest move onto a guide within Tolerance (the earlier slot on a tie), or
    // NoSnapOffset.
    TPoint GetSnapOffset(const TPoint& P, int Tolerance) const;
    // Each guide from edge to edge of R with the canvas's pen; nothing when invisible.
    void Draw(TCanvas* Canvas, const TRect& R) const;

    void DefineProperties(TFiler* Filer) override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TGuide>& p);
    void ReadPos(TStream* S);
    void WritePos(TStream* S);

    bool FVisible = false;
    bool FEnabled = false;
    std::array<TPoint, SlotCount> FSlots{};
};

} // namespace pemtrix
