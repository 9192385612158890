#pragma once
// FoglioRiepilogo.TXT's month columns, one per month of the timetable period,
// and its header line, for the writer and for whoever reads the sheet back.

#include <cstdint>
#include <string>
#include <vector>

#include "model/Date.h"
#include "model/Timetable.h"

namespace sarvello {

struct MonthCount {
    int year;
    int month;
    int count;
};

// Every month from the period's start month to its end month, both included,
// and at least the start month; the counts 0.
std::vector<MonthCount> buildMonthList(const Timetable& timetable);

// The month columns' headers, each after a tab: "\tDic10\tGen11...".
std::string monthLabels(const std::vector<MonthCount>& months);

// The texts of the sheet's values, appended to to as the writer writes them.
void appendKilometres(std::string& to, double metres);  // "%1.3lf" of km, a comma for the point
void appendDuration(std::string& to, int minutes);      // "45m", "1h 15m"
void appendTimeOfDay(std::string& to, int minute);      // "6:42"
// PERIODO: the day, or the earliest and the latest joined by " - ".
void appendDaySpan(std::string& to, const RunningDay& earliest, const RunningDay& latest);

// The span of a train without running days: the earliest and the latest
// as the search for them starts.
inline constexpr RunningDay NO_EARLIEST_DAY{99, 99, 9999};
inline constexpr RunningDay NO_LATEST_DAY{0, 0, 0};

// DURATA TOT.: the minutes of one run times the days, as a 32-bit integer,
// wrapping as it always has.
inline std::int32_t totalMinutes(std::int32_t minutes, std::int64_t days) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(minutes) * days);
}

// The header line the writer writes for the timetable's period, without its
// line end.
std::string summarySheetHeader(const Timetable& timetable);

}  // namespace sarvello
