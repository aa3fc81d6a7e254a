/*
 * Holds a pixel limit and a cancel flag for each thread; the scoped objects set them and put the
 * earlier values back on destruction, so nested scopes must end in reverse order on their own
 * thread.
 */
#include "platform/graphics/DecodeControl.h"

namespace pemtrix {

namespace {
thread_local int64_t tPixelLimit = 0;
thread_local const std::atomic<bool>* tCancel = nullptr;
} // namespace

const char* const kDecodeCancelledMessage = "decoding cancelled";

TScopedPixelLimit::TScopedPixelLimit(int64_t Pixels) : FSaved(tPixelLimit) {
    if (Pixels < 1) Pixels = 1;
    // A nested scope can only tighten the limit: 100 inside 50 stays 50.
    tPixelLimit = tPixelLimit > 0 && tPixelLimit < Pixels ? tPixelLimit : Pixels;
}

TScopedPixelLimit::~TScopedPixelLimit() {
    tPixelLimit = FSaved;
}

int64_t ThreadPixelLimit() {
    return tPixelLimit;
}

TScopedDecodeCancel::TScopedDecodeCancel(const std::atomic<bool>* Flag) : FSaved(tCancel) {
    tCancel = Flag;
}

TScopedDecodeCancel::~TScopedDecodeCancel() {
    tCancel = FSaved;
}

bool DecodeCancelled() {
    return tCancel && tCancel->load(std::memory_order_relaxed);
}

} // namespace pemtrix
