#pragma once
// A calendar day with a valid or invalid status. The one representation is a
// std::chrono::sys_days (days since 1970-01-01) plus the flag; a date is valid
// when its year lies in 100..9999 and its month and day name a real day of the
// proleptic Gregorian calendar, so 31 April, 30 February and day 0 are invalid.
// Invalid dates compare false with everything, themselves included.

#include <chrono>
#include <cstdint>

namespace sarvello {

class Date {
  public:
    Date() = default;  // invalid
    static Date fromFields(int year, int month, int day);

    bool isValid() const { return valid_; }
    bool before(const Date& other) const { return valid_ && other.valid_ && days_ < other.days_; }
    bool after(const Date& other) const { return valid_ && other.valid_ && days_ > other.days_; }
    bool sameDay(const Date& other) const { return valid_ && other.valid_ && days_ == other.days_; }
    Date nextDay() const;

    // Days since 1970-01-01 of a valid date.
    std::chrono::sys_days dayNumber() const { return days_; }

    // Calendar fields of a valid date.
    int year() const;
    int month() const;
    int day() const;

  private:
    std::chrono::sys_days days_{};
    bool valid_ = false;
};

// Visits every day from start to end, both included, as visit(date, offset);
// nothing when either is invalid or start lies after end.
template <typename Visit>
void walkPeriod(const Date& start, const Date& end, Visit&& visit) {
    int offset = 0;
    for (Date d = start; d.isValid() && (d.before(end) || d.sameDay(end)); d = d.nextDay())
        visit(d, offset++);
}

// One day on which a train runs.
struct RunningDay {
    std::int32_t day;
    std::int32_t month;
    std::int32_t year;
};

// The same as a Timetable keeps it, by the million in a national one: four
// bytes each. Its dates are those of a period, years 100 to 9999.
struct TrainDay {
    std::int8_t day;
    std::int8_t month;
    std::int16_t year;
    operator RunningDay() const { return {day, month, year}; }
};
static_assert(sizeof(TrainDay) == 4);

}  // namespace sarvello
