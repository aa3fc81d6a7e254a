/*
 * Holds one graphic together with its identity, change notification and modified state, and fills
 * it from streams, the clipboard or resources. Reported changes go through the guarded Changed
 * overload, first to the base class and then to the listeners behind FNotify. The stored-elsewhere
 * flag switches the picture data off in DefineProperties, while SaveToStream and LoadFromStream
 * lift it for the length of one call. The resource loader works on a picture it does not own: its
 * setters lead through IdentityChanged to Load once the owner is marked as loaded.
 */
#include "imaging/UPictureEX.h"

#include "imaging/UResStream.h"
#include "imaging/UZLIB.h"
#include "platform/streaming/ComponentStream.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMimeData>

#include <typeinfo>

namespace pemtrix {

// ------------------------------------------------------------------------------- TSafetyJPEGImage

void TSafetyJPEGImage::Draw(TCanvas* canvas, const TRect& rect) {
    // Decoding for the draw is no change of the image.
    TNotifyEvent saved = std::move(OnChange);
    OnChange = nullptr;
    try {
        TPlatformJPEGImage::Draw(canvas, rect);
    } catch (...) {
        OnChange = std::move(saved);
        throw;
    }
    OnChange = std::move(saved);
}

// ------------------------------------------------------------------------------- TPictureEx

TPictureEx::TPictureEx() : FNotify(std::make_unique<TChangeNotify>(this)) {}

void TPictureEx::DeclareProperties(TPropertyBuilder<TPictureEx>& p) {
    p.Str("ImageID", &TPictureEx::ImageID, &TPictureEx::SetImageID);
    p.Str("StorageID", &TPictureEx::StorageID, &TPictureEx::SetStorageID);
}

// After the delete, release only drops the pointer, so the unique_ptr member does not free the
// notifier a second time.
TPictureEx::~TPictureEx() {
    // Listeners unhook through this picture's Disconnect while the notifier is destroyed, so the
    // pointer must still lead to it meanwhile (reset would clear it first).
    delete FNotify.get();
    (void)FNotify.release();
}

// Both known ids give the same IBroadcaster pointer, and no reference is counted. Obj may be null
// when the caller only asks whether the interface exists; for an unknown id it is set to null.
int32_t TPictureEx::QueryInterface(const TGUID& iid, void** obj) {
    if (iid == IInterface::IID || iid == IBroadcaster::IID) {
        if (obj) *obj = static_cast<IBroadcaster*>(this);
        return S_OK;
    }
    if (obj) *obj = nullptr;
    return E_NOINTERFACE;
}

void TPictureEx::Notify(TObject* Sender, const TGUID& ID) {
    FNotify->Notify(Sender, ID);
}
void TPictureEx::Connect(IListener* Listener) {
    FNotify->Connect(Listener);
}
void TPictureEx::Disconnect(IListener* Listener) {
    FNotify->Disconnect(Listener);
}
void TPictureEx::Changed() {
    Changed(this);
}
void TPictureEx::BeginUpdate() {
    FNotify->BeginUpdate();
}
void TPictureEx::EndUpdate() {
    FNotify->EndUpdate();
}

// A handler or listener may change the picture again while it is being told. Such a nested call
// sends nothing and only sets FModified, which ends the recursion. The guard is lowered on errors
// too, or one failing listener would silence all later changes.
void TPictureEx::Changed(TObject* sender) {
    if (!FInChanged) {
        FInChanged = true;
        try {
            TPicture::Changed(sender);
            if (FNotify) FNotify->Changed();
        } catch (...) {
            FInChanged = false;
            FModified = true;
            throw;
        }
        FInChanged = false;
    }
    FModified = true;
}

void TPictureEx::DefineProperties(TFiler* filer) {
    if (FStoredElsewhere) return;
    TPicture::DefineProperties(filer);
}

// Runs F with the stored-elsewhere flag cleared, restoring it afterwards, also on errors.
template <class F> static void WithPictureData(bool& storedElsewhere, F f) {
    const bool saved = storedElsewhere;
    storedElsewhere = false;
    try {
        f();
    } catch (...) {
        storedElsewhere = saved;
        throw;
    }
    storedElsewhere = saved;
}

void TPictureEx::SaveToStream(TStream* stream) {
    WithPictureData(FStoredElsewhere, [&] { WriteData(stream); });
}

void TPictureEx::LoadFromStream(TStream* stream) {
    WithPictureData(FStoredElsewhere, [&] { ReadData(stream); });
}

// An absent graphic fails the cast too, so an empty picture also gets a new bitmap; a class
// derived from TSafetyBitmap passes and is kept.
TSafetyBitmap* TPictureEx::GetSafetyBitmap() {
    if (!dynamic_cast<TSafetyBitmap*>(Graphic())) ReplaceGraphic(std::make_unique<TSafetyBitmap>(), false);
    return static_cast<TSafetyBitmap*>(Graphic());
}

// The test is for the platform base class, so a plain TPlatformJPEGImage already in place is kept;
// only a newly made one is a TSafetyJPEGImage.
TPlatformJPEGImage* TPictureEx::GetSafetyJPEGImage() {
    if (!dynamic_cast<TPlatformJPEGImage*>(Graphic()))
        ReplaceGraphic(std::make_unique<TSafetyJPEGImage>(), false);
    return static_cast<TPlatformJPEGImage*>(Graphic());
}

void TPictureEx::Assign(TPersistent* source) {
    if (source == this) return;
    auto* picture = dynamic_cast<TPicture*>(source);
    if (!picture) {
        TPicture::Assign(source);
        return;
    }
    if (auto* other = dynamic_cast<TPictureEx*>(source)) {
        // The identity is taken over before the graphic, so that handlers called by the graphic's
        // assignment already see the new ids. The stored-elsewhere, modified and loading flags are
        // not copied.
        FKeepIdentity = other->FKeepIdentity;
        FImageID = other->FImageID;
        FStorageID = other->FStorageID;
        FStoragePath = other->FStoragePath;
    }
    TGraphic* mine = Graphic();
    TGraphic* theirs = picture->Graphic();
    if (!mine && !theirs) return;
    // The types must match exactly: a TSafetyBitmap given to a TSafetyBitmap is assigned in place,
    // but a plain TBitmap given to it goes through TPicture::Assign.
    if (mine && theirs && typeid(*mine) == typeid(*theirs) && !dynamic_cast<TPlatformJPEGImage*>(theirs)) {
        mine->Assign(theirs); // the graphic object stays the same
        return;
    }
    TPicture::Assign(source);
}

namespace {

// The picture class that reads a clipboard format, and the platform format it stands for; none
// for formats that hold no picture.
TGraphicClass ClipboardPictureClass(const QString& format, unsigned& cf) {
    // The two exact names come before the general test because they also begin with "image/". For
    // example "image/png" becomes CF_BITMAP, while "text/plain" gives no class.
    if (format == "image/bmp")
        cf = CF_DIB;
    else if (format == "image/x-emf")
        cf = CF_ENHMETAFILE;
    else if (format == "application/x-qt-image" || format.startsWith("image/"))
        cf = CF_BITMAP;
    else
        return nullptr;
    TGraphicClass cls = TPicture::ClipboardFormatClass(cf);
    // Other picture types that Qt reads are bitmaps of the class the DIB format has.
    if (!cls && cf == CF_BITMAP) cls = TPicture::ClipboardFormatClass(CF_DIB);
    return cls && cls->CreateDefault ? cls : nullptr;
}

} // namespace

bool ClipboardHasPicture(const QMimeData* data) {
    if (!data) return false;
    unsigned cf = 0;
    for (const QString& format : data->formats())
        if (ClipboardPictureClass(format, cf)) return true;
    return false;
}

// Formats are tried in the order offered. One that has no class, or whose image Qt cannot decode,
// is passed over for the next; the picture itself is touched only after a graphic has been filled.
bool TPictureEx::AssignClipboard(const QMimeData* data) {
    if (!data) return false;
    for (const QString& format : data->formats()) {
        unsigned cf = 0;
        TGraphicClass cls = ClipboardPictureClass(format, cf);
        if (!cls) continue;
        std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(cls->CreateDefault()));
        const QByteArray bytes = data->data(format);
        if (cf == CF_DIB) {
            if (auto* safe = dynamic_cast<TSafetyBitmap*>(graphic.get()))
                safe->LoadFromClipboardFormat(CF_DIB, bytes);
            else
                continue;
        } else if (cf == CF_BITMAP) {
            auto* bitmap = dynamic_cast<TBitmap*>(graphic.get());
            QImage image = format == "application/x-qt-image" ? qvariant_cast<QImage>(data->imageData())
                                                              : QImage::fromData(bytes);
            if (!bitmap || image.isNull()) continue;
            bitmap->AssignImage(image);
            bitmap->SetPixelFormat(pf24bit);
        } else {
            TMemoryStream s;
            s.WriteBuffer(bytes.constData(), bytes.size());
            s.SetPosition(0);
            graphic->LoadFromStream(&s);
        }
        TPicture::Assign(graphic.get());
        return true;
    }
    return false;
}

// ------------------------------------------------------------------------------- TResourceImageLoader

std::string ResourceBaseDir() {
    // applicationDirPath needs an application object, so without one the current folder is used.
    const QString dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return dir.toStdString() + "/";
}

TResourceImageLoader::TResourceImageLoader(TPictureEx* picture) : FPicture(picture) {}

void TResourceImageLoader::DeclareProperties(TPropertyBuilder<TResourceImageLoader>& p) {
    p.Str("ResFile", &TResourceImageLoader::ResFile, &TResourceImageLoader::SetResFile);
    p.Str("ResType", &TResourceImageLoader::ResType, &TResourceImageLoader::SetResType);
    p.Str("ResName", &TResourceImageLoader::ResName, &TResourceImageLoader::SetResName);
    p.Bool("AutoLoad", &TResourceImageLoader::AutoLoad, &TResourceImageLoader::SetAutoLoad).Default(true);
}

// Clearing the flag lets picture data be stored again until Load sets it for the new resource.
// Until the owner is loaded the setters only record values, so streaming in the three properties
// starts no load with half an identity.
void TResourceImageLoader::IdentityChanged() {
    if (FPicture) FPicture->SetStoredElsewhere(false);
    if (FAutoLoad && FOwnerLoaded) Load();
}

void TResourceImageLoader::SetResFile(const std::string& v) {
    if (v == FResFile) return;
    FResFile = v;
    IdentityChanged();
}

void TResourceImageLoader::SetResType(const std::string& v) {
    if (v == FResType) return;
    FResType = v;
    IdentityChanged();
}

void TResourceImageLoader::SetResName(const std::string& v) {
    if (v == FResName) return;
    FResName = v;
    IdentityChanged();
}

void TResourceImageLoader::AssignTo(TPersistent* dest) {
    auto* other = dynamic_cast<TResourceImageLoader*>(dest);
    if (!other) {
        TPersistent::AssignTo(dest);
        return;
    }
    // The fields are set directly so that IdentityChanged runs once, with all three in place; the
    // setters could load up to three times. AutoLoad is not copied.
    other->FResFile = FResFile;
    other->FResName = FResName;
    other->FResType = FResType;
    other->IdentityChanged();
}

std::string TResourceImageLoader::ResourceFileName() const {
    if (FResFile.empty()) return {};
    // The file name comes from stored properties: it must stay inside the executable's folder.
    const QString base = QDir::cleanPath(QString::fromStdString(ResourceBaseDir()));
    // Cleaning resolves ".." parts before the comparison: with a base of /app, "..\x.res" becomes
    // /x.res and is refused. The slash in the prefix also keeps out a neighbour such as /app2.
    // Absolute names are tested on their own, because joined to the base they would look like a
    // path inside it.
    const QString path = QDir::cleanPath(base + "/" + QString::fromStdString(FResFile).replace('\\', '/'));
    if (QDir::isAbsolutePath(QString::fromStdString(FResFile)) || !path.startsWith(base + "/"))
        throw EResNotFound("Resource file \"" + FResFile + "\" is outside the program folder");
    return path.toStdString();
}

void TResourceImageLoader::Load() {
    if (FResType.empty() || FResName.empty() || !FPicture) return;
    const std::string file = ResourceFileName();
    const TResourceId type = FResType == "RT_BITMAP" ? TResourceId(RT_BITMAP)
                             : FResType == "RT_ICON" ? TResourceId(RT_ICON)
                                                     : TResourceId(FResType);
    TResStream stream(file, type, FResName);
    bool handled = false;
    if (OnLoad) OnLoad(&stream, handled);
    if (!handled) {
        const QString t = QString::fromStdString(FResType);
        const bool isBitmap = FResType == "RT_BITMAP" || t.compare("CBM", Qt::CaseInsensitive) == 0;
        if (isBitmap) {
            // A bitmap resource is a DIB without file header: one that is all zero apart from "BM"
            // goes in front (unless the data is a container or already a whole BMP file).
            TMemoryStream bmp;
            // A failed attempt may have moved the stream, so the raw copy starts again from
            // position 0.
            if (!ReadZLIBCompressed(&stream, &bmp)) {
                stream.SetPosition(0);
                bmp.CopyFrom(&stream, 0);
            }
            bmp.SetPosition(0);
            uint8_t magic[2] = {0, 0};
            bmp.Read(magic, 2);
            TMemoryStream whole;
            if (!(magic[0] == 'B' && magic[1] == 'M')) {
                const uint8_t header[14] = {'B', 'M'};
                whole.WriteBuffer(header, 14);
            }
            // The test for "BM" has moved the position of bmp, so this relies on a count of 0
            // copying the stream from its beginning.
            whole.CopyFrom(&bmp, 0);
            whole.SetPosition(0);
            FPicture->GetSafetyBitmap()->LoadFromStream(&whole);
            handled = true;
        } else if (FResType == "RT_ICON" || t.compare("METAFILE", Qt::CaseInsensitive) == 0) {
            TGraphicClass cls = TPicture::FindGraphicClass(FResType == "RT_ICON" ? "TIcon" : "TMetafile");
            if (!cls) throw EInvalidGraphic("No picture class for " + FResType + " resources");
            // The local pointer keeps ownership and frees the graphic at the end of the block, so
            // SetGraphic has to copy what it needs.
            std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(cls->CreateDefault()));
            graphic->LoadFromStream(&stream);
            FPicture->SetGraphic(graphic.get());
        } else if (t.compare("JPEG", Qt::CaseInsensitive) == 0) {
            FPicture->GetSafetyJPEGImage()->LoadFromStream(&stream);
        }
    }
    // Reached only when nothing above raised; after a failed load the flag keeps its former value.
    if (handled) FPicture->SetStoredElsewhere(true);
}

// ------------------------------------------------------------------------------- registration

void RegisterPictureEx() {
    // Both safe classes are registered so that stored data naming either of them finds its class.
    // The platform class is taken out first so that it no longer claims these formats.
    TPicture::UnregisterGraphicClass(TPlatformJPEGImage::StaticClass());
    TPicture::RegisterFileFormat("jpg", "JPEG Image", TJPEGImage::StaticClass());
    TPicture::RegisterFileFormat("jpg", "JPEG Image", TSafetyJPEGImage::StaticClass());
    TPicture::RegisterFileFormat("jpeg", "JPEG Image", TSafetyJPEGImage::StaticClass());
}

void UnregisterPictureEx() {
    TPicture::UnregisterGraphicClass(TJPEGImage::StaticClass());
    TPicture::UnregisterGraphicClass(TSafetyJPEGImage::StaticClass());
}

} // namespace pemtrix
