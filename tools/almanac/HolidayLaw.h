// The public holidays of Japan by the Act on National Holidays and its amendments (with the
// special measures of 2019 to 2021 and the one-off days), and the holiday table text built from
// them. Years after the last amendment follow the present law.
#pragma once

#include <string>
#include <vector>

namespace pemtrix::almanac {

struct AlmanacTables;

enum HolidayIndex {
    hdNone = 0,
    hdNewYear = 1,          // 元日
    hdComingOfAge,          // 成人の日
    hdFoundation,           // 建国記念の日
    hdEmperorBirthday,      // 天皇誕生日
    hdVernalEquinox,        // 春分の日
    hdGreenery,             // みどりの日
    hdShowa,                // 昭和の日
    hdConstitution,         // 憲法記念日
    hdChildren,             // こどもの日
    hdMarine,               // 海の日
    hdMountain,             // 山の日
    hdRespectAged,          // 敬老の日
    hdAutumnalEquinox,      // 秋分の日
    hdHealthSports,         // 体育の日
    hdSports,               // スポーツの日
    hdCulture,              // 文化の日
    hdLabourThanks,         // 勤労感謝の日
    hdSubstitute,           // 振替休日
    hdCitizens,             // 国民の休日
    hdEnthronementCeremony, // 即位礼正殿の儀
    hdRoyalWedding,         // 結婚の儀
    hdEnthronement,         // 即位の日
    hdFuneral,              // 大喪の礼
    hdCount
};

// UTF-8 name of a holiday index (empty for hdNone and out-of-range indexes).
std::string HolidayName(int index);

// The holiday of every day of a span of years, given the equinox days of those years.
class HolidayCalendar {
public:
    // Equinoxes: Julian day numbers of the JST dates, indexed by year - firstYear.
    HolidayCalendar(int firstYear, int lastYear, const std::vector<long>& vernal,
                    const std::vector<long>& autumnal);
    // The holiday index of a date (hdNone for ordinary days); raises std::out_of_range outside the span.
    int Of(int year, int month, int day) const;
    int FirstYear() const { return first_; }
    int LastYear() const { return last_; }

private:
    int first_, last_;
    long firstDay_;
    std::vector<int> days_;
};

// The national holiday (国民の祝日, one-off days included) of a date by the law, before
// substitute and citizens' holidays; the equinox days are given.
int NationalHoliday(int year, int month, int day, long vernalDay, long autumnalDay);

// The holiday table text (UTF-8, CR LF lines) for the years fromYear..toYear.
std::string HolidayTableText(const HolidayCalendar& calendar, int fromYear, int toYear);

} // namespace pemtrix::almanac
