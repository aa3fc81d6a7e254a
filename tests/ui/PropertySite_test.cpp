// The property dialogs through the designer list on a draw site: which dialog each object class
// opens and with which caption and page, the undo record of a confirmed edit, nothing recorded for
// Cancel or an unchanged OK, remembered pages, and the values the hidden pages must carry through.
// The dialogs are driven through their widgets by name while they run modally.
#include "document/UAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/UImageFont.h"
#include "document/objects/ULOAlphaMask.h"
#include "document/objects/ULOCalObj.h"
#include "document/objects/ULOCircle.h"
#include "document/objects/ULOCurve.h"
#include "document/objects/ULODecoLine.h"
#include "document/objects/ULODecoString.h"
#include "document/objects/ULOField.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOJANCode.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULOOLE.h"
#include "document/objects/ULORect.h"
#include "document/objects/ULOText.h"
#include "framework/UAppFrame.h"
#include "imaging/UCoonsDistortion.h"
#include "imaging/UImageData.h"
#include "imaging/UMaskedImage.h"
#include "tests/document/doshapes.h"
#include "tests/document/objtest.h"
#include "tests/testsupport.h"
#include "ui/FClipEditor.h"
#include "ui/FTransparentEditor.h"
#include "ui/RegisterPropertyDialogs.h"
#include "ui/UPropertyEdit.h"
#include "ui/UPropertyRules.h"
#include "ui/UShadeSelect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace pemtrix;

namespace {

// What RunEdit's timer reads off a dialog as it opens, before the script can change anything. Page
// stays -1 for a dialog without a TabbedPanel1, and a test that never goes through RunEdit finds
// the defaults here.
struct TSeen {
    std::string Form, Caption;
    int Page = -1;
    bool RoundVisible = false;
};

// Each test gets a fresh frame and site, but the undo list, the remembered pages and the hooks
// outlive a test, so SetUp and TearDown put them back. The pick, shade and frame hooks are not
// among these: a test that sets one clears it again at its end.
class PropertySite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::RegisterObjectsOnce();
        // The function-local static makes the registration run once per process, even if the suite
        // is set up again, as it is under --gtest_repeat.
        static const bool done = (RegisterPropertyDialogs(), true);
        (void)done;
    }
    void SetUp() override {
        Dir = test::ScratchDir();
        // Set before the frame is built, so that a settings path resolved from this variable falls
        // in the scratch folder and not in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        // An empty list of roots keeps the decoration tests independent of what the machine has
        // mounted; a data root comes from MakeDataRoot instead.
        FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>{}; };
        // The program's folder holds no data; its name is the key file of a data root.
        FrameSystemHooks().ExecutableFile = [this] { return Dir + "/bin/pemtrix"; };
        // The system hooks above are in place before the frame is constructed, so whatever it asks
        // of them while starting up already gets the test's answers.
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        // Records the name asked for and declines to retry. With Retry left true, a search for a
        // folder that never appears could ask again without end.
        Frame->OnCDNotFound = [this](const std::string& Name, bool& Retry) {
            Missing.push_back(Name);
            Retry = false;
        };
        // Messages are collected and answered with OK at once. A real message box would be modal
        // and would hold up a script that clicks OK in the middle of an edit.
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>&, int, int) {
            Messages.push_back(M);
            return mrOk;
        };
        // Both are shared by the whole process: tests count undo records from zero and expect a
        // dialog's first opening on page 0, whichever tests ran earlier.
        UndoList().Clear();
        ForgetRememberedPages();
        test::MakePixelPage(site, 2000, 2000);
    }
    // Runs while the fixture's members still exist, so the undo records go before the site and its
    // objects do. The hooks must be reset too, because the ExecutableFile hook captures this
    // fixture.
    void TearDown() override {
        UndoList().Clear();
        ResetFrameSystemHooks();
    }

    // The object is handed to the site by AddDrawObject and no test deletes it. R is left, top,
    // right, bottom in tenths of a millimetre: {100, 100, 400, 300} is 30 mm wide and 20 mm high.
    template <class T> T* Add(const TRect& R) {
        auto* o = new T(&site);
        o->SetLogBounds(R);
        site.AddDrawObject(o);
        return o;
    }
    // Lines are placed by their two end points instead of by bounds, which keeps their direction.
    // An arc comes back through the same pointer type, so the tests handle both alike.
    TLOLine* AddLine(TPoint A, TPoint B, bool Arc = false) {
        TLOLine* l = Arc ? new TLOCurve(&site) : new TLOLine(&site);
        l->SetStartPoint(A);
        l->SetEndPoint(B);
        site.AddDrawObject(l);
        return l;
    }
    // Runs the designer list on Obj; Script acts on the running dialog, then it is confirmed or
    // cancelled by its keys. Answers what Edit answered.
    enum TEnd { Cancel, Enter, ClickOK };
    // Shorthand for ending by key: true presses Return, false Escape. An argument of type TEnd
    // matches the other overload exactly and so is never turned into a bool here.
    bool Edit(TLabelObject* Obj, std::function<void(QDialog*)> Script, bool Confirm) {
        return Edit(Obj, std::move(Script), Confirm ? Enter : Cancel);
    }
    bool Edit(TLabelObject* Obj, std::function<void(QDialog*)> Script, TEnd End) {
        const bool done = RunEdit([&] { return DesignerList().Edit(Obj); }, std::move(Script), End);
        return done;
    }
    // Run blocks inside the dialog's own event loop, so the zero timer is queued first and fires
    // once that loop is running. The timer refers to this call's locals, so Run has to open a
    // modal dialog; where none is expected, the tests call DesignerList() directly.
    bool RunEdit(std::function<bool()> Run, std::function<void(QDialog*)> Script, TEnd End) {
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            auto* tabs = d->findChild<QTabBar*>("TabbedPanel1");
            auto* round = d->findChild<QCheckBox*>("chkRound");
            // isHidden reads the check box's own flag, not whether its page is showing, so the
            // answer does not depend on the page the dialog opened at.
            seen = {d->objectName().toStdString(), d->windowTitle().toStdString(),
                    tabs ? tabs->currentIndex() : -1, round && !round->isHidden()};
            // An empty script is allowed: the dialog is then just opened, noted in seen and ended.
            if (Script) Script(d);
            if (End == ClickOK) {
                QWidget* ok = d->findChild<QWidget*>("btnOK");
                // Needed where Return would not confirm, as in the text memo, which takes it as a
                // line break. After the click no key is sent.
                QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
                return;
            }
            // The key goes to the widget with the focus, as a user's would, and reaches the dialog
            // only if that widget passes it on. Without a focused widget the dialog gets it
            // directly.
            QWidget* target = d->focusWidget() ? d->focusWidget() : d;
            QTest::keyClick(target, End == Enter ? Qt::Key_Return : Qt::Key_Escape);
        });
        return Run();
    }
    // Replaces the whole text, which signals the change to the dialog as it happens. Lengths are
    // given in millimetres while the objects hold tenths: "2.5" in seFrameWidth becomes a
    // FrameWidth of 25. The assertion leaves only this helper, so the calling script goes on after
    // a failure.
    static void SetField(QDialog* d, const char* Name, const char* Text) {
        auto* e = d->findChild<QLineEdit*>(Name);
        ASSERT_NE(e, nullptr) << Name;
        e->setText(Text);
    }
    static void TurnTo(QDialog* d, int Index) {
        d->findChild<QTabBar*>("TabbedPanel1")->setCurrentIndex(Index);
    }

    // The literals are UTF-8 with Japanese text. A "\n" in them separates two lines of the
    // object's Text.
    static void SetText(QDialog* d, const char* Text) {
        d->findChild<QPlainTextEdit*>("memText")->setPlainText(QString::fromUtf8(Text));
    }

    // The picture is encoded in memory, so the format has to be named: there is no file name to
    // take it from. The returned string holds raw bytes, zeros included, and must be written in
    // binary.
    static std::string BmpOf(int W, int H, QColor C) {
        QImage img(W, H, QImage::Format_RGB32);
        img.fill(C);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "BMP");
        return bytes.toStdString();
    }
    // A data root with the key file and the given files (relative paths, contents).
    void MakeDataRoot(const std::vector<std::pair<std::string, std::string>>& Files) {
        // Files needs at least one entry, because the folders, the root among them, are created
        // only in the loop, and the key file can't be opened in a folder that doesn't exist. The
        // frame is pointed at the root last, when its contents are complete.
        const std::string root = Dir + "/cd";
        for (const auto& [name, bytes] : Files) {
            std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
            std::ofstream(root + "/" + name, std::ios::binary) << bytes;
        }
        std::ofstream(root + "/PEMTRIX") << "";
        Frame->SetCDPath(root);
    }

    std::string Dir;
    std::vector<std::string> Missing;
    // Declared before site, so it is destroyed after it: the drawing objects go while the frame
    // still exists.
    std::unique_ptr<TAppFrame> Frame;
    std::vector<std::string> Messages;
    TDrawSite site{nullptr};
    TSeen seen;
};

// Line and arc share one form, as do rectangle and circle, and are told apart by their captions.
// Within the shared rectangle form the rounding check box must show for the rectangle alone.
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
        {Add<TLOText>({0, 0, 100, 100}), "frmTextProperty", "文字の編集・設定", false},
        {Add<TLODate>({0, 0, 100, 100}), "frmDateProperty", "日付オブジェクトの設定", false},
        {Add<TLOJANCode>({0, 0, 300, 200}), "frmJANCodeProperty", "JANコードの編集・設定", false},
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

// Each object is opened twice: first a value is typed and cancelled, which must not reach the
// object, then OK is given without an edit.
TEST_F(PropertySite, CancelAndUnchangedOKRecordNothingAndKeepOutOfRangeValues) {
    // A 1 mm square, a wide frame and a line with a negative end point: values the fields cannot
    // show must travel unchanged through an OK that edits nothing.
    auto* r = Add<TLORect>({-20000, 30, -19990, 40});
    r->SetFrameWidth(500);
    auto* l = AddLine({-50, 20}, {300, 12000});
    // The list's type is spelled out because the two pointers have different types and share only
    // the base class.
    for (TLabelObject* o : std::initializer_list<TLabelObject*>{r, l}) {
        // Comparing the streamed bytes also catches a change in a stored property that no check
        // here names.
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
    // Turned on first, so that choosing the transparent fill in the script is a real change and
    // not a repeat of the default.
    r->SetFillInside(true);
    const std::string before = ObjectStreamBytes(r);
    EXPECT_TRUE(Edit(
        r,
        [](QDialog* d) {
            SetField(d, "seFrameWidth", "2.5");
            TurnTo(d, 1);
            d->findChild<QRadioButton*>("rbTransparent")->click();
            // findChild searches the whole dialog, so a field can be set whichever page is
            // showing.
            SetField(d, "esLeft", "50.0");
            SetField(d, "esWidth", "1.0"); // below 2 mm: the field's minimum is taken
        },
        true));
    EXPECT_EQ(r->FrameWidth(), 25);
    EXPECT_FALSE(r->FillInside());
    EXPECT_EQ(r->Left(), 500);
    // The 1.0 mm typed is raised to the 2 mm minimum, which is 20 units. Left became 500 from
    // "50.0", while Top, which nobody typed, keeps its 100.
    EXPECT_EQ(r->Width(), 20);
    EXPECT_EQ(r->Top(), 100);
    // Frame width, fill and position changed together, yet a single undo step must cover them all.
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
            // Puts the focus into an edit field, so that Return arrives there first and the field
            // has to let it through to the dialog.
            d->findChild<QLineEdit*>("seLineWidth")->setFocus();
        },
        true));
    EXPECT_EQ(l->LineWidth(), 35);
    EXPECT_EQ(l->EndX(), 1000);
    EXPECT_EQ(l->StartX(), 10);
    EXPECT_EQ(UndoList().Count(), 1);
}

// Rectangle and circle use the same form but remember their pages apart: after the rectangle is
// left on page 1, the circle still opens on page 0. The page is remembered even though the dialog
// was cancelled.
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

// An object outside a site is still edited, here to 4.0 mm or 40 units, but leaves nothing in the
// undo list.
TEST_F(PropertySite, AParentlessObjectGetsNoRecord) {
    TLORect loose(nullptr);
    loose.SetLogBounds({0, 0, 100, 100});
    EXPECT_TRUE(Edit(
        &loose, [](QDialog* d) { SetField(d, "seFrameWidth", "4.0"); }, true));
    EXPECT_EQ(loose.FrameWidth(), 40);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(PropertySite, ANewTextIsAddedOrDiscardedByItsDialog) {
    // Cancelled: the creator frees it and nothing is recorded.
    EXPECT_FALSE(RunEdit([&] { return DesignerList().InsertObject(&site, "TLOText"); },
                         [](QDialog* d) { SetText(d, "abc"); }, Cancel));
    // The caption for adding; the same form opened on an existing text is captioned "文字の編集・設定".
    EXPECT_EQ(seen.Caption, "文字の追加");
    EXPECT_EQ(site.DrawObjectCount(), 0);
    EXPECT_EQ(UndoList().Count(), 0);
    // Confirmed: one object with the text, recorded only as the addition.
    EXPECT_TRUE(RunEdit([&] { return DesignerList().InsertObject(&site, "TLOText"); },
                        [](QDialog* d) { SetText(d, "一行目\n二行目"); }, ClickOK));
    ASSERT_EQ(site.DrawObjectCount(), 1);
    auto* t = dynamic_cast<TLOText*>(site.DrawObjects(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text()->Count(), 2);
    EXPECT_EQ(t->Text()->Strings(1), "二行目");
    EXPECT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "追加");
}

TEST_F(PropertySite, EmptyTextKeepsTheDialogOpenWithItsMessage) {
    auto* t = Add<TLOText>({0, 0, 400, 100});
    TStringList lines;
    lines.Add("x");
    t->SetText(&lines);
    const std::string before = ObjectStreamBytes(t);
    int stillOpen = 0;
    // OK is refused inside the script and the Escape that follows closes the dialog, so the edit
    // as a whole answers false.
    EXPECT_FALSE(Edit(
        t,
        [&](QDialog* d) {
            SetText(d, "");
            QWidget* ok = d->findChild<QWidget*>("btnOK");
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
            // The click is handled before mouseClick returns, so the refusal can be read off the
            // dialog right away. An accepted OK would have hidden it by now.
            stillOpen = d->isVisible() && QApplication::activeModalWidget() == d;
            // Overwrites the page noted at opening with the one showing after the refusal, which
            // the check below is about.
            seen.Page = d->findChild<QTabBar*>("TabbedPanel1")->currentIndex();
        },
        Cancel));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(seen.Page, 0);
    EXPECT_EQ(Messages, std::vector<std::string>{"文字が入力されていません"});
    EXPECT_EQ(ObjectStreamBytes(t), before);
}

TEST_F(PropertySite, ConfirmingATextDropsItsDistortionAndOptionsAndUndoBringsThemBack) {
    auto* t = Add<TLOText>({0, 0, 400, 100});
    TStringList lines;
    lines.Add("12");
    t->SetText(&lines);
    t->SetHanToZen(true);
    t->SetNumToKnj(true);
    t->SetMinusExc(true);
    t->SetDistortionRatio(70);
    TCoonsDistortion bend;
    for (TCoonsCurve c : {ccTop, ccRight, ccBottom, ccLeft}) bend.SetCount(c, 2);
    bend.SetTopPoint(0, {0.1, 0.2});
    t->SetCoonsDistortion(&bend);
    // Guards the test's premise: with a distortion that was empty from the start, the check after
    // OK would pass without proving anything.
    ASSERT_FALSE(t->CoonsDistortion()->IsEmpty());
    const std::string before = ObjectStreamBytes(t);
    EXPECT_TRUE(Edit(
        t, [](QDialog* d) { SetText(d, "34"); }, ClickOK));
    EXPECT_EQ(t->Text()->Strings(0), "34");
    EXPECT_FALSE(t->HanToZen());
    EXPECT_FALSE(t->NumToKnj());
    EXPECT_FALSE(t->MinusExc());
    EXPECT_TRUE(t->CoonsDistortion()->IsEmpty());
    // Only the curves are dropped; the ratio stored beside them stays at 70.
    EXPECT_EQ(t->DistortionRatio(), 70);
    ASSERT_EQ(UndoList().Count(), 1);
    UndoList().Undo();
    EXPECT_EQ(ObjectStreamBytes(t), before);
}

TEST_F(PropertySite, AnEmbeddedObjectIsNotEditedAndSaysSo) {
    auto* o = Add<TLOOLE>({0, 0, 100, 100});
    const std::string before = ObjectStreamBytes(o);
    // Called without RunEdit because no dialog opens: the only answer is the message, caught by
    // the frame's OnMessageBox.
    EXPECT_FALSE(DesignerList().Edit(o));
    EXPECT_EQ(Messages, std::vector<std::string>{"埋め込みオブジェクトの編集はできません。"});
    EXPECT_EQ(ObjectStreamBytes(o), before);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(PropertySite, ABarCodeIsCheckedAtOKAndStoredWithItsCheckDigit) {
    auto* j = Add<TLOJANCode>({0, 0, 300, 200});
    j->SetJANCode("4901234567894");
    bool stayed = false;
    EXPECT_TRUE(Edit(
        j,
        [&](QDialog* d) {
            // A wrong check digit: weighting the first twelve digits 1 and 3 in turn gives 24 + 3
            // x 34 = 126, so the last digit has to be 4 and not 0.
            SetField(d, "edtJANCode", "4901234567890");
            QWidget* ok = d->findChild<QWidget*>("btnOK");
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
            stayed = d->isVisible();
            // Twelve digits are accepted and completed: 24 + 3 x 25 = 99 leaves 1 to the next ten,
            // so 4901234567801 is stored.
            SetField(d, "edtJANCode", "490123456780");
        },
        ClickOK));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Messages, std::vector<std::string>{"JANコードが正しくありません。"});
    EXPECT_EQ(j->JANCode(), "4901234567801");
    EXPECT_EQ(UndoList().Count(), 1);
}

TEST_F(PropertySite, ADateKeepsWhatItsPagesDoNotTouch) {
    auto* d = Add<TLODate>({0, 0, 600, 100});
    d->SetFormat("yyyy");                                   // not a listed picture
    d->SetDate(EncodeDateTime(2025, 1, 31, 10, 20, 30, 0)); // seconds are not kept
    d->SetShadow(3);
    d->SetOutline(true);
    d->SetOutLineWidth(2000); // wider than the field shows
    EXPECT_TRUE(Edit(
        d,
        [](QDialog* dlg) {
            QWidget* next = dlg->findChild<QWidget*>("btnNextMonth");
            // One month on from 31 January 2025 there is no 31st, so the day falls back to the
            // last of February, the 28th, while hour and minute stay.
            QTest::mouseClick(next, Qt::LeftButton, {}, next->rect().center());
        },
        ClickOK));
    // A format that is not among the listed ones is replaced at OK, and the text is made anew from
    // the replacement: "2月28日".
    EXPECT_EQ(d->Format(), R"(m"月"d"日")");
    int y, m, day, h, n, sec, ms;
    DecodeDateTime(d->Date(), y, m, day, h, n, sec, ms);
    EXPECT_EQ((std::vector<int>{y, m, day, h, n, sec}), (std::vector<int>{2025, 2, 28, 10, 20, 0}));
    EXPECT_EQ(d->Text()->Strings(0), "2月28日");
    EXPECT_EQ(d->Shadow(), 3);
    EXPECT_TRUE(d->Outline());
    // 2000 units are 200 mm. The value survives because the outline field was not edited.
    EXPECT_EQ(d->OutLineWidth(), 2000);
}

TEST_F(PropertySite, WithoutTheirDataFoldersDecorationsShowNothingAndNewOnesAreDiscarded) {
    const std::pair<const char*, const char*> cases[] = {{"TLODecoLine", "飾り罫線データ"},
                                                         {"TLODecoString", "飾り文字データ"}};
    for (const auto& [kind, shown] : cases) {
        Missing.clear();
        // Called directly, since without the data folder no dialog opens that a timer could drive.
        EXPECT_FALSE(DesignerList().InsertObject(&site, kind)) << kind;
        // Exactly one entry: the handler's refusal to retry ended the search after the first
        // question.
        EXPECT_EQ(Missing, std::vector<std::string>{shown});
    }
    EXPECT_EQ(site.DrawObjectCount(), 0);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(PropertySite, ANewDecoratedLineTakesItsPictureAndSize) {
    // A 30 x 12 strip: the line becomes as wide as the strip is high and six strips long.
    const std::string bmp = BmpOf(30, 12, QColor(200, 40, 40));
    // Both files hold the same strip, so the expected sizes do not depend on which of them the
    // dialog has selected at first.
    MakeDataRoot({{"Data/Illust/DecoLine/a.bmp", bmp}, {"Data/Illust/DecoLine/b.bmp", bmp}});
    EXPECT_TRUE(RunEdit([&] { return DesignerList().InsertObject(&site, "TLODecoLine"); }, nullptr, ClickOK));
    EXPECT_EQ(seen.Form, "frmDecoLineProperty");
    EXPECT_EQ(seen.Caption, "飾り罫線の選択");
    ASSERT_EQ(site.DrawObjectCount(), 1);
    auto* line = dynamic_cast<TLODecoLine*>(site.DrawObjects(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Image()->Width(), 30);
    // At 180 dpi: 12 pixels are 17 units and a 30-pixel strip 42, six of them 252; the creator
    // then places the line on the sheet.
    EXPECT_EQ(line->LineWidth(), 17);
    // The strip's length is rounded before it is multiplied: 6 x 42 = 252, where six unrounded
    // strips of 42.33 would give 254.
    EXPECT_EQ(line->EndX() - line->StartX(), 252);
    EXPECT_EQ(line->EndY(), line->StartY());
    EXPECT_TRUE(Missing.empty());
}

TEST_F(PropertySite, APictureFontStringIsCheckedAtOKAndTakesTheChosenFont) {
    const std::string bmp = BmpOf(8, 10, QColor(20, 20, 120));
    std::vector<std::pair<std::string, std::string>> files;
    // Listed out of order so that the sorting in the combo box is put to the test. Each font
    // folder gets 64 pictures, named 00.bmp to 63.bmp.
    for (const char* font : {"10", "02", "01"})
        for (int i = 0; i < 64; ++i)
            files.push_back(
                {"Data/PicFont/" + std::string(font) + "/" + (i < 10 ? "0" : "") + std::to_string(i) + ".bmp",
                 bmp});
    files.push_back({"Data/PicFont/0/00.bmp", bmp}); // not a font number
    files.push_back({"Data/PicFont/x/00.bmp", bmp});
    MakeDataRoot(files);
    // Called after the data root is made and again at the end, so that a font pack held from
    // another test is not used here and this one's is not left behind.
    ResetImageFontPack();
    std::vector<int> stayed;
    int items = 0;
    EXPECT_TRUE(RunEdit([&] { return DesignerList().InsertObject(&site, "TLODecoString"); },
                        [&](QDialog* d) {
                            auto* combo = d->findChild<QComboBox*>("cmbFont");
                            items = combo->count();
                            QWidget* ok = d->findChild<QWidget*>("btnOK");
                            // Two texts that OK must refuse, each with a message of its own:
                            // nothing at all, and characters the picture fonts do not have. The
                            // dialog has to stay open after both.
                            for (const char* text : {"", "日本"}) {
                                d->findChild<QLineEdit*>("edtDecoString")->setText(QString::fromUtf8(text));
                                QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
                                stayed.push_back(d->isVisible());
                            }
                            d->findChild<QLineEdit*>("edtDecoString")->setText("Ab 9!");
                            combo->setCurrentIndex(2);
                        },
                        ClickOK));
    EXPECT_EQ(seen.Caption, "飾り文字の追加");
    EXPECT_EQ(items, 3);
    EXPECT_EQ(stayed, (std::vector<int>{1, 1}));
    EXPECT_EQ(Messages, (std::vector<std::string>{"文字列が入力されていません",
                                                  "飾り文字には「A～Z、a～z、0～9、?、!」しか使えません"}));
    ASSERT_EQ(site.DrawObjectCount(), 1);
    auto* s = dynamic_cast<TLODecoString*>(site.DrawObjects(0));
    ASSERT_NE(s, nullptr);
    // The space is accepted and kept, although the message's list of characters does not name it.
    EXPECT_EQ(s->Text(), "Ab 9!");
    EXPECT_EQ(s->FontNo(), 10); // numeric order: 1, 2, 10
    EXPECT_EQ(s->Height(), 100);
    ResetImageFontPack();
}

TEST_F(PropertySite, AnIllustrationGoesStraightToItsPicker) {
    auto* image = Add<TLOImage>({0, 0, 300, 200});
    struct TCall {
        int Kind;
        bool Effect, Empty;
    };
    std::vector<TCall> calls;
    bool choose = false;
    // Stands in for the picker. A default outcome plays the cancelled picker; the chosen one fills
    // Data, and the 1 in its outcome comes back as the object's ImageSource.
    ImagePickHook() = [&](TImageData* Data, int Kind, int, bool Effect) {
        calls.push_back({Kind, Effect, Data->IsEmpty()});
        if (!choose) return TImagePickOutcome{};
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        TSafetyBitmap b;
        b.AssignImage(img);
        Data->Picture()->SetGraphic(&b);
        return TImagePickOutcome{true, 1, true};
    };
    const std::string before = ObjectStreamBytes(image);
    EXPECT_FALSE(DesignerList().Edit(image)); // the picker was cancelled: nothing shown, nothing kept
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(ObjectStreamBytes(image), before);
    EXPECT_EQ(UndoList().Count(), 0);
    choose = true;
    EXPECT_TRUE(DesignerList().Edit(image));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Kind, 2);
    EXPECT_FALSE(calls[0].Effect);
    // The second call again gets an empty picture: the cancelled first one left nothing in the
    // object.
    EXPECT_TRUE(calls[1].Empty);
    EXPECT_EQ(image->ImageData()->Picture()->Width(), 40);
    EXPECT_EQ(int(image->ImageSource()), 1);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "設定変更");
    UndoList().Undo();
    EXPECT_EQ(ObjectStreamBytes(image), before);
    // The hook's lambda refers to this test's locals and would outlive them, so it has to go
    // before the test returns.
    ImagePickHook() = nullptr;
}

TEST_F(PropertySite, ACalendarPhotoPicksFirstWhenEmptyAndShowsItsDialogOtherwise) {
    auto* photo = Add<TLOCalendarPhoto>({0, 0, 300, 200});
    std::vector<int> kinds;
    ImagePickHook() = [&](TImageData* Data, int Kind, int, bool Effect) {
        kinds.push_back(Kind);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which a lambda
        // with a result cannot do.
        EXPECT_TRUE(Effect);
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::green);
        TSafetyBitmap b;
        b.AssignImage(img);
        Data->Picture()->SetGraphic(&b);
        return TImagePickOutcome{true, 0, true};
    };
    // Empty: the photo picker runs and its OK ends the edit at once.
    EXPECT_TRUE(DesignerList().Edit(photo));
    EXPECT_EQ(kinds, std::vector<int>{4});
    EXPECT_EQ(photo->ImageData()->Picture()->Width(), 30);
    EXPECT_EQ(UndoList().Count(), 1);
    // With a picture: the dialog shows, captioned for a photo, without asking the picker.
    std::string tab0;
    // The tab's text is copied inside the script, while the dialog still exists; seen does not
    // hold it.
    EXPECT_FALSE(Edit(
        photo, [&](QDialog* d) { tab0 = d->findChild<QTabBar*>("TabbedPanel1")->tabText(0).toStdString(); },
        Cancel));
    EXPECT_EQ(seen.Form, "frmIllustProperty");
    EXPECT_EQ(seen.Caption, "写真の設定");
    EXPECT_EQ(tab0, "写真");
    EXPECT_EQ(kinds.size(), 1u);
    // Still the one record of the picked photo: the cancelled dialog added none.
    EXPECT_EQ(UndoList().Count(), 1);
    ImagePickHook() = nullptr;
}

// A grey-level mask of W x H: a white square on black.
void GiveMask(TPicture* P, int W, int H) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::black);
    // The square covers the middle half in each direction: for 20 x 20 the white pixels run from 5
    // to 14.
    for (int y = H / 4; y < 3 * H / 4; ++y)
        for (int x = W / 4; x < 3 * W / 4; ++x) img.setPixel(x, y, qRgb(255, 255, 255));
    TSafetyBitmap b;
    b.AssignImage(img);
    P->SetGraphic(&b);
}

// The transparency slider of the shade figure's own page (the fill page has a slider of that name).
QSlider* ShadeSlider(QDialog* d) {
    return d->findChild<QWidget*>("tsFill")->findChild<QSlider*>("TrackBar1", Qt::FindDirectChildrenOnly);
}

TEST_F(PropertySite, AShadeFigureKeepsWhatItsPagesDoNotTouch) {
    auto* m = Add<TLOAlphaMask>({100, 100, 400, 300});
    GiveMask(m->Picture(), 20, 20);
    m->SetBlendRatio(250); // outside the field
    m->FillColor()->SetColor(0x3060C0);
    int selects = 0;
    // Counts the call and answers false, as a cancelled selector would. The count must stay at
    // zero here.
    ShadeSelectHook() = [&](QWidget*, TPicture*) { return ++selects, false; };
    const std::string before = ObjectStreamBytes(m);
    EXPECT_FALSE(Edit(
        m, [](QDialog* d) { d->findChild<QSlider*>("TrackBar1")->setValue(30); }, false));
    EXPECT_EQ(seen.Form, "frmAlphaMaskProperty");
    EXPECT_EQ(seen.Caption, "シェード図形の設定");
    EXPECT_EQ(seen.Page, 0);
    bool tabHidden = false;
    EXPECT_TRUE(Edit(
        m, [&](QDialog* d) { tabHidden = !d->findChild<QTabBar*>("TabbedPanel1")->isTabVisible(1); }, true));
    EXPECT_TRUE(tabHidden);
    // A blend ratio of 250 can't be shown by the slider or its field, so an OK that took the value
    // back from them would change the stream.
    EXPECT_EQ(ObjectStreamBytes(m), before);
    EXPECT_EQ(m->BlendRatio(), 250);
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_EQ(selects, 0); // a figure with a mask opens straight away
    ShadeSelectHook() = nullptr;
}

TEST_F(PropertySite, AShadeFigureEditIsOneRecordThatUndoesToTheSameStream) {
    auto* m = Add<TLOAlphaMask>({100, 100, 400, 300});
    GiveMask(m->Picture(), 20, 20);
    ShadeSelectHook() = [](QWidget*, TPicture* P) {
        GiveMask(P, 64, 32);
        return true;
    };
    const std::string before = ObjectStreamBytes(m);
    EXPECT_TRUE(Edit(
        m,
        [](QDialog* d) {
            ShadeSlider(d)->setValue(35); // the field follows the slider
            EXPECT_EQ(d->findChild<QWidget*>("tsFill")
                          ->findChild<QLineEdit*>("seBlend", Qt::FindDirectChildrenOnly)
                          ->text(),
                      "35");
            // Runs the hook above, which swaps the 20 x 20 mask for one of 64 x 32.
            d->findChild<QPushButton*>("btnSelectFigure")->click();
        },
        ClickOK));
    EXPECT_EQ(m->BlendRatio(), 35);
    EXPECT_EQ(m->Picture()->Width(), 64);
    EXPECT_EQ(m->LogRect(), (TRect{100, 100, 400, 300})); // an existing figure keeps its size
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "設定変更");
    UndoList().Undo();
    EXPECT_EQ(ObjectStreamBytes(m), before);
    ShadeSelectHook() = nullptr;
}

TEST_F(PropertySite, ANewShadeFigureChoosesItsFigureFirst) {
    // Cancelled selector: nothing shown, the new figure discarded, nothing recorded.
    bool choose = false;
    std::vector<int> sizes;
    ShadeSelectHook() = [&](QWidget*, TPicture* P) {
        // Notes the width of the mask the selector is given. Zero both times shows that a new
        // figure starts empty and that the first, cancelled attempt left nothing over.
        sizes.push_back(P->Width());
        if (choose) GiveMask(P, 90, 90);
        return choose;
    };
    EXPECT_FALSE(DesignerList().InsertObject(&site, "TLOAlphaMask"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(site.DrawObjectCount(), 0);
    EXPECT_EQ(UndoList().Count(), 0);
    // Chosen: the dialog shows on its first page with the size fields off, and the figure takes the
    // mask's size.
    choose = true;
    bool sizeOff = false;
    EXPECT_TRUE(RunEdit([&] { return DesignerList().InsertObject(&site, "TLOAlphaMask"); },
                        [&](QDialog* d) { sizeOff = !d->findChild<QWidget*>("esWidth")->isEnabled(); },
                        ClickOK));
    EXPECT_EQ(sizes, (std::vector<int>{0, 0}));
    EXPECT_TRUE(sizeOff);
    EXPECT_EQ(seen.Page, 0);
    ASSERT_EQ(site.DrawObjectCount(), 1);
    auto* m = dynamic_cast<TLOAlphaMask*>(site.DrawObjects(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Picture()->Width(), 90);
    EXPECT_GT(m->Width(), 0);
    // The chosen mask is square, 90 x 90, so the figure's sides must come out equal whatever scale
    // turns pixels into units.
    EXPECT_EQ(m->Width(), m->Height());
    EXPECT_EQ(UndoList().UndoCaption(), "追加");
    ShadeSelectHook() = nullptr;
}

TEST_F(PropertySite, AClipDragAndAFrameAreOneRecordThatUndoesToTheSameStream) {
    auto* photo = Add<TLOCalendarPhoto>({0, 0, 300, 200});
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    TSafetyBitmap b;
    b.AssignImage(img);
    photo->ImageData()->Picture()->SetGraphic(&b);
    const TRect whole = photo->ImageData()->ClipFilter()->ClipRect();
    ASSERT_EQ(whole, (TRect{0, 0, 200, 100}));
    // The frame dialog stand-in: a 40 x 30 blurred-edge frame named by its file, or none.
    std::vector<std::string> presets;
    bool none = false;
    // Stands in for the frame dialog. On entry Frame holds the object's present frame, whose name
    // is noted; on return it holds the choice, with Alpha telling whether it is an alpha frame.
    FrameSelectHook() = [&](QWidget*, TPictureEx* Frame, bool& Alpha) {
        presets.push_back(Frame->ImageID());
        if (none) {
            Frame->SetGraphic(nullptr);
            Frame->SetImageID("");
            Alpha = false;
            return true;
        }
        QImage f(40, 30, QImage::Format_RGB32);
        f.fill(Qt::white);
        TSafetyBitmap fb;
        fb.AssignImage(f);
        Frame->SetGraphic(&fb);
        Frame->SetImageID("Data\\Illust\\Frame\\F01S.bmp");
        Alpha = true;
        return true;
    };
    const std::string before = ObjectStreamBytes(photo);
    bool clipShown = false;
    TRect during{}, afterDrag{};
    EXPECT_TRUE(Edit(
        photo,
        [&](QDialog* d) {
            clipShown = d->findChild<QTabBar*>("TabbedPanel1")->isTabVisible(1);
            TurnTo(d, 1);
            auto* page = d->findChild<TfrmClipEditor*>("frmClipEditor");
            ASSERT_NE(page, nullptr);
            TClipEditor* canvas = page->ClipEditor1();
            canvas->setFixedSize(480, 480);
            // Lets the new size take effect before FrameInView is read, since the drag's start
            // point depends on the canvas's scale.
            QApplication::processEvents();
            ASSERT_EQ(canvas->width(), 480);
            // The bottom-right handle dragged 40 pixels left and up: the clip follows at release.
            const TRect f = canvas->FrameInView();
            QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(f.Right, f.Bottom));
            QTest::mouseMove(canvas, QPoint(f.Right - 40, f.Bottom - 40));
            during = page->ImageData()->ClipFilter()->ClipRect();
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(f.Right - 40, f.Bottom - 40));
            // Both edges move by the same 20 pixels, from 200 x 100 to 180 x 80, which is no
            // longer 2:1: without a frame the clip is not held to an aspect.
            afterDrag = page->ImageData()->ClipFilter()->ClipRect();
            d->findChild<QPushButton*>("brnSelectFrame")->click();
        },
        ClickOK));
    EXPECT_TRUE(clipShown);
    EXPECT_EQ(during, whole); // the clip follows at the end of the drag, not during it
    // 480 view pixels show the 240-pixel page: 40 pixels are 20 picture pixels.
    EXPECT_EQ(afterDrag, (TRect{0, 0, 180, 80}));
    // The chosen frame: an alpha frame, and the clip reset to its 4:3 aspect.
    EXPECT_TRUE(photo->AlphaFrame());
    EXPECT_EQ(photo->FramePicture()->Width(), 40);
    const TRect clip = photo->ImageData()->ClipFilter()->ClipRect();
    EXPECT_EQ(clip.Height(), 100);
    // The clip keeps the picture's full height of 100, and 100 x 40 / 30 gives 133 once the
    // fraction is dropped. The size left by the drag is replaced.
    EXPECT_EQ(clip.Width(), 133);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "設定変更");
    UndoList().Undo();
    EXPECT_EQ(ObjectStreamBytes(photo), before);
    // The next edit presets the dialog with the frame; "フレームなし" clears it and its flag.
    UndoList().Redo();
    none = true;
    EXPECT_TRUE(Edit(
        photo,
        [](QDialog* d) {
            TurnTo(d, 1);
            d->findChild<QPushButton*>("brnSelectFrame")->click();
        },
        ClickOK));
    EXPECT_EQ(presets, (std::vector<std::string>{"", "Data\\Illust\\Frame\\F01S.bmp"}));
    EXPECT_FALSE(photo->AlphaFrame());
    EXPECT_TRUE(photo->FramePicture()->Graphic() == nullptr || photo->FramePicture()->Graphic()->Empty());
    // With the frame gone its aspect no longer applies, and the clip opens up to the whole picture
    // again.
    EXPECT_EQ(photo->ImageData()->ClipFilter()->ClipRect(), whole);
    FrameSelectHook() = nullptr;
}

} // namespace
