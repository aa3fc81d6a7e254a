/*
 * Holds the one set of calendar hooks and fills or resets it.
 */
#include "calendar/UCalendarHooks.h"

#include "calendar/UCalIndexList.h"

namespace pemtrix {

TCalendarHooks& CalendarHooks() {
    static TCalendarHooks hooks;
    return hooks;
}

void InstallCalendarHooks(TCalSchedule* Schedule) {
    TCalendarHooks& h = CalendarHooks();
    // The pointer is captured as it is and not owned, so the schedule must outlive this set and
    // the copies taken from it; ClearCalendarHooks resets the set alone.
    h.ScheduleProvider = [Schedule] { return Schedule; };
    h.StampPicture = [](int Code, TPicture* Picture) { LoadStampPictureByCode(Code, Picture); };
    h.MarkPicture = [](int Mark, TPicture* Picture) { LoadScheduleStylePicture(Mark, Picture); };
    h.MonthPicture = [](int PicNum, int Month, TPicture* Picture) {
        LoadPictureNumber(PicNum, Month, Picture);
    };
    h.PictureFont = [](int PicStrNum, const std::string& Char, TPicture* Picture) {
        LoadPictureFontGlyph(PicStrNum, Char, Picture);
    };
}

void ClearCalendarHooks() {
    CalendarHooks() = TCalendarHooks{};
}

} // namespace pemtrix
