// LV_HDORA.TXT: one header record per included train.

#include <string>

#include "writers/CommunicationWriters.h"
#include "writers/RecordFields.h"
#include "writers/WritingFrame.h"

namespace sarvello {

namespace {

// The train number followed by the first two new numbers it takes, "*"-joined.
std::string_view formatTrainNumber(ShortText<96>& text, const TrainRecord& train) {
    const auto& changes = train.numberChanges;
    const std::int64_t first = changes.size() > 0 ? changes[0].newNumber : -1;
    const std::int64_t second = changes.size() > 1 ? changes[1].newNumber : -1;
    if (first < 0 && second < 0) return text.format<"%05ld">(train.trainNumber);
    if (second < 0) return text.format<"%05ld*%05ld">(train.trainNumber, first);
    return text.format<"%05ld*%05ld*%05ld">(train.trainNumber, first, second);
}

}  // namespace

int writeTrainHeaderFile(const WriterContext& context) {
    const Timetable& timetable = context.timetable;
    return writeCommunicationFile(
        context, "LV_HDORA.TXT", countTrains(timetable), [&](RecordOutput& out) {
            ShortText<96> number;
            std::string stations;
            std::int64_t sequence = -1;
            for (const auto& train : timetable.trains) {
                ++sequence;
                out.advance();
                int contractFlag = 0;
                if (timetable.isPassengerCategory(train->category) == 1)
                    contractFlag = train->hasContract;
                else if (context.nonPassengerMode == 1)
                    continue;
                formatTrainNumber(number, *train);
                stations.clear();
                appendText<"%s / %s">(stations, train->originName, train->destinationName);
                const std::string_view category =
                    record_format::cText(train->category).substr(0, 10);
                if (!out.record<"%04d%06ld%-20s          %04d%04d%08ld%04d%08ld%04d%-10s%c%-20s"
                                "000000%-120s\n">(
                        COMMUNICATION_CODE, sequence, number.view(), contractFlag, 0, train->metres,
                        train->durationMinutes, train->contractMetres,
                        train->contractDurationMinutes, category, ' ', "", stations))
                    return;
            }
        });
}

}  // namespace sarvello
