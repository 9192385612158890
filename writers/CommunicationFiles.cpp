// What the file table's progress units count in a Timetable: the days of
// the period, the trains, their transits or their running days.

#include "model/Date.h"
#include "writers/CommunicationWriters.h"
#include "writers/WritingFrame.h"

namespace sarvello {

std::int64_t countProgressUnits(ProgressUnit unit, const Timetable& timetable) {
    std::int64_t count = 0;
    switch (unit) {
        case ProgressUnit::None:
            return NO_PROGRESS;
        case ProgressUnit::PeriodDays:
            walkPeriod(timetable.periodStartDate(), timetable.periodEndDate(),
                       [&](const Date&, int) { ++count; });
            break;
        case ProgressUnit::Trains:
            count = static_cast<std::int64_t>(timetable.trains().size());
            break;
        case ProgressUnit::Transits:
            for (const TrainRecord& train : timetable.trains())
                count += static_cast<std::int64_t>(train.transits.size());
            break;
        case ProgressUnit::RunningDays:
            for (const TrainRecord& train : timetable.trains())
                count += static_cast<std::int64_t>(train.runningDays.size());
            break;
    }
    return count;
}

}  // namespace sarvello
