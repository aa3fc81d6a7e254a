/*
 * Samples pictures by nearest pixel and keeps scaled-down ones for reuse. ScaledSource searches
 * the list under the lock, runs Make unlocked on a miss, then puts the result in front and cuts
 * off the least recently used end. Kept and returned images share their pixels, so a hit copies
 * none.
 */
#include "platform/graphics/ScaledSources.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>

namespace pemtrix::canvas_internal {

namespace {

constexpr size_t kMaxEntries = 256;
constexpr qint64 kMaxBytes = 64ll * 1024 * 1024;

struct TEntry {
    TScaledSourceKey Key;
    QImage Image;
};

std::mutex& Lock() {
    static std::mutex M;
    return M;
}

// Most recently used first.
std::list<TEntry>& Entries() {
    static std::list<TEntry> E;
    return E;
}

} // namespace

QImage NearestSample(const QImage& Source, QRect Part, QSize Size) {
    QImage Out(Size, Source.format());
    // An empty Size ends here, before anything is divided by its width or height.
    if (Out.isNull()) return Out;
    if (Source.colorCount() > 0) Out.setColorTable(Source.colorTable());
    const size_t Bytes = size_t(Source.depth() / 8);
    // Byte offsets of the source columns, worked out once for all rows. Taking pixel centres in
    // integers, a width of 8 shrunk to 4 reads columns 1, 3, 5 and 7.
    std::vector<size_t> MapX(size_t(Size.width()));
    for (int x = 0; x < Size.width(); ++x)
        MapX[size_t(x)] =
            Bytes * size_t(Part.left() + std::clamp<int64_t>((2 * int64_t(x) + 1) * Part.width() /
                                                                 (2 * int64_t(Size.width())),
                                                             0, Part.width() - 1));
    for (int y = 0; y < Size.height(); ++y) {
        const int sy =
            Part.top() +
            int(std::clamp<int64_t>((2 * int64_t(y) + 1) * Part.height() / (2 * int64_t(Size.height())), 0,
                                    Part.height() - 1));
        const uchar* From = Source.constScanLine(sy);
        uchar* To = Out.scanLine(y);
        switch (Bytes) {
        case 4:
            for (int x = 0; x < Size.width(); ++x)
                reinterpret_cast<uint32_t*>(To)[x] =
                    *reinterpret_cast<const uint32_t*>(From + MapX[size_t(x)]);
            break;
        case 3:
            for (int x = 0; x < Size.width(); ++x, To += 3) std::memcpy(To, From + MapX[size_t(x)], 3);
            break;
        default:
            for (int x = 0; x < Size.width(); ++x, To += Bytes)
                std::memcpy(To, From + MapX[size_t(x)], Bytes);
            break;
        }
    }
    return Out;
}

QImage ScaledSource(const TScaledSourceKey& Key, const std::function<QImage()>& Make) {
    const bool Smaller =
        qint64(Key.Size.width()) * Key.Size.height() < qint64(Key.Part.width()) * Key.Part.height();
    // Areas are compared, not sides: 200 x 50 made from 100 x 100 is not smaller and bypasses the
    // list.
    if (!Smaller) return Make();
    {
        std::lock_guard<std::mutex> G(Lock());
        auto& E = Entries();
        for (auto it = E.begin(); it != E.end(); ++it)
            if (it->Key == Key) {
                E.splice(E.begin(), E, it);
                return E.front().Image;
            }
    }
    // Scaling runs without the lock so that other threads can go on. Two threads missing the same
    // key both make the picture and both add it; the older entry simply ages out.
    QImage Made = Make();
    // A picture over the byte limit by itself would push out every entry, its own included.
    if (Made.isNull() || Made.sizeInBytes() > kMaxBytes) return Made;
    std::lock_guard<std::mutex> G(Lock());
    auto& E = Entries();
    E.push_front({Key, Made});
    qint64 Bytes = 0;
    size_t Kept = 0;
    for (auto it = E.begin(); it != E.end();) {
        // Dropped entries still count, so everything older than the first one over the limit goes
        // too: 30, 30, 10 and 2 megabytes keep only the first two.
        Bytes += it->Image.sizeInBytes();
        const bool Keep = Kept < kMaxEntries && Bytes <= kMaxBytes;
        if (Keep) ++Kept;
        it = Keep ? std::next(it) : E.erase(it);
    }
    return Made;
}

void ForgetScaledSources() {
    std::lock_guard<std::mutex> G(Lock());
    Entries().clear();
}

} // namespace pemtrix::canvas_internal
