#include "platform/graphics/ScaledSources.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

namespace pemtrix::canvas_internal {

namespace {

constexpr size_t kMaxEntries = 8;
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

QImage NearestSample(const QImage& Source, QSize Size) {
    QImage Out(Size, QImage::Format_RGB32);
    std::vector<int> MapX(size_t(Size.width()));
    for (int x = 0; x < Size.width(); ++x)
        MapX[size_t(x)] = int(std::clamp<int64_t>(
            (2 * int64_t(x) + 1) * Source.width() / (2 * int64_t(Size.width())), 0, Source.width() - 1));
    for (int y = 0; y < Size.height(); ++y) {
        const int sy = int(std::clamp<int64_t>(
            (2 * int64_t(y) + 1) * Source.height() / (2 * int64_t(Size.height())), 0, Source.height() - 1));
        const QRgb* From = reinterpret_cast<const QRgb*>(Source.constScanLine(sy));
        QRgb* To = reinterpret_cast<QRgb*>(Out.scanLine(y));
        for (int x = 0; x < Size.width(); ++x) To[x] = From[MapX[size_t(x)]];
    }
    return Out;
}

QImage ScaledSource(const TScaledSourceKey& Key, const std::function<QImage()>& Make) {
    const bool Smaller =
        qint64(Key.Size.width()) * Key.Size.height() < qint64(Key.Part.width()) * Key.Part.height();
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
    QImage Made = Make();
    if (Made.isNull() || Made.sizeInBytes() > kMaxBytes) return Made;
    std::lock_guard<std::mutex> G(Lock());
    auto& E = Entries();
    E.push_front({Key, Made});
    qint64 Bytes = 0;
    for (auto it = E.begin(); it != E.end();) {
        Bytes += it->Image.sizeInBytes();
        const bool Keep = size_t(std::distance(E.begin(), it)) < kMaxEntries && Bytes <= kMaxBytes;
        it = Keep ? std::next(it) : E.erase(it);
    }
    return Made;
}

} // namespace pemtrix::canvas_internal
