// LV_PERIOD.TXT: each running day of each included train as a period of one
// day under the single cadence.

#include "writers/CommunicationWriters.h"
#include "writers/DeclaredFile.h"
#include "writers/TrainWalk.h"

namespace sarvello {

int writePeriodFile(const WriterContext& context) {
    return writeDeclaredFile<writePeriodFile>(context, [&](RecordOutput& out) {
        for (const WalkedTrain& t : TrainWalk(context)) {
            for (const RunningDay& day : t.train.runningDays) {
                out.advance();
                if (!t.included) continue;
                if (!out.record<RECORD_FORMAT<PERIOD_RECORD>>(
                        COMMUNICATION_CODE, t.sequence, CADENCE_CODE, day.year, day.month, day.day,
                        day.year, day.month, day.day))
                    return;
            }
        }
    });
}

}  // namespace sarvello
