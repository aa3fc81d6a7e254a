/*
 * Keeps guides in fixed slots where the coordinate that is not 0 gives the direction, so a guide
 * at position 0 cannot be stored. Hit test, snapping and drawing check both coordinates and pass
 * over a slot that has both set. FEnabled governs hits and snapping, FVisible only drawing. The
 * positions are streamed apart from the declared properties, by ReadPos and WritePos, which must
 * keep to the same layout.
 */
#include "document/UGuide.h"

#include "document/UGrid.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/ComponentStream.h"

#include <algorithm>
#include <cstdlib>

namespace pemtrix {

void TGuide::DeclareProperties(TPropertyBuilder<TGuide>& p) {
    p.Bool("Visible", &TGuide::Visible, &TGuide::SetVisible);
    p.Bool("Enabled", &TGuide::Enabled, &TGuide::SetEnabled);
    // No setter, because the number of slots is fixed.
    p.Int("Count", &TGuide::GetCount, nullptr);
}

void TGuide::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TGuide*>(Dest)) {
        d->FSlots = FSlots;
        d->FVisible = FVisible;
        d->FEnabled = FEnabled;
        return;
    }
    TPersistent::AssignTo(Dest);
}

TPoint TGuide::GetPos(int Index) const {
    if (Index < 0 || Index >= SlotCount)
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FSlots[size_t(Index)];
}

void TGuide::SetPos(int Index, const TPoint& P) {
    if (Index < 0 || Index >= SlotCount)
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    FSlots[size_t(Index)] = P;
}

int TGuide::FindFreeSlot() const {
    for (int i = 0; i < SlotCount; ++i)
        if (FSlots[size_t(i)] == TPoint{0, 0}) return i;
    return -1;
}

bool TGuide::IsEmpty() const {
    for (const TPoint& p : FSlots)
        if (!(p == TPoint{0, 0})) return false;
    return true;
}

bool TGuide::IsGuideInRect(const TPoint& Slot, const TRect& R) {
    // A slot with both coordinates set fails for every R, so ClipToRect frees it. Both edges of R
    // count as inside.
    if (Slot.X != 0) return Slot.Y == 0 && R.Left <= Slot.X && Slot.X <= R.Right;
    return R.Top <= Slot.Y && Slot.Y <= R.Bottom;
}

void TGuide::ClipToRect(const TRect& R) {
    // A free slot is tested as a horizontal guide at 0, but pass or fail it stays (0, 0).
    for (TPoint& p : FSlots)
        if (!IsGuideInRect(p, R)) p = {0, 0};
    if (FEnabled && IsEmpty()) FEnabled = false;
}

namespace {

int64_t Distance(int A, int B) {
    // Widened first, since the difference of two ints can exceed the int range.
    return std::llabs(int64_t(A) - int64_t(B));
}

} // namespace

int TGuide::HitTest(int X, int Y, int Tolerance) const {
    if (!FEnabled) return -1;
    for (int i = 0; i < SlotCount; ++i) {
        const TPoint& p = FSlots[size_t(i)];
        // The first match wins, not the nearest: with guides at 100 and then 103, a hit at 103
        // with tolerance 5 returns the slot of 100.
        if (p.X != 0 && p.Y == 0 && Distance(p.X, X) <= Tolerance) return i;
        if (p.X == 0 && p.Y != 0 && Distance(p.Y, Y) <= Tolerance) return i;
    }
    return -1;
}

TPoint TGuide::GetSnapOffset(const TPoint& P, int Tolerance) const {
    // Starting from the largest int lets a guide in reach replace it. For P.X = 100 and tolerance
    // 5, guides at 97 and 102 give -3, then 2, and 2 is kept.
    int64_t dx = NoSnapOffset, dy = NoSnapOffset;
    if (!FEnabled) return {NoSnapOffset, NoSnapOffset};
    for (const TPoint& g : FSlots) {
        if (g.X != 0 && g.Y == 0 && Distance(g.X, P.X) <= Tolerance) {
            const int64_t c = int64_t(g.X) - P.X;
            if (std::llabs(c) < std::llabs(dx)) dx = c;
        } else if (g.X == 0 && g.Y != 0 && Distance(g.Y, P.Y) <= Tolerance) {
            const int64_t c = int64_t(g.Y) - P.Y;
            if (std::llabs(c) < std::llabs(dy)) dy = c;
        }
    }
    // A move onto a guide always fits an int; only NoSnapOffset stands for "none".
    return {int(dx), int(dy)};
}

void TGuide::Draw(TCanvas* Canvas, const TRect& R) const {
    if (!FVisible) return;
    for (const TPoint& g : FSlots) {
        if (g.X != 0 && g.Y == 0) {
            Canvas->MoveTo(g.X, R.Top);
            Canvas->LineTo(g.X, R.Bottom);
        } else if (g.X == 0 && g.Y != 0) {
            Canvas->MoveTo(R.Left, g.Y);
            Canvas->LineTo(R.Right, g.Y);
        }
    }
}

void TGuide::DefineProperties(TFiler* Filer) {
    TPersistent::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "Pos", [this](TStream* S) { ReadPos(S); }, [this](TStream* S) { WritePos(S); }, true);
}

namespace {

int32_t ReadInt32(TStream* S) {
    uint8_t b[4];
    S->ReadBuffer(b, 4);
    // Least significant byte first on any machine. The bytes are widened to unsigned before the
    // shift, so a set top bit does not overflow a signed int.
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void WriteInt32(TStream* S, int32_t V) {
    const uint32_t u = uint32_t(V);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    S->WriteBuffer(b, 4);
}

} // namespace

void TGuide::ReadPos(TStream* S) {
    // The count comes from the file: at most the ten read, none when negative, and no more pairs
    // than the data holds.
    int32_t n = ReadInt32(S);
    n = std::max(0, std::min<int32_t>(n, SlotCount));
    // A pair takes 8 bytes: a count of 10 with 40 bytes left reads 5 pairs.
    n = int32_t(std::min<int64_t>(n, (S->Size() - S->Position()) / 8));
    // Filled aside and stored at the end, so a read that raises leaves the old guides in place,
    // and slots the data does not cover become free.
    std::array<TPoint, SlotCount> read{};
    for (int32_t i = 0; i < n; ++i) {
        read[size_t(i)].X = ReadInt32(S);
        read[size_t(i)].Y = ReadInt32(S);
    }
    FSlots = read;
}

void TGuide::WritePos(TStream* S) {
    // Free slots are written too, which keeps each guide at its index after loading; the data is 4
    // + 10 * 8 = 84 bytes.
    WriteInt32(S, SlotCount);
    for (const TPoint& p : FSlots) {
        WriteInt32(S, p.X);
        WriteInt32(S, p.Y);
    }
}

} // namespace pemtrix
