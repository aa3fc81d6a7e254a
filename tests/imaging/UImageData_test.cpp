// Image data: the clip rectangle following picture sizes, the cached filtered picture, and
// streaming as nested properties.
#include "imaging/UImageData.h"

#include "imaging/RegisterImaging.h"
#include "imaging/UMaskedImage.h"
#include "platform/formats/JpegImage.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pemtrix;

namespace {

void SetPicture(TImageData& d, int w, int h, uint8_t value) {
    TSafetyBitmap b;
    b.NewImage(pf24bit, w, h);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) b.ScanLine(y)[i] = value;
    d.Picture()->SetGraphic(&b);
}

bool Is(const TRect& r, int l, int t, int rt, int b) {
    return r.Left == l && r.Top == t && r.Right == rt && r.Bottom == b;
}

class THolder : public TComponent {
    PEMTRIX_CLASS(THolder, TComponent)
public:
    explicit THolder(TComponent* owner = nullptr) : TComponent(owner) {}
    TImageData* Data() const { return fData.get(); }
    void SetData(TImageData* v) { fData->Assign(v); }

private:
    static void DeclareProperties(TPropertyBuilder<THolder>& p) {
        p.Object("ImageData", &THolder::Data, &THolder::SetData);
    }
    std::unique_ptr<TImageData> fData = std::make_unique<TImageData>();
};

std::string Written(THolder& h) {
    TMemoryStream m;
    WriteComponent(&m, &h);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

} // namespace

TEST(ImageData, ClipRectFollowsPictureSizes) {
    TImageData d;
    SetPicture(d, 4, 4, 9);
    EXPECT_TRUE(Is(d.ClipFilter()->ClipRect(), 0, 0, 4, 4));
    d.ClipFilter()->SetClipRect({1, 1, 3, 3});
    SetPicture(d, 6, 4, 9); // only the width differs: the clip stays
    EXPECT_TRUE(Is(d.ClipFilter()->ClipRect(), 1, 1, 3, 3));
    SetPicture(d, 5, 3, 9);
    EXPECT_TRUE(Is(d.ClipFilter()->ClipRect(), 0, 0, 5, 3));
    d.ClipFilter()->SetClipRect({2, 2, 2, 9}); // empty: the whole picture again
    EXPECT_TRUE(Is(d.ClipFilter()->ClipRect(), 0, 0, 5, 3));

    SetPicture(d, 100, 50, 9);
    d.ResetClipRect(1, 1);
    EXPECT_TRUE(Is(d.ClipFilter()->ClipRect(), 25, 0, 75, 50));
    d.ResetClipRect(4, 1); // too wide: full width, height MulDiv(1, 100, 4) = 25, centred on row 25
    EXPECT_TRUE(Is(d.ClipFilter()->ClipRect(), 0, 13, 100, 38));
    d.ResetClipRect(0, 1);
    EXPECT_TRUE(Is(d.ClipFilter()->ClipRect(), 0, 0, 100, 50));
}

TEST(ImageData, FilteredPictureIsCachedUntilAChange) {
    TImageData d;
    int changes = 0;
    TListener l([&](TObject*, const TGUID& id) {
        if (id == NID_Changed) ++changes;
    });
    d.Connect(&l);
    EXPECT_EQ(d.GetFilteredPicture()->Graphic(), nullptr); // empty picture
    SetPicture(d, 3, 2, 100);
    EXPECT_EQ(changes, 1);
    TPictureEx* r = d.GetFilteredPicture();
    TGraphic* first = r->Graphic();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(d.GetFilteredPicture()->Graphic(), first); // cached, not recomputed
    d.LightFilter()->SetBrightness(20);
    EXPECT_EQ(changes, 2);
    auto* b = dynamic_cast<TBitmap*>(d.GetFilteredPicture()->Graphic());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Pixel(2, 1), TColor(0x979797)); // 100 + 51
    // Clip, then tint, then light: white tint keeps the grey, light adds 51 again.
    d.MonotoneFilter()->SetRefColor(0xFFFFFF);
    d.ClipFilter()->SetClipRect({1, 0, 4, 2}); // one column beyond the picture: white
    b = dynamic_cast<TBitmap*>(d.GetFilteredPicture()->Graphic());
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Width(), 3);
    EXPECT_EQ(b->Pixel(0, 0), TColor(0x979797));
    EXPECT_EQ(b->Pixel(2, 0), TColor(0xFFFFFF));
    d.Disconnect(&l);
}

TEST(ImageData, JpegStaysAJpegUntilARasterFilterRuns) {
    RegisterImaging();
    TImageData d;
    TBitmap source;
    source.NewImage(pf24bit, 16, 8);
    TJPEGImage jpeg;
    jpeg.Assign(&source);
    d.Picture()->SetGraphic(&jpeg);
    ASSERT_TRUE(Is(d.ClipFilter()->ClipRect(), 0, 0, 16, 8));
    // The whole picture, no transparent colour, no active filter: a copy of the JPEG itself.
    TGraphic* g = d.GetFilteredPicture()->Graphic();
    ASSERT_NE(dynamic_cast<TPlatformJPEGImage*>(g), nullptr);
    EXPECT_TRUE(g->Equals(d.Picture()->Graphic()));
    // One active raster filter: a 24-bit bitmap.
    d.BlurFilter()->SetBlurCount(1);
    auto* b = dynamic_cast<TBitmap*>(d.GetFilteredPicture()->Graphic());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->PixelFormat(), pf24bit);
    EXPECT_EQ(b->Width(), 16);
}

TEST(ImageData, TransparentPixelsSurviveBlurring) {
    TImageData d;
    TSafetyBitmap b;
    b.NewImage(pf24bit, 5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = p[1] = p[2] = (x == 2 ? 0 : 200); // a black column is the transparent colour
        }
    d.Picture()->SetGraphic(&b);
    d.SetTransparentColor(0x000000);
    d.BlurFilter()->SetBlurCount(2);
    auto* r = dynamic_cast<TSafetyBitmap*>(d.GetFilteredPicture()->Graphic());
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Transparent());
    TBitmap mask;
    r->MaskedImage()->GetMask(&mask);
    ASSERT_EQ(mask.Width(), 5);
    TSafetyBitmap plain;
    plain.Assign(&b);
    plain.MaskedImage()->BuildMask(&plain, 0x000000);
    TBitmap expected;
    plain.MaskedImage()->GetMask(&expected);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(mask.Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
    // The blur did run: a pixel next to the black column is darker than 200.
    EXPECT_LT(r->Pixel(1, 2) & 0xFF, 200);
}

TEST(ImageData, StreamsNothingWhenNewAndRoundTripsItsFilters) {
    RegisterImaging(); // the picture's graphic class is found by name
    THolder h;
    const std::string plain = Written(h);
    EXPECT_EQ(plain.find("ImageData"), std::string::npos);

    SetPicture(*h.Data(), 6, 5, 77);
    h.Data()->ClipFilter()->SetClipRect({1, 1, 4, 5});
    h.Data()->BlurFilter()->SetBlurCount(3);
    h.Data()->SetTransparentColor(0x00FF00);
    const std::string bytes = Written(h);
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    m.SetPosition(0);
    THolder back;
    ReadComponent(&m, &back);
    ASSERT_NE(back.Data()->Picture()->Graphic(), nullptr);
    EXPECT_EQ(back.Data()->Picture()->Graphic()->Width(), 6);
    // The picture came first and reset the clip; the stored rectangle read afterwards holds.
    EXPECT_TRUE(Is(back.Data()->ClipFilter()->ClipRect(), 1, 1, 4, 5));
    EXPECT_EQ(back.Data()->BlurFilter()->BlurCount(), 3);
    EXPECT_EQ(back.Data()->TransparentColor(), 0x00FF00);

    TImageData copy;
    copy.Assign(h.Data());
    EXPECT_TRUE(Is(copy.ClipFilter()->ClipRect(), 1, 1, 4, 5));
    THolder other;
    EXPECT_ANY_THROW(copy.Assign(&other));
}
