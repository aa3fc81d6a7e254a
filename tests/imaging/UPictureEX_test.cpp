// The picture holder (change batching, assignment, picture data, stored-elsewhere flag, clipboard)
// and the resource image loader over .RES files that windres writes.
#include "ImagingFixtures.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UPictureEX.h"
#include "imaging/UResStream.h"
#include "imaging/UZLIB.h"
#include "platform/streaming/ComponentStream.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

#include <filesystem>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// The namespace-scope object below runs RegisterImaging during static initialisation, so the
// imaging classes are registered without each test having to do it.
struct Registered {
    Registered() { RegisterImaging(); }
};
const Registered registered;

// Builds a bitmap by loading an in-memory 24-bit BMP file instead of setting pixels. The stream is
// read straight after Put with no SetPosition(0), so this relies on Put leaving it at the start;
// streams filled by SaveToStream or WriteComponent are rewound by hand.
std::unique_ptr<TSafetyBitmap> Safe(const Pixels& p) {
    auto b = std::make_unique<TSafetyBitmap>();
    TMemoryStream s;
    Put(s, Bmp24(p));
    b->LoadFromStream(&s);
    return b;
}

// JPEG is lossy, so tests using these bytes check the class, the width or the byte count, never
// the pixels.
Bytes JpegFile(const Pixels& p) {
    auto b = Safe(p);
    return EncodeJPEG(*b, 90, false, false);
}

// Records the binary properties a picture defines.
class RecordingFiler : public TFiler {
public:
    RecordingFiler() : TFiler(nullptr) {}
    // Ordinary properties are ignored, so Names holds binary ones only.
    void DefineProperty(const std::string&, const TReaderProc&, const TWriterProc&, bool) override {}
    // Names grows with each call, while HasData and Write are overwritten and so describe the last
    // property defined.
    void DefineBinaryProperty(const std::string& name, const TStreamProc&, const TStreamProc& write,
                              bool hasData) override {
        Names.push_back(name);
        HasData = hasData;
        Write = write;
    }
    std::vector<std::string> Names;
    bool HasData = false;
    TStreamProc Write;
};

} // namespace

TEST(PictureEx, NestedChangedBroadcastsOnceAndMarksModifiedEachTime) {
    TPictureEx pic;
    int changes = 0;
    TListener listener([&](TObject* sender, const TGUID& id) {
        if (id == NID_Changed && sender == &pic) ++changes;
    });
    pic.Connect(&listener);
    bool innerModified = false;
    int events = 0;
    // The handler runs inside the change that Assign announces. Clearing the flag first means that
    // innerModified can become true only through the nested Changed. That nested call must not
    // fire OnChange again, or the handler would call itself without end.
    pic.OnChange = [&](TObject*) {
        ++events;
        pic.SetModified(false);
        pic.Changed(); // nested: no second broadcast
        innerModified = pic.Modified();
    };
    auto b = Safe(Pattern(2, 2));
    pic.Assign(b.get());
    EXPECT_EQ(events, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(innerModified);
    EXPECT_TRUE(pic.Modified());
    // The listener is declared after the picture and is therefore destroyed first, so it is taken
    // off while both still exist.
    pic.Disconnect(&listener);
}

TEST(PictureEx, DestructionTellsTheListenersFirst) {
    int goingAway = 0;
    // Adds 1 for NID_GoingAway and 0 for any other notification, so the change caused by Assign
    // below does not count.
    TListener listener([&](TObject*, const TGUID& id) { goingAway += id == NID_GoingAway; });
    {
        // The inner scope ends the picture while the listener is still alive to be told.
        TPictureEx pic;
        pic.Connect(&listener);
        pic.Assign(Safe(Pattern(1, 1)).get());
    }
    EXPECT_EQ(goingAway, 1);
    EXPECT_EQ(listener.BroadcasterCount(), 0);
}

TEST(PictureEx, AssignKeepsTheGraphicObjectForBitmapsButNotForJpegs) {
    TPictureEx a, b;
    a.SetImageID("img-1");
    a.SetStorageID("Picture3");
    a.SetStoragePath("Pictures");
    a.SetKeepIdentity(true);
    // The temporary bitmap dies at the end of this statement, so Assign has to copy the pixels;
    // keeping the pointer would leave the picture dangling.
    a.Assign(Safe(Pattern(3, 2)).get());
    b.Assign(Safe(Pattern(5, 5)).get());
    TGraphic* before = b.Graphic();
    // Both pictures hold bitmaps here, so the 3 x 2 contents go into b's existing 5 x 5 object,
    // which is resized in place. The identity fields set on a travel along with the pixels.
    b.Assign(&a);
    EXPECT_EQ(b.Graphic(), before); // listeners on the graphic stay valid
    EXPECT_EQ(PixelsOf(*static_cast<TBitmap*>(b.Graphic())), Pattern(3, 2));
    EXPECT_EQ(b.ImageID(), "img-1");
    EXPECT_EQ(b.StorageID(), "Picture3");
    EXPECT_EQ(b.StoragePath(), "Pictures");
    EXPECT_TRUE(b.KeepIdentity());

    const Bytes jpeg = JpegFile(Pattern(8, 8));
    TMemoryStream s;
    Put(s, jpeg);
    a.GetSafetyJPEGImage()->LoadFromStream(&s);
    // The first load has consumed the stream; b needs the same bytes from the start.
    s.SetPosition(0);
    b.GetSafetyJPEGImage()->LoadFromStream(&s);
    before = b.Graphic();
    b.Assign(&a);
    // Both sides hold the same graphic class, yet the object is replaced. The old pointer is only
    // compared as an address and must not be dereferenced after the assignment.
    EXPECT_NE(b.Graphic(), before);
    EXPECT_TRUE(dynamic_cast<TPlatformJPEGImage*>(b.Graphic()));

    TPictureEx empty1, empty2;
    empty1.Assign(&empty2);
    EXPECT_EQ(empty1.Graphic(), nullptr);
}

TEST(PictureEx, SafetyGraphicsReplaceOtherClassesWithoutAChange) {
    TPictureEx pic;
    int events = 0;
    pic.OnChange = [&](TObject*) { ++events; };
    // An empty picture creates the bitmap on request and returns the same object on the second
    // call. Asking for a JPEG then puts another object in its place, so bmp must not be used after
    // that.
    TSafetyBitmap* bmp = pic.GetSafetyBitmap();
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(pic.GetSafetyBitmap(), bmp);
    EXPECT_TRUE(dynamic_cast<TSafetyJPEGImage*>(pic.GetSafetyJPEGImage()));
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(pic.Modified());
}

// Picture data written with the stored-elsewhere flag set still holds the picture, and names the
// class; "TJPEGImage" reads back into the safe JPEG class.
TEST(PictureEx, PictureDataRoundTripsAndDefinesNoDataWhenStoredElsewhere) {
    TPictureEx pic;
    pic.Assign(Safe(Pattern(4, 3)).get());
    // The flag does not affect SaveToStream; it decides whether DefineProperties offers the data,
    // as the filer shows further down.
    pic.SetStoredElsewhere(true);
    TMemoryStream s;
    pic.SaveToStream(&s);
    EXPECT_TRUE(pic.StoredElsewhere());
    s.SetPosition(0);
    TPictureEx back;
    back.LoadFromStream(&s);
    ASSERT_TRUE(dynamic_cast<TSafetyBitmap*>(back.Graphic()));
    EXPECT_EQ(PixelsOf(*static_cast<TBitmap*>(back.Graphic())), Pattern(4, 3));

    RecordingFiler filer;
    pic.DefineProperties(&filer);
    EXPECT_TRUE(filer.Names.empty());
    pic.SetStoredElsewhere(false);
    // The same filer is used again. The first call added nothing, so the list must now hold
    // exactly one name.
    pic.DefineProperties(&filer);
    EXPECT_EQ(filer.Names, std::vector<std::string>{"Data"});
    EXPECT_TRUE(filer.HasData);

    TPictureEx jpeg;
    TMemoryStream js;
    Put(js, JpegFile(Pattern(8, 8)));
    jpeg.GetSafetyJPEGImage()->LoadFromStream(&js);
    TMemoryStream data;
    jpeg.SaveToStream(&data);
    // Points into the memory of data, which must stay alive and unwritten until the tail has been
    // copied into named.
    const auto* p = static_cast<const uint8_t*>(data.Memory());
    // The data starts with a length byte and the class name: p[0] is 16 for "TSafetyJPEGImage", so
    // the graphic's own bytes begin at offset 17.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1), p[0]), "TSafetyJPEGImage");
    // Stored data that names the platform's class name loads as the safe JPEG.
    TMemoryStream named;
    const std::string name = "TJPEGImage";
    const uint8_t len = uint8_t(name.size());
    named.WriteBuffer(&len, 1);
    named.WriteBuffer(name.data(), len);
    // Copies everything after the old name: from offset 17, Size() - 17 bytes. Only the name
    // prefix changes, from 16 characters to 10.
    named.WriteBuffer(p + 1 + p[0], data.Size() - 1 - p[0]);
    named.SetPosition(0);
    TPictureEx fromNamed;
    fromNamed.LoadFromStream(&named);
    EXPECT_TRUE(dynamic_cast<TJPEGImage*>(fromNamed.Graphic()));
    EXPECT_EQ(TPicture::FileFormatClass("jpg"), TSafetyJPEGImage::StaticClass());
    EXPECT_EQ(TPicture::FileFormatClass("cbm"), TSafetyBitmap::StaticClass());
}

namespace {

// A component with a picture property, as image-bearing objects have.
class TPictureHolder : public TComponent {
    PEMTRIX_CLASS(TPictureHolder, TComponent)
public:
    explicit TPictureHolder(TComponent* owner) : TComponent(owner) {}
    TPictureEx* Picture() const { return FPicture.get(); }
    // Copies the contents and keeps the holder's own object, so v stays with the caller and
    // pointers from Picture() remain valid.
    void SetPicture(TPictureEx* v) { FPicture->Assign(v); }

private:
    static void DeclareProperties(TPropertyBuilder<TPictureHolder>& p) {
        p.Object("Picture", &TPictureHolder::Picture, &TPictureHolder::SetPicture);
    }
    // Created together with the holder, so the getter gives the stream reader an object to fill
    // and SetPicture can use it without a null check.
    std::unique_ptr<TPictureEx> FPicture = std::make_unique<TPictureEx>();
};

} // namespace

// In a component stream the identity is always written; the pixels only while they are not
// stored elsewhere.
TEST(PictureEx, ComponentStreamsCarryTheIdentityAndThePixelsUnlessStoredElsewhere) {
    for (bool elsewhere : {false, true}) {
        TPictureHolder a(nullptr);
        a.Picture()->Assign(Safe(Pattern(3, 4)).get());
        a.Picture()->SetImageID("photo.jpg");
        a.Picture()->SetStorageID("Picture7");
        a.Picture()->SetStoredElsewhere(elsewhere);
        TMemoryStream s;
        WriteComponent(&s, &a);
        s.SetPosition(0);
        TPictureHolder b(nullptr);
        ReadComponent(&s, &b);
        EXPECT_EQ(b.Picture()->ImageID(), "photo.jpg");
        EXPECT_EQ(b.Picture()->StorageID(), "Picture7");
        if (elsewhere) {
            // The new holder starts without a graphic and the stream brought no pixels, so it
            // stays null although the identity arrived.
            EXPECT_EQ(b.Picture()->Graphic(), nullptr);
        } else {
            ASSERT_TRUE(dynamic_cast<TSafetyBitmap*>(b.Picture()->Graphic()));
            EXPECT_EQ(PixelsOf(*static_cast<TBitmap*>(b.Picture()->Graphic())), Pattern(3, 4));
        }
    }
}

TEST(PictureEx, ClipboardBitmapsInTheOfferedOrder) {
    const Pixels src = Pattern(5, 4);
    const Bytes bmp = Bmp24(src);
    QMimeData mime;
    // A format that is no picture comes first and has to be passed over, not end the search.
    mime.setData("text/plain", "not a picture");
    // Clipboard bitmaps start at the info header, so the 14-byte BMP file header is cut off.
    mime.setData("image/bmp",
                 QByteArray(reinterpret_cast<const char*>(bmp.data()) + 14, int(bmp.size() - 14)));
    TPictureEx pic;
    ASSERT_TRUE(pic.AssignClipboard(&mime));
    ASSERT_TRUE(dynamic_cast<TSafetyBitmap*>(pic.Graphic()));
    EXPECT_EQ(PixelsOf(*static_cast<TBitmap*>(pic.Graphic())), src);
    QMimeData text;
    text.setText("x");
    EXPECT_FALSE(pic.AssignClipboard(&text));

    // A PNG offered first (as Linux programs do) loads as a bitmap too.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QMimeData pngMime;
    pngMime.setData("image/png", png);
    ASSERT_TRUE(pic.AssignClipboard(&pngMime));
    ASSERT_TRUE(dynamic_cast<TSafetyBitmap*>(pic.Graphic()));
    // The fill (10, 20, 30) is 0x0A, 0x14, 0x1E, and a TColor keeps red in the low byte, which
    // gives 0x1E140A. The mask drops the top byte. (2, 1) is the last pixel of the 3 x 2 image.
    EXPECT_EQ(uint32_t(static_cast<TBitmap*>(pic.Graphic())->Pixel(2, 1)) & 0xFFFFFF, 0x1E140Au);
}

namespace {

// Images.res beside the test program, written by windres from our own pictures.
struct ResFixture {
    std::string name = "imaging_test_Images.res";
    // Three different sizes, so a mix-up between resources shows up in the pixel comparison.
    Pixels bitmap = Pattern(6, 5), compressed = Pattern(9, 4), plainCbm = Pattern(3, 3);
    bool ok = false;
    // A constructor cannot use ASSERT_TRUE, so the outcome of windres is kept in ok and each test
    // checks it before using the file.
    ResFixture() {
        const std::string dir = ScratchDir();
        WriteFile(dir + "/a.bmp", Bmp24(bitmap));
        TMemoryStream in, out;
        Put(in, Bmp24(compressed));
        // The CBM resource is a whole BMP file, file header included, in compressed form.
        ZLIBCompressStream(&in, &out, TCompressionLevel::clMax);
        const auto* p = static_cast<const uint8_t*>(out.Memory());
        WriteFile(dir + "/b.cbm", Bytes(p, p + out.Size()));
        const Bytes plain = Bmp24(plainCbm);
        // Stored under the same CBM type but uncompressed and without the 14-byte file header, so
        // the loader has to recognise both layouts.
        WriteFile(dir + "/c.dib", Bytes(plain.begin() + 14, plain.end()));
        WriteFile(dir + "/d.jpg", JpegFile(Pattern(8, 8)));
        // The temporary stream closes at the end of this statement, so the script is fully written
        // before windres reads it.
        std::ofstream(dir + "/x.rc") << "DIALOGBASEPATTERN BITMAP \"a.bmp\"\n"
                                        "ABOUTIMAGE CBM \"b.cbm\"\n"
                                        "PLAINDIB CBM \"c.dib\"\n"
                                        "PRINTING JPEG \"d.jpg\"\n";
        const std::string target = ResourceBaseDir() + name;
        // The script names its pictures without a folder, hence the cd into the scratch folder
        // first.
        ok = Shell("cd '" + dir + "' && x86_64-w64-mingw32-windres --preprocessor=cpp -O res x.rc -o '" +
                   target + "'") == 0;
    }
    ~ResFixture() { std::filesystem::remove(ResourceBaseDir() + name); }
};

// Built on the first call and shared by the loader tests, so windres runs once; the destructor
// removes the file when the program ends.
ResFixture& Res() {
    static ResFixture f;
    return f;
}

} // namespace

TEST(ResourceImageLoader, LoadsBitmapsCompressedBitmapsAndJpegs) {
    ResFixture& f = Res();
    ASSERT_TRUE(f.ok);
    struct Case {
        const char* type;
        const char* name;
        const Pixels* want; // null: a JPEG
    } cases[] = {
        {"RT_BITMAP", "DialogBasePattern", &f.bitmap},
        {"CBM", "AboutImage", &f.compressed},
        {"cbm", "PlainDIB", &f.plainCbm},
        {"jpeg", "Printing", nullptr},
    };
    // The names, and the types "cbm" and "jpeg", differ in case from the script, so these lookups
    // must ignore case.
    for (const auto& c : cases) {
        TPictureEx pic;
        TResourceImageLoader loader(&pic);
        loader.SetResFile(f.name);
        loader.SetResType(c.type);
        loader.SetResName(c.name);
        // The owner was never reported as loaded, so the setters only store their values.
        EXPECT_EQ(pic.Graphic(), nullptr) << "loads only once the owner has loaded";
        loader.Load();
        if (c.want) {
            ASSERT_TRUE(dynamic_cast<TSafetyBitmap*>(pic.Graphic())) << c.name;
            EXPECT_EQ(PixelsOf(*static_cast<TBitmap*>(pic.Graphic())), *c.want) << c.name;
            // A loaded bitmap resource sets the flag, while a JPEG resource leaves it clear, as
            // the other branch checks.
            EXPECT_TRUE(pic.StoredElsewhere()) << c.name;
        } else {
            ASSERT_TRUE(dynamic_cast<TSafetyJPEGImage*>(pic.Graphic()));
            EXPECT_EQ(pic.Graphic()->Width(), 8);
            EXPECT_FALSE(pic.StoredElsewhere());
        }
    }
}

TEST(ResourceImageLoader, IdentityChangesReloadAndFailuresKeepThePicture) {
    ResFixture& f = Res();
    ASSERT_TRUE(f.ok);
    TPictureEx pic;
    TResourceImageLoader loader(&pic);
    // From here on a setter may load at once. The file and the type pass without an exception
    // because the name is still empty; the name comes last and completes the identity.
    loader.SetOwnerLoaded(true);
    loader.SetResFile(f.name);
    loader.SetResType("RT_BITMAP");
    loader.SetResName("DIALOGBASEPATTERN"); // auto-loads now
    ASSERT_TRUE(pic.Graphic());
    EXPECT_TRUE(pic.StoredElsewhere());
    TGraphic* loaded = pic.Graphic();

    // "rt_bitmap" is a type name, not the ordinal type: not in the file, which is not left for
    // the program's resources.
    EXPECT_THROW(loader.SetResType("rt_bitmap"), EResNotFound);
    // The failed load clears the flag, so the picture that was kept would again be written with
    // its pixels.
    EXPECT_FALSE(pic.StoredElsewhere());
    EXPECT_EQ(pic.Graphic(), loaded);

    TResourceImageLoader copy(&pic);
    copy.SetAutoLoad(false);
    // With automatic loading off on both loaders, the setters and Assign only change values, and
    // the Load calls below decide when a lookup happens.
    loader.SetAutoLoad(false);
    loader.SetResType("RT_BITMAP");
    copy.Assign(&loader);
    EXPECT_EQ(copy.ResType(), "RT_BITMAP");
    EXPECT_EQ(copy.ResName(), "DIALOGBASEPATTERN");
    EXPECT_FALSE(copy.AutoLoad());

    // The file name stays inside the program folder.
    loader.SetResFile("../" + f.name);
    EXPECT_THROW(loader.Load(), EResNotFound);
    loader.SetResFile("/etc/passwd");
    EXPECT_THROW(loader.Load(), EResNotFound);
    // Without the file the program's own resources are asked.
    loader.SetResFile("NoSuchImages.res");
    EXPECT_THROW(loader.Load(), EResNotFound);
    // Nothing happens without a type or a name: the missing file is not even asked, and the
    // picture stays.
    loader.SetResName("");
    EXPECT_NO_THROW(loader.Load());
    EXPECT_EQ(pic.Graphic(), loaded);
    // The reverse case: the name is back and the type is empty, so either one missing is enough to
    // stop the load.
    loader.SetResName("DIALOGBASEPATTERN");
    loader.SetResType("");
    EXPECT_NO_THROW(loader.Load());
    EXPECT_EQ(pic.Graphic(), loaded);
}

TEST(ResourceImageLoader, AHandlerCanLoadThePicture) {
    ResFixture& f = Res();
    ASSERT_TRUE(f.ok);
    TPictureEx pic;
    TResourceImageLoader loader(&pic);
    loader.SetResFile(f.name);
    loader.SetResType("JPEG");
    loader.SetResName("PRINTING");
    int64_t seen = 0;
    // The handler receives the raw resource bytes. Setting handled stops the loader from decoding
    // them, so the picture remains empty.
    loader.OnLoad = [&](TStream* s, bool& handled) {
        seen = s->Size();
        handled = true;
    };
    loader.Load();
    // Encodes the same pattern again, so the check relies on the encoder giving the same length
    // each time.
    EXPECT_EQ(seen, int64_t(JpegFile(Pattern(8, 8)).size()));
    EXPECT_EQ(pic.Graphic(), nullptr);
    EXPECT_TRUE(pic.StoredElsewhere()); // a handled load keeps the pixels out of the stream
}
