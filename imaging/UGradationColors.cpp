/*
 * Keeps the colour list and repeat count of a gradient and announces real changes through
 * Changed(); setting an equal value stays silent. Reversal, assignment and stream reading run the
 * same setters inside InUpdate, so listeners see one grouped change. In these bulk steps the count
 * has to be set before the colours, because SetColor rejects an index outside the list. Painting
 * code takes the repeated list from GetColorArray, while DefineProperties connects the list to its
 * binary stream form.
 */
#include "imaging/UGradationColors.h"

#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"

#include <algorithm>
#include <string>

namespace pemtrix {

TGradationColors::TGradationColors() : TChangeSupport(this), fColors{0xFFFFFF, 0} {}

TGradationColors::~TGradationColors() = default;

void TGradationColors::SetCount(int n) {
    if (n < 0 || n == GetCount()) return;
    // Thrown before the resize, so the old list survives. A negative count is ignored instead.
    if (n > kMaxGradColors) throw ERangeError("Too many gradient colours: " + std::to_string(n));
    // Growing appends black entries; shrinking drops colours from the end.
    fColors.resize(size_t(n), 0);
    Changed();
}

TColor TGradationColors::GetColor(int i) const {
    if (i < 0 || i >= GetCount()) throw ERangeError("Range check error");
    return fColors[size_t(i)];
}

void TGradationColors::SetColor(int i, TColor c) {
    if (i < 0 || i >= GetCount()) throw ERangeError("Range check error");
    if (fColors[size_t(i)] == c) return;
    fColors[size_t(i)] = c;
    Changed();
}

void TGradationColors::SetRepeatCount(int v) {
    // Only the upper end is limited: zero and negative counts are stored and make GetColorArray
    // return an empty array.
    v = std::min(v, kMaxGradRepeatCount);
    if (v == fRepeatCount) return;
    fRepeatCount = v;
    Changed();
}

void TGradationColors::Reverse() {
    InUpdate([&] {
        const int n = GetCount();
        for (int k = 0; k < n / 2; ++k) {
            // Both colours are copied before the first write overwrites one of them. With five
            // colours, 0 and 4 then 1 and 3 are swapped, and 2 stays.
            const TColor a = fColors[size_t(k)], b = fColors[size_t(n - 1 - k)];
            SetColor(k, b);
            SetColor(n - 1 - k, a);
        }
    });
}

std::vector<TColor> TGradationColors::GetColorArray() const {
    std::vector<TColor> out;
    const int n = GetCount();
    if (n <= 0 || fRepeatCount < 1) return out;
    // With 300,000 colours and a repeat count of 5, 1,048,576 / 300,000 allows 3 repeats, so the
    // result has 900,000 entries.
    const int64_t repeats = std::min<int64_t>(fRepeatCount, std::max(1, kMaxGradColors / n));
    const int64_t total = int64_t(n) * repeats;
    out.reserve(size_t(total));
    for (int64_t j = 0; j < total; ++j) out.push_back(fColors[size_t(j % n)]);
    return out;
}

bool TGradationColors::IsDefault() const {
    // The repeat count is left out because it is streamed as a property with its own default.
    return fColors.size() == 2 && fColors[0] == 0xFFFFFF && fColors[1] == 0;
}

void TGradationColors::AssignTo(TPersistent* dest) {
    auto* d = dynamic_cast<TGradationColors*>(dest);
    if (!d) {
        TPersistent::AssignTo(dest);
        return;
    }
    d->InUpdate([&] {
        d->SetRepeatCount(fRepeatCount);
        d->SetCount(GetCount());
        for (int i = GetCount() - 1; i >= 0; --i) d->SetColor(i, fColors[size_t(i)]);
    });
}

void TGradationColors::DefineProperties(TFiler* filer) {
    filer->DefineBinaryProperty(
        "Colors", [this](TStream* s) { ReadColors(s); }, [this](TStream* s) { WriteColors(s); },
        !IsDefault());
}

void TGradationColors::ReadColors(TStream* stream) {
    int32_t n = 0;
    stream->ReadBuffer(&n, 4);
    // The count must be sane and its colours must be there before anything changes.
    if (n < 0 || n > kMaxGradColors || int64_t(n) * 4 > stream->Size() - stream->Position())
        throw EReadError("Invalid gradient colour count: " + std::to_string(n));
    // The colours go into a local buffer first, so a failed read leaves the list as it was and
    // notifies nobody.
    std::vector<int32_t> colors(static_cast<size_t>(n));
    if (n > 0) stream->ReadBuffer(colors.data(), int64_t(n) * 4);
    InUpdate([&] {
        SetCount(n);
        for (int i = 0; i < n; ++i) SetColor(i, TColor(colors[size_t(i)]));
    });
}

void TGradationColors::WriteColors(TStream* stream) {
    const int32_t n = GetCount();
    stream->WriteBuffer(&n, 4);
    for (TColor c : fColors) {
        const int32_t v = int32_t(c);
        stream->WriteBuffer(&v, 4);
    }
}

} // namespace pemtrix
