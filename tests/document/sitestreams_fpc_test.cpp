// The outside check of how a draw site and its drawing objects are stored: Free Pascal's component
// streaming with mirror classes that publish the same properties in the same order
// (fpc/sitestreams.pas, built with fpc when the test runs). Its stream of a site with two objects
// must equal ours byte for byte, and each side must read what the other wrote.
#include "document/UDrawSite.h"
#include "document/ULORectBase.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/cupsfixture.h"
#include "tests/imaging/TestFiles.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

class TSampleBox : public TLORectBase {
    PEMTRIX_CLASS(TSampleBox, TLORectBase)
public:
    explicit TSampleBox(TComponent* AOwner) : TLORectBase(AOwner) {}
    void SetEncloseSize(int W, int H) override {
        SetWidth(W);
        SetHeight(H);
    }
    void DrawGhost(TCanvas*) override {}
};

TClassRegistration sampleClass({TSampleBox::StaticClass()});

TSampleBox* Box(TDrawSite& Site, const std::string& Name, const TRect& R) {
    auto* b = new TSampleBox(&Site);
    b->SetName(Name);
    b->SetLogBounds(R);
    return b;
}

// The content the Pascal program writes.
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
    TSampleBox* a = Box(site, "BoxA", {5, 6, 20, 30});
    a->SetTag(7);
    a->SetCursor(crHandPoint);
    a->SetHint("note");
    a->SetBorder(true);
    a->SetMovable(false);
    a->SetLayerGroup(-50);
    a->Appendix()->Add("first");
    a->Appendix()->Add("second");
    a->SetDontPrint(true);
    a->SetBlendRatio(40);
    a->SetBlendShade(true);
    site.AddDrawObject(a);
    site.AddDrawObject(Box(site, "BoxB", {40, 10, 60, 50}));
}

std::string Written(TComponent* c) {
    TMemoryStream m;
    WriteComponent(&m, c);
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
    ASSERT_EQ(rc, 0) << out;
    const Bytes pascalRaw = ReadFile(pascalFile);
    const std::string pascalBytes(pascalRaw.begin(), pascalRaw.end());
    EXPECT_EQ(ourBytes.size(), pascalBytes.size());
    EXPECT_EQ(FirstDifference(ourBytes, pascalBytes), ourBytes.size()) << "streams differ at this offset";

    // Pascal reads ours.
    const std::string ourFile = dir + "/ours.bin";
    WriteFile(ourFile, Bytes(ourBytes.begin(), ourBytes.end()));
    out = RunProgram({program, "dump", ourFile}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out,
              "Sheet 1000x800 scale 150 unit 254 move -22 border False color 1193046 hints True/False tab 2\n"
              "TSampleBox BoxA 5,6,15,24 tag 7 cursor -21 hint \"note\" border True movable False "
              "selectable True layer -50 appendix \"first|second|\" dontprint True blend 40 shade True\n"
              "TSampleBox BoxB 40,10,20,40 tag 0 cursor 0 hint \"\" border False movable True "
              "selectable True layer 0 appendix \"\" dontprint False blend 100 shade False\n");

    // We read Pascal's.
    TDrawSite back(nullptr);
    TMemoryStream m;
    m.WriteBuffer(pascalBytes.data(), int64_t(pascalBytes.size()));
    m.SetPosition(0);
    ReadComponent(&m, &back);
    EXPECT_EQ(back.Name(), "Sheet");
    EXPECT_EQ(back.LogWidth(), 1000);
    EXPECT_EQ(back.Scaler()->Scale(), 150);
    EXPECT_EQ(back.MoveCursor(), crSizeAll);
    EXPECT_EQ(back.TabOrder(), 2);
    ASSERT_EQ(back.DrawObjectCount(), 2);
    auto* a = dynamic_cast<TSampleBox*>(back.DrawObjects(0));
    auto* b = dynamic_cast<TSampleBox*>(back.DrawObjects(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Name(), "BoxA");
    EXPECT_EQ(a->LogRect(), (TRect{5, 6, 20, 30}));
    EXPECT_EQ(a->Tag(), 7);
    EXPECT_EQ(a->Cursor(), crHandPoint);
    EXPECT_EQ(a->Hint(), "note");
    EXPECT_TRUE(a->Border());
    EXPECT_FALSE(a->Movable());
    EXPECT_EQ(a->LayerGroup(), -50);
    EXPECT_EQ(a->Appendix()->Count(), 2);
    EXPECT_TRUE(a->DontPrint());
    EXPECT_EQ(a->BlendRatio(), 40);
    EXPECT_TRUE(a->BlendShade());
    EXPECT_EQ(b->LogRect(), (TRect{40, 10, 60, 50}));
    EXPECT_TRUE(b->Movable());
}

} // namespace
