// The outside check of how a draw site and its drawing objects are stored: Free Pascal's component
// streaming with mirror classes that publish the same properties in the same order
// (fpc/sitestreams.pas, built with fpc when the test runs). Its stream of a site with an ellipse
// and a line must equal ours byte for byte, and each side must read what the other wrote.
#include "document/UDrawSite.h"
#include "document/objects/ULOCircle.h"
#include "document/objects/ULOLine.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/cupsfixture.h"
#include "tests/imaging/TestFiles.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Compares the stored form of one site, holding an ellipse and a line, with the one a Pascal
// program writes, then has each side read the other's bytes. Fill builds the site and Written
// serialises it; the test runs the program once to write its stream and once to dump ours as text.
// The two object classes are registered during static initialisation, before any test runs, so
// that reading the Pascal stream can create them from their names.
TClassRegistration objectClasses({TLOCircle::StaticClass(), TLOLine::StaticClass()});

// The content the Pascal program writes: an ellipse with every stored property of the drawing-object
// bases away from its default, and a line with its own.
void Fill(TDrawSite& site) {
    site.SetName("Sheet");
    site.SetLogSize(1000, 800);
    site.Scaler()->SetScale(150);
    site.Scaler()->SetUnitDPI(254);
    site.SetMoveCursor(crSizeAll);
    site.SetBorder(false);
    site.SetColor(0x123456);
    site.SetShowHint(true);
    site.SetParentShowHint(false);
    site.SetTabOrder(2);
    auto* ring = new TLOCircle(&site);
    ring->SetName("Ring");
    // The four numbers are edges, not a position and size: the width is 20 - 5 = 15 and the height
    // 30 - 6 = 24, which is how the dump prints them.
    ring->SetLogBounds({5, 6, 20, 30});
    ring->SetTag(7);
    ring->SetCursor(crHandPoint);
    ring->SetHint("note");
    ring->SetBorder(true);
    ring->SetMovable(false);
    ring->SetLayerGroup(-50);
    ring->Appendix()->Add("first");
    ring->Appendix()->Add("second");
    ring->SetDontPrint(true);
    ring->SetBlendRatio(40);
    ring->SetBlendShade(true);
    ring->SetFrameWidth(25);
    ring->SetFillInside(true);
    ring->FillColor()->SetColor(0x123456);
    ring->SetAngle(30);
    ring->SetRoundRect(true);
    // The order of adding matters: after reading, the test expects the ellipse at index 0 and the
    // line at index 1.
    site.AddDrawObject(ring);
    auto* rule = new TLOLine(&site);
    rule->SetName("Rule");
    rule->SetStartPoint({40, 10});
    rule->SetEndPoint({60, 50});
    rule->SetLineWidth(15);
    rule->LineColor()->SetColor(0x654321);
    site.AddDrawObject(rule);
}

std::string Written(TComponent* c) {
    TMemoryStream m;
    WriteComponent(&m, c);
    // The length is passed because binary data may hold zero bytes, and the copy is taken before m
    // and its memory go.
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

TEST(FreePascal, ASiteWithTwoObjectsIsStoredAsTheMirrorClassesStoreIt) {
    std::string why;
    const std::string program = PascalProgram("tests/document/fpc/sitestreams.pas", &why);
    ASSERT_FALSE(program.empty()) << why;
    const std::string dir = ScratchDir();

    TDrawSite ours(nullptr);
    Fill(ours);
    const std::string ourBytes = Written(&ours);
    int rc = -1;
    const std::string pascalFile = dir + "/pascal.bin";
    std::string out = RunProgram({program, "write", pascalFile}, &rc);
    // The file read next is only worth comparing if the program finished, so a failed run ends the
    // test here.
    ASSERT_EQ(rc, 0) << out;
    const Bytes pascalRaw = ReadFile(pascalFile);
    const std::string pascalBytes(pascalRaw.begin(), pascalRaw.end());
    // The size check also catches a stream that merely goes on longer after a common start.
    // Neither check is fatal, so the reading in both directions is still tried when the bytes
    // differ.
    EXPECT_EQ(ourBytes.size(), pascalBytes.size());
    EXPECT_EQ(FirstDifference(ourBytes, pascalBytes), ourBytes.size()) << "streams differ at this offset";

    // Pascal reads ours.
    const std::string ourFile = dir + "/ours.bin";
    WriteFile(ourFile, Bytes(ourBytes.begin(), ourBytes.end()));
    out = RunProgram({program, "dump", ourFile}, &rc);
    ASSERT_EQ(rc, 0) << out;
    // Colours are printed in decimal, 0x123456 as 1193046 and 0x654321 as 6636321, and each
    // appendix entry is followed by a bar. A value changed in Fill has to change here and in the
    // Pascal program too.
    EXPECT_EQ(out,
              "Sheet 1000x800 scale 150 unit 254 move -22 border False color 1193046 hints True/False tab 2\n"
              "TLOCircle Ring tag 7 cursor -21 hint \"note\" border True movable False selectable True "
              "layer -50 appendix \"first|second|\" dontprint True blend 40 shade True rect 5,6,15,24 "
              "frame 25 0 fill True 1193046 angle 30 round True\n"
              "TLOLine Rule tag 0 cursor 0 hint \"\" border False movable True selectable True layer 0 "
              "appendix \"\" dontprint False blend 100 shade False line 40,10-60,50 width 15 "
              "color 6636321\n");

    // We read Pascal's.
    TDrawSite back(nullptr);
    TMemoryStream m;
    m.WriteBuffer(pascalBytes.data(), int64_t(pascalBytes.size()));
    // Writing leaves the position at the end, so without this the reader would find no data.
    m.SetPosition(0);
    // The stream is read into the existing site, so the returned component is not needed.
    ReadComponent(&m, &back);
    EXPECT_EQ(back.Name(), "Sheet");
    EXPECT_EQ(back.LogWidth(), 1000);
    EXPECT_EQ(back.Scaler()->Scale(), 150);
    EXPECT_EQ(back.MoveCursor(), crSizeAll);
    EXPECT_EQ(back.TabOrder(), 2);
    // This is fatal because the indexes 0 and 1 are used right after it.
    ASSERT_EQ(back.DrawObjectCount(), 2);
    auto* ring = dynamic_cast<TLOCircle*>(back.DrawObjects(0));
    auto* rule = dynamic_cast<TLOLine*>(back.DrawObjects(1));
    // A cast to the wrong class gives null, so both pointers are checked before the lines below
    // use them.
    ASSERT_TRUE(ring && rule);
    EXPECT_EQ(ring->Name(), "Ring");
    EXPECT_EQ(ring->LogRect(), (TRect{5, 6, 20, 30}));
    EXPECT_EQ(ring->Tag(), 7);
    EXPECT_EQ(ring->Cursor(), crHandPoint);
    EXPECT_EQ(ring->Hint(), "note");
    EXPECT_TRUE(ring->Border());
    EXPECT_FALSE(ring->Movable());
    EXPECT_EQ(ring->LayerGroup(), -50);
    EXPECT_EQ(ring->Appendix()->Count(), 2);
    EXPECT_TRUE(ring->DontPrint());
    EXPECT_EQ(ring->BlendRatio(), 40);
    EXPECT_TRUE(ring->BlendShade());
    EXPECT_EQ(ring->FrameWidth(), 25);
    EXPECT_TRUE(ring->FillInside());
    EXPECT_EQ(ring->FillColor()->Color(), TColor(0x123456));
    EXPECT_EQ(ring->GetAngle(), 30);
    EXPECT_TRUE(ring->RoundRect());
    EXPECT_EQ(rule->StartPoint(), (TPoint{40, 10}));
    EXPECT_EQ(rule->EndPoint(), (TPoint{60, 50}));
    EXPECT_EQ(rule->LineWidth(), 15);
    EXPECT_EQ(rule->LineColor()->Color(), TColor(0x654321));
}

} // namespace
