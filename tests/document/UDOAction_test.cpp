// Undo records of drawing objects on a site: changes, additions, deletions and z-order, alone and
// grouped, through the undo list.
#include "document/UDOAction.h"
#include "document/ULORectBase.h"
#include "framework/UScaler.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

class TUndoBox : public TLORectBase {
    PEMTRIX_CLASS(TUndoBox, TLORectBase)
public:
    explicit TUndoBox(TComponent* AOwner) : TLORectBase(AOwner) {}
    void SetEncloseSize(int W, int H) override {
        SetWidth(W);
        SetHeight(H);
    }
    void DrawGhost(TCanvas*) override {}
};

struct UDOAction : ::testing::Test {
    TDrawSite site{nullptr};
    TActionList list;
    TUndoBox* Box(int left) {
        auto* b = new TUndoBox(&site);
        b->SetLogBounds(TRect{left, 0, left + 10, 10});
        site.AddDrawObject(b);
        return b;
    }
    std::vector<TDrawObject*> Order() {
        std::vector<TDrawObject*> r;
        for (int i = 0; i < site.DrawObjectCount(); ++i) r.push_back(site.DrawObjects(i));
        return r;
    }
};

TEST_F(UDOAction, ChangeRecordKeepsOnlyReportedChanges) {
    TUndoBox* a = Box(0);
    auto unchanged = std::make_unique<TDOChangeAction>(a);
    TDOChangeAction::Commit(std::move(unchanged), list);
    EXPECT_EQ(list.Count(), 0);
    const int components = site.ComponentCount();

    auto rec = std::make_unique<TDOChangeAction>(a);
    rec->Caption = "移動";
    a->MoveBy(5, 3);
    TDOChangeAction::Commit(std::move(rec), list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.UndoCaption(), "移動");
    EXPECT_EQ(site.DrawObjectCount(), 1); // the copies are not on the site
    list.Undo();
    EXPECT_EQ(a->LogRect(), (TRect{0, 0, 10, 10}));
    EXPECT_TRUE(a->Selected());
    list.Redo();
    EXPECT_EQ(a->LogRect(), (TRect{5, 3, 15, 13}));
    list.Clear();
    EXPECT_EQ(site.ComponentCount(), components);
}

TEST_F(UDOAction, GroupOfTwoChangesOfOneObjectUndoesToTheStart) {
    TUndoBox* a = Box(0);
    list.BeginGroup("二段");
    for (int step = 0; step < 2; ++step) {
        auto rec = std::make_unique<TDOChangeAction>(a);
        a->MoveBy(10, 0);
        TDOChangeAction::Commit(std::move(rec), list);
    }
    list.EndGroup();
    list.Undo();
    EXPECT_EQ(a->Left(), 0);
    list.Redo();
    EXPECT_EQ(a->Left(), 20);
}

TEST_F(UDOAction, AddAndDeleteRestoreTheOrder) {
    TUndoBox* a = Box(0);
    TUndoBox* b = Box(20);
    TUndoBox* c = Box(40);
    {
        auto del = std::make_unique<TDODelAction>(b);
        del->Caption = "削除";
        list.Add(std::move(del));
        b->SetParent(nullptr);
    }
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{a, c}));
    list.Undo();
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{a, b, c}));
    EXPECT_TRUE(b->Selected());
    list.Redo();
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{a, c}));

    TUndoBox* d = Box(60);
    list.Add(std::make_unique<TDOAddAction>(d));
    list.Undo();
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{a, c}));
    list.Redo();
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{a, c, d}));

    // A record made for an object off any site is refused.
    TUndoBox loose(nullptr);
    EXPECT_THROW(TDOAddAction{&loose}, EInvalidOperation);
    list.Clear(); // frees b, which the deletion record owned
}

TEST_F(UDOAction, LayerRecordAndObjectsDestroyedElsewhere) {
    TUndoBox* a = Box(0);
    TUndoBox* b = Box(20);
    auto rec = std::make_unique<TDOLayerAction>(&site);
    a->BringToFrontInLayer();
    TDOLayerAction::Commit(std::move(rec), list);
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{b, a}));
    list.Undo();
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{a, b}));
    list.Redo();
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{b, a}));

    auto change = std::make_unique<TDOChangeAction>(b);
    b->MoveBy(1, 1);
    TDOChangeAction::Commit(std::move(change), list);
    delete b; // the record forgets it
    list.Undo();
    list.Undo();
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{a}));
    list.Clear();
}

// An object destroyed after the records were made, and a new object at its very address: no record
// takes the newcomer for the old object, to reorder or to select it.
TEST_F(UDOAction, RecordsNeverTakeANewObjectAtAFreedAddressForTheOld) {
    alignas(TUndoBox) unsigned char place[sizeof(TUndoBox)];
    TUndoBox* a = Box(0);
    auto* b = new (place) TUndoBox(nullptr);
    site.AddDrawObject(b);
    TUndoBox* c = Box(40);
    auto layer = std::make_unique<TDOLayerAction>(&site);
    a->BringToFrontInLayer();
    b->SetSelected(true);
    TDOLayerAction::Commit(std::move(layer), list);
    list.Add(std::make_unique<TDODelAction>(c));
    c->SetParent(nullptr);
    ASSERT_EQ(Order(), (std::vector<TDrawObject*>{b, a}));

    b->~TUndoBox();
    auto* newcomer = new (place) TUndoBox(nullptr);
    ASSERT_EQ(static_cast<TDrawObject*>(newcomer), static_cast<TDrawObject*>(b));
    site.AddDrawObject(newcomer);
    newcomer->SetSelected(false);

    list.Undo(); // the deletion: c comes back below a, the newcomer stays on top
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{c, a, newcomer}));
    list.Undo(); // the z-order
    EXPECT_EQ(Order(), (std::vector<TDrawObject*>{a, c, newcomer}));
    EXPECT_FALSE(newcomer->Selected());

    list.Clear();
    site.RemoveDrawObject(newcomer);
    newcomer->~TUndoBox();
}

} // namespace
} // namespace pemtrix
