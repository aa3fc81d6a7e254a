// Image filters on small bitmap pictures: clipping, the raster effects, notifications and the
// stored clip rectangle.
#include "ImagingFixtures.h"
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
    // The rows of a 24-bit bitmap hold blue, green and red in that byte order. The largest value
    // is 31 (x or y = 3), far below the byte limit, so nothing wraps. The local bitmap ends with
    // this function, so the tests count on the picture keeping its own copy.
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

// Expected colour of a pixel that Fill wrote, and it must change together with Fill. A TColor has
// red in the low byte and blue in the third, the reverse of the row bytes: Source(2, 3) = 7 | 31
// << 8 | 21 << 16 = 0x151F07.
TColor Source(int x, int y) {
    return TColor(7 | (10 * y + 1) << 8 | (10 * x + 1) << 16);
}

// Null when the picture is empty or holds something other than a bitmap. The picture keeps
// ownership, so fetch the pointer again after the picture receives a new graphic.
TBitmap* Bmp(TPicture& p) {
    return dynamic_cast<TBitmap*>(p.Graphic());
}

// Gives the filters an owner that can be streamed. The setters assign into the existing filter
// objects and never swap them, so a listener connected to a filter stays connected. The class and
// property names are part of the stored form: the blur range test below addresses "THolder" and
// "BlurFilter.BlurCount" by text.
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
    // Right and Bottom are exclusive: columns 1 and 2 and rows 2 and 3 remain, a 2 x 2 result
    // whose pixel (0, 0) is source pixel (1, 2).
    f.SetClipRect({1, 2, 3, 4});
    EXPECT_TRUE(f.CanApply(&src));
    f.Apply(&src, &dst, bounds);
    ASSERT_NE(Bmp(dst), nullptr);
    EXPECT_NE(dynamic_cast<TSafetyBitmap*>(dst.Graphic()), nullptr);
    EXPECT_EQ(bounds.Right, 2);
    EXPECT_EQ(bounds.Bottom, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(Bmp(dst)->Pixel(x, y), Source(x + 1, y + 2));

    // The result takes the size of the rectangle, 4 x 3, although the source covers just columns 2
    // and 3 and rows 2 and 3 of it. Result pixel (2, 0) would be source column 4 and (0, 2) source
    // row 4, both outside, so they show BackColor.
    f.SetClipRect({2, 2, 6, 5});
    f.BackColor = 0x00FF00;
    f.Apply(&src, &dst, bounds);
    ASSERT_EQ(Bmp(dst)->Width(), 4);
    EXPECT_EQ(Bmp(dst)->Pixel(1, 1), Source(3, 3));
    EXPECT_EQ(Bmp(dst)->Pixel(2, 0), TColor(0x00FF00));
    EXPECT_EQ(Bmp(dst)->Pixel(0, 2), TColor(0x00FF00));

    // The whole picture without transparency: a plain copy of the same class.
    f.SetClipRect({0, 0, 4, 4});
    f.Apply(&src, &dst, bounds);
    // An exact class comparison is needed: a TSafetyBitmap is also a TBitmap, so a dynamic_cast
    // would not tell the plain copy from a clipped result.
    EXPECT_EQ(dst.Graphic()->ClassType(), TBitmap::StaticClass());
}

// A clipped bitmap has the source's pixel format and colour table, but not its transparency.
TEST(ImageFilter, ClipKeepsFormatAndColoursButNotTransparency) {
    TBitmap b;
    // Entries are stored blue, green, red: {40, 50, 60} reads back as TColor 0x28323C. White is in
    // the table but no pixel uses it, so the size check below also shows that unused entries are
    // copied.
    const std::vector<TRGBQuad> table = {{10, 20, 30, 0}, {40, 50, 60, 0}, {255, 255, 255, 0}};
    b.NewImage(pf8bit, 4, 3, table);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) b.ScanLine(y)[x] = uint8_t((x + y) % 2);
    b.SetTransparentColor(TColor(0xFFFFFF)); // not in the picture
    b.SetTransparent(true);
    TPicture src, dst;
    src.SetGraphic(&b);
    TClipFilter f;
    f.SetClipRect({1, 0, 3, 3});
    TRect bounds;
    f.Apply(&src, &dst, bounds);
    auto* out = dynamic_cast<TSafetyBitmap*>(dst.Graphic());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->PixelFormat(), pf8bit);
    EXPECT_EQ(out->ColorTable().size(), table.size());
    // The clip starts at column 1, so this is source pixel (1, 0) with index (1 + 0) % 2 = 1. Its
    // right neighbour is source (2, 0) with index 0.
    EXPECT_EQ(out->Pixel(0, 0), TColor(0x28323C)); // index 1 of the copied table
    EXPECT_EQ(out->Pixel(1, 0), TColor(0x0A141E));
    EXPECT_FALSE(out->Transparent());
    EXPECT_FALSE(dst.Graphic()->Transparent());
}

// The clip filter is active for a picture when its rectangle cuts it, or when it must make a safe
// bitmap for transparency; it answers for the picture it is given, whatever it clipped last.
TEST(ImageFilter, ClipIsActiveForThePictureItIsGiven) {
    TPicture plain, safe, none, clipped;
    Fill(plain);
    TSafetyBitmap sb;
    sb.NewImage(pf24bit, 4, 4);
    safe.SetGraphic(&sb);
    // An empty rectangle stands for the whole picture. {0, 0, 4, 5} cuts nothing off but reaches
    // one row too far, which also needs a new bitmap. With transparency on, the plain bitmap must
    // be converted while the safe one can stay as it is. A picture without a graphic still counts
    // as cut by a real rectangle; a null picture is never active.
    const struct {
        TRect clip;
        bool transparent;
        TPicture* picture;
        bool want;
    } cases[] = {
        {{}, false, &plain, false},
        {{0, 0, 4, 4}, false, &plain, false},
        {{1, 0, 4, 4}, false, &plain, true},
        {{0, 0, 4, 5}, false, &safe, true},
        {{}, true, &plain, true},
        {{0, 0, 4, 4}, true, &safe, false},
        {{2, 2, 3, 3}, false, &none, true},
        {{}, false, nullptr, false},
    };
    for (const auto& c : cases) {
        TClipFilter f;
        f.SetClipRect(c.clip);
        f.Transparent = c.transparent;
        // Clip another picture first, and let it go: the answer must not depend on it.
        {
            TPicture other;
            Fill(other);
            TRect bounds;
            f.Apply(&other, &clipped, bounds);
        }
        EXPECT_EQ(f.IsActive(c.picture), c.want) << c.clip.Left << "," << c.clip.Top << "," << c.clip.Right
                                                 << "," << c.clip.Bottom << " " << c.transparent;
    }
}

TEST(ImageFilter, RasterFiltersRunTheirEffectOnA24BitCopy) {
    TPicture src, dst;
    Fill(src);
    TRect bounds;
    TLightFilter light;
    light.Apply(&src, &dst, bounds); // inactive: a copy
    EXPECT_EQ(Bmp(dst)->Pixel(2, 3), Source(2, 3));
    EXPECT_FALSE(light.IsActive(&src));
    // 20 percent of 255 is 51. Source (2, 3) has red 7, green 31 and blue 21, which become 58, 82
    // and 72; none comes near 255, so clamping plays no part here.
    light.SetBrightness(20); // + 51 per channel
    EXPECT_TRUE(light.IsActive(&src));
    light.Apply(&src, &dst, bounds);
    ASSERT_EQ(Bmp(dst)->PixelFormat(), pf24bit);
    EXPECT_EQ(Bmp(dst)->Pixel(2, 3), TColor(58 | 82 << 8 | 72 << 16));
    EXPECT_EQ(bounds.Right, 4);

    TMonotoneFilter tint;
    tint.SetRefColor(0xFFFFFF);
    // Reads src again and replaces dst, so the brightening above is not in these numbers. The sum
    // is 5798, and 5798 / 256 = 22.6 is cut to 22. White as the reference colour leaves the plain
    // grey.
    tint.Apply(&src, &dst, bounds);
    // (29 x 21 + 150 x 31 + 77 x 7) shr 8 = 22.
    EXPECT_EQ(Bmp(dst)->Pixel(2, 3), TColor(22 | 22 << 8 | 22 << 16));

    TBlurFilter blur;
    // The sign of the count picks the effect: zero gives none, a negative count sharpens by its
    // absolute value, a positive count is the number of blur passes.
    EXPECT_EQ(blur.CreateEffector(), nullptr);
    blur.SetBlurCount(-3);
    auto e = blur.CreateEffector();
    auto* sharp = dynamic_cast<TGREffectUnsharpMask*>(e.get());
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(sharp->Amount, 3);
    blur.SetBlurCount(10);
    // Replacing e destroys the sharpening effect, so the pointer sharp must not be used from here
    // on.
    e = blur.CreateEffector();
    ASSERT_NE(dynamic_cast<TGREffectBlur*>(e.get()), nullptr);
    EXPECT_EQ(static_cast<TGREffectBlur*>(e.get())->PassCount, 10);

    TPicture empty;
    EXPECT_FALSE(blur.CanApply(&empty));
    // dst still holds the tinted bitmap, so the null graphic shows that Apply empties its target
    // when there is nothing to filter.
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
    // Both values differ from the defaults in b, yet the listener hears a single change once the
    // assignment is complete. Setting a value that is already there, as below, stays silent.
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
    // The stream is binary and may contain zero bytes, so the length is passed explicitly; without
    // it the search could stop early and pass for the wrong reason.
    std::string plain(static_cast<const char*>(m.Memory()), size_t(m.Size()));
    EXPECT_EQ(plain.find("ClipRect"), std::string::npos);
    EXPECT_EQ(plain.find("BlurCount"), std::string::npos);

    // One value is negative, 300 does not fit a byte and 70000 does not fit 16 bits, so a narrowed
    // or unsigned read would show.
    h.Clip()->SetClipRect({3, -4, 300, 70000});
    h.Blur()->SetBlurCount(-2);
    TMemoryStream m2;
    WriteComponent(&m2, &h);
    m2.SetPosition(0);
    THolder back;
    int changes = 0;
    // Counts notifications of whatever id, and is connected before the read, so even one sent
    // while the rectangle is loading would be noticed.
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

// A stored blur count is kept within the strongest blur and sharpening: a document holding a huge
// count must not run that many passes over the picture.
TEST(ImageFilter, BlurCountFromAStreamStaysInRange) {
    // 11 lies just past the limit and 10 on it; -6 and 3 must pass unchanged. INT32_MIN has no
    // positive counterpart in 32 bits, so the count has to be limited before it is negated for the
    // sharpening amount.
    const struct {
        int64_t stored;
        int want;
    } cases[] = {
        {1000000000, 10}, {-1000000000, -10}, {INT32_MIN, -10}, {11, 10}, {10, 10}, {-6, -6}, {3, 3},
    };
    for (const auto& c : cases) {
        TMemoryStream m;
        // The stream is built by hand because SetBlurCount limits its argument: WriteComponent
        // could never store a count this large.
        test::PutIntProperty(m, "THolder", "BlurFilter.BlurCount", c.stored);
        THolder back;
        ReadComponent(&m, &back);
        EXPECT_EQ(back.Blur()->BlurCount(), c.want) << c.stored;
        auto e = back.Blur()->CreateEffector();
        // No case wants zero, so a missing effect is a failure here. Sharpening stores the negated
        // count, hence -c.want.
        if (auto* blur = dynamic_cast<TGREffectBlur*>(e.get()))
            EXPECT_EQ(blur->PassCount, c.want) << c.stored;
        else if (auto* sharp = dynamic_cast<TGREffectUnsharpMask*>(e.get()))
            EXPECT_EQ(sharp->Amount, -c.want) << c.stored;
        else
            ADD_FAILURE() << c.stored << ": no effect";
    }
    TBlurFilter f;
    f.SetBlurCount(500);
    EXPECT_EQ(f.BlurCount(), 10);
}
