/*
 * Draws label documents as previews, moves their calendars to another year and month, recolours
 * month backgrounds and applies a calendar style to a calendar of another size. The functions that
 * edit a document load a face's objects into a list, change them and save the list back in stored
 * order. For styling, LoadStyleCalendar supplies a calendar from a file, and ApplyCalendarStyle
 * copies such a calendar over the target, puts back the target's own place and date, then scales
 * and shrinks the fonts to the new cells.
 */
#include "calendar/UCalendarStyleApply.h"

#include "calendar/ULOCalendar.h"
#include "calendar/ULOYearMonth.h"
#include "document/UDOFunc.h"
#include "document/UDOInterface.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "document/USimpleText.h"
#include "document/objects/ULOCalObj.h"
#include "framework/UCoordUtil.h"
#include "framework/UScaler.h"
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace pemtrix {

namespace {

// Without paper the count is 0, so the loops over faces do not run and never pass a null Paper to
// the hooks.
int FaceCount(TLabelData* Document) {
    TComponent* Paper = Document->GetPaperInfo();
    return Paper ? std::max(0, PaperHooks().GetFaceCount(Paper)) : 0;
}

// The face's objects, bottom-most first, handed to the caller.
struct TFaceObjects {
    TDOList List;
    // Runs on every exit, exceptions included. An object that must outlive the list has to be
    // taken out of it first, as LoadStyleCalendar does.
    ~TFaceObjects() { List.FreeAll(); }
};

// The second reversal gives the caller its list back in bottom-most-first order.
void StoreFace(TLabelData* Document, int Face, TDOList& List) {
    ReverseDOList(List); // stored top-most first
    Document->SaveLabelObjects(Face, List);
    ReverseDOList(List);
}

} // namespace

// ------------------------------------------------------------------------------- previews

void RenderLabelPreview(TDrawSite* Site, TLabelData* Document) {
    while (Site->ComponentCount() > 0) delete Site->Components(Site->ComponentCount() - 1);
    TComponent* Paper = Document->GetPaperInfo();
    // The paper: the faces' extent with the margin before the first face repeated after the last.
    const int Faces = FaceCount(Document);
    int MinL = 0, MinT = 0, MaxR = 0, MaxB = 0;
    for (int i = 0; i < Faces; ++i) {
        const TRect R = PaperHooks().FaceRectOf(Paper, i);
        // The first face seeds the minimum, because starting from 0 would lose a positive margin.
        // Faces from 50 to 1000 and 1050 to 2000 give MinL 50 and MaxR 2000, so the paper is 2050
        // wide.
        MinL = i == 0 ? R.Left : std::min(MinL, R.Left);
        MinT = i == 0 ? R.Top : std::min(MinT, R.Top);
        MaxR = std::max(MaxR, R.Right);
        MaxB = std::max(MaxB, R.Bottom);
    }
    Site->SetLogSize(std::max(1, MaxR + std::max(0, MinL)), std::max(1, MaxB + std::max(0, MinT)));
    for (int i = 0; i < Faces; ++i) {
        const TRect R = PaperHooks().FaceRectOf(Paper, i);
        // A plain list, not TFaceObjects: the objects pass to Site, which must keep them after
        // this function returns. The loop at the top deletes them at the next rendering.
        TDOList List;
        Document->LoadLabelObjects(i, List, true);
        for (TDrawObject* Object : List.Vector()) {
            Site->InsertComponent(Object);
            // Objects are placed relative to their own face, so each is shifted by the face's
            // origin on the paper.
            if (auto* E = GetDOInterface<IDOEncloseBounds>(Object)) E->MoveBy(R.Left, R.Top);
            Object->SetSelectable(false);
            Object->SetEnabled(false);
            Site->AddDrawObject(Object);
        }
    }
}

void RenderSheetPreview(TLabelData* Document, TBitmap* Bitmap, int MaxW, int MaxH) {
    TDrawSite Site(nullptr);
    Site.SetBorder(false);
    Site.Scaler()->SetUnitDPI(254);
    RenderLabelPreview(&Site, Document);
    Bitmap->SetPixelFormat(pf24bit);
    // FitScale needs a canvas to measure on before the final size is known.
    Bitmap->SetSize(1, 1);
    const int Scale = std::clamp(
        Site.FitScale(Bitmap->Canvas(), {0, 0, std::max(1, MaxW), std::max(1, MaxH)}, true, true), 1, 400);
    // The pixel size is worked out on a copy, which leaves the site's own scaler at its scale.
    TScaler At;
    At.Assign(Site.Scaler());
    At.SetScale(Scale);
    const TPoint Size = At.LogToDevice(Bitmap->Canvas(), TPoint{Site.LogWidth(), Site.LogHeight()});
    // Raising the scale to its minimum of 1 can make the sheet larger than the limits, so the size
    // is clamped again.
    Bitmap->SetSize(std::clamp(Size.X, 1, std::max(1, MaxW)), std::clamp(Size.Y, 1, std::max(1, MaxH)));
    Bitmap->Canvas()->Brush()->SetColor(0xFFFFFF);
    Bitmap->Canvas()->FillRect({0, 0, Bitmap->Width(), Bitmap->Height()});
    Site.DrawTo(Bitmap->Canvas(), TPoint{0, 0}, Scale);
    Bitmap->ReleaseHandle();
}

// ------------------------------------------------------------------------------- year and month

bool IsMainCalendar(TDrawObject* Object, int MonthCount) {
    auto* C = dynamic_cast<TLOCalendar*>(Object);
    if (!C) return false;
    if (TStrings* A = C->Appendix()) {
        // A non-empty MainFlag decides alone, and any value but "1" means no. Only without it does
        // the month origin count: with a MonthCount of 12, origins 0 to 11 are main.
        const std::string Flag = A->Values("MainFlag");
        if (!Flag.empty()) return Flag == "1";
    }
    return C->MonthOrigin() >= 0 && C->MonthOrigin() < MonthCount;
}

void SetCalendarsYearMonth(TLabelData* Document, int Face, int Year, int Month) {
    TFaceObjects F;
    Document->LoadLabelObjects(Face, F.List, false);
    for (TDrawObject* O : F.List.Vector()) {
        if (auto* C = dynamic_cast<TLOCalendar*>(O)) {
            C->SetYear(Year);
            C->SetMonth(Month);
        } else if (auto* H = dynamic_cast<TLOYearMonth*>(O)) {
            H->SetYear(Year);
            H->SetMonth(Month);
        }
    }
    StoreFace(Document, Face, F.List);
}

void SetLabelYearMonth(TLabelData* Document, int Year, int Month, bool RefreshPreviews) {
    const int Faces = FaceCount(Document);
    for (int i = 0; i < Faces; ++i) {
        SetCalendarsYearMonth(Document, i, Year, Month);
        if (RefreshPreviews) Document->MakePreview(i);
    }
    Document->SetYear(Year);
    Document->SetMonth(Month);
}

// The month comes from the document, so SetLabelYearMonth has to run first when the month changes.
// Only faces where a colour really changed are saved.
void ApplyMonthBackColors(TLabelData* Document) {
    const int Month = Document->Month();
    const int Faces = FaceCount(Document);
    for (int i = 0; i < Faces; ++i) {
        TFaceObjects F;
        Document->LoadLabelObjects(i, F.List, false);
        bool Changed = false;
        for (TDrawObject* O : F.List.Vector()) {
            auto* B = dynamic_cast<TLOCalendarBackGrnd*>(O);
            if (!B || B->GetBgStyle() != cobgsColor || !B->FillColor()) continue;
            const TColor C = B->GetColor(Month);
            // clNone means the background has no colour for this month, and the present one stays.
            if (C == clNone || C == B->FillColor()->Color()) continue;
            B->FillColor()->SetColor(C);
            Changed = true;
        }
        if (Changed) StoreFace(Document, i, F.List);
    }
}

// ------------------------------------------------------------------------------- style

int TCalendarFontScale::Scale(int Value) const {
    if (Style <= 0) return Value;
    // Going through double avoids integer overflow and truncation. With Reference 300 and Style
    // 400, a value of 10 gives 7.5 and becomes 8, while 6 gives 4.5 and becomes 4.
    return int(std::nearbyint(double(Value) * Reference / Style)); // half to even
}

void ScaleCalendarFont(TFont* Font, const TCalendarFontScale& Scale) {
    const int Size = Scale.Scale(Font->Size());
    // A small size can round to 0, which is raised to 1.
    Font->SetSize(Size == 0 ? 1 : Size);
}

// Scales the item's font, then shrinks it until one line fits the height of the item's box in
// Cell. Hidden items and boxes without height are only scaled. The result is false when the size
// ends at 2 or less.
bool FitCalendarFont(const TRect& Cell, TCalObj* Item, bool HideWhenTiny, const TCalendarFontScale& Scale) {
    ScaleCalendarFont(Item->Font(), Scale);
    const TRect Box = CalcRatioRect(Cell, Item->RatioRect());
    const int H = RectHeight(Box);
    int Size = Item->Font()->Size();
    if (H > 0 && Item->Visible()) {
        TSimpleText Engine;
        Engine.SetFont(Item->Font());
        Engine.SetVertical(Item->Vertical());
        Engine.SetAlign(Item->Alignment());
        Engine.SetCharSpacing(Item->CharSpacing());
        Engine.SetLineSpacing(Item->LineSpacing());
        TStringList Line;
        // A single digit stands for the item's text, so only the line height is fitted, not the
        // width.
        Line.Add("8");
        Engine.SetText(&Line);
        int T = Engine.GetTextHeight();
        if (H < T) {
            // The search lowers the engine's font one step at a time and stops at size 1 even if
            // the line is still too high.
            while (H < T && Size > 1) {
                --Size;
                Engine.Font()->SetSize(Size);
                T = Engine.GetTextHeight();
            }
            Item->Font()->SetSize(Size);
        }
    }
    // Sets the flag both ways, so an item whose size is 3 or more is shown again even if it was
    // hidden before.
    if (HideWhenTiny) Item->SetUserHide(Size < 3);
    return Size > 2;
}

// Returns false both when nothing was applied, for a null argument or a style without width, and
// when the style was applied but some font ended too small. Target is untouched only in the first
// case.
bool ApplyCalendarStyle(TLOCalendar* Style, TLOCalendar* Target) {
    if (!Style || !Target || Style->Width() <= 0) return false;
    const int Left = Target->Left(), Top = Target->Top(), Height = Target->Height(), Width = Target->Width();
    const int Year = Target->Year(), Month = Target->Month(), Origin = Target->MonthOrigin();
    const TCalendarSplit Split = Target->Split();
    const int ConnectNo = Target->ConnectNo();
    int Reference = Width;
    // A twin half is compared with the style by an adjusted width. A vertical half 800 wide counts
    // as 400, so against a style 400 wide its fonts keep their size; a horizontal half 200 wide
    // also counts as 400.
    if (Split == csTwinHalf) {
        if (Target->Kind() == ckVertical)
            Reference = Width / 2;
        else if (Target->Kind() == ckHorizontal)
            Reference = Width * 2;
    }
    const TCalendarFontScale Scale{Reference, Style->Width()};

    // Assign overwrites the target's place, size, date and split, hence the values saved above.
    // They go back before the fonts are fitted, because the cell rectangles must come from the
    // target's own geometry.
    Target->Assign(Style);
    Target->SetConnectNo(ConnectNo);
    Target->SetSplit(Split);
    Target->SetYear(Year);
    Target->SetMonth(Month);
    Target->SetMonthOrigin(Origin);
    Target->SetLeft(Left);
    Target->SetTop(Top);
    Target->SetHeight(Height);
    Target->SetWidth(Width);
    Target->SetlnWidth(Scale.Scale(Target->lnWidth()));
    Target->SetrBLineWidth(Scale.Scale(Target->rBLineWidth()));

    bool Fits = FitCalendarFont(Target->Kind() == ckCross ? Target->GetFirstWeekCellRect()
                                                          : Target->GetFirstDateCellRect(),
                                Target->WeekObj(), false, Scale);
    const TRect DateCell = Target->GetFirstDateCellRect();
    // The call stands before "&& Fits" so that it still runs after an earlier item failed; the
    // other way round, short-circuiting would leave later fonts unscaled.
    Fits = FitCalendarFont(DateCell, Target->DateObj(), false, Scale) && Fits;
    for (TCalObj* Item : {Target->Holiday(), Target->U6you(), Target->U24setsuki(), Target->Zassetsu(),
                          Target->Getsurei(), Target->Schedule(), Target->Stamp()})
        Fits = FitCalendarFont(DateCell, Item, true, Scale) && Fits;
    return Fits;
}

// Returns the first calendar on face 0, which the caller then owns. Null with Error untouched
// means the file loaded but held no calendar there; on an exception Error receives the message.
TLOCalendar* LoadStyleCalendar(const std::string& FileName, std::string* Error) {
    try {
        TLabelData Doc(nullptr);
        Doc.LoadFromFile(FileName);
        TFaceObjects F;
        Doc.LoadLabelObjects(0, F.List, true);
        for (size_t i = 0; i < F.List.Vector().size(); ++i)
            if (auto* C = dynamic_cast<TLOCalendar*>(F.List.Vector()[i])) {
                // Emptying the slot keeps F's destructor from freeing the calendar being returned.
                F.List.SetItem(int(i), nullptr);
                return C;
            }
    } catch (const std::exception& E) {
        if (Error) *Error = E.what();
    }
    return nullptr;
}

} // namespace pemtrix
