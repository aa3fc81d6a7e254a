/*
 * Turns an image path into a small JPEG picture, decoding the image only when no cache holds a
 * usable one. A store merely marks the cache as pending, and the idle handler writes it to disk
 * later through CommitIfDue. Until Open has succeeded, lookups still work but nothing is kept.
 * Cache errors during a lookup cost a decode and not the thumbnail, while errors from decoding the
 * image reach the caller.
 */
#include "imaging/UImageCacheService.h"

#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "framework/UCoordUtil.h"
#include "framework/UDataLocator.h"
#include "framework/UNotify.h"
#include "framework/USupportUtil.h"
#include "imaging/UGraphicsUtil.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/DecodeControl.h"
#include "platform/storage/CompoundFileError.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace pemtrix {

namespace {

bool IsRegularFile(const std::string& Path) {
    struct stat St;
    return ::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

} // namespace

void MakeJpegThumbnail(TPicture* Source, TPicture* Dest, int MaxWidth, int MaxHeight,
                       TColor TransparentColor) {
    const int W = Source->Width(), H = Source->Height();
    if (W <= 0 || H <= 0) throw EInvalidGraphic("サムネイルを作る画像がありません");
    const TRect Fit = ScaleRectToFit(TRect{0, 0, W, H}, MaxWidth, MaxHeight);
    TJPEGImage Jpeg;
    // A very flat image can round to no height at all: 10000 x 10 fitted into 200 x 200 is 200 x
    // 0.2. At least one pixel is kept each way.
    RenderPictureToJPEG(Source, &Jpeg, std::max(1, RectWidth(Fit)), std::max(1, RectHeight(Fit)),
                        TransparentColor, clWhite, true);
    Dest->Assign(&Jpeg);
}

TImageCacheService::TImageCacheService() : FIdle(std::make_unique<TGlobalNotify>()) {
    FIdle->OnIdle = [this](TObject* Sender) { Idle(Sender); };
}

TImageCacheService::~TImageCacheService() {
    // The idle handler captures this, so it goes first; an idle pass must not reach a service
    // whose cache is closing.
    FIdle.reset();
    std::lock_guard<std::mutex> Lock(FMutex);
    try {
        FCache.Close();
    } catch (const std::exception&) {
    }
}

void TImageCacheService::Open(const std::string& FileName) {
    std::lock_guard<std::mutex> Lock(FMutex);
    FFileName = DataPathToNative(FileName);
    OpenLocked();
}

// The caller holds FMutex. It is not recursive, so locking it again here would deadlock.
void TImageCacheService::OpenLocked() {
    std::error_code Ec;
    const std::filesystem::path Folder = std::filesystem::path(FFileName).parent_path();
    if (!Folder.empty()) std::filesystem::create_directories(Folder, Ec);
    try {
        FCache.Open(FFileName, false);
        return;
    } catch (const EOleSysError& E) {
        // A file that another process holds is left alone; only a file that does not read as a
        // cache is moved aside.
        if (E.ErrorCode() == STG_E_SHAREVIOLATION || E.ErrorCode() == STG_E_LOCKVIOLATION) return;
        if (!IsRegularFile(FFileName)) return;
    }
    const std::string Aside = FFileName + ".damaged";
    // The rename frees the path, so the second Open creates a new file. An earlier ".damaged" file
    // is replaced, so one at most is kept.
    if (std::rename(FFileName.c_str(), Aside.c_str()) != 0) return;
    try {
        FCache.Open(FFileName, false);
    } catch (const EOleSysError&) {
    }
}

void TImageCacheService::LoadCachedThumbnail(const std::string& FileName, TPicture* Picture) {
    Picture->Assign(nullptr);
    const std::filesystem::path Path(FileName);

    // A folder's own "Preview.ic" is taken as it stands, whatever the image's time.
    const std::string Preview = (Path.parent_path() / "Preview.ic").string();
    if (IsRegularFile(Preview)) {
        try {
            TImageCacheStorage Folder;
            Folder.Open(Preview, true);
            TImageCacheItem Item;
            Folder.LoadItem(Path.filename().string(), &Item);
            if (!IsPictureEmpty(Item.Picture())) {
                Picture->Assign(Item.Picture());
                return;
            }
        } catch (const std::exception&) {
        }
    }

    {
        std::lock_guard<std::mutex> Lock(FMutex);
        if (FCache.IsOpen()) {
            TImageCacheItem Item;
            try {
                FCache.LoadItem(FileName, &Item);
            } catch (const std::exception&) {
                // The damaged entry is gone; the thumbnail is made again below.
            }
            // A missing entry leaves the new Item's picture empty, which IsUpToDate rejects, so a
            // miss and a stale entry both go on to the decode below.
            if (Item.IsUpToDate(FileName)) {
                Picture->Assign(Item.Picture());
                return;
            }
        }
    }

    // The file's size and time are taken before it is read: a file that changes meanwhile gets a
    // stale stamp, and its thumbnail is made again next time.
    TImageCacheItem Item;
    const bool Found = Item.InitFromFile(FileName);
    {
        TScopedPixelLimit Budget(kThumbnailPixelBudget);
        TPictureEx Source;
        Source.LoadFromFile(FileName);
        MakeJpegThumbnail(&Source, Picture, kThumbnailSize, kThumbnailSize, clNone);
    }
    // Without a stamp a later lookup could not check the entry, so the thumbnail is handed out but
    // not stored.
    if (!Found) return;
    Item.Picture()->Assign(Picture);
    std::lock_guard<std::mutex> Lock(FMutex);
    // The lock was free during the decode, so the cache may have been closed since the first
    // check.
    if (!FCache.IsOpen()) return;
    try {
        // Only the first uncommitted store sets the time, so steady browsing cannot put the commit
        // off: with stores at 0 s and 2 s and a delay of 3 s, it is due at 3 s.
        if (FCache.StoreItem(FileName, &Item) && !FPending) {
            FPending = true;
            FPendingSince = std::chrono::steady_clock::now();
        }
    } catch (const std::exception&) {
    }
}

void TImageCacheService::ResetImageCache() {
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        try {
            // The cache lets go of the file before it is deleted. Close drops its root even when
            // its commit fails, so the error does not matter here.
            FCache.Close();
        } catch (const std::exception&) {
        }
        FPending = false;
        if (!FFileName.empty()) std::remove(FFileName.c_str());
        OpenLocked();
    }
    // Called after the block above has released FMutex, because it takes the lock itself.
    ApplyCacheLimit();
}

void TImageCacheService::ApplyCacheLimit() {
    int Limit = 0;
    if (ReadSettingBool(kSettingCacheEnabled, kDefaultCacheEnabled)) {
        Limit = ReadSettingInt(kSettingCacheLimit, kDefaultCacheLimit);
        // A limit of 0 makes the storage refuse every store, so the setting's 0 for unlimited
        // becomes the largest int.
        if (Limit == 0) Limit = 0x7FFFFFFF;
    }
    std::lock_guard<std::mutex> Lock(FMutex);
    try {
        FCache.SetLimit(Limit);
        FPending = false;
    } catch (const std::exception&) {
    }
}

void TImageCacheService::CommitIfDue() {
    std::lock_guard<std::mutex> Lock(FMutex);
    if (!FPending || std::chrono::steady_clock::now() - FPendingSince < FCommitDelay) return;
    try {
        FCache.Commit();
        FPending = false;
    } catch (const std::exception&) {
        FPendingSince = std::chrono::steady_clock::now(); // tried again after the delay
    }
}

void TImageCacheService::Commit() {
    std::lock_guard<std::mutex> Lock(FMutex);
    // Unlike the idle commit, a failure here reaches the caller; FPending then stays as it was, so
    // an idle pass can still try again.
    FCache.Commit();
    FPending = false;
}

void TImageCacheService::Idle(TObject*) {
    CommitIfDue();
}

int TImageCacheService::Limit() {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FCache.Limit();
}

bool TImageCacheService::IsOpen() {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FCache.IsOpen();
}

} // namespace pemtrix
