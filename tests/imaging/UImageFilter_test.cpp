// Image filters on small bitmap pictures: clipping, the raster effects, notifications and the
// stored clip rectangle.
#include "imaging/UImageFilter.h"

#include "imaging/UMaskedImage.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pemtrix;

namespace {

// 4 x 4, pixel (x, y) = blue 10x + 1, green 10y + 1, red 7.
void Fill(TPicture& p) {
    TBitmap b;
    b.NewImage(pf24bit, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* q = b.ScanLine(y) + 3 * x;
            q[0] = uint8_t(10 * x + 1);
            q[1] = uint8_t(10 * y + 1);
            q[2] = 7;
        }
    p.SetGraphic(&b);
}

TColor Source(int x, int y) {
    return TColor(7 | (10 * y + 1) << 8 | (10 * x + 1) << 16);
}

TBitmap* Bmp(TPicture& p) {
    return dynamic_cast<TBitmap*>(p.Graphic());
}

class THolder : public TComponent {
    PEMTRIX_CLASS(THolder, TComponent)
public:
    explicit THolder(TComponent* owner = nullptr) : TComponent(owner) {}
    TClipFilter* Clip() const { return fClip.get(); }
    void SetClip(TClipFilter* v) { fClip->Assign(v); }
    TBlurFilter* Blur() const { return fBlur.get(); }
    void SetBlur(TBlurFilter* v) { fBlur->Assign(v); }

private:
    static void DeclareProperties(TPropertyBuilder<THolder>& p) {
        p.Object("ClipFilter", &THolder::Clip, &THolder::SetClip);
        p.Object("BlurFilter", &THolder::Blur, &THolder::SetBlur);
    }
    std::unique_ptr<TClipFilter> fClip = std::make_unique<TClipFilter>();
    std::unique_ptr<TBlurFilter> fBlur = std::make_unique<TBlurFilter>();
};

} // namespace

TEST(ImageFilter, ClipCutsTheRectangleAndPaintsUncoveredPartsWithTheBackColour) {
    TPicture src, dst;
    Fill(src);
    TClipFilter f;
    TRect bounds;
    f.SetClipRect({1, 2, 3, 4});
    EXPECT_TRUE(f.CanApply(&src));
    f.Apply(&src, &dst, bounds);
    ASSERT_NE(Bmp(dst), nullptr);
    EXPECT_NE(dynamic_cast<TSafetyBitmap*>(dst.Graphic()), nullptr);
    EXPECT_EQ(bounds.Right, 2);
    EXPECT_EQ(bounds.Bottom, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(Bmp(dst)->Pixel(x, y), Source(x + 1, y + 2));

    f.SetClipRect({2, 2, 6, 5});
    f.BackColor = 0x00FF00;
    f.Apply(&src, &dst, bounds);
    ASSERT_EQ(Bmp(dst)->Width(), 4);
    EXPECT_EQ(Bmp(dst)->Pixel(1, 1), Source(3, 3));
    EXPECT_EQ(Bmp(dst)->Pixel(2, 0), TColor(0x00FF00));
    EXPECT_EQ(Bmp(dst)->Pixel(0, 2), TColor(0x00FF00));
    EXPECT_TRUE(f.IsActive());

    // The whole picture without transparency: a plain copy of the same class.
    f.SetClipRect({0, 0, 4, 4});
    f.Apply(&src, &dst, bounds);
    EXPECT_EQ(dst.Graphic()->ClassType(), TBitmap::StaticClass());
    EXPECT_FALSE(f.IsActive());
}

TEST(ImageFilter, RasterFiltersRunTheirEffectOnA24BitCopy) {
    TPicture src, dst;
    Fill(src);
    TRect bounds;
    TLightFilter light;
    light.Apply(&src, &dst, bounds); // inactive: a copy
    EXPECT_EQ(Bmp(dst)->Pixel(2, 3), Source(2, 3));
    EXPECT_FALSE(light.IsActive());
    light.SetBrightness(20); // + 51 per channel
    light.Apply(&src, &dst, bounds);
    ASSERT_EQ(Bmp(dst)->PixelFormat(), pf24bit);
    EXPECT_EQ(Bmp(dst)->Pixel(2, 3), TColor(58 | 82 << 8 | 72 << 16));
    EXPECT_EQ(bounds.Right, 4);

    TMonotoneFilter tint;
    tint.SetRefColor(0xFFFFFF);
    tint.Apply(&src, &dst, bounds);
    // (29 x 21 + 150 x 31 + 77 x 7) shr 8 = 22.
    EXPECT_EQ(Bmp(dst)->Pixel(2, 3), TColor(22 | 22 << 8 | 22 << 16));

    TBlurFilter blur;
    EXPECT_EQ(blur.CreateEffector(), nullptr);
    blur.SetBlurCount(-3);
    auto e = blur.CreateEffector();
    auto* sharp = dynamic_cast<TGREffectUnsharpMask*>(e.get());
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(sharp->Amount, 3);
    blur.SetBlurCount(10);
    e = blur.CreateEffector();
    ASSERT_NE(dynamic_cast<TGREffectBlur*>(e.get()), nullptr);
    EXPECT_EQ(static_cast<TGREffectBlur*>(e.get())->PassCount, 10);

    TPicture empty;
    EXPECT_FALSE(blur.CanApply(&empty));
    blur.Apply(&empty, &dst, bounds);
    EXPECT_EQ(dst.Graphic(), nullptr);
}

TEST(ImageFilter, ChangesAndAssignment) {
    int changes = 0;
    TListener l([&](TObject*, const TGUID& id) {
        if (id == NID_Changed) ++changes;
    });
    TLightFilter a, b;
    b.Connect(&l);
    a.SetBrightness(5);
    a.SetContrast(-7);
    b.Assign(&a);
    EXPECT_EQ(changes, 1); // two properties, one update
    EXPECT_EQ(b.Contrast(), -7);
    b.SetContrast(-7);
    EXPECT_EQ(changes, 1);
    TBlurFilter other;
    other.SetBlurCount(4);
    b.Assign(&other); // unrelated filter classes: ignored
    EXPECT_EQ(b.Brightness(), 5);
    EXPECT_EQ(changes, 1);
    b.Disconnect(&l);
}

TEST(ImageFilter, ClipRectStreamsOnlyWhenSetAndReadsBackWithoutNotification) {
    THolder h;
    TMemoryStream m;
    WriteComponent(&m, &h);
    std::string plain(static_cast<const char*>(m.Memory()), size_t(m.Size()));
    EXPECT_EQ(plain.find("ClipRect"), std::string::npos);
    EXPECT_EQ(plain.find("BlurCount"), std::string::npos);

    h.Clip()->SetClipRect({3, -4, 300, 70000});
    h.Blur()->SetBlurCount(-2);
    TMemoryStream m2;
    WriteComponent(&m2, &h);
    m2.SetPosition(0);
    THolder back;
    int changes = 0;
    TListener l([&](TObject*, const TGUID&) { ++changes; });
    back.Clip()->Connect(&l);
    ReadComponent(&m2, &back);
    const TRect r = back.Clip()->ClipRect();
    EXPECT_EQ(r.Left, 3);
    EXPECT_EQ(r.Top, -4);
    EXPECT_EQ(r.Right, 300);
    EXPECT_EQ(r.Bottom, 70000);
    EXPECT_EQ(back.Blur()->BlurCount(), -2);
    EXPECT_EQ(changes, 0);
    back.Clip()->Disconnect(&l);
}
