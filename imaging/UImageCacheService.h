// The thumbnail service of the start-up data module: the user's thumbnail cache, the lookup that
// every image browser asks for thumbnails (a folder's "Preview.ic", then the user cache, then a
// thumbnail made from the file and stored), the reset of the cache and its size limit from the
// settings.
//
// Lookups come from the browsers' loader threads and from the user-interface thread: one mutex
// guards every use of the cache, and the thumbnail is made outside it (when two threads make the
// same one, the later store wins). A commit writes the whole file: stores are committed on the first
// idle pass a few seconds after the first of them (so that new entries, which are held in memory
// until then, stay few while a folder is browsed), when the limit is applied, and when the service
// ends.
#pragma once
#include "imaging/UImageCacheStorage.h"
#include "platform/formats/Graphic.h"
#include "platform/graphics/Color.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace pemtrix {

class TGlobalNotify;
class TObject;

// Fits the source's rectangle into MaxWidth x MaxHeight keeping its aspect, renders it at that
// size over white with the transparent colour and fast JPEG decoding into a JPEG image, and gives
// that to Dest. Raises when the source cannot be drawn (an empty source included).
void MakeJpegThumbnail(TPicture* Source, TPicture* Dest, int MaxWidth, int MaxHeight,
                       TColor TransparentColor);

// The largest picture (full size, in pixels) a thumbnail is made of: larger ones are refused from
// their headers, before their pixels are decoded.
constexpr int64_t kThumbnailPixelBudget = int64_t(64) << 20;
// The box thumbnails are fitted into.
constexpr int kThumbnailSize = 200;

class TImageCacheService {
public:
    // Stores are committed on the first idle pass this long after the first of them.
    static constexpr std::chrono::milliseconds kCommitDelay{3000};

    TImageCacheService();
    // Commits and closes the cache.
    ~TImageCacheService();

    // Opens the user cache read-write at FileName ("\" or "/" between elements, as the expansion of
    // "$(ImageCacheFile)" gives it), creating it (and its folder) when missing. A
    // file that does not open as a cache is moved aside as FileName + ".damaged" and a new one is
    // made. Never raises: when no cache can be had (another process holds it), thumbnails are
    // made and not kept.
    void Open(const std::string& FileName);
    // The thumbnail of an image file into Picture (emptied first). Raises when the image cannot be
    // read or drawn; errors of "Preview.ic" and of storing are ignored, and a damaged entry of the
    // user cache is deleted and the thumbnail made again.
    void LoadCachedThumbnail(const std::string& FileName, TPicture* Picture);
    // Closes the cache, deletes its file and opens a new empty one on the same path, with the
    // limit of the settings applied.
    void ResetImageCache();
    // The limit from the settings: "CacheLimit" MiB (0: unlimited) while "CacheEnabl" is set,
    // else 0 (nothing is stored and the file is emptied); applying it trims and commits.
    void ApplyCacheLimit();
    // Commits when the first uncommitted store is at least kCommitDelay old; the service's own idle
    // handler calls it.
    void CommitIfDue();
    // Commits at once.
    void Commit();
    void SetCommitDelay(std::chrono::milliseconds Delay) { FCommitDelay = Delay; }

    const std::string& FileName() const { return FFileName; }
    // The limit in force (MiB); whether a cache file is open.
    int Limit();
    bool IsOpen();

private:
    void OpenLocked();
    void Idle(TObject* Sender);

    std::mutex FMutex;
    TImageCacheStorage FCache;
    std::string FFileName;
    bool FPending = false;
    std::chrono::steady_clock::time_point FPendingSince;
    std::chrono::milliseconds FCommitDelay = kCommitDelay;
    std::unique_ptr<TGlobalNotify> FIdle;
};

} // namespace pemtrix
