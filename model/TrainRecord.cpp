#include "model/TrainRecord.h"

#include <cstdio>

#include "model/Times.h"
#include "model/Timetable.h"

namespace sarvello {

std::string validityText(int year, int month, int day) {
    char buffer[48];
    int n = std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", year, month, day);
    return std::string(buffer, static_cast<std::size_t>(n));
}

void computeRunningDays(const Timetable& timetable, int fromDay, int fromMonth, int fromYear,
                        int toDay, int toMonth, int toYear, std::string_view runningVector,
                        std::vector<RunningDay>& days) {
    const Date from = Date::fromFields(fromYear, fromMonth, fromDay);
    const Date to = Date::fromFields(toYear, toMonth, toDay);
    if (!from.isValid() || !to.isValid() || runningVector.empty()) return;
    walkPeriod(timetable.periodStartDate(), timetable.periodEndDate(), [&](const Date& d, int i) {
        if (static_cast<std::size_t>(i) >= runningVector.size() || runningVector[i] != '1') return;
        if ((d.after(from) || d.sameDay(from)) && (d.before(to) || d.sameDay(to)))
            days.push_back({d.day(), d.month(), d.year()});
    });
}

TrainRecord::TrainRecord(const TrainHeaderValues& v, const Timetable& timetable)
    : trainNumber(v.trainNumber),
      category(v.category),
      originCode(v.originCode),
      destinationCode(v.destinationCode),
      validFrom(validityText(v.validFromYear, v.validFromMonth, v.validFromDay)),
      validTo(validityText(v.validToYear, v.validToMonth, v.validToDay)),
      metres(v.metres),
      durationMinutes(sarvello::durationMinutes(v.departureSeconds, v.arrivalSeconds)),
      originName(v.originName),
      destinationName(v.destinationName) {
    computeRunningDays(timetable, v.validFromDay, v.validFromMonth, v.validFromYear, v.validToDay,
                       v.validToMonth, v.validToYear, v.runningVector, runningDays);
}

bool TrainRecord::matchesKey(const TrainKey& k) const {
    return compareTrainKeys(key(), k) == 0;
}

void TrainRecord::addTransit(std::int32_t progr, std::string_view stationCode,
                             std::string_view stationName, std::int32_t arrivalSeconds,
                             std::int32_t departureSeconds, std::int32_t transitMetres,
                             char stopTypeFirstChar) {
    transits.push_back({progr, std::string(stationCode), std::string(stationName),
                        minuteOfDay(arrivalSeconds), minuteOfDay(departureSeconds), transitMetres,
                        stopTypeFirstChar == 'T' ? 1 : 0});
}

void TrainRecord::setContract(const ContractValues& c) {
    contractMetres = c.metres;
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
    numberChanges.push_back({progr, std::string(fromStationCode), newNumber});
}

int compareTrainKeys(const TrainKey& a, const TrainKey& b) {
    if (a.trainNumber != b.trainNumber) return a.trainNumber < b.trainNumber ? -1 : 1;
    // string_view::compare is char_traits<char>::compare, i.e. memcmp: unsigned bytes.
    if (int c = a.originCode.compare(b.originCode)) return c;
    if (int c = a.destinationCode.compare(b.destinationCode)) return c;
    if (int c = a.validFrom.compare(b.validFrom)) return c;
    return a.validTo.compare(b.validTo);
}

}  // namespace sarvello
