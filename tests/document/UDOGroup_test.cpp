// Groups: bounds, moves and resizes through the members, hits, painting in member order, grouping
// and ungrouping on a site with undo (layer groups kept), assignment and stored form, and groups
// without members dropped by the readers.
#include "document/UDOAction.h"
#include "document/UDrawSite.h"
#include "document/objects/UDOGroup.h"
#include "document/objects/ULORect.h"
#include "document/objects/ULOText.h"
#include "doshapes.h"
#include "objtest.h"
#include "textfixture.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using test::PaintOnImage;
using test::SetSolid;

TLORect* Box(TComponent* owner, const TRect& r, TColor fill) {
    auto* b = new TLORect(owner);
    b->SetLogBounds(r);
    b->SetFrameWidth(0);
    b->SetFillInside(true);
    SetSolid(b->FillColor(), fill);
    return b;
}

TLOText* Words(TComponent* owner, const TRect& r) {
    auto* t = new TLOText(owner);
    t->SetLogBounds(r);
    TStringList l;
    l.SetText("AB");
    t->SetText(&l);
    return t;
}

struct Grouped : ::testing::Test {
    test::TFixedTextBackend fake;
    TDrawSite site{nullptr};
    Grouped() {
        test::RegisterObjectsOnce();
        site.SetLogSize(2000, 2000);
        UndoList().Clear();
    }
    ~Grouped() override { UndoList().Clear(); }
    std::vector<TDrawObject*> Order() {
        std::vector<TDrawObject*> r;
        for (int i = 0; i < site.DrawObjectCount(); ++i) r.push_back(site.DrawObjects(i));
        return r;
    }
    // A text and a rectangle on the site, grouped.
    TDOGroup* Group() {
        TLOText* text = Words(&site, {100, 100, 300, 200});
        TLORect* rect = Box(&site, {200, 150, 500, 400}, clRed);
        site.AddDrawObject(text);
        site.AddDrawObject(rect);
        rect->SetLayerGroup(-50);
        TDOList selected; // top-most first
        selected.Add(rect);
        selected.Add(text);
        UndoList().BeginGroup("group"); // as the editor's command records it
        TDOGroup* g = GroupObjects(&site, selected);
        UndoList().EndGroup();
        return g;
    }
};

TEST_F(Grouped, BoundsMovesAndResizesGoThroughTheMembers) {
    TDOGroup* g = Group();
    ASSERT_TRUE(g);
    ASSERT_EQ(g->MemberCount(), 2);
    EXPECT_TRUE(dynamic_cast<TLOText*>(g->Members(0))); // the bottom-most first
    EXPECT_TRUE(dynamic_cast<TLORect*>(g->Members(1)));
    EXPECT_EQ(g->GetLeft(), 100);
    EXPECT_EQ(g->GetTop(), 100);
    EXPECT_EQ(g->GetWidth(), 400);
    EXPECT_EQ(g->GetHeight(), 300);
    EXPECT_FALSE(g->KeepAspect());

    // Twice as wide: every horizontal distance from the left edge doubles; the height stays.
    g->SetWidth(800);
    auto* text = static_cast<TLOText*>(g->Members(0));
    auto* rect = static_cast<TLORect*>(g->Members(1));
    EXPECT_EQ(text->LogRect(), (TRect{100, 100, 500, 200}));
    EXPECT_EQ(rect->LogRect(), (TRect{300, 150, 900, 400}));
    EXPECT_EQ(g->GetHeight(), 300);
    g->SetLeft(0);
    EXPECT_EQ(text->Left(), 0);
    EXPECT_EQ(rect->Left(), 200);
    g->SetTop(50);
    EXPECT_EQ(rect->Top(), 100);

    // A point inside the rectangle but outside the text hits the group.
    EXPECT_TRUE(g->HitTest({700, 300}));
    EXPECT_FALSE(g->HitTest({50, 320}));
}

TEST_F(Grouped, MembersPaintInTheirOrder) {
    auto* g = new TDOGroup(nullptr);
    std::unique_ptr<TDOGroup> own(g);
    TDOList list; // top-most first: blue over red
    TLORect* blue = Box(nullptr, {20, 20, 80, 80}, clBlue);
    TLORect* red = Box(nullptr, {50, 50, 120, 120}, clRed);
    list.Add(blue);
    list.Add(red);
    g->AddMembers(list);
    delete blue;
    delete red;
    const QImage img = PaintOnImage(g, 150, 150);
    EXPECT_EQ(img.pixelColor(60, 60), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(30, 110), QColor(Qt::white));
}

TEST_F(Grouped, GroupingAndUngroupingAreUndoneAndKeepLayerGroups) {
    TDOGroup* g = Group();
    ASSERT_EQ(Order(), (std::vector<TDrawObject*>{g}));
    EXPECT_TRUE(g->Selected());
    EXPECT_EQ(g->Cursor(), crHandPoint);
    EXPECT_EQ(g->Members(1)->LayerGroup(), -50);

    // Ungrouping: copies in the members' stacking, then the group deleted (as the editor does).
    UndoList().BeginGroup("ungroup");
    g->Ungroup();
    UndoList().Add(std::make_unique<TDODelAction>(g));
    g->SetParent(nullptr);
    UndoList().EndGroup();
    std::vector<TDrawObject*> now = Order();
    ASSERT_EQ(now.size(), 2u);
    // The rectangle's band (-50) lies below the text's (0).
    EXPECT_TRUE(dynamic_cast<TLORect*>(now[0]));
    EXPECT_TRUE(dynamic_cast<TLOText*>(now[1]));
    EXPECT_EQ(now[0]->LayerGroup(), -50);
    EXPECT_TRUE(now[0]->Selected() && now[1]->Selected());

    UndoList().Undo(); // the group is back, the copies gone
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{g}));
    UndoList().Undo(); // and before the grouping: the two objects
    now = Order();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_TRUE(dynamic_cast<TLOText*>(now[0]) || dynamic_cast<TLOText*>(now[1]));
    EXPECT_TRUE(dynamic_cast<TLORect*>(now[0]) || dynamic_cast<TLORect*>(now[1]));
    EXPECT_EQ(GroupObjects(&site, TDOList{}), nullptr);
}

TEST_F(Grouped, StoredAsChildrenAndAssignedWithCopies) {
    TDOGroup* g = Group();
    g->Members(0)->SetName("Title");
    std::string bytes;
    auto back = test::RoundTrip(g, &bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->MemberCount(), 2);
    EXPECT_EQ(back->Members(0)->Name(), "Title");
    EXPECT_EQ(back->Members(0)->Owner(), back.get());
    EXPECT_EQ(back->Members(0)->Parent(), nullptr);
    EXPECT_EQ(static_cast<TLOText*>(back->Members(0))->Text()->Strings(0), "AB");
    EXPECT_EQ(static_cast<TLORect*>(back->Members(1))->LogRect(), (TRect{200, 150, 500, 400}));

    TDOGroup copy(nullptr);
    copy.Assign(g);
    ASSERT_EQ(copy.MemberCount(), 2);
    EXPECT_NE(copy.Members(0), g->Members(0));
    EXPECT_EQ(test::StreamBytes(copy.Members(1)), test::StreamBytes(g->Members(1)));
    copy.Assign(g); // members replaced, not added
    EXPECT_EQ(copy.MemberCount(), 2);

    // Readers drop a group without members.
    TDOGroup empty(nullptr);
    TDOList block;
    block.Add(&empty);
    block.Add(g);
    TMemoryStream m;
    block.SaveToStream(&m);
    m.SetPosition(0);
    TDOList read;
    read.LoadFromStream(&m);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(static_cast<TDOGroup*>(read.Items(0))->MemberCount(), 2);
    read.FreeAll();

    auto* lonely = new TDOGroup(&site);
    site.AddDrawObject(lonely);
    const std::string siteBytes = test::StreamBytes(&site);
    TDrawSite other(nullptr);
    TMemoryStream s;
    s.WriteBuffer(siteBytes.data(), int64_t(siteBytes.size()));
    s.SetPosition(0);
    ReadComponent(&s, &other);
    ASSERT_EQ(other.DrawObjectCount(), 1);
    EXPECT_EQ(static_cast<TDOGroup*>(other.DrawObjects(0))->MemberCount(), 2);
}

} // namespace
} // namespace pemtrix
