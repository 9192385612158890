#pragma once
// Field values that several communication files share.

#include <cstdint>
#include <string_view>

#include "model/Date.h"
#include "model/Timetable.h"
#include "writers/CommunicationWriters.h"
#include "writers/RecordFormat.h"

namespace sarvello {

// The first field of every fixed-width record, "0163".
inline constexpr int COMMUNICATION_CODE = 163;

// The single cadence of the communication, declared in LV_CADEN.TXT.
inline constexpr std::string_view CADENCE_CODE = "UNICA";

// A record date, YYYYMMDD: "%04d%02d%02d" of year, month and day. The records
// write it under "%8s"; being never shorter than 8 characters, it needs no
// padding there, so it is formatted in place of the "%8s".
#define RECORD_DATE "%04d%02d%02d"

// The number of days from start to end, both included; 0 when either is
// invalid or start lies after end.
inline std::int64_t countDays(const Date& start, const Date& end) {
    std::int64_t days = 0;
    walkPeriod(start, end, [&](const Date&, int) { ++days; });
    return days;
}

// A train gets records unless non-passenger trains are ignored and it is one.
inline bool includesTrain(const WriterContext& context, const TrainRecord& train) {
    return context.nonPassengerMode != 1 ||
           context.timetable.isPassengerCategory(train.category) == 1;
}

// Progress units: trains, transits and running days of the whole timetable.
inline std::int64_t countTrains(const Timetable& timetable) {
    return static_cast<std::int64_t>(timetable.trains.size());
}
inline std::int64_t countTransits(const Timetable& timetable) {
    std::int64_t count = 0;
    for (const auto& train : timetable.trains)
        count += static_cast<std::int64_t>(train->transits.size());
    return count;
}
inline std::int64_t countRunningDays(const Timetable& timetable) {
    std::int64_t count = 0;
    for (const auto& train : timetable.trains)
        count += static_cast<std::int64_t>(train->runningDays.size());
    return count;
}

}  // namespace sarvello
