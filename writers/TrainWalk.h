#pragma once
// The one walk of every per-train file: the trains in list order, each with
// its train sequence number and whether the communication includes it, and
// of each train the units its file counts as progress in the file table (the
// train itself, each of its transits, or each of its running days). Every
// unit is one step of the progress bar, also a unit of a train left out, and
// the writer is handed the units of the included trains. The number is the
// train's place in the list, left-out trains counted, so that the records of
// every file name the same train by the same number.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "model/Timetable.h"
#include "writers/CommunicationWriters.h"
#include "writers/DeclaredFile.h"
#include "writers/WritingFrame.h"

namespace sarvello {

struct WalkedTrain {
    std::int64_t sequence;
    const TrainRecord& train;
    bool included;    // of a passenger category, or non-passenger trains are not ignored
    bool contracted;  // of a passenger category and under a regional contract
};

// A transit with its place among its train's.
struct WalkedTransit {
    const TransitRecord& transit;
    std::size_t index;  // from 0
    bool first;
    bool last;
};

// Writes one record of W's file for the walked train: the train's head (the
// communication code, the train sequence number), then the values of the
// layout's further fields.
template <CommunicationWriter W, typename... Values>
bool writeTrainRecord(RecordOutput& out, const WalkedTrain& train, const Values&... values) {
    static_assert(beginsWith(DECLARED_LAYOUT<W>, TRAIN_RECORD_HEAD),
                  "every record of a train begins with the train's head");
    return writeRecord<W>(out, train.sequence, values...);
}

// Walks the trains for writer W, one progress step per unit of W's file, and
// calls visit for each unit of an included train, until it returns false (a
// record that could not be written): visit(train) for a file counted in
// trains, visit(train, transit) in transits, visit(train, runningDay) in
// running days.
template <CommunicationWriter W, typename Visit>
void walkTrains(const WriterContext& context, RecordOutput& out, Visit&& visit) {
    constexpr ProgressUnit unit = communicationFile(W).progress;
    static_assert(unit == ProgressUnit::Trains || unit == ProgressUnit::Transits ||
                      unit == ProgressUnit::RunningDays,
                  "the file table counts this file's progress in no unit of a train");
    const Timetable& timetable = context.timetable;
    const bool ignoresNonPassenger = context.nonPassengerMode == 1;
    const auto& trains = timetable.trains();
    for (std::size_t n = 0; n < trains.size(); ++n) {
        const TrainRecord& train = trains[n];
        const bool passenger = timetable.isPassengerCategory(train.category) == 1;
        const WalkedTrain walked{static_cast<std::int64_t>(n), train,
                                 passenger || !ignoresNonPassenger,
                                 passenger && train.hasContract == 1};
        if constexpr (unit == ProgressUnit::Trains) {
            static_assert(std::is_invocable_r_v<bool, Visit&, const WalkedTrain&>,
                          "a file counted in trains is visited train by train");
            out.advance();
            if (walked.included && !visit(walked)) return;
        } else if constexpr (unit == ProgressUnit::Transits) {
            static_assert(
                std::is_invocable_r_v<bool, Visit&, const WalkedTrain&, const WalkedTransit&>,
                "a file counted in transits is visited transit by transit");
            const std::size_t count = train.transits.size();
            for (std::size_t i = 0; i < count; ++i) {
                out.advance();
                if (!walked.included) continue;
                if (!visit(walked, WalkedTransit{train.transits[i], i, i == 0, i + 1 == count}))
                    return;
            }
        } else {
            static_assert(
                std::is_invocable_r_v<bool, Visit&, const WalkedTrain&, const RunningDay&>,
                "a file counted in running days is visited day by day");
            for (const RunningDay day : train.runningDays) {
                out.advance();
                if (walked.included && !visit(walked, day)) return;
            }
        }
    }
}

}  // namespace sarvello
