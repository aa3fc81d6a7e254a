// Fuzz target: a schedule file (anyone's file, read at start-up). Reading creates nothing but
// schedule items, and what was read answers lookups and writes again.
#include "calendar/RegisterCalendar.h"
#include "calendar/UCalSchedule.h"
#include "document/RegisterDocument.h"
#include "platform/streaming/Classes.h"

#include <cstddef>
#include <cstdint>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every class of the program can be named by a file.
    static const bool registered = (RegisterDocument(), RegisterCalendar(), true);
    (void)registered;
    TCalSchedule schedule(nullptr);
    TMemoryStream m;
    m.WriteBuffer(data, int64_t(size));
    m.SetPosition(0);
    try {
        ReadScheduleStream(&schedule, &m);
    } catch (const EScheduleFileError&) {
        if (schedule.ComponentCount() != 0) __builtin_trap(); // a refused file changes nothing
        return 0;
    }
    for (int i = 0; i < schedule.ComponentCount(); ++i)
        if (!dynamic_cast<TCalScheduleItem*>(schedule.Components(i))) __builtin_trap();
    for (int i = 0; i < schedule.ItemCount(); ++i) {
        const TCalScheduleItem* item = schedule.GetItem(i);
        const int found = schedule.IndexOfDate(item->Year(), item->Month(), item->Day());
        if (found < -1 || found > i) __builtin_trap();
    }
    TCalScheduleList near;
    schedule.FindNext(&near, 2003, 5, 10);
    schedule.FindPrevious(&near, 2003, 5, 10);
    TMemoryStream out;
    WriteScheduleStream(&schedule, &out);
    return 0;
}
