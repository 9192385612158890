/*
 * Checks the calendar rules a timetable rests on: which dates exist, how they compare and step,
 * how a period given as two texts is walked, and how a string of day flags becomes a list of
 * running days. A flag's position is its day's offset from the start of the period, the same
 * offset walkPeriod hands to its callback. A train's validity only filters those days. The last
 * test holds computeRunningDays against a plain walk that applies these rules one day at a time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/Date.h"
#include "model/Timetable.h"

using sarvello::Date;
using sarvello::RunningDay;
using sarvello::Timetable;

// Years run from 100 to 9999, so 99 and 10000 fail even with a good month and day. The century
// rule shows in 1900, which has no 29 February, and 2000, which has one.
TEST(Date, ValidityTable) {
    struct Case {
        int y, m, d;
        bool valid;
    };
    const Case cases[] = {
        {2011, 1, 31, true},  {2011, 4, 31, false}, {2011, 2, 29, false}, {2012, 2, 29, true},
        {2011, 2, 30, false}, {2011, 1, 0, false},  {2011, 0, 1, false},  {2011, 13, 1, false},
        {1900, 2, 29, false}, {2000, 2, 29, true},  {100, 1, 1, true},    {99, 12, 31, false},
        {9999, 12, 31, true}, {10000, 1, 1, false}, {-1, -1, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Date::fromFields(c.y, c.m, c.d).isValid(), c.valid)
            << c.y << '-' << c.m << '-' << c.d;
}

TEST(Date, ComparisonsAreFalseWithInvalidDates) {
    // A default Date is invalid, and each comparison with it is false, even sameDay with itself.
    // So "not before" does not mean "the same day or after" unless both dates are known to be
    // valid.
    Date a = Date::fromFields(2011, 1, 1), b = Date::fromFields(2011, 1, 2), bad;
    EXPECT_TRUE(a.before(b));
    EXPECT_FALSE(b.before(a));
    EXPECT_TRUE(b.after(a));
    EXPECT_TRUE(a.sameDay(Date::fromFields(2011, 1, 1)));
    EXPECT_FALSE(bad.sameDay(bad));
    EXPECT_FALSE(bad.before(a));
    EXPECT_FALSE(a.after(bad));
}

TEST(Date, NextDayCrossesMonthYearAndLeapDay) {
    // The three fields go into one vector so that a failure prints the whole date.
    auto next = [](int y, int m, int d) {
        Date n = Date::fromFields(y, m, d).nextDay();
        return std::vector<int>{n.year(), n.month(), n.day()};
    };
    EXPECT_EQ(next(2010, 12, 31), (std::vector<int>{2011, 1, 1}));
    EXPECT_EQ(next(2012, 2, 28), (std::vector<int>{2012, 2, 29}));
    EXPECT_EQ(next(2012, 2, 29), (std::vector<int>{2012, 3, 1}));
    EXPECT_EQ(next(2011, 4, 30), (std::vector<int>{2011, 5, 1}));
}

namespace {
// Counts the days walkPeriod visits. The callback also checks that the offsets start at 0 and rise
// by one, since they serve as positions in the running vector.
int periodLength(const char* start, const char* end) {
    Timetable t;
    t.setPeriod(start, end);
    int n = 0;
    sarvello::walkPeriod(t.periodStartDate(), t.periodEndDate(), [&](const Date&, int i) {
        EXPECT_EQ(i, n);
        ++n;
    });
    return n;
}
}  // namespace

TEST(PeriodWalk, Lengths) {
    // Both ends count: 12 December 2010 to 12 December 2011 is 365 days apart, so ending on the
    // 10th gives 363 apart and 364 days visited.
    EXPECT_EQ(periodLength("20101212", "20111210"), 364);
    EXPECT_EQ(periodLength("20110301", "20110301"), 1);
    EXPECT_EQ(periodLength("20110302", "20110301"), 0);
    EXPECT_EQ(periodLength("20120201", "20120301"), 30);  // includes 29 February
    EXPECT_EQ(periodLength("20110431", "20110510"), 0);   // invalid start
    EXPECT_EQ(periodLength("20110401", "2011"), 0);       // invalid end
    EXPECT_EQ(periodLength("", ""), 0);
}

TEST(PeriodAccessors, ReadTextsAsDecimalConversion) {
    Timetable t;
    // The end text is one character short: year 2011, month 12, and a day field with only "1"
    // left, read as 1.
    t.setPeriod("20101212", "2011121");
    EXPECT_EQ(t.periodStartYear(), 2010);
    EXPECT_EQ(t.periodStartMonth(), 12);
    EXPECT_EQ(t.periodStartDay(), 12);
    EXPECT_EQ(t.periodEndDay(), 1);
    // The fields are cut at fixed positions 0, 4 and 6 whatever the characters are, so the leading
    // blank shifts the digits instead of being trimmed first.
    t.setPeriod(" 2010x1-3", "2011");
    EXPECT_EQ(t.periodStartYear(), 201);  // " 201": blank skipped, four characters only
    EXPECT_EQ(t.periodStartMonth(), 0);   // "0x" -> 0
    EXPECT_EQ(t.periodStartDay(), 1);     // "1-3" stops at the dash
    EXPECT_EQ(t.periodEndMonth(), 0);     // absent
    EXPECT_EQ(t.periodEndDay(), 0);
}

TEST(PeriodAccessors, DecimalFieldRules) {
    // The second argument is where the field starts and the third its length, with -1 reading to
    // the end of the text.
    EXPECT_EQ(sarvello::decimalField("  -12ab", 0, -1), -12);
    EXPECT_EQ(sarvello::decimalField("+7", 0, -1), 7);
    EXPECT_EQ(sarvello::decimalField("abc", 0, -1), 0);
    // Too large a number stops at the largest 32-bit int instead of wrapping.
    EXPECT_EQ(sarvello::decimalField("99999999999999", 0, -1), 2147483647);
    // A field starting past the end of the text reads as 0.
    EXPECT_EQ(sarvello::decimalField("12", 5, 2), 0);
}

namespace {
// The validity is passed as day, month, year, first for its start and then for its end.
std::vector<RunningDay> runningDays(const char* start, const char* end, int fd, int fm, int fy,
                                    int td, int tm, int ty, const std::string& vector) {
    Timetable t;
    t.setPeriod(start, end);
    std::vector<sarvello::TrainDay> days;
    sarvello::computeRunningDays(t, fd, fm, fy, td, tm, ty, vector, days);
    return {days.begin(), days.end()};
}
}  // namespace

TEST(RunningDays, WorkedExampleJanuary2011) {
    // 12 to 31 December takes offsets 0 to 19, so 1 January is offset 20 and 31 January offset 50,
    // well within the 364 flags.
    auto days = runningDays("20101212", "20111210", 1, 1, 2011, 31, 1, 2011, std::string(364, '1'));
    ASSERT_EQ(days.size(), 31u);
    EXPECT_EQ(days.front().day, 1);
    EXPECT_EQ(days.front().month, 1);
    EXPECT_EQ(days.front().year, 2011);
    EXPECT_EQ(days.back().day, 31);

    // Thirty flags cover offsets 0 to 29. January begins at 20, so ten days are left, 1 to 10
    // January; days past the end of the vector do not run.
    auto shortVector =
        runningDays("20101212", "20111210", 1, 1, 2011, 31, 1, 2011, std::string(30, '1'));
    ASSERT_EQ(shortVector.size(), 10u);
    EXPECT_EQ(shortVector.back().day, 10);
}

TEST(RunningDays, ValidityAndVectorEdges) {
    const std::string all(400, '1');
    // Validity before the period: days begin at the period start (offset 0).
    auto early = runningDays("20110301", "20110305", 1, 1, 2011, 31, 12, 2011, "10101");
    // The flags at offsets 0, 2 and 4 are set, giving 1, 3 and 5 March.
    ASSERT_EQ(early.size(), 3u);
    EXPECT_EQ(early[0].day, 1);
    EXPECT_EQ(early[1].day, 3);
    EXPECT_EQ(early[2].day, 5);
    // Entirely outside, reversed, invalid.
    EXPECT_TRUE(runningDays("20110301", "20110305", 1, 1, 2010, 31, 12, 2010, all).empty());
    EXPECT_TRUE(runningDays("20110301", "20110305", 4, 3, 2011, 2, 3, 2011, all).empty());
    EXPECT_TRUE(runningDays("20110301", "20110305", 31, 2, 2011, 4, 3, 2011, all).empty());
    EXPECT_TRUE(runningDays("20110301", "20110305", -1, -1, -1, 4, 3, 2011, all).empty());
    // Only '1' counts; the vector is never shifted by the validity.
    auto late = runningDays("20110301", "20110305", 3, 3, 2011, 31, 12, 2011, "1x1Y1");
    // The flags are set for 1, 3 and 5 March, and the validity starting on the 3rd drops the
    // first.
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0].day, 3);
    EXPECT_EQ(late[1].day, 5);
    // Extra characters beyond the period are ignored.
    EXPECT_EQ(runningDays("20110301", "20110305", 1, 3, 2011, 5, 3, 2011, all).size(), 5u);
    // An invalid period gives nobody running days.
    EXPECT_TRUE(runningDays("20110230", "20110305", 1, 3, 2011, 5, 3, 2011, all).empty());
}

// The running days agree with a plain walk of the period, day by day, on
// random periods, validities and vectors (leap years and year ends included).
TEST(RunningDays, AgreeWithTheDayByDayWalk) {
    // The fixed seed makes each run of a build try the same cases. Unsigned arithmetic wraps by
    // definition, and the shift drops the low bits, which repeat soonest in such a generator.
    // next(n) gives 0 to n - 1.
    std::uint32_t seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int round = 0; round < 3000; ++round) {
        char start[40], end[40];
        // Days go up to 31 in every month and the end may precede the start, so impossible and
        // reversed periods come up too; both sides must then give no days.
        std::snprintf(start, sizeof start, "%04d%02d%02d", 1999 + next(4), 1 + next(12),
                      1 + next(31));
        std::snprintf(end, sizeof end, "%04d%02d%02d", 1999 + next(5), 1 + next(12), 1 + next(31));
        // next(32) can give day 0, an invalid start of validity.
        const int fy = 1998 + next(7), fm = 1 + next(12), fd = next(32);
        const int ty = 1998 + next(7), tm = 1 + next(12), td = 1 + next(31);
        // Lengths from 0 to 899 make vectors both shorter and longer than the period.
        std::string vector(static_cast<std::size_t>(next(900)), '0');
        for (char& c : vector) c = "01x1"[next(4)];

        Timetable t;
        t.setPeriod(start, end);
        std::vector<RunningDay> expected;
        const Date from = Date::fromFields(fy, fm, fd), to = Date::fromFields(ty, tm, td);
        // Written as "after or same day" rather than "not before": with an invalid bound each
        // comparison is false, so no day is kept, whereas the negated form would let every day
        // through. The length is checked before the flag is read.
        sarvello::walkPeriod(t.periodStartDate(), t.periodEndDate(), [&](const Date& d, int i) {
            if (static_cast<std::size_t>(i) < vector.size() && vector[i] == '1' &&
                (d.after(from) || d.sameDay(from)) && (d.before(to) || d.sameDay(to)))
                expected.push_back({d.day(), d.month(), d.year()});
        });
        std::vector<sarvello::TrainDay> kept;
        sarvello::computeRunningDays(t, fd, fm, fy, td, tm, ty, vector, kept);
        const std::vector<RunningDay> actual(kept.begin(), kept.end());
        // An assertion, not an expectation, because the loop below indexes both lists by the size
        // of one.
        ASSERT_EQ(actual.size(), expected.size()) << start << ' ' << end;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            ASSERT_EQ(actual[i].day, expected[i].day);
            ASSERT_EQ(actual[i].month, expected[i].month);
            ASSERT_EQ(actual[i].year, expected[i].year);
        }
    }
}
