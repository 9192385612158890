// The timetable generator: deterministic, the exact schema, and data that
// exercises what the timetable queries select.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "JetTestSupport.h"
#include "tools/generator/TimetableGenerator.h"

namespace {

using nlohmann::json;
using sarvello::generator::nationalTimetable;
using sarvello::generator::passengerCategories;
using sarvello::generator::sampleTimetable;
using sarvello::generator::shuffleRows;

// The timetable is built on the first call and then shared by the tests through this const
// reference, so a test that needs a changed copy has to make its own.
const json& sample() {
    static const json timetable = sampleTimetable();
    return timetable;
}

// The result points into `timetable`, so a temporary must not be passed. The const lookup inserts
// nothing: the table name has to exist already.
const json& rows(const json& timetable, const char* table) {
    return timetable["tables"][table]["rows"];
}

// The first check also ties the default seed to 1, since `sample()` passes none. The unequal pairs
// show that the seed really reaches the data.
TEST(Generator, SameSeedGivesTheSameTimetable) {
    EXPECT_EQ(sampleTimetable(1), sample());
    EXPECT_NE(sampleTimetable(2), sample());
    EXPECT_EQ(nationalTimetable(300, 5), nationalTimetable(300, 5));
    EXPECT_NE(nationalTimetable(300, 5), nationalTimetable(300, 6));
}

// Column names, types and text sizes of every table.
const std::map<std::string, std::string>& schema() {
    // Column order counts here, because the tests below read rows by position: in Transiti, for
    // example, Progr is column 5 and Stazione column 6.
    static const std::map<std::string, std::string> tables = {
        {"orario", "ValidoDa DATETIME, ValidoA DATETIME"},
        {"Treni",
         "Treno LONG, ValidoDa DATETIME, ValidoA DATETIME, Origine TEXT(10), Destinazione "
         "TEXT(10), Metri LONG, OraPartenza LONG, OraArrivo LONG, Classifica TEXT(10), Circola "
         "LONG"},
        {"Classifica", "Classifica TEXT(10), Descrizione TEXT(100)"},
        {"VettoriCircola", "Circola LONG, Vettore MEMO"},
        {"Stazioni", "Stazione TEXT(10), Nome TEXT(60)"},
        {"AssociazioniDr",
         "dr TEXT(5), Treno LONG, ValidoDa DATETIME, ValidoA DATETIME, Origine TEXT(10), "
         "Destinazione TEXT(10), Metri LONG, OraPartenza LONG, OraArrivo LONG, StazioneDa "
         "TEXT(10), StazioneA TEXT(10)"},
        {"CambiNumero",
         "Treno LONG, ValidoDa DATETIME, ValidoA DATETIME, Origine TEXT(10), Destinazione "
         "TEXT(10), Progr LONG, DaStazione TEXT(10), NuovoNumero LONG"},
        {"Transiti",
         "Treno LONG, ValidoDa DATETIME, ValidoA DATETIME, Origine TEXT(10), Destinazione "
         "TEXT(10), Progr LONG, Stazione TEXT(10), OraArrivo LONG, OraPartenza LONG, Metri LONG, "
         "TipoFermata TEXT(10)"},
    };
    return tables;
}

// Turns the JSON columns into the notation of `schema()`: a name Stazione of type TEXT and size 10
// becomes "Stazione TEXT(10)". A column without a size, such as a LONG or a MEMO, gets no
// brackets.
std::map<std::string, std::string> schemaOf(const json& timetable) {
    std::map<std::string, std::string> tables;
    for (const auto& [name, table] : timetable["tables"].items()) {
        std::string text;
        for (const auto& c : table["columns"]) {
            if (!text.empty()) text += ", ";
            text += c["name"].get<std::string>() + " " + c["type"].get<std::string>();
            if (c.contains("size")) text += "(" + std::to_string(c["size"].get<int>()) + ")";
        }
        tables[name] = text;
    }
    return tables;
}

// Comparing whole maps makes a missing table, an additional one, or columns in another order fail
// as well as a wrong type.
TEST(Generator, TablesHaveTheExportsSchema) {
    EXPECT_EQ(schemaOf(sample()), schema());
    EXPECT_EQ(schemaOf(nationalTimetable(50)), schema());
}

using TrainKey = std::tuple<int, std::string, std::string, std::string, std::string>;

// Treno, Origine, Destinazione, ValidoDa, ValidoA of a row whose columns start
// Treno, ValidoDa, ValidoA, Origine, Destinazione at `first`.
TrainKey keyOf(const json& row, std::size_t first = 0) {
    // AssociazioniDr has its dr column in front, so its rows need `first` = 1: Treno is then
    // row[1], the dates row[2] and row[3], the stations row[4] and row[5]. The key puts the
    // stations before the dates.
    return {row[first].get<int>(), row[first + 3], row[first + 4], row[first + 1], row[first + 2]};
}

// Times of one train at one station, in seconds, copied from columns 7 and 8 of Transiti.
struct Passage {
    int arrival;
    int departure;
};

// The steps build on each other: stations, categories and vectors are collected first, then the
// trains are checked against them, then the transits against the trains. Contracts and number
// changes come last, since they are looked up among the transits.
TEST(Generator, SampleIsARegionalTimetableWithItsOddities) {
    const json& t = sample();
    // Both days count, so this period has 364 days, the length each running vector must have
    // below.
    EXPECT_EQ(rows(t, "orario"), json::array({{"2010-12-12T00:00:00", "2011-12-10T00:00:00"}}));
    const auto trainCount = rows(t, "Treni").size();
    EXPECT_GE(trainCount, 200u);
    EXPECT_LE(trainCount, 500u);

    std::set<std::string> stations;
    int accented = 0, mixedCase = 0, capitals = 0;
    for (const auto& s : rows(t, "Stazioni")) {
        stations.insert(s[0]);
        const std::string name = s[1];
        bool lower = false, upper = false;
        for (unsigned char c : name) {
            lower |= c >= 'a' && c <= 'z';
            upper |= c >= 'A' && c <= 'Z';
        }
        // In UTF-8 the letters from À to ÿ start with the byte C3. Such bytes count as neither
        // lower nor upper case above, so "SAN DONÀ DEL PIANO" is both accented and in capitals.
        accented += name.find('\xC3') != std::string::npos;
        mixedCase += lower && upper;
        capitals += upper && !lower;
    }
    EXPECT_GE(stations.size(), 20u);
    EXPECT_LE(stations.size(), 30u);
    EXPECT_GE(accented, 4);
    EXPECT_GE(mixedCase, 5);
    EXPECT_GE(capitals, 5);

    // Categories: some carry passengers, some do not.
    std::map<std::string, std::string> description;
    // Maps the category code to its description. The passenger categories are descriptions too, so
    // trains are later matched by description, not by code.
    for (const auto& c : rows(t, "Classifica")) description[c[0]] = c[1];
    EXPECT_EQ(description.size(), 6u);
    const auto passengers = passengerCategories();
    const std::set<std::string> passengerSet(passengers.begin(), passengers.end());
    EXPECT_EQ(passengerSet.size(), 4u);

    // Running vectors: one character a day; exactly one train lacks its vector.
    std::set<int> vectors;
    for (const auto& v : rows(t, "VettoriCircola")) {
        vectors.insert(v[0].get<int>());
        EXPECT_EQ(v[1].get<std::string>().size(), 364u);
        EXPECT_EQ(v[1].get<std::string>().find_first_not_of("01"), std::string::npos);
    }
    std::map<TrainKey, std::string> trains;  // key -> category description
    int missingVector = 0, pastMidnight = 0;
    for (const auto& train : rows(t, "Treni")) {
        // `emplace` refuses a key it already holds, so this also proves that no two trains share
        // number, route and validity. An unknown category code makes `at` throw, which fails the
        // test.
        EXPECT_TRUE(trains.emplace(keyOf(train), description.at(train[8])).second) << train;
        missingVector += !vectors.count(train[9].get<int>());
        // Times run on after midnight instead of starting again: ten past midnight on the
        // following day is 86400 + 600 = 87000.
        pastMidnight += train[7].get<int>() >= 86400;
        EXPECT_TRUE(stations.count(train[3]) && stations.count(train[4])) << train;
    }
    EXPECT_EQ(missingVector, 1);
    EXPECT_GE(pastMidnight, 3);

    // Transits: in route order, one at a station missing from Stazioni.
    std::map<std::pair<TrainKey, std::string>, Passage> passages;
    std::map<std::pair<TrainKey, int>, std::string> stationAt;
    int unknownStation = 0;
    for (const auto& p : rows(t, "Transiti")) {
        const TrainKey key = keyOf(p);
        // Every transit must carry the full key of a train, validity dates included, not just its
        // number.
        ASSERT_TRUE(trains.count(key)) << p;
        unknownStation += !stations.count(p[6]);
        // The same transits are indexed twice: by station for the contracts, which name the ends
        // of a stretch, and by Progr for the number changes.
        passages[{key, p[6]}] = {p[7].get<int>(), p[8].get<int>()};
        stationAt[{key, p[5].get<int>()}] = p[6];
        EXPECT_LE(p[7].get<int>(), p[8].get<int>()) << p;
        EXPECT_TRUE(p[10] == "F" || p[10] == "T") << p;
    }
    EXPECT_EQ(unknownStation, 1);

    // Contracts: 'BV' on most passenger trains, over stretches their transits
    // cover; other directorates too; one row a day off its train's validity.
    std::set<TrainKey> contracted;
    int otherDirectorate = 0, dayOff = 0;
    for (const auto& c : rows(t, "AssociazioniDr")) {
        const TrainKey key = keyOf(c, 1);
        if (c[0] != "BV") ++otherDirectorate;
        // A row with shifted dates finds no train under its key. It is counted and skipped,
        // because the lookups below need a key that exists.
        if (!trains.count(key)) {
            ++dayOff;
            continue;
        }
        EXPECT_TRUE(passengerSet.count(trains.at(key))) << c;
        const auto from = passages.find({key, c[9]});
        const auto to = passages.find({key, c[10]});
        ASSERT_NE(from, passages.end()) << c;
        ASSERT_NE(to, passages.end()) << c;
        // A contract's times are those of its own stretch: departure from StazioneDa and arrival
        // at StazioneA, not the train's first and last times.
        EXPECT_EQ(c[7].get<int>(), from->second.departure) << c;
        EXPECT_EQ(c[8].get<int>(), to->second.arrival) << c;
        // A set, so that a train with several BV rows counts once in the share below.
        if (c[0] == "BV") contracted.insert(key);
    }
    int passengerTrains = 0;
    for (const auto& [key, category] : trains) passengerTrains += passengerSet.count(category);
    // Whole-number arithmetic: with 101 passenger trains the bound is 808 / 10 = 80, so at least
    // 81 need a contract.
    EXPECT_GT(contracted.size(), passengerTrains * 8u / 10u);
    EXPECT_GE(otherDirectorate, 5);
    EXPECT_EQ(dayOff, 1);

    // Number changes start at one of the train's own transits.
    EXPECT_GE(rows(t, "CambiNumero").size(), 5u);
    for (const auto& n : rows(t, "CambiNumero")) {
        // The row must fit a transit on both counts: its Progr has to exist for that train, and
        // the station found there has to be DaStazione.
        const auto at = stationAt.find({keyOf(n), n[5].get<int>()});
        ASSERT_NE(at, stationAt.end()) << n;
        EXPECT_EQ(at->second, n[6]) << n;
    }
}

// Both copies of the file must list the categories in the generator's order, one to a line. A file
// that cannot be opened reads as no lines and so fails too.
TEST(Generator, PassengerCategoriesFileMatchesTheSample) {
    for (const std::string dir : {GENERATOR_SOURCE_DIR, SARVELLO_SAMPLE_DIR}) {
        std::ifstream in(dir + "/passenger-categories.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_EQ(lines, passengerCategories()) << dir;
    }
}

// The number asked for is a target: 1800 to 2200 trains pass, with an average of 22 to 28 transits
// each.
TEST(Generator, NationalScaleHasAboutTwentyFiveTransitsPerTrain) {
    const json t = nationalTimetable(2000);
    const double trains = static_cast<double>(rows(t, "Treni").size());
    EXPECT_NEAR(trains, 2000, 200);
    EXPECT_NEAR(static_cast<double>(rows(t, "Transiti").size()) / trains, 25, 3);
    EXPECT_EQ(rows(t, "orario")[0][1], "2011-12-10T00:00:00");
    EXPECT_GT(rows(t, "AssociazioniDr").size(), trains / 2);
}

// A shuffled timetable holds the same rows as the ordered one, in an order its
// seed fixes, scattered as an edited database holds them: a train's transits
// seldom stand next to each other.
TEST(Generator, ShuffledStorageOrderKeepsEveryRowAndScattersTrains) {
    const json ordered = nationalTimetable(200);
    const json shuffled = shuffleRows(ordered, 7);
    EXPECT_EQ(shuffleRows(ordered, 7), shuffled);
    EXPECT_NE(shuffleRows(ordered, 8), shuffled);
    for (const auto& [name, table] : ordered["tables"].items()) {
        // Rows are compared as text in multisets, which ignore order but still notice a row lost
        // or stored twice.
        std::multiset<std::string> before, after;
        for (const json& row : table["rows"]) before.insert(row.dump());
        for (const json& row : rows(shuffled, name.c_str())) after.insert(row.dump());
        EXPECT_EQ(after, before) << name;
        EXPECT_EQ(shuffled["tables"][name]["columns"], table["columns"]) << name;
    }
    const json& transits = rows(shuffled, "Transiti");
    // Counts stretches of neighbouring rows with the same train number: 5, 5, 7, 5 makes three.
    // With 25 transits to a train, ordered rows would give about 0.04 runs a row, far below the
    // 0.9 asked for.
    std::size_t runs = 1;
    for (std::size_t i = 1; i < transits.size(); ++i)
        runs += transits[i][0] != transits[i - 1][0] ? 1 : 0;
    EXPECT_GT(static_cast<double>(runs), 0.9 * static_cast<double>(transits.size()));
}

// Reads the database file already built in the sample folder, so that has to exist before the test
// runs. Tables are compared by row count only.
TEST(Generator, BuiltSampleDatabaseHoldsTheSample) {
    const std::filesystem::path file = std::string(SARVELLO_SAMPLE_DIR) + "/orario-belvana.mdb";
    ASSERT_TRUE(std::filesystem::exists(file));
    for (const auto& [name, table] : sample()["tables"].items()) {
        const auto read = jettest::readWithLibmdb(file, name);
        EXPECT_EQ(read.rows.size(), table["rows"].size()) << name;
    }
    const auto stations = jettest::readWithLibmdb(file, "Stazioni");
    // Checks that an accented name survives storage. Index 2 relies on the stations being read
    // back in the order the generator lists them.
    EXPECT_EQ(stations.rows[2][1].text, "SAN DONÀ DEL PIANO");
}

}  // namespace
