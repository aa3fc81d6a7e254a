// The standard object commands of the layout editor, each as a row: the selection it needs, its
// enabled state, the undo record it leaves and the state after undo and redo; their configuration
// (captions, shortcuts, undo captions); the text-field side; paste from objects, pictures and
// hostile blocks; and the calendar variants.
#include "document/UCalendarAction.h"
#include "document/UDOAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/UStandardDSA.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULORect.h"
#include "document/objects/ULOText.h"
#include "doshapes.h"
#include "framework/UAppFrame.h"
#include "framework/USupportUtil.h"
#include "objtest.h"
#include "platform/base/ScopeExit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>
#include <functional>
#include <map>

namespace pemtrix {

// A connected calendar object as the calendar library declares it: known by its class name.
class TLOConnected : public TLORectBase {
    PEMTRIX_CLASS(TLOConnected, TLORectBase)
public:
    explicit TLOConnected(TComponent* AOwner) : TLORectBase(AOwner) {}
    int ConnectNo() const { return FConnectNo; }
    void SetConnectNo(int v) { FConnectNo = v; }
    void SetEncloseSize(int W, int H) override {}
    void DrawGhost(TCanvas*) override {}

protected:
    // Copies from this object into Dest. The number goes over only if Dest is a TLOConnected too;
    // the base call then copies what the rectangle base holds, whatever kind Dest is.
    void AssignTo(TPersistent* Dest) override {
        if (auto* d = dynamic_cast<TLOConnected*>(Dest)) d->FConnectNo = FConnectNo;
        TLORectBase::AssignTo(Dest);
    }

private:
    // The number has to be a declared property to travel through the clipboard. Without it a
    // pasted copy would start at 0, and the check that the calendar paste resets the number would
    // pass without proving anything.
    static void DeclareProperties(TPropertyBuilder<TLOConnected>& p) {
        p.Int("ConnectNo", &TLOConnected::ConnectNo, &TLOConnected::SetConnectNo).Default(0);
    }
    int FConnectNo = 0;
};

namespace {

// A rectangle with horizontal or vertical writing.
class TVertBox : public TLORect, public IDOVertical {
    PEMTRIX_CLASS(TVertBox, TLORect)
public:
    explicit TVertBox(TComponent* AOwner) : TLORect(AOwner) {}
    PEMTRIX_DO_INTERFACE(TLORect)
    bool GetVertical() override { return FVertical; }
    // Setting the value it already has returns before Changed(), so a change is reported only when
    // the direction really turns.
    void SetVertical(bool v) override {
        if (v == FVertical) return;
        FVertical = v;
        Changed();
    }

protected:
    // IDOVertical is a second base, so its part of the object need not start where the object
    // does. The cast adjusts the address before it becomes void*; returning plain this could hand
    // out a wrong pointer. Other ids go on to TLORect, which keeps its own interfaces reachable.
    void* GetInterface(const TGUID& iid) override {
        if (iid == IDOVertical::IID) return static_cast<IDOVertical*>(this);
        return TLORect::GetInterface(iid);
    }
    void AssignTo(TPersistent* Dest) override {
        if (auto* d = dynamic_cast<TVertBox*>(Dest)) d->FVertical = FVertical;
        TLORect::AssignTo(Dest);
    }

private:
    bool FVertical = false;
};

// The property dialog of rectangles: marks the object not to be printed and is accepted.
class TMarkingEditor : public TDODesigner {
public:
    // The mark left on the object is visible in State() as N, so a row that ends in "bN*" proves
    // that this dialog was found and run. Returning true with Cancelled false is the accepted
    // outcome, for which the command must leave an undo record.
    bool Edit(TLabelObject* Obj, bool& Cancelled) override {
        Obj->SetDontPrint(true);
        Cancelled = false;
        return true;
    }
};

// Shared ground of the tests: a page of 1000 x 600, the calendar set of commands looked up by
// object name, and helpers that build objects from letters and print the site as one string. The
// undo list, the clipboard and the registered classes and designers belong to the process, not to
// the fixture, so the first two are emptied for each test and the others are set up once.
struct StandardActions : ::testing::Test {
    // Runs once for the whole suite, so the dialog is not added again for each test. TScaler is
    // registered although it is no drawing object: the paste of a skipped class needs a name that
    // the class lookup does find.
    static void SetUpTestSuite() {
        test::RegisterObjectsOnce();
        RegisterClasses({TLOConnected::StaticClass(), TScaler::StaticClass()});
        DesignerList().Add(std::make_unique<TMarkingEditor>());
    }
    void SetUp() override {
        UndoList().Clear();
        test::MakePixelPage(site, 1000, 600);
        // The map is keyed by object name, so two commands of the same name would collapse into
        // one entry; the configuration test compares its size with the expected rows.
        for (TDrawSiteActionBase* a : CreateStandardActions(CalendarActionConfig(), &owner))
            actions[a->objectName().toStdString()] = a;
        QApplication::clipboard()->clear();
    }
    // Records can point at objects of the site, as TDOAddAction does, so the list is emptied here,
    // while the site member still exists.
    void TearDown() override { UndoList().Clear(); }

    // An unknown name throws from at() rather than returning null, so a misspelt command fails its
    // test at once.
    TDrawSiteActionBase* Action(const std::string& Name) { return actions.at(Name); }

    // Objects named by letters: a, b, c rectangles at 0, 100, 200; v a rectangle with writing
    // direction; n a shape that does not turn.
    void Make(const std::string& Letters, const std::string& Selected) {
        // Objects are added in the order of the letters, so the first letter lies at the bottom. A
        // letter that also occurs in Selected is selected after it was added.
        for (char l : Letters) {
            TLORectBase* o;
            if (l == 'v')
                o = new TVertBox(&site);
            else if (l == 'n')
                o = new test::TTestShape(&site);
            else
                o = new TLORect(&site);
            // For b this gives (1) * 100 = 100, so b spans 100 to 180. The left edge is different
            // for each letter in use, which lets State() tell unnamed copies apart.
            const int left = l == 'v' ? 300 : l == 'n' ? 400 : (l - 'a') * 100;
            o->SetLogBounds(TRect{left, 100, left + 80, 160});
            o->SetName(std::string(1, l));
            site.AddDrawObject(o);
            if (Selected.find(l) != std::string::npos) o->SetSelected(true);
        }
    }
    // Finds objects by the name Make() gave them. Pasted copies carry no name and have to be
    // reached through DrawObjects() instead. The cast is unchecked, so the letter must stand for
    // an object that Make() created.
    TLabelObject* Obj(char Name) {
        return static_cast<TLabelObject*>(site.FindComponent(std::string(1, Name)));
    }

    // The site bottom first: name (or the left edge of an unnamed object), L locked, N not
    // printed, @angle, V vertical, * selected.
    std::string State(bool WithSelection = true) {
        std::string s;
        for (int i = 0; i < site.DrawObjectCount(); ++i) {
            auto* o = static_cast<TLORectBase*>(site.DrawObjects(i));
            if (!s.empty()) s += " ";
            s += o->Name().empty() ? "(" + std::to_string(o->Left()) + ")" : o->Name();
            if (!o->Movable()) s += "L";
            if (o->DontPrint()) s += "N";
            // An object without the interface and one at angle 0 print alike, with no angle at
            // all. That is why n stays "n*" beside "a@90*".
            if (auto* r = GetDOInterface<IDORotate>(o); r && r->GetAngle())
                s += "@" + std::to_string(r->GetAngle());
            if (auto* v = GetDOInterface<IDOVertical>(o); v && v->GetVertical()) s += "V";
            if (WithSelection && o->Selected()) s += "*";
        }
        return s;
    }

    // Members are destroyed in reverse order: first the site, then the map of plain pointers, and
    // last the object the commands were created with.
    QObject owner;
    std::map<std::string, TDrawSiteActionBase*> actions;
    TDrawSite site{nullptr};
};

} // namespace

// Each row is driven through the same cycle: build, prepare, update, execute, undo, redo. The lock
// rows show how a mixed selection counts: with a free and b locked the command is enabled and one
// undo gives back "a bL c", while b alone has nothing left to change and disables it. The turn by
// 270 starts at -90 and must read 180, not -180.
TEST_F(StandardActions, EachCommandItsTargetsRecordsUndoAndRedo) {
    struct TCase {
        const char* Action;
        const char* Objects;
        const char* Selected;
        // Runs after the objects exist but before the starting state and the record count are
        // taken, so what it does is not attributed to the command under test. May be null.
        std::function<void(StandardActions&)> Prepare;
        bool Enabled;
        const char* Undo; // the undo caption of the one new record; nullptr: no record
        const char* After;
    } cases[] = {
        {"TDSABringToFront", "abc", "ab", nullptr, true, "最前面", "c a* b*"},
        {"TDSASendToBack", "abc", "bc", nullptr, true, "最背面", "b* c* a"},
        {"TDSABringToFront", "abc", "", nullptr, false, nullptr, "a b c"},
        {"TDSACut", "abc", "ac", nullptr, true, "切り取り", "b"},
        {"TDSAClear", "abc", "b", nullptr, true, "クリア", "a c"},
        {"TDSACopy", "abc", "ab", nullptr, true, nullptr, "a* b* c"},
        {"TDSACalendarPaste", "abc", "ab",
         [](StandardActions& t) { t.Action("TDSACopy")->ExecuteTarget(&t.site); }, true, "貼り付け",
         "a b c (0)* (100)*"},
        {"TDSASelectAll", "abc", "", nullptr, true, nullptr, "a* b* c*"},
        {"TDSALock", "abc", "ab", [](StandardActions& t) { t.Obj('b')->SetMovable(false); }, true,
         "オブジェクト固定", "aL* bL* c"},
        {"TDSALock", "abc", "b", [](StandardActions& t) { t.Obj('b')->SetMovable(false); }, false, nullptr,
         "a bL* c"},
        {"TDSAUnlock", "abc", "ab", [](StandardActions& t) { t.Obj('b')->SetMovable(false); }, true,
         "オブジェクト固定解除", "a* b* c"},
        {"TDSADontPrint", "abc", "ab", [](StandardActions& t) { t.Obj('b')->SetDontPrint(true); }, true,
         "設定変更", "aN* bN* c"},
        {"TDSADoPrint", "abc", "a", nullptr, false, nullptr, "a* b c"},
        {"TDSAVertText", "av", "av", nullptr, true, "設定変更", "a* vV*"},
        {"TDSAHorzText", "av", "v", nullptr, false, nullptr, "a v*"},
        {"TDSAEditProperty", "ab", "ab", nullptr, false, nullptr, "a* b*"},
        {"TDSAEditProperty", "ab", "b", nullptr, true, "設定変更", "a bN*"},
        {"TDSAOffsetAngle90", "an", "an", nullptr, true, "設定変更", "a@90* n*"},
        {"TDSAOffsetAngle270", "a", "a",
         [](StandardActions& t) { GetDOInterface<IDORotate>(t.Obj('a'))->SetAngle(-90); }, true, "設定変更",
         "a@180*"},
        {"TDSAOffsetAngle180", "n", "n", nullptr, false, nullptr, "n*"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Action) + " " + c.Selected);
        // Removes the objects of the previous row, so that the names can be used again and
        // FindComponent() does not meet an old a or b.
        site.DestroyComponents();
        UndoList().Clear();
        Make(c.Objects, c.Selected);
        if (c.Prepare) c.Prepare(*this);
        TDrawSiteActionBase* a = Action(c.Action);
        // Taken after Prepare, so undo has to return to the prepared state and not to the freshly
        // made one: the lock row goes back to "a bL c", with b still locked.
        const std::string before = State(false);
        const int records = UndoList().Count();
        a->UpdateTarget(&site);
        EXPECT_EQ(a->isEnabled(), c.Enabled);
        // Called for disabled rows as well. These expect an unchanged site and no record, so a
        // command must do nothing without a proper target even if it is executed directly.
        a->ExecuteTarget(&site);
        // Moving several objects keeps their order among themselves: with a and b selected, "a b
        // c" becomes "c a* b*", not "c b* a*".
        EXPECT_EQ(State(), c.After);
        if (!c.Undo) {
            EXPECT_EQ(UndoList().Count(), records);
            continue;
        }
        // Stops the test when there is not exactly one new record, because the undo below would
        // otherwise take back something else or nothing.
        ASSERT_EQ(UndoList().Count(), records + 1);
        EXPECT_EQ(UndoList().UndoCaption(), c.Undo);
        Action("TDSACalendarUndo")->ExecuteTarget(&site);
        EXPECT_EQ(State(false), before);
        Action("TDSACalendarRedo")->ExecuteTarget(&site);
        std::string after = c.After;
        // Turns the expected "c a* b*" into "c a b", since redo is compared without the selection.
        std::erase(after, '*');
        EXPECT_EQ(State(false), after);
    }
}

TEST_F(StandardActions, ConfigurationOfBothSets) {
    struct TRow {
        const char* Name;
        const char* Caption;
        const char* Keys;
        const char* Undo;
    } rows[] = {
        {"TDSACopy", "コピー(&C)", "Ctrl+C", ""},
        {"TDSACut", "切り取り(&T)", "Ctrl+X", "切り取り"},
        {"TDSAClear", "クリア(&D)", "Del", "クリア"},
        {"TDSACalendarPaste", "貼り付け(&P)", "Ctrl+V", "貼り付け"},
        {"TDSABringToFront", "前面に移動(&W)", "Ctrl+F", "最前面"},
        {"TDSASendToBack", "背面に移動(&K)", "Ctrl+B", "最背面"},
        {"TDSASelectAll", "すべて選択(&A)", "Ctrl+A", ""},
        {"TDSALock", "固定する(&O)", "", "オブジェクト固定"},
        {"TDSAUnlock", "固定しない(&U)", "", "オブジェクト固定解除"},
        {"TDSACalendarUndo", "取り消し(&U)", "Ctrl+Z", ""},
        {"TDSACalendarRedo", "やり直し(&R)", "Ctrl+Shift+Z", ""},
        {"TDSADoPrint", "印刷禁止にしない(&I)", "", "設定変更"},
        {"TDSADontPrint", "印刷禁止にする(&N)", "", "設定変更"},
        {"TDSAEditProperty", "プロパティ(&O)", "", "設定変更"},
        {"TDSAVertText", "縦書き(&V)", "", "設定変更"},
        {"TDSAHorzText", "横書き(&H)", "", "設定変更"},
        {"TDSAOffsetAngle90", "右に90ﾟ(&I)", "", "設定変更"},
        {"TDSAOffsetAngle180", "180ﾟ(&O)", "", "設定変更"},
        {"TDSAOffsetAngle270", "左に90ﾟ(&E)", "", "設定変更"},
    };
    // Together with the lookup of each row by name this makes the set exact: a missing command
    // fails in Action(), an additional one fails here.
    ASSERT_EQ(actions.size(), std::size(rows));
    for (const TRow& r : rows) {
        TDrawSiteActionBase* a = Action(r.Name);
        EXPECT_EQ(a->text().toStdString(), r.Caption);
        // An empty string gives an empty key sequence, so the rows without keys also check that no
        // shortcut was assigned.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(r.Keys))) << r.Name;
        EXPECT_EQ(a->ActionString(), r.Undo) << r.Name;
        EXPECT_EQ(a->property("category").toString().toStdString(), "オブジェクト");
    }
    // The half-width degree sign.
    EXPECT_EQ(Action("TDSAOffsetAngle90")->text(), QString::fromUtf8("右に90\uFF9F(&I)"));
    EXPECT_EQ(Action("TDSABringToFront")->toolTip().toStdString(),
              "選択されているオブジェクトを最前面に移動します");
    // Going from the front keeps the order when sending to the back. With b and c selected in "a b
    // c", c goes to the bottom first and b then below it, giving "b c a"; the other direction
    // would give "c b a".
    EXPECT_TRUE(Action("TDSASendToBack")->FromFront());
    // Selecting all must work while nothing is selected yet, so it cannot depend on a selection.
    EXPECT_FALSE(Action("TDSASelectAll")->SelectedOnly());
    EXPECT_FALSE(Action("TDSAEditProperty")->MultiSelect());
    EXPECT_EQ(Action("TDSADontPrint")->TargetClassName(), "TLabelObject");

    // The plain set: plain paste, undo and redo, no rotations, only bring-to-front names its undo.
    QObject plainOwner;
    std::vector<TDrawSiteActionBase*> plain = CreateStandardActions(PlainActionConfig(), &plainOwner);
    // The three rotation commands are the difference: 19 rows for the calendar set, 16 commands
    // here.
    ASSERT_EQ(plain.size(), std::size(rows) - 3);
    for (TDrawSiteActionBase* a : plain) {
        EXPECT_EQ(a->ActionString(), a->objectName() == "TDSABringToFront" ? "最前面" : "")
            << a->objectName().toStdString();
        // Checks the class and not just the name, since a calendar command under a plain name
        // would still behave like the calendar one.
        EXPECT_EQ(dynamic_cast<TDSACalendarPaste*>(a), nullptr);
        EXPECT_EQ(dynamic_cast<TDSACalendarUndo*>(a), nullptr);
    }
    // The position in the returned list counts here: paste comes fourth, after copy, cut and
    // clear, as in the rows above.
    EXPECT_EQ(plain[3]->objectName(), "TDSAPaste");
}

// Copy leaves no record, so the paste is the single one in the list. That makes undo go from
// disabled to enabled and back, and lets the record's caption move from the undo command to the
// redo command. Caption and enabled state are refreshed by UpdateTarget(), so each check comes
// after a call to it.
TEST_F(StandardActions, UndoAndRedoCaptionsNameTheRecord) {
    Make("ab", "ab");
    TDrawSiteActionBase* undo = Action("TDSACalendarUndo");
    TDrawSiteActionBase* redo = Action("TDSACalendarRedo");
    undo->UpdateTarget(&site);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text().toStdString(), "取り消し(&U)");
    Action("TDSACopy")->ExecuteTarget(&site);
    Action("TDSACalendarPaste")->ExecuteTarget(&site);
    undo->UpdateTarget(&site);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text().toStdString(), "貼り付けの取り消し(&U)");
    undo->ExecuteTarget(&site);
    redo->UpdateTarget(&site);
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->text().toStdString(), "貼り付けのやり直し(&R)");
    undo->UpdateTarget(&site);
    EXPECT_FALSE(undo->isEnabled());
}

// Drives the commands as a user does, by keys and by trigger(), with the focus deciding whether
// the site or a text field is the target. The site part leaves a record in the undo list on
// purpose: the field part then shows that undo and redo ignore it while a field has the focus.
TEST_F(StandardActions, ShortcutsOnTheFocusedSiteAndTextFields) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit("年賀状", &window);
    auto* combo = new QComboBox(&window);
    // Has to come first: a combo box has a line edit only while it is editable, and the table of
    // fields below takes that pointer.
    combo->setEditable(true);
    combo->setEditText("カレンダー");
    layout->addWidget(edit);
    layout->addWidget(combo);
    site.setParent(&window);
    layout->addWidget(&site);
    // Qt reacts to the shortcut of an action only if it belongs to a widget, and by default only
    // while that widget's window is active. Hence also the wait for activation below.
    for (auto& [name, a] : actions) window.addAction(a);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The site is a member of the fixture, but the window deletes its child widgets. Declared
    // after the window, this guard runs before the window is destroyed and takes the site out of
    // it.
    ScopeExit unparent([this] { site.setParent(nullptr); });
    Make("abc", "");

    site.setFocus();
    QTest::keyClick(&site, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(State(), "a* b* c*");
    site.SelectAll(false);
    Obj('c')->SetSelected(true);
    QTest::keyClick(&site, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(State(false), "c a b");
    EXPECT_EQ(UndoList().UndoCaption(), "最背面");
    QTest::keyClick(&site, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(State(false), "a b c");
    QTest::keyClick(&site, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(State(false), "c a b");

    // A text field: the commands follow its selection and its own undo.
    struct TField {
        // The widget that gets the focus and the line edit that holds the text are kept apart,
        // because an editable combo box has its editor inside it.
        QObject* Focus;
        QLineEdit* Edit;
    } fields[] = {{edit, edit}, {combo, combo->lineEdit()}};
    for (const TField& f : fields) {
        static_cast<QWidget*>(f.Focus)->setFocus();
        f.Edit->deselect();
        // Nothing is passed to the commands here; the idle pass makes them look at the focused
        // widget again. It is repeated after each change whose effect on the enabled state is
        // checked.
        TGlobalNotify::DoIdle();
        EXPECT_FALSE(Action("TDSACopy")->isEnabled());
        EXPECT_FALSE(Action("TDSACut")->isEnabled());
        EXPECT_FALSE(Action("TDSACalendarRedo")->isEnabled());
        EXPECT_EQ(Action("TDSACalendarRedo")->text().toStdString(), "やり直し(&R)");
        // Worked through for the first field: copy takes "年賀", cut leaves "状" and undo restores
        // "年賀状". Paste at the start gives "年賀年賀状", and clearing the first two characters returns
        // to "年賀状".
        f.Edit->setSelection(0, 2);
        TGlobalNotify::DoIdle();
        EXPECT_TRUE(Action("TDSACopy")->isEnabled());
        Action("TDSACopy")->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), f.Edit->text().left(2));
        TGlobalNotify::DoIdle();
        EXPECT_TRUE(Action("TDSACalendarPaste")->isEnabled());
        const QString whole = f.Edit->text();
        Action("TDSACut")->trigger();
        EXPECT_EQ(f.Edit->text(), whole.mid(2));
        TGlobalNotify::DoIdle();
        EXPECT_TRUE(Action("TDSACalendarUndo")->isEnabled());
        // The plain caption shows that the field's own undo is meant: the undo list still holds
        // the record of the move to the back and would add its name.
        EXPECT_EQ(Action("TDSACalendarUndo")->text().toStdString(), "取り消し(&U)");
        Action("TDSACalendarUndo")->trigger();
        EXPECT_EQ(f.Edit->text(), whole);
        // Also drops any selection, so the paste inserts in front of the text instead of replacing
        // part of it.
        f.Edit->setCursorPosition(0);
        Action("TDSACalendarPaste")->trigger();
        EXPECT_EQ(f.Edit->text(), whole.left(2) + whole);
        f.Edit->setSelection(0, 2);
        TGlobalNotify::DoIdle();
        Action("TDSAClear")->trigger();
        EXPECT_EQ(f.Edit->text(), whole);
    }
    // The objects are untouched by what the fields did.
    EXPECT_EQ(State(false), "c a b");
}

TEST_F(StandardActions, PasteKeepsOrderAndPageAndRecordsEachObject) {
    // Copied from near the edge of a larger page, pasted into a smaller one.
    TDrawSite big{nullptr};
    test::MakePixelPage(big, 3000, 3000);
    auto* far = new TLORect(&big);
    // The centre lies near 2895, 2947, far outside the 1000 x 600 page. The second object fits
    // both pages and has to keep its place.
    far->SetLogBounds(TRect{2800, 2900, 2990, 2995});
    big.AddDrawObject(far);
    auto* top = new TLORect(&big);
    top->SetLogBounds(TRect{10, 10, 50, 50});
    big.AddDrawObject(top);
    big.SelectAll(true);
    Action("TDSACopy")->ExecuteTarget(&big);

    Make("a", "a");
    TDrawSiteActionBase* paste = Action("TDSACalendarPaste");
    paste->UpdateTarget(&site);
    EXPECT_TRUE(paste->isEnabled());
    paste->ExecuteTarget(&site);
    ASSERT_EQ(site.DrawObjectCount(), 3);
    auto* farCopy = static_cast<TLORect*>(site.DrawObjects(1));
    auto* topCopy = static_cast<TLORect*>(site.DrawObjects(2));
    EXPECT_EQ(topCopy->Left(), 10); // the order they had
    EXPECT_FALSE(Obj('a')->Selected());
    EXPECT_TRUE(farCopy->Selected() && topCopy->Selected());
    // The centre at least 1 mm (10 units) inside the smaller page.
    const TRect r = farCopy->LogRect();
    // The limits are 1000 - 10 = 990 and 600 - 10 = 590. They bind the centre only, so the object
    // may still reach over the edge; its width of 190 shows that it was moved and not shrunk.
    EXPECT_LE((r.Left + r.Right) / 2, site.LogWidth() - 10);
    EXPECT_LE((r.Top + r.Bottom) / 2, site.LogHeight() - 10);
    EXPECT_EQ(farCopy->Width(), 190);
    // One add record per object inside the group.
    auto* group = dynamic_cast<TActionGroup*>(UndoList().Record(UndoList().Index()));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Caption, "貼り付け");
    ASSERT_EQ(group->ChildCount(), 2);
    EXPECT_NE(dynamic_cast<TDOAddAction*>(group->Child(0)), nullptr);
    // The records follow the order of the objects, so the first one belongs to the lower copy.
    EXPECT_EQ(static_cast<TDOAddAction*>(group->Child(0))->Object(), farCopy);
}

TEST_F(StandardActions, PasteOfAPictureMakesAnImageThroughTheCreator) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QApplication::clipboard()->setImage(image);
    TDrawSiteActionBase* paste = Action("TDSACalendarPaste");
    paste->UpdateTarget(&site);
    EXPECT_TRUE(paste->isEnabled());
    paste->ExecuteTarget(&site);
    ASSERT_EQ(site.DrawObjectCount(), 1);
    auto* made = dynamic_cast<TLOImage*>(site.DrawObjects(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ImageData()->Picture()->Width(), 40);
    EXPECT_TRUE(made->Selected());
    // The creator's own record, no paste group.
    EXPECT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "追加");
    EXPECT_EQ(dynamic_cast<TActionGroup*>(UndoList().Record(0)), nullptr);
}

TEST_F(StandardActions, PasteOfTextMakesATextThroughTheCreator) {
    QApplication::clipboard()->setText("年賀状\n2025");
    TDrawSiteActionBase* paste = Action("TDSACalendarPaste");
    paste->UpdateTarget(&site);
    EXPECT_TRUE(paste->isEnabled());
    paste->ExecuteTarget(&site);
    ASSERT_EQ(site.DrawObjectCount(), 1);
    auto* made = dynamic_cast<TLOText*>(site.DrawObjects(0));
    ASSERT_NE(made, nullptr);
    // The line feed in the clipboard text separates the two lines.
    EXPECT_EQ(made->Text()->Count(), 2);
    // One record of the creator, no paste group.
    EXPECT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "追加");
    EXPECT_EQ(dynamic_cast<TActionGroup*>(UndoList().Record(0)), nullptr);
    // A picture wins over text when both are there.
    auto* both = new QMimeData;
    both->setText("文字");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    both->setImageData(image);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(both);
    paste->ExecuteTarget(&site);
    ASSERT_EQ(site.DrawObjectCount(), 2);
    EXPECT_NE(dynamic_cast<TLOImage*>(site.DrawObjects(1)), nullptr);
}

TEST_F(StandardActions, HostileBlocksCreateNothing) {
    const std::string format = ClipboardFormatName(TDOList::DefaultObjectClipboardFormat);
    // Builds a block by hand: a count of four bytes, then the body exactly as given, so the count
    // need not agree with what follows.
    auto block = [](int32_t Count, const std::string& Body) {
        std::string b(4, '\0');
        std::memcpy(b.data(), &Count, 4);
        return b + Body;
    };
    TDOList one;
    auto* rect = new TLORect(nullptr);
    one.Add(rect);
    TMemoryStream m;
    one.SaveToStream(&m);
    const std::string good(static_cast<const char*>(m.Memory()), size_t(m.Size()));
    // The rectangle has no owner and is freed through the list. The bytes were copied out before,
    // so the block stays usable.
    one.FreeAll();
    std::string foreignClass = good;
    // The new name has seven letters like the old one, so the other bytes keep their places and
    // the class name is the only difference from a good block.
    foreignClass.replace(foreignClass.find("TLORect"), 7, "TEvilXX");
    struct TCase {
        const char* Why;
        std::string Bytes;
    } cases[] = {
        {"a count beyond the bytes", block(1000000, "TPF0")},
        {"a negative count", block(-1, "")},
        {"an unregistered class", foreignClass},
        {"a cut-off object", good.substr(0, good.size() - 3)},
        {"a short count", std::string("\x01\x00", 2)},
    };
    Make("a", "");
    for (const TCase& c : cases) {
        auto* data = new QMimeData;
        data->setData(QString::fromStdString(format), QByteArray(c.Bytes.data(), qsizetype(c.Bytes.size())));
        QApplication::clipboard()->setMimeData(data);
        // Refused quietly: no error reaches the user for what another program put there.
        EXPECT_NO_THROW(Action("TDSACalendarPaste")->ExecuteTarget(&site)) << c.Why;
        EXPECT_EQ(site.DrawObjectCount(), 1) << c.Why;
        // Counted apart from the drawing objects: an object that was created for the site but
        // never added to its drawing list would show up only here.
        EXPECT_EQ(site.ComponentCount(), 1) << c.Why;
        EXPECT_EQ(UndoList().Count(), 0) << c.Why;
    }
    // A block of a class that is registered but no drawing object is skipped, not created.
    std::string skipped = good;
    // Again seven letters, but this class is registered. The lookup succeeds, and the block has to
    // be turned down for the kind of the class.
    skipped.replace(skipped.find("TLORect"), 7, "TScaler");
    auto* data = new QMimeData;
    data->setData(QString::fromStdString(format), QByteArray(skipped.data(), qsizetype(skipped.size())));
    QApplication::clipboard()->setMimeData(data);
    Action("TDSACalendarPaste")->ExecuteTarget(&site);
    EXPECT_EQ(site.DrawObjectCount(), 1);
}

// Copy and paste meet only through the name of the format. After copy alone is renamed, paste
// finds nothing and the count stays at 2; once paste has the same name, the same clipboard content
// gives a third object.
TEST_F(StandardActions, ClipboardFormatFollowsItsName) {
    Make("ab", "a");
    auto* copy = static_cast<TStandardEditDSA*>(Action("TDSACopy"));
    auto* paste = static_cast<TStandardEditDSA*>(Action("TDSACalendarPaste"));
    EXPECT_EQ(copy->ClipboardFormatName(), ExpandMacros("$(AppName)"));
    copy->SetClipboardFormat("$(AppName)-other");
    copy->ExecuteTarget(&site);
    paste->ExecuteTarget(&site);
    EXPECT_EQ(site.DrawObjectCount(), 2); // the old name finds nothing
    paste->SetClipboardFormat("$(AppName)-other");
    paste->ExecuteTarget(&site);
    EXPECT_EQ(site.DrawObjectCount(), 3);
}

TEST_F(StandardActions, CalendarPasteLeavesTheConnectionGroupAndUndoRefitsBackgrounds) {
    auto* connected = new TLOConnected(&site);
    connected->SetLogBounds(TRect{0, 0, 100, 100});
    connected->SetConnectNo(5);
    site.AddDrawObject(connected);
    connected->SetSelected(true);
    Action("TDSACopy")->ExecuteTarget(&site);
    Action("TDSACalendarPaste")->ExecuteTarget(&site);
    ASSERT_EQ(site.DrawObjectCount(), 2);
    EXPECT_EQ(static_cast<TLOConnected*>(site.DrawObjects(1))->ConnectNo(), 0);
    EXPECT_EQ(connected->ConnectNo(), 5);
    // The plain paste keeps the number.
    QObject plainOwner;
    for (TDrawSiteActionBase* a : CreateStandardActions(PlainActionConfig(), &plainOwner))
        if (a->objectName() == "TDSAPaste") a->ExecuteTarget(&site);
    // The clipboard was not filled again, so the 5 found here also shows that the calendar paste
    // dropped the number while pasting and that the copied block still had it.
    EXPECT_EQ(static_cast<TLOConnected*>(site.DrawObjects(2))->ConnectNo(), 5);

    // Undo and redo bring backgrounds back to the printable area at the site's resolution.
    int asked = 0;
    // The hook is global and captures a local by reference, so it must be cleared before the test
    // ends.
    PrintableAreaHook = [&](int DPI) {
        asked = DPI;
        return TRect{20, 30, 820, 530};
    };
    auto* back = new TLOBackImage(&site);
    back->SetLogBounds(TRect{0, 0, 1000, 600});
    // Added directly, which leaves no undo record. The undo below therefore takes back a paste,
    // and the background stays on the site to be refitted.
    site.AddDrawObject(back);
    Action("TDSACalendarUndo")->ExecuteTarget(&site);
    EXPECT_EQ(back->LogRect(), (TRect{20, 30, 820, 530}));
    EXPECT_EQ(asked, site.Scaler()->UnitDPI());
    // Spoils the bounds again, so that redo has to refit the background itself and cannot pass on
    // the result left by undo.
    back->SetLogBounds(TRect{0, 0, 1000, 600});
    Action("TDSACalendarRedo")->ExecuteTarget(&site);
    EXPECT_EQ(back->LogRect(), (TRect{20, 30, 820, 530}));
    PrintableAreaHook = nullptr;
}

} // namespace pemtrix
