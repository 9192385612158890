// The load driver on real databases: a query without rows is no failure and
// the later queries still run; a failed query ends the load, and the row that
// failed its check is named in the message's details.

#include <gtest/gtest.h>

#include "app/Conversion.h"
#include "db/TimetableDatabase.h"
#include "support/RecordingFeedback.h"

namespace sarvello::testing {
namespace {

// The rows below repeat these two dates beside the train's number, origin and destination;
// together the five tie a transit, contract or number change to its train. The failure details
// show them as 2011/01/01 and 2011/01/31.
const char* FROM = "2011-01-01T00:00:00";
const char* TO = "2011-01-31T00:00:00";

// In the order the queries run. The tests compare the whole list, so a query moved or skipped
// fails them, and a load that stops at the third query has shown the first three.
const std::vector<std::string> ALL_CAPTIONS = {
    "Estrazione date inizio e fine periodo comunicazione", "Estrazione intestazione treni",
    "Estrazione parametri contrattuali treni", "Estrazione cambi numero treno",
    "Estrazione orari transito treni"};

// Two trains, each with two transits; no contract and no number change.
TimetableDatabase trainsWithTransits() {
    TimetableDatabase db;
    db.withBasics();
    db.train(100, "MI", "BG").train(200, "BG", "BS");
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 1, "MI", 0, 25200, 0, "T"});
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 2, "BG", 30900, 30900, 50000, "T"});
    db.row("Transiti", {200, FROM, TO, "BG", "BS", 1, "BG", 0, 40000, 0, "T"});
    db.row("Transiti", {200, FROM, TO, "BG", "BS", 2, "BS", 43000, 43000, 48000, "T"});
    return db;
}

// GoogleTest builds a new fixture for each test, so captions, messages and progress counts start
// from nothing there; within a test they add up over successive loads.
class LoadTimetableTest : public ::testing::Test {
  protected:
    // Writes the database into the test's folder and loads that file into the fixture's timetable.
    // Gives loadTimetable's own result, 1 for a finished load and 0 for one that a query ended.
    int load(const TimetableDatabase& db) {
        return loadTimetable(db.write(folder.path()), timetable, feedback);
    }
    std::size_t transits() const {
        std::size_t n = 0;
        for (const TrainRecord& train : timetable.trains()) n += train.transits.size();
        return n;
    }

    TempFolder folder;
    RecordingFeedback feedback;
    Timetable timetable;
};

TEST_F(LoadTimetableTest, QueriesWithoutRowsDoNotStopTheLaterOnes) {
    // No contract of directorate 'BV' (only another one's) and no number change.
    TimetableDatabase db = trainsWithTransits();
    // The row fits train 100 in all but the directorate, so it is the 'LO' that leaves the
    // contract query without rows.
    db.row("AssociazioniDr", {"LO", 100, FROM, TO, "MI", "BG", 1, 0, 60, "MI", "BG"});
    EXPECT_EQ(load(db), 1);
    EXPECT_EQ(feedback.captions, ALL_CAPTIONS);
    EXPECT_EQ(transits(), 4u);
    EXPECT_TRUE(feedback.messages.empty());
    EXPECT_EQ(feedback.progressBegun, 1);
    EXPECT_EQ(feedback.progressEnded, 1);

    // With a number change but still no contract, both are loaded.
    db.row("CambiNumero", {100, FROM, TO, "MI", "BG", 2, "BG", 1100});
    // A second timetable, and another file name below, keep this load apart from the first. The
    // feedback is shared, which is why its counts are checked before this point.
    Timetable again;
    EXPECT_EQ(loadTimetable(db.write(folder.path(), "again.mdb"), again, feedback), 1);
    ASSERT_FALSE(again.trains().empty());
    EXPECT_EQ(again.trains()[0].numberChanges.size(), 1u);
    EXPECT_EQ(again.trains()[0].transits.size(), 2u);
}

TEST_F(LoadTimetableTest, AnEmptyTimetableLoadsEmpty) {
    EXPECT_EQ(load(TimetableDatabase()), 1);
    EXPECT_EQ(feedback.captions, ALL_CAPTIONS);
    EXPECT_TRUE(timetable.trains().empty());
    EXPECT_TRUE(feedback.messages.empty());
}

// A null where a query needs a value: the failing query is the last one run,
// its message names the field, and its details name the row.
struct FailureCase {
    const char* name;
    std::function<void(TimetableDatabase&)> spoil;
    std::size_t captions;  // queries run
    // Compared as a prefix, since the rest of the query's text follows; details is compared whole.
    std::string messageStart;
    std::string details;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in place of
// the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedQuery : public LoadTimetableTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedQuery, EndsTheLoadAndNamesTheRow) {
    TimetableDatabase db = trainsWithTransits();
    GetParam().spoil(db);
    EXPECT_EQ(load(db), 0);
    ASSERT_EQ(feedback.messages.size(), 1u);
    const ShownMessage& m = feedback.messages[0];
    EXPECT_TRUE(m.text.starts_with(GetParam().messageStart)) << m.text;
    EXPECT_EQ(m.icon, MessageIcon::Error);
    EXPECT_EQ(m.details, GetParam().details);
    EXPECT_EQ(feedback.captions.size(), GetParam().captions);
    EXPECT_EQ(feedback.progressEnded, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Nulls, FailedQuery,
    ::testing::Values(
        FailureCase{"PeriodEnd",
                    [](TimetableDatabase& db) {
                        // Fields are counted from 0, so the second column, ValidoA, is #1. In the
                        // details "vuoto" stands for the null.
                        db.row("orario", {"2012-01-01T00:00:00", nullptr});
                    },
                    1, "Errore campo (#1) Non è una data\n\nSELECT ValidoDa, ValidoA FROM orario",
                    "Riga della tabella orario: ValidoDa 2012/01/01, ValidoA vuoto"},
        FailureCase{"TrainArrival",
                    [](TimetableDatabase& db) { db.train(300, "BS", "MI", 2, nullptr); }, 2,
                    "Errore campo (#9) Non è un LONG\n\nSELECT Treni.Treno",
                    "Riga della tabella Treni: Treno 300, ValidoDa 2011/01/01, ValidoA "
                    "2011/01/31, Origine \"BS\", Destinazione \"MI\""},
        FailureCase{"TrainNumber",
                    [](TimetableDatabase& db) {
                        // The null is in one of the columns that name the row: it is told as
                        // vuoto, and the other four still point to the row.
                        db.row("Treni", {nullptr, FROM, TO, "BS", "MI", 1, 2, 3, 1, 7});
                    },
                    2, "Errore campo (#0) Non è un LONG\n\nSELECT Treni.Treno",
                    "Riga della tabella Treni: Treno vuoto, ValidoDa 2011/01/01, ValidoA "
                    "2011/01/31, Origine \"BS\", Destinazione \"MI\""},
        FailureCase{"ContractMetres",
                    [](TimetableDatabase& db) {
                        // 'BV' here, so that the row gets through the filter that drops an 'LO'
                        // one and its null metres are read.
                        db.row("AssociazioniDr",
                               {"BV", 200, FROM, TO, "BG", "BS", nullptr, 0, 60, "BG", "BS"});
                    },
                    3, "Errore campo (#5) Non è un LONG\n\nSELECT AssociazioniDr.Treno",
                    "Riga della tabella AssociazioniDr: Treno 200, ValidoDa 2011/01/01, ValidoA "
                    "2011/01/31, Origine \"BG\", Destinazione \"BS\""},
        FailureCase{"NumberChangeStation",
                    [](TimetableDatabase& db) {
                        db.row("CambiNumero", {100, FROM, TO, "MI", "BG", 2, nullptr, 1100});
                    },
                    4, "Errore campo (#6) Non è un CHAR\n\nSELECT Treno, ValidoDa",
                    "Riga della tabella CambiNumero: Treno 100, ValidoDa 2011/01/01, ValidoA "
                    "2011/01/31, Origine \"MI\", Destinazione \"BG\", Progr 2"},
        FailureCase{
            "TransitArrival",
            [](TimetableDatabase& db) {
                // Progr 3 sets this row apart from the two good ones of train 200. The null is the
                // eighth value written here but field #8, the ninth, of the query: the number in
                // the message follows the SELECT, not this row.
                db.row("Transiti", {200, FROM, TO, "BG", "BS", 3, "MI", nullptr, 0, 0, "T"});
            },
            5, "Errore campo (#8) Non è un LONG\n\nSELECT Transiti.Treno",
            "Riga della tabella Transiti: Treno 200, ValidoDa 2011/01/01, ValidoA "
            "2011/01/31, Origine \"BG\", Destinazione \"BS\", Progr 3"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sarvello::testing
