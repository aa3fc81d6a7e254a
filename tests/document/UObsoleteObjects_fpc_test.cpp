// Objects of the first version: text forms of their streams turned binary by Free Pascal's
// ObjectTextToBinary (tests/platform/fpc/objconv.pas), read by the old reader classes within their
// registration scope and turned into current objects.
#include "document/UObsoleteObjects.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULODecoLine.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULORect.h"
#include "document/objects/ULOText.h"
#include "fpctext.h"
#include "imaging/UColorSpec.h"
#include "imaging/UImageData.h"
#include "objtest.h"
#include "oldpictures.h"
#include "platform/formats/Graphic.h"
#include "platform/streaming/Classes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <iterator>

namespace pemtrix {
namespace {

using test::DibData;
using test::Pattern;
using test::Pixels;

// Text descriptions of first-version objects are converted to binary streams, read with the old
// reader classes registered, and turned into current objects whose properties are then compared.
// Convert does this for one object and closes the registration scope before it returns, so the
// tests only see the result. The class and picture registrations are shared by the whole process,
// which is why the tests end by checking that the old ones are gone. Damaged streams and nested
// scopes open the scope themselves, because there the scope is what is being tested.
struct Version1 : test::FpcTextStreams {
    // The current object of the old object the text describes.
    std::unique_ptr<TDrawObject> Convert(const std::string& Text) {
        const std::string bytes = Binary(Text);
        // Declared outside the inner block, so the current object outlives both the old object and
        // the registrations. The checks in the tests therefore run on an object that has to stand
        // without either of them.
        std::unique_ptr<TDrawObject> current;
        {
            // The scope comes before the old object because locals are destroyed in reverse order:
            // the old object goes first, while its classes are still registered.
            ObsoleteReadScope scope(Version1ReaderClasses());
            std::unique_ptr<TComponent> old(test::ReadBytes<TComponent>(bytes));
            auto* v1 = dynamic_cast<TDrawObjectVer1*>(old.get());
            // ASSERT_TRUE returns without a value and cannot be used in a function that returns
            // one. A failed cast is reported here with the text of the object, and the null result
            // then stops the caller at its own ASSERT_TRUE.
            EXPECT_TRUE(v1) << Text;
            if (v1) current = v1->CreateCurrent();
        }
        return current;
    }
};

// Looks the old classes up by name and the old picture class by both class name and file
// extension. All of these are process-wide, so a leftover from one test would change what the next
// one reads.
void ExpectNoOldRegistrations() {
    for (TClass c : Version1ReaderClasses()) EXPECT_EQ(GetClass(c->Name), nullptr) << c->Name;
    EXPECT_EQ(GetClass("TDrawObjectVer1"), nullptr);
    EXPECT_EQ(GetClass("TDORectVer1"), nullptr);
    EXPECT_EQ(TPicture::FindGraphicClass("TDIBitmap"), nullptr);
    // Another class may own the bmp extension outside a scope, so this only demands that it is not
    // the old one.
    EXPECT_NE(TPicture::FileFormatClass("bmp"), TDIBitmap::StaticClass());
}

TEST_F(Version1, EachOldClassBecomesItsCurrentObject) {
    const QImage dib = Pattern(6, 4, qRgb(200, 10, 30), qRgb(5, 100, 250));
    // Unknown keys (top level and nested) are skipped by their value tags.
    auto rect =
        Convert("object TDOExRectVer1\n  Left = 100\n  Top = 50\n  Right = 300\n  Bottom = 150\n"
                "  Pen.Color = clBlue\n  Pen.Width = 3\n  Brush.Color = clLime\n  Brush.Style = bsClear\n"
                "  Rounded = True\n  FixRatio = True\n  Unknown = 'x'\n  Pen.Unknown = (1 2)\n"
                "  Later = {0102}\nend\n");
    auto* r = dynamic_cast<TLORect*>(rect.get());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->LogRect(), (TRect{100, 50, 300, 150}));
    EXPECT_EQ(r->FrameWidth(), 3);
    EXPECT_EQ(r->FrameColor()->Color(), clBlue);
    // The old object has no separate fill switch in its text: bsClear turns the fill off, while
    // the brush colour is still carried over and is checked next.
    EXPECT_FALSE(r->FillInside());
    EXPECT_EQ(r->FillColor()->Color(), clLime);
    EXPECT_TRUE(r->RoundRect());

    auto text =
        Convert("object TDOTextVer1\n  Left = 10\n  Top = 20\n  Right = 410\n  Bottom = 120\n"
                "  Text.Strings = (\n    'abc'\n    'de')\n  Font.Color = clRed\n  Font.Height = -40\n"
                "  Font.Name = 'IPAGothic'\n  Font.Style = [fsBold]\n  Align = 2\n  Vertical = True\n"
                "  CharSpacing = 4\n  LineSpacing = 7\nend\n");
    auto* t = dynamic_cast<TLOText*>(text.get());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Text()->Count(), 2);
    EXPECT_EQ(t->Text()->Strings(0), "abc");
    EXPECT_EQ(t->Text()->Strings(1), "de");
    EXPECT_EQ(t->TextColor()->Color(), clRed);
    EXPECT_EQ(t->Font()->Name(), "IPAGothic");
    EXPECT_TRUE(t->Font()->Style() & fsBold);
    EXPECT_EQ(t->Align(), 2);
    EXPECT_TRUE(t->Vertical());
    EXPECT_EQ(t->CharSpacing(), 4);
    EXPECT_EQ(t->LineSpacing(), 7);
    EXPECT_EQ(t->LogRect(), (TRect{10, 20, 410, 120}));

    auto line = Convert("object TDOLineVer1\n  StartX = 5\n  StartY = 6\n  EndX = 105\n  EndY = 56\n"
                        "  LineColor = $00123456\n  LineWidth = 9\n  Border = True\nend\n");
    auto* l = dynamic_cast<TLOLine*>(line.get());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->StartPoint(), (TPoint{5, 6}));
    EXPECT_EQ(l->EndPoint(), (TPoint{105, 56}));
    // The $ prefix marks a hexadecimal number in the text form, so $00123456 has to arrive as
    // 0x123456.
    EXPECT_EQ(l->LineColor()->Color(), TColor(0x123456));
    EXPECT_EQ(l->LineWidth(), 9);
    EXPECT_TRUE(l->Border());

    auto image = Convert("object TDOImageVer1\n  Left = 0\n  Top = 0\n  Right = 60\n  Bottom = 40\n"
                         "  Transparent = True\n  MaskColor = $0000FF00\n  Picture.Data = " +
                         DibData(dib) + "\nend\n");
    auto* i = dynamic_cast<TLOImage*>(image.get());
    ASSERT_TRUE(i);
    EXPECT_EQ(i->ImageSource(), isOnePoint);
    EXPECT_EQ(i->ImageData()->TransparentColor(), TColor(0x00FF00));
    ASSERT_TRUE(i->ImageData()->Picture()->Graphic());
    // The picture is held as a TSafetyBitmap, not as the TDIBitmap that is registered only within
    // the scope. Its pixels still have to equal the source, which the next check compares.
    EXPECT_EQ(i->ImageData()->Picture()->Graphic()->ClassName(), "TSafetyBitmap");
    EXPECT_EQ(Pixels(i->ImageData()->Picture()), dib);

    // With no picture, no transparency and no Left or Top in the text, the conversion still yields
    // an image object, and its source is isFile instead of isOnePoint.
    auto plain = Convert("object TDOImageVer1\n  Right = 60\n  Bottom = 40\nend\n");
    ASSERT_TRUE(dynamic_cast<TLOImage*>(plain.get()));
    EXPECT_EQ(static_cast<TLOImage*>(plain.get())->ImageSource(), isFile);

    auto back =
        Convert("object TDOBackGrndVer1\n  Right = 2100\n  Bottom = 2970\n  Picture.Data = " + DibData(dib) +
                "\nend\n");
    auto* b = dynamic_cast<TLOBackImage*>(back.get());
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->Selectable());
    EXPECT_FALSE(b->Enabled());
    // The background's picture does not become an image object of its own. It ends up inside the
    // fill colour, whose kind turns to bitmap.
    EXPECT_EQ(b->FillColor()->Kind(), cskBitmap);
    EXPECT_EQ(Pixels(b->FillColor()->ImageData()->Picture()), dib);
    EXPECT_EQ(b->LogRect(), (TRect{0, 0, 2100, 2970}));
    ExpectNoOldRegistrations();
}

TEST_F(Version1, PhotoFitsItsPictureAndMergesTheMaskIntoTheFrame) {
    // The photo is 4:3 and the old rectangle is 200 x 200. At full width the height is 200 * 300 /
    // 400 = 150, which leaves 50 units over, 25 above and 25 below. The fitted rectangle therefore
    // runs from 125 to 275 vertically.
    const QImage photo = Pattern(400, 300, qRgb(1, 2, 3), qRgb(4, 5, 6));
    QImage frame(8, 8, QImage::Format_RGB32);
    frame.fill(qRgb(10, 20, 30));
    QImage mask(4, 8, QImage::Format_RGB32); // narrower than the frame: the rest stays
    mask.fill(Qt::black);
    // Only column 1 of the mask is white. The merged frame may change in that column alone: the
    // black columns 0, 2 and 3 keep the frame's colour, as do columns 4 to 7, which the mask does
    // not reach.
    for (int y = 0; y < 8; ++y) mask.setPixel(1, y, qRgb(255, 255, 255));
    // The text stops before its closing "end", so each case can append its own properties to the
    // same object.
    const std::string head = "object TDOPhotoVer1\n  Left = 100\n  Top = 100\n  Right = 300\n  Bottom = 300\n"
                             "  Picture.Data = " +
                             DibData(photo) + "\n  FramePict.Image.Data = " + DibData(frame) +
                             "\n  MaskPict.Data = " + DibData(mask) + "\n  TrimLeft = 1.5\n";
    auto fitted = Convert(head + "end\n");
    auto* p = dynamic_cast<TLOImage*>(fitted.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->LogRect(), (TRect{100, 125, 300, 275}));
    EXPECT_EQ(Pixels(p->ImageData()->Picture()), photo);
    const QImage merged = Pixels(p->FramePicture());
    // Fatal on a mismatch, because the loops below read 8 x 8 pixels and a smaller picture would
    // be read out of range. The comparison masks off the top byte, so alpha does not count.
    ASSERT_EQ(merged.size(), frame.size());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(merged.pixel(x, y) & 0xFFFFFF,
                      (x == 1 ? qRgb(0x90, 0x70, 0x60) : qRgb(10, 20, 30)) & 0xFFFFFF)
                << x << "," << y;

    // With TrimAuto switched off the picture is not fitted and the old 200 x 200 rectangle stays.
    // The first case leaves the property out and is fitted, so fitting is the default.
    auto plain = Convert(head + "  TrimAuto = False\nend\n");
    ASSERT_TRUE(dynamic_cast<TLOImage*>(plain.get()));
    EXPECT_EQ(static_cast<TLOImage*>(plain.get())->LogRect(), (TRect{100, 100, 300, 300}));
}

TEST_F(Version1, DecorationLineTakesTheHorizontalPictureAndRunsUpWhenVertical) {
    const QImage h = Pattern(18, 90, qRgb(9, 9, 9), qRgb(200, 0, 0)); // 90 px high: 127 units at 180 dpi
    // Differs from the horizontal picture in size and colours, so taking the wrong one would show
    // in both the pixels and the line width.
    const QImage v = Pattern(3, 30, qRgb(0, 0, 200), qRgb(0, 200, 0));
    const std::string pics = "  vPic.Data = " + DibData(v) + "\n  hPic.Data = " + DibData(h) + "\n";
    // The line runs along the middle of its thickness: 127 / 2 is 63 in whole units. The vertical
    // line lies at x = 163 and starts at the bottom, 400, ending at 50; the horizontal one lies at
    // y = 113 and runs from 100 to 700.
    struct Case {
        const char* Vertical;
        TPoint Start, End;
    } cases[] = {{"True", {100 + 63, 400}, {100 + 63, 50}}, {"False", {100, 50 + 63}, {700, 50 + 63}}};
    for (const Case& c : cases) {
        auto deco =
            Convert("object TDODecoLineVer1\n  Left = 100\n  Top = 50\n  Right = 700\n  Bottom = 400\n" +
                    pics + "  Vertical = " + c.Vertical + "\n  Reverse = True\nend\n");
        auto* d = dynamic_cast<TLODecoLine*>(deco.get());
        ASSERT_TRUE(d);
        EXPECT_EQ(Pixels(d->Image()), h) << c.Vertical;
        EXPECT_EQ(d->LineWidth(), 127) << c.Vertical;
        EXPECT_EQ(d->StartPoint(), c.Start) << c.Vertical;
        EXPECT_EQ(d->EndPoint(), c.End) << c.Vertical;
    }
}

// Every prefix and many single-byte changes of a fixture: reading ends in a stream error or an
// object, never a crash; the registrations are gone after each scope, errors included.
TEST_F(Version1, HostileStreamsEndInErrorsAndLeaveNoRegistrations) {
    const std::string good = Binary("object TDOPhotoVer1\n  Left = 1\n  Right = 30\n  Bottom = 20\n"
                                    "  Picture.Data = " +
                                    DibData(Pattern(5, 4, qRgb(1, 1, 1), qRgb(250, 250, 250))) +
                                    "\n  FramePict.Image.Data = " + DibData(Pattern(3, 3, 0, 0xFFFFFF)) +
                                    "\n  Text = 'skip'\n  TrimTop = 2.5\nend\n");
    // The scope is opened inside the try block, so a read that throws destroys it on the way to
    // the handler. Only Exception and its descendants are swallowed; anything else escapes and
    // fails the test.
    auto attempt = [&](const std::string& bytes) {
        try {
            ObsoleteReadScope scope(Version1ReaderClasses());
            std::unique_ptr<TComponent> old(test::ReadBytes<TComponent>(bytes));
            if (auto* v1 = dynamic_cast<TDrawObjectVer1*>(old.get())) v1->CreateCurrent();
        } catch (const Exception&) {
        }
    };
    // Lengths run 0, 3, 6 and so on, so the empty stream is the first one tried.
    for (size_t n = 0; n < good.size(); n += 3) attempt(good.substr(0, n));
    for (size_t at = 0; at < good.size(); at += 7) {
        std::string bad = good;
        // XOR with a nonzero value changes the byte whatever it was, for example 0x00 to 0xA5. The
        // copy is made afresh for each position, so exactly one byte differs from the good stream.
        bad[at] = char(uint8_t(bad[at]) ^ 0xA5);
        attempt(bad);
    }
    ExpectNoOldRegistrations();

    // A failure inside the scope: the exception leaves, and so do the registrations.
    EXPECT_THROW(
        {
            ObsoleteReadScope scope({TDOPhotoVer1::StaticClass()});
            EXPECT_EQ(GetClass("TDOPhotoVer1"), TDOPhotoVer1::StaticClass());
            EXPECT_EQ(TPicture::FindGraphicClass("TDIBitmap"), TDIBitmap::StaticClass());
            test::ReadBytes<TComponent>(good.substr(0, good.size() / 2));
        },
        Exception);
    ExpectNoOldRegistrations();

    // Outside a scope an old stream names an unknown class.
    EXPECT_THROW(test::ReadBytes<TComponent>(good), EClassNotFound);
}

TEST_F(Version1, NestedScopesKeepTheOuterPictureRegistration) {
    {
        // Registered in upper case and looked up below in lower case, so the lookup must not
        // depend on case.
        ObsoleteReadScope outer({TDOImageVer1::StaticClass()}, "BMP");
        {
            // An empty class list registers the picture class alone, here under a second extension
            // while the outer scope still holds the first.
            ObsoleteReadScope inner({}, "DAT");
            EXPECT_EQ(TPicture::FileFormatClass("dat"), TDIBitmap::StaticClass());
        }
        // Closing the inner scope may take away only what it added. The dat extension goes, while
        // bmp and the reader class stay until the outer scope ends.
        EXPECT_EQ(TPicture::FileFormatClass("bmp"), TDIBitmap::StaticClass());
        EXPECT_EQ(TPicture::FileFormatClass("dat"), nullptr);
        EXPECT_EQ(GetClass("TDOImageVer1"), TDOImageVer1::StaticClass());
    }
    ExpectNoOldRegistrations();
}

} // namespace
} // namespace pemtrix
