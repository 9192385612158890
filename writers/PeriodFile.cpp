// LV_PERIOD.TXT: each running day of each included train as a period of one
// day under the single cadence.

#include "writers/CommunicationWriters.h"
#include "writers/RecordFields.h"
#include "writers/WritingFrame.h"

namespace sarvello {

int writePeriodFile(const WriterContext& context) {
    return writeCommunicationFile(
        context, "LV_PERIOD.TXT", countRunningDays(context.timetable), [&](RecordOutput& out) {
            DateText date;
            std::int64_t sequence = -1;
            for (const auto& train : context.timetable.trains) {
                ++sequence;
                const bool included = includesTrain(context, *train);
                for (const RunningDay& day : train->runningDays) {
                    out.advance();
                    if (!included) continue;
                    formatRecordDate(date, day.year, day.month, day.day);
                    if (!out.record<"%04d%06ld%-10s%8s%8s%c\n">(COMMUNICATION_CODE, sequence,
                                                                  CADENCE_CODE, date.view(),
                                                                  date.view(), '0'))
                        return;
                }
            }
        });
}

}  // namespace sarvello
