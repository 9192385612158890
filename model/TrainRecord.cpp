/*
 * Turns the values read for a train into its record: validity texts, running days, transits,
 * contract and number changes. The constructor computes the running days at once from the
 * timetable's period, while transits, contract and number changes are added later, with times
 * reduced to minutes. compareTrainKeys gives the one order of keys that the timetable's sorting
 * and searching both rest on.
 */
#include "model/TrainRecord.h"

#include <algorithm>
#include <cstdio>

#include "model/TextPool.h"
#include "model/Times.h"
#include "model/Timetable.h"

namespace sarvello {

// 2024, 3, 5 gives "2024/03/05". The padding makes the order of the texts that of the dates, for
// years of four digits. The fields are not checked as a date: 31 February is written as it is.
std::string validityText(int year, int month, int day) {
    // The usual case by hand: it runs once or twice for every transit loaded.
    if (year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99) {
        const char text[10] = {static_cast<char>('0' + year / 1000),
                               static_cast<char>('0' + year / 100 % 10),
                               static_cast<char>('0' + year / 10 % 10),
                               static_cast<char>('0' + year % 10),
                               '/',
                               static_cast<char>('0' + month / 10),
                               static_cast<char>('0' + month % 10),
                               '/',
                               static_cast<char>('0' + day / 10),
                               static_cast<char>('0' + day % 10)};
        // The array has no terminating zero, so its length is passed.
        return std::string(text, sizeof text);
    }
    // Three ints of at most 11 characters, two slashes and the zero take 36 bytes, so the text is
    // never cut.
    char buffer[48];
    int n = std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", year, month, day);
    return std::string(buffer, static_cast<std::size_t>(n));
}

namespace {

// The month must be from 1 to 12, as it indexes the table. 2000 and 2024 are leap years, 1900 is
// not.
std::int32_t monthLength(std::int32_t month, std::int32_t year) {
    static constexpr std::int32_t DAYS_IN_MONTH[] = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS_IN_MONTH[month - 1];
}

}  // namespace

// The days the period walk would visit that lie inside the validity and whose
// vector character is '1', computed on day numbers rather than day by day.
void computeRunningDays(const Timetable& timetable, int fromDay, int fromMonth, int fromYear,
                        int toDay, int toMonth, int toYear, std::string_view runningVector,
                        std::vector<TrainDay>& days) {
    const Date start = timetable.periodStartDate();
    const Date end = timetable.periodEndDate();
    const Date from = Date::fromFields(fromYear, fromMonth, fromDay);
    const Date to = Date::fromFields(toYear, toMonth, toDay);
    // With an invalid date no day is added, and what days already holds stays.
    if (!start.isValid() || !end.isValid() || !from.isValid() || !to.isValid()) return;
    // Days from the start of the period, which is also the position in the running vector: its
    // first character stands for the first day.
    const auto offset = [&](const Date& d) { return (d.dayNumber() - start.dayNumber()).count(); };
    const long long first = std::max<long long>(0, offset(from));
    // For a period of 31 days from 1 January, a validity from the 10th to the 20th and a vector of
    // 15 characters, first is 9 and last is min(30, 19, 14) = 14: the 10th to the 15th. The size
    // is made signed before the subtraction, so an empty vector gives -1 and no days.
    const long long last = std::min<long long>(
        {offset(end), offset(to), static_cast<long long>(runningVector.size()) - 1});
    if (first > last) return;

    days.reserve(days.size() +
                 static_cast<std::size_t>(std::count(runningVector.begin() + first,
                                                     runningVector.begin() + last + 1, '1')));
    const std::chrono::year_month_day firstDay{start.dayNumber() + std::chrono::days{first}};
    RunningDay d{static_cast<std::int32_t>(static_cast<unsigned>(firstDay.day())),
                 static_cast<std::int32_t>(static_cast<unsigned>(firstDay.month())),
                 static_cast<std::int32_t>(firstDay.year())};
    // Day by day, the month's length looked up when the month changes.
    std::int32_t length = monthLength(d.month, d.year);
    for (long long i = first; i <= last; ++i) {
        if (runningVector[static_cast<std::size_t>(i)] == '1')
            days.push_back({static_cast<std::int8_t>(d.day), static_cast<std::int8_t>(d.month),
                            static_cast<std::int16_t>(d.year)});
        // After 28 February 2023 the day becomes 29, over the length of 28, and the date moves to
        // 1 March; after 31 December the year moves too.
        if (++d.day <= length) continue;
        d.day = 1;
        if (++d.month > 12) {
            d.month = 1;
            ++d.year;
        }
        length = monthLength(d.month, d.year);
    }
}

TrainRecord::TrainRecord(const TrainHeaderValues& v, const Timetable& timetable, TextPool& pool)
    : trainNumber(v.trainNumber),
      category(v.category),
      originCode(v.originCode),
      destinationCode(v.destinationCode),
      validFrom(validityText(v.validFromYear, v.validFromMonth, v.validFromDay)),
      validTo(validityText(v.validToYear, v.validToMonth, v.validToDay)),
      metres(v.metres),
      durationMinutes(sarvello::durationMinutes(v.departureSeconds, v.arrivalSeconds)),
      originName(v.originName),
      destinationName(v.destinationName),
      texts(&pool) {
    // Uses the numeric fields, not the validity texts made above. The period must already be set
    // in the timetable.
    computeRunningDays(timetable, v.validFromDay, v.validFromMonth, v.validFromYear, v.validToDay,
                       v.validToMonth, v.validToYear, v.runningVector, runningDays);
}

bool TrainRecord::matchesKey(const TrainKey& k) const {
    return compareTrainKeys(key(), k) == 0;
}

// The station texts are views into the pool, which must outlive the record. The times lose their
// day: 90000 seconds, 01:00 of the next day, are stored as minute 60. Only 'T' sets the last field
// to 1.
void TrainRecord::addTransit(std::int32_t progr, std::string_view stationCode,
                             std::string_view stationName, std::int32_t arrivalSeconds,
                             std::int32_t departureSeconds, std::int32_t transitMetres,
                             char stopTypeFirstChar) {
    transits.push_back({progr, texts->intern(stationCode), texts->intern(stationName),
                        minuteOfDay(arrivalSeconds), minuteOfDay(departureSeconds), transitMetres,
                        stopTypeFirstChar == 'T' ? 1 : 0});
}

// A second call replaces the first contract.
void TrainRecord::setContract(const ContractValues& c) {
    contractMetres = c.metres;
    // Taken from the full seconds, since the minutes of the day lose midnight: from 86000 to 87000
    // is 16 minutes, though the minutes stored are 1433 and 10.
    contractDurationMinutes = sarvello::durationMinutes(c.departureSeconds, c.arrivalSeconds);
    hasContract = 1;
    contractFromName = c.fromName;
    contractToName = c.toName;
    contractFromCode = c.fromCode;
    contractToCode = c.toCode;
    contractDepartureMinute = minuteOfDay(c.departureSeconds);
    contractArrivalMinute = minuteOfDay(c.arrivalSeconds);
}

void TrainRecord::addNumberChange(std::int32_t progr, std::string_view fromStationCode,
                                  std::int32_t newNumber) {
    // The code is copied to a string of its own, not taken from the pool as the transits' codes
    // are.
    numberChanges.push_back({progr, std::string(fromStationCode), newNumber});
}

// Orders by number, origin, destination, then validity. Only the sign of the result counts. A
// change of this order must hold for sortTrains and findTrain alike, and the number must stay
// first, as both settle it before they compare keys.
int compareTrainKeys(const TrainKey& a, const TrainKey& b) {
    if (a.trainNumber != b.trainNumber) return a.trainNumber < b.trainNumber ? -1 : 1;
    // string_view::compare is char_traits<char>::compare, i.e. memcmp: unsigned bytes.
    if (int c = a.originCode.compare(b.originCode)) return c;
    if (int c = a.destinationCode.compare(b.destinationCode)) return c;
    if (int c = a.validFrom.compare(b.validFrom)) return c;
    return a.validTo.compare(b.validTo);
}

}  // namespace sarvello
