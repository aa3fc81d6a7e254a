// Fills: the effective kind, assignment, gradient directions, streaming as nested
// properties, notifications and painting on small bitmaps.
#include "imaging/UColorSpec.h"

#include "imaging/RegisterImaging.h"
#include "imaging/UMaskedImage.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pemtrix;

namespace {

class THolder : public TComponent {
    PEMTRIX_CLASS(THolder, TComponent)
public:
    explicit THolder(TComponent* owner = nullptr) : TComponent(owner) {}
    TColorSpec* Fill() const { return fFill.get(); }
    void SetFill(TColorSpec* v) { fFill->Assign(v); }

private:
    static void DeclareProperties(TPropertyBuilder<THolder>& p) {
        p.Object("Fill", &THolder::Fill, &THolder::SetFill);
    }
    std::unique_ptr<TColorSpec> fFill = std::make_unique<TColorSpec>();
};

std::string Written(THolder& h) {
    TMemoryStream m;
    WriteComponent(&m, &h);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// W x 2 picture, column k of grey 10k + 20.
void SetStripes(TColorSpec& s, int w) {
    TSafetyBitmap b;
    b.NewImage(pf24bit, w, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) b.ScanLine(y)[3 * x + c] = uint8_t(10 * x + 20);
    s.ImageData()->Picture()->SetGraphic(&b);
}

TColor Grey(int v) {
    return TColor(v | v << 8 | v << 16);
}

} // namespace

TEST(ColorSpec, NewSpecWritesNothingAndAPictureFillWithoutPictureIsSolid) {
    RegisterImaging();
    THolder h;
    EXPECT_EQ(Written(h).find("Fill"), std::string::npos);
    h.Fill()->SetKind(cskBitmap);
    EXPECT_EQ(h.Fill()->Kind(), cskSolid);
    EXPECT_EQ(Written(h).find("Fill.Kind"), std::string::npos);
    SetStripes(*h.Fill(), 4);
    EXPECT_EQ(h.Fill()->Kind(), cskBitmap);
    h.Fill()->SetGradAngle(30);
    h.Fill()->GradColors()->SetCount(3);
    const std::string bytes = Written(h);
    EXPECT_NE(bytes.find("Fill.Kind"), std::string::npos);
    EXPECT_NE(bytes.find("Fill.ImageData.Picture.Data"), std::string::npos);
    EXPECT_NE(bytes.find("Fill.GradColors.Colors"), std::string::npos);
    EXPECT_EQ(bytes.find("Fill.GradDir"), std::string::npos);
    THolder back;
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    m.SetPosition(0);
    ReadComponent(&m, &back);
    EXPECT_EQ(back.Fill()->Kind(), cskBitmap);
    EXPECT_EQ(back.Fill()->GradAngle(), 30);
    EXPECT_EQ(back.Fill()->GradColNum(), 3);
    h.Fill()->ImageData()->Clear();
    EXPECT_EQ(h.Fill()->Kind(), cskSolid);
}

// Only the kept-identity flag (pixels in the document's picture store) keeps an unloaded picture
// fill a picture fill; the stored-elsewhere flag alone says nothing about the pixels.
TEST(ColorSpec, AnEmptyPictureKeptInTheStoreStaysAPictureFill) {
    const struct {
        bool keep, elsewhere;
        TColorSpecKind want;
    } cases[] = {
        {true, true, cskBitmap},
        {true, false, cskBitmap},
        {false, true, cskSolid},
    };
    for (const auto& c : cases) {
        THolder h;
        h.Fill()->SetKind(cskBitmap);
        TPictureEx* p = h.Fill()->ImageData()->Picture();
        p->SetStorageID("7");
        p->SetKeepIdentity(c.keep);
        p->SetStoredElsewhere(c.elsewhere);
        EXPECT_EQ(h.Fill()->ImageData()->IsEmpty(), c.want == cskSolid) << c.keep << c.elsewhere;
        EXPECT_EQ(h.Fill()->Kind(), c.want) << c.keep << c.elsewhere;
        // What is saved keeps the kind, so the fill reads back as it was.
        THolder back;
        back.Fill()->ImageData()->Picture()->SetKeepIdentity(c.keep);
        TMemoryStream m;
        const std::string bytes = Written(h);
        m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        m.SetPosition(0);
        ReadComponent(&m, &back);
        EXPECT_EQ(bytes.find("Fill.Kind") != std::string::npos, c.want == cskBitmap) << c.keep << c.elsewhere;
        EXPECT_EQ(back.Fill()->Kind(), c.want) << c.keep << c.elsewhere;
    }
}

TEST(ColorSpec, StreamedBitmapPropertyLoadsThePicture) {
    // A stream that carries the picture as "Fill.Bitmap.Data": the bitmap's own data block.
    TBitmap picture;
    picture.NewImage(pf24bit, 3, 2);
    picture.ScanLine(1)[2] = 0xC8; // pixel (0, 1) red 200
    TMemoryStream data;
    picture.WriteData(&data);
    TMemoryStream m;
    m.WriteBuffer("TPF0", 4);
    auto shortString = [&](const std::string& s) {
        const uint8_t n = uint8_t(s.size());
        m.WriteBuffer(&n, 1);
        m.WriteBuffer(s.data(), n);
    };
    shortString("THolder");
    shortString("");
    shortString("Fill.Bitmap.Data");
    const uint8_t vaBinary = 0x0A, end = 0;
    const int32_t size = int32_t(data.Size());
    m.WriteBuffer(&vaBinary, 1);
    m.WriteBuffer(&size, 4);
    m.WriteBuffer(data.Memory(), size);
    m.WriteBuffer(&end, 1);
    m.WriteBuffer(&end, 1);
    m.SetPosition(0);

    THolder h;
    int changes = 0;
    h.Fill()->OnChange = [&](TObject*) { ++changes; };
    ReadComponent(&m, &h);
    TGraphic* g = h.Fill()->ImageData()->Picture()->Graphic();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Width(), 3);
    EXPECT_EQ(g->Height(), 2);
    EXPECT_EQ(h.Fill()->Bitmap()->Pixel(0, 1), TColor(0x0000C8));
    EXPECT_EQ(changes, 1); // the fill heard its picture change
    // The property stays unwritten: the picture goes out as the image data's.
    const std::string bytes = Written(h);
    EXPECT_EQ(bytes.find("Fill.Bitmap"), std::string::npos);
    EXPECT_NE(bytes.find("Fill.ImageData.Picture.Data"), std::string::npos);
}

TEST(ColorSpec, AssignKeepsGradientSettingsOfANonGradientSource) {
    TColorSpec grad, solid;
    grad.SetKind(cskGradation);
    grad.SetGradAngle(45);
    grad.SetGradKind(rgkCircleToRim);
    grad.GradColors()->SetCount(5);
    solid.SetColor(0x123456);
    solid.SetGradAngle(90);
    int changes = 0;
    grad.OnChange = [&](TObject* s) {
        EXPECT_EQ(s, &grad);
        ++changes;
    };
    grad.Assign(&solid);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(grad.Kind(), cskSolid);
    EXPECT_EQ(grad.Color(), 0x123456);
    EXPECT_EQ(grad.GradAngle(), 45);
    EXPECT_EQ(grad.GradKind(), rgkCircleToRim);
    EXPECT_EQ(grad.GradColNum(), 5);
    // A gradient source brings its gradient along.
    solid.SetKind(cskGradation);
    grad.Assign(&solid);
    EXPECT_EQ(grad.GradAngle(), 90);
    EXPECT_EQ(grad.GradColNum(), 2);
    // A change of an owned part is one change of the fill.
    changes = 0;
    grad.GradColors()->Reverse();
    grad.ImageData()->BlurFilter()->SetBlurCount(2);
    EXPECT_EQ(changes, 2);
}

TEST(ColorSpec, GradientDirectionsAndIndexedColours) {
    TColorSpec s;
    EXPECT_EQ(s.GradDir(), rgdLeftToRight); // 270, simple
    s.SetGradDir(rgdCenterToRim);
    EXPECT_EQ(s.GradKind(), rgkBoxToRim);
    EXPECT_EQ(s.GradAngle(), 0);
    s.SetGradDir(rgdRightBottomToLeftTop);
    EXPECT_EQ(s.GradKind(), rgkSimple);
    EXPECT_EQ(s.GradAngle(), 135);
    s.SetGradAngle(30);
    EXPECT_EQ(s.GradDir(), rgdLeftToRight);
    s.SetGradKind(rgkConeClockwise);
    EXPECT_EQ(s.GradDir(), rgdLeftToRight);
    s.SetGradColor(5, 0x112233);
    EXPECT_EQ(s.GradColNum(), 2);
    EXPECT_THROW(s.GradColor(5), ERangeError);
    s.SetGradColor(1, 0x112233);
    EXPECT_EQ(s.GradColor(1), 0x112233);
}

TEST(ColorSpec, TilingShiftsOddRowsByHalfATileRoundedUp) {
    for (int w : {10, 9}) {
        TColorSpec s;
        SetStripes(s, w);
        s.SetKind(cskBitmap);
        s.SetTile(true);
        s.SetTileShift(true);
        TBitmap target;
        target.NewImage(pf24bit, 20, 4);
        s.Paint(target.Canvas(), {0, 0, 20, 4});
        // Even rows start at the left edge; odd rows 5 pixels to its left.
        EXPECT_EQ(target.Pixel(1, 0), Grey(30)) << w;
        EXPECT_EQ(target.Pixel(w + 1, 1), Grey(30)) << w;
        EXPECT_EQ(target.Pixel(0, 2), Grey(10 * 5 + 20)) << w;
        EXPECT_EQ(target.Pixel(1, 3), Grey(10 * 6 + 20)) << w;
    }
}

TEST(ColorSpec, PaintKeepsTheCanvasToolsAndPaintsEachKind) {
    TBitmap target;
    target.NewImage(pf24bit, 8, 8);
    TCanvas* c = target.Canvas();
    c->Brush()->SetColor(0x0000FF);
    TColorSpec s;
    s.SetColor(0x00FF00);
    s.Paint(c, {0, 0, 4, 4});
    EXPECT_EQ(target.Pixel(3, 3), TColor(0x00FF00));
    EXPECT_EQ(target.Pixel(4, 4), TColor(0));
    EXPECT_EQ(c->Brush()->Color(), TColor(0x0000FF));
    s.SetStyle(TBrushStyle::bsClear);
    s.SetColor(0x0000FF);
    s.Paint(c, {0, 0, 4, 4});
    EXPECT_EQ(target.Pixel(1, 1), TColor(0x00FF00));
    // A gradient without colours paints nothing.
    s.SetKind(cskGradation);
    s.GradColors()->SetCount(0);
    s.Paint(c, {0, 0, 8, 8});
    EXPECT_EQ(target.Pixel(6, 6), TColor(0));
    s.GradColors()->SetCount(1);
    s.GradColors()->SetColor(0, 0x445566);
    s.Paint(c, {0, 0, 8, 8});
    EXPECT_EQ(target.Pixel(6, 6), TColor(0x445566));
}

TEST(ColorSpec, SampleShowsACheckerboardAndATiledPictureReduced) {
    const TColor red = 0x0000FF, blue = 0xFF0000, grey = 0x808080, white = 0xFFFFFF;
    TBitmap target;
    target.NewImage(pf24bit, 50, 30);
    TColorSpec s;
    s.SetStyle(TBrushStyle::bsClear); // black, but clear: the checkerboard alone
    s.PaintSample(target.Canvas(), {0, 0, 50, 30});
    struct Square {
        int x, y;
        TColor c;
    } squares[] = {{0, 0, grey}, {8, 0, white}, {16, 7, grey}, {0, 8, white}, {8, 8, grey}, {49, 29, white}};
    for (const Square& q : squares) EXPECT_EQ(target.Pixel(q.x, q.y), q.c) << q.x << "," << q.y;

    // A 10 x 5 picture, red on the left half, blue on the right, tiled: shown at two fifths of the
    // swatch width (20 x 10), odd rows shifted by half a reduced tile.
    TSafetyBitmap picture;
    picture.NewImage(pf24bit, 10, 5);
    picture.Canvas()->Brush()->SetColor(red);
    picture.Canvas()->FillRect({0, 0, 5, 5});
    picture.Canvas()->Brush()->SetColor(blue);
    picture.Canvas()->FillRect({5, 0, 10, 5});
    s.ImageData()->Picture()->SetGraphic(&picture);
    s.SetKind(cskBitmap);
    s.SetTile(true);
    s.SetTileShift(true);
    s.PaintSample(target.Canvas(), {0, 0, 50, 30});
    struct Pixel {
        int x, y;
        TColor c;
    } pixels[] = {{0, 0, red},  {9, 9, red},    {10, 0, blue}, {19, 9, blue},
                  {20, 0, red}, {35, 29, blue}, {0, 10, blue}, {10, 19, red}};
    for (const Pixel& p : pixels) EXPECT_EQ(target.Pixel(p.x, p.y), p.c) << p.x << "," << p.y;

    // The clip rectangle is scaled with the picture: the blue half becomes a 10 x 10 tile.
    s.ImageData()->ClipFilter()->SetClipRect({5, 0, 10, 5});
    s.PaintSample(target.Canvas(), {0, 0, 50, 30});
    for (int y = 0; y < 30; y += 3)
        for (int x = 0; x < 50; x += 3) ASSERT_EQ(target.Pixel(x, y), blue) << x << "," << y;
}
