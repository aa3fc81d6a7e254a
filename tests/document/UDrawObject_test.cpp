// The drawing-object core on a draw site: selection and change notifications, rectangle
// geometry, interfaces, layer bands, painting into the site's buffer (plain, blended, failed),
// painting onto other canvases, the object block and the clipboard, and the mouse.
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/ULORectBase.h"
#include "framework/UAppFrame.h"
#include "framework/UCanvas.h"
#include "framework/UScaler.h"
#include "platform/graphics/Cursors.h"
#include "platform/streaming/ComponentStream.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

namespace pemtrix {
namespace {

// A filled rectangle of one colour; can be told to fail while painting.
class TTestBox : public TLORectBase {
    PEMTRIX_CLASS(TTestBox, TLORectBase)
public:
    explicit TTestBox(TComponent* AOwner) : TLORectBase(AOwner) {}
    TColor Fill = clRed; // clDefault: the brush the paint starts with
    bool Fail = false;
    int Paints = 0;
    void Paint() override {
        ++Paints;
        if (Fail) throw Exception("box broke");
        TCanvas* c = GetPaintCanvas();
        c->Pen()->SetStyle(TPenStyle::psClear);
        if (Fill != clDefault) {
            c->Brush()->SetStyle(TBrushStyle::bsSolid);
            c->Brush()->SetColor(Fill);
        }
        c->FillRect(LogRect());
    }
    void SetEncloseSize(int W, int H) override {
        SetWidth(W);
        SetHeight(H);
    }
    void DrawGhost(TCanvas*) override {}
    void* GetInterface(const TGUID& iid) override {
        if (iid == IDOBlend::IID) return BlendInterface();
        return TLORectBase::GetInterface(iid);
    }
};

// A registered component that is not a drawing object; counts its instances.
class TNotAnObject : public TComponent {
    PEMTRIX_CLASS(TNotAnObject, TComponent)
public:
    explicit TNotAnObject(TComponent* AOwner) : TComponent(AOwner) { ++Made; }
    static inline int Made = 0;
};

TClassRegistration boxClass({TTestBox::StaticClass(), TNotAnObject::StaticClass()});

struct Counter {
    std::map<std::string, int> ids;
    TListener listener{[this](TObject*, const TGUID& id) { ++ids[id.ToString()]; }};
    int Of(const TGUID& id) { return ids[id.ToString()]; }
};

void Connect(Counter& c, TDrawObject* o) {
    auto* b = GetDOInterface<IBroadcaster>(o);
    ASSERT_NE(b, nullptr);
    b->Connect(&c.listener);
}

// A site whose logical unit is one pixel at scale 100.
struct Site {
    TDrawSite site{nullptr};
    Site() {
        site.Scaler()->SetUnitDPI(ScreenLogPixelsY());
        site.SetColor(clWhite);
        site.SetBorder(false);
        site.SetLogSize(100, 80);
    }
    TTestBox* Box(TRect r, TColor fill = clRed) {
        auto* b = new TTestBox(&site);
        b->SetLogBounds(r);
        b->Fill = fill;
        site.AddDrawObject(b);
        return b;
    }
    QColor At(int x, int y) {
        site.PaintBuffer(TRect{0, 0, site.width(), site.height()});
        return site.Surface().pixelColor(x, y);
    }
};

TEST(UDrawObject, SelectionAndMovableNotifications) {
    TTestBox box(nullptr);
    Counter c;
    Connect(c, &box);
    box.SetSelectable(false);
    box.SetSelected(true);
    EXPECT_FALSE(box.Selected());
    EXPECT_EQ(c.Of(NID_SelectionChanged), 0);
    box.SetSelected(false); // always allowed, always sent
    EXPECT_EQ(c.Of(NID_SelectionChanged), 1);
    box.SetSelectable(true);
    box.SetSelected(true);
    box.SetSelected(true);
    EXPECT_EQ(c.Of(NID_SelectionChanged), 3);
    box.SetSelectable(false); // switching it off deselects
    EXPECT_FALSE(box.Selected());
    EXPECT_EQ(c.Of(NID_SelectionChanged), 4);

    box.SetMovable(false);
    box.SetMovable(false);
    EXPECT_EQ(c.Of(NID_MovableChanged), 1);
    EXPECT_EQ(c.Of(NID_Changed), 1); // a label object's movable flag is a change too
    box.SetDontPrint(true);
    EXPECT_EQ(c.Of(NID_PrintFlagChanged), 1);
}

TEST(UDrawObject, RectangleGeometryAndChangeCounts) {
    TTestBox box(nullptr);
    Counter c;
    Connect(c, &box);
    box.SetLogBounds(TRect{50, 10, 70, 30});
    box.SetWidth(-30); // flips about Left
    EXPECT_EQ(box.LogRect(), (TRect{20, 10, 50, 30}));
    const int base = c.Of(NID_Changed);
    auto* e = GetDOInterface<IDOEncloseBounds>(&box);
    ASSERT_NE(e, nullptr);
    e->MoveBy(0, 0);
    EXPECT_EQ(c.Of(NID_Changed), base);
    e->MoveBy(5, 0);
    EXPECT_EQ(c.Of(NID_Changed), base + 1);
    e->MoveBy(-5, 7);
    EXPECT_EQ(c.Of(NID_Changed), base + 3);
    EXPECT_EQ(box.LogRect(), (TRect{20, 17, 50, 37}));
    EXPECT_TRUE(box.HitTest(TPoint{20, 17}));
    EXPECT_FALSE(box.HitTest(TPoint{50, 20})); // right edge is outside

    TTestBox other(nullptr);
    other.SetBlendRatio(40);
    other.SetDontPrint(true);
    other.SetLogBounds(TRect{1, 2, 3, 4});
    const int before = c.Of(NID_Changed);
    box.Assign(&other);
    EXPECT_EQ(c.Of(NID_Changed), before + 1); // one change for the whole assignment
    EXPECT_EQ(box.LogRect(), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(box.BlendRatio(), 40);
    EXPECT_TRUE(box.DontPrint());

    TStringList notAnObject;
    EXPECT_THROW(box.Assign(&notAnObject), EConvertError);
}

// Geometry read from a stream may hold any integers: the rectangle stays within range and its
// size stays Right - Left.
TEST(UDrawObject, RectangleGeometryFromAnyIntegers) {
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    struct Case {
        int left, top, width, height;
    };
    for (const Case& c :
         {Case{hi, hi, hi, hi}, Case{lo, lo, hi, hi}, Case{lo, hi, lo, lo}, Case{hi - 5, 0, 10, -10}}) {
        TTestBox box(nullptr);
        box.SetLeft(c.left);
        box.SetTop(c.top);
        box.SetWidth(c.width);
        box.SetHeight(c.height);
        box.MoveBy(hi, lo);
        const TRect r = box.LogRect();
        EXPECT_LE(r.Left, r.Right) << c.left;
        EXPECT_LE(r.Top, r.Bottom) << c.top;
        EXPECT_EQ(int64_t(box.Width()), int64_t(r.Right) - r.Left);
        EXPECT_EQ(int64_t(box.Height()), int64_t(r.Bottom) - r.Top);
        EXPECT_GT(r.Left, lo / 2);
        EXPECT_LT(r.Right, hi / 2 + 1);
    }
    // On a site that magnifies, the pixel bounds stay in range too.
    Site s;
    s.site.Scaler()->SetUnitDPI(1);
    s.site.Scaler()->SetScale(800);
    TTestBox* far = s.Box({0, 0, 10, 10});
    far->SetLeft(hi);
    far->SetWidth(hi);
    const TRect b = far->PixelBounds();
    EXPECT_LE(b.Left, b.Right);
    EXPECT_EQ(int64_t(far->PixelWidth()), int64_t(b.Right) - b.Left);
}

TEST(UDrawObject, InterfacesAreAskedFor) {
    TTestBox box(nullptr);
    EXPECT_NE(GetDOInterface<IDOPosSize>(&box), nullptr);
    EXPECT_NE(GetDOInterface<IDORect>(&box), nullptr);
    EXPECT_NE(GetDOInterface<IDODraw>(&box), nullptr);
    EXPECT_EQ(GetDOInterface<IDORotate>(&box), nullptr);
    auto* blend = GetDOInterface<IDOBlend>(&box);
    ASSERT_NE(blend, nullptr);
    blend->SetBlendRatio(30);
    EXPECT_EQ(box.BlendRatio(), 30);
    EXPECT_TRUE(box.NeedsBlend());
    box.SetBlendRatio(100);
    EXPECT_FALSE(box.NeedsBlend());
    box.SetBlendShade(true);
    EXPECT_TRUE(box.NeedsBlend());
    // Asking never frees the object: its own reference is never given back.
    EXPECT_EQ(box.RefCount(), 1);
    auto* ps = GetDOInterface<IDOPosSize>(&box);
    ps->SetLeft(12);
    EXPECT_EQ(box.Left(), 12);
}

TEST(UDrawObject, LayerBandsKeepTheirOrder) {
    Site s;
    TTestBox* back = s.Box({0, 0, 10, 10});
    back->SetLayerGroup(LayerGroupBackground);
    TTestBox* a = s.Box({0, 0, 10, 10});
    TTestBox* b = s.Box({0, 0, 10, 10});
    // A background added last still goes to the top of its own band only.
    auto* back2 = new TTestBox(&s.site);
    back2->SetLayerGroup(LayerGroupBackground);
    s.site.AddDrawObject(back2);
    std::vector<TDrawObject*> order;
    for (int i = 0; i < s.site.DrawObjectCount(); ++i) order.push_back(s.site.DrawObjects(i));
    EXPECT_EQ(order, (std::vector<TDrawObject*>{back, back2, a, b}));
    b->SendToBackInLayer();
    EXPECT_EQ(s.site.IndexOfObject(b), 2);
    back->BringToFrontInLayer();
    EXPECT_EQ(s.site.IndexOfObject(back), 1);
    a->BringToFrontInLayer();
    EXPECT_EQ(s.site.IndexOfObject(a), 3);
}

TEST(UDrawSite, PaintsObjectsBlendedAndFailed) {
    Site s;
    TTestBox* red = s.Box({10, 10, 30, 30});
    TTestBox* blue = s.Box({20, 20, 40, 40}, clBlue);
    EXPECT_EQ(red->PixelBounds(), (TRect{10, 10, 31, 31}));
    EXPECT_EQ(s.At(5, 5), QColor(Qt::white));
    EXPECT_EQ(s.At(15, 15), QColor(Qt::red));
    EXPECT_EQ(s.At(25, 25), QColor(Qt::blue)); // the later object lies above

    blue->SetBlendRatio(50);
    const QColor mixed = s.At(25, 25);
    EXPECT_NEAR(mixed.red(), 127, 3);
    EXPECT_NEAR(mixed.blue(), 127, 3);
    EXPECT_EQ(mixed.green(), 0);
    EXPECT_NEAR(s.At(35, 35).red(), 128, 3); // blue at half over white
    EXPECT_EQ(s.At(35, 35).blue(), 255);

    // A failing paint leaves the mark from then on and never paints the object again. The
    // failure reaches the application's handler once the paint has returned.
    TAppFrame frame;
    std::vector<std::string> reports;
    frame.OnException = [&](TObject*, const std::exception& e) { reports.push_back(e.what()); };
    red->Fail = true;
    s.At(0, 0);
    EXPECT_TRUE(reports.empty());
    const int paints = red->Paints;
    EXPECT_TRUE(red->Painting());
    s.At(0, 0);
    EXPECT_EQ(red->Paints, paints);
    int redPixels = 0, other = 0;
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) {
            const QColor c = s.site.Surface().pixelColor(x, y);
            if (c == QColor(Qt::red))
                ++redPixels;
            else
                ++other;
        }
    EXPECT_GT(redPixels, 10); // the frame and the hatching
    EXPECT_GT(other, 10);     // with gaps between
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, std::vector<std::string>{"box broke"});
}

// A paint of the site itself that fails (its background handler here) leaves no exception in the
// event loop: it is reported once after the paint, however often the paints fail, and the area is
// rendered again at the next paint.
TEST(UDrawSite, AFailedPaintIsReportedOnceAndRenderedAgain) {
    TAppFrame frame;
    std::vector<std::string> reports;
    frame.OnException = [&](TObject*, const std::exception& e) { reports.push_back(e.what()); };
    Site s;
    s.Box({10, 10, 30, 30}, clBlue);
    bool failing = true;
    s.site.OnPaint = [&](TObject*) {
        if (failing) throw Exception("background broke");
    };
    s.site.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.site));
    s.site.repaint();
    s.site.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, std::vector<std::string>{"background broke"});
    EXPECT_NE(s.site.Surface().pixelColor(15, 15), QColor(Qt::blue));
    failing = false;
    s.site.repaint();
    EXPECT_EQ(s.site.Surface().pixelColor(15, 15), QColor(Qt::blue));
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1u);
}

// The pointer shows the cursor of the handle or object under it, else the arrow; while a press
// holds the mouse it stays as the press found it.
TEST(UDrawSite, ShowsTheCursorsHandlesAndObjectsAskFor) {
    Site s;
    TTestBox* box = s.Box({10, 10, 30, 30});
    box->SetCursor(crHandPoint);
    s.Box({50, 10, 70, 30}); // crDefault
    s.site.PlacePivot(new TLabelPivot(box, 0, crSizeNWSE), TPoint{30, 30});
    SetScreenCursor(3, std::make_shared<const QCursor>(Qt::OpenHandCursor));
    s.site.show();
    auto shapeAt = [&](QPoint p) {
        QTest::mouseMove(&s.site, p);
        return s.site.cursor().shape();
    };
    EXPECT_EQ(shapeAt({15, 15}), Qt::PointingHandCursor);
    EXPECT_EQ(shapeAt({30, 30}), Qt::SizeFDiagCursor); // the handle lies above its object
    EXPECT_EQ(shapeAt({55, 15}), Qt::ArrowCursor);
    EXPECT_EQ(shapeAt({15, 15}), Qt::PointingHandCursor);
    EXPECT_EQ(shapeAt({90, 70}), Qt::ArrowCursor);
    box->SetCursor(3); // a cursor of the program's own table
    EXPECT_EQ(shapeAt({15, 15}), Qt::OpenHandCursor);
    // A press on empty space holds the mouse: moving over the object changes nothing.
    EXPECT_EQ(shapeAt({90, 70}), Qt::ArrowCursor);
    QTest::mousePress(&s.site, Qt::LeftButton, {}, QPoint(90, 70));
    EXPECT_EQ(shapeAt({15, 15}), Qt::ArrowCursor);
    QTest::mouseRelease(&s.site, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(s.site.cursor().shape(), Qt::OpenHandCursor);
    SetScreenCursor(3, nullptr);
}

// A right press offers the menu of the object under the mouse, else the site's (as the window
// system's context-menu request that follows the press); only a left double click edits.
TEST(UDrawSite, RightClickOffersTheObjectsOrTheSitesMenu) {
    Site s;
    TTestBox* a = s.Box({10, 10, 30, 30});
    TTestBox* b = s.Box({50, 10, 70, 30});
    QMenu objectMenu, siteMenu;
    a->SetPopupMenu(&objectMenu);
    s.site.SetPopupMenu(&siteMenu);
    s.site.show();
    auto rightClick = [&](QPoint p) -> QMenu* {
        QTest::mousePress(&s.site, Qt::RightButton, {}, p);
        QContextMenuEvent request(QContextMenuEvent::Mouse, p, s.site.mapToGlobal(p));
        QApplication::sendEvent(&s.site, &request);
        QTest::mouseRelease(&s.site, Qt::RightButton, {}, p);
        QMenu* shown = objectMenu.isVisible() ? &objectMenu : siteMenu.isVisible() ? &siteMenu : nullptr;
        objectMenu.hide();
        siteMenu.hide();
        return shown;
    };
    EXPECT_EQ(rightClick({15, 15}), &objectMenu);
    EXPECT_TRUE(a->Selected());
    EXPECT_EQ(rightClick({55, 15}), &siteMenu); // an object without a menu of its own
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(a->Selected());
    EXPECT_EQ(rightClick({90, 70}), &siteMenu);
    EXPECT_FALSE(b->Selected());

    TTestBox copy(nullptr); // copies take the menu
    copy.Assign(a);
    EXPECT_EQ(copy.PopupMenu(), &objectMenu);
    {
        QMenu gone;
        b->SetPopupMenu(&gone);
    }
    EXPECT_EQ(b->PopupMenu(), nullptr); // a menu that is destroyed is forgotten
    s.site.SetPopupMenu(nullptr);
    EXPECT_EQ(rightClick({90, 70}), nullptr);

    int doubleClicks = 0;
    s.site.OnDblClick = [&](TObject*) { ++doubleClicks; };
    QTest::mouseDClick(&s.site, Qt::RightButton, {}, QPoint(90, 70));
    QTest::mouseDClick(&s.site, Qt::MiddleButton, {}, QPoint(90, 70));
    EXPECT_EQ(doubleClicks, 0);
    QTest::mouseDClick(&s.site, Qt::LeftButton, {}, QPoint(90, 70));
    EXPECT_EQ(doubleClicks, 1);
}

// The arrow keys stay with the site, which hands them to its key events, instead of scrolling the
// view around it; other keys still reach the view.
TEST(UDrawSite, ArrowKeysStayWithTheSiteInsideAScrollArea) {
    QScrollArea area;
    area.resize(80, 60);
    auto* site = new TDrawSite(nullptr);
    site->Scaler()->SetUnitDPI(ScreenLogPixelsY());
    site->SetLogSize(400, 400);
    area.setWidget(site); // the area frees it
    std::vector<int> keys;
    site->OnKeyDown = [&](TObject*, int& Key, TShiftState) { keys.push_back(Key); };
    area.show();
    site->setFocus();
    for (int key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down})
        QTest::keyClick(site, Qt::Key(key));
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down}));
    QTest::keyClick(site, Qt::Key_PageDown);
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
}

// Outside a paint an object measures on its site's canvas, off a site on the screen's.
TEST(UDrawObject, MeasuresOnItsSitesCanvasOutsideAPaint) {
    Site s;
    TTestBox* placed = s.Box({10, 10, 30, 30});
    EXPECT_EQ(placed->GetPaintCanvas(), s.site.GetPaintCanvas());
    TTestBox loose(nullptr);
    EXPECT_EQ(loose.GetPaintCanvas(), ScreenDC());
}

TEST(UDrawSite, LabelHandlesPaintAndGoWithTheirObject) {
    Site s;
    TTestBox* box = s.Box({10, 10, 30, 30}, clWhite);
    auto* p = new TLabelPivot(box, 0, crSizeNWSE);
    s.site.PlacePivot(p, TPoint{50, 50});
    EXPECT_EQ(p->PixelBounds(), (TRect{47, 47, 53, 53}));
    EXPECT_EQ(s.At(50, 50), QColor(Qt::black));
    EXPECT_EQ(s.At(47, 47), QColor(Qt::white)); // the frame
    box->SetMovable(false);
    EXPECT_EQ(s.At(50, 50), QColor(Qt::white));
    EXPECT_EQ(s.At(47, 47), QColor(Qt::black));
    EXPECT_EQ(p->Cursor(), crSizeNWSE);
    delete box; // owns its handles
    EXPECT_EQ(s.site.PivotCount(), 0);
}

TEST(UDrawSite, DrawToPaintsOnlyDrawingObjectsAndReportsProgress) {
    Site s;
    s.Box({10, 10, 30, 30});
    TTestBox* hidden = s.Box({40, 10, 60, 30}, clBlue);
    hidden->SetVisible(false);
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(200, 160);
    target.Canvas()->Brush()->SetColor(clWhite);
    target.Canvas()->FillRect(TRect{0, 0, 200, 160}); // DrawTo fills no background
    std::vector<int> progress;
    s.site.OnDrawToProgress = [&](TObject*, int no) { progress.push_back(no); };
    s.site.DrawTo(target.Canvas(), TPoint{0, 0}, 200);
    EXPECT_EQ(progress, (std::vector<int>{0, 1}));
    EXPECT_EQ(s.site.Scaler()->Scale(), 100);
    target.Canvas()->ReleaseHandle();
    const QImage img = target.ToImage();
    EXPECT_EQ(img.pixelColor(30, 30), QColor(Qt::red)); // doubled: 20..60
    EXPECT_EQ(img.pixelColor(100, 30), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white));
}

// A page painted in bands for a printer: each band is a bitmap whose reference device is the
// printer. Blended objects blend into the band's own pixels; objects kept off paper stay off.
TEST(UDrawSite, BlendsPaintOnPrintBands) {
    struct TBand : TMemoryCanvas {
        QImage pixels{60, 60, QImage::Format_BGR888};
        QImage* GetBitmapHandle() override { return &pixels; }
    };
    TCanvas printer; // a printing device without pixels of its own
    printer.SetDeviceCaps(TECHNOLOGY, DT_RASPRINTER);
    TBand band;
    band.pixels.fill(Qt::white);
    band.SetReferenceDC(&printer);
    ASSERT_TRUE(IsPrintingCanvas(&band));

    Site s;
    TTestBox* half = s.Box({10, 10, 30, 30}, clBlue);
    half->SetBlendRatio(50);
    TTestBox* screenOnly = s.Box({40, 10, 50, 20}, clRed);
    screenOnly->SetDontPrint(true);
    s.site.DrawTo(&band, TPoint{0, 0}, 100);
    band.ReleaseHandle();
    const QColor mixed = band.pixels.pixelColor(20, 20);
    EXPECT_NEAR(mixed.red(), 128, 3);
    EXPECT_NEAR(mixed.green(), 128, 3);
    EXPECT_EQ(mixed.blue(), 255);
    EXPECT_EQ(band.pixels.pixelColor(45, 15), QColor(Qt::white));
}

// Each paint starts from known tools: the site's background paint with its brush in Color (clear
// for clNone), every object with the platform's defaults, whatever the canvas held before.
TEST(UDrawSite, PaintsStartWithTheSitesAndTheObjectsTools) {
    struct Case {
        TColor color;
        TBrushStyle style;
    };
    for (const Case& c : {Case{clYellow, TBrushStyle::bsSolid}, Case{clNone, TBrushStyle::bsClear}}) {
        Site s;
        s.site.SetColor(c.color);
        s.Box({10, 10, 30, 30}, clDefault);
        std::vector<TBrushStyle> styles;
        std::vector<TColor> colors;
        s.site.OnPaint = [&](TObject*) {
            TCanvas* k = s.site.GetPaintCanvas();
            styles.push_back(k->Brush()->Style());
            colors.push_back(k->Brush()->Color());
        };
        EXPECT_EQ(s.At(15, 15), QColor(Qt::white)) << c.color; // the default brush

        TBitmap target;
        target.SetPixelFormat(pf24bit);
        target.SetSize(60, 60);
        target.Canvas()->Brush()->SetColor(clBlack);
        target.Canvas()->FillRect(TRect{0, 0, 60, 60});
        target.Canvas()->Brush()->SetColor(clGreen);
        s.site.DrawTo(target.Canvas(), TPoint{0, 0}, 100);
        EXPECT_EQ(target.Canvas()->Brush()->Color(), clGreen); // the caller's tools come back
        target.Canvas()->ReleaseHandle();
        EXPECT_EQ(target.ToImage().pixelColor(15, 15), QColor(Qt::white)) << c.color;

        ASSERT_EQ(styles.size(), 2u);
        for (size_t i = 0; i < styles.size(); ++i) {
            EXPECT_EQ(styles[i], c.style) << c.color;
            if (c.style == TBrushStyle::bsSolid) {
                EXPECT_EQ(colors[i], c.color);
            }
        }
    }
}

TEST(UDrawSite, FitScale) {
    Site s;
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(10, 10);
    EXPECT_EQ(s.site.FitScale(target.Canvas(), TRect{0, 0, 50, 80}, false, false), 100);
    EXPECT_EQ(s.site.FitScale(target.Canvas(), TRect{0, 0, 50, 80}, true, true), 50);
    EXPECT_EQ(s.site.FitScale(target.Canvas(), TRect{0, 0, 50, 80}, false, true), 100);
    s.site.SetLogSize(0, 0);
    EXPECT_GE(s.site.FitScale(target.Canvas(), TRect{0, 0, 50, 80}, true, true), 1);
}

TEST(UDOList, BlockRoundTripAndHostileBlocks) {
    TTestBox a(nullptr), b(nullptr);
    a.SetLogBounds({1, 2, 30, 40});
    a.SetBlendRatio(25);
    a.Appendix()->Add("note");
    b.SetLogBounds({-5, -6, 7, 8});
    b.SetMovable(false);
    TDOList list;
    list.Add(&a);
    list.Add(&b);
    TMemoryStream m;
    list.SaveToStream(&m);
    m.SetPosition(0);
    TDOList read;
    read.LoadFromStream(&m);
    ASSERT_EQ(read.Count(), 2);
    auto* ra = dynamic_cast<TTestBox*>(read.Items(0));
    auto* rb = dynamic_cast<TTestBox*>(read.Items(1));
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->LogRect(), a.LogRect());
    EXPECT_EQ(ra->BlendRatio(), 25);
    EXPECT_EQ(ra->Appendix()->Text(), a.Appendix()->Text());
    EXPECT_EQ(rb->LogRect(), b.LogRect());
    EXPECT_FALSE(rb->Movable());
    EXPECT_EQ(m.Position(), m.Size());
    read.FreeAll();

    auto block = [](int32_t n, const std::string& rest) {
        auto s = std::make_unique<TMemoryStream>();
        s->WriteBuffer(&n, 4);
        s->WriteBuffer(rest.data(), static_cast<int64_t>(rest.size()));
        s->SetPosition(0);
        return s;
    };
    struct Case {
        int32_t n;
        std::string rest;
    };
    // A box (no name, no properties) holding one nested component of the given class.
    auto boxWith = [](const std::string& child) {
        return std::string("TPF0\x08TTestBox\0\0", 15) + char(child.size()) + child + std::string(3, '\0') +
               std::string(1, '\0');
    };
    std::string deep = "TPF0";
    for (int i = 0; i < 200; ++i) deep += std::string("\x08TTestBox\0\0", 11);
    deep += std::string(201, '\0');
    const std::string notObject = std::string("TPF0\x0cTNotAnObject", 17) + std::string(3, '\0');
    const Case bad[] = {{-1, ""},
                        {1000000, "TPF0"},
                        {1, "TPF0\x07TNoSuch"},
                        {2, ""},
                        {1, boxWith("TNoSuch")},
                        {1, deep},
                        {2, boxWith("TTestBox") + "TPF0\x0cTNotAnObject"}};
    for (const Case& c : bad) {
        auto s = block(c.n, c.rest);
        TDOList l;
        EXPECT_THROW(l.LoadFromStream(s.get()), EReadError) << c.n << " " << c.rest.size();
        EXPECT_EQ(l.Count(), 0);
    }
    // Components of other classes, or objects holding them, are skipped; the rest is read.
    auto mixed = block(3, notObject + boxWith("TTestBox") + boxWith("TNotAnObject"));
    TDOList kept;
    kept.LoadFromStream(mixed.get());
    ASSERT_EQ(kept.Count(), 1);
    EXPECT_NE(dynamic_cast<TTestBox*>(kept.Items(0)), nullptr);
    EXPECT_EQ(mixed->Position(), mixed->Size());
    kept.FreeAll();
    EXPECT_EQ(TNotAnObject::Made, 0); // never created from a block

    // A nested drawing object is taken; so are objects written without the signature.
    auto nested = block(1, boxWith("TTestBox"));
    TDOList withChild;
    withChild.LoadFromStream(nested.get());
    ASSERT_EQ(withChild.Count(), 1);
    EXPECT_EQ(nested->Position(), nested->Size());
    withChild.FreeAll();
    std::string bare;
    for (TTestBox* o : {&a, &b}) {
        TMemoryStream one;
        WriteComponent(&one, o);
        bare += std::string(static_cast<const char*>(one.Memory()) + 4, static_cast<size_t>(one.Size() - 4));
    }
    auto old = block(2, bare);
    TDOList unsigned_;
    unsigned_.LoadFromStream(old.get());
    ASSERT_EQ(unsigned_.Count(), 2);
    EXPECT_EQ(dynamic_cast<TTestBox*>(unsigned_.Items(0))->LogRect(), a.LogRect());
    EXPECT_EQ(dynamic_cast<TTestBox*>(unsigned_.Items(1))->LogRect(), b.LogRect());
    EXPECT_EQ(old->Position(), old->Size());
    unsigned_.FreeAll();
    auto empty = block(0, "");
    TDOList l;
    l.LoadFromStream(empty.get());
    EXPECT_EQ(l.Count(), 0);
}

TEST(UDrawSite, StreamsItsOwnObjectsAndReadsThemBack) {
    Site s;
    s.site.SetName("Sheet");
    s.site.SetMoveCursor(crSizeAll);
    s.site.SetColor(clBlue);
    TTestBox* a = s.Box({5, 6, 20, 30});
    a->SetName("BoxA");
    a->SetBlendRatio(40);
    TTestBox* b = s.Box({40, 10, 60, 50}, clGreen);
    b->SetName("BoxB");
    b->SetMovable(false);
    TTestBox stranger(nullptr); // on the site but owned elsewhere: not the site's to write
    stranger.SetName("Stranger");
    s.site.AddDrawObject(&stranger);
    s.site.SetChildOrder(a, 2); // the z-order is what is written
    s.site.PlacePivot(new TLabelPivot(a, 0, crDefault), TPoint{5, 6});

    TMemoryStream m;
    WriteComponent(&m, &s.site);
    m.SetPosition(0);
    TDrawSite read(nullptr);
    read.Scaler()->SetUnitDPI(ScreenLogPixelsY());
    ReadComponent(&m, &read);
    EXPECT_EQ(m.Position(), m.Size());
    EXPECT_EQ(read.Name(), "Sheet");
    EXPECT_EQ(read.LogWidth(), 100);
    EXPECT_EQ(read.LogHeight(), 80);
    EXPECT_EQ(read.MoveCursor(), crSizeAll);
    EXPECT_EQ(read.Color(), clBlue);
    EXPECT_FALSE(read.Border());
    EXPECT_FALSE(read.Modified());
    ASSERT_EQ(read.DrawObjectCount(), 2);
    EXPECT_EQ(read.PivotCount(), 0);
    auto* rb = dynamic_cast<TTestBox*>(read.DrawObjects(0));
    auto* ra = dynamic_cast<TTestBox*>(read.DrawObjects(1));
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->Name(), "BoxA");
    EXPECT_EQ(rb->Name(), "BoxB");
    EXPECT_EQ(ra->Owner(), &read);
    EXPECT_EQ(ra->Parent(), &read);
    EXPECT_EQ(ra->LogRect(), a->LogRect());
    EXPECT_EQ(ra->PixelBounds(), a->PixelBounds());
    EXPECT_EQ(ra->BlendRatio(), 40);
    EXPECT_EQ(rb->LogRect(), b->LogRect());
    EXPECT_FALSE(rb->Movable());
    s.site.RemoveDrawObject(&stranger);
}

TEST(UDrawSite, StreamsNamingMenusAndHandlersAreRead) {
    // What a form designer stores: handler names and menu references, which this layer ignores.
    TMemoryStream m;
    {
        TWriter w(&m);
        w.WriteSignature();
        w.WritePrefix(0, 0);
        w.WriteStr("TDrawSite");
        w.WriteStr("Sheet");
        for (const char* event :
             {"OnPaint", "OnClearGhost", "OnModifyChanged", "OnDrawToProgress", "OnClick"}) {
            w.WritePropName(event);
            w.WriteIdent("SheetHandler");
        }
        w.WritePropName("LogWidth");
        w.WriteInteger(50);
        w.WritePropName("LogHeight");
        w.WriteInteger(40);
        w.WritePropName("PopupMenu");
        w.WriteIdent("SheetMenu");
        w.WriteListEnd();
        w.WritePrefix(0, 0);
        w.WriteStr("TTestBox");
        w.WriteStr("Box1");
        w.WritePropName("PopupMenu");
        w.WriteIdent("ObjectMenu");
        w.WritePropName("OnModify");
        w.WriteIdent("BoxModified");
        w.WritePropName("Left");
        w.WriteInteger(3);
        w.WritePropName("Top");
        w.WriteInteger(4);
        w.WritePropName("Width");
        w.WriteInteger(10);
        w.WritePropName("Height");
        w.WriteInteger(12);
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
    }
    m.SetPosition(0);
    TDrawSite read(nullptr);
    ReadComponent(&m, &read);
    EXPECT_EQ(read.LogWidth(), 50);
    EXPECT_FALSE(read.OnPaint);
    ASSERT_EQ(read.DrawObjectCount(), 1);
    auto* box = dynamic_cast<TTestBox*>(read.DrawObjects(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->LogRect(), (TRect{3, 4, 13, 16}));
    EXPECT_FALSE(box->OnModify);

    // Neither is written back.
    TMemoryStream out;
    WriteComponent(&out, &read);
    const std::string bytes(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
    EXPECT_EQ(bytes.find("PopupMenu"), std::string::npos);
    EXPECT_EQ(bytes.find("OnModify"), std::string::npos);
    EXPECT_EQ(bytes.find("OnClick"), std::string::npos);
}

// The properties every control stores: read from a form's stream, in effect, and written back
// only where they differ from a plain control's.
TEST(UDrawSite, ControlPropertiesAreReadAndWritten) {
    TMemoryStream m;
    {
        TWriter w(&m);
        w.WriteSignature();
        w.WritePrefix(0, 0);
        w.WriteStr("TDrawSite");
        w.WriteStr("Sheet");
        for (const char* flag : {"DoubleBuffered", "ShowHint", "TabStop"}) {
            w.WritePropName(flag);
            w.WriteBoolean(true);
        }
        for (const char* flag : {"Enabled", "ParentShowHint", "Visible"}) {
            w.WritePropName(flag);
            w.WriteBoolean(false);
        }
        w.WritePropName("TabOrder");
        w.WriteInteger(2);
        for (const char* event : {"OnEnter", "OnExit", "OnKeyPress"}) {
            w.WritePropName(event);
            w.WriteIdent("SheetHandler");
        }
        w.WriteListEnd();
        w.WriteListEnd();
    }
    m.SetPosition(0);
    TDrawSite read(nullptr);
    ReadComponent(&m, &read);
    EXPECT_TRUE(read.DoubleBuffered());
    EXPECT_TRUE(read.ShowHint());
    EXPECT_FALSE(read.ParentShowHint());
    EXPECT_EQ(read.TabOrder(), 2);
    EXPECT_FALSE(read.isEnabled());
    EXPECT_TRUE(read.isHidden());
    EXPECT_EQ(read.focusPolicy(), Qt::StrongFocus);

    auto bytesOf = [](TDrawSite& site) {
        TMemoryStream out;
        WriteComponent(&out, &site);
        return std::string(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
    };
    const std::string written = bytesOf(read);
    for (const char* name :
         {"DoubleBuffered", "ShowHint", "TabStop", "Enabled", "ParentShowHint", "Visible", "TabOrder"})
        EXPECT_NE(written.find(name), std::string::npos) << name;
    EXPECT_EQ(written.find("OnEnter"), std::string::npos);
    TDrawSite plain(nullptr);
    const std::string defaults = bytesOf(plain);
    for (const char* name :
         {"DoubleBuffered", "ShowHint", "TabStop", "Enabled", "ParentShowHint", "Visible", "TabOrder"})
        EXPECT_EQ(defaults.find(name), std::string::npos) << name;
}

TEST(UDrawSite, FocusAndTypedKeysReachItsEvents) {
    Site s;
    std::vector<std::string> seen;
    s.site.OnEnter = [&](TObject*) { seen.push_back("enter"); };
    s.site.OnExit = [&](TObject*) { seen.push_back("exit"); };
    s.site.OnKeyPress = [&](TObject*, char& Key) { seen.push_back(std::string("key ") + Key); };
    s.site.show();
    s.site.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.site));
    QTest::mouseClick(&s.site, Qt::LeftButton, {}, QPoint(50, 50)); // a click focuses it
    ASSERT_TRUE(s.site.hasFocus());
    QTest::keyClick(&s.site, Qt::Key_A);
    QTest::keyClick(&s.site, Qt::Key_Shift); // no character
    s.site.clearFocus();
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "key a", "exit"}));
}

TEST(UDOList, ClipboardRoundTripClearsNames) {
    TAppFrame frame;
    frame.SetMacro(std::vector<std::string>{"AppName=PemtrixVer.3"});
    Site s;
    TTestBox* box = s.Box({3, 4, 20, 25});
    box->SetName("Box1");
    TDOList list;
    s.site.GetDrawObjects(list, false);
    list.CopyToClipboard(); // under the application's name
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList{"PemtrixVer.3"});
    TDOList pasted;
    pasted.PasteFromClipboard("$(AppName)");
    ASSERT_EQ(pasted.Count(), 1);
    auto* p = dynamic_cast<TTestBox*>(pasted.Items(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->LogRect(), box->LogRect());
    EXPECT_EQ(p->Name(), "");
    EXPECT_EQ(p->Parent(), nullptr);
    s.site.InsertComponent(p); // joins the site beside the original without a clash
    s.site.AddDrawObject(p);
    EXPECT_EQ(s.site.DrawObjectCount(), 2);

    TDOList none;
    none.PasteFromClipboard("OtherFormat");
    EXPECT_EQ(none.Count(), 0);

    // Another program's data under the name is checked like any block.
    auto* data = new QMimeData;
    const int32_t n = 1;
    data->setData("PemtrixVer.3", QByteArray(reinterpret_cast<const char*>(&n), 4) + "TPF0\x07TNoSuch");
    QApplication::clipboard()->setMimeData(data);
    TDOList hostile;
    EXPECT_THROW(hostile.PasteFromClipboard(), EReadError);
    EXPECT_EQ(hostile.Count(), 0);
}

TEST(UDrawSite, MousePressSelects) {
    Site s;
    TTestBox* a = s.Box({10, 10, 30, 30});
    TTestBox* b = s.Box({50, 10, 70, 30});
    s.site.show();
    QTest::mouseClick(&s.site, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_TRUE(a->Selected());
    QTest::mouseClick(&s.site, Qt::LeftButton, Qt::ShiftModifier, QPoint(55, 15));
    EXPECT_TRUE(a->Selected());
    EXPECT_TRUE(b->Selected());
    // Shift-click on a selected object without moving deselects it.
    QTest::mouseClick(&s.site, Qt::LeftButton, Qt::ShiftModifier, QPoint(15, 15));
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
    QTest::mouseClick(&s.site, Qt::LeftButton, {}, QPoint(90, 70));
    EXPECT_FALSE(b->Selected());
    // A non-selectable object is empty space.
    a->SetSelectable(false);
    b->SetSelected(true);
    QTest::mouseClick(&s.site, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_FALSE(a->Selected());
    EXPECT_FALSE(b->Selected());
}

TEST(UDrawSite, SiteRebroadcastsObjectNotifications) {
    Site s;
    TTestBox* a = s.Box({10, 10, 30, 30});
    Counter c;
    s.site.Broadcaster()->Connect(&c.listener);
    s.site.SetModified(false);
    a->SetLeft(12);
    EXPECT_EQ(c.Of(NID_Changed), 1);
    EXPECT_TRUE(s.site.Modified());
    EXPECT_EQ(a->PixelBounds().Left, 12);
    a->SetSelected(true);
    EXPECT_EQ(c.Of(NID_SelectionChanged), 1);
    // The end of an object on the site is heard on the site too, with the object as sender, once
    // the object is off the site's list.
    TObject* goneSender = nullptr;
    int listedWhenGone = -2, objectsWhenGone = -1;
    TListener gone([&](TObject* Sender, const TGUID& id) {
        if (id != NID_GoingAway) return;
        goneSender = Sender;
        listedWhenGone = s.site.IndexOfObject(a);
        objectsWhenGone = s.site.DrawObjectCount();
    });
    s.site.Broadcaster()->Connect(&gone);
    TTestBox* b = s.Box({40, 10, 50, 20});
    delete a;
    EXPECT_EQ(goneSender, a);
    EXPECT_EQ(listedWhenGone, -1);
    EXPECT_EQ(objectsWhenGone, 1);
    EXPECT_EQ(s.site.DrawObjectCount(), 1);
    // An object taken off the site is deselected, which the site hears; from then on it is no
    // longer heard there.
    b->SetSelected(true);
    const int selections = c.Of(NID_SelectionChanged);
    b->SetParent(nullptr);
    EXPECT_FALSE(b->Selected());
    EXPECT_EQ(c.Of(NID_SelectionChanged), selections + 1);
    delete b;
    EXPECT_EQ(goneSender, a);

    // The site answers its broadcaster when asked, and names itself when it goes.
    auto site = std::make_unique<TDrawSite>(nullptr);
    TTestBox* c2 = new TTestBox(site.get());
    site->AddDrawObject(c2);
    auto* asked = GetDOInterface<IBroadcaster>(site.get());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked, static_cast<IBroadcaster*>(site->Broadcaster()));
    std::vector<std::pair<TObject*, std::string>> heard;
    TListener watcher([&](TObject* Sender, const TGUID& id) { heard.push_back({Sender, id.ToString()}); });
    asked->Connect(&watcher);
    c2->SetSelected(true);
    TDrawSite* const goneSite = site.get();
    site.reset();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), std::make_pair(static_cast<TObject*>(c2), NID_SelectionChanged.ToString()));
    EXPECT_EQ(heard.back(), std::make_pair(static_cast<TObject*>(goneSite), NID_GoingAway.ToString()));
    EXPECT_EQ(watcher.BroadcasterCount(), 0);
}

// Designers are asked last registered first.
class TOrderDesigner : public TDODesigner {
public:
    TOrderDesigner(std::vector<int>& log, int id, bool answer) : Log(log), Id(id), Answer(answer) {}
    bool CreateGhost(TLabelObject*, int) override {
        Log.push_back(Id);
        return Answer;
    }
    bool Edit(TLabelObject*, bool& Cancelled) override {
        Log.push_back(Id);
        if (Answer) Cancelled = false;
        return Answer;
    }
    std::vector<int>& Log;
    int Id;
    bool Answer;
};

TEST(UDODesigner, AskedLastRegisteredFirst) {
    std::vector<int> log;
    TDODesignerList list;
    TTestBox box(nullptr);
    EXPECT_FALSE(list.Edit(&box));
    list.Add(std::make_unique<TOrderDesigner>(log, 1, true));
    list.Add(std::make_unique<TOrderDesigner>(log, 2, false));
    list.Add(std::make_unique<TOrderDesigner>(log, 3, false));
    EXPECT_TRUE(list.CreateGhost(&box, -1));
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    log.clear();
    list.Add(std::make_unique<TOrderDesigner>(log, 4, true));
    EXPECT_TRUE(list.Edit(&box));
    EXPECT_EQ(log, (std::vector<int>{4}));
}

} // namespace
} // namespace pemtrix
