/*
 * Converts between day numbers and calendar dates, and builds the strings that tell for each day
 * of a period whether a train runs. All of it rests on the day count of jet::daysSinceEpoch:
 * runningVector steps through the period by day number, gets the date from civil and the kind of
 * day from the holiday and school tests, and sets one character. The other two public functions
 * turn an offset from the first day into a date and a date into an offset.
 */
#include "tools/generator/Calendar.h"

#include <cstdio>
#include <set>

#include "tools/jet/Encoding.h"

namespace sarvello::generator {

namespace {

std::int64_t dayNumber(const Period& p) {
    return jet::daysSinceEpoch(p.year, p.month, p.day);
}

// Calendar fields of a day number (inverse of daysSinceEpoch).
void civil(std::int64_t days, int& year, int& month, int& day) {
    // Shifts the count so that years begin on 1 March, which puts the leap day at the end of a
    // year. Day 40524 gives z 734423, era 5, year of era 10 and day of year 286, and so 12
    // December 2010.
    const std::int64_t z = days - 25569 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Counted from March, months 10 and 11 are January and February, which belong to the next
    // calendar year.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Easter Sunday (anonymous Gregorian algorithm).
std::int64_t easter(int year) {
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return jet::daysSinceEpoch(year, month, day);
}

bool holiday(std::int64_t days) {
    int y = 0, m = 0, d = 0;
    civil(days, y, m, d);
    static const std::set<int> fixed = {101, 106, 425, 501, 602, 815, 1101, 1208, 1225, 1226};
    return fixed.count(m * 100 + d) > 0 || days == easter(y) || days == easter(y) + 1;
}

bool schoolBreak(std::int64_t days) {
    int y = 0, m = 0, d = 0;
    civil(days, y, m, d);
    const int md = m * 100 + d;
    const std::int64_t e = easter(y);
    // The winter break crosses the new year, so its two ends are tested separately. Easter 2011 is
    // 24 April, which makes 21 to 26 April a break.
    return md >= 1223 || md <= 106 || (md >= 611 && md <= 914) || (days >= e - 3 && days <= e + 2);
}

}  // namespace

std::string runningVector(const Period& period, Pattern pattern) {
    std::string vector(static_cast<std::size_t>(period.days), '0');
    const std::int64_t first = dayNumber(period);
    for (int i = 0; i < period.days; ++i) {
        const std::int64_t days = first + i;
        const int weekday = static_cast<int>((days + 6) % 7);  // 0 Sunday; day 0 was a Saturday
        const bool festive = weekday == 0 || holiday(days);
        int y = 0, m = 0, d = 0;
        civil(days, y, m, d);
        bool runs = false;
        switch (pattern) {
            case Pattern::Daily:
                runs = true;
                break;
            case Pattern::Weekdays:
                runs = !festive;
                break;
            case Pattern::Workdays:
                runs = !festive && weekday != 6;
                break;
            case Pattern::Holidays:
                runs = festive;
                break;
            case Pattern::SchoolDays:
                runs = !festive && !schoolBreak(days);
                break;
            case Pattern::Summer:
                runs = m * 100 + d >= 612 && m * 100 + d <= 911;
                break;
            case Pattern::FridayHoliday:
                runs = festive || weekday == 5;
                break;
        }
        if (runs) vector[static_cast<std::size_t>(i)] = '1';
    }
    return vector;
}

std::string periodDate(const Period& period, int offset) {
    int y = 0, m = 0, d = 0;
    civil(dayNumber(period) + offset, y, m, d);
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00", y, m, d);
    return text;
}

// The result is negative for a date before the period and is not checked against its length. In
// the default period, 12 June 2011 is 182.
int periodOffset(const Period& period, int year, int month, int day) {
    return static_cast<int>(jet::daysSinceEpoch(year, month, day) - dayNumber(period));
}

}  // namespace sarvello::generator
