// Pictures: the format registry, loading by extension, and picture data as component streams hold
// it (class name, then the graphic's own data).
#include "platform/base/SysUtils.h"
#include "platform/formats/Graphic.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"
#include "tests/platform/picture_support.h"
#include "tests/testsupport.h"

#include <cstring>

namespace pemtrix {

// A class of its own below TBitmap, so the registry test can tell a newer registration for an
// extension from the built-in one by comparing class pointers.
class TTestBitmap : public TBitmap {
    PEMTRIX_CLASS(TTestBitmap, TBitmap)
};

namespace {

using namespace pemtrix::test;

// Takes the whole contents from the start of the buffer, whatever the stream position is, so it
// can be called straight after writing without a rewind.
Bytes StreamBytes(TMemoryStream& s) {
    const uint8_t* p = static_cast<const uint8_t*>(s.Memory());
    return Bytes(p, p + s.Size());
}

TEST(PictureRegistry, LastRegistrationWinsAndNamesStayResolvable) {
    EXPECT_EQ(TPicture::FileFormatClass("BMP"), TBitmap::StaticClass());
    EXPECT_EQ(TPicture::FileFormatClass(".jpeg"), TPlatformJPEGImage::StaticClass());
    // "bmp" already belongs to TBitmap. The new entry hides the old one without removing it, which
    // is why TBitmap comes back once TTestBitmap is unregistered below.
    TPicture::RegisterFileFormat("bmp", "Test bitmaps", TTestBitmap::StaticClass());
    TPicture::RegisterFileFormat("tst", "Test files", TTestBitmap::StaticClass());
    EXPECT_EQ(TPicture::FileFormatClass("bmp"), TTestBitmap::StaticClass());
    EXPECT_EQ(TPicture::FindGraphicClass("TBitmap"), TBitmap::StaticClass());
    // Class names are matched without regard to case, and the next line shows that the name kept
    // in streams, TJPEGImage, need not be the C++ class name.
    EXPECT_EQ(TPicture::FindGraphicClass("ttestbitmap"), TTestBitmap::StaticClass());
    EXPECT_EQ(TPicture::FindGraphicClass("TJPEGImage"), TPlatformJPEGImage::StaticClass());

    // Asking for TBitmap also brings in classes derived from it. The combined entry comes first,
    // then one entry for each extension. The hidden TBitmap registration of "bmp" is left out, so
    // "*.bmp" appears once.
    const std::string filter = TPicture::GraphicFilter(TBitmap::StaticClass());
    EXPECT_EQ(filter, "すべて (*.bmp;*.tst)|*.bmp;*.tst|Test bitmaps (*.bmp)|*.bmp|Test files (*.tst)|*.tst");
    EXPECT_EQ(TPicture::GraphicFileMask(TTestBitmap::StaticClass()), "*.bmp;*.tst");

    // One call drops both extensions of the class. The registry is static, so without this the
    // test entries would stay for the tests that run later in the same process.
    TPicture::UnregisterGraphicClass(TTestBitmap::StaticClass());
    EXPECT_EQ(TPicture::FileFormatClass("bmp"), TBitmap::StaticClass());
    EXPECT_EQ(TPicture::FileFormatClass("tst"), nullptr);
    EXPECT_EQ(TPicture::FindGraphicClass("TTestBitmap"), nullptr);
    // With a single extension left there is no combined entry in front.
    EXPECT_EQ(TPicture::GraphicFilter(TBitmap::StaticClass()), "Bitmaps (*.bmp)|*.bmp");
}

TEST(Picture, LoadFromFileByExtension) {
    std::string dir = ScratchDir();
    TBitmap source;
    FillBitmap(source, GradientPicture(6, 5));
    source.SaveToFile(dir + "/a.BMP");
    // The same valid bytes under an unregistered extension, so the refusal below can only come
    // from the extension and not from the contents.
    WriteFileBytes(dir + "/a.xyz", ReadFileBytes(dir + "/a.BMP"));

    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.LoadFromFile(dir + "/a.BMP");
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(changes, 1);
    TGraphic* before = picture.Graphic();
    EXPECT_THROW(picture.LoadFromFile(dir + "/a.xyz"), EInvalidGraphic);
    EXPECT_THROW(picture.LoadFromFile(dir + "/missing.bmp"), EFOpenError);
    // Neither failed load may touch the graphic already held, so the pointer has to be the same
    // one.
    EXPECT_EQ(picture.Graphic(), before);

    // Changes of the graphic reach the picture's listeners.
    picture.Bitmap()->SetSize(2, 2);
    // Exactly 2: one for the successful load and one for the resize. The two failed loads between
    // them signalled nothing.
    EXPECT_EQ(changes, 2);
}

TEST(Picture, BitmapDataIsNameCountAndBmp) {
    TPicture picture;
    FillBitmap(*picture.Bitmap(), GradientPicture(5, 3));
    TMemoryStream stream;
    picture.WriteData(&stream);
    Bytes data = StreamBytes(stream);
    // 8 bytes of name (length byte plus 7 letters), 4 of count and 54 of BMP headers must be
    // exceeded before there are pixels. Stopping here also keeps the fixed offsets below in range.
    ASSERT_GT(data.size(), 8u + 4 + 54);
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(std::string(data.begin() + 1, data.begin() + 8), "TBitmap");
    uint32_t count;
    std::memcpy(&count, &data[8], 4);
    // The count covers only the BMP file, not the 12 bytes of name and count before it.
    EXPECT_EQ(count, data.size() - 12);
    EXPECT_EQ(data[12], 'B');
    EXPECT_EQ(data[13], 'M');

    // WriteData left the position at the end, so this appends bytes that stand for whatever
    // follows the picture in a component stream. ReadData must stop in front of them.
    stream.WriteBuffer("after", 5);
    stream.SetPosition(0);
    TPicture copy;
    copy.ReadData(&stream);
    EXPECT_EQ(stream.Position(), int64_t(data.size())); // the count bounds the read
    ASSERT_NE(dynamic_cast<TBitmap*>(copy.Graphic()), nullptr);
    EXPECT_TRUE(SamePixels(*copy.Bitmap(), GradientPicture(5, 3)));
}

TEST(Picture, JpegAndPngData) {
    std::string dir = ScratchDir();
    WriteFileBytes(dir + "/in.ppm", MakePPM(GradientPicture(16, 8)));
    Bytes jpeg = RunTool("cjpeg -quality 80 " + dir + "/in.ppm");
    Bytes png = RunTool("convert " + dir + "/in.ppm png:-");

    TPlatformJPEGImage j;
    LoadBytes(j, jpeg);
    TPicture picture;
    picture.SetGraphic(&j);
    TMemoryStream stream;
    picture.WriteData(&stream);
    Bytes data = StreamBytes(stream);
    EXPECT_EQ(std::string(data.begin() + 1, data.begin() + 1 + data[0]), "TJPEGImage");
    // Offset 15 is 1 length byte, 10 letters of TJPEGImage and 4 bytes of count.
    EXPECT_EQ(Bytes(data.begin() + 15, data.end()), jpeg); // the file itself after the count

    // PNG data is read with and without a count in front.
    for (bool counted : {true, false}) {
        TMemoryStream s;
        // Length byte 9 and the 9 letters of the name make 10 bytes. In the uncounted round the
        // PNG file follows them directly.
        s.WriteBuffer("\x09TPNGImage", 10);
        uint32_t count = uint32_t(png.size());
        if (counted) s.WriteBuffer(&count, 4);
        s.WriteBuffer(png.data(), int64_t(png.size()));
        s.SetPosition(0);
        TPicture p;
        p.ReadData(&s);
        auto* g = dynamic_cast<TPNGImage*>(p.Graphic());
        ASSERT_NE(g, nullptr) << counted;
        EXPECT_EQ(g->Width(), 16);
        EXPECT_EQ(SaveBytes(*g), png); // an unchanged file is written back as it was
    }
}

TEST(Picture, BadPictureData) {
    TPicture picture;
    picture.Bitmap()->SetSize(3, 3);
    TGraphic* before = picture.Graphic();

    // A count beyond the data, a class that is not registered, and a cut name.
    TMemoryStream big;
    // 14 bytes: length and name (8), a count of 0x7FFFFFFF with its low byte first (4), and only
    // "BM" as data. The literal is split because B is a hex digit and would otherwise be taken
    // into the \x7F escape.
    big.WriteBuffer("\x07TBitmap\xFF\xFF\xFF\x7F"
                    "BM",
                    14);
    big.SetPosition(0);
    EXPECT_THROW(picture.ReadData(&big), EReadError);
    EXPECT_EQ(picture.Graphic(), before);

    TMemoryStream cut;
    // The length byte promises 32 letters, but only 4 follow.
    cut.WriteBuffer("\x20TBit", 5);
    cut.SetPosition(0);
    EXPECT_THROW(picture.ReadData(&cut), EReadError);

    TMemoryStream unknown;
    unknown.WriteBuffer("\x08TUnknown", 9);
    unknown.SetPosition(0);
    // Unlike the two damaged streams, an unknown class is no error: the read succeeds and leaves
    // the picture without a graphic. The write below depends on that state.
    picture.ReadData(&unknown);
    EXPECT_EQ(picture.Graphic(), nullptr);

    // The empty name stands for no graphic, both ways.
    TMemoryStream empty;
    picture.WriteData(&empty);
    EXPECT_EQ(StreamBytes(empty), Bytes{0});
}

TEST(Picture, GraphicsConvertThroughAssign) {
    std::string dir = ScratchDir();
    WriteFileBytes(dir + "/in.ppm", MakePPM(GradientPicture(12, 6)));
    TPlatformJPEGImage jpeg;
    LoadBytes(jpeg, RunTool("cjpeg -quality 95 " + dir + "/in.ppm"));
    TPicture picture;
    picture.SetGraphic(&jpeg);
    TBitmap* bitmap = picture.Bitmap(); // replaces the JPEG image by an empty bitmap
    EXPECT_TRUE(bitmap->Empty());
    // The caller's jpeg must still hold its image here, although the picture has already dropped
    // its own graphic.
    bitmap->Assign(&jpeg);
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    // The reference repeats the encoding with the same input and quality, then lets djpeg decode
    // it.
    EXPECT_TRUE(SamePixels(*bitmap, ParsePNM(RunTool("cjpeg -quality 95 " + dir + "/in.ppm | djpeg -ppm"))));

    TPNGImage png;
    png.Assign(bitmap);
    TPlatformJPEGImage back;
    // Goes from one compressed format straight to another, with no bitmap named by the caller.
    back.Assign(&png);
    EXPECT_EQ(back.Width(), 12);
    Bytes file = SaveBytes(back);
    ASSERT_GT(file.size(), 2u);
    // FF D8 is the marker that opens a JPEG file.
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
}

} // namespace
} // namespace pemtrix
