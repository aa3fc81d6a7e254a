// Gradient colour lists: editing, notifications and streaming as nested properties of an owner.
#include "ImagingFixtures.h"
#include "imaging/UGradationColors.h"

#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace pemtrix;

namespace {

class THolder : public TComponent {
    PEMTRIX_CLASS(THolder, TComponent)
public:
    explicit THolder(TComponent* owner = nullptr) : TComponent(owner) {}
    TGradationColors* GradColors() const { return fColors.get(); }
    void SetGradColors(TGradationColors* v) { fColors->Assign(v); }

private:
    static void DeclareProperties(TPropertyBuilder<THolder>& p) {
        p.Object("GradColors", &THolder::GradColors, &THolder::SetGradColors);
    }
    std::unique_ptr<TGradationColors> fColors = std::make_unique<TGradationColors>();
};

std::string Written(THolder& h) {
    TMemoryStream m;
    WriteComponent(&m, &h);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

struct Counter {
    int changes = 0;
    TListener listener{[this](TObject*, const TGUID& id) {
        if (id == NID_Changed) ++changes;
    }};
};

} // namespace

TEST(GradationColors, EditingAndNotifications) {
    TGradationColors g;
    Counter c;
    g.Connect(&c.listener);
    ASSERT_EQ(g.GetCount(), 2);
    EXPECT_EQ(g.GetColor(0), 0xFFFFFF);
    EXPECT_EQ(g.GetColor(1), 0);
    EXPECT_THROW(g.GetColor(2), ERangeError);
    EXPECT_THROW(g.GetColor(-1), ERangeError);
    g.SetColor(1, 0);
    EXPECT_EQ(c.changes, 0); // unchanged value: no notification
    g.Reverse();
    EXPECT_EQ(c.changes, 1); // two colours swapped, one notification
    EXPECT_EQ(g.GetColor(0), 0);
    g.SetCount(1);
    g.Reverse();
    EXPECT_EQ(c.changes, 2); // the count change only
    g.SetCount(3);
    EXPECT_EQ(g.GetColor(2), 0);
    g.SetColor(0, 1);
    g.SetColor(1, 2);
    g.SetColor(2, 3);
    g.SetRepeatCount(2);
    EXPECT_EQ(g.GetColorArray(), (std::vector<TColor>{1, 2, 3, 1, 2, 3}));
    g.SetRepeatCount(0);
    EXPECT_TRUE(g.GetColorArray().empty());
    g.Disconnect(&c.listener);
}

TEST(GradationColors, AssignToCopiesInOneChange) {
    TGradationColors a, b;
    a.SetCount(4);
    for (int i = 0; i < 4; ++i) a.SetColor(i, 0x10 * (i + 1));
    a.SetRepeatCount(3);
    Counter c;
    b.Connect(&c.listener);
    b.Assign(&a);
    EXPECT_EQ(c.changes, 1);
    EXPECT_EQ(b.GetColorArray(), a.GetColorArray());
    b.Disconnect(&c.listener);
    THolder other;
    EXPECT_ANY_THROW(b.Assign(&other));
    EXPECT_ANY_THROW(other.Assign(&a));
}

TEST(GradationColors, StreamsOnlyWhatDiffersFromTheDefault) {
    THolder h;
    const std::string plain = Written(h);
    EXPECT_EQ(plain.find("GradColors"), std::string::npos);

    h.GradColors()->SetCount(3);
    h.GradColors()->SetColor(2, 0x123456);
    h.GradColors()->SetRepeatCount(2);
    const std::string bytes = Written(h);
    const size_t at = bytes.find("GradColors.Colors");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(bytes.find("GradColors.RepeatCount"), std::string::npos);
    // The binary value: its length, then Int32 count 3 and the colours in order.
    const size_t data = at + std::strlen("GradColors.Colors") + 1 + 4;
    int32_t v[4];
    std::memcpy(v, bytes.data() + data, 16);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 0xFFFFFF);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[3], 0x123456);

    THolder back;
    Counter c;
    back.GradColors()->Connect(&c.listener);
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    m.SetPosition(0);
    ReadComponent(&m, &back);
    EXPECT_EQ(back.GradColors()->GetColorArray(), h.GradColors()->GetColorArray());
    EXPECT_EQ(c.changes, 2); // the repeat count, then the colours in one change
    back.GradColors()->Disconnect(&c.listener);
}

TEST(GradationColors, HostileColorsDataIsRefused) {
    for (int32_t n : {-1, 1000, 0x7FFFFFFF}) {
        TMemoryStream m;
        m.WriteBuffer(&n, 4);
        const int32_t one = 5;
        m.WriteBuffer(&one, 4);
        m.SetPosition(0);
        TGradationColors g;
        EXPECT_THROW(g.ReadColors(&m), EReadError) << n;
        EXPECT_TRUE(g.IsDefault());
    }
    TMemoryStream m;
    const int32_t zero = 0;
    m.WriteBuffer(&zero, 4);
    m.SetPosition(0);
    TGradationColors g;
    g.ReadColors(&m);
    EXPECT_EQ(g.GetCount(), 0);
    EXPECT_TRUE(g.GetColorArray().empty());
}

// A stored repeat count beyond what a ramp can show is kept at the largest one, and a colour array
// never grows past its bound, so a fill read from any document paints instead of failing.
TEST(GradationColors, RepeatCountAndColourArrayAreBounded) {
    const struct {
        int64_t stored;
        int want;
        size_t entries; // of the default two colours
    } cases[] = {
        {1000000000, kMaxGradRepeatCount, 2 * size_t(kMaxGradRepeatCount)},
        {kMaxGradRepeatCount + 1, kMaxGradRepeatCount, 2 * size_t(kMaxGradRepeatCount)},
        {7, 7, 14},
        {-5, -5, 0},
    };
    for (const auto& c : cases) {
        TMemoryStream m;
        test::PutIntProperty(m, "THolder", "GradColors.RepeatCount", c.stored);
        THolder back;
        ReadComponent(&m, &back);
        EXPECT_EQ(back.GradColors()->RepeatCount(), c.want) << c.stored;
        EXPECT_EQ(back.GradColors()->GetColorArray().size(), c.entries) << c.stored;
    }
    // The longest list repeats once; a long one as often as the bound allows.
    TGradationColors g;
    g.SetRepeatCount(kMaxGradRepeatCount);
    g.SetCount(kMaxGradColors);
    EXPECT_EQ(g.GetColorArray().size(), size_t(kMaxGradColors));
    g.SetCount(kMaxGradColors / 3);
    g.SetColor(0, 5);
    const std::vector<TColor> a = g.GetColorArray();
    ASSERT_EQ(a.size(), 3 * size_t(kMaxGradColors / 3));
    EXPECT_EQ(a[size_t(kMaxGradColors / 3)], TColor(5));
}
