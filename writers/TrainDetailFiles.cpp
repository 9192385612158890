// LV_DTORA.TXT and LV_DTORA_DERVA.TXT: one detail record per transit of each
// included train; the extended file adds the contract-stretch marker and the
// numbers under which the train arrives and leaves.

#include <string>

#include "writers/CommunicationWriters.h"
#include "writers/RecordFields.h"
#include "writers/WritingFrame.h"

namespace sarvello {

namespace {

// The detail fields without the line end, shared by both files.
constexpr FormatText DETAIL_FIELDS =
    "%04d%06ld%04d%-10s000000          %-40s%-40s%08ld%04d%04d%c%c%c";

// A minute of the day as the number HHMM.
int hhmm(int minute) {
    return minute / 60 * 100 + minute % 60;
}

constexpr int NO_TIME = 9999;

bool hasNoLowerCaseLetter(std::string_view name) {
    return !record_format::hasAsciiLowerCase(name);
}

// The transit's place in its train's list.
struct TransitPlace {
    std::int64_t sequence;  // of the train
    std::size_t index;      // of the transit
    bool first;
    bool last;
};

bool writeDetailFields(RecordOutput& out, const TransitRecord& transit, const TransitPlace& place) {
    return out.record<DETAIL_FIELDS>(COMMUNICATION_CODE, place.sequence, place.index,
                                     transit.stationCode, transit.stationName, "", transit.metres,
                                     place.first ? NO_TIME : hhmm(transit.arrivalMinute),
                                     place.last ? NO_TIME : hhmm(transit.departureMinute),
                                     hasNoLowerCaseLetter(transit.stationName) ? '1' : '0', '0',
                                     transit.stopTypeIsT == 1 ? '1' : '0');
}

// The tail "%7s%6s%6s\n": the marker, then the arriving and the departing
// number as "%d" texts, or "--" at the first and at the last transit. "%6s" of
// a "%d" text is "%6d" of the number, which is how the numbers are written.
bool writeStretchAndNumbers(RecordOutput& out, std::string_view marker, const TransitPlace& place,
                            std::int32_t arriving, std::int32_t departing) {
    if (place.first && place.last) return out.record<"%7s%6s%6s\n">(marker, "--", "--");
    if (place.first) return out.record<"%7s%6s%6d\n">(marker, "--", departing);
    if (place.last) return out.record<"%7s%6d%6s\n">(marker, arriving, "--");
    return out.record<"%7s%6d%6d\n">(marker, arriving, departing);
}

// Walks every transit of every train in list order, one progress unit each,
// and calls line for those of included trains until it returns false.
template <typename Line>
void forEachDetail(const WriterContext& context, RecordOutput& out, Line&& line) {
    std::int64_t sequence = -1;
    for (const auto& trainPointer : context.timetable.trains) {
        const TrainRecord& train = *trainPointer;
        ++sequence;
        const bool included = includesTrain(context, train);
        const std::size_t count = train.transits.size();
        for (std::size_t i = 0; i < count; ++i) {
            out.advance();
            if (!included) continue;
            if (!line(train, train.transits[i], TransitPlace{sequence, i, i == 0, i + 1 == count}))
                return;
        }
    }
}

}  // namespace

int writeTrainDetailFile(const WriterContext& context) {
    return writeCommunicationFile(
        context, "LV_DTORA.TXT", countTransits(context.timetable), [&](RecordOutput& out) {
            forEachDetail(
                context, out,
                [&](const TrainRecord&, const TransitRecord& transit, const TransitPlace& place) {
                    return writeDetailFields(out, transit, place) && out.record<"\n">();
                });
        });
}

int writeExtendedDetailFile(const WriterContext& context) {
    return writeCommunicationFile(
        context, "LV_DTORA_DERVA.TXT", countTransits(context.timetable), [&](RecordOutput& out) {
            std::int32_t number = 0;
            bool onStretch = false;
            forEachDetail(context, out,
                          [&](const TrainRecord& train, const TransitRecord& transit,
                              const TransitPlace& place) {
                              if (place.first) {
                                  number = train.trainNumber;
                                  onStretch = false;
                              }
                              const std::int32_t arriving = number;
                              for (const NumberChangeRecord& change : train.numberChanges) {
                                  if (change.progr != transit.progr) continue;
                                  if (change.newNumber > 0) number = change.newNumber;
                                  break;
                              }
                              const std::int32_t departing = number;

                              if (!onStretch && transit.stationCode == train.contractFromCode &&
                                  transit.departureMinute == train.contractDepartureMinute)
                                  onStretch = true;
                              const std::string_view marker = onStretch ? "Belvana" : "--xxx--";
                              if (!writeDetailFields(out, transit, place) ||
                                  !writeStretchAndNumbers(out, marker, place, arriving, departing))
                                  return false;
                              if (onStretch && transit.stationCode == train.contractToCode &&
                                  transit.arrivalMinute == train.contractArrivalMinute)
                                  onStretch = false;
                              return true;
                          });
        });
}

}  // namespace sarvello
