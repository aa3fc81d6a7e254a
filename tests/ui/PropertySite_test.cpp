// The property dialogs through the designer list on a draw site: which dialog each object class
// opens and with which caption and page, the undo record of a confirmed edit, nothing recorded for
// Cancel or an unchanged OK, remembered pages, and the values the hidden pages must carry through.
// The dialogs are driven through their widgets by name while they run modally.
#include "document/UAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/objects/ULOCircle.h"
#include "document/objects/ULOCurve.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULORect.h"
#include "tests/document/doshapes.h"
#include "tests/document/objtest.h"
#include "ui/RegisterPropertyDialogs.h"
#include "ui/UPropertyEdit.h"
#include "ui/UPropertyRules.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace pemtrix;

namespace {

struct TSeen {
    std::string Form, Caption;
    int Page = -1;
    bool RoundVisible = false;
};

class PropertySite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::RegisterObjectsOnce();
        static const bool done = (RegisterPropertyDialogs(), true);
        (void)done;
    }
    void SetUp() override {
        UndoList().Clear();
        ForgetRememberedPages();
        test::MakePixelPage(site, 2000, 2000);
    }
    void TearDown() override { UndoList().Clear(); }

    template <class T> T* Add(const TRect& R) {
        auto* o = new T(&site);
        o->SetLogBounds(R);
        site.AddDrawObject(o);
        return o;
    }
    TLOLine* AddLine(TPoint A, TPoint B, bool Arc = false) {
        TLOLine* l = Arc ? new TLOCurve(&site) : new TLOLine(&site);
        l->SetStartPoint(A);
        l->SetEndPoint(B);
        site.AddDrawObject(l);
        return l;
    }
    // Runs the designer list on Obj; Script acts on the running dialog, then it is confirmed or
    // cancelled by its keys. Answers what Edit answered.
    bool Edit(TLabelObject* Obj, std::function<void(QDialog*)> Script, bool Confirm) {
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            auto* tabs = d->findChild<QTabBar*>("TabbedPanel1");
            auto* round = d->findChild<QCheckBox*>("chkRound");
            seen = {d->objectName().toStdString(), d->windowTitle().toStdString(),
                    tabs ? tabs->currentIndex() : -1, round && !round->isHidden()};
            if (Script) Script(d);
            QWidget* target = d->focusWidget() ? d->focusWidget() : d;
            QTest::keyClick(target, Confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
        return DesignerList().Edit(Obj);
    }
    static void SetField(QDialog* d, const char* Name, const char* Text) {
        auto* e = d->findChild<QLineEdit*>(Name);
        ASSERT_NE(e, nullptr) << Name;
        e->setText(Text);
    }
    static void TurnTo(QDialog* d, int Index) {
        d->findChild<QTabBar*>("TabbedPanel1")->setCurrentIndex(Index);
    }

    TDrawSite site{nullptr};
    TSeen seen;
};

TEST_F(PropertySite, EachClassOpensItsDialogWithItsCaption) {
    struct Case {
        TLabelObject* Obj;
        const char* Form;
        const char* Caption;
        bool Round;
    };
    const Case cases[] = {
        {AddLine({10, 10}, {200, 50}), "frmLineProperty", "直線の設定", false},
        {AddLine({10, 10}, {200, 50}, true), "frmLineProperty", "円弧の設定", false},
        {Add<TLORect>({0, 0, 100, 100}), "frmRectProperty", "四角図形の設定", true},
        {Add<TLOCircle>({0, 0, 100, 100}), "frmRectProperty", "円図形の設定", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_FALSE(Edit(c.Obj, nullptr, false)); // handled, cancelled
        EXPECT_EQ(seen.Form, c.Form);
        EXPECT_EQ(seen.Caption, c.Caption);
        EXPECT_EQ(seen.Page, 0);
        EXPECT_EQ(seen.RoundVisible, c.Round);
    }
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(PropertySite, CancelAndUnchangedOKRecordNothingAndKeepOutOfRangeValues) {
    // A 1 mm square, a wide frame and a line with a negative end point: values the fields cannot
    // show must travel unchanged through an OK that edits nothing.
    auto* r = Add<TLORect>({-20000, 30, -19990, 40});
    r->SetFrameWidth(500);
    auto* l = AddLine({-50, 20}, {300, 12000});
    for (TLabelObject* o : std::initializer_list<TLabelObject*>{r, l}) {
        const std::string before = ObjectStreamBytes(o);
        EXPECT_FALSE(Edit(
            o,
            [](QDialog* d) {
                SetField(d, d->objectName() == "frmLineProperty" ? "seLineWidth" : "seFrameWidth", "1.5");
            },
            false));
        EXPECT_TRUE(Edit(o, nullptr, true));
        EXPECT_EQ(ObjectStreamBytes(o), before) << seen.Form;
    }
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_EQ(r->LogRect(), (TRect{-20000, 30, -19990, 40}));
    EXPECT_EQ(r->FrameWidth(), 500);
    EXPECT_EQ(l->StartX(), -50);
    EXPECT_EQ(l->EndY(), 12000);
}

TEST_F(PropertySite, EditsOnThreePagesMakeOneRecordThatUndoesToTheSameStream) {
    auto* r = Add<TLORect>({100, 100, 400, 300});
    r->SetFillInside(true);
    const std::string before = ObjectStreamBytes(r);
    EXPECT_TRUE(Edit(
        r,
        [](QDialog* d) {
            SetField(d, "seFrameWidth", "2.5");
            TurnTo(d, 1);
            d->findChild<QRadioButton*>("rbTransparent")->click();
            SetField(d, "esLeft", "50.0");
            SetField(d, "esWidth", "1.0"); // below 2 mm: the field's minimum is taken
        },
        true));
    EXPECT_EQ(r->FrameWidth(), 25);
    EXPECT_FALSE(r->FillInside());
    EXPECT_EQ(r->Left(), 500);
    EXPECT_EQ(r->Width(), 20);
    EXPECT_EQ(r->Top(), 100);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "設定変更");
    const std::string after = ObjectStreamBytes(r);
    UndoList().Undo();
    EXPECT_EQ(ObjectStreamBytes(r), before);
    UndoList().Redo();
    EXPECT_EQ(ObjectStreamBytes(r), after);
}

TEST_F(PropertySite, LineEditsWriteThroughAndEnterConfirms) {
    auto* l = AddLine({10, 10}, {200, 50});
    EXPECT_TRUE(Edit(
        l,
        [](QDialog* d) {
            SetField(d, "seLineWidth", "3.5");
            SetField(d, "esEndX", "100.0");
            d->findChild<QLineEdit*>("seLineWidth")->setFocus();
        },
        true));
    EXPECT_EQ(l->LineWidth(), 35);
    EXPECT_EQ(l->EndX(), 1000);
    EXPECT_EQ(l->StartX(), 10);
    EXPECT_EQ(UndoList().Count(), 1);
}

TEST_F(PropertySite, PagesAreRememberedPerKindForTheRun) {
    auto* rect = Add<TLORect>({0, 0, 100, 100});
    auto* circle = Add<TLOCircle>({0, 0, 100, 100});
    Edit(
        rect, [](QDialog* d) { TurnTo(d, 1); }, false);
    Edit(circle, nullptr, false);
    EXPECT_EQ(seen.Page, 0);
    Edit(rect, nullptr, false);
    EXPECT_EQ(seen.Page, 1);
    auto* line = AddLine({0, 0}, {10, 10});
    Edit(line, nullptr, false);
    EXPECT_EQ(seen.Page, 0);
}

TEST_F(PropertySite, AParentlessObjectGetsNoRecord) {
    TLORect loose(nullptr);
    loose.SetLogBounds({0, 0, 100, 100});
    EXPECT_TRUE(Edit(
        &loose, [](QDialog* d) { SetField(d, "seFrameWidth", "4.0"); }, true));
    EXPECT_EQ(loose.FrameWidth(), 40);
    EXPECT_EQ(UndoList().Count(), 0);
}

} // namespace
