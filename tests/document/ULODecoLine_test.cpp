// Decoration lines and alpha masks: the motif tiled along a diagonal line with its key colour and
// everything off the band transparent, when the strip renders again, degenerate motifs and lines;
// masks blending the fill through their grey levels, soft edges, turns, sizes and bad shade sizes.
#include "document/objects/ULOAlphaMask.h"
#include "document/objects/ULODecoLine.h"
#include "document/objects/ULOImage.h"
#include "objtest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pemtrix {
namespace {

using test::PaintOnImage;
using test::SetSolid;

template <class F> std::unique_ptr<TSafetyBitmap> MakeBitmap(int W, int H, F Fn) {
    auto b = std::make_unique<TSafetyBitmap>();
    b->NewImage(pf24bit, W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const TColor c = Fn(x, y);
            uint8_t* p = b->ScanLine(y) + 3 * x;
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    b->Changed();
    return b;
}

// A motif of 20 x 10: blue top half, yellow bottom half, a key-coloured column in the middle.
std::unique_ptr<TSafetyBitmap> Motif() {
    return MakeBitmap(20, 10, [](int x, int y) {
        if (x == 9 || x == 10) return FrameSeeThroughColor;
        return y < 5 ? clBlue : clYellow;
    });
}

std::unique_ptr<TLODecoLine> Deco(TGraphic* Motif, TPoint S, TPoint E, int W) {
    auto d = std::make_unique<TLODecoLine>(nullptr);
    d->Image()->SetGraphic(Motif);
    d->SetStartPoint(S);
    d->SetEndPoint(E);
    d->SetLineWidth(W);
    return d;
}

TEST(DecoLine, TilesTheMotifAlongADiagonalBand) {
    auto motif = Motif();
    auto d = Deco(motif.get(), {20, 20}, {120, 120}, 10);
    const QImage img = PaintOnImage(d.get(), 150, 150);
    ASSERT_FALSE(d->Strip().isNull());
    // Along the line: the top half of the motif lies up and to the right of it, the bottom half
    // down and to the left; across the band, nothing beyond it.
    int blue = 0, yellow = 0, key = 0, outside = 0;
    const double k = std::sqrt(0.5);
    for (int t = 10; t < 131; ++t) {
        const double cx = 20 + t * k, cy = 20 + t * k;
        auto at = [&](double off) {
            return img.pixelColor(int(std::lround(cx + off * k)), int(std::lround(cy - off * k)));
        };
        blue += at(3) == QColor(Qt::blue);
        yellow += at(-3) == QColor(Qt::yellow);
        key += at(3) == QColor(0xF0, 0xF0, 0xF0) || at(-3) == QColor(0xF0, 0xF0, 0xF0);
        outside += at(12) != QColor(Qt::white) || at(-12) != QColor(Qt::white);
    }
    EXPECT_GT(blue, 90);
    EXPECT_GT(yellow, 90);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(outside, 0);
    // n = 141 x 10 div (20 x 10) = 7 motifs: seven key columns show the page through.
    int gaps = 0;
    bool inGap = false;
    for (int t = 0; t < 141; ++t) {
        const QColor c =
            img.pixelColor(int(std::lround(20 + t * k + 3 * k)), int(std::lround(20 + t * k - 3 * k)));
        const bool white = c == QColor(Qt::white);
        gaps += white && !inGap;
        inGap = white;
    }
    EXPECT_GE(gaps, 6);
    EXPECT_LE(gaps, 8);
}

TEST(DecoLine, StripRendersAgainOnlyForItsOwnChanges) {
    auto motif = Motif();
    auto d = Deco(motif.get(), {0, 50}, {300, 50}, 20);
    PaintOnImage(d.get(), 320, 100);
    const qint64 key = d->Strip().cacheKey();
    d->MoveBy(10, 5);
    EXPECT_EQ(d->Strip().cacheKey(), key);
    const QImage moved = PaintOnImage(d.get(), 330, 100);
    EXPECT_EQ(moved.pixelColor(150, 52), QColor(Qt::blue));
    EXPECT_EQ(d->Strip().cacheKey(), key);
    TLODecoLine copy(nullptr);
    copy.Assign(d.get());
    EXPECT_EQ(copy.Strip().cacheKey(), key); // a copy does not render again
    d->SetEndPoint(TPoint{200, 55});
    EXPECT_TRUE(d->Strip().isNull());
    PaintOnImage(d.get(), 320, 100);
    d->SetLineWidth(12);
    EXPECT_TRUE(d->Strip().isNull());
    PaintOnImage(d.get(), 320, 100);
    d->Image()->SetGraphic(MakeBitmap(5, 5, [](int, int) { return clRed; }).get());
    EXPECT_TRUE(d->Strip().isNull());
}

TEST(DecoLine, LayoutAndDegenerateInput) {
    // 60 x 20 pixels at 180 dpi: six motifs of 85 across, 28 wide.
    auto pic = MakeBitmap(60, 20, [](int, int) { return clRed; });
    TLODecoLine d(nullptr);
    d.Image()->SetGraphic(pic.get());
    d.ResetToImage();
    EXPECT_EQ(d.StartPoint(), (TPoint{0, 0}));
    EXPECT_EQ(d.EndPoint(), (TPoint{510, 0}));
    EXPECT_EQ(d.LineWidth(), 28);
    for (int w : {0, -40}) {
        d.SetLineWidth(w);
        EXPECT_EQ(d.LineWidth(), 1);
    }

    // Shorter than one motif: one motif, squeezed.
    auto motif = Motif();
    auto shortLine = Deco(motif.get(), {10, 20}, {16, 20}, 10);
    const QImage s = PaintOnImage(shortLine.get(), 40, 40);
    EXPECT_EQ(s.pixelColor(11, 17), QColor(Qt::blue));
    EXPECT_EQ(s.pixelColor(11, 22), QColor(Qt::yellow));

    // No motif, no length, or a band no bitmap may hold: nothing is painted.
    TLODecoLine none(nullptr);
    none.SetEndPoint(TPoint{100, 0});
    const QImage n = PaintOnImage(&none, 110, 20);
    EXPECT_EQ(n.pixelColor(50, 0), QColor(Qt::white));
    auto dot = Deco(motif.get(), {30, 30}, {30, 30}, 10);
    EXPECT_EQ(PaintOnImage(dot.get(), 60, 60).pixelColor(30, 30), QColor(Qt::white));
    EXPECT_TRUE(dot->Strip().isNull());
    auto huge = Deco(motif.get(), {0, 0}, {1 << 29, 1 << 29}, 1 << 28);
    EXPECT_EQ(PaintOnImage(huge.get(), 20, 20).pixelColor(10, 10), QColor(Qt::white));
    EXPECT_TRUE(huge->Strip().isNull());
}

TEST(DecoLine, StreamRoundTrip) {
    auto motif = Motif();
    auto d = Deco(motif.get(), {5, 6}, {400, 80}, 33);
    auto back = test::RoundTrip(d.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->EndPoint(), (TPoint{400, 80}));
    EXPECT_EQ(back->LineWidth(), 33);
    ASSERT_TRUE(back->Image()->Graphic());
    EXPECT_EQ(back->Image()->Graphic()->Width(), 20);
}

std::unique_ptr<TLOAlphaMask> Mask(TGraphic* Picture, const TRect& R) {
    auto m = std::make_unique<TLOAlphaMask>(nullptr);
    if (Picture) m->Picture()->SetGraphic(Picture);
    m->SetLogBounds(R);
    SetSolid(m->FillColor(), clBlue);
    return m;
}

TEST(AlphaMask, BlendsTheFillThroughTheMask) {
    auto m = Mask(nullptr, TRect{10, 10, 90, 60});
    EXPECT_FALSE(m->NeedsBlend());
    const QImage plain = PaintOnImage(m.get(), 100, 100, QImage::Format_BGR888);
    EXPECT_EQ(plain.pixelColor(11, 11), QColor(Qt::blue));
    EXPECT_EQ(plain.pixelColor(9, 11), QColor(Qt::white));

    // Left half white (the fill), right half black (the page).
    auto pic = MakeBitmap(80, 50, [](int x, int) { return x < 40 ? clWhite : clBlack; });
    m->Picture()->SetGraphic(pic.get());
    EXPECT_TRUE(m->NeedsBlend());
    const QImage img = PaintOnImage(m.get(), 100, 100, QImage::Format_BGR888);
    EXPECT_EQ(img.pixelColor(20, 30), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(80, 30), QColor(Qt::white));
    m->SetBlendRatio(50);
    const QImage half = PaintOnImage(m.get(), 100, 100, QImage::Format_BGR888);
    EXPECT_NEAR(half.pixelColor(20, 30).red(), 128, 2);
    EXPECT_EQ(half.pixelColor(80, 30), QColor(Qt::white));

    auto* fill = GetDOInterface<IDOFill>(m.get());
    fill->SetTransparent(true);
    EXPECT_FALSE(fill->GetTransparent());
}

TEST(AlphaMask, SoftEdgesAndTurns) {
    // A white square in the middle of a black picture, one mask pixel per unit.
    auto pic = MakeBitmap(
        60, 60, [](int x, int y) { return x >= 20 && x < 40 && y >= 20 && y < 40 ? clWhite : clBlack; });
    auto row = [&](int Shade) {
        auto m = Mask(pic.get(), TRect{0, 0, 60 + 2 * Shade, 60 + 2 * Shade});
        m->SetShadeSize(Shade);
        const QImage img = PaintOnImage(m.get(), 60 + 2 * Shade, 60 + 2 * Shade, QImage::Format_BGR888);
        std::vector<int> v;
        for (int x = 0; x < img.width(); ++x) v.push_back(img.pixelColor(x, img.height() / 2).red());
        return v;
    };
    // Hard edges: fill (red 0) inside the square, page (255) outside, nothing between.
    const std::vector<int> hard = row(0);
    int between = 0;
    for (int v : hard) between += v > 5 && v < 250;
    EXPECT_EQ(between, 0);
    EXPECT_EQ(hard[30], 0);
    EXPECT_EQ(hard[10], 255);
    // A shade of 10: the black margin of 10 around the picture, and a ramp across the edge.
    const std::vector<int> soft = row(10);
    between = 0;
    for (int v : soft) between += v > 5 && v < 250;
    EXPECT_GT(between, 8);
    EXPECT_LT(soft[40], 60);       // the middle stays mostly fill
    EXPECT_GT(soft[25], soft[35]); // falling towards the middle
    EXPECT_EQ(soft[2], 255);

    // Turned by 90 degrees: the left-white mask puts the fill at the top.
    auto halves = MakeBitmap(40, 40, [](int x, int) { return x < 20 ? clWhite : clBlack; });
    auto t = Mask(halves.get(), TRect{0, 0, 40, 40});
    t->SetAngle(90);
    const QImage turned = PaintOnImage(t.get(), 40, 40, QImage::Format_BGR888);
    EXPECT_EQ(turned.pixelColor(20, 8), QColor(Qt::blue));
    EXPECT_EQ(turned.pixelColor(20, 32), QColor(Qt::white));
    EXPECT_FALSE(t->MaskCache().isNull());
}

TEST(AlphaMask, SizesBadShadesAndStreams) {
    TLOAlphaMask m(nullptr);
    EXPECT_FALSE(m.KeepAspect());
    m.SizeToPicture();
    EXPECT_EQ(m.Width(), 300);
    EXPECT_EQ(m.Height(), 200);

    auto pic = MakeBitmap(30, 30, [](int, int) { return clWhite; });
    for (int shade : {-50, 1 << 30}) {
        auto b = Mask(pic.get(), TRect{0, 0, 40, 40});
        b->SetShadeSize(shade);
        const QImage img = PaintOnImage(b.get(), 40, 40, QImage::Format_BGR888);
        EXPECT_NE(img.pixelColor(20, 20), QColor(Qt::white)) << shade;
        EXPECT_LE(b->MaskCache().width(), 60) << shade;
    }

    auto s = Mask(pic.get(), TRect{1, 2, 301, 202});
    s->SetAngle(-35);
    s->SetShadeSize(4);
    std::string bytes;
    auto back = test::RoundTrip(s.get(), &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetAngle(), -35);
    EXPECT_EQ(back->ShadeSize(), 4);
    EXPECT_EQ(back->Picture()->Graphic()->Width(), 30);
    TLOAlphaMask fresh(nullptr);
    const std::string plain = test::StreamBytes(&fresh);
    EXPECT_EQ(plain.find("ShadeSize"), std::string::npos); // at its default
    EXPECT_EQ(plain.find("\x05"
                         "Angle"),
              std::string::npos);
}

} // namespace
} // namespace pemtrix
