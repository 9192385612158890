#pragma once
// The timetable period and the running vectors of the patterns trains run
// on: one character per day of the period, "1" when the train runs.

#include <string>

namespace sarvello::generator {

struct Period {
    int year = 2010;
    int month = 12;
    int day = 12;
    int days = 364;
};

enum class Pattern {
    Daily,          // every day
    Weekdays,       // Monday to Saturday, not on holidays
    Workdays,       // Monday to Friday, not on holidays
    Holidays,       // Sundays and holidays
    SchoolDays,     // Monday to Saturday outside school breaks and holidays
    Summer,         // every day from mid June to mid September
    FridayHoliday,  // Fridays, Sundays and holidays
};

std::string runningVector(const Period& period, Pattern pattern);

// "YYYY-MM-DDT00:00:00" of the period's day `offset` (0 is its first day).
std::string periodDate(const Period& period, int offset);

// Offset of a date from the period's first day.
int periodOffset(const Period& period, int year, int month, int day);

}  // namespace sarvello::generator
