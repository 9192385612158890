/*
 * Builds calendar days from separate numbers, steps them forward and splits them again through
 * std::chrono.
 */
#include "model/Date.h"

namespace sarvello {

namespace chr = std::chrono;

Date Date::fromFields(int y, int m, int d) {
    Date date;
    // Tested before the casts: chrono's month and day cannot hold every int, and a bad number
    // could become a good one.
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return date;
    chr::year_month_day ymd{chr::year{y}, chr::month{static_cast<unsigned>(m)},
                            chr::day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) return date;
    date.days_ = chr::sys_days{ymd};
    date.valid_ = true;
    return date;
}

Date Date::nextDay() const {
    Date next = *this;
    if (!valid_) return next;
    next.days_ += chr::days{1};
    // 31 December 9999 is thus followed by an invalid date.
    next.valid_ = chr::year_month_day{next.days_}.year() <= chr::year{9999};
    return next;
}

// An invalid date from fromFields reads as 1970 here.
int Date::year() const {
    return static_cast<int>(chr::year_month_day{days_}.year());
}
int Date::month() const {
    return static_cast<int>(static_cast<unsigned>(chr::year_month_day{days_}.month()));
}
int Date::day() const {
    return static_cast<int>(static_cast<unsigned>(chr::year_month_day{days_}.day()));
}

}  // namespace sarvello
