// LV_DTORA.TXT and LV_DTORA_DERVA.TXT: one detail record per transit of each
// included train; the extended file adds the contract-stretch marker and the
// numbers under which the train arrives and leaves.

#include <string>

#include "writers/CommunicationWriters.h"
#include "writers/DeclaredFile.h"
#include "writers/TrainWalk.h"

namespace sarvello {

namespace {

// A minute of the day as the number HHMM.
int hhmm(int minute) {
    return minute / 60 * 100 + minute % 60;
}

constexpr int NO_TIME = 9999;

bool hasNoLowerCaseLetter(std::string_view name) {
    return !record_format::hasAsciiLowerCase(name);
}

// A detail record of W's file: the fields both files share, then the values
// of its layout's further fields.
template <CommunicationWriter W, typename... More>
bool writeDetail(RecordOutput& out, const WalkedTrain& train, const WalkedTransit& place,
                 const More&... more) {
    const TransitRecord& transit = place.transit;
    return writeTrainRecord<W>(out, train, place.index, transit.stationCode, transit.stationName,
                               transit.metres, place.first ? NO_TIME : hhmm(transit.arrivalMinute),
                               place.last ? NO_TIME : hhmm(transit.departureMinute),
                               hasNoLowerCaseLetter(transit.stationName) ? '1' : '0',
                               transit.stopTypeIsT == 1 ? '1' : '0', more...);
}

// What the extended file follows along a train's transits: the number it
// runs under, changed at the transits its number changes name, and whether
// it is on the stretch its regional contract covers.
class TrainCourse {
  public:
    struct Passage {
        std::int32_t arriving;   // the number before this transit's change
        std::int32_t departing;  // the number after it
        bool onStretch;
    };

    void start(const TrainRecord& train) {
        train_ = &train;
        number_ = train.trainNumber;
        onStretch_ = false;
    }

    Passage pass(const TransitRecord& transit) {
        const TrainRecord& train = *train_;
        const std::int32_t arriving = number_;
        // The first change named for this transit decides; one to 0 or below changes nothing.
        for (const NumberChangeRecord& change : train.numberChanges) {
            if (change.progr != transit.progr) continue;
            if (change.newNumber > 0) number_ = change.newNumber;
            break;
        }
        // The stretch starts where the contract starts, by station and departure
        // minute, and ends after the transit where it ends, by station and arrival.
        if (!onStretch_ && transit.stationCode == train.contractFromCode &&
            transit.departureMinute == train.contractDepartureMinute)
            onStretch_ = true;
        const Passage passage{arriving, number_, onStretch_};
        if (onStretch_ && transit.stationCode == train.contractToCode &&
            transit.arrivalMinute == train.contractArrivalMinute)
            onStretch_ = false;
        return passage;
    }

  private:
    const TrainRecord* train_ = nullptr;
    std::int32_t number_ = 0;
    bool onStretch_ = false;
};

// An extended record: the marker, then the arriving and the departing
// number, or "--" at the first and at the last transit.
bool writeExtendedDetail(RecordOutput& out, const WalkedTrain& train, const WalkedTransit& place,
                         const TrainCourse::Passage& passage) {
    const std::string_view marker = passage.onStretch ? "Belvana" : "--xxx--";
    auto write = [&](const auto& arriving, const auto& departing) {
        return writeDetail<writeExtendedDetailFile>(out, train, place, marker, arriving, departing);
    };
    constexpr std::string_view NONE = "--";
    if (place.first && place.last) return write(NONE, NONE);
    if (place.first) return write(NONE, passage.departing);
    if (place.last) return write(passage.arriving, NONE);
    return write(passage.arriving, passage.departing);
}

}  // namespace

int writeTrainDetailFile(const WriterContext& context) {
    return writeDeclaredFile<writeTrainDetailFile>(context, [&](RecordOutput& out) {
        walkTrains<writeTrainDetailFile>(
            context, out, [&](const WalkedTrain& train, const WalkedTransit& transit) {
                return writeDetail<writeTrainDetailFile>(out, train, transit);
            });
    });
}

int writeExtendedDetailFile(const WriterContext& context) {
    return writeDeclaredFile<writeExtendedDetailFile>(context, [&](RecordOutput& out) {
        TrainCourse course;
        walkTrains<writeExtendedDetailFile>(
            context, out, [&](const WalkedTrain& train, const WalkedTransit& transit) {
                if (transit.first) course.start(train.train);
                return writeExtendedDetail(out, train, transit, course.pass(transit.transit));
            });
    });
}

}  // namespace sarvello
