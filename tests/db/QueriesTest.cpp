// The five queries on real databases: what their rows become in the Timetable.

#include <gtest/gtest.h>

#include <stdexcept>

#include "TimetableDatabase.h"
#include "db/DatabaseReader.h"
#include "db/Queries.h"
#include "db/SqlEngine.h"
#include "support/RecordingFeedback.h"

namespace sarvello {
namespace {

using testing::RecordingFeedback;
using testing::TempFolder;
using testing::TimetableDatabase;

// Error messages quote the statement, so it must match to the character. They number its fields
// from zero in SELECT order: Treni.Metri is #7 and Treni.OraArrivo #9.
const std::string TRAIN_SQL =
    "SELECT Treni.Treno, Classifica.Descrizione, Treni.ValidoDa, Treni.ValidoA"
    ", VettoriCircola.Vettore, Treni.Origine, Treni.Destinazione, Treni.Metri"
    ", Treni.OraPartenza, Treni.OraArrivo, stazini.Nome, stazfin.Nome"
    " FROM Treni, Classifica, VettoriCircola, Stazioni AS stazini, Stazioni AS stazfin"
    " WHERE Classifica.Classifica = Treni.Classifica AND VettoriCircola.Circola = Treni.Circola"
    " AND stazini.Stazione = Treni.Origine AND stazfin.Stazione = Treni.Destinazione";
// DaStazione is field #6. Progr comes last in the ORDER BY, so the changes of one train arrive
// together and by rising Progr.
const std::string NUMBER_CHANGE_SQL =
    "SELECT Treno, ValidoDa, ValidoA, Origine, Destinazione, Progr, DaStazione, NuovoNumero"
    " FROM CambiNumero ORDER BY Treno, Origine, Destinazione, ValidoDa, ValidoA, Progr";
// Transiti.OraArrivo is field #8. The ORDER BY brings all the rows of one train together, which is
// what lets the query look each train up once.
const std::string TRANSIT_SQL =
    "SELECT Transiti.Treno, Transiti.ValidoDa, Transiti.ValidoA, Transiti.Origine"
    ", Transiti.Destinazione, Transiti.Progr, Transiti.Stazione, Stazioni.Nome"
    ", Transiti.OraArrivo, Transiti.OraPartenza, Transiti.Metri, Transiti.TipoFermata"
    " FROM Transiti, Stazioni WHERE Stazioni.Stazione = Transiti.Stazione"
    " ORDER BY Transiti.Treno, Transiti.Origine, Transiti.Destinazione, Transiti.ValidoDa"
    ", Transiti.ValidoA, Transiti.Progr";

// The validity dates are part of what ties a contract, number change or transit to its train. Rows
// meant to find a train made by train() use exactly these two.
const char* FROM = "2011-01-01T00:00:00";
const char* TO = "2011-01-31T00:00:00";

// A test describes a database, load() writes it to the folder and runs the real reader on it, and
// the test then looks at timetable and feedback. GoogleTest builds a new fixture for each test, so
// nothing carries over.
class QueriesTest : public ::testing::Test {
  protected:
    // Runs the first `queries` queries in the load order, stopping at a
    // failure as the load driver does; returns the result of the last one run.
    QueryResult load(const TimetableDatabase& db, int queries = 5) {
        // The reader lives only for this call. It fills the fixture's timetable and feedback,
        // which can still be read once the database is closed.
        DatabaseReader reader(feedback);
        // A database that does not open also gives Failed, so the tests that expect Failed check
        // the message as well.
        if (!reader.openDatabase(db.write(folder.path()))) return QueryResult::Failed;
        using Query = QueryResult (DatabaseReader::*)(Timetable&);
        // The order matters: contracts, number changes and transits are attached to trains that
        // loadTrainHeaders must have stored before. The argument `queries` counts from the front,
        // so 2 runs the period and the train headers, and it must not exceed 5.
        const Query all[] = {&DatabaseReader::loadPeriod, &DatabaseReader::loadTrainHeaders,
                             &DatabaseReader::loadContractParameters,
                             &DatabaseReader::loadNumberChanges, &DatabaseReader::loadTransits};
        QueryResult result = QueryResult::Failed;
        // Only Failed ends the loop. NoRows lets the next query run, and it is returned only when
        // it comes from the last query run.
        for (int i = 0; i < queries; ++i)
            if ((result = (reader.*all[i])(timetable)) == QueryResult::Failed) break;
        EXPECT_TRUE(reader.closeDatabase());
        return result;
    }
    // The index is the train's place in trains(), not its number. A train that is not there
    // throws, which fails the test instead of reading past the vector.
    const TrainRecord& train(std::size_t i) const {
        if (i >= timetable.trains().size()) throw std::out_of_range("no such train");
        return timetable.trains()[i];
    }
    std::vector<int> trainNumbers() const {
        std::vector<int> numbers;
        for (const TrainRecord& t : timetable.trains()) numbers.push_back(t.trainNumber);
        return numbers;
    }
    // The count is asserted first, so messages[0] is read only when it exists. A failed ASSERT
    // leaves this helper, not the test that called it.
    void expectOnlyMessage(const std::string& text) {
        ASSERT_EQ(feedback.messages.size(), 1u);
        EXPECT_EQ(feedback.messages[0].text, text);
        EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(feedback.messages[0].caption, MessageCaption::Application);
    }

    TempFolder folder;
    RecordingFeedback feedback;
    Timetable timetable;
};

// Both rows are stored in turn, so the second replaces the first. The time of day is dropped, not
// rounded: 23:59:59 on 10 December still gives 20111210.
TEST_F(QueriesTest, PeriodWorkedExampleAndLastRowWins) {
    TimetableDatabase db;
    db.row("orario", {"2009-01-01T00:00:00", "2009-06-30T00:00:00"});
    db.row("orario", {"2010-12-12T10:30:00", "2011-12-10T23:59:59"});
    EXPECT_EQ(load(db, 1), QueryResult::Loaded);
    EXPECT_EQ(timetable.periodStart, "20101212");
    EXPECT_EQ(timetable.periodEnd, "20111210");
    EXPECT_EQ(feedback.captions,
              std::vector<std::string>{"Estrazione date inizio e fine periodo comunicazione"});
    EXPECT_TRUE(feedback.messages.empty());
}

// The second row has a good start and a null end. Its start must not be stored either, or the
// period would mix two rows: both ends stay those of the first.
TEST_F(QueriesTest, PeriodNullEndStopsAndKeepsEarlierRow) {
    TimetableDatabase db;
    db.row("orario", {"2010-12-12T00:00:00", "2011-12-10T00:00:00"});
    db.row("orario", {"2012-01-01T00:00:00", nullptr});
    EXPECT_EQ(load(db, 1), QueryResult::Failed);
    expectOnlyMessage(
        "Errore campo (#1) Non è una data\n\nSELECT ValidoDa, ValidoA FROM orario\n\n");
    EXPECT_EQ(timetable.periodStart, "20101212");
    EXPECT_EQ(timetable.periodEnd, "20111210");
}

TEST_F(QueriesTest, TrainHeadersWorkedExample) {
    TimetableDatabase db;
    db.withBasics();
    db.train(100, "MI", "BG", 1).train(200, "BG", "BS", 2).train(300, "BS", "MI", 1);
    EXPECT_EQ(load(db, 2), QueryResult::Loaded);
    ASSERT_EQ(trainNumbers(), (std::vector<int>{100, 200, 300}));
    // Three trains but two entries: train 300 has the category of train 100 again and adds none.
    // Entries stand in the order in which the categories first appear.
    ASSERT_EQ(timetable.presentCategories.size(), 2u);
    EXPECT_EQ(timetable.presentCategories[0].categoryText, "Regionale");
    EXPECT_EQ(timetable.presentCategories[1].categoryText, "Diretto");
    const TrainRecord& t = train(0);
    EXPECT_EQ(t.category, "Regionale");
    EXPECT_EQ(t.validFrom, "2011/01/01");
    EXPECT_EQ(t.validTo, "2011/01/31");
    EXPECT_EQ(t.originCode, "MI");
    EXPECT_EQ(t.originName, "Milano");
    EXPECT_EQ(t.destinationName, "Bergamo");
    EXPECT_EQ(t.metres, 50000);
    EXPECT_EQ(t.durationMinutes, 95);
    // One entry for each day from 1 to 31 January, both included.
    EXPECT_EQ(t.runningDays.size(), 31u);
    EXPECT_EQ(timetable.trainCount(), 3);  // sorted at the end
    EXPECT_TRUE(feedback.messages.empty());
}

// The query stops at train 200, so train 100 stays and train 300 is never stored.
TEST_F(QueriesTest, TrainWithNullArrivalStopsTheQueryUnsorted) {
    TimetableDatabase db;
    db.withBasics();
    db.train(100, "MI", "BG").train(200, "BG", "BS", 1, nullptr).train(300, "BS", "MI");
    EXPECT_EQ(load(db, 2), QueryResult::Failed);
    expectOnlyMessage("Errore campo (#9) Non è un LONG\n\n" + TRAIN_SQL + "\n\n");
    EXPECT_EQ(trainNumbers(), std::vector<int>{100});
    // trains() already holds one record, but trainCount() is still 0, because it is set only when
    // the query reaches its end. The two agree only after a full load.
    EXPECT_EQ(timetable.trainCount(), 0);
}

TEST_F(QueriesTest, SixteenBitMetriIsNotALong) {
    TimetableDatabase db;
    db.withBasics();
    // Column 5 of the table is Metri, which the statement selects as field 7, hence the #7 in the
    // message.
    db.table("Treni")["columns"][5]["type"] = "INT";
    db.train(100, "MI", "BG");
    // The 50000 metres that train() puts in would not fit a signed 16-bit column, 5000 does. The
    // value is then good and only the column's type is refused.
    db.table("Treni")["rows"][0][5] = 5000;
    EXPECT_EQ(load(db, 2), QueryResult::Failed);
    expectOnlyMessage("Errore campo (#7) Non è un LONG\n\n" + TRAIN_SQL + "\n\n");
}

// A train missing one of its joined rows simply does not come out of the query: no message, and
// the result is still Loaded.
TEST_F(QueriesTest, JoinsDropTrainsWithoutTheirRowsAndIgnoreCase) {
    TimetableDatabase db;
    db.withBasics();
    db.train(100, "MI", "BG");
    db.row("Treni", {101, FROM, TO, "MI", "BG", 1, 0, 60, 1, 99});  // no running vector 99
    db.row("Treni", {102, FROM, TO, "MI", "XX", 1, 0, 60, 1, 7});   // no station XX
    db.row("Treni", {103, FROM, TO, "mi", "bg", 1, 0, 60, 1, 7});   // codes in lower case
    EXPECT_EQ(load(db, 2), QueryResult::Loaded);
    EXPECT_EQ(trainNumbers(), (std::vector<int>{100, 103}));
    // The engine joined ignoring case; the record keeps the codes as stored.
    EXPECT_EQ(train(1).originCode, "mi");
    EXPECT_EQ(train(1).originName, "Milano");
}

// Train 10 matches both rows of category 1 and so becomes two records, one for each description.
// The order is that of the stored rows, 30, 10, 20, and trains() keeps it after the load has
// ended.
TEST_F(QueriesTest, TrainsComeInStorageOrderOncePerJoinedMatch) {
    TimetableDatabase db;
    db.withBasics();
    db.row("Classifica", {3, "Espresso"});
    db.row("Classifica", {1, "Regionale veloce"});  // a second row for category 1
    db.train(30, "MI", "BG", 3).train(10, "MI", "BG", 1).train(20, "MI", "BG", 2);
    EXPECT_EQ(load(db, 2), QueryResult::Loaded);
    ASSERT_EQ(trainNumbers(), (std::vector<int>{30, 10, 10, 20}));
    EXPECT_EQ(train(1).category, "Regionale");
    EXPECT_EQ(train(2).category, "Regionale veloce");
    ASSERT_EQ(timetable.presentCategories.size(), 4u);
    EXPECT_EQ(timetable.presentCategories[0].categoryText, "Espresso");
}

TEST_F(QueriesTest, DeletedTrainsAreGoneAndMovedOnesKeepTheirPlace) {
    TimetableDatabase db;
    db.withBasics();
    db.train(1, "MI", "BG").train(2, "MI", "BG").train(3, "MI", "BG").train(4, "MI", "BG");
    // Both lists hold row positions counted from zero, not train numbers: 1 deletes train 2, while
    // 0 and 2 move trains 1 and 3.
    db.table("Treni")["deleted"] = {1};
    db.table("Treni")["overflow"] = {0, 2};
    EXPECT_EQ(load(db, 2), QueryResult::Loaded);
    EXPECT_EQ(trainNumbers(), (std::vector<int>{1, 3, 4}));
}

TEST_F(QueriesTest, TextsAreWindows1252AndCutToTheirBuffers) {
    TimetableDatabase db;
    db.withBasics();
    // The station, and the category below, must exist in their tables, or the join would drop the
    // train before its texts could be checked.
    db.row("Stazioni", {"CT", "Città € 日本"});
    // For the long running vector the test asks only that the load succeeds without a message.
    db.table("VettoriCircola")["rows"][0][1] = std::string(1500, '1');
    db.row("Classifica", {4, std::string(200, 'c')});
    db.train(100, "MI", "CT", 4);
    EXPECT_EQ(load(db, 2), QueryResult::Loaded);
    // Windows-1252 has à as E0 and the euro sign as 80. The two Japanese characters have no place
    // in it and become one question mark each.
    EXPECT_EQ(train(0).destinationName, "Citt\xE0 \x80 ??");
    // Of 200 characters 127 remain. The cut is silent: no failure and no message.
    EXPECT_EQ(train(0).category, std::string(127, 'c'));
    EXPECT_TRUE(feedback.messages.empty());
}

// Two trains with no contract, change or transit yet. Train 200 mostly serves as the one that must
// stay untouched when rows are meant for train 100.
TimetableDatabase contractDatabase() {
    TimetableDatabase db;
    db.withBasics();
    db.train(100, "MI", "BG").train(200, "BG", "BS");
    return db;
}

TEST_F(QueriesTest, ContractLaterRowWinsAndTimesWrapMidnight) {
    TimetableDatabase db = contractDatabase();
    db.row("AssociazioniDr", {"BV", 100, FROM, TO, "MI", "BG", 1000, 25200, 30900, "MI", "BG"});
    // Times are seconds and may pass midnight: 82800 / 60 is minute 1380, and 90000 / 60 is 1500,
    // less 1440 is minute 60. The duration comes from the unwrapped times, 7200 seconds or 120
    // minutes, since 60 - 1380 would be negative.
    db.row("AssociazioniDr", {"BV", 100, FROM, TO, "MI", "BG", 2000, 82800, 90000, "BG", "BS"});
    EXPECT_EQ(load(db, 3), QueryResult::Loaded);
    const TrainRecord& t = train(0);
    EXPECT_EQ(t.hasContract, 1);
    EXPECT_EQ(t.contractMetres, 2000);
    EXPECT_EQ(t.contractDurationMinutes, 120);
    EXPECT_EQ(t.contractDepartureMinute, 1380);
    EXPECT_EQ(t.contractArrivalMinute, 60);
    EXPECT_EQ(t.contractFromCode, "BG");
    EXPECT_EQ(t.contractFromName, "Bergamo");
    EXPECT_EQ(t.contractToName, "Brescia");
    EXPECT_EQ(train(1).hasContract, 0);
    // Without a contract the departure is -1, because 0 would be a real time, midnight.
    EXPECT_EQ(train(1).contractDepartureMinute, -1);
}

// Each row misses for one reason of its own: unknown number, start a day later, origin in another
// case, station without a row, other directorate. The result is Loaded and not NoRows because some
// rows do leave the query and are dropped only when their train is looked up.
TEST_F(QueriesTest, ContractRowsThatFindNoTrainAreDropped) {
    TimetableDatabase db = contractDatabase();
    db.row("AssociazioniDr", {"BV", 999, FROM, TO, "MI", "BG", 1, 0, 60, "MI", "BG"});
    db.row("AssociazioniDr",
           {"BV", 100, "2011-01-02T00:00:00", TO, "MI", "BG", 1, 0, 60, "MI", "BG"});
    // The train is stored with "BG". Finding a train by its key respects case, unlike the engine's
    // comparisons, so "bg" finds nothing.
    db.row("AssociazioniDr", {"BV", 200, FROM, TO, "bg", "BS", 1, 0, 60, "MI", "BG"});
    db.row("AssociazioniDr", {"BV", 200, FROM, TO, "BG", "BS", 1, 0, 60, "MI", "ZZ"});
    db.row("AssociazioniDr", {"XY", 200, FROM, TO, "BG", "BS", 1, 0, 60, "MI", "BG"});
    EXPECT_EQ(load(db, 3), QueryResult::Loaded);
    EXPECT_EQ(train(0).hasContract, 0);
    EXPECT_EQ(train(1).hasContract, 0);
    EXPECT_TRUE(feedback.messages.empty());
}

TEST_F(QueriesTest, ContractDirectorateComparesIgnoringCase) {
    TimetableDatabase db = contractDatabase();
    // Directorate and contract stations are in lower case and still match. The train's own origin
    // and destination keep their case, as the key lookup needs them exact.
    db.row("AssociazioniDr", {"bv", 200, FROM, TO, "BG", "BS", 1, 0, 60, "mi", "bg"});
    EXPECT_EQ(load(db, 3), QueryResult::Loaded);
    EXPECT_EQ(train(1).hasContract, 1);
    EXPECT_EQ(train(1).contractFromCode, "mi");
    EXPECT_EQ(train(1).contractFromName, "Milano");
}

// Here the statement itself gives no row, so the result is NoRows, where rows that merely find no
// train give Loaded. Neither is an error for the user.
TEST_F(QueriesTest, ContractsOfOtherDirectoratesOnlyFindNoRowsSilently) {
    TimetableDatabase db = contractDatabase();
    db.row("AssociazioniDr", {"LO", 100, FROM, TO, "MI", "BG", 1, 0, 60, "MI", "BG"});
    EXPECT_EQ(load(db, 3), QueryResult::NoRows);
    EXPECT_TRUE(feedback.messages.empty());
    EXPECT_EQ(train(0).hasContract, 0);
}

TEST_F(QueriesTest, NumberChangesSortedByProgrAndDroppedWithoutTrain) {
    TimetableDatabase db = contractDatabase();
    db.row("AssociazioniDr", {"BV", 100, FROM, TO, "MI", "BG", 1, 0, 60, "MI", "BG"});
    // The rows go in as 7, 3, 5 and must come out as 3, 5, 7, so storage order cannot pass for the
    // sorted one. The change of train 555 finds no train and is skipped without a message.
    db.row("CambiNumero", {100, FROM, TO, "MI", "BG", 7, "S7", 1007});
    db.row("CambiNumero", {555, FROM, TO, "MI", "BG", 1, "S1", 1});
    db.row("CambiNumero", {100, FROM, TO, "MI", "BG", 3, "S3", 1003});
    db.row("CambiNumero", {100, FROM, TO, "MI", "BG", 5, "S5", 1005});
    EXPECT_EQ(load(db, 4), QueryResult::Loaded);
    const auto& changes = train(0).numberChanges;
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].progr, 3);
    EXPECT_EQ(changes[1].progr, 5);
    EXPECT_EQ(changes[2].progr, 7);
    EXPECT_EQ(changes[2].fromStationCode, "S7");
    EXPECT_EQ(changes[2].newNumber, 1007);
    EXPECT_TRUE(train(1).numberChanges.empty());
}

TEST_F(QueriesTest, NumberChangeWithoutStationStops) {
    TimetableDatabase db = contractDatabase();
    db.row("AssociazioniDr", {"BV", 100, FROM, TO, "MI", "BG", 1, 0, 60, "MI", "BG"});
    db.row("CambiNumero", {100, FROM, TO, "MI", "BG", 1, "S1", 1001});
    db.row("CambiNumero", {100, FROM, TO, "MI", "BG", 2, nullptr, 1002});
    // All five queries are asked for, but the fourth fails and the transits are never read. The
    // single message is therefore that of the number changes.
    EXPECT_EQ(load(db, 5), QueryResult::Failed);
    expectOnlyMessage("Errore campo (#6) Non è un CHAR\n\n" + NUMBER_CHANGE_SQL + "\n\n");
    // The change before the failing row stays with its train; nothing is rolled back.
    EXPECT_EQ(train(0).numberChanges.size(), 1u);
}

// One contract and one number change are already there, so a test adds only its Transiti rows and
// every earlier query has something to load.
TimetableDatabase transitDatabase() {
    TimetableDatabase db = contractDatabase();
    db.row("AssociazioniDr", {"BV", 100, FROM, TO, "MI", "BG", 1, 0, 60, "MI", "BG"});
    db.row("CambiNumero", {100, FROM, TO, "MI", "BG", 2, "BG", 1001});
    return db;
}

TEST_F(QueriesTest, TransitsInPassageOrderWithOneLookupPerTrain) {
    TimetableDatabase db = transitDatabase();
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 3, "BG", 88200, 88200, 300, ""});
    db.row("Transiti", {200, FROM, TO, "BG", "BS", 1, "BG", 0, 0, 0, "T"});
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 1, "MI", 0, 25200, 0, "Transito"});
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 2, "BS", 26000, 26100, 150, "F"});
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 4, "XX", 0, 0, 0, "T"});  // no station
    db.row("Transiti", {100, FROM, TO, "MB", "BG", 5, "MI", 0, 0, 0, "T"});  // no train
    // Stops before the transit query, so train 100 has no transits yet and those checked below
    // come only from the run made by hand.
    ASSERT_EQ(load(db, 4), QueryResult::Loaded);

    // Again on the loaded timetable, counting the lookups.
    JetFile file;
    std::string error;
    // load() has closed its reader. The file it wrote is still in the fixture's folder under this
    // name.
    ASSERT_TRUE(file.open(folder.path() / "orario.mdb", error)) << error;
    SqlEngine engine(file);
    QueryRunner runner(engine, feedback);
    int lookups = 0;
    // The lookup is passed in as a function, so the test can count the calls and still hand back
    // the timetable's own answer.
    const QueryResult result = runTransitQuery(runner, timetable, [&](const TrainKey& key) {
        ++lookups;
        return timetable.findTrain(key);
    });
    EXPECT_EQ(result, QueryResult::Loaded);
    // The join drops the row of station XX. The other five, once sorted, form three runs of equal
    // keys: 100 from MB, 100 from MI and 200. A run costs one lookup, even when no train is found.
    EXPECT_EQ(lookups, 3);  // train 100, the train that does not exist, train 200
    const auto& transits = train(0).transits;
    ASSERT_EQ(transits.size(), 3u);
    EXPECT_EQ(transits[0].progr, 1);
    EXPECT_EQ(transits[0].stationName, "Milano");
    // 25200 seconds are minute 420.
    EXPECT_EQ(transits[0].departureMinute, 420);
    // The text "Transito" sets the flag too, so it need not be the single letter; "F" and the
    // empty text leave it 0.
    EXPECT_EQ(transits[0].stopTypeIsT, 1);
    EXPECT_EQ(transits[1].progr, 2);
    EXPECT_EQ(transits[1].stopTypeIsT, 0);
    EXPECT_EQ(transits[2].progr, 3);
    // 88200 seconds are 1470 minutes, past midnight, so the minute wraps to 30.
    EXPECT_EQ(transits[2].arrivalMinute, 30);
    EXPECT_EQ(transits[2].metres, 300);
    EXPECT_EQ(transits[2].stopTypeIsT, 0);  // empty, not null
    ASSERT_EQ(train(1).transits.size(), 1u);
    EXPECT_TRUE(feedback.messages.empty());
}

TEST_F(QueriesTest, TransitWithNullArrivalKeepsEarlierTransits) {
    TimetableDatabase db = transitDatabase();
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 1, "MI", 0, 25200, 0, "T"});
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 2, "BS", 26000, 26100, 150, "F"});
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 3, "BG", nullptr, 27000, 300, "T"});
    EXPECT_EQ(load(db), QueryResult::Failed);
    expectOnlyMessage("Errore campo (#8) Non è un LONG\n\n" + TRANSIT_SQL + "\n\n");
    // The two transits before the null arrival were stored as they were read and remain after the
    // failure.
    EXPECT_EQ(train(0).transits.size(), 2u);
}

TEST_F(QueriesTest, WholeLoadOfASmallTimetable) {
    TimetableDatabase db = transitDatabase();
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 1, "MI", 0, 25200, 0, "T"});
    EXPECT_EQ(load(db), QueryResult::Loaded);
    // Each query announces itself once, in load order, so this list also pins the order of the
    // five calls.
    EXPECT_EQ(feedback.captions,
              (std::vector<std::string>{
                  "Estrazione date inizio e fine periodo comunicazione",
                  "Estrazione intestazione treni", "Estrazione parametri contrattuali treni",
                  "Estrazione cambi numero treno", "Estrazione orari transito treni"}));
    EXPECT_EQ(train(0).transits.size(), 1u);
    EXPECT_EQ(train(0).numberChanges.size(), 1u);
    EXPECT_TRUE(feedback.messages.empty());
}

}  // namespace
}  // namespace sarvello

namespace sarvello {
namespace {

// Years are padded to four places and the minus sign takes one of them, so 100 gives 0100 and -1
// gives -001. Month and day take two, which -1 already fills. The -1 fields stand for a date that
// was not split and must still give a text.
TEST(DateTextTest, ValidityAndPeriodTextsOfSplitAndUnsplitDates) {
    EXPECT_EQ(validityText(DateFields{2011, 1, 31}), "2011/01/31");
    EXPECT_EQ(validityText(DateFields{100, 12, 9}), "0100/12/09");
    EXPECT_EQ(validityText(DateFields{-1, -1, -1}), "-001/-1/-1");
    EXPECT_EQ(periodText(DateFields{2010, 12, 12}), "20101212");
    EXPECT_EQ(periodText(DateFields{-1, -1, -1}), "-001-1-1");
}

}  // namespace
}  // namespace sarvello
