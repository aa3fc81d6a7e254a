// Geometry, support routines and the version reader.
#include "framework/UCoordUtil.h"
#include "framework/ULogCoord.h"
#include "framework/USupportUtil.h"
#include "platform/formats/Graphic.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/storage/CompoundFileError.h"
#include "platform/streaming/Persistent.h"
#include "platform/streaming/TypInfo.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <QAction>
#include <QMenu>

using namespace pemtrix;

// Small inputs with results worked out by hand check the geometry routines, component cloning and
// recolouring, menu clicks, platform queries, picture helpers and the cursor table. TSwatch is the
// component whose declared properties the cloning and recolouring tests work on, and Fill paints
// bitmaps whose bytes reveal which source pixel was read. The printable-area hook and the cursor
// slots are shared by the whole process, so the tests that set them put them back at the end.
TEST(UCoordUtil, FitCoverAndCentre) {
    TRect R = MakeLogRect(10, 20, 410, 320); // 400 x 300
    // The smaller of 200/400 and 200/300 is used, giving 200 x 150. The top left corner stays in
    // place.
    TRect Fit = ScaleRectToFit(R, 200, 200);
    EXPECT_EQ(Fit, MakeLogRect(10, 20, 210, 170));
    // Covering uses the larger factor, 2/3: 400 becomes 266.67, rounded to 267, so Right is 10 +
    // 267 = 277.
    TRect Cover = ScaleRectToCover(R, 200, 200);
    EXPECT_EQ(Cover, MakeLogRect(10, 20, 277, 220));
    // The first rectangle gives only the aspect and the second the box. A square in 300 x 200
    // becomes 200 x 200 with 50 left over on each side.
    EXPECT_EQ(FitRectCentered(MakeLogRect(0, 0, 100, 100), MakeLogRect(0, 0, 300, 200)),
              MakeLogRect(50, 0, 250, 200));
    // A 2:1 shape over a 100 x 100 box becomes 200 x 100 and sticks out by 50 on each side.
    EXPECT_EQ(CoverRectCentered(MakeLogRect(0, 0, 100, 50), MakeLogRect(0, 0, 100, 100)),
              MakeLogRect(-50, 0, 150, 100));
    // The exact centre is -1.5, and it moves towards zero, not down to -2.
    EXPECT_EQ(RectCenter(MakeLogRect(-3, -3, 0, 0)), MakeLogPoint(-1, -1));
    EXPECT_EQ(CenterRectOn(MakeLogRect(0, 0, 10, 4), MakeLogPoint(100, 100)), MakeLogRect(95, 98, 105, 102));
    // An empty rectangle has no aspect: no sizes of -1 from a zero divisor.
    EXPECT_EQ(ScaleRectToFit(MakeLogRect(5, 5, 5, 50), 100, 100), MakeLogRect(5, 5, 5, 5));
    EXPECT_EQ(ScaleRectToCover(MakeLogRect(5, 5, 50, 5), 100, 100), MakeLogRect(5, 5, 5, 5));
    EXPECT_EQ(RectWidth(MakeLogRect(10, 0, 0, 0)), -10);
}

TEST(UCoordUtil, NormaliseInsideAndClamp) {
    TRect R = MakeLogRect(10, 20, 0, 5);
    NormalizeRect(R);
    EXPECT_EQ(R, MakeLogRect(0, 5, 10, 20));
    EXPECT_TRUE(RectInsideRect(MakeLogRect(1, 1, 5, 5), MakeLogRect(0, 0, 10, 10)));
    EXPECT_FALSE(RectInsideRect(MakeLogRect(1, 1, 15, 5), MakeLogRect(0, 0, 10, 10)));
    EXPECT_FALSE(RectInsideRect(MakeLogRect(20, 20, 30, 30), MakeLogRect(0, 0, 10, 10)));
    // Right and Bottom themselves are allowed results: 50 is clamped to 10, not to 9.
    EXPECT_EQ(ClampPointToRect(MakeLogPoint(-5, 50), MakeLogRect(0, 0, 10, 10)), MakeLogPoint(0, 10));
    // Inverted: both tests see the unclamped value, so Right and Bottom win.
    EXPECT_EQ(ClampPointToRect(MakeLogPoint(5, 5), MakeLogRect(10, 10, 0, 0)), MakeLogPoint(0, 0));
    EXPECT_EQ(AddPoints(MakeLogPoint(1, 2), MakeLogPoint(3, 4)), MakeLogPoint(4, 6));
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    // This is the largest double below one half. Adding 0.5 to it in floating point gives exactly
    // 1, so rounding by floor(x + 0.5) would answer 1.
    EXPECT_EQ(RoundHalfAway(0.49999999999999994), 0);
}

namespace {

// Declares properties of several kinds plus an event. Hidden starts with the same colour as Fill
// but is declared as not stored, which shows whether a routine respects that flag. Copied records
// that a clone was filled through Assign.
class TSwatch : public TComponent {
    PEMTRIX_CLASS(TSwatch, TComponent)
public:
    explicit TSwatch(TComponent* Owner) : TComponent(Owner) {}
    TColor Fill = 0xAFE7FF, Pen = 0x7F9FDF, Hidden = 0xAFE7FF;
    int Width = 3;
    double Ratio = 0.5;
    std::string Caption = "c";
    TNotifyEvent OnPaint;
    bool Copied = false;
    void Assign(TPersistent* Source) override {
        CopyPublishedProps(Source, this);
        Copied = true;
    }

private:
    static void DeclareProperties(TPropertyBuilder<TSwatch>& p) {
        p.Color("Fill", &TSwatch::Fill, &TSwatch::Fill);
        p.Color("Pen", &TSwatch::Pen, &TSwatch::Pen);
        p.Color("Hidden", &TSwatch::Hidden, &TSwatch::Hidden).Stored(false);
        p.Int("Width", &TSwatch::Width, &TSwatch::Width);
        p.Float("Ratio", &TSwatch::Ratio, &TSwatch::Ratio);
        p.Str("Caption", &TSwatch::Caption, &TSwatch::Caption);
        p.Event("OnPaint", &TSwatch::OnPaint);
    }
};

} // namespace

TEST(USupportUtil, CloneCopyAndRemapColours) {
    TSwatch Owner(nullptr);
    // The new component is handed to Owner, so the test does not delete it.
    auto* A = new TSwatch(&Owner);
    A->Width = 9, A->Ratio = 2.25, A->Caption = "写真", A->Hidden = 1;
    int Painted = 0;
    A->OnPaint = [&](TObject*) { ++Painted; };
    std::unique_ptr<TComponent> C = CloneComponent(static_cast<TComponent*>(A), &Owner);
    auto* B = dynamic_cast<TSwatch*>(C.get());
    ASSERT_NE(B, nullptr);
    EXPECT_TRUE(B->Copied);
    EXPECT_EQ(B->Owner(), &Owner);
    EXPECT_EQ(B->Width, 9);
    EXPECT_EQ(B->Ratio, 2.25);
    EXPECT_EQ(B->Caption, "写真");
    EXPECT_EQ(B->Hidden, TColor(0xAFE7FF)) << "not stored, not copied";
    // Events are copied along with the values. The copied handler still refers to the same Painted
    // counter, so calling it on the clone counts there.
    ASSERT_TRUE(B->OnPaint);
    B->OnPaint(B);
    EXPECT_EQ(Painted, 1);

    // The two lists pair up by index: 0xAFE7FF becomes 0xE6E6E6 and 0x7F9FDF becomes 0xB4B4B4. The
    // root is recoloured as well as the components it owns, the clone included.
    RemapColorProps(&Owner, {0xAFE7FF, 0x7F9FDF}, {0xE6E6E6, 0xB4B4B4});
    for (TSwatch* S : {&Owner, A, B}) {
        EXPECT_EQ(S->Fill, TColor(0xE6E6E6));
        EXPECT_EQ(S->Pen, TColor(0xB4B4B4));
    }
    // Hidden holds a colour from the list and still keeps it, because it is not stored.
    EXPECT_EQ(Owner.Hidden, TColor(0xAFE7FF));
}

TEST(USupportUtil, ClickMenuItemStopsAtADisabledParent) {
    QMenu Top("top");
    QMenu* Sub = Top.addMenu("sub");
    QAction* Leaf = Sub->addAction("leaf");
    std::vector<std::string> Log;
    QObject::connect(Top.menuAction(), &QAction::triggered, [&] { Log.push_back("top"); });
    QObject::connect(Sub->menuAction(), &QAction::triggered, [&] { Log.push_back("sub"); });
    QObject::connect(Sub, &QMenu::aboutToShow, [&] { Log.push_back("sub opens"); });
    QObject::connect(Leaf, &QAction::triggered, [&] { Log.push_back("leaf"); });
    // The click starts at the outermost menu and works down to the leaf. A submenu announces that
    // it is about to show after its own action and before its child's, so handlers that prepare
    // the items there run in time.
    EXPECT_TRUE(ClickMenuItem(Leaf));
    EXPECT_EQ(Log, (std::vector<std::string>{"top", "sub", "sub opens", "leaf"}));
    // Under a disabled parent: what is above it is clicked, nothing below it.
    Log.clear();
    Sub->menuAction()->setEnabled(false);
    EXPECT_FALSE(ClickMenuItem(Leaf));
    EXPECT_EQ(Log, std::vector<std::string>{"top"});
    EXPECT_FALSE(ClickMenuItem(nullptr));
}

TEST(USupportUtil, PlatformQueries) {
    // Refused are schemes other than web ones, text without a scheme, a web address with no host,
    // and a plain file path.
    for (const char* Bad : {"file:///etc/passwd", "javascript:alert(1)", "notaurl", "ftp://example.com/",
                            "http://", "/usr/bin/xterm"})
        EXPECT_FALSE(OpenURL(nullptr, Bad)) << Bad;
    EXPECT_NE(ModuleOfAddress(reinterpret_cast<const void*>(&RemapColorProps)), nullptr);
    EXPECT_EQ(ModuleOfAddress(nullptr), nullptr);
    EXPECT_FALSE(IsLowColorDisplay());
    // The second argument chooses how an unknown folder is reported: false gives an empty path,
    // true raises an exception.
    EXPECT_EQ(SpecialFolderPath(12345, false), "");
    EXPECT_THROW(SpecialFolderPath(12345, true), EOleSysError);
    EXPECT_FALSE(SpecialFolderPath(CSIDL_PERSONAL, false).empty());
    // The shift state follows the mouse buttons that are down.
    QWidget Window;
    Window.resize(40, 40);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    QTest::mousePress(&Window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The mask leaves out the other state bits, so only the mouse buttons are compared.
    EXPECT_EQ(CurrentShiftState() & (ssLeft | ssRight | ssMiddle), ssLeft);
    QTest::mouseRelease(&Window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(CurrentShiftState() & (ssLeft | ssRight | ssMiddle), 0u);
    EXPECT_EQ(GetPrintableArea(254), TRect{});
    // Without a hook the area is an empty rectangle. With one, the requested resolution is passed
    // to it and its answer is returned.
    PrintableAreaHook = [](int Dpi) { return TRect{0, 0, Dpi, Dpi}; };
    EXPECT_EQ(GetPrintableArea(254), (TRect{0, 0, 254, 254}));
    PrintableAreaHook = nullptr;
}

namespace {

// A 24-bit bitmap whose pixel (x, y) has blue x*10+y, green 100+x, red 200+y.
void Fill(TBitmap& B, int W, int H) {
    B.NewImage(pf24bit, W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            uint8_t* P = B.ScanLine(Y) + 3 * X;
            P[0] = uint8_t(X * 10 + Y), P[1] = uint8_t(100 + X), P[2] = uint8_t(200 + Y);
        }
}

} // namespace

TEST(USupportUtil, ShrinkPictureAverageAveragesBlocks) {
    TBitmap Src, Dst;
    Fill(Src, 4, 4);
    // The destination's size sets the block size: 4 / 2 gives blocks of 2 x 2 source pixels.
    Dst.NewImage(pf24bit, 2, 2);
    ShrinkPictureAverage(&Src, &Dst);
    // Block (1,0) covers x 2..3, y 0..1: blue (20+21+30+31)/4 = 25, green 102 (102.5 truncated), red 200.
    const uint8_t* P = Dst.ScanLine(0) + 3;
    EXPECT_EQ(P[0], 25);
    EXPECT_EQ(P[1], 102);
    EXPECT_EQ(P[2], 200);
    P = Dst.ScanLine(1); // x 0..1, y 2..3: blue (2+3+12+13)/4 = 7
    EXPECT_EQ(P[0], 7);
    // A larger destination never reads past the source: each pixel is the source pixel under it
    // (x * 4 / 9, y * 4 / 7), so the picture fills the destination instead of a corner of it.
    TBitmap Big;
    Big.NewImage(pf24bit, 9, 7);
    ShrinkPictureAverage(&Src, &Big);
    EXPECT_EQ(Big.PixelFormat(), pf24bit);
    struct Case {
        int X, Y, SrcX, SrcY;
    } const Cases[] = {{0, 0, 0, 0}, {8, 6, 3, 3}, {4, 3, 1, 1}, {5, 4, 2, 2}, {7, 2, 3, 1}, {2, 5, 0, 2}};
    // For (7, 2) the source pixel is 7 * 4 / 9 = 3 across and 2 * 4 / 7 = 1 down, so blue is 31.
    for (const Case& C : Cases) {
        const uint8_t* P = Big.ScanLine(C.Y) + 3 * C.X;
        EXPECT_EQ(P[0], C.SrcX * 10 + C.SrcY) << C.X << "," << C.Y;
        EXPECT_EQ(P[1], 100 + C.SrcX) << C.X << "," << C.Y;
        EXPECT_EQ(P[2], 200 + C.SrcY) << C.X << "," << C.Y;
    }
}

TEST(USupportUtil, PicturesTransparencyAndParts) {
    TPicture Pic;
    EXPECT_TRUE(IsPictureEmpty(&Pic));
    EXPECT_TRUE(IsPictureEmpty(nullptr));
    TBitmap B;
    Fill(B, 4, 4);
    Pic.SetGraphic(&B);
    EXPECT_FALSE(IsPictureEmpty(&Pic));
    int Changes = 0;
    Pic.OnChange = [&](TObject*) { ++Changes; };
    SetPictureTransparent(&Pic, 0x02F0F0F0, true);
    auto* G = dynamic_cast<TBitmap*>(Pic.Graphic());
    ASSERT_NE(G, nullptr);
    EXPECT_TRUE(G->Transparent());
    EXPECT_EQ(G->TransparentColor(), TColor(0x02F0F0F0));
    // Setting the transparency must not reach the change handler, yet the handler must still be
    // attached afterwards.
    EXPECT_EQ(Changes, 0);
    EXPECT_TRUE(bool(Pic.OnChange));
    SetPictureTransparent(&Pic, 0x123456, true); // already transparent: nothing
    EXPECT_EQ(G->TransparentColor(), TColor(0x02F0F0F0));

    // The lower-right quarter of the source stretched over the whole destination.
    TBitmap Dst;
    Dst.NewImage(pf24bit, 4, 4);
    // Each source pixel covers 2 x 2 destination pixels, so (1, 2) reads x 2 + 1 / 2 = 2 and y 2 +
    // 2 / 2 = 3.
    StretchDrawPart(Dst.Canvas(), TRect{0, 0, 4, 4}, &B, TRect{2, 2, 4, 4});
    EXPECT_EQ(Dst.Pixel(0, 0), B.Pixel(2, 2));
    EXPECT_EQ(Dst.Pixel(3, 3), B.Pixel(3, 3));
    EXPECT_EQ(Dst.Pixel(1, 2), B.Pixel(2, 3));
    TBitmap Before;
    Before.Assign(&Dst);
    StretchDrawPart(Dst.Canvas(), TRect{0, 0, 4, 4}, &B, TRect{1, 1, 1, 3}); // no width: nothing
    EXPECT_EQ(Dst.Pixel(0, 0), Before.Pixel(0, 0));
}

TEST(AddCursorSlot, FillsFreeSlotsFromTheTopAndAnswersZeroWhenFull) {
    auto cursor = std::make_shared<const QCursor>(Qt::CrossCursor);
    EXPECT_EQ(AddCursorSlot(cursor), 255);
    EXPECT_EQ(ScreenCursor(255), cursor);
    EXPECT_EQ(AddCursorSlot(std::make_shared<const QCursor>(Qt::IBeamCursor)), 254);
    SetScreenCursor(100, std::make_shared<const QCursor>(Qt::WaitCursor)); // taken by someone else
    int last = 0;
    for (int i = 0; i < 252; ++i) last = AddCursorSlot(std::make_shared<const QCursor>(Qt::ArrowCursor));
    EXPECT_EQ(last, 1); // the 252 slots 253 .. 1 but 100
    // Slot 0 is not handed out, which lets 0 mean that the table is full.
    EXPECT_EQ(AddCursorSlot(cursor), 0);
    // Emptying the slots undoes this test's changes to the shared table. An empty slot then
    // answers with the same cursor as slot 0.
    for (int slot = 1; slot < kCursorSlots; ++slot) SetScreenCursor(slot, nullptr);
    EXPECT_EQ(ScreenCursor(7), ScreenCursor(0));
}
