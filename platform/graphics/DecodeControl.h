// Limits on the picture decoding of one thread, set by whoever runs the decodes there: a lower
// pixel limit (pictures beyond it are refused from their headers) and a cancel flag that another
// thread may raise (the decoders check it between batches of rows and fail).
#pragma once
#include <atomic>
#include <cstdint>

namespace pemtrix {

// While it lives, the calling thread's pixel limit is at most Pixels (ImagePixelLimit() answers
// the lower of this and the process-wide limit).
class TScopedPixelLimit {
public:
    explicit TScopedPixelLimit(int64_t Pixels);
    ~TScopedPixelLimit();
    TScopedPixelLimit(const TScopedPixelLimit&) = delete;
    TScopedPixelLimit& operator=(const TScopedPixelLimit&) = delete;

private:
    int64_t FSaved;
};
// The calling thread's own limit; 0 when none is set.
int64_t ThreadPixelLimit();

// While it lives, decodes on the calling thread are cancelled once *Flag is true.
class TScopedDecodeCancel {
public:
    explicit TScopedDecodeCancel(const std::atomic<bool>* Flag);
    ~TScopedDecodeCancel();
    TScopedDecodeCancel(const TScopedDecodeCancel&) = delete;
    TScopedDecodeCancel& operator=(const TScopedDecodeCancel&) = delete;

private:
    const std::atomic<bool>* FSaved;
};
// The calling thread's decodes are to stop.
bool DecodeCancelled();
// The message of the failure a cancelled decode raises.
extern const char* const kDecodeCancelledMessage;

} // namespace pemtrix
