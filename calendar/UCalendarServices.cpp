/*
 * Plugs the calendar code into the start-up data module by filling its set of callbacks. The
 * moon-age, almanac and holiday loaders build a table, keep it in one shared owner and publish a
 * raw pointer to it in a global. The remaining callbacks forward to the index-list, schedule and
 * hook functions. RegisterCalendarServices has to run before any of these callbacks is used.
 */
#include "calendar/UCalendarServices.h"

#include "calendar/UCalIndexList.h"
#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarHooks.h"
#include "calendar/UHolidays.h"
#include "calendar/UYearMonthDay.h"
#include "framework/DMain.h"

#include <memory>

namespace pemtrix {

namespace {

struct TTables {
    std::unique_ptr<TYMDCacheData> MoonAge, Almanac;
    std::unique_ptr<THolidays> Holidays;
};

TTables& Tables() {
    static TTables T;
    return T;
}

// A table goes in place only once it has loaded in full.
void LoadDayTable(std::unique_ptr<TYMDCacheData>& Slot, TYMDCacheData*& Global, const std::string& Path) {
    auto Table = std::make_unique<TYMDCacheData>();
    Table->LoadFromFile(Path);
    // This destroys the previous table, so Global dangles until the next line; nothing may read it
    // in between.
    Slot = std::move(Table);
    Global = Slot.get();
}

} // namespace

void RegisterCalendarServices() {
    TCalendarServices& S = DataModuleServices().Calendar;
    S.LoadMoonAgeTable = [](const std::string& Path) { LoadDayTable(Tables().MoonAge, MoonAgeData, Path); };
    S.LoadAlmanacTable = [](const std::string& Path) { LoadDayTable(Tables().Almanac, W6Z24Data, Path); };
    S.LoadHolidayTable = [](const std::string& Path) {
        auto Holidays = std::make_unique<THolidays>();
        Holidays->LoadFromFile(Path);
        Tables().Holidays = std::move(Holidays);
        HolidayData = Tables().Holidays.get();
    };
    S.FreeTables = [] {
        // The globals are cleared before their owner lets go, so none is left pointing at a freed
        // table.
        MoonAgeData = nullptr;
        W6Z24Data = nullptr;
        HolidayData = nullptr;
        Tables() = {};
    };
    S.LoadStampIndex = [](const std::string& Path) { LoadStampIndex(Path); };
    S.LoadScheduleStyleList = [](const std::string& Path) { LoadScheduleStyleList(Path); };
    S.LoadPictureFontList = [](const std::string& Path) { LoadPictureFontList(Path); };
    S.FreeStampIndex = [] { FreeStampIndex(); };
    S.FreeScheduleStyleList = [] { FreeScheduleStyleList(); };
    S.FreePictureFontList = [] { FreePictureFontList(); };
    S.CreateSchedule = [](TComponent* Owner) -> std::unique_ptr<TComponent> {
        return std::make_unique<TCalSchedule>(Owner);
    };
    // The cast is unchecked, here and when saving: Schedule must be a TCalSchedule, such as
    // CreateSchedule returns.
    S.LoadCurrentSchedule = [](TComponent* Schedule) {
        LoadCurrentSchedule(static_cast<TCalSchedule*>(Schedule));
    };
    S.SaveCurrentSchedule = [](TComponent* Schedule) {
        SaveCurrentSchedule(static_cast<TCalSchedule*>(Schedule));
    };
    S.InstallDataCallbacks = [](TComponent* Schedule) {
        // This cast is checked, so a component of another type arrives as null.
        InstallCalendarHooks(dynamic_cast<TCalSchedule*>(Schedule));
    };
    S.RemoveDataCallbacks = [] { ClearCalendarHooks(); };
}

} // namespace pemtrix
