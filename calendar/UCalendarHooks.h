// The process-wide hooks through which calendar blocks and headings reach the program's schedule
// and the pictures of the index lists. The program sets them at start-up; every new block and
// heading copies them. A hook that is not set means that nothing is drawn with it.
#pragma once
#include <functional>
#include <string>

namespace pemtrix {

class TCalSchedule;
class TPicture;

using TScheduleProviderHook = std::function<TCalSchedule*()>;
// Fills the picture of a stamp code (genre x 100 + index) or of a schedule mark.
using TStampPictureHook = std::function<void(int Code, TPicture* Picture)>;
using TMarkPictureHook = std::function<void(int Mark, TPicture* Picture)>;
// Fills month picture Month of picture set PicNum.
using TMonthPictureHook = std::function<void(int PicNum, int Month, TPicture* Picture)>;
// Fills the glyph of one character of picture font PicStrNum.
using TPictureFontHook = std::function<void(int PicStrNum, const std::string& Char, TPicture* Picture)>;

struct TCalendarHooks {
    TScheduleProviderHook ScheduleProvider;
    TStampPictureHook StampPicture;
    TMarkPictureHook MarkPicture;
    TMonthPictureHook MonthPicture;
    TPictureFontHook PictureFont;
};
TCalendarHooks& CalendarHooks();

// Points the picture hooks at the index lists and the schedule provider at Schedule (none for
// null).
void InstallCalendarHooks(TCalSchedule* Schedule);
void ClearCalendarHooks();

} // namespace pemtrix
