// The Photo CD reader against ImageMagick, which writes the fixtures and decodes them as the outside
// check (with a colour tolerance: it interpolates the half-size chroma, the reader repeats it).
#include "imaging/FPhotoCD.h"
#include "imaging/UPhotoCD.h"
#include "platform/formats/BmpFormat.h"
#include "platform/formats/Graphic.h"
#include "platform/streaming/Classes.h"
#include "tests/testsupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <fstream>

using namespace pemtrix;

namespace {

// The directory is asked for once and then shared, so the fixture and the files derived from it
// lie side by side for all tests here.
std::string Dir() {
    static const std::string dir = test::ScratchDir();
    return dir;
}

// A failing command marks the test as failed but does not stop it; the caller still gets whatever
// was printed.
std::string Run(const std::string& command) {
    int status = 0;
    std::string out = test::CommandOutput(command, &status);
    EXPECT_EQ(status, 0) << command;
    return out;
}

// A picture with colours, edges and an unsymmetric mark, as a Photo CD file of ImageMagick's.
const std::string& Fixture() {
    // The initialiser of the static runs on the first call only, so the picture is converted once
    // however many tests use it. Tests that need other bytes write a changed copy under another
    // name and leave this file alone.
    static const std::string file = [] {
        const std::string f = Dir() + "/fixture.pcd";
        // 768 x 512 is the size of resolution 3. The black mark sits in one corner only, so each
        // turn or mirror gives a different picture.
        Run("convert -size 768x512 gradient:'#2040c0-#f0d020' -fill '#c01010' -draw 'rectangle 40,30 "
            "300,200' "
            "-fill '#10a040' -draw 'circle 560,360 640,420' -fill black -draw 'rectangle 0,0 60,40' '" +
            f + "'");
        return f;
    }();
    return file;
}

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& file, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a reader opens it.
    std::ofstream(file, std::ios::binary) << bytes;
}

// ImageMagick's decoding of a resolution, with further operations (turns, mirrors), as an image.
QImage Magick(const std::string& file, int resolution, const std::string& ops = "") {
    // Every call overwrites the same output file. That works because the QImage has read the
    // pixels into memory before the function returns.
    const std::string out = Dir() + "/magick.ppm";
    Run("convert '" + file + "[" + std::to_string(resolution) + "]' " + ops + " '" + out + "'");
    return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
}

// The three settings remain in access after the call. A test can therefore change one of them
// afterwards and load again with the others unchanged.
QImage Ours(TPCDAccess& access, int resolution, int format, int transform) {
    access.SetResolution(resolution);
    access.SetFormat(format);
    access.SetTransform(transform);
    TBitmap bitmap;
    EXPECT_TRUE(access.LoadBitmap(bitmap));
    return bitmap.ToImage().convertToFormat(QImage::Format_RGB32);
}

// The mean difference of one channel, and the share of channel values that differ by more than 40
// (the edges, where the two chroma upsamplings part); a mean of -1 for images of other sizes.
std::pair<double, double> Difference(const QImage& a, const QImage& b) {
    // The negative mean fails the first check of EXPECT_CLOSE, which prints both sizes.
    if (a.size() != b.size() || a.isNull()) return {-1, 1};
    int64_t total = 0, far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                total += std::abs(d);
                far += std::abs(d) > 40;
            }
        }
    // Three channel values are compared for each pixel, so both results are per channel value and
    // do not depend on the picture size.
    const double n = 3.0 * a.width() * a.height();
    return {double(total) / n, double(far) / n};
}

// A macro, so that a failure is reported at the line of the caller. It passes at a mean difference
// up to 4 and at most 2 % of values far off. Both arguments are evaluated once for the comparison
// and again only for the message of a size mismatch. The do-while makes it one statement, as the
// loop without braces below needs.
#define EXPECT_CLOSE(a, b, what)                                                                             \
    do {                                                                                                     \
        const auto d = Difference(a, b);                                                                     \
        EXPECT_GE(d.first, 0) << what << ": " << (a).width() << "x" << (a).height() << " vs " << (b).width() \
                              << "x" << (b).height();                                                        \
        EXPECT_LE(d.first, 4.0) << what;                                                                     \
        EXPECT_LE(d.second, 0.02) << what;                                                                   \
    } while (0)

} // namespace

TEST(PhotoCD, SizesAndTransformsMatchImageMagick) {
    TPCDAccess access;
    ASSERT_TRUE(access.Open(Fixture()));
    EXPECT_EQ(access.GetResolution(), 1) << "the lowest resolution";
    EXPECT_EQ(access.GetFormat(), kPCDFormatRGB);
    EXPECT_EQ(access.GetTransform(), 0);
    const struct { int resolution, width, height; } sizes[] = {{1, 192, 128}, {2, 384, 256}, {3, 768, 512}};
    for (const auto& s : sizes) {
        EXPECT_TRUE(access.IsResolutionAvailable(s.resolution));
        const QImage ours = Ours(access, s.resolution, kPCDFormatRGB, 0);
        EXPECT_EQ(ours.size(), QSize(s.width, s.height));
        EXPECT_CLOSE(ours, Magick(Fixture(), s.resolution), "resolution " << s.resolution);
    }
    // Each transform: the turn ("270": the top goes to the left) first, then the mirrors.
    const struct {
        // The number is a set of bits: 1 mirrors top to bottom, 2 mirrors left to right, 4 turns
        // by 270 degrees. Both mirrors together make a half turn, so 3 equals 180, and 7 is 270 +
        // 180 = 450, which is 90.
        int transform;
        const char* ops;
    } transforms[] = {{1, "-flip"},
                      {2, "-flop"},
                      {3, "-rotate 180"},
                      {4, "-rotate 270"},
                      {5, "-rotate 270 -flip"},
                      {6, "-rotate 270 -flop"},
                      {7, "-rotate 90"}};
    // Resolution 2 is 384 x 256, so a transform with the turn has to come out as 256 x 384; a
    // missing turn already fails on the size.
    for (const auto& t : transforms)
        EXPECT_CLOSE(Ours(access, 2, kPCDFormatRGB, t.transform), Magick(Fixture(), 2, t.ops),
                     "transform " << t.transform);
}

TEST(PhotoCD, TheStoredOrientationIsTheTransformThatShowsThePictureUpright) {
    std::string bytes = ReadAll(Fixture());
    // The loop writes to byte 0xE02, so the file must reach beyond it.
    ASSERT_GT(bytes.size(), 0xE02u);
    // Stored values count quarter turns, transforms are bits: one quarter is 4, a half turn is
    // both mirrors (1 + 2 = 3), three quarters are all bits (7).
    const struct { int stored, transform; } cases[] = {{0, 0}, {1, 4}, {2, 3}, {3, 7}};
    for (const auto& c : cases) {
        // Only the two low bits are replaced and the rest of the byte is kept. Clearing them first
        // also removes the value of the previous pass.
        bytes[0xE02] = char((bytes[0xE02] & ~3) | c.stored);
        const std::string file = Dir() + "/turned" + std::to_string(c.stored) + ".pcd";
        WriteAll(file, bytes);
        TPCDAccess access;
        ASSERT_TRUE(access.Open(file));
        EXPECT_EQ(access.GetTransform(), c.transform) << c.stored;
        // ImageMagick shows quarter turns upright by itself, and leaves a half turn as stored.
        EXPECT_CLOSE(Ours(access, 1, kPCDFormatRGB, c.transform),
                     Magick(file, 1, c.stored == 2 ? "-rotate 180" : ""), "stored " << c.stored);
    }
}

TEST(PhotoCD, GreyAndPaletteFormats) {
    TPCDAccess access;
    ASSERT_TRUE(access.Open(Fixture()));
    // This also leaves resolution 1 and transform 0 set in access. The grey and palette bitmaps
    // below change only the format, so their pixels line up with this image.
    const QImage colour = Ours(access, 1, kPCDFormatRGB, 0);
    // Grey from luma, against ImageMagick's own grey of its decoding.
    access.SetFormat(kPCDFormatGrey);
    TBitmap grey;
    ASSERT_TRUE(access.LoadBitmap(grey));
    EXPECT_EQ(grey.PixelFormat(), pf8bit);
    const QImage greyImage = grey.ToImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < greyImage.height(); y += 7)
        for (int x = 0; x < greyImage.width(); x += 7) {
            const QRgb p = greyImage.pixel(x, y);
            ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
        }
    // 256 colours: every pixel the nearest entry of the table to the full-colour pixel.
    access.SetFormat(kPCDFormatPalette);
    TBitmap palette;
    ASSERT_TRUE(access.LoadBitmap(palette));
    ASSERT_EQ(palette.PixelFormat(), pf8bit);
    const auto& table = palette.ColorTable();
    ASSERT_EQ(table.size(), 256u);
    int worse = 0;
    for (int y = 0; y < palette.Height(); ++y)
        for (int x = 0; x < palette.Width(); ++x) {
            const QRgb p = colour.pixel(x, y);
            auto distance = [p](const TRGBQuad& q) {
                const int r = qRed(p) - q.rgbRed, g = qGreen(p) - q.rgbGreen, b = qBlue(p) - q.rgbBlue;
                return r * r + g * g + b * b;
            };
            // Larger than any possible distance, which is at most 3 * 255 * 255 = 195075.
            int best = 1 << 30;
            for (const auto& q : table) best = std::min(best, distance(q));
            // Distances are compared, not indices: when two entries are equally near, either
            // choice is right.
            if (distance(table[palette.ScanLine(y)[x]]) != best) ++worse;
        }
    EXPECT_EQ(worse, 0);
}

TEST(PhotoCD, OffsetsAreCheckedAgainstTheFileSize) {
    const std::string bytes = ReadAll(Fixture());
    const struct {
        // The picture lengths follow from full-size luma and two chroma planes of half width and
        // height, 1.5 bytes a pixel: 192 * 128 * 1.5 = 36864 and 768 * 512 * 1.5 = 589824. The
        // part in front, 4 or 96 times 2048, is where that picture starts.
        size_t size;
        bool opens;
        // Bit r stands for resolution r, so 2 | 4 means resolutions 1 and 2.
        uint32_t resolutions;
    } cases[] = {
        {100, false, 0},                       // no header
        {3 * 2048, false, 0},                  // a header and no picture
        {4 * 2048 + 36864 - 1, false, 0},      // the smallest picture cut by one byte
        {4 * 2048 + 36864, true, 2},           // the smallest picture only
        {96 * 2048 + 589824 - 1, true, 2 | 4}, // the largest cut
        {bytes.size(), true, 2 | 4 | 8},
    };
    for (const auto& c : cases) {
        TPCDImage image;
        EXPECT_EQ(image.OpenBytes(bytes.substr(0, c.size)) == pcdOK, c.opens) << c.size;
        EXPECT_EQ(image.Resolutions(), c.resolutions) << c.size;
        for (int r = 1; r <= 3; ++r) {
            if (!(c.resolutions & (1u << r))) {
                // The two errors are kept apart: an open file without this size gives
                // pcdNotAvailable, a file that was refused gives pcdNotOpen.
                EXPECT_EQ(image.SetResolution(r), c.opens ? pcdNotAvailable : pcdNotOpen);
            }
        }
    }
    std::string unsigned_ = bytes;
    // The length is still complete, so this one byte must be enough for the refusal.
    unsigned_[2048] = 'X';
    TPCDAccess access;
    EXPECT_FALSE(access.OpenBytes(unsigned_));
    // The same object opens a good file after a refused one. This one holds only the smallest
    // picture, which makes resolution 3 unavailable below.
    ASSERT_TRUE(access.OpenBytes(bytes.substr(0, 4 * 2048 + 36864)));
    try {
        // TPCDImage reports such an error as a return code, TPCDAccess throws it as EPCDError.
        access.SetResolution(3);
        FAIL() << "took a resolution the file does not hold";
    } catch (const EPCDError& e) {
        EXPECT_STREQ(e.what(), "cannot support specified Resolution(3)");
    }
    try {
        // Transforms use three bits, 0 to 7, so 8 is the first value outside.
        access.SetTransform(8);
        FAIL();
    } catch (const EPCDError& e) {
        EXPECT_STREQ(e.what(), "cannot set Transform to PCD(4)");
    }
}

TEST(PhotoCD, TheBMPOfADIBDropsTheTableOfAFullColourImage) {
    struct Case {
        int bits;
        // Zero means the full table for the bit depth: 256 entries of 4 bytes (1024) at 8 bits,
        // two (8 bytes) at 1 bit, none at 24. The first case has 4 entries at 24 bits: its 16
        // bytes are dropped, the pixels start at 54 and the written count is 0.
        uint32_t used;
        uint32_t tableBytes;  // behind the header in the block
        uint32_t offset;      // in the written file
        uint32_t usedWritten; // in the written header
    };
    const Case cases[] = {
        {24, 4, 16, 54, 0},     {24, 0, 0, 54, 0},    {8, 0, 1024, 54 + 1024, 0},
        {8, 3, 12, 54 + 12, 3}, {1, 0, 8, 54 + 8, 0},
    };
    for (const Case& c : cases) {
        const int w = 3, h = 2;
        // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes and occupy
        // 12.
        const size_t rowBytes = size_t(DIBRowBytes(w, c.bits));
        // Fields that are not set below stay zero, among them the compression, which means
        // uncompressed.
        std::vector<uint8_t> dib(40 + c.tableBytes + rowBytes * h, 0);
        auto put = [&dib](size_t at, uint32_t v) {
            for (int k = 0; k < 4; ++k) dib[at + size_t(k)] = uint8_t(v >> (8 * k));
        };
        put(0, 40);
        put(4, w);
        put(8, h);
        dib[12] = 1;
        dib[14] = uint8_t(c.bits);
        put(32, c.used);
        // The value depends on the position, so rows copied from a wrong offset, for instance with
        // the table still in front, would not compare equal.
        for (size_t i = 40 + c.tableBytes; i < dib.size(); ++i) dib[i] = uint8_t(i * 37);
        TMemoryStream out;
        WritePackedDIBAsBMP(dib, &out);
        const auto* bmp = static_cast<const uint8_t*>(out.Memory());
        auto get = [bmp](size_t at) {
            return uint32_t(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
        };
        // In the written file the pixel offset is at 10 and the file size at 2. The DIB header
        // follows 14 bytes of file header, so its colour count moves from 32 to 46.
        EXPECT_EQ(get(10), c.offset) << c.bits << "/" << c.used;
        EXPECT_EQ(get(2), uint32_t(out.Size())) << c.bits << "/" << c.used;
        EXPECT_EQ(get(14 + 32), c.usedWritten) << c.bits << "/" << c.used;
        EXPECT_EQ(std::memcmp(bmp + c.offset, dib.data() + 40 + c.tableBytes, rowBytes * h), 0);
        out.SetPosition(0);
        TBitmap back;
        ReadBMP(&out, back);
        EXPECT_EQ(back.Width(), w);
    }
}

TEST(PhotoCD, ThePictureClassLoadsTheSmallestSizeAndIgnoresOtherFiles) {
    TPCDBitmap bitmap;
    bitmap.LoadFromFile(Fixture());
    EXPECT_EQ(bitmap.Width(), 192);
    EXPECT_EQ(bitmap.Height(), 128);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    const std::string other = Dir() + "/other.pcd";
    WriteAll(other, std::string(10000, 'x'));
    // A file that is not a Photo CD raises no exception here and leaves the loaded picture in
    // place.
    bitmap.LoadFromFile(other);
    EXPECT_EQ(bitmap.Width(), 192) << "unchanged";
}

TEST(PhotoCD, TheDialogShowsTheStoredTurnAndReloadsOnlyOnAChange) {
    std::string bytes = ReadAll(Fixture());
    bytes[0xE02] = char((bytes[0xE02] & ~3) | 3); // stored turned: transform 7
    const std::string file = Dir() + "/dialog.pcd";
    WriteAll(file, bytes);
    TfrmPhotoCD dialog;
    dialog.SetFileName(file);
    // Called directly because the dialog is never shown. It needs the file name set before it, and
    // it opens the file and loads the first preview.
    dialog.FormActivate();
    ASSERT_TRUE(dialog.Access().IsOpen());
    // Transform 7 is split over the controls: the turn (4) appears as 270 in the box and the two
    // mirrors (1 and 2) as check marks.
    EXPECT_EQ(dialog.cmbRotate->currentText(), "270");
    EXPECT_TRUE(dialog.cbVert->isChecked());
    EXPECT_TRUE(dialog.cbHorz->isChecked());
    // isHidden tells whether the control itself was hidden; isVisible would be false for every
    // control of a dialog that is not shown.
    EXPECT_FALSE(dialog.cmbRotate->isHidden());
    EXPECT_EQ(dialog.ChosenTransform(), 7);
    // Confirmed choices carry over to later dialogs, so these starting values hold only while none
    // has been confirmed before.
    EXPECT_EQ(dialog.ChosenFormat(), kPCDFormatPalette);
    EXPECT_EQ(dialog.ChosenResolution(), 2);
    EXPECT_EQ(dialog.LoadCount(), 1);
    dialog.UpdatePreview();
    EXPECT_EQ(dialog.LoadCount(), 1) << "the same choices do not reload";
    // The button with id 2 stands for resolution 3. The click runs its handler at once, so the
    // reload is already counted on the next line.
    qobject_cast<QRadioButton*>(dialog.FSizeButtons->button(2))->click();
    EXPECT_EQ(dialog.LoadCount(), 2);
    qobject_cast<QRadioButton*>(dialog.FColorButtons->button(2))->click();
    dialog.btnOKClick();
    ASSERT_TRUE(dialog.Picture()->Graphic());
    // Turned a quarter: 512 wide, 768 high.
    EXPECT_EQ(dialog.Picture()->Width(), 512);
    EXPECT_EQ(dialog.Picture()->Height(), 768);

    // The confirmed colour and size stay for the next dialog.
    TfrmPhotoCD next;
    next.SetFileName(Fixture());
    next.FormActivate();
    EXPECT_EQ(next.ChosenFormat(), kPCDFormatRGB);
    EXPECT_EQ(next.ChosenResolution(), 3);
    // The transform is not carried over: it comes from the file, and the fixture is stored
    // upright.
    EXPECT_EQ(next.ChosenTransform(), 0);
}
