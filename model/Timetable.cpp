/*
 * Holds the period, the trains and the categories of a run, and finds a train by its key. Trains
 * stay in load order; sortTrains builds two parallel lists beside them, pointers and numbers in
 * key order, which findTrain searches and addTrain empties again. The period is kept as text and
 * cut into its fields at each request.
 */
#include "model/Timetable.h"

#include <algorithm>
#include <climits>

namespace sarvello {

// From "20240315", first 4 and count 2 give 3. A start past the end gives 0.
int decimalField(std::string_view text, std::size_t first, std::ptrdiff_t count) {
    if (first >= text.size()) return 0;
    std::string_view s =
        text.substr(first, count < 0 ? std::string_view::npos : static_cast<std::size_t>(count));
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long value = 0;
    // The value stops at INT_MAX + 1, so a long run of digits cannot overflow, while -2147483648
    // still comes out exact. The clamp below brings the positive case down to INT_MAX.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (s[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void Timetable::setPeriod(std::string_view start, std::string_view end) {
    periodStart = start;
    periodEnd = end;
}

int Timetable::periodStartYear() const {
    return decimalField(periodStart, 0, 4);
}
int Timetable::periodStartMonth() const {
    return decimalField(periodStart, 4, 2);
}
// Reads to the end of the text, not two characters: "20240315 00" still gives 15, as the digits
// end at the blank.
int Timetable::periodStartDay() const {
    return decimalField(periodStart, 6, -1);
}
int Timetable::periodEndYear() const {
    return decimalField(periodEnd, 0, 4);
}
int Timetable::periodEndMonth() const {
    return decimalField(periodEnd, 4, 2);
}
int Timetable::periodEndDay() const {
    return decimalField(periodEnd, 6, -1);
}

Date Timetable::periodStartDate() const {
    return Date::fromFields(periodStartYear(), periodStartMonth(), periodStartDay());
}
Date Timetable::periodEndDate() const {
    return Date::fromFields(periodEndYear(), periodEndMonth(), periodEndDay());
}

// The period must be set before, because the record's constructor works out the running days from
// it. The reference returned stays valid as further trains are added.
TrainRecord& Timetable::addTrain(const TrainHeaderValues& values) {
    trainIndex_.clear();
    indexNumbers_.clear();
    trains_.push_back(std::make_unique<TrainRecord>(values, *this, *texts_));
    TrainRecord& train = *trains_.back();
    // Each category is listed once, in the order of first appearance.
    auto known =
        std::find_if(presentCategories.begin(), presentCategories.end(),
                     [&](const CategoryEntry& e) { return e.categoryText == train.category; });
    if (known == presentCategories.end()) presentCategories.push_back({train.category});
    return train;
}

void Timetable::sortTrains() {
    // Each train with its number beside it: most comparisons end at the
    // numbers, without reaching the trains. The outcomes are those of
    // comparing the keys, and so is the order the sort leaves equal keys in.
    struct Entry {
        std::int32_t number;
        TrainRecord* train;
    };
    std::vector<Entry> entries;
    entries.reserve(trains_.size());
    for (auto& train : trains_) entries.push_back({train->trainNumber, train.get()});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.number != b.number) return a.number < b.number;
        return compareTrainKeys(a.train->key(), b.train->key()) < 0;
    });
    trainIndex_.clear();
    indexNumbers_.clear();
    trainIndex_.reserve(entries.size());
    indexNumbers_.reserve(entries.size());
    for (const Entry& entry : entries) {
        trainIndex_.push_back(entry.train);
        indexNumbers_.push_back(entry.number);
    }
}

// Before sortTrains both lists are empty, and so is the range searched. If several trains have the
// key, the first of them in the index is returned.
TrainRecord* Timetable::findTrain(const TrainKey& key) {
    // The trains of that number first, then the first whose key is not less.
    const auto [from, to] =
        std::equal_range(indexNumbers_.begin(), indexNumbers_.end(), key.trainNumber);
    // A position in indexNumbers_ is the same position in trainIndex_, so the range found among
    // the numbers carries over to the trains.
    const auto first = trainIndex_.begin() + (from - indexNumbers_.begin());
    const auto last = trainIndex_.begin() + (to - indexNumbers_.begin());
    auto it = std::lower_bound(first, last, key, [](const TrainRecord* t, const TrainKey& k) {
        return compareTrainKeys(t->key(), k) < 0;
    });
    return it != last && compareTrainKeys((*it)->key(), key) == 0 ? *it : nullptr;
}

int Timetable::isPassengerCategory(std::string_view text) const {
    for (const auto& entry : passengerCategories)
        if (entry.categoryText == text) return 1;
    return 0;
}

}  // namespace sarvello
