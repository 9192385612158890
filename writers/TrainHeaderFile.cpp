// LV_HDORA.TXT: one header record per included train.

#include <string>

#include "writers/CommunicationWriters.h"
#include "writers/DeclaredFile.h"
#include "writers/TrainWalk.h"

namespace sarvello {

namespace {

// The one field cut to its width rather than written whole.
constexpr std::size_t CATEGORY_WIDTH = field(TRAIN_HEADER_RECORD, "category").width;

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
    return writeDeclaredFile<writeTrainHeaderFile>(context, [&](RecordOutput& out) {
        ShortText<96> number;
        std::string stations;
        walkTrains<writeTrainHeaderFile>(context, out, [&](const WalkedTrain& t) {
            const TrainRecord& train = t.train;
            formatTrainNumber(number, train);
            stations.clear();
            appendText<"%s / %s">(stations, train.originName, train.destinationName);
            const std::string_view category =
                record_format::cText(train.category).substr(0, CATEGORY_WIDTH);
            return writeTrainRecord<writeTrainHeaderFile>(
                out, t, number.view(), t.contracted ? 1 : 0, train.metres, train.durationMinutes,
                train.contractMetres, train.contractDurationMinutes, category, stations);
        });
    });
}

}  // namespace sarvello
