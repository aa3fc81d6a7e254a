// The outside check of the binary "Colors" of gradient colour lists and "Data" of Coons
// distortions: Free Pascal's component streaming with the same record layouts (fpc/fillstreams.pas,
// built with fpc when the test runs). Its stream must equal ours byte for byte, and each side must
// read what the other wrote.
#include "imaging/UCoonsDistortion.h"
#include "imaging/UGradationColors.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/cupsfixture.h"
#include "tests/imaging/TestFiles.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

class THolder : public TComponent {
    PEMTRIX_CLASS(THolder, TComponent)
public:
    explicit THolder(TComponent* owner = nullptr) : TComponent(owner) {}
    TGradationColors* GradColors() const { return fColors.get(); }
    void SetGradColors(TGradationColors* v) { fColors->Assign(v); }
    TCoonsDistortion* Distortion() const { return fCoons.get(); }
    void SetDistortion(TCoonsDistortion* v) { fCoons->Assign(v); }

private:
    static void DeclareProperties(TPropertyBuilder<THolder>& p) {
        p.Object("GradColors", &THolder::GradColors, &THolder::SetGradColors);
        p.Object("Distortion", &THolder::Distortion, &THolder::SetDistortion);
    }
    std::unique_ptr<TGradationColors> fColors = std::make_unique<TGradationColors>();
    std::unique_ptr<TCoonsDistortion> fCoons = std::make_unique<TCoonsDistortion>();
};

// The content the Pascal program writes: six colours (system and "none" colours among them)
// repeated three times; a patch of counts 3, 2, 3, 2 with two smooth points and coordinates
// outside the unit square. Every coordinate is exact in binary, so both sides hold the same value.
void Fill(THolder& h) {
    const TColor colors[] = {0x123456, 0xFF, clNone, TColor(0xFF00000F), 0, 0xFFFFFF};
    TGradationColors* g = h.GradColors();
    g->SetRepeatCount(3);
    g->SetCount(6);
    for (int i = 0; i < 6; ++i) g->SetColor(i, colors[i]);
    TCoonsDistortion* d = h.Distortion();
    d->SetTopCount(3);
    d->SetRightCount(2);
    d->SetBottomCount(3);
    d->SetLeftCount(2);
    d->SetTopPoint(0, {0, 0});
    d->SetTopPoint(1, {0.5, -0.1875});
    d->SetTopPoint(2, {1, 0});
    d->SetRightPoint(1, {1.5, 1});
    d->SetBottomPoint(0, {0, 1});
    d->SetBottomPoint(1, {0.3330078125, 1.0009765625});
    d->SetFlag(ccTop, 1, true);
    d->SetFlag(ccBottom, 1, true);
}

std::string Written(TComponent* c) {
    TMemoryStream m;
    WriteComponent(&m, c);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

TEST(FreePascal, ColoursAndDistortionDataMatchTheReferenceLayout) {
    std::string why;
    const std::string program = PascalProgram("tests/imaging/fpc/fillstreams.pas", &why);
    ASSERT_FALSE(program.empty()) << why;
    const std::string dir = ScratchDir();

    THolder ours;
    Fill(ours);
    const std::string ourBytes = Written(&ours);
    int rc = -1;
    const std::string pascalFile = dir + "/pascal.bin";
    std::string out = RunProgram({program, "write", pascalFile, ours.Distortion()->ID().ToString()}, &rc);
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
    EXPECT_EQ(out, "RepeatCount=3\n"
                   "Colors=1193046 255 536870911 -16777201 0 16777215 \n"
                   "ID=" +
                       ours.Distortion()->ID().ToString() + "\n" +
                       "Curve0=0,0:0 0.5,-0.1875:1 1,0:0 \n"
                       "Curve1=1,0:0 1.5,1:0 \n"
                       "Curve2=0,1:0 0.3330078125,1.0009765625:1 1.5,1:0 \n"
                       "Curve3=0,0:0 0,1:0 \n");

    // We read Pascal's.
    THolder back;
    TMemoryStream m;
    m.WriteBuffer(pascalBytes.data(), int64_t(pascalBytes.size()));
    m.SetPosition(0);
    ReadComponent(&m, &back);
    EXPECT_EQ(back.GradColors()->RepeatCount(), 3);
    EXPECT_EQ(back.GradColors()->GetColorArray(), ours.GradColors()->GetColorArray());
    TCoonsDistortion *a = back.Distortion(), *b = ours.Distortion();
    EXPECT_TRUE(a->IsSameID(b));
    for (TCoonsCurve c : {ccTop, ccRight, ccBottom, ccLeft}) {
        ASSERT_EQ(a->Count(c), b->Count(c)) << c;
        for (int i = 0; i < b->Count(c); ++i) {
            EXPECT_EQ(a->GetPoint(c, i).X, b->GetPoint(c, i).X) << c << " " << i;
            EXPECT_EQ(a->GetPoint(c, i).Y, b->GetPoint(c, i).Y) << c << " " << i;
            EXPECT_EQ(a->GetFlag(c, i), b->GetFlag(c, i)) << c << " " << i;
        }
    }
}

} // namespace
