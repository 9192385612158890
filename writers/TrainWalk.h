#pragma once
// The trains as every per-train file walks them: in list order, each with
// its train sequence number and whether the communication includes it. The
// number is the train's place in the list, left-out trains counted, so that
// the records of every file name the same train by the same number.

#include <cstddef>
#include <cstdint>

#include "model/Timetable.h"
#include "writers/CommunicationWriters.h"

namespace sarvello {

struct WalkedTrain {
    std::int64_t sequence;
    const TrainRecord& train;
    bool included;    // of a passenger category, or non-passenger trains are not ignored
    bool contracted;  // of a passenger category and under a regional contract
};

class TrainWalk {
  public:
    explicit TrainWalk(const WriterContext& context)
        : timetable_(context.timetable), ignoresNonPassenger_(context.nonPassengerMode == 1) {}

    class Iterator {
      public:
        WalkedTrain operator*() const {
            const TrainRecord& train = walk_->timetable_.trains()[index_];
            const bool passenger = walk_->timetable_.isPassengerCategory(train.category) == 1;
            return {static_cast<std::int64_t>(index_), train,
                    passenger || !walk_->ignoresNonPassenger_, passenger && train.hasContract == 1};
        }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

      private:
        friend class TrainWalk;
        Iterator(const TrainWalk* walk, std::size_t index) : walk_(walk), index_(index) {}
        const TrainWalk* walk_;
        std::size_t index_;
    };

    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, timetable_.trains().size()}; }

  private:
    const Timetable& timetable_;
    bool ignoresNonPassenger_;
};

}  // namespace sarvello
