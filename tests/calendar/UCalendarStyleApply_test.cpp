// Copying a calendar style onto a block (scaling, fitting, what the block keeps), main calendars,
// year and month over a sheet's faces, and month colours of calendar backgrounds.
#include "calendar/UCalendarStyleApply.h"

#include "calendar/ULOYearMonth.h"
#include "document/UDOFunc.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "document/objects/ULOCalObj.h"
#include "imaging/UColorSpec.h"
#include "platform/graphics/Bitmap.h"
#include "tests/calendar/calfixture.h"

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

std::unique_ptr<TLOCalendar> Block(TCalendarKind Kind, TCalendarSplit Split, TRect Bounds) {
    auto b = MakeBlock(2026, 4);
    b->SetKind(Kind);
    b->SetSplit(Split);
    b->SetLogBounds(Bounds);
    return b;
}

// The objects of label N, handed to the caller.
struct TFace {
    // The destructor frees the loaded objects, so a pointer from Of() must not outlive its TFace.
    // Each TFace loads its own objects from the document, so one made before a change does not
    // show it; build it after the call under test.
    TDOList List;
    TFace(TLabelData& Doc, int N) { Doc.LoadLabelObjects(N, List, false); }
    ~TFace() { List.FreeAll(); }
    template <class T> std::vector<T*> Of() const {
        std::vector<T*> v;
        for (TDrawObject* o : List.Vector())
            if (auto* t = dynamic_cast<T*>(o)) v.push_back(t);
        return v;
    }
};

// A document on the built-in A4 paper of one face.
struct TDoc : TLabelData {
    TDoc() : TLabelData(nullptr) { SetPaperInfo(PaperHooks().CreateDefaultPaper().get()); }
};

// Takes over the objects and frees them once the face is saved. Callers therefore pass raw or
// released pointers and must read what they still need from an object before this call.
void Store(TLabelData& Doc, int N, std::vector<TDrawObject*> Objects) {
    TDOList L;
    for (auto it = Objects.rbegin(); it != Objects.rend(); ++it) L.Add(*it); // top-most first
    Doc.SaveLabelObjects(N, L);
    L.FreeAll();
}

} // namespace

// Scale multiplies by Ref / Style, and ties go to the even neighbour: 3 gives 1.5 and becomes 2, 5
// gives 2.5 and becomes 2, 7 gives 3.5 and becomes 4. Scale itself may return 0, as the last case
// expects.
TEST(CalendarStyle, ScaleRoundsHalfToEvenAndNeverGivesZero) {
    struct Case {
        int Ref, Style, Value, Expected;
    } Cases[] = {{500, 1000, 3, 2},    {500, 1000, 5, 2},    {500, 1000, 7, 4},
                 {1000, 1000, 24, 24}, {2000, 1000, 24, 48}, {100, 1000, 1, 0}};
    for (const Case& C : Cases)
        EXPECT_EQ((TCalendarFontScale{C.Ref, C.Style}.Scale(C.Value)), C.Expected) << C.Value;
    // The lower limit of 1 belongs to the font, not to Scale: size 1 at 100 / 1000 would be 0.1,
    // yet the font stays at 1.
    TFont f;
    f.SetSize(1);
    ScaleCalendarFont(&f, {100, 1000});
    EXPECT_EQ(f.Size(), 1);
}

TEST(CalendarStyle, TargetKeepsPlaceDatesSplitAndConnection) {
    // Style and target differ in each value the target must keep, so one copied by mistake shows
    // up. Their heights are both 1000 and only the widths differ, so a line width of 2 rather than
    // 4 proves that the scale comes from the width.
    auto style = Block(ckCross, csAll, {0, 0, 1000, 1000});
    style->SetSundayCol(0x00FF00);
    style->SetlnWidth(4);
    style->SetConnectNo(9);
    style->SetYear(2002);
    auto target = Block(ckVertical, csFirstHalf, {150, 250, 650, 1250});
    target->SetConnectNo(3);
    target->SetMonthOrigin(1);
    target->SetYear(2027);
    target->SetMonth(5);
    ApplyCalendarStyle(style.get(), target.get());
    EXPECT_EQ(target->SundayCol(), 0x00FF00u);
    EXPECT_EQ(target->Kind(), ckCross); // the kind is part of the style
    EXPECT_EQ(target->Split(), csFirstHalf);
    EXPECT_EQ(target->ConnectNo(), 3);
    EXPECT_EQ(target->Year(), 2027);
    EXPECT_EQ(target->Month(), 5);
    EXPECT_EQ(target->MonthOrigin(), 1);
    EXPECT_EQ(target->Left(), 150);
    EXPECT_EQ(target->Top(), 250);
    EXPECT_EQ(target->Width(), 500);
    EXPECT_EQ(target->Height(), 1000);
    EXPECT_EQ(target->lnWidth(), 2); // 4 x 500 / 1000
}

TEST(CalendarStyle, ReferenceWidthFollowsTheTwinSplit) {
    struct Case {
        TCalendarKind Kind;
        int Line, Expected;
    } Cases[] = {
        {ckVertical, 3, 2},   // half width: 1.5 rounds to even 2
        {ckHorizontal, 3, 6}, // twice the width
        {ckCross, 3, 3},      // the width itself
    };
    for (const Case& C : Cases) {
        auto style = Block(C.Kind, csAll, {0, 0, 1000, 4000});
        style->SetlnWidth(C.Line);
        style->DateObj()->Font()->SetSize(24);
        // The bounds equal the style's, so only the change from csAll to csTwinHalf can alter the
        // scale: 500 / 1000 for the vertical kind, 2000 / 1000 for the horizontal one.
        auto target = Block(C.Kind, csTwinHalf, {0, 0, 1000, 4000});
        ApplyCalendarStyle(style.get(), target.get());
        EXPECT_EQ(target->lnWidth(), C.Expected) << int(C.Kind);
        // An upper bound, not an exact size: 24 scaled by a half is 12, and fitting the text to
        // its cell may shrink it further.
        if (C.Kind == ckVertical) EXPECT_LE(target->DateObj()->Font()->Size(), 12);
    }
}

TEST(CalendarStyle, TinyCellsShrinkToOneAndHideTheExtras) {
    RegisterCalendarOnce();
    auto style = Block(ckCross, csAll, {0, 0, 1000, 1000});
    style->Holiday()->SetUserHide(true);             // cleared again where the item fits
    style->Holiday()->SetRatioRect({0, 0, 0, 9900}); // a box about one unit high
    auto target = Block(ckCross, csAll, {0, 0, 1000, 1000});
    // The result is false here, where the holiday item ends at size 1 and hidden, and true for the
    // roomy pair below.
    EXPECT_FALSE(ApplyCalendarStyle(style.get(), target.get()));
    EXPECT_EQ(target->Holiday()->Font()->Size(), 1);
    EXPECT_TRUE(target->Holiday()->UserHide());
    // A roomy style keeps its sizes and shows every item.
    auto roomy = Block(ckCross, csAll, {0, 0, 4000, 4000});
    // Hidden in the style but expected visible in the target, so the flag is worked out anew from
    // the fit and not merely copied. With equal bounds the scale is 1, and size 4 must survive.
    roomy->Getsurei()->SetUserHide(true);
    roomy->Getsurei()->Font()->SetSize(4);
    auto big = Block(ckCross, csAll, {0, 0, 4000, 4000});
    EXPECT_TRUE(ApplyCalendarStyle(roomy.get(), big.get()));
    EXPECT_FALSE(big->Getsurei()->UserHide());
    EXPECT_EQ(big->Getsurei()->Font()->Size(), 4);
}

TEST(CalendarStyle, MainCalendarsByFlagOrOrigin) {
    auto b = MakeBlock(2026, 1);
    EXPECT_TRUE(IsMainCalendar(b.get(), 1));
    // Without a flag the origin that counts depends on the second argument: origin 1 fails for 1
    // and passes for 2.
    b->SetMonthOrigin(1);
    EXPECT_FALSE(IsMainCalendar(b.get(), 1));
    EXPECT_TRUE(IsMainCalendar(b.get(), 2));
    b->SetMonthOrigin(-1);
    EXPECT_FALSE(IsMainCalendar(b.get(), 2));
    // The flag wins over the origin: -1 has just failed for 2, and passes once MainFlag is 1.
    b->Appendix()->Add("MainFlag=1");
    EXPECT_TRUE(IsMainCalendar(b.get(), 2));
    // The value counts, not the presence of the entry: a MainFlag of 0 does not make the block a
    // main calendar.
    b->Appendix()->SetValues("MainFlag", "0");
    b->SetMonthOrigin(0);
    EXPECT_FALSE(IsMainCalendar(b.get(), 2));
    TLOYearMonth heading(nullptr);
    EXPECT_FALSE(IsMainCalendar(&heading, 12));
}

TEST(CalendarDocument, YearMonthReachesBlocksAndHeadingsThenTheSheet) {
    RegisterCalendarOnce();
    TDoc doc;
    doc.SetSeparatelyDesign(true);
    Store(doc, 0, {MakeBlock(2002, 1).release(), new TLOYearMonth(nullptr)});
    SetLabelYearMonth(&doc, 2027, 3, false);
    EXPECT_EQ(doc.Year(), 2027);
    EXPECT_EQ(doc.Month(), 3);
    // Loaded after the call, so the checks read what was stored back in the document.
    TFace f(doc, 0);
    ASSERT_EQ(f.Of<TLOCalendar>().size(), 1u);
    EXPECT_EQ(f.Of<TLOCalendar>()[0]->Year(), 2027);
    EXPECT_EQ(f.Of<TLOCalendar>()[0]->Month(), 3);
    EXPECT_EQ(f.Of<TLOYearMonth>()[0]->Month(), 3);
}

TEST(CalendarDocument, MonthColoursOnlyForColourBackgrounds) {
    RegisterCalendarOnce();
    TDoc doc;
    auto* colour = new TLOCalendarBackGrnd(nullptr);
    auto* picture = new TLOCalendarBackGrnd(nullptr);
    for (int m = 1; m <= 12; ++m) {
        // Each month gets its own colour, so a wrong month is noticed: May gives 0x050505 here,
        // and the picture background would turn 0x0A0A0A if it were wrongly recoloured.
        colour->SetColor(m, 0x010101u * m);
        picture->SetColor(m, 0x020202u * m);
    }
    picture->SetBgStyle(cobgsPicture);
    // Read now, because Store frees the object.
    const TColor PictureFill = picture->FillColor()->Color();
    Store(doc, 0, {colour, picture});
    doc.SetMonth(5);
    ApplyMonthBackColors(&doc);
    TFace f(doc, 0);
    // The backgrounds come back in the order given to Store, so index 0 is the colour one and
    // index 1 the picture one.
    const auto backs = f.Of<TLOCalendarBackGrnd>();
    ASSERT_EQ(backs.size(), 2u);
    EXPECT_EQ(backs[0]->FillColor()->Color(), 0x050505u);
    EXPECT_EQ(backs[1]->FillColor()->Color(), PictureFill);
}

TEST(CalendarDocument, SheetPreviewDrawsTheFaces) {
    RegisterCalendarOnce();
    TAlmanacScope almanac;
    TDoc doc;
    auto b = MakeBlock(2026, 1);
    b->SetLogBounds({100, 100, 1100, 1100});
    // The low byte of a TColor is red. All four kinds of day get the same fill, so the pixel count
    // does not depend on which days are holidays or weekends.
    b->SetWeekdayBkCol(0x0000FF);
    b->SetHolidayBkCol(0x0000FF);
    b->SetSatdayBkCol(0x0000FF);
    b->SetSundayBkCol(0x0000FF);
    Store(doc, 0, {b.release()});
    TBitmap bmp;
    RenderSheetPreview(&doc, &bmp, 210, 297);
    ASSERT_GT(bmp.Width(), 100);
    ASSERT_LE(bmp.Width(), 210);
    ASSERT_LE(bmp.Height(), 297);
    const QImage img = bmp.ToImage();
    // Somewhere inside the block the cells are red; the corner of the paper stays white.
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) == QColor(255, 0, 0)) ++red;
    // A loose limit, since numbers, names and grid lines cover part of the fill and only pure red
    // pixels are counted.
    EXPECT_GT(red, 100);
    EXPECT_EQ(QColor(img.pixel(img.width() - 1, img.height() - 1)), QColor(Qt::white));
}
