// The scaler's conversions and mapping; expected values of the conversions come from Python's
// exact fractions.
#include "framework/UScaler.h"

#include "framework/UCanvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace pemtrix {
namespace {

// The tests compare the scaler's integer conversions with exact results from a Python script, then
// check the mapping installed on a canvas and the change events. All conversion cases go into one
// script, whose output lines come back in case order and are read in step with the same vector. If
// the script cannot be written or run, the helper returns empty text and the first read fails the
// test.
std::string Python(const std::string& script) {
    const std::string path = testing::TempDir() + "/scaler_check.py";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return {};
    std::fputs(script.c_str(), f);
    std::fclose(f);
    std::string out;
    if (FILE* p = popen(("python3 " + path).c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The canvas draws on img, so img must be declared first: members are built in that order and
// destroyed in reverse.
struct Fixture {
    QImage img{4, 4, QImage::Format_RGB32};
    TCanvas canvas{&img};
    explicit Fixture(int dpi) { canvas.SetDeviceCaps(LOGPIXELSY, dpi); }
};

TEST(UScaler, ConversionsAgreeWithExactFractions) {
    struct Case {
        int dpi, scale, unit, value;
    };
    // The values include both signs and a product just past 32 bits: 4475 * 1200 * 400 =
    // 2148000000.
    std::vector<Case> cases;
    for (int dpi : {96, 120, 600, 1200})
        for (int scale : {25, 100, 133, 400})
            for (int v : {0, 1, -1, 127, -127, 4475, -4475, 12345, 100000})
                cases.push_back({dpi, scale, 254, v});
    std::ostringstream py;
    // md rounds halves away from zero, and up adds d - 1 before truncating. At 96 dpi, 100 % and
    // value 1, k / d is 9600 / 25400 = 0.38, so md gives 0, the left edge 0 and the right edge 1.
    py << "from fractions import Fraction as F\nimport math\n"
          "def md(a,b,c):\n q=F(a*b,c)\n r=math.floor(abs(q)+F(1,2))\n return r if q>=0 else -r\n"
          "def up(k,v,d):\n n=d+k*v-1\n return int(n/d)\n"
          "for dpi,scale,unit,v in [";
    for (const Case& c : cases)
        py << "(" << c.dpi << "," << c.scale << "," << c.unit << "," << c.value << "),";
    py << "]:\n k=dpi*scale; d=unit*100\n print(md(v,k,d), md(v,d,k), int(k*v/d), up(k,v,d))\n";
    std::istringstream out(Python(py.str()));
    for (const Case& c : cases) {
        int toDev, toLog, left, right;
        ASSERT_TRUE(out >> toDev >> toLog >> left >> right) << "python3 failed";
        Fixture f(c.dpi);
        TScaler s;
        s.SetUnitDPI(c.unit);
        s.SetScale(c.scale);
        EXPECT_EQ(s.LogToDevice(&f.canvas, TPoint{c.value, 0}).X, toDev)
            << c.dpi << " " << c.scale << " " << c.value;
        EXPECT_EQ(s.DeviceToLog(&f.canvas, TPoint{0, c.value}).Y, toLog)
            << c.dpi << " " << c.scale << " " << c.value;
        // Left and right get the same value, so any difference between the results comes from the
        // rounding of each edge.
        const TRect r = s.LogRectToDevice(&f.canvas, TRect{c.value, 0, c.value, 0});
        EXPECT_EQ(r.Left, left);
        EXPECT_EQ(r.Right, right);
    }
}

TEST(UScaler, ApplyToCanvasInstallsTheReducedExtentsAndKeepsTheOrigin) {
    Fixture f(96);
    f.canvas.SetWindowOrg(30, 40); // logical (0, 0) is at device (-30, -40)
    f.canvas.Font()->SetPixelsPerInch(96);
    f.canvas.Font()->SetSize(10);
    TScaler s;
    s.SetUnitDPI(254);
    s.ApplyToCanvas(&f.canvas);
    EXPECT_EQ(f.canvas.MapMode(), MM_ANISOTROPIC);
    // 96 * 100 to 254 * 100 is 9600 to 25400, which divided by 200 gives 48 to 127.
    EXPECT_EQ(f.canvas.WindowExt(), (TSize{127, 127}));
    EXPECT_EQ(f.canvas.ViewportExt(), (TSize{48, 48}));
    EXPECT_EQ(f.canvas.LPtoDP(TPoint{0, 0}), (TPoint{-30, -40}));
    EXPECT_EQ(f.canvas.LPtoDP(TPoint{254, 254}), (TPoint{-30 + 96, -40 + 96}));
    // The font takes the logical resolution and keeps its point size, so its height is now in
    // logical units.
    EXPECT_EQ(f.canvas.Font()->PixelsPerInch(), 254);
    EXPECT_EQ(f.canvas.Font()->Size(), 10);
    // LogRectToDevice rounds the right and bottom edges up.
    EXPECT_EQ(s.LogRectToDevice(&f.canvas, TRect{0, 0, 1, 1}), (TRect{0, 0, 1, 1}));
}

TEST(UScaler, ChangeEventsAssignAndGuards) {
    TScaler a, b;
    int fired = 0;
    a.OnChange = [&](TObject*) { ++fired; };
    a.SetScale(100);
    EXPECT_EQ(fired, 0);
    a.SetScale(200);
    EXPECT_EQ(fired, 1);
    a.SetScale(0); // clamped: a zero zoom would divide by zero
    EXPECT_EQ(a.Scale(), 1);
    a.SetScale(200);
    fired = 0;
    b.SetScale(200);
    b.SetUnitDPI(a.UnitDPI());
    a.Assign(&b); // always fires
    EXPECT_EQ(fired, 1);
    b.SetScale(300);
    b.SetUnitDPI(1200);
    a.Assign(&b);
    EXPECT_EQ(a.Scale(), 300);
    EXPECT_EQ(a.UnitDPI(), 1200);
    TPersistent other;
    EXPECT_THROW(other.Assign(&a), EConvertError);
    // 1200 dpi at 400 % beyond 4474 units stays exact.
    Fixture f(1200);
    a.SetScale(400);
    a.SetUnitDPI(254);
    // 100000 * 480000 / 25400 is 1889763.78, rounded to the nearest.
    EXPECT_EQ(a.LogToDevice(&f.canvas, TPoint{100000, 0}).X, 1889764);
}

} // namespace
} // namespace pemtrix
