// LV_PERIOD.TXT: each running day of each included train as a period of one
// day under the single cadence.

#include "writers/CommunicationWriters.h"
#include "writers/RecordFields.h"
#include "writers/WritingFrame.h"

namespace sarvello {

int writePeriodFile(const WriterContext& context) {
    return writeCommunicationFile(
        context, "LV_PERIOD.TXT", countRunningDays(context.timetable), [&](RecordOutput& out) {
            std::int64_t sequence = -1;
            for (const auto& train : context.timetable.trains) {
                ++sequence;
                const bool included = includesTrain(context, *train);
                for (const RunningDay& day : train->runningDays) {
                    out.advance();
                    if (!included) continue;
                    // "%04d%06ld%-10s%8s%8s%c\n" with each "%8s" a record date,
                    // formatted in place (see RECORD_DATE).
                    if (!out.record<"%04d%06ld%-10s" RECORD_DATE RECORD_DATE "%c\n">(
                            COMMUNICATION_CODE, sequence, CADENCE_CODE, day.year, day.month,
                            day.day, day.year, day.month, day.day, '0'))
                        return;
                }
            }
        });
}

}  // namespace sarvello
