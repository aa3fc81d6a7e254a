// The colour list of a gradient: colours, a repeat count and a change broadcaster. Streams as the
// nested properties "RepeatCount" and the binary "Colors" (Int32 count, then Int32 colours).
#pragma once

#include "framework/UNotify.h"
#include "imaging/UChangeSupport.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Color.h"
#include "platform/streaming/Persistent.h"
#include "platform/streaming/TypInfo.h"

#include <memory>
#include <vector>

namespace pemtrix {

class TStream;

// An index outside a list's range.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// The largest repeat count kept: a gradient ramp has 1024 steps, so more repeats cannot show.
constexpr int kMaxGradRepeatCount = 1024;
// The most colours a list holds and a colour array has.
constexpr int kMaxGradColors = 1 << 20;

class TGradationColors : public TPersistent, public TChangeSupport {
    PEMTRIX_CLASS(TGradationColors, TPersistent)
public:
    TGradationColors(); // white, then black
    ~TGradationColors() override;

    int GetCount() const { return int(fColors.size()); }
    void SetCount(int n);
    TColor GetColor(int i) const;
    void SetColor(int i, TColor c);
    int RepeatCount() const { return fRepeatCount; }
    // Values above kMaxGradRepeatCount (a stream may hold any) are taken as kMaxGradRepeatCount.
    void SetRepeatCount(int v);
    // Colour k swapped with colour Count-1-k, in one change.
    void Reverse();
    // Count x RepeatCount colours, entry j = colour (j mod Count); empty for no colours or a repeat
    // count below 1. A long list repeats only as often as kMaxGradColors entries allow (at least
    // once), so painting never fails on what a document holds.
    std::vector<TColor> GetColorArray() const;
    bool IsDefault() const;

    void DefineProperties(TFiler* filer) override;
    void ReadColors(TStream* stream);
    void WriteColors(TStream* stream);

protected:
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TGradationColors>& p) {
        p.Int("RepeatCount", &TGradationColors::RepeatCount, &TGradationColors::SetRepeatCount).Default(1);
    }

    std::vector<TColor> fColors;
    int fRepeatCount = 1;
};

} // namespace pemtrix
