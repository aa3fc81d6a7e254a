// The object creator: the class list documents are read with, the placement of each kind, new
// objects by name, and every kind placed through the creator with its undoable addition.
#include "document/UAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/UGhost.h"
#include "document/ULOCreator.h"
#include "document/UMoveGhost.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOCalObj.h"
#include "document/objects/ULOField.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOOLE.h"
#include "document/objects/ULORect.h"
#include "document/objects/ULOText.h"
#include "doshapes.h"
#include "objtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace pemtrix {

// The year and month heading as the calendar library declares it: known by its class name.
class TLOYearMonth : public TLORectBase {
    PEMTRIX_CLASS(TLOYearMonth, TLORectBase)
public:
    explicit TLOYearMonth(TComponent* AOwner) : TLORectBase(AOwner) {}
    bool IsYear() const { return FIsYear; }
    void SetIsYear(bool v) { FIsYear = v; }
    void SetEncloseSize(int W, int H) override {
        SetWidth(W);
        SetHeight(H);
    }
    void DrawGhost(TCanvas*) override {}

private:
    static void DeclareProperties(TPropertyBuilder<TLOYearMonth>& p) {
        // The declared default has to agree with the initial value of FIsYear below; if one
        // changes, the other must follow.
        p.Bool("IsYear", &TLOYearMonth::IsYear, &TLOYearMonth::SetIsYear).Default(true);
    }
    bool FIsYear = true;
};

namespace {

// Property dialogs that are accepted or cancelled, and the creation drags that are asked for.
class TScriptedDesigner : public TDODesigner {
public:
    // Returns true for a cancelled dialog as well; the outcome travels only through Cancelled. The
    // class name is noted first, so a cancelled dialog is counted too.
    bool Edit(TLabelObject* Obj, bool& Cancelled) override {
        Edited.push_back(Obj->ClassName());
        Cancelled = Cancel;
        return true;
    }
    // Claims creation drags only and refuses other kinds. It notes the object without building a
    // ghost, so the object stays as it is when a drag begins, and the test can look at it in that
    // state.
    bool CreateGhost(TLabelObject* Obj, int Kind) override {
        if (Kind != hkCreate) return false;
        Dragged.push_back(Obj);
        return true;
    }
    // Static because the designer itself is handed over to DesignerList() and the tests keep no
    // pointer to it. The values therefore outlive a single test, and SetUp has to reset them.
    static inline bool Cancel = false;
    static inline std::vector<std::string> Edited;
    // Plain pointers without ownership. They are stale once the site destroys its components, so
    // the list is emptied before each round.
    static inline std::vector<TLabelObject*> Dragged;
};

struct Creator : ::testing::Test {
    // Runs once for the suite, since the class registry, the designer list and the hooks are
    // global: done per test, it would add one more designer each time.
    static void SetUpTestSuite() {
        test::RegisterObjectsOnce();
        RegisterCreatorClasses({TLOYearMonth::StaticClass()});
        // Gives NewObjectsByName a class that is registered and yet is no layout object.
        RegisterClass(TScaler::StaticClass());
        DesignerList().Add(std::make_unique<TScriptedDesigner>());
        // The width shows which value IsYear had when the hook ran: 300 for a year, 200 for a
        // month. If the flag were set only after fitting, a month would come out 300 wide. The
        // cast relies on the hook being called for year and month headings only.
        CreatorHooks().FitYearMonthToContent = [](TLabelObject* o) {
            auto* y = static_cast<TLOYearMonth*>(o);
            y->SetLogBounds(TRect{0, 0, y->IsYear() ? 300 : 200, 120});
        };
    }
    void SetUp() override {
        UndoList().Clear();
        // The page of 1000 x 800 is what the background and fitting tests compare their bounds
        // with.
        test::MakePixelPage(site, 1000, 800);
        site.resize(1000, 800);
        TScriptedDesigner::Cancel = false;
        TScriptedDesigner::Edited.clear();
        TScriptedDesigner::Dragged.clear();
    }
    // The undo list is global, while the site is a member that goes after TearDown. Clearing it
    // here leaves no record behind for objects of a site that no longer exists.
    void TearDown() override { UndoList().Clear(); }
    TDrawSite site{nullptr};
};

} // namespace

TEST_F(Creator, ClassListAndRegistration) {
    // Compared as a whole vector, so the order and the number of names count as well as the names.
    EXPECT_EQ(CreatorClassNames(),
              (std::vector<std::string>{"TLOLine", "TLOAlphaMask", "TLODecoLine", "TLOJANCode", "TLOCurve",
                                        "TLOCircle", "TLOImage", "TLODate", "TLOBackImage", "TLODecoString",
                                        "TLOText", "TDOGroup", "TLOOLE", "TLOYearMonth", "TLOCalendar",
                                        "TLOCalendarBackGrnd", "TLOCalendarPhoto"}));
    // Registered with their ancestors.
    for (const char* c : {"TLOLine", "TLOAlphaMask", "TLODecoLine", "TLOCurve", "TLOCircle", "TLOImage",
                          "TLODate", "TLOBackImage", "TLOOLE", "TLOCalendarBackGrnd", "TLOCalendarPhoto",
                          "TLORect", "TLORectBase", "TLabelObject", "TDrawObject"})
        EXPECT_NE(GetClass(c), nullptr) << c;
    // A class outside the list is not registered as one of them.
    EXPECT_THROW(RegisterCreatorClasses({test::TTestShape::StaticClass()}), EInvalidOperation);
    // The refusal must come before registration: a class that was rejected may not stay behind in
    // the registry.
    EXPECT_EQ(GetClass("TTestShape"), nullptr);
}

TEST_F(Creator, PlacementOfEachKind) {
    // The rows fall into three groups: edited in a dialog first, dragged out on the page, or
    // neither, which holds for the paste kinds. No kind asks for both.
    struct TCase {
        const char* Kind;
        bool Edit, Place;
    } cases[] = {
        {"TLOJANCode", true, false},       {"TLOCalendar", true, false},
        {"TLOYearMonth", true, false},     {"TLOYear", true, false},
        {"TLOMonth", true, false},         {"TLODecoLine", true, false},
        {"TLODecoString", true, false},    {"TLOAlphaMask", true, false},
        {"TLOImage", true, false},         {"TLOImagePaste", false, false},
        {"TLOBitmapPaste", false, false},  {"TLOMetafilePaste", false, false},
        {"TLOOnePoint", true, false},      {"TLOTwain", true, false},
        {"TLOText", true, false},          {"TLOTextPaste", false, false},
        {"TLODate", true, false},          {"TLOOLEPaste", false, false},
        {"TLOBackImage", true, false},     {"TLOCalendarBackGrnd", true, false},
        {"TLOCalendarPhoto", true, false}, {"TLOLine", false, true},
        {"TLOCurve", false, true},         {"TLORect", false, true},
        {"TLOCircle", false, true},        {"TLOOLE", false, true},
        {"TDOGroup", false, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CreatorPlacement(c.Kind), (TCreatorPlacement{c.Edit, c.Place})) << c.Kind;
}

TEST_F(Creator, NewObjectsByName) {
    // A kind is not always a class name: several kinds share one class, as TLOTwain and
    // TLOOnePoint both give a TLOImage, and "tlocircle" shows that case does not matter.
    struct TCase {
        const char* Kind;
        const char* Class; // nullptr: none
    } cases[] = {
        {"TLOLine", "TLOLine"},         {"tlocircle", "TLOCircle"},
        {"TLORect", "TLORect"},         {"TLOImagePaste", "TLOImage"},
        {"TLOBitmapPaste", "TLOImage"}, {"TLOMetafilePaste", "TLOImage"},
        {"TLOOnePoint", "TLOImage"},    {"TLOTwain", "TLOImage"},
        {"TLOOLEPaste", "TLOOLE"},      {"TLOYear", "TLOYearMonth"},
        {"TLOMonth", "TLOYearMonth"},   {"TLOCalendarPhoto", "TLOCalendarPhoto"},
        {"TLODate", "TLODate"},         {"TScaler", nullptr}, // registered, but no layout object
        {"TLabelObject", nullptr},                            // no object can be made of it
        {"TLONothing", nullptr},
    };
    TLOCreator creator;
    for (const TCase& c : cases) {
        // The new object has no owner, as checked below, so the test must free it itself.
        std::unique_ptr<TLabelObject> o(creator.NewObject(c.Kind));
        if (!c.Class) {
            EXPECT_EQ(o, nullptr) << c.Kind;
            continue;
        }
        // Ends the test on null, because the next lines go through the pointer.
        ASSERT_NE(o, nullptr) << c.Kind;
        EXPECT_EQ(o->ClassName(), c.Class);
        EXPECT_EQ(o->Owner(), nullptr);
    }
}

TEST_F(Creator, EveryKindPlacedAndItsAdditionUndone) {
    // This picture is for the TLOImagePaste row. The TLOTextPaste row later replaces it on the
    // clipboard, so the picture row has to stay ahead of the text row.
    QImage image(90, 45, QImage::Format_RGB32);
    image.fill(Qt::green);
    QApplication::clipboard()->setImage(image);
    struct TCase {
        // Dialog and Drag say which designer call is expected; Check holds what is particular to
        // the kind and may be empty.
        const char* Kind;
        bool Dialog, Drag;
        std::function<void(TLabelObject*)> Check;
    } cases[] = {
        {"TLOImage", true, false,
         [](TLabelObject* o) { EXPECT_EQ(static_cast<TLOImage*>(o)->ImageSource(), isFile); }},
        {"TLOOnePoint", true, false,
         [](TLabelObject* o) { EXPECT_EQ(static_cast<TLOImage*>(o)->ImageSource(), isOnePoint); }},
        {"TLOTwain", true, false,
         [](TLabelObject* o) { EXPECT_EQ(static_cast<TLOImage*>(o)->ImageSource(), isTwain); }},
        {"TLOCalendarPhoto", true, false, nullptr},
        {"TLODecoLine", true, false, nullptr},
        {"TLOAlphaMask", true, false, nullptr},
        {"TLOImagePaste", false, false,
         [](TLabelObject* o) {
             auto* i = static_cast<TLOImage*>(o);
             EXPECT_EQ(i->ImageData()->Picture()->Width(), 90);
             // Sized to the picture at 180 dpi: 90 x 45 pixels are 127 x 63.5 units.
             EXPECT_EQ(i->Width(), 127);
             // 45 pixels at 180 dpi are 45 / 180 x 254 = 63.5 units, rounded up to 64.
             EXPECT_EQ(i->Height(), 64);
         }},
        {"TLOYear", true, false,
         [](TLabelObject* o) {
             EXPECT_TRUE(static_cast<TLOYearMonth*>(o)->IsYear());
             EXPECT_EQ(static_cast<TLOYearMonth*>(o)->Width(), 300);
         }},
        {"TLOMonth", true, false,
         [](TLabelObject* o) {
             // IsYear starts as true, so false here proves that the kind name, and not the class
             // default, decided it.
             EXPECT_FALSE(static_cast<TLOYearMonth*>(o)->IsYear());
             EXPECT_EQ(static_cast<TLOYearMonth*>(o)->Width(), 200);
         }},
        {"TLOJANCode", true, false, nullptr},
        {"TLODecoString", true, false, nullptr},
        {"TLOText", true, false,
         [](TLabelObject* o) {
             auto* t = static_cast<TLOText*>(o);
             EXPECT_TRUE(t->AutoSize());
             EXPECT_EQ(t->ShadowColor()->Color(), TColor(0x808080));
         }},
        {"TLODate", true, false,
         [](TLabelObject* o) {
             // Dates count in days, so 10.0 / 86400 below allows ten seconds between placing the
             // object and checking it.
             auto* d = static_cast<TLODate*>(o);
             EXPECT_TRUE(d->AutoSize());
             EXPECT_EQ(d->ShadowColor()->Color(), TColor(0x808080));
             // Now, and shown: the dialog opens with today's date formatted.
             EXPECT_NEAR(d->Date(), Now(), 10.0 / 86400);
             // Formatted from the object's own date and not from a second Now(), so a clock tick
             // in between cannot make the texts differ.
             EXPECT_EQ(d->Text()->Strings(0), FormatDateTime("c", d->Date()));
         }},
        {"TLOTextPaste", false, false,
         [](TLabelObject* o) {
             // The clipboard text breaks its lines once with CR LF and once with a bare LF. Both
             // must count, giving three strings, and the second may not keep a stray CR. A failed
             // ASSERT leaves only this lambda, not the test.
             auto* t = static_cast<TLOText*>(o);
             ASSERT_EQ(t->Text()->Count(), 3);
             EXPECT_EQ(t->Text()->Strings(1), "二行目");
             EXPECT_TRUE(t->AutoSize());
             EXPECT_EQ(t->ShadowColor()->Color(), TColor(0x808080));
         }},
        {"TLOLine", false, true, nullptr},
        {"TLOCurve", false, true, nullptr},
        {"TLORect", false, true, nullptr},
        {"TLOCircle", false, true, nullptr},
        {"TLOOLE", false, true, nullptr},
        {"TDOGroup", false, true, nullptr},
    };
    for (const TCase& c : cases) {
        // Names the kind in failures, including those raised inside the Check lambdas.
        SCOPED_TRACE(c.Kind);
        // Set here and not before the loop, because the earlier picture row still needs the image
        // on the clipboard.
        if (std::string(c.Kind) == "TLOTextPaste")
            QApplication::clipboard()->setText("一行目\r\n二行目\n三行目");
        // Each round starts from an empty site and undo list, since the round before leaves its
        // object there, either dragged or put back by Redo. The counts below depend on it.
        site.DestroyComponents();
        UndoList().Clear();
        TScriptedDesigner::Edited.clear();
        TScriptedDesigner::Dragged.clear();
        // Switched on beforehand so that finding them off afterwards proves that the insertion
        // resets them.
        MoveOptions.CircumMove = MoveOptions.ParallelMove = MoveOptions.RotateAroundCenter = true;
        ASSERT_TRUE(DesignerList().InsertObject(&site, c.Kind));
        ASSERT_EQ(site.DrawObjectCount(), 1);
        auto* o = static_cast<TLabelObject*>(site.DrawObjects(0));
        // NewObject gives an object without an owner; by the end of the insertion the site owns
        // it.
        EXPECT_EQ(o->Owner(), &site);
        EXPECT_EQ(o->Cursor(), crHandPoint);
        EXPECT_EQ(TScriptedDesigner::Edited.size(), c.Dialog ? 1u : 0u);
        EXPECT_FALSE(MoveOptions.CircumMove || MoveOptions.ParallelMove || MoveOptions.RotateAroundCenter);
        if (c.Check) c.Check(o);
        if (c.Drag) {
            // Dragged out by the user: hidden until then, no record yet.
            EXPECT_FALSE(o->Visible());
            EXPECT_EQ(site.cursor().shape(), Qt::CrossCursor);
            // Equality with a one-element list means exactly one drag was asked for, and for this
            // very object.
            EXPECT_EQ(TScriptedDesigner::Dragged, std::vector<TLabelObject*>{o});
            EXPECT_EQ(UndoList().Count(), 0);
            // With no record in the undo list there is nothing to undo, so the rest applies to
            // directly placed kinds only.
            continue;
        }
        EXPECT_TRUE(o->Visible());
        EXPECT_TRUE(o->Selected());
        ASSERT_EQ(UndoList().Count(), 1);
        EXPECT_EQ(UndoList().UndoCaption(), "追加");
        // Only the count is compared across undo and redo; the test makes no claim that Redo
        // brings back the same pointer.
        UndoList().Undo();
        EXPECT_EQ(site.DrawObjectCount(), 0);
        UndoList().Redo();
        EXPECT_EQ(site.DrawObjectCount(), 1);
    }
}

TEST_F(Creator, BackgroundsCoverThePageAndStayUnselected) {
    for (const char* kind : {"TLOBackImage", "TLOCalendarBackGrnd"}) {
        site.DestroyComponents();
        UndoList().Clear();
        ASSERT_TRUE(DesignerList().InsertObject(&site, kind));
        // The cast also requires the calendar background to be a kind of TLOBackImage; the ASSERT
        // stops before a null pointer is used.
        auto* back = dynamic_cast<TLOBackImage*>(site.DrawObjects(0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->LogRect(), (TRect{0, 0, 1000, 800})); // not fitted
        EXPECT_FALSE(back->Selectable());
        EXPECT_FALSE(back->Selected());
        EXPECT_FALSE(back->Enabled());
        EXPECT_EQ(back->FillColor()->Color(), clWhite);
        // Although it is neither selected nor enabled, a background is still added with an undo
        // record.
        EXPECT_EQ(UndoList().UndoCaption(), "追加");
    }
}

TEST_F(Creator, CancelledOrUnknownKindsLeaveTheSiteAlone) {
    // Stays on for the whole test. The paste at the end succeeds all the same, because paste kinds
    // open no dialog.
    TScriptedDesigner::Cancel = true;
    EXPECT_FALSE(DesignerList().InsertObject(&site, "TLOImage"));
    EXPECT_FALSE(DesignerList().InsertObject(&site, "TLONothing"));
    // Embedded objects cannot be pasted here.
    EXPECT_FALSE(DesignerList().InsertObject(&site, "TLOOLEPaste"));
    // A picture the clipboard does not hold makes no object.
    QApplication::clipboard()->setText("only text");
    // An unsuitable clipboard is reported by an exception, unlike the cancelled and unknown kinds
    // above, which return false.
    EXPECT_THROW(DesignerList().InsertObject(&site, "TLOImagePaste"), Exception);
    // A run-length bitmap that claims more pixels than a picture may have, in a few bytes, is
    // refused; the same at a small size is pasted.
    auto rleDib = [](uint32_t Side) {
        // A 40-byte header, two palette entries of 4 bytes and 2 bytes of pixel data: 50 bytes,
        // whatever size the header claims.
        QByteArray dib(40 + 8 + 2, '\0');
        // Writes the value with its low byte first, as the bitmap header needs: 9000 is 0x2328 and
        // becomes 28 23 00 00.
        auto put32 = [&](int at, uint32_t v) {
            for (int k = 0; k < 4; ++k) dib[at + k] = char(v >> (8 * k));
        };
        put32(0, 40);
        put32(4, Side);
        put32(8, Side);
        dib[12] = 1;
        dib[14] = 8;
        put32(16, 1); // BI_RLE8
        put32(20, 2); // bits size
        put32(32, 2); // colours used
        dib[41] = dib[42] = dib[43] = char(0xFF);
        // Together with the zero before it, this is the end mark of the run-length code, so the
        // data holds no pixel runs at all.
        dib[49] = 1; // end of bitmap
        return dib;
    };
    // 9000 x 9000 claims 81 million pixels, 100 x 100 only ten thousand, from data of the same
    // length. Only the claimed size can make the difference.
    for (uint32_t side : {9000u, 100u}) {
        // Not deleted here: the clipboard takes ownership in setMimeData.
        auto* data = new QMimeData;
        data->setData("image/bmp", rleDib(side));
        QApplication::clipboard()->setMimeData(data);
        if (side == 100) {
            EXPECT_TRUE(DesignerList().InsertObject(&site, "TLOImagePaste"));
            ASSERT_EQ(site.DrawObjectCount(), 1);
            EXPECT_EQ(static_cast<TLOImage*>(site.DrawObjects(0))->ImageData()->Picture()->Width(), 100);
            // Removes the one successful paste, so that the final counts speak for the refused
            // attempts alone.
            site.DestroyComponents();
            UndoList().Clear();
        } else {
            EXPECT_THROW(DesignerList().InsertObject(&site, "TLOImagePaste"), Exception);
        }
    }
    EXPECT_EQ(site.DrawObjectCount(), 0);
    // Counts owned components as well as draw objects, so an object created for a refused
    // insertion and left behind under the site would show up.
    EXPECT_EQ(site.ComponentCount(), 0);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(Creator, PastedTextIsSizedToItsLinesAndBounded) {
    int heights[2] = {};
    const char* texts[2] = {"一行", "一行\n二行\n三行"};
    for (int i = 0; i < 2; ++i) {
        QApplication::clipboard()->setText(texts[i]);
        ASSERT_TRUE(DesignerList().InsertObject(&site, "TLOTextPaste"));
        // The object of the first round stays on the site, so the newest one is the last in the
        // list.
        heights[i] = static_cast<TLOText*>(site.DrawObjects(site.DrawObjectCount() - 1))->Height();
    }
    // Three lines against one. Asking for more than twice the height, and not exactly three times,
    // leaves room for parts that do not grow with the lines.
    EXPECT_GT(heights[1], 2 * heights[0]);
    site.DestroyComponents();
    // One unbroken line, 5000 characters over the limit, so the cut must come from the character
    // limit and not from a line break.
    QApplication::clipboard()->setText(QString(MaxPastedTextChars + 5000, QChar(u'あ')));
    ASSERT_TRUE(DesignerList().InsertObject(&site, "TLOTextPaste"));
    auto* t = static_cast<TLOText*>(site.DrawObjects(0));
    ASSERT_EQ(t->Text()->Count(), 1);
    // Counted after converting back to QString: the character takes three bytes in UTF-8, so the
    // length of the stored string would be three times as large.
    EXPECT_EQ(QString::fromStdString(t->Text()->Strings(0)).size(), MaxPastedTextChars);
}

TEST_F(Creator, PlacedObjectsAreFittedIntoThePage) {
    auto* wide = new TLORect(nullptr);
    // 3500 units wide and reaching past both sides of the 1000-unit page, so it has to be shrunk
    // as well as moved.
    wide->SetLogBounds(TRect{-500, 0, 3000, 100});
    ASSERT_TRUE(InsertDrawObject(&site, wide, false, false));
    // Checks only the limits, not an exact place or size, so the way of fitting may change without
    // breaking the test.
    EXPECT_LE(wide->Width(), 1000);
    EXPECT_GE(wide->Left(), 0);
    EXPECT_TRUE(wide->Selected());
    // The only selected one.
    auto* other = new TLORect(nullptr);
    other->SetLogBounds(TRect{0, 0, 10, 10});
    ASSERT_TRUE(InsertDrawObject(&site, other, false, false));
    EXPECT_FALSE(wide->Selected());
    EXPECT_TRUE(other->Selected());
}

} // namespace pemtrix
