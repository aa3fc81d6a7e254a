// The draw-site command pattern: targets, the count rule, class filters, the visiting order and
// the undo step of each type, as a focused-widget action, as a plain operation, and the catcher of
// a site's selection and lock notifications.
#include "document/UDSNotifyCatcher.h"
#include "document/UDSOperation.h"
#include "document/UDrawSite.h"
#include "document/UDrawSiteAction.h"
#include "doshapes.h"
#include "objtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace pemtrix {
namespace {

using test::AddShape;
using test::TTestShape;

// A drawing object that is no label object.
class TPlainObject : public TDrawObject {
    PEMTRIX_CLASS(TPlainObject, TDrawObject)
public:
    explicit TPlainObject(TComponent* AOwner) : TDrawObject(AOwner) {}
    bool HitTest(const TPoint&) override { return false; }
    void GetLogBounds(TRect& R) override { R = TRect{0, 0, 10, 10}; }
    void CreatePivots() override {}
    void CreateGhost(int) override {}
};

struct DrawSiteAction : ::testing::Test {
    void SetUp() override {
        test::RegisterObjectsOnce();
        UndoList().Clear();
        test::MakePixelPage(site, 400, 300);
    }
    void TearDown() override { UndoList().Clear(); }
    // Shapes a, b, c, ... from the bottom; Selected names those selected.
    std::vector<TTestShape*> Shapes(int N, const std::string& Selected) {
        std::vector<TTestShape*> v;
        for (int i = 0; i < N; ++i) {
            TTestShape* s = AddShape(site, TRect{10 * i, 0, 10 * i + 8, 8});
            s->SetName(std::string(1, char('a' + i)));
            if (Selected.find(char('a' + i)) != std::string::npos) s->SetSelected(true);
            v.push_back(s);
        }
        return v;
    }
    static std::string Names(const TDOList& L) {
        std::string s;
        for (TDrawObject* o : L.Vector()) s += o->Name().empty() ? "?" : o->Name();
        return s;
    }
    TDrawSite site{nullptr};
};

TEST_F(DrawSiteAction, CountRuleOfTheSelection) {
    struct TCase {
        bool SelectedOnly, MultiSelect;
        int Objects;
        const char* Selected;
        bool Can;
        const char* Targets; // top-most first
    } cases[] = {
        {true, true, 3, "ab", true, "ba"},   {true, true, 3, "", false, ""},
        {true, false, 3, "ab", false, "ba"}, {true, false, 3, "b", true, "b"},
        {false, false, 3, "", true, "cba"},  {false, true, 1, "", true, "a"},
        {false, false, 0, "", false, ""},
    };
    for (const TCase& c : cases) {
        site.DestroyComponents();
        Shapes(c.Objects, c.Selected);
        TDrawSiteAction a;
        a.SetSelectedOnly(c.SelectedOnly);
        a.SetMultiSelect(c.MultiSelect);
        EXPECT_EQ(a.CanExecute(&site), c.Can) << c.Selected << c.SelectedOnly << c.MultiSelect;
        EXPECT_EQ(Names(a.TargetList()), c.Targets);
    }
}

TEST_F(DrawSiteAction, ClassFilter) {
    Shapes(2, "ab");
    auto* plain = new TPlainObject(&site);
    plain->SetName("p");
    site.AddDrawObject(plain);
    plain->SetSelected(true);
    struct TCase {
        const char* Class;
        bool Only;
        const char* Targets;
    } cases[] = {
        {"", false, "pba"},           {"TLabelObject", false, "ba"}, // the other object is dropped
        {"TLabelObject", true, ""}, // one object of another class empties the list
        {"TLORectBase", false, "ba"}, {"TNoSuchClass", true, "pba"}, // no registered class: nothing filtered
    };
    for (const TCase& c : cases) {
        TDrawSiteAction a;
        a.SetTargetClassName(c.Class);
        a.SetTargetClassOnly(c.Only);
        EXPECT_EQ(a.CanExecute(&site), *c.Targets != 0) << c.Class;
        EXPECT_EQ(Names(a.TargetList()), c.Targets) << c.Class << c.Only;
    }
}

TEST_F(DrawSiteAction, VisitingOrderAndEvents) {
    Shapes(3, "abc");
    for (bool fromFront : {false, true}) {
        TDrawSiteAction a;
        a.SetFromFront(fromFront);
        std::string visits;
        a.OnExecuteFirst = [&](TDrawSiteActionBase* s) { visits += "<" + Names(s->TargetList()) + ">"; };
        a.OnEachObject = [&](TDrawSiteActionBase*, TDrawObject* o) { visits += o->Name(); };
        a.ExecuteTarget(&site);
        EXPECT_EQ(visits, fromFront ? "<cba>cba" : "<cba>abc");
    }
    // Only a list handler: enabled by its list, but the run does nothing.
    TDrawSiteAction listOnly;
    int lists = 0;
    listOnly.OnMakeList = [&](TDrawSiteActionBase* s) {
        ++lists;
        s->TargetList().Clear();
        s->TargetList().Add(site.DrawObjects(0));
    };
    EXPECT_TRUE(listOnly.CanExecute(&site));
    EXPECT_EQ(Names(listOnly.TargetList()), "a");
    listOnly.SetActionString("名前");
    listOnly.ExecuteTarget(&site);
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(UndoList().Count(), 0);
    // Anything but a draw site is an invalid cast.
    QLineEdit edit;
    TDrawSiteAction each;
    each.OnEachObject = [](TDrawSiteActionBase*, TDrawObject*) {};
    EXPECT_THROW(each.ExecuteTarget(&edit), EInvalidCast);
}

TEST_F(DrawSiteAction, UndoStepsOfEachType) {
    auto s = Shapes(3, "ab");
    TDrawSiteAction a;
    a.SetActionString("変更");
    // Change: only objects that changed are recorded, inside one group.
    a.SetActionType(atChange);
    a.OnEachObject = [&](TDrawSiteActionBase*, TDrawObject* o) {
        if (o->Name() == "b") static_cast<TTestShape*>(o)->SetLeft(100);
    };
    a.ExecuteTarget(&site);
    ASSERT_EQ(UndoList().Count(), 1);
    auto* group = dynamic_cast<TActionGroup*>(UndoList().Record(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Caption, "変更");
    EXPECT_EQ(group->ChildCount(), 1);
    UndoList().Undo();
    EXPECT_EQ(s[1]->Left(), 10);

    // Delete: the record owns the object once it leaves the site; undo brings it back in place.
    TDrawSiteAction del;
    del.SetActionType(atDelete);
    del.OnEachObject = [](TDrawSiteActionBase*, TDrawObject* o) { o->SetParent(nullptr); };
    site.SelectAll(false);
    s[1]->SetSelected(true);
    del.ExecuteTarget(&site);
    EXPECT_EQ(site.DrawObjectCount(), 2);
    UndoList().Undo();
    ASSERT_EQ(site.DrawObjectCount(), 3);
    EXPECT_EQ(site.DrawObjects(1), s[1]);

    // With a history that records nothing the deleted object is freed, not left behind.
    int destroyed = 0;
    s[2]->Destroyed = &destroyed;
    site.SelectAll(false);
    s[2]->SetSelected(true);
    UndoList().SetRecording(false);
    del.ExecuteTarget(&site);
    UndoList().SetRecording(true);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(site.DrawObjectCount(), 2);

    // Layer: one record of the whole site's order per object.
    TDrawSiteAction front;
    front.SetActionType(atLayer);
    front.OnEachObject = [](TDrawSiteActionBase*, TDrawObject* o) { o->BringToFrontInLayer(); };
    site.SelectAll(false);
    s[0]->SetSelected(true);
    front.ExecuteTarget(&site);
    EXPECT_EQ(site.DrawObjects(1), s[0]);
    UndoList().Undo();
    EXPECT_EQ(site.DrawObjects(0), s[0]);
}

TEST_F(DrawSiteAction, AFailingStepEndsTheRunAndTheGroup) {
    auto s = Shapes(3, "abc");
    TDrawSiteAction a;
    a.SetActionType(atChange);
    a.SetActionString("設定変更");
    int n = 0;
    a.OnEachObject = [&](TDrawSiteActionBase*, TDrawObject* o) {
        static_cast<TTestShape*>(o)->SetTop(50);
        if (++n == 2) throw Exception("step failed");
    };
    EXPECT_THROW(a.ExecuteTarget(&site), Exception);
    EXPECT_EQ(UndoList().GroupLevel(), 0);
    ASSERT_EQ(UndoList().Count(), 1);
    // The first change stays recorded; the failed one is not.
    EXPECT_EQ(static_cast<TActionGroup*>(UndoList().Record(0))->ChildCount(), 1);
    UndoList().Undo();
    EXPECT_EQ(s[0]->Top(), 0);
    EXPECT_EQ(s[1]->Top(), 50); // changed before it failed, and not recorded
}

TEST_F(DrawSiteAction, TargetIsTheFocusedSiteAndTheStateFollowsIdlePasses) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    auto* focused = new TDrawSite(nullptr, &window);
    layout->addWidget(focused);
    test::MakePixelPage(*focused, 100, 100);
    TTestShape* shape = AddShape(*focused, TRect{0, 0, 10, 10});
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    TDrawSiteAction a;
    int runs = 0;
    a.OnEachObject = [&](TDrawSiteActionBase*, TDrawObject*) { ++runs; };
    focused->setFocus();
    shape->SetSelected(true);
    TGlobalNotify::DoIdle();
    EXPECT_TRUE(a.isEnabled());
    a.trigger();
    EXPECT_EQ(runs, 1);
    shape->SetSelected(false);
    TGlobalNotify::DoIdle();
    EXPECT_FALSE(a.isEnabled());
    // A focused field is no target of a plain draw-site command.
    shape->SetSelected(true);
    edit->setFocus();
    TGlobalNotify::DoIdle();
    EXPECT_FALSE(a.isEnabled());
    a.trigger();
    EXPECT_EQ(runs, 1);
    delete focused;
}

TEST_F(DrawSiteAction, OperationRecordsAroundItsSteps) {
    auto s = Shapes(2, "ab");
    TDSOperation op;
    // Without handlers nothing runs.
    op.SetActionString("グループ化");
    op.Execute(&site);
    EXPECT_EQ(UndoList().Count(), 0);

    std::string log;
    op.SetActionType(TDSOActionType::atDelete);
    op.OnExecute = [&](TObject*) { log += "first;"; };
    op.OnEachObject = [&](TObject*, TDrawObject* o) {
        log += o->Name();
        o->SetParent(nullptr);
    };
    op.Execute(&site);
    EXPECT_EQ(log, "first;ab");
    EXPECT_EQ(site.DrawObjectCount(), 0);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "グループ化");

    // An addition is recorded once the step has placed the object: targets that a list handler
    // makes are not on the site before their step.
    UndoList().Undo();
    ASSERT_EQ(site.DrawObjectCount(), 2);
    TDSOperation add;
    add.SetSelectedOnly(false);
    add.SetActionType(TDSOActionType::atAdd);
    add.SetActionString("追加");
    auto* made = new TTestShape(nullptr);
    add.OnMakeList = [&](TObject*) {
        add.TargetList().Clear();
        add.TargetList().Add(made);
    };
    add.OnEachObject = [&](TObject*, TDrawObject* o) {
        site.InsertComponent(o);
        site.AddDrawObject(o);
    };
    add.Execute(&site);
    EXPECT_EQ(site.DrawObjectCount(), 3);
    EXPECT_EQ(UndoList().UndoCaption(), "追加");
    UndoList().Undo();
    EXPECT_EQ(site.DrawObjectCount(), 2);
    UndoList().Redo();
    EXPECT_EQ(site.IndexOfObject(made), 2);
}

TEST_F(DrawSiteAction, OperationPropertiesInTheirOrder) {
    std::vector<std::string> names;
    for (const TPropInfo* p : GetPropList(TDSOperation::StaticClass()))
        if (p->Name != "Name" && p->Name != "Tag") names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"MultiSelect", "SelectedOnly", "FromFront", "TargetClassName",
                                               "TargetClassOnly", "ActionType", "ActionString", "OnExecute",
                                               "OnMakeList", "OnEachObject"}));
    // The undo type has no declared default: it is always written.
    TDSOperation op;
    EXPECT_FALSE(IsDefaultPropValue(&op, GetPropInfo(&op, "ActionType")));
}

TEST_F(DrawSiteAction, CatcherBatchesUntilIdleOrFiresAtOnce) {
    auto s = Shapes(2, "");
    TDSNotifyCatcher catcher;
    int selects = 0, locks = 0, attached = 0, detached = 0;
    catcher.OnSelectChanged = [&](TObject*) { ++selects; };
    catcher.OnMovableChanged = [&](TObject*) { ++locks; };
    catcher.OnDrawSiteAttached = [&](TObject*) { ++attached; };
    catcher.OnDrawSiteDetached = [&](TObject*) { ++detached; };
    catcher.SetDrawSite(&site);
    EXPECT_EQ(attached, 1);

    for (int i = 0; i < 10; ++i) s[i % 2]->SetSelected(i % 3 == 0);
    s[0]->SetMovable(false);
    EXPECT_EQ(selects, 0);
    TGlobalNotify::DoIdle();
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(locks, 1);
    TGlobalNotify::DoIdle();
    EXPECT_EQ(selects, 1);

    catcher.SetWaitIdle(false);
    s[0]->SetSelected(true);
    s[1]->SetSelected(true);
    EXPECT_EQ(selects, 3);
    TGlobalNotify::DoIdle();
    EXPECT_EQ(selects, 3);

    // A site that goes away detaches itself.
    auto* other = new TDrawSite(nullptr);
    catcher.SetDrawSite(other);
    EXPECT_EQ(attached, 2);
    delete other;
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(catcher.DrawSite(), nullptr);
    s[0]->SetSelected(false);
    EXPECT_EQ(selects, 3);
}

} // namespace
} // namespace pemtrix
