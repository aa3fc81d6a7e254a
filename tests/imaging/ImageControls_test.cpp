// The controls drawn from image packs, the splash and About box, and the program's Images.res:
// cells checked against ImageMagick's crop, the resource file against windres, timing on a manual
// clock, and pixels of the painted controls.
#include "imaging/RegisterImaging.h"
#include "imaging/controls/FAbout.h"
#include "imaging/controls/UBitmapButton.h"
#include "imaging/controls/UBitmapScrollBar.h"
#include "imaging/controls/UMatrixImagePack.h"
#include "imaging/controls/UShrinkPanel.h"
#include "platform/controls/Buttons.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace pemtrix {
namespace {

// A picture whose pixels tell where they come from.
QImage Coded(int w, int h) {
    // Each channel wraps at 256, so the values repeat, but neighbouring pixels differ: (12, 3)
    // gives red 24, green 15 and blue 84 + 9 = 93. A cell or tile shifted by one pixel therefore
    // fails the comparison.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 2 % 256, y * 5 % 256, (x * 7 + y * 3) % 256));
    return img;
}

// The bitmap is a local, so the tests depend on the pack still having its picture after this
// returns.
void SetPicture(TMatrixImagePack& pack, const QImage& img) {
    TBitmap bmp;
    bmp.AssignImage(img);
    pack.Image()->SetGraphic(&bmp);
}

// The conversion to RGB32 makes alpha opaque, so that pixel() can be compared directly with qRgb
// values and with the other RGB32 images.
QImage Grab(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(MatrixImagePack, CellsAgreeWithImageMagicksCrop) {
    TMatrixImagePack pack;
    pack.SetCountCol(3);
    EXPECT_TRUE(pack.IsInvalidIndex(0)); // no picture: no image, though the count stands
    EXPECT_EQ(pack.GetCount(), 3);
    const QImage img = Coded(100, 40);
    SetPicture(pack, img);
    // Cell borders are the width times i / 3, rounded to the nearest pixel: 33.3 gives 33 and 66.7
    // gives 67. The cells are 33, 34 and 33 wide, with no gap or overlap between them.
    const int edges[] = {0, 33, 67, 100};
    const std::string dir = test::ScratchDir();
    // PPM stores plain 8-bit RGB without loss, so the two crops can be compared for exact
    // equality.
    img.save(QString::fromStdString(dir + "/m.ppm"), "PPM");
    for (int i = 0; i < 3; ++i) {
        TRect r;
        pack.GetImageRect(i, r);
        EXPECT_EQ(r, Rect(edges[i], 0, edges[i + 1], 40)) << i;
        const std::string out = dir + "/cell" + std::to_string(i) + ".ppm";
        // For cell 1 the geometry is 34x40+33+0. +repage drops the offset that the crop would
        // otherwise remember, and the quotes keep a directory with spaces in one argument.
        const std::string cmd = "convert '" + dir + "/m.ppm' -crop " +
                                std::to_string(edges[i + 1] - edges[i]) + "x40+" + std::to_string(edges[i]) +
                                "+0 +repage 'PPM:" + out + "'";
        // The test needs the convert tool on the path. Without a fresh crop there is nothing to
        // compare with, so a failure ends the test here.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        TPicture cell;
        pack.DoGetImage(&cell, i);
        ASSERT_TRUE(cell.Graphic());
        EXPECT_EQ(cell.Graphic()->ToImage().convertToFormat(QImage::Format_RGB32),
                  QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32))
            << i;
    }
    // Index 3 is the first one past the grid of 3 x 1, and it gives an empty rectangle instead of
    // a neighbouring area.
    TRect none;
    pack.GetImageRect(3, none);
    EXPECT_TRUE(IsRectEmpty(none));
    // Negative or zero counts make a grid of one cell, never a division by a negative count.
    pack.SetCountCol(-2);
    pack.SetCountRow(-3);
    // A plain product of -2 and -3 would be 6. Each count is brought up to 1 by itself, and the
    // single cell then covers the whole picture.
    EXPECT_EQ(pack.GetCount(), 1);
    TRect whole;
    pack.GetImageRect(0, whole);
    EXPECT_EQ(whole, Rect(0, 0, 100, 40));
}

TEST(FillImage, TilesBrushAndNothing) {
    TMatrixImagePack pack;
    SetPicture(pack, Coded(10, 10));
    TFillImage fill;
    fill.SetBounds(0, 0, 35, 25);
    // Colours set on the controls are 0x00BBGGRR, so this is pure red, the QColor(255, 0, 0)
    // expected below.
    fill.Brush()->SetColor(0x0000FF);
    QImage noPack = Grab(fill);
    EXPECT_EQ(noPack.pixelColor(20, 20), QColor(255, 0, 0)); // the brush
    fill.SetImagePack(&pack);
    const QImage tiled = Grab(fill);
    const QImage tile = Coded(10, 10);
    // The points lie in different tiles: (12, 3) maps to (2, 3) of the tile, (5, 17) to (5, 7),
    // and (34, 24) to (4, 4) in the cut-off corner tile.
    for (QPoint p : {QPoint(12, 3), QPoint(34, 24), QPoint(5, 17)})
        EXPECT_EQ(tiled.pixel(p), tile.pixel(p.x() % 10, p.y() % 10)) << p.x() << "," << p.y();
    // An image of no size paints nothing at all, not even the brush.
    TMatrixImagePack empty;
    SetPicture(empty, Coded(10, 10));
    // The first border is 10 / 30, which rounds to 0. A tiling loop stepping by that width would
    // never advance, so this case has to end without painting.
    empty.SetCountCol(30); // cell 0 is 0 pixels wide
    fill.SetImagePack(&empty);
    QImage target(35, 25, QImage::Format_RGB32);
    // Magenta is neither in the brush nor in the tile at this point, so it shows whether anything
    // was drawn. Painting goes straight to this image because a grabbed widget would bring a
    // background of its own.
    target.fill(Qt::magenta);
    {
        TCanvas c(&target);
        fill.PaintTiles(c);
    }
    EXPECT_EQ(target.pixelColor(20, 20), QColor(Qt::magenta));
    // A pack destroyed first leaves the control with its brush.
    {
        TMatrixImagePack gone;
        SetPicture(gone, Coded(10, 10));
        fill.SetImagePack(&gone);
    }
    // The control does not own the pack. Its pointer has to be cleared when the pack goes, or the
    // next paint would read a dead object.
    EXPECT_EQ(fill.ImagePack(), nullptr);
    EXPECT_EQ(Grab(fill).pixelColor(20, 20), QColor(255, 0, 0));
}

TEST(FillImage, ItsParentShowsWhereATransparentPictureHasItsKey) {
    // A picture of 6 x 4 whose left half is the key colour, tiled on a red panel.
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(qRgb(20, 200, 40));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) img.setPixel(x, y, qRgb(0xF0, 0xF0, 0xF0));
    TBitmap bmp;
    bmp.AssignImage(img);
    // The key has three equal bytes, so it means the same colour here, in BBGGRR order, as in the
    // qRgb call above.
    bmp.SetTransparentColor(0xF0F0F0);
    bmp.SetTransparent(true);
    TMatrixImagePack pack;
    pack.Image()->SetGraphic(&bmp);
    // The panel is declared before its child. Locals are destroyed in reverse order, so the child
    // leaves the panel before the panel deletes the children it still has.
    TPanel panel;
    // Without the bevel the panel is plain red, so what shows through the key has one known
    // colour.
    panel.SetBevelOuter(bvNone);
    panel.SetColor(0x0000FF);
    panel.SetBounds(0, 0, 40, 30);
    TFillImage fill;
    fill.SetParent(&panel);
    fill.SetBounds(5, 5, 30, 20);
    fill.SetImagePack(&pack);
    fill.SetVisible(true);
    // Shown, as on the screen: the window's buffer holds nothing of its own under the key.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QImage shot = Grab(panel);
    for (QPoint p : {QPoint(6, 6), QPoint(24, 23), QPoint(31, 10)}) {
        // The control starts at x = 5 and the tile is 6 wide with the key in columns 0 to 2. For x
        // = 24 this is 19 % 6 = 1, so the panel's red is expected.
        const bool key = (p.x() - 5) % 6 < 3;
        EXPECT_EQ(shot.pixel(p), key ? qRgb(255, 0, 0) : qRgb(20, 200, 40)) << p.x() << "," << p.y();
    }
}

TEST(ImageEx, KeepsTheRatioWithTheBrushAround) {
    TMatrixImagePack pack;
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(QColor(0, 200, 0));
    SetPicture(pack, img);
    TImageEx image;
    image.SetBounds(0, 0, 100, 100);
    image.Brush()->SetColor(0xFF0000); // blue
    image.SetImagePack(&pack);
    // The 200 x 100 picture is halved to 100 x 50 and centred: (100 - 50) / 2 = 25 rows remain
    // above and below, and the brush fills them.
    EXPECT_EQ(image.TargetRect(), Rect(0, 25, 100, 75));
    const QImage g = Grab(image);
    EXPECT_EQ(g.pixelColor(50, 10), QColor(0, 0, 255));
    EXPECT_EQ(g.pixelColor(50, 50), QColor(0, 200, 0));
    EXPECT_EQ(g.pixelColor(50, 90), QColor(0, 0, 255));
    image.SetAutoSize(true);
    // With AutoSize the control takes the width of the picture, 200, in place of the 100 set by
    // SetBounds.
    EXPECT_EQ(image.Width(), 200);
}

TEST(BitmapButtonRules, UpdateState) {
    using In = TBitmapButtonRules::TInput;
    struct Case {
        In in;
        TBitmapButtonState state;
        bool frame;
    } cases[] = {
        // Enabled, Capture, Flat, MouseIn, HotExists, PushExists, Down
        {{false, true, true, true, true, true, true}, bbsDisabled, true},
        {{true, false, true, true, true, true, false}, bbsHot, false},
        {{true, false, true, true, false, true, false}, bbsUp, true}, // no hot image: frame instead
        {{true, true, true, true, true, true, false}, bbsPushed, true},
        {{true, true, false, true, true, false, true}, bbsDown, false}, // no push image
        {{true, true, false, false, true, true, false}, bbsUp, false},  // pressed, then left
        {{true, false, false, true, true, true, true}, bbsDown, false}, // not flat: never hot
        {{true, false, false, false, false, false, false}, bbsUp, false},
    };
    for (const Case& c : cases) {
        const TBitmapButtonState s = TBitmapButtonRules::State(c.in);
        // The number printed on failure is the expected state, not the row. Several rows share a
        // state, so compare the inputs as well.
        EXPECT_EQ(s, c.state) << int(c.state);
        // In these rows the frame goes with Flat and MouseIn together, except where the state is
        // bbsHot: there the hot picture already marks the button.
        EXPECT_EQ(TBitmapButtonRules::HoverFrame(c.in, s), c.frame) << int(c.state);
    }
    // The dark shade halves each byte, rounding down: 0x80 to 0x40, 0xC0 to 0x60, 0xFF to 0x7F.
    EXPECT_EQ(TBitmapButtonRules::ShadeColor(true, 0x80C0FF), 0x40607F);
    // The light shade is the mean of each byte and 255, rounded down: (128 + 255) / 2 = 191, which
    // is 0xBF.
    EXPECT_EQ(TBitmapButtonRules::ShadeColor(false, 0x80C0FF), 0xBFDFFF);
    EXPECT_EQ(TBitmapButtonRules::ShadeColor(true, clBtnFace), 0x787878); // 0xF0F0F0 halved
    EXPECT_TRUE(TBitmapButtonRules::InEllipse(Rect(0, 0, 40, 20), 20, 10));
    // The half axes are 20 and 10 around (20, 10), so (1, 1) gives 0.95 squared + 0.9 squared =
    // 1.71, more than 1 and so outside.
    EXPECT_FALSE(TBitmapButtonRules::InEllipse(Rect(0, 0, 40, 20), 1, 1));
    // A rectangle with a side of 0 or 1 contains no point of an ellipse, not even its own corner.
    for (TRect thin : {Rect(0, 0, 1, 20), Rect(0, 0, 40, 1), Rect(0, 0, 0, 0)})
        EXPECT_FALSE(TBitmapButtonRules::InEllipse(thin, 0, 0));
    // Each of these characters takes three bytes in UTF-8, so the split has to follow characters
    // and not bytes.
    EXPECT_EQ(TBitmapButtonRules::Characters("四角"), (std::vector<std::string>{"四", "角"}));
}

// The order of the cells matches the slots of ImageIndex() used below: setting slot 4 to -1
// removes the hot picture, and slot 2 the disabled one. Each colour names its state, so one pixel
// shows which cell was drawn.
struct ButtonPack {
    TMatrixImagePack pack;
    ButtonPack() {
        // Five 20 x 10 state pictures of plain colours: up, down, disabled, pushed, hot.
        QImage img(100, 10, QImage::Format_RGB32);
        const QRgb colors[5] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(90, 90, 90), qRgb(0, 0, 200),
                                qRgb(200, 200, 0)};
        for (int i = 0; i < 5; ++i)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 20; ++x) img.setPixel(i * 20 + x, y, colors[i]);
        SetPicture(pack, img);
        pack.SetCountCol(5);
    }
};

TEST(BitmapButton, GroupsHoverAndFallbacks) {
    ButtonPack bp;
    QWidget host;
    auto* a = new TBitmapButton();
    auto* b = new TBitmapButton();
    for (TBitmapButton* x : {a, b}) {
        x->SetParent(&host);
        x->SetImagePack(&bp.pack);
        // The shared group index makes the two buttons exclude each other: a click on b releases
        // a.
        x->SetGroupIndex(2);
    }
    b->move(40, 0);
    host.show();
    QTest::mouseClick(a, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Down()); // a radio button without AllowAllUp stays down
    // AllowAllUp belongs to the group as a whole: set on a, it is also read back from b, and the
    // next click can then release b.
    a->SetAllowAllUp(true);
    EXPECT_TRUE(b->AllowAllUp());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->Down());

    // A flat button whose Hot image is missing shows Up with an inverted frame.
    TBitmapButton flat;
    flat.SetImagePack(&bp.pack);
    flat.SetBounds(0, 0, 20, 10);
    flat.SetFlat(true);
    flat.ImageIndex()->SetValue(4, -1);
    flat.show();
    // Entering is called directly, so the test does not depend on where the real mouse pointer is.
    flat.MouseEnter();
    EXPECT_EQ(flat.State(), bbsUp);
    EXPECT_TRUE(flat.HoverFrame());
    QImage g = Grab(flat);
    // The up cell is (200, 0, 0), and 255 minus each channel gives (55, 255, 255). The inversion
    // stays at the edge, as the next check in the middle shows.
    EXPECT_EQ(g.pixelColor(0, 5), QColor(55, 255, 255)); // the up picture inverted
    EXPECT_EQ(g.pixelColor(10, 5), QColor(200, 0, 0));
    flat.ImageIndex()->SetValue(4, 4);
    // The mouse is still inside. With a picture in slot 4 again, the same hover now gives bbsHot
    // and the plain yellow cell, without the inverted frame.
    flat.UpdateState(true);
    EXPECT_EQ(flat.State(), bbsHot);
    EXPECT_EQ(Grab(flat).pixelColor(0, 5), QColor(200, 200, 0));
    flat.MouseLeave();
    // Disabled without its picture: the brush, the bevel and the caption.
    flat.ImageIndex()->SetValue(2, -1);
    // This brush gives the shades checked below: the light one is (128 + 255) / 2 = 191 = 0xBF.
    flat.Brush()->SetColor(0x808080);
    flat.SetEnabled(false);
    EXPECT_EQ(flat.State(), bbsDisabled);
    g = Grab(flat);
    EXPECT_EQ(g.pixelColor(0, 0), QColor(255, 255, 255));    // outer top-left edge, not down
    EXPECT_EQ(g.pixelColor(19, 9), QColor(0, 0, 0));         // outer bottom-right edge
    EXPECT_EQ(g.pixelColor(1, 1), QColor(0xBF, 0xBF, 0xBF)); // light shade of the brush
    EXPECT_EQ(g.pixelColor(10, 5), QColor(0x80, 0x80, 0x80));
}

TEST(BitmapButton, VerticalCaptionAndDefaultKey) {
    TForm form;
    auto* b = new TBitmapButton();
    b->SetParent(&form);
    b->SetBounds(0, 0, 40, 80);
    b->Brush()->SetColor(0xFFFFFF);
    b->Font()->SetColor(clBlack);
    b->SetCaption("四角");
    b->SetVertical(true);
    b->SetDefault(true);
    b->SetModalResult(mrYes);
    form.show();
    const QImage g = Grab(*b);
    // Counts dark pixels in the rows from y0 up to but not including y1. Columns 2 to 37 leave out
    // the button's side edges, which would otherwise count as ink.
    auto inkRows = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 2; x < 38; ++x) n += qGray(g.pixel(x, y)) < 100;
        return n;
    };
    EXPECT_GT(inkRows(20, 40), 10); // 四 above the middle
    EXPECT_GT(inkRows(40, 60), 10); // 角 below it
    // The two characters are stacked around the middle at y = 40, so the rows near the top stay
    // empty. Starting at row 3 skips the edge.
    EXPECT_EQ(inkRows(3, 18), 0);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    // The key goes to the form, not to the button, so this checks that the form passes Enter to
    // its default button, and that it does not do so with Shift held.
    QTest::keyClick(&form, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(clicks, 0);
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    // The click made by the key also hands the button's ModalResult to the form, as a mouse click
    // would.
    EXPECT_EQ(form.ModalResult(), mrYes);
}

TEST(ImageButton, EllipseAndCustomAreas) {
    QWidget host;
    auto* b = new TImageButton();
    b->SetParent(&host);
    b->SetBounds(0, 0, 40, 20);
    b->SetButtonStyle(bsEllipse);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    host.show();
    QTest::mouseMove(b, QPoint(20, 10));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clicks, 1);
    // Pressed outside the shape: no capture; moved in and released there: no click.
    QTest::mouseMove(b, QPoint(1, 1));
    // This is the corner point that the ellipse test above finds outside for the same 40 x 20
    // rectangle.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_FALSE(b->MouseCapture());
    QTest::mouseMove(b, QPoint(20, 10));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clicks, 1);
    b->SetButtonStyle(bsCustom);
    QTest::mouseMove(b, QPoint(20, 10));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clicks, 1); // without the event it never reacts
}

// Nine cells of 16 x 16, 144 / 9 wide each. Red is 25 times the cell number, and green alternates
// by row between 100 and 150.
struct BarPack {
    TMatrixImagePack pack;
    BarPack() {
        QImage img(144, 16, QImage::Format_RGB32);
        for (int i = 0; i < 9; ++i)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) img.setPixel(i * 16 + x, y, qRgb(i * 25, 100 + (y % 2) * 50, 0));
        SetPicture(pack, img);
        pack.SetCountCol(9);
    }
};

TEST(BitmapScrollBar, RepeatsOnTheClockAndDrags) {
    TManualClock clock;
    BarPack bp;
    TBitmapScrollBar bar;
    bar.SetImagePack(&bp.pack);
    bar.SetBounds(0, 0, 16, 121);
    bar.show();
    // The height of 121 less a 16 pixel button at each end leaves a track of 89. The thumb takes
    // 16 of it, which gives the span of 73 used for dragging below.
    EXPECT_EQ(bar.GetPartRect(bpTrack), Rect(0, 16, 16, 105));
    const QPoint down(8, 115);
    QTest::mousePress(&bar, Qt::LeftButton, {}, down);
    EXPECT_EQ(bar.Position(), 1); // at once
    clock.Advance(349);
    EXPECT_EQ(bar.Position(), 1);
    clock.Advance(1);
    EXPECT_EQ(bar.Position(), 2); // after 350 ms
    // Two repeats fall into these 100 ms, at 400 and at 450 ms after the press, so the position
    // goes from 2 to 4.
    clock.Advance(100);
    EXPECT_EQ(bar.Position(), 4); // then every 50 ms
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, down);
    clock.Advance(500);
    EXPECT_EQ(bar.Position(), 4);
    // The track below the thumb pages by LargeChange, past the thumb while held.
    bar.SetLargeChange(10);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, 100));
    EXPECT_EQ(bar.Position(), 14);
    // That is time for 21 more pages, though 9 are enough. At 94 the thumb's top is at about 16 +
    // 94 * 73 / 100 = 85, so it reaches the held mouse at y = 100, yet paging goes on and stops at
    // the maximum.
    clock.Advance(350 + 50 * 20);
    EXPECT_EQ(bar.Position(), 100);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(8, 100));
    // The thumb drags in proportion: 73 pixels of span for 100 positions.
    bar.SetPosition(0);
    const TRect t = bar.GetPartRect(bpThumb);
    // The thumb is gripped 2 pixels below its top, and the move keeps that offset, so it travels
    // exactly the 73 pixels of the span.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, t.Top + 2));
    QTest::mouseMove(&bar, QPoint(8, t.Top + 2 + 73));
    EXPECT_EQ(bar.Position(), 100);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(8, t.Top + 2 + 73));
    // No range, no thumb; a track no longer than the thumb does not move.
    bar.SetMax(0);
    EXPECT_TRUE(IsRectEmpty(bar.GetPartRect(bpThumb)));
    bar.SetMax(100);
    // 48 less two buttons of 16 leaves a track of 16, as long as the thumb. The span is 0, so a
    // drag cannot be turned into a position by proportion, and the 50 has to stay.
    bar.SetBounds(0, 0, 16, 48);
    bar.SetPosition(50);
    const TRect t2 = bar.GetPartRect(bpThumb);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, t2.Top + 2));
    QTest::mouseMove(&bar, QPoint(8, t2.Top + 10));
    EXPECT_EQ(bar.Position(), 50);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(8, t2.Top + 10));
}

TEST(BitmapScrollBar, LegacyPropertiesAndThePanelList) {
    TMemoryStream m;
    {
        TWriter w(&m);
        w.WriteSignature();
        w.WriteStr("TBitmapScrollBar");
        w.WriteStr("B");
        // Shadow and BarWidth come before Max on purpose. Their values have to be read past in
        // full, or the reader would lose its place and Max would not arrive as 7.
        w.WritePropName("Shadow");
        w.WriteIdent("sbNone");
        w.WritePropName("BarWidth");
        w.WriteInteger(12);
        w.WritePropName("Max");
        w.WriteInteger(7);
        // The first end closes the list of properties and the second the list of child components.
        // A component needs both, even without children.
        w.WriteListEnd();
        w.WriteListEnd();
    }
    m.SetPosition(0);
    TBitmapScrollBar bar;
    ReadComponent(&m, &bar);
    EXPECT_EQ(bar.Max(), 7);
    TMemoryStream out;
    WriteComponent(&out, &bar);
    // The stream is binary and may contain zero bytes, so the text is built with its length and
    // not as a C string.
    const std::string text(static_cast<const char*>(out.Memory()), size_t(out.Size()));
    EXPECT_EQ(text.find("BarWidth"), std::string::npos);
    TPanelList list;
    list.SetScrollBar(&bar); // accepted
    EXPECT_EQ(list.ScrollBar(), &bar);
}

TEST(ShrinkPanel, CollapsesToTheCheckBoxStrip) {
    TShrinkPanel panel;
    panel.SetBounds(0, 0, 200, 120);
    panel.SetExpandHeight(120);
    panel.Brush()->SetColor(0xFFFFFF);
    panel.SetCaption("詳細");
    panel.show();
    const QImage strip = CheckBoxStrip();
    // The strip is a grid of 4 columns and 3 rows of check box pictures. The unchecked box is in
    // the first column and the checked one in the second.
    const int cellH = strip.height() / 3;
    panel.SetShrinked(true);
    int textTop = 0;
    // Shrunk, the panel is exactly as high as its caption line, which is never lower than a check
    // box cell, so the box is not cut off.
    EXPECT_EQ(panel.Height(), panel.CaptionHeight(&textTop));
    EXPECT_GE(panel.Height(), cellH);
    QImage g = Grab(panel);
    EXPECT_EQ(g.pixel(3, 6), strip.pixel(3, 6)); // the empty box
    // The click is far to the right of the box, so the whole caption line works as the switch.
    // Opening brings back the ExpandHeight of 120.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_FALSE(panel.Shrinked());
    EXPECT_EQ(panel.Height(), 120);
    g = Grab(panel);
    const int cellW = strip.width() / 4;
    for (int x = 0; x < cellW; ++x) EXPECT_EQ(g.pixel(x, 6), strip.pixel(cellW + x, 6)) << x; // checked
}

TEST(AboutBox, SplashAndCreditsTiming) {
    TManualClock clock;
    bool closed = false;
    // The splash deletes itself, so it is held through a QPointer, which turns null at that moment
    // instead of dangling.
    QPointer<TfrmAbout> splash = TfrmAbout::ShowSplash(nullptr, [&] { closed = true; });
    EXPECT_EQ(splash->objectName(), "frmAbout");
    EXPECT_EQ(splash->size(), QSize(496, 296));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    clock.Advance(3999);
    EXPECT_FALSE(closed);
    clock.Advance(1);
    EXPECT_TRUE(closed);
    QApplication::processEvents(QEventLoop::AllEvents);
    // Deferred deletes are not reliably delivered by processEvents outside a running event loop,
    // so they are sent explicitly before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull()); // freed on closing

    TfrmAbout about;
    about.SetMode(2);
    // The timer has to run before show(), because the version label is hidden on account of it.
    // The form without a running timer further down does show the label.
    about.Timer1()->Start(4000);
    about.show();
    EXPECT_FALSE(about.lblVersion()->Visible()); // the timer runs: no version
    clock.Advance(4000);
    EXPECT_TRUE(about.StaffRoll1()->Visible());
    EXPECT_EQ(about.ImageEx1()->ImageIndex(), 1);
    // The credits have already moved by 1 when they appear. The next 1000 ms add 10, one step per
    // 100 ms, which gives 11.
    EXPECT_EQ(about.StaffRoll1()->Offset(), 1);
    clock.Advance(1000);
    EXPECT_EQ(about.StaffRoll1()->Offset(), 11);

    TfrmAbout plain;
    plain.show();
    EXPECT_TRUE(plain.lblVersion()->Visible());
    // No timer was started for this form, so even 20 seconds do not bring up the credits.
    clock.Advance(20000);
    EXPECT_FALSE(plain.StaffRoll1()->Visible());
}

TEST(ImagesRes, WrittenByTheGeneratorAndReadByTheLoader) {
    const std::string gen = test::BinaryDir() + "/tools/datagen/pemtrix_datagen";
    const std::string dir = test::ScratchDir() + "/program";
    int status = 0;
    // A leak report from the sanitizer would change the generator's exit status, which is checked
    // next, so leak detection is turned off for this run.
    test::CommandOutput(
        "ASAN_OPTIONS=detect_leaks=0 '" + gen + "' '" + dir + "' 'Images.res pictures' Images.res", &status);
    ASSERT_EQ(status, 0);
    const std::string res = dir + "/Images.res";
    ASSERT_TRUE(std::filesystem::exists(res));
    // windres reads the file and finds every entry.
    const std::string rc =
        test::CommandOutput("x86_64-w64-mingw32-windres -J res -O rc -i '" + res + "'", &status);
    ASSERT_EQ(status, 0);
    for (const char* name : {"ABOUTIMAGE", "DIALOGBASEPATTERN", "WIZBASE", "BUTTONSTATES", "BITMAPSCROLLBAR"})
        EXPECT_NE(rc.find(name), std::string::npos) << name;
    // The loader reads it beside the program.
    const std::string here = ResourceBaseDir() + "Images.res";
    // Overwriting matters because a failed ASSERT below leaves the test before the file is
    // removed, and a plain copy would then throw in the next run.
    std::filesystem::copy_file(res, here, std::filesystem::copy_options::overwrite_existing);
    TMatrixImagePack about;
    about.ImageLoader()->SetResFile("Images.res");
    about.ImageLoader()->SetResType("CBM");
    about.ImageLoader()->SetResName("ABOUTIMAGE");
    about.SetCountRow(2);
    ASSERT_TRUE(about.LoadNow());
    EXPECT_EQ(about.Image()->Width(), 496);
    // Two rows of 296 make 592. One cell is therefore 496 x 296, the size of the splash form.
    EXPECT_EQ(about.Image()->Height(), 592);
    EXPECT_EQ(about.GetImageHeight(1), 296);
    TMatrixImagePack pattern;
    pattern.ImageLoader()->SetResFile("Images.res");
    pattern.ImageLoader()->SetResType("RT_BITMAP");
    // The entry is listed as DIALOGBASEPATTERN, so the lookup by name does not depend on upper or
    // lower case.
    pattern.ImageLoader()->SetResName("dialogbasepattern");
    EXPECT_TRUE(pattern.LoadNow());
    // The file has to go before the next part, which counts on the loader finding none.
    std::filesystem::remove(here);
    // Without the file the pack stays empty and its controls show their brush.
    TMatrixImagePack missing;
    missing.ImageLoader()->SetResFile("Images.res");
    missing.ImageLoader()->SetResType("CBM");
    missing.ImageLoader()->SetResName("ABOUTIMAGE");
    // A missing file is reported by the return value and not by an exception, so a control can
    // still be attached to the empty pack.
    EXPECT_FALSE(missing.LoadNow());
    TImageEx image;
    image.SetBounds(0, 0, 20, 20);
    image.Brush()->SetColor(0x00FF00);
    image.SetImagePack(&missing);
    EXPECT_EQ(Grab(image).pixelColor(10, 10), QColor(0, 255, 0));
}

} // namespace
} // namespace pemtrix
