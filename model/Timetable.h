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
#include "model/TrainRecord.h"

namespace sarvello {

struct CategoryEntry {
    std::string categoryText;
};

class Timetable {
  public:
    // The transits' station texts; before trains, so that it outlives them.
    std::unique_ptr<TextPool> texts = std::make_unique<TextPool>();
    std::string periodStart;  // YYYYMMDD
    std::string periodEnd;    // YYYYMMDD
    // Load order. Records are held by pointer so that trainIndex stays valid
    // while trains grows.
    std::vector<std::unique_ptr<TrainRecord>> trains;
    std::int32_t trainCount = 0;
    std::vector<TrainRecord*> trainIndex;  // key order, after sortTrains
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

    TrainRecord& addTrain(const TrainHeaderValues& values);
    void sortTrains();
    // The train with exactly that key, or nullptr (also before sortTrains).
    TrainRecord* findTrain(const TrainKey& key) const;

    void clearPassengerCategories() { passengerCategories.clear(); }
    void addPassengerCategory(std::string_view text) {
        passengerCategories.push_back({std::string(text)});
    }
    int isPassengerCategory(std::string_view text) const;
};

// The decimal value of text[first, first+count) read as atoi reads it (count
// < 0: to the end): leading blanks, a sign, digits up to the first non-digit,
// 0 when there are none.
int decimalField(std::string_view text, std::size_t first, std::ptrdiff_t count);

}  // namespace sarvello
