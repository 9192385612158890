#pragma once
// Everything one run reads from the database. The queries fill it, the
// parameters dialog sets its passenger categories, the writers only read it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Date.h"
#include "model/TextPool.h"
#include "model/TrainRange.h"
#include "model/TrainRecord.h"

namespace sarvello {

struct CategoryEntry {
    std::string categoryText;
};

class Timetable {
  public:
    std::string periodStart;  // YYYYMMDD
    std::string periodEnd;    // YYYYMMDD
    std::vector<CategoryEntry> presentCategories;
    std::vector<CategoryEntry> passengerCategories;

    void setPeriod(std::string_view start, std::string_view end);
    int periodStartYear() const;
    int periodStartMonth() const;
    int periodStartDay() const;
    int periodEndYear() const;
    int periodEndMonth() const;
    int periodEndDay() const;
    Date periodStartDate() const;
    Date periodEndDate() const;

    // Appends a train (the index is then out of date and dropped until the
    // next sortTrains) and registers its category.
    TrainRecord& addTrain(const TrainHeaderValues& values);
    // Builds the index of the trains in key order.
    void sortTrains();
    // The train with exactly that key, or nullptr (also when not sorted).
    TrainRecord* findTrain(const TrainKey& key);

    // The trains in load order, the order in which the writers walk them.
    TrainRange<std::unique_ptr<TrainRecord>> trains() const { return TrainRange(trains_); }
    // The trains in key order: empty until sortTrains.
    TrainRange<TrainRecord*> trainIndex() const { return TrainRange(trainIndex_); }
    std::int32_t trainCount() const { return static_cast<std::int32_t>(trainIndex_.size()); }

    void clearPassengerCategories() { passengerCategories.clear(); }
    void addPassengerCategory(std::string_view text) {
        passengerCategories.push_back({std::string(text)});
    }
    int isPassengerCategory(std::string_view text) const;

  private:
    // The transits' station texts; before the trains, so that it outlives them.
    std::unique_ptr<TextPool> texts_ = std::make_unique<TextPool>();
    // Held by pointer, so that the index stays valid while the list grows.
    std::vector<std::unique_ptr<TrainRecord>> trains_;
    // The records of trains_ in key order; either all of them or none.
    std::vector<TrainRecord*> trainIndex_;
    std::vector<std::int32_t> indexNumbers_;  // the number of each, side by side
};

// The decimal value of text[first, first+count) read as atoi reads it (count
// < 0: to the end): leading blanks, a sign, digits up to the first non-digit,
// 0 when there are none.
int decimalField(std::string_view text, std::size_t first, std::ptrdiff_t count);

}  // namespace sarvello
