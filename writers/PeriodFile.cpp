// LV_PERIOD.TXT: each running day of each included train as a period of one
// day under the single cadence.

#include "writers/CommunicationWriters.h"
#include "writers/DeclaredFile.h"
#include "writers/TrainWalk.h"

namespace sarvello {

int writePeriodFile(const WriterContext& context) {
    return writeDeclaredFile<writePeriodFile>(context, [&](RecordOutput& out) {
        walkTrains<writePeriodFile>(context, out, [&](const WalkedTrain& t, const RunningDay& day) {
            return writeTrainRecord<writePeriodFile>(out, t, CADENCE_CODE, day.year, day.month,
                                                     day.day, day.year, day.month, day.day);
        });
    });
}

}  // namespace sarvello
