// The picture holder of every image-bearing object (TPictureEx): a picture with an identity in the
// document's picture store, a change broadcaster and flags that let the document keep the pixels
// outside the component stream. Also the safe JPEG classes and the loader that fills a picture from
// a resource of "Images.res" or of the program.
#pragma once
#include "framework/UNotify.h"
#include "imaging/UMaskedImage.h"
#include "platform/formats/Graphic.h"
#include "platform/formats/JpegImage.h"
#include "platform/streaming/Persistent.h"

#include <functional>
#include <memory>
#include <string>

class QMimeData;

namespace pemtrix {

class TFiler;

// The JPEG class whose drawing sends no change (decoding for a draw is not a change).
class TSafetyJPEGImage : public TPlatformJPEGImage {
    PEMTRIX_CLASS(TSafetyJPEGImage, TPlatformJPEGImage)
public:
    void Draw(TCanvas* canvas, const TRect& rect) override;
};

// Stored picture data that names "TJPEGImage" reads into this safe JPEG class.
class TJPEGImage : public TSafetyJPEGImage {
    PEMTRIX_CLASS(TJPEGImage, TSafetyJPEGImage)
};

class TPictureEx : public TPicture, public IBroadcaster, public IChangeNotify {
    PEMTRIX_CLASS(TPictureEx, TPicture)
public:
    TPictureEx();
    // Frees the broadcaster first, which tells its listeners that the picture goes away.
    ~TPictureEx() override;

    // IInterface: the broadcaster interface is the picture's own; the picture's owner frees it.
    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    // IBroadcaster, by delegation.
    void Notify(TObject* Sender, const TGUID& ID) override;
    void Connect(IListener* Listener) override;
    void Disconnect(IListener* Listener) override;
    // IChangeNotify, by delegation.
    void Changed() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    TChangeNotify* Notifier() const { return FNotify.get(); }

    const std::string& ImageID() const { return FImageID; }
    void SetImageID(const std::string& v) { FImageID = v; }
    const std::string& StorageID() const { return FStorageID; }
    void SetStorageID(const std::string& v) { FStorageID = v; }
    const std::string& StoragePath() const { return FStoragePath; }
    void SetStoragePath(const std::string& v) { FStoragePath = v; }
    // While set, the picture writes and reads no picture data with its owner's properties.
    bool StoredElsewhere() const { return FStoredElsewhere; }
    void SetStoredElsewhere(bool v) { FStoredElsewhere = v; }
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }
    bool Loading() const { return FLoading; }
    void SetLoading(bool v) { FLoading = v; }
    bool KeepIdentity() const { return FKeepIdentity; }
    void SetKeepIdentity(bool v) { FKeepIdentity = v; }

    // The binary property "Data" (picture data), unless the pixels are stored elsewhere.
    void DefineProperties(TFiler* filer) override;
    // Picture data written or read directly, whatever the stored-elsewhere flag says.
    void SaveToStream(TStream* stream);
    void LoadFromStream(TStream* stream);

    // The graphic as a safe bitmap / a JPEG image: another class is replaced by a new empty one
    // without a change event.
    TSafetyBitmap* GetSafetyBitmap();
    TPlatformJPEGImage* GetSafetyJPEGImage();

    // From another TPictureEx also the identity; a graphic of the same class (other than JPEG)
    // is assigned into the existing graphic object.
    void Assign(TPersistent* source) override;
    // The first offered clipboard format that has a registered picture class: a bitmap ("image/bmp"
    // or any image Qt reads) or an enhanced metafile ("image/x-emf"). Answers whether one loaded.
    bool AssignClipboard(const QMimeData* data);

protected:
    void Changed(TObject* sender) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPictureEx>& p);

    std::string FImageID;
    std::string FStoragePath;
    std::string FStorageID;
    bool FInChanged = false;
    bool FStoredElsewhere = false;
    std::unique_ptr<TChangeNotify> FNotify;
    bool FModified = false;
    bool FLoading = false;
    bool FKeepIdentity = false;
};

// Whether the clipboard data offers a format that TPictureEx::AssignClipboard reads.
bool ClipboardHasPicture(const QMimeData* data);

// Called with the resource stream; sets Handled when it loaded the picture itself.
using TResourceLoadEvent = std::function<void(TStream* stream, bool& handled)>;

class TResourceImageLoader : public TPersistent {
    PEMTRIX_CLASS(TResourceImageLoader, TPersistent)
public:
    explicit TResourceImageLoader(TPictureEx* picture);

    const std::string& ResFile() const { return FResFile; }
    void SetResFile(const std::string& v);
    const std::string& ResType() const { return FResType; }
    void SetResType(const std::string& v);
    const std::string& ResName() const { return FResName; }
    void SetResName(const std::string& v);
    bool AutoLoad() const { return FAutoLoad; }
    void SetAutoLoad(bool v) { FAutoLoad = v; }
    // Set by the owning component when it has finished loading.
    bool OwnerLoaded() const { return FOwnerLoaded; }
    void SetOwnerLoaded(bool v) { FOwnerLoaded = v; }
    TPictureEx* Picture() const { return FPicture; }

    // Fills the picture from the resource (nothing unless type and name are set).
    void Load();
    // The file Load reads: empty for an empty ResFile, else ResFile inside the executable's folder.
    std::string ResourceFileName() const;

    TResourceLoadEvent OnLoad;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TResourceImageLoader>& p);
    void IdentityChanged();

    TPictureEx* FPicture;
    std::string FResFile, FResType, FResName;
    bool FAutoLoad = true;
    bool FOwnerLoaded = false;
};

// The executable's folder, with a trailing "/".
std::string ResourceBaseDir();

// Picture formats of this module: the platform's JPEG class gives way to the safe classes.
void RegisterPictureEx();
void UnregisterPictureEx();

} // namespace pemtrix
