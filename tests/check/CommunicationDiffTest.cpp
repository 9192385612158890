// The comparison of two communications: folders written by the real writers
// from one small timetable and its variants, compared by the library and by
// sarvello-cli --diff.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Conversion.h"
#include "check/CliRun.h"
#include "check/CommunicationDiff.h"
#include "model/Timetable.h"
#include "writers/WriterTestSupport.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

// One stop of a planned train. Times are what at() gives for hour and minute; metres count from
// the train's first station, which has 0.
struct Stop {
    std::string code, name;
    int arrival, departure, metres;
    char type = 'F';
};

// progr is the place of the stop where the number changes, counted from 1 as write() numbers the
// stops: {2, "17003", 2346} belongs to the second stop, stops[1].
struct NumberChange {
    std::int32_t progr;
    std::string station;
    std::int32_t number;
};

// A train as plain values, so that a variant can change one of them before write() turns the plan
// into records. numberChanges and contractTo may be left out: no change of number, no contract.
struct PlannedTrain {
    TrainSpec header;
    std::vector<Stop> stops;
    std::vector<NumberChange> numberChanges = {};
    std::string contractTo = {};  // the contract stretch from the first station to this one
};

// Makes the header from the two station codes and the days of the month. Year, month, category and
// metres stay as TrainSpec sets them; a test that needs others sets them afterwards. A code other
// than 17001 and 17003 gets the name SAN LORENZO.
TrainSpec headerOf(std::int32_t number, int fromDay, int toDay, std::string origin,
                   std::string destination) {
    TrainSpec s;
    s.number = number;
    s.fromDay = fromDay;
    s.toDay = toDay;
    const auto nameOf = [](const std::string& code) {
        return code == "17001"   ? "PORTO DI LEVANTE"
               : code == "17003" ? "Borgo Nuovo"
                                 : "SAN LORENZO";
    };
    // The names are looked up first, because the moves below leave origin and destination without
    // a dependable value.
    s.originName = nameOf(origin);
    s.destinationName = nameOf(destination);
    s.originCode = std::move(origin);
    s.destinationCode = std::move(destination);
    return s;
}

// Four trains in January 2011, two of them variants of 4001 on other days.
std::vector<PlannedTrain> basePlan() {
    // The variants below reach the trains by position: 0 is 2345, with the number change and the
    // contract, 1 is 3001, 2 and 3 are the two 4001s, on 10 to 14 and 17 to 19 January. Moving a
    // train here changes what they test.
    return {
        {headerOf(2345, 10, 12, "17001", "17010"),
         {{"17001", "PORTO DI LEVANTE", at(6, 40), at(6, 42), 0},
          {"17003", "Borgo Nuovo", at(6, 48), at(6, 49), 4500},
          {"17010", "SAN LORENZO", at(7, 57), at(7, 59), 78500}},
         {{2, "17003", 2346}},
         "17010"},
        {headerOf(3001, 15, 15, "17010", "17001"),
         {{"17010", "SAN LORENZO", at(8, 0), at(8, 1), 0},
          {"17001", "PORTO DI LEVANTE", at(9, 0), at(9, 1), 78500}}},
        {headerOf(4001, 10, 14, "17001", "17010"),
         {{"17001", "PORTO DI LEVANTE", at(10, 0), at(10, 0), 0},
          {"17010", "SAN LORENZO", at(11, 0), at(11, 0), 78500}}},
        {headerOf(4001, 17, 19, "17001", "17010"),
         {{"17001", "PORTO DI LEVANTE", at(12, 0), at(12, 0), 0},
          {"17010", "SAN LORENZO", at(13, 0), at(13, 0), 78500}}},
    };
}

// Writes the plan's communication into folder, as the program does.
void write(const std::vector<PlannedTrain>& plan, const fs::path& folder,
           std::string periodEnd = "20111210") {
    Timetable timetable;
    timetable.setPeriod("20101212", periodEnd);
    for (const PlannedTrain& planned : plan) {
        TrainRecord& train = addTrain(timetable, planned.header);
        for (std::size_t i = 0; i < planned.stops.size(); ++i) {
            const Stop& s = planned.stops[i];
            addTransit(train, static_cast<std::int32_t>(i + 1), s.code, s.name, s.arrival,
                       s.departure, s.metres, s.type);
        }
        for (const NumberChange& change : planned.numberChanges)
            train.addNumberChange(change.progr, change.station, change.number);
        if (!planned.contractTo.empty()) {
            const Stop& from = planned.stops.front();
            const auto to =
                std::find_if(planned.stops.begin(), planned.stops.end(),
                             [&](const Stop& s) { return s.code == planned.contractTo; });
            // From the departure at the first station to the arrival at contractTo, which has to
            // be one of the train's own stops. Its metres are the length, as the first station is
            // at 0. For 2345 to 17010 that is 78500 m, 06:42 to 07:57; to 17003 it is 4500 m,
            // 06:42 to 06:48.
            train.setContract({.metres = to->metres,
                               .departureSeconds = from.departure,
                               .arrivalSeconds = to->arrival,
                               .fromName = from.name,
                               .toName = to->name,
                               .fromCode = from.code,
                               .toCode = to->code});
        }
    }
    timetable.sortTrains();
    RecordingFeedback feedback;
    // An ASSERT may stand only in a function returning void, and leaves just that one: after a
    // failure here the calling test goes on.
    ASSERT_EQ(generateCommunication(timetable, {.folder = folder,
                                                .nonPassengerMode = 0,
                                                .creationDate = CREATION_DATE,
                                                .feedback = feedback}),
              1);
}

// What a comparison found, a train a line: "number origin-destination
// status kinds".
std::vector<std::string> summary(const CommunicationDifference& difference) {
    // Trains and kinds keep the order the comparison gives them, so the expected lists fix that
    // order as well. A new or removed train is expected with no kinds after its status.
    std::vector<std::string> lines;
    for (const TrainDifference& train : difference.trains) {
        std::string line = train.number + " " + train.origin + "-" + train.destination + " " +
                           (train.status == TrainStatus::New       ? "nuovo"
                            : train.status == TrainStatus::Removed ? "soppresso"
                                                                   : "cambiato");
        for (ChangeKind kind : train.kinds) line += std::string(" ") + changeKindName(kind);
        lines.push_back(line);
    }
    return lines;
}

struct Variant {
    const char* name;
    std::function<void(std::vector<PlannedTrain>&)> change;
    std::vector<std::string> expected;
};

// Each variant but the first makes one change, and its line must be the sole one: a kind too many
// fails as much as one missing. The two 4001s share number and route, so erasing the first must be
// told as a train removed, not as days lost by the number.
TEST(CommunicationDiff, EachVariantGivesExactlyItsTrainsAndKinds) {
    const std::vector<Variant> variants = {
        {"the same", [](auto&) {}, {}},
        {"a train removed",
         [](auto& p) { p.erase(p.begin() + 1); },
         {"3001 17010-17001 soppresso"}},
        {"a train added",
         [](auto& p) {
             p.push_back({headerOf(5003, 20, 20, "17003", "17010"),
                          {{"17003", "Borgo Nuovo", at(14, 0), at(14, 0), 0},
                           {"17010", "SAN LORENZO", at(15, 0), at(15, 0), 74000}}});
         },
         {"5003 17003-17010 nuovo"}},
        {"retimed at one station",
         [](auto& p) { p[0].stops[1].departure = at(6, 51); },
         {"2345 17001-17010 cambiato orari"}},
        {"a stop added",
         [](auto& p) {
             // 3001 runs the other way, so Borgo Nuovo lies 78500 - 4500 = 74000 m from its start.
             // The terminus becomes the third stop, and that renumbering must not be told as a
             // change of its own.
             p[1].stops.insert(p[1].stops.begin() + 1,
                               Stop{"17003", "Borgo Nuovo", at(8, 30), at(8, 31), 74000});
         },
         {"3001 17010-17001 cambiato fermate"}},
        {"another stop type",
         [](auto& p) { p[0].stops[1].type = 'T'; },
         {"2345 17001-17010 cambiato fermate"}},
        {"days changed",
         [](auto& p) { p[1].header.toDay = 16; },
         {"3001 17010-17001 cambiato giorni"}},
        {"a category changed",
         [](auto& p) { p[0].header.category = "Diretto"; },
         {"2345 17001-17010 cambiato categoria"}},
        {"the contract stretch shortened",
         [](auto& p) { p[0].contractTo = "17003"; },
         {"2345 17001-17010 cambiato contratto"}},
        {"another new number",
         [](auto& p) { p[0].numberChanges[0].number = 2348; },
         {"2345 17001-17010 cambiato numeri"}},
        {"a longer route",
         [](auto& p) { p[1].header.metres = 80000; },
         {"3001 17010-17001 cambiato distanza"}},
        {"one variant of a number retimed, the other kept",
         [](auto& p) { p[3].stops[1].arrival = at(13, 5); },
         {"4001 17001-17010 cambiato orari"}},
        // Every sequence number moves up by one: no train but the new one is told.
        {"a train added before all the others",
         [](auto& p) {
             p.insert(p.begin(), {headerOf(1001, 10, 10, "17001", "17003"),
                                  {{"17001", "PORTO DI LEVANTE", at(5, 0), at(5, 0), 0},
                                   {"17003", "Borgo Nuovo", at(5, 10), at(5, 10), 4500}}});
         },
         {"1001 17001-17003 nuovo"}},
        {"a variant removed",
         [](auto& p) { p.erase(p.begin() + 2); },
         {"4001 17001-17010 soppresso"}},
    };
    // One base folder serves the whole loop; each variant is written into a folder of its own, so
    // that no file of an earlier one is left in it.
    TempFolder base;
    write(basePlan(), base.path());
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        std::vector<PlannedTrain> plan = basePlan();
        variant.change(plan);
        TempFolder changed;
        write(plan, changed.path());
        EXPECT_EQ(summary(compareCommunications(base.path(), changed.path())), variant.expected);
    }
}

TEST(CommunicationDiff, TheDetailsNameTheStationAndBothValues) {
    TempFolder before, after;
    write(basePlan(), before.path());
    std::vector<PlannedTrain> plan = basePlan();
    plan[0].stops[1].departure = at(6, 51);
    plan[1].header.toDay = 17;  // two more days, the 16th and 17th
    write(plan, after.path());
    const CommunicationDifference d = compareCommunications(before.path(), after.path());
    ASSERT_EQ(d.trains.size(), 2u);
    const TrainDifference& retimed = d.trains[0];
    ASSERT_EQ(retimed.changes.size(), 1u);
    EXPECT_EQ(retimed.changes[0].what, "partenza");
    EXPECT_EQ(retimed.changes[0].stationName, "Borgo Nuovo");
    EXPECT_EQ(retimed.changes[0].before, "06:49");
    EXPECT_EQ(retimed.changes[0].after, "06:51");
    const TrainDifference& longer = d.trains[1];
    EXPECT_EQ(longer.days.added, 2);
    EXPECT_EQ(longer.days.removed, 0);
    EXPECT_EQ(longer.days.firstAdded.size(), 2u);
}

TEST(CommunicationDiff, PeriodsThatDifferCompareOnlyTheDaysTheyShare) {
    TempFolder before, after;
    write(basePlan(), before.path());
    std::vector<PlannedTrain> plan = basePlan();
    plan[1].header.toDay = 16;  // one more day, the last of the shorter period
    // This communication ends on 16 January 2011, the base on 10 December, so the shared days run
    // from the common start to 16 January, that day included.
    write(plan, after.path(), "20110116");
    const CommunicationDifference d = compareCommunications(before.path(), after.path());
    EXPECT_TRUE(d.periodsDiffer);
    ASSERT_TRUE(d.sharedLast.has_value());
    // 19 days to 31 December and 16 more; with both ends counted the shared span is 36 days.
    EXPECT_EQ(*d.sharedLast - *d.sharedFirst, 35);  // 12 December to 16 January
    // The days of 4001 from the 17th on lie outside the shorter period: not
    // compared, so not lost.
    EXPECT_EQ(summary(d), std::vector<std::string>{"3001 17010-17001 cambiato giorni"});
}

// Status 0 is same, 1 different, 2 not compared. The steps share the folders: after is intact
// until one of its files is emptied, so the steps that expect 0 or 1 come before that.
TEST(CommunicationDiffCli, ExitStatusAndReportSaySameDifferentOrNotCompared) {
    TempFolder before, after, reports;
    write(basePlan(), before.path());
    std::vector<PlannedTrain> plan = basePlan();
    plan.erase(plan.begin() + 1);
    plan[0].stops[1].departure = at(6, 51);
    write(plan, after.path());
    const fs::path report = reports / "diff.json";

    const CliRun same = runCli("--diff " + before.path().string() + " " + before.path().string() +
                                   " --report " + report.string(),
                               true);
    EXPECT_EQ(same.status, 0) << same.out;
    nlohmann::json json = nlohmann::json::parse(readBytes(report));
    EXPECT_TRUE(json["uguali"].get<bool>());
    EXPECT_TRUE(json["treni"].empty());

    const CliRun differ = runCli("--diff " + before.path().string() + " " + after.path().string() +
                                     " --report " + report.string(),
                                 true);
    EXPECT_EQ(differ.status, 1) << differ.out;
    EXPECT_NE(differ.out.find("treno 2345 PORTO DI LEVANTE / SAN LORENZO: partenza da Borgo "
                              "Nuovo 06:49 → 06:51"),
              std::string::npos)
        << differ.out;
    // The second run writes to the same path, so a report left from the first, with "uguali" true,
    // would fail here.
    json = nlohmann::json::parse(readBytes(report));
    EXPECT_FALSE(json["uguali"].get<bool>());
    ASSERT_EQ(json["treni"].size(), 2u);
    EXPECT_EQ(json["treni"][0]["numero"], "2345");
    EXPECT_EQ(json["treni"][0]["stato"], "cambiato");
    EXPECT_EQ(json["treni"][0]["cambiamenti"], nlohmann::json::array({"orari"}));
    EXPECT_EQ(json["treni"][1]["numero"], "3001");
    EXPECT_EQ(json["treni"][1]["origine"], "17010");
    EXPECT_EQ(json["treni"][1]["stato"], "soppresso");
    EXPECT_EQ(json["vecchia"]["periodo"], nlohmann::json::array({"2010-12-12", "2011-12-10"}));
    EXPECT_EQ(json["nuova"]["treni"], 3);

    // With --quiet the result is in the exit status; the line of the train is not printed.
    const CliRun quiet =
        runCli("--diff --quiet " + before.path().string() + " " + after.path().string(), true);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out.find("treno 2345"), std::string::npos) << quiet.out;

    // A damaged folder is checked, not compared.
    writeBytes(after / "LV_CADEN.TXT", "");
    const CliRun damaged =
        runCli("--diff " + before.path().string() + " " + after.path().string(), true);
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(damaged.out.find("LV_CADEN.TXT:0:0: file vuoto"), std::string::npos) << damaged.out;

    // Output that cannot be written is trouble, never "different".
    EXPECT_EQ(
        runCli("--diff " + before.path().string() + " " + after.path().string() + " >/dev/full",
               true)
            .status,
        2);
    EXPECT_EQ(runCli("--diff " + before.path().string(), true).status, 2);
    EXPECT_EQ(runCli("--diff " + before.path().string() + " /nonexistent-folder", true).status, 2);
}

// Files of running days long enough to be read in parts: the trains whose
// days changed, wherever they stand in the file, are told, and only they.
TEST(CommunicationDiff, LongFilesOfRunningDaysAreComparedWhole) {
    // From 12 December 2010 to 10 December 2011 is 364 days, so 700 trains make 254800 running
    // days.
    constexpr int TRAINS = 700;  // every day of the period: over 10 MB of records
    // fewerDays lists train positions, each with a comma on both sides, so that a search for
    // ",35," does not hit ",350,". A train in the list loses one day.
    const auto plan = [](std::string_view fewerDays) {
        std::vector<PlannedTrain> trains;
        for (int i = 0; i < TRAINS; ++i) {
            // 12 and 10 are the days on which the period begins and ends; until the lines below
            // put them in December of their years, the range would run backwards.
            TrainSpec header = headerOf(5000 + i, 12, 10, "17001", "17010");
            header.fromYear = 2010, header.fromMonth = 12;
            header.toMonth = 12;
            // Trains 0 and 350 lose the day at index 100, 349 and 699 the one at 149, as 349 % 50
            // and 699 % 50 are both 49.
            if (fewerDays.find("," + std::to_string(i) + ",") != std::string_view::npos)
                header.vector[100 + i % 50] = '0';
            trains.push_back({header,
                              {{"17001", "PORTO DI LEVANTE", at(6, 0), at(6, 0), 0},
                               {"17010", "SAN LORENZO", at(7, 0), at(7, 0), 78500}}});
        }
        return trains;
    };
    TempFolder before, after;
    write(plan(""), before.path());
    // The first and last trains and the two on either side of the middle, 349 and 350, where a
    // split into halves would fall.
    write(plan(",0,349,350,699,"), after.path());
    const auto told = [](int train) {
        return std::to_string(5000 + train) + " 17001-17010 cambiato giorni";
    };
    EXPECT_EQ(summary(compareCommunications(before.path(), after.path())),
              (std::vector<std::string>{told(0), told(349), told(350), told(699)}));
    // The long folder against itself: joining the parts must not make up differences.
    EXPECT_TRUE(compareCommunications(after.path(), after.path()).same());
}

}  // namespace
}  // namespace sarvello::testing
