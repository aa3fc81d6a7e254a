// Image packs: indexed providers of pictures. Image i has a rectangle and can be fetched into a
// picture or drawn. The family: the abstract pack, a pack with a most-recently-used cache of loaded
// pictures, packs with one image per file of a list (given, or built from a folder mask or a list
// file), and a pack whose count and images come from event handlers.
//
// Packs are called by the user-interface thread and by a thumbnail loader thread; the cache is not
// locked, so the caller keeps the two from touching one pack's cache at the same time.
#pragma once
#include "framework/UNotify.h"
#include "imaging/UPictureEX.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Types.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pemtrix {

PEMTRIX_EXCEPTION(EImagePack, Exception)

// Notifications of packs (the pack as sender).
constexpr TGUID NID_ImagePackChanged = MakeGUID("{FF0E0942-2D29-11D3-ACCC-00500463098A}");
constexpr TGUID NID_ImagePackChanging = MakeGUID("{A916FC40-6C6C-11D3-9551-00500463098A}");

// The picture that stands for an image that could not be made: a metafile showing
// "イメージ処理\r\nエラー" in red on white. One per process, made on first use (from any thread).
TPicture* ImagePackErrorPicture();

class TImagePack : public TComponent, public IBroadcaster {
    PEMTRIX_CLASS(TImagePack, TComponent)
public:
    explicit TImagePack(TComponent* AOwner);
    ~TImagePack() override;

    // IInterface and IBroadcaster: listeners connect to the pack itself; its owner frees it.
    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void Notify(TObject* Sender, const TGUID& ID) override;
    void Connect(IListener* Listener) override;
    void Disconnect(IListener* Listener) override;
    TBroadcaster* Broadcaster() const { return FBroadcaster.get(); }

    // Broadcasts the pack-changed notification, then fires OnChange.
    virtual void Changed();
    // Broadcasts the pack-changing notification (listeners drop pending loads).
    virtual void Changing();
    virtual int GetCount() = 0;
    // Raises EImagePack: counts are read-only.
    virtual void SetCount(int Count);
    virtual void GetImageRect(int Index, TRect& Rect) = 0;
    // Raises EImagePack: rectangles are read-only (and so are the four setters below).
    virtual void SetImageRect(int Index, const TRect& Rect);
    virtual int GetImageLeft(int Index);
    virtual void SetImageLeft(int Index, int Value);
    virtual int GetImageTop(int Index);
    virtual void SetImageTop(int Index, int Value);
    virtual int GetImageWidth(int Index);
    virtual void SetImageWidth(int Index, int Value);
    virtual int GetImageHeight(int Index);
    virtual void SetImageHeight(int Index, int Value);
    // Puts image Index into the picture.
    virtual void DoGetImage(TPicture* Picture, int Index) = 0;
    // The image rectangle moved to (X, Y), then DrawImage.
    virtual void DrawImageAt(TCanvas* Canvas, int X, int Y, int Index);
    // The image stretched into the rectangle.
    virtual void DrawImage(TCanvas* Canvas, const TRect& Rect, int Index);
    virtual bool IsInvalidIndex(int Index);

    // DoGetImage that never raises: on any error the picture gets the error picture and the
    // answer is false.
    bool GetImage(TPicture* Picture, int Index);
    int Count() { return GetCount(); }

    TNotifyEvent OnChange;

private:
    static void DeclareProperties(TPropertyBuilder<TImagePack>& p);
    std::unique_ptr<TBroadcaster> FBroadcaster;
};

class TCachedImagePack : public TImagePack {
    PEMTRIX_CLASS(TCachedImagePack, TImagePack)
public:
    explicit TCachedImagePack(TComponent* AOwner);
    ~TCachedImagePack() override;

    virtual void ClearCache();
    // The cached picture of the index, made (empty) when missing; it becomes the most recently used.
    virtual TPictureEx* GetCachedPicture(int Index);
    // Loads image Index into the picture.
    virtual void LoadImage(TPicture* Picture, int Index) = 0;
    // The cached picture of the index gets a copy of the picture.
    void SetCachedPicture(TPicture* Picture, int Index);
    void DoGetImage(TPicture* Picture, int Index) override;

    // The number of pictures kept; 0 keeps one, like 1 (the picture just handed out stays).
    uint16_t CacheLimit() const { return FCacheLimit; }
    void SetCacheLimit(uint16_t Value);
    // The indexes in the cache, least recently used first.
    std::vector<int> CachedIndexes() const;

private:
    static void DeclareProperties(TPropertyBuilder<TCachedImagePack>&) {}
    void TrimCache();
    std::vector<std::pair<int, std::unique_ptr<TPictureEx>>> FCache; // least recently used first
    uint16_t FCacheLimit = 1;
};

// Called before a file is loaded; a handler that fills the picture spares the loading.
using TOnFileLoadEvent = std::function<void(TObject* Sender, const std::string& FileName, TPicture* Picture)>;

class TFileImagePackBase : public TCachedImagePack {
    PEMTRIX_CLASS(TFileImagePackBase, TCachedImagePack)
public:
    explicit TFileImagePackBase(TComponent* AOwner);
    ~TFileImagePackBase() override;

    int GetCount() override;
    // (0, 0, width, height) of the image as GetImage fetches it; empty for an invalid index.
    void GetImageRect(int Index, TRect& Rect) override;
    void LoadImage(TPicture* Picture, int Index) override;

    // Keeps the files whose upper-cased extension (with its dot) followed by ";" occurs in the
    // upper-cased list text with ";" appended (".bmp;.jpg"); a file without extension stays.
    void FilterByExtensions(const std::string& ListText);

    TStringList* FileList() const { return FFileList.get(); }
    void SetFileList(TStrings* Value) { FFileList->Assign(static_cast<const TStrings*>(Value)); }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value) { FTransparentColor = Value; }

    TOnFileLoadEvent OnFileLoad;

private:
    static void DeclareProperties(TPropertyBuilder<TFileImagePackBase>&) {}
    std::unique_ptr<TStringList> FFileList;
    bool FTransparent = false;
    TColor FTransparentColor = 0xF0F0F0;
};

// One image per file of a list.
class TFileImagePack : public TFileImagePackBase {
    PEMTRIX_CLASS(TFileImagePack, TFileImagePackBase)
public:
    explicit TFileImagePack(TComponent* AOwner) : TFileImagePackBase(AOwner) {}

private:
    static void DeclareProperties(TPropertyBuilder<TFileImagePack>& p);
};

// The file list of a folder mask ("<folder>/*.*": the files the mask finds, sorted) or of a list
// file ("<folder>/<name>", one file name a line, with "[group]" entries, "FOLDER=<sub folder>" lines
// and ";" comments). Masks and list lines may use "\" or "/" between elements. The pack loads only
// files inside the mask's folder: an entry that leads out of it (an absolute name, "..") gives the
// error picture.
class TFolderImagePack : public TFileImagePackBase {
    PEMTRIX_CLASS(TFolderImagePack, TFileImagePackBase)
public:
    explicit TFolderImagePack(TComponent* AOwner);

    const std::string& FileMask() const { return FFileMask; }
    // A different mask rebuilds the file list; a list file that cannot be read raises EFOpenError.
    void SetFileMask(const std::string& Value);
    // The folder the mask names (with a trailing "/"), empty without a mask.
    std::string BaseFolder() const;

    void LoadImage(TPicture* Picture, int Index) override;

private:
    static void DeclareProperties(TPropertyBuilder<TFolderImagePack>& p);
    void BuildFileList();
    void ReadListFile(const std::string& ListFile, const std::string& Base);
    std::string FFileMask;
};

using TIPOnGetCount = std::function<void(TObject* Sender, int& Count)>;
using TIPOnGetImage = std::function<void(TObject* Sender, TPictureEx* Picture, int No)>;

// Count and images from event handlers.
class TCustomImagePack : public TCachedImagePack {
    PEMTRIX_CLASS(TCustomImagePack, TCachedImagePack)
public:
    explicit TCustomImagePack(TComponent* AOwner) : TCachedImagePack(AOwner) {}

    int GetCount() override;
    void GetImageRect(int Index, TRect& Rect) override;
    void LoadImage(TPicture* Picture, int Index) override;
    // Clears the cache and tells the listeners the pack changed.
    void Refresh();
    void NotifyChanging() { Changing(); }

    TIPOnGetCount OnGetCount;
    TIPOnGetImage OnGetImage;

private:
    static void DeclareProperties(TPropertyBuilder<TCustomImagePack>& p);
};

// Windows wildcard matching of a file name without regard to case: "*" any run, "?" one
// character, and a pattern ending in ".*" also matches names without an extension.
bool MatchesFileMask(const std::string& Name, const std::string& Mask);

} // namespace pemtrix
