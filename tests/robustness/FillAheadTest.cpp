// The tables read ahead of the statements on threads: what the user is told
// is what the statements tell when they read every table themselves. A
// damaged table is reported by the statement that reads it, with the same
// message; an earlier statement's failure is the only one told; the notices
// of row counts are the same. The threads are made to read every table
// (threadsOnly), so that none is read by the statements themselves.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/DatabaseReader.h"
#include "db/JetFile.h"
#include "db/MirrorField.h"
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

// The last data page of the table but the one given.
std::size_t lastDataPageOf(const JetBytes& b, std::size_t definition, std::size_t but = 0) {
    std::size_t last = 0;
    for (std::size_t page = 3; page < b.pages(); ++page)
        if (b.data[page * JET_PAGE] == 0x01 && b.u32(page * JET_PAGE + 4) == definition &&
            page != but)
            last = page;
    return last;
}

// The first data page of Transiti zeroed: what the transit statement says.
std::string zeroTransitPage(JetBytes& b) {
    const std::size_t page = b.firstDataPageOf(transitDefinition(b));
    std::memset(b.data.data() + page * JET_PAGE, 0, JET_PAGE);
    return "la pagina " + std::to_string(page) +
           " della tabella Transiti non è una pagina della tabella (tipo 0)" + DAMAGED;
}

struct Case {
    std::string name;
    // Spoils the database; returns how the one message told ends, or empty
    // when the load is to succeed with a notice of the count of Transiti.
    std::function<std::string(JetBytes&, const json&)> spoil;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Every kind of damage the reader tells, and what spans the parts a table
// is read in: a moved row reached from the first page and the last.
std::vector<Case> cases() {
    std::vector<Case> all = {
        {"DamagedTransitsToldByTheTransitStatement",
         [](JetBytes& b, const json&) { return zeroTransitPage(b); }},
        {"EarlierStatementsFailureWins",
         [](JetBytes& b, const json& d) {
             zeroTransitPage(b);
             for (const JetDamage& damage : jetDamages())
                 if (std::string_view(damage.name) == "RowCountAboveTheRows")
                     return damage.spoil(b, d);
             throw std::runtime_error("no such damage");
         }},
        {"RowCountBelowTheRowsNoticedAlike",
         [](JetBytes& b, const json&) {
             const std::size_t at = transitDefinition(b) * JET_PAGE + ROW_COUNT_AT;
             b.put32(at, b.u32(at) - 1);
             return std::string();
         }},
        {"MovedRowReachedFromTheFirstPageAndTheLast",
         [](JetBytes& b, const json&) {
             const std::size_t definition = transitDefinition(b);
             const auto first = static_cast<std::uint32_t>(b.firstDataPageOf(definition) << 8 | 1);
             const std::uint32_t moved = b.u32(b.rowAt(first));
             const auto last =
                 static_cast<std::uint32_t>(lastDataPageOf(b, definition, moved >> 8) << 8);
             if ((last >> 8) <= (first >> 8)) throw std::runtime_error("one page of rows");
             b.put32(b.rowAt(last), moved);
             b.put16(b.slotAt(last), b.u16(b.slotAt(last)) | 0x4000);
             return "la riga 0 della pagina " + std::to_string(last >> 8) +
                    " della tabella Transiti punta alla riga " + std::to_string(moved & 0xFF) +
                    " della pagina " + std::to_string(moved >> 8) +
                    ", già letta per un'altra riga" + DAMAGED;
         }},
    };
    for (const JetDamage& damage : jetDamages()) all.push_back({damage.name, damage.spoil});
    return all;
}

class ReadAhead : public ::testing::TestWithParam<Case> {};

TEST_P(ReadAhead, TellsWhatTheStatementsTellReadingThemselves) {
    json description = damageBase(sampleCut(12));
    description["tables"]["Transiti"]["overflow"] = json::array({1});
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
        EXPECT_TRUE(sequential.rowCounts[0].starts_with("Transiti "));
    } else {
        ASSERT_EQ(sequential.messages.size(), 1U);
        EXPECT_TRUE(sequential.messages[0].starts_with("Errore estrazione Select SQL\n\n"));
        EXPECT_TRUE(sequential.messages[0].ends_with("\n\n" + ending)) << sequential.messages[0];
    }
    // Every table through the threads, whole or in a part for each thread.
    for (const FillAhead how : {FillAhead{1, true}, FillAhead{3, true}, FillAhead{3, true, 1},
                                FillAhead{3, false, 1}})
        EXPECT_EQ(load(database, how), sequential)
            << how.threads << " threads, parts of " << how.rowsPerPart << " rows";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAhead, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// The reading ahead on its own: a table is handed over once, whole or
// joined from its parts, with the rows one scan gives; one not read ahead is
// the caller's to read; a thread that finds another file at the path leaves
// its tables to the caller, who is not kept waiting.
TEST(MirrorPrefetch, HandsOverTheRowsOfOneScanOnceAndOnlyFromTheSameFile) {
    TempFolder folder;
    const fs::path database = folder.path() / "orario.mdb";
    const fs::path other = folder.path() / "altro.mdb";
    const json description = sampleCut(40);
    jet::writeDatabase(description, database);
    jet::writeDatabase(description, other);
    JetFile file;
    std::string cause;
    ASSERT_TRUE(file.open(database, cause)) << cause;
    JetFile otherFile;
    ASSERT_TRUE(otherFile.open(other, cause)) << cause;
    JetTable& transits = *file.findTable("Transiti");
    const JetMirror::Rows scanned = JetMirror::read(transits);
    const auto bytesOf = [&](const JetMirror::Rows& rows, std::size_t r) {
        const unsigned char* start = JetMirror::rowOf(rows, r);
        const unsigned char* end = start;
        for (std::size_t c = 0; c < transits.columns().size(); ++c) end = mirror_field::next(end);
        return std::string(start, end);
    };

    for (const std::size_t parts : {1, 2, 4}) {
        MirrorPrefetch ahead(database, file.identity(), {{"Transiti", parts}, {"Treni", 1}},
                             {4, true});
        const auto rows = ahead.take("TRANSITI");
        ASSERT_TRUE(rows.has_value());
        ASSERT_EQ(rows->offsets.size(), description["tables"]["Transiti"]["rows"].size());
        for (std::size_t r = 0; r < scanned.offsets.size(); ++r)
            ASSERT_EQ(bytesOf(*rows, r), bytesOf(scanned, r)) << "row " << r << ", " << parts;
        EXPECT_FALSE(ahead.take("Transiti").has_value());
        EXPECT_FALSE(ahead.take("Stazioni").has_value());
    }
    {
        MirrorPrefetch elsewhere(database, otherFile.identity(), {{"Transiti", 2}}, {2, true});
        EXPECT_FALSE(elsewhere.take("Transiti").has_value());
    }
    // Ended before anything is taken: its threads are waited for, whatever
    // they were doing.
    MirrorPrefetch dropped(database, file.identity(), {{"Transiti", 2}, {"Treni", 1}}, {3, true});
}

}  // namespace
}  // namespace sarvello::testing
