/*
 * Checks the records a timetable builds from loaded values: seconds cut to minutes, a train's
 * contract, transits and number changes, and the lookup of trains by key. Trains stay in load
 * order with a sorted index beside them. sortTrains has to run before findTrain can find anything,
 * and adding a train empties the index again.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <vector>

#include "model/Times.h"
#include "model/Timetable.h"

using namespace sarvello;

namespace {
// Builds a train from 22:00 to 00:30 the next day (88200 is 86400 + 1800 seconds). Only the number
// and the two station codes vary, so the key tests can rely on the validity being 2010/12/12 to
// 2011/12/10.
TrainHeaderValues header(int number, std::string_view origin = "A",
                         std::string_view destination = "B") {
    TrainHeaderValues v;
    v.trainNumber = number;
    v.category = "Regionale";
    v.validFromDay = 12, v.validFromMonth = 12, v.validFromYear = 2010;
    v.validToDay = 10, v.validToMonth = 12, v.validToYear = 2011;
    v.runningVector = "111";
    v.originCode = origin;
    v.destinationCode = destination;
    v.metres = 1000;
    v.departureSeconds = 79200;
    v.arrivalSeconds = 88200;
    v.originName = "Origine";
    v.destinationName = "Destino";
    return v;
}
}  // namespace

TEST(Times, TruncateTowardZero) {
    EXPECT_EQ(durationMinutes(0, 5400), 90);
    // -90 / 60 is -1.5, cut toward zero to -1; rounding down would give -2.
    EXPECT_EQ(durationMinutes(90, 0), -1);
    EXPECT_EQ(durationMinutes(79200, 88200), 150);
    // An arrival earlier than the departure gives a negative duration; no day is added to it.
    EXPECT_EQ(durationMinutes(82800, 3600), -1320);
    EXPECT_EQ(minuteOfDay(30900), 515);
    // 88200 seconds are 1470 minutes, less one day of 1440. A negative time is not brought into
    // the day: -90 below stays at -1.
    EXPECT_EQ(minuteOfDay(88200), 30);
    EXPECT_EQ(minuteOfDay(-90), -1);
    // The difference is 4294967295, too large for 32 bits, so it has to be taken in a wider type
    // before dividing by 60.
    EXPECT_EQ(durationMinutes(INT32_MIN, INT32_MAX), 71582788);
}

TEST(TrainRecord, BuiltWithoutContract) {
    Timetable t;
    t.setPeriod("20101212", "20111210");
    TrainRecord& train = t.addTrain(header(2101));
    EXPECT_EQ(train.validFrom, "2010/12/12");
    EXPECT_EQ(train.validTo, "2011/12/10");
    EXPECT_EQ(train.durationMinutes, 150);
    EXPECT_EQ(train.hasContract, 0);
    EXPECT_EQ(train.contractMetres, 0);
    EXPECT_EQ(train.contractDurationMinutes, 0);
    EXPECT_TRUE(train.contractFromName.empty() && train.contractToCode.empty());
    // Absent times are -1 because 0 would mean midnight.
    EXPECT_EQ(train.contractDepartureMinute, -1);
    EXPECT_EQ(train.contractArrivalMinute, -1);
    // The vector "111" flags the first three days of the period, 12 to 14 December 2010, all
    // within the validity.
    EXPECT_EQ(train.runningDays.size(), 3u);
}

TEST(TrainRecord, ContractAndLaterRowWins) {
    Timetable t;
    TrainRecord& train = t.addTrain(header(1));
    // 25200 seconds is 07:00, minute 420, and 30900 is 08:35, minute 515, which makes 95 minutes.
    train.setContract({5000, 25200, 30900, "Da", "A", "X1", "X2"});
    EXPECT_EQ(train.contractDurationMinutes, 95);
    EXPECT_EQ(train.contractDepartureMinute, 420);
    EXPECT_EQ(train.contractArrivalMinute, 515);
    // A second contract replaces the first whole, so its empty name overwrites "Da" instead of
    // leaving it. The arrival, 90000 seconds, is minute 1500 and wraps to 60, while the duration
    // comes from the unwrapped seconds and stays 120.
    train.setContract({7, 82800, 90000, "", "", "", "Y2"});
    EXPECT_EQ(train.hasContract, 1);
    EXPECT_EQ(train.contractMetres, 7);
    EXPECT_EQ(train.contractDurationMinutes, 120);
    EXPECT_EQ(train.contractDepartureMinute, 1380);
    EXPECT_EQ(train.contractArrivalMinute, 60);
    EXPECT_EQ(train.contractFromName, "");
    EXPECT_EQ(train.contractToCode, "Y2");
}

TEST(TrainRecord, TransitStopTypeAndMinutes) {
    Timetable t;
    TrainRecord& train = t.addTrain(header(1));
    // Only a capital T sets the flag; the zero character is an ordinary "no".
    const struct {
        char first;
        int isT;
    } cases[] = {{'T', 1}, {'t', 0}, {'F', 0}, {'\0', 0}};
    for (const auto& c : cases) train.addTransit(1, "S", "Stazione", 88200, 30900, 12, c.first);
    ASSERT_EQ(train.transits.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(train.transits[i].stopTypeIsT, cases[i].isT);
    EXPECT_EQ(train.transits[0].arrivalMinute, 30);
    EXPECT_EQ(train.transits[0].departureMinute, 515);
}

// Transit texts are kept once by the timetable: the caller's buffer can be
// reused at once, and texts taken long before stay intact as the pool grows.
TEST(TrainRecord, TransitTextsOutliveTheCallersBufferAndThePoolsGrowth) {
    Timetable t;
    TrainRecord& train = t.addTrain(header(1));
    std::string code, name;
    // Codes repeat every 5000 rounds, while each name is distinct because it ends in the round's
    // number. This makes the pool grow while older views into it are still held.
    for (int i = 0; i < 20000; ++i) {
        code = "S" + std::to_string(i % 5000);
        name = std::string(static_cast<std::size_t>(i % 300), 'x') + "\xE8" + std::to_string(i);
        train.addTransit(i, code, name, 0, 0, 0, 'F');
    }
    // Overwrites the code buffer at the same length, so a record still pointing into it would now
    // read as "#" characters.
    code.assign(code.size(), '#');
    // These take in the first and last rows and both sides of the point where the codes start
    // over. Row 12345, for one, must hold "S2345" and a name with 45 leading x's.
    for (int i : {0, 1, 4999, 5000, 12345, 19999}) {
        const TransitRecord& r = train.transits[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.stationCode, "S" + std::to_string(i % 5000));
        EXPECT_EQ(r.stationName,
                  std::string(static_cast<std::size_t>(i % 300), 'x') + "\xE8" + std::to_string(i));
    }
    // One copy per distinct text.
    EXPECT_EQ(train.transits[0].stationCode.data(), train.transits[5000].stationCode.data());
    train.addTransit(0, "", "", 0, 0, 0, 'F');
    EXPECT_EQ(train.transits.back().stationName, "");
}

TEST(TrainRecord, NumberChangesKeptAsGiven) {
    Timetable t;
    TrainRecord& train = t.addTrain(header(1));
    // The same position twice, a new number of zero or below, and a position with no transit are
    // all kept, in the order given.
    train.addNumberChange(3, "S3", 0);
    train.addNumberChange(3, "S3", -5);
    train.addNumberChange(99, "S9", 12);
    ASSERT_EQ(train.numberChanges.size(), 3u);
    EXPECT_EQ(train.numberChanges[1].newNumber, -5);
    EXPECT_EQ(train.numberChanges[2].progr, 99);
}

TEST(TrainKeys, Ordering) {
    auto key = [](int n, std::string_view o) {
        return TrainKey{n, o, "D", "2010/01/01", "2010/12/31"};
    };
    // Numbers compare as numbers: as text, "10" would come before "9".
    EXPECT_LT(compareTrainKeys(key(9, "A"), key(10, "A")), 0);
    EXPECT_LT(compareTrainKeys(key(10, "A"), key(100, "A")), 0);
    EXPECT_LT(compareTrainKeys(key(-1, "A"), key(0, "A")), 0);
    // Case is not folded: "B" is byte 0x42 and "a" is 0x61. In the next line a text that begins
    // another comes first.
    EXPECT_LT(compareTrainKeys(key(1, "B"), key(1, "a")), 0);
    EXPECT_LT(compareTrainKeys(key(1, "AB"), key(1, "ABC")), 0);
    // As a signed char 0xE8 would be negative and sort before "z".
    EXPECT_LT(compareTrainKeys(key(1, "z"), key(1, "\xE8")), 0);  // bytes taken unsigned
    EXPECT_EQ(compareTrainKeys(key(1, "AB"), key(1, "AB")), 0);
}

TEST(TrainKeys, SortAndFind) {
    Timetable t;
    EXPECT_EQ(t.findTrain({1, "A", "B", "2010/12/12", "2011/12/10"}), nullptr);  // not sorted yet
    for (int n : {100, 9, 10}) t.addTrain(header(n));
    t.addTrain(header(9, "C", "B"));
    // The index now runs 9 from A, 9 from C, 10, 100, the origin deciding between the two trains
    // numbered 9.
    t.sortTrains();
    ASSERT_EQ(t.trainCount(), 4);
    EXPECT_EQ(t.trainIndex()[0].trainNumber, 9);
    EXPECT_EQ(t.trainIndex()[1].originCode, "C");
    EXPECT_EQ(t.trainIndex()[2].trainNumber, 10);
    EXPECT_EQ(t.trains()[0].trainNumber, 100);  // load order untouched

    TrainRecord* found = t.findTrain({9, "C", "B", "2010/12/12", "2011/12/10"});
    ASSERT_NE(found, nullptr);
    // The result points at the record held by the timetable, here the fourth added, so changes
    // made through it reach the timetable itself.
    EXPECT_EQ(found, &t.trains()[3]);
    EXPECT_TRUE(found->matchesKey({9, "C", "B", "2010/12/12", "2011/12/10"}));
    // One field off in each position: not found.
    EXPECT_EQ(t.findTrain({9, "C", "B", "2010/12/12", "2011/12/11"}), nullptr);
    EXPECT_EQ(t.findTrain({9, "C", "B", "2010/12/13", "2011/12/10"}), nullptr);
    EXPECT_EQ(t.findTrain({9, "C", "b", "2010/12/12", "2011/12/10"}), nullptr);
    EXPECT_EQ(t.findTrain({9, "c", "B", "2010/12/12", "2011/12/10"}), nullptr);
    EXPECT_EQ(t.findTrain({8, "C", "B", "2010/12/12", "2011/12/10"}), nullptr);
    // Beyond every train of its number, and beyond the last train.
    EXPECT_EQ(t.findTrain({9, "D", "B", "2010/12/12", "2011/12/10"}), nullptr);
    // Both keys sort after the last train, the first by one day of validity and the second by its
    // number, so no entry stands at or after them to compare with.
    EXPECT_EQ(t.findTrain({100, "A", "B", "2010/12/12", "2011/12/11"}), nullptr);
    EXPECT_EQ(t.findTrain({101, "A", "B", "2010/12/12", "2011/12/10"}), nullptr);
}

// The index holds every train or none: a train added after sorting leaves
// nothing to be found until the trains are sorted again.
TEST(TrainKeys, ATrainAddedAfterSortingWaitsForTheNextSort) {
    Timetable t;
    t.addTrain(header(10));
    t.sortTrains();
    ASSERT_NE(t.findTrain({10, "A", "B", "2010/12/12", "2011/12/10"}), nullptr);
    t.addTrain(header(5));
    // trainCount counts the index and not the trains held, so it is 0 here although two trains are
    // stored.
    EXPECT_EQ(t.trainCount(), 0);
    EXPECT_EQ(t.findTrain({10, "A", "B", "2010/12/12", "2011/12/10"}), nullptr);
    t.sortTrains();
    EXPECT_EQ(t.trainCount(), 2);
    EXPECT_EQ(t.trainIndex()[0].trainNumber, 5);
    EXPECT_NE(t.findTrain({5, "A", "B", "2010/12/12", "2011/12/10"}), nullptr);
    EXPECT_NE(t.findTrain({10, "A", "B", "2010/12/12", "2011/12/10"}), nullptr);
}

namespace sarvello {
namespace {

// The widths are minimums, not limits: year 10000 keeps its five digits, month 100 its three, and
// a year of -1 prints as "-001" because the sign counts toward the width.
TEST(ValidityText, PrintsAsTheFormatDoesForEveryValue) {
    for (const auto& [year, month, day] : std::vector<std::array<int, 3>>{{2010, 12, 12},
                                                                          {0, 0, 0},
                                                                          {9999, 99, 99},
                                                                          {10000, 1, 1},
                                                                          {-1, -1, -1},
                                                                          {7, 100, 5},
                                                                          {2011, 1, -3},
                                                                          {123456, 12, 31},
                                                                          {1, 2, 3}}) {
        // Three ints of at most 11 characters, two slashes and the closing zero need 36 bytes.
        char expected[48];
        std::snprintf(expected, sizeof expected, "%04d/%02d/%02d", year, month, day);
        EXPECT_EQ(validityText(year, month, day), expected) << year << " " << month << " " << day;
    }
}

}  // namespace
}  // namespace sarvello
