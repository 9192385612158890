// The tables read ahead of the statements on threads: what the user is told
// is what the statements tell when they read every table themselves. A
// damaged table is reported by the statement that reads it, with the same
// message; an earlier statement's failure is the only one told; the notices
// of row counts are the same. The threads are made to read every table
// (threadsOnly), so that none is read by the statements themselves.

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/DatabaseReader.h"
#include "db/JetFile.h"
#include "db/MirrorPrefetch.h"
#include "support/JetDamage.h"
#include "tests/robustness/RobustnessSupport.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

// What a load tells, as the load driver runs the five queries.
struct Told {
    std::vector<std::string> messages;  // text, then details
    std::vector<std::string> rowCounts;
    std::size_t transits = 0;
    bool operator==(const Told&) const = default;
};

void PrintTo(const Told& told, std::ostream* os) {
    for (const std::string& m : told.messages) *os << "[" << m << "] ";
    for (const std::string& r : told.rowCounts) *os << "{" << r << "} ";
    *os << told.transits << " transits";
}

Told load(const fs::path& database, FillAhead how) {
    RecordingFeedback feedback;
    Timetable timetable;
    LeftOutReport leftOut;
    Told told;
    {
        DatabaseReader reader(feedback, how);
        if (reader.openDatabase(database)) {
            reader.noteLeftOutRowsIn(leftOut);
            using Query = QueryResult (DatabaseReader::*)(Timetable&);
            bool failed = false;
            for (Query query :
                 {&DatabaseReader::loadPeriod, &DatabaseReader::loadTrainHeaders,
                  &DatabaseReader::loadContractParameters, &DatabaseReader::loadNumberChanges,
                  &DatabaseReader::loadTransits})
                if ((failed = (reader.*query)(timetable) == QueryResult::Failed)) break;
            if (!failed) reader.findLeftOutRows(timetable);
            reader.closeDatabase();
        }
    }
    for (const ShownMessage& m : feedback.messages) told.messages.push_back(m.text + m.details);
    for (const RowCountNotice& n : leftOut.rowCounts)
        told.rowCounts.push_back(n.table + " " + std::to_string(n.declared) + " " +
                                 std::to_string(n.read));
    for (const TrainRecord& train : timetable.trains()) told.transits += train.transits.size();
    return told;
}

std::size_t transitDefinition(const JetBytes& b) {
    return b.definitionWith({"TipoFermata"});
}

// The first data page of Transiti zeroed: what the transit statement says.
std::string zeroTransitPage(JetBytes& b) {
    const std::size_t page = b.firstDataPageOf(transitDefinition(b));
    std::memset(b.data.data() + page * JET_PAGE, 0, JET_PAGE);
    return "la pagina " + std::to_string(page) +
           " della tabella Transiti non è una pagina della tabella (tipo 0)" + DAMAGED;
}

struct Case {
    const char* name;
    // Spoils the database; returns how the one message told ends, or empty
    // when the load is to succeed.
    std::string (*spoil)(JetBytes&, const json&);
    const char* rowCount;  // the notice the load is to give, if any
};

const Case CASES[] = {
    {"DamagedTransitsToldByTheTransitStatement",
     [](JetBytes& b, const json&) { return zeroTransitPage(b); }, nullptr},
    {"EarlierStatementsFailureWins",
     [](JetBytes& b, const json& d) {
         zeroTransitPage(b);
         for (const JetDamage& damage : jetDamages())
             if (std::string_view(damage.name) == "RowCountAboveTheRows") return damage.spoil(b, d);
         throw std::runtime_error("no such damage");
     },
     nullptr},
    {"RowCountBelowTheRowsNoticedAlike",
     [](JetBytes& b, const json&) {
         const std::size_t at = transitDefinition(b) * JET_PAGE + ROW_COUNT_AT;
         b.put32(at, b.u32(at) - 1);
         return std::string();
     },
     "Transiti"},
};

class ReadAhead : public ::testing::TestWithParam<Case> {};

TEST_P(ReadAhead, TellsWhatTheStatementsTellReadingThemselves) {
    const json description = damageBase(sampleCut(6));
    TempFolder folder;
    const fs::path database = folder.path() / "orario.mdb";
    jet::writeDatabase(description, database);
    JetBytes bytes{readBytes(database)};
    const std::string ending = GetParam().spoil(bytes, description);
    writeBytes(database, bytes.data);

    const Told sequential = load(database, {0, false});
    if (ending.empty()) {
        EXPECT_TRUE(sequential.messages.empty()) << ::testing::PrintToString(sequential);
        EXPECT_GT(sequential.transits, 0U);
        ASSERT_EQ(sequential.rowCounts.size(), 1U);
        EXPECT_TRUE(sequential.rowCounts[0].starts_with(GetParam().rowCount));
    } else {
        ASSERT_EQ(sequential.messages.size(), 1U);
        EXPECT_TRUE(sequential.messages[0].starts_with("Errore estrazione Select SQL\n\n"));
        EXPECT_TRUE(sequential.messages[0].ends_with("\n\n" + ending))
            << sequential.messages[0];
    }
    for (const FillAhead how : {FillAhead{1, true}, FillAhead{3, true}, FillAhead{3, false}})
        EXPECT_EQ(load(database, how), sequential) << how.threads << " threads";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAhead, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The reading ahead on its own: a thread that finds another file at the path
// leaves its tables to the caller (who is not kept waiting), a table is
// handed over once, and one not read ahead is the caller's to read.
TEST(MirrorPrefetch, HandsOverWhatItReadOnceAndOnlyFromTheSameFile) {
    TempFolder folder;
    const fs::path database = folder.path() / "orario.mdb";
    const fs::path other = folder.path() / "altro.mdb";
    const json description = sampleCut(6);
    jet::writeDatabase(description, database);
    jet::writeDatabase(description, other);
    JetFile file;
    std::string cause;
    ASSERT_TRUE(file.open(database, cause)) << cause;
    JetFile otherFile;
    ASSERT_TRUE(otherFile.open(other, cause)) << cause;

    {
        MirrorPrefetch ahead(database, file.identity(), {"Transiti", "Treni"}, {2, true});
        const auto rows = ahead.take("TRANSITI");
        ASSERT_TRUE(rows.has_value());
        EXPECT_EQ(rows->offsets.size(), description["tables"]["Transiti"]["rows"].size());
        EXPECT_FALSE(ahead.take("Transiti").has_value());
        EXPECT_FALSE(ahead.take("Stazioni").has_value());
    }
    {
        MirrorPrefetch elsewhere(database, otherFile.identity(), {"Transiti"}, {1, true});
        EXPECT_FALSE(elsewhere.take("Transiti").has_value());
    }
    // Ended before anything is taken: its threads are waited for, whatever
    // they were doing.
    MirrorPrefetch dropped(database, file.identity(), {"Transiti", "Treni", "Stazioni"}, {3, true});
}

}  // namespace
}  // namespace sarvello::testing
