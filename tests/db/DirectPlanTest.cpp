// Statements answered from the tables' scans give what the mirror gives: the
// same rows in the same order, each field of the same kind and value. Every
// case runs on two engines over one file, one with direct plans and one
// without, and compares them field by field.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TimetableDatabase.h"
#include "db/DirectPlan.h"
#include "db/SqlEngine.h"
#include "db/SqlRewrite.h"
#include "tools/generator/TimetableGenerator.h"

namespace sarvello {
namespace {

using nlohmann::json;
using testing::column;
using testing::TempFolder;

// The columns are appended to an explicit array, because a braced json list whose elements look
// like name and value pairs would turn into an object.
json table(std::initializer_list<json> columns, json rows) {
    json list = json::array();
    for (const json& c : columns) list.push_back(c);
    return json{{"columns", list}, {"rows", std::move(rows)}};
}

// Every field of every row, with its kind, as one text per row.
std::vector<std::string> dump(SqlEngine& engine, const std::string& sql, int columns) {
    // open() already stands on the first row and tells whether there is one, so the loop reads
    // before it calls next(). The column count comes from the caller and must not exceed the
    // statement's.
    std::vector<std::string> out;
    auto statement = engine.define(sql);
    for (bool more = statement->open(); more; more = statement->next()) {
        std::string row;
        for (int i = 0; i < columns; ++i) {
            const VariantType type = statement->type(i);
            // The kind goes in front of the value, so that the same number delivered as two
            // different kinds makes the rows differ.
            row += std::to_string(static_cast<int>(type)) + ":";
            switch (type) {
                case VariantType::Null:
                    break;
                case VariantType::Bstr:
                case VariantType::Binary:
                    row += statement->bytes(i);
                    break;
                case VariantType::R4:
                case VariantType::R8:
                case VariantType::Cy:
                case VariantType::Date: {
                    // Reals are compared by their bits and not by value. 0.0 and -0.0 are equal as
                    // numbers, but give 0000000000000000 and 8000000000000000 here.
                    const double v = statement->real(i);
                    char bits[32];
                    std::uint64_t raw;
                    std::memcpy(&raw, &v, 8);
                    std::snprintf(bits, sizeof bits, "%016llx",
                                  static_cast<unsigned long long>(raw));
                    row += bits;
                    break;
                }
                default:
                    row += std::to_string(statement->integer(i));
            }
            row += '|';
        }
        out.push_back(row);
    }
    // The statement's own count has to match the rows really read, for the direct and the mirrored
    // path alike.
    EXPECT_EQ(statement->countRows(), static_cast<std::int64_t>(out.size())) << sql;
    return out;
}

class DirectPlanTest : public ::testing::Test {
  protected:
    // Writes the description once and opens it through two separate file objects, so neither
    // engine shares a reader with the other. A second call replaces both engines, but the caller
    // must close the files first.
    void open(const json& description) {
        path = folder.path() / "direct.mdb";
        jet::writeDatabase(description, path);
        std::string error;
        ASSERT_TRUE(directFile.open(path, error)) << error;
        ASSERT_TRUE(mirrorFile.open(path, error)) << error;
        direct = std::make_unique<SqlEngine>(directFile);
        mirror = std::make_unique<SqlEngine>(mirrorFile);
        // This engine is the reference: with direct plans off, it answers from the mirror even
        // where a plan exists.
        mirror->setDirectPlans(false);
    }
    // Both engines agree on sql; expectPlan says whether it has a direct plan.
    void compare(const std::string& sql, int columns, bool expectPlan = true,
                 bool expectRows = true) {
        SCOPED_TRACE(sql);
        // Checked apart from the rows, because a direct engine that quietly fell back to the
        // mirror would still agree with it. The plan is made from the rewritten statement, not
        // from the text as given.
        EXPECT_EQ(DirectPlan::make(rewriteForEngine(sql).select, directFile) != nullptr,
                  expectPlan);
        const auto fromDirect = dump(*direct, sql, columns);
        const auto fromMirror = dump(*mirror, sql, columns);
        EXPECT_EQ(fromDirect, fromMirror);
        // Two empty results would agree without proving anything, so a case has to say when it
        // expects no rows.
        EXPECT_EQ(fromMirror.empty(), !expectRows);
    }

    TempFolder folder;
    std::filesystem::path path;
    // The files are declared before the engines built on them. Members are destroyed in reverse
    // order, so the engines go first.
    JetFile directFile;
    JetFile mirrorFile;
    std::unique_ptr<SqlEngine> direct;
    std::unique_ptr<SqlEngine> mirror;
};

// Stazioni is joined twice under two names, once for the origin and once for the destination, so a
// plan has to keep two positions in one table apart.
const char* const TRAIN_HEADERS =
    "SELECT Treni.Treno, Classifica.Descrizione, Treni.ValidoDa, Treni.ValidoA, "
    "VettoriCircola.Vettore, Treni.Origine, Treni.Destinazione, Treni.Metri, Treni.OraPartenza, "
    "Treni.OraArrivo, stazini.Nome, stazfin.Nome FROM Treni, Classifica, VettoriCircola, "
    "Stazioni AS stazini, Stazioni AS stazfin WHERE Classifica.Classifica = Treni.Classifica "
    "AND VettoriCircola.Circola = Treni.Circola AND stazini.Stazione = Treni.Origine AND "
    "stazfin.Stazione = Treni.Destinazione";
// Combines a constant filter on dr with two joins to Stazioni. The joins go through StazioneDa and
// StazioneA, while Origine and Destinazione are merely delivered.
const char* const CONTRACTS =
    "SELECT AssociazioniDr.Treno, AssociazioniDr.ValidoDa, AssociazioniDr.ValidoA, "
    "AssociazioniDr.Origine, AssociazioniDr.Destinazione, AssociazioniDr.Metri, "
    "AssociazioniDr.OraPartenza, AssociazioniDr.OraArrivo, stazini.Nome, stazfin.Nome, "
    "AssociazioniDr.StazioneDa, AssociazioniDr.StazioneA FROM AssociazioniDr, Stazioni AS "
    "stazini, Stazioni AS stazfin WHERE AssociazioniDr.dr = 'BV' AND AssociazioniDr.StazioneDa "
    "= stazini.Stazione AND AssociazioniDr.StazioneA = stazfin.Stazione";
// No join here, but six sort keys whose order differs from that of the result columns: Origine and
// Destinazione come before the two dates.
const char* const NUMBER_CHANGES =
    "SELECT Treno, ValidoDa, ValidoA, Origine, Destinazione, Progr, DaStazione, NuovoNumero FROM "
    "CambiNumero ORDER BY Treno, Origine, Destinazione, ValidoDa, ValidoA, Progr";
// The one query of the five that both joins and sorts, so the sort has to keep each station name
// with its transit.
const char* const TRANSITS =
    "SELECT Transiti.Treno, Transiti.ValidoDa, Transiti.ValidoA, Transiti.Origine, "
    "Transiti.Destinazione, Transiti.Progr, Transiti.Stazione, Stazioni.Nome, Transiti.OraArrivo, "
    "Transiti.OraPartenza, Transiti.Metri, Transiti.TipoFermata FROM Transiti, Stazioni WHERE "
    "Stazioni.Stazione = Transiti.Stazione ORDER BY Transiti.Treno, Transiti.Origine, "
    "Transiti.Destinazione, Transiti.ValidoDa, Transiti.ValidoA, Transiti.Progr";

TEST_F(DirectPlanTest, TheFiveQueriesAgreeOnGeneratedTimetables) {
    for (const json& description :
         {generator::sampleTimetable(), generator::nationalTimetable(150, 7)}) {
        // Both files are closed before the second description is written, since open() uses the
        // same path again.
        directFile.close();
        mirrorFile.close();
        open(description);
        compare("SELECT ValidoDa, ValidoA FROM orario", 2);
        compare(TRAIN_HEADERS, 12);
        compare(CONTRACTS, 12);
        compare(NUMBER_CHANGES, 8);
        compare(TRANSITS, 12);
    }
}

TEST_F(DirectPlanTest, JoinsFollowTheEnginesComparisons) {
    // Keys that differ in letter case, that hold a zero byte, that are empty
    // or null, and inner rows that match more than once.
    std::string zeroA("K\0a", 3), zeroB("k\0b", 3), zeroC("K\0", 2);
    // The explicit lengths keep the zero bytes inside the keys. zeroA and zeroB match, being
    // equally long and equal up to the zero; zeroC matches neither zeroB nor "K", because the
    // lengths differ.
    open({{"tables",
           {{"O", table({column("id", "LONG"), column("code", "TEXT", 10), column("n", "LONG"),
                         column("d", "DOUBLE"), column("m", "MEMO"), column("b", "BOOLEAN")},
                        json::array({{1, "abc", 7, -0.0, "memo one", true},
                                     {2, "ABC", 8, 1.5, "FIRST", false},
                                     {3, zeroA, 7, 2.0, "x", true},
                                     {4, "", nullptr, nullptr, "", false},
                                     {5, nullptr, 9, 1e300, "Zz", true},
                                     {6, "aBc ", 7, -3.25, "zz", false},
                                     {7, zeroC, 1, 0.0, "y", true}}))},
            {"I",
             table({column("code", "TEXT", 10), column("n", "LONG"), column("name", "TEXT", 20)},
                   json::array({{"abc", 7, "first"},
                                {zeroB, 7, "zero"},
                                {"", 8, "empty"},
                                {nullptr, 9, "null"},
                                {"Abc", 9, "second"},
                                {"K", 1, "short"},
                                {"abc", 1, "third"}}))}}}});
    // Ids 1 and 2 each meet "first", "second" and "third", id 3 meets "zero" and id 4 meets
    // "empty". The null of id 5 and the trailing blank of id 6 match nothing, which leaves eight
    // rows.
    compare("SELECT O.id, I.name FROM O, I WHERE O.code = I.code", 2);
    // Two conditions on one pair of tables, with the inner column written first in one of them. Id
    // 1 with "first" and id 3 with "zero" remain.
    compare("SELECT O.id, I.name FROM O, I WHERE I.code = O.code AND I.n = O.n", 2);
    compare("SELECT O.id, I.name, O.d, O.m, O.b FROM O, I WHERE O.n = I.n", 5);
    compare("SELECT O.id, I.name FROM O, I WHERE I.code = 'ABC'", 2);
    compare("SELECT id, code, d FROM O WHERE n = 7", 3);
    compare("SELECT O.id, I.name FROM O, I", 2);
    compare("SELECT a.id, b.id FROM O AS a, O b WHERE a.code = b.code", 2);
    compare("SELECT O.id, I.name FROM O, I WHERE O.code = I.code ORDER BY I.name DESC, O.id", 2);
    // "Zz" and "zz" tie when case is ignored, so the second key decides and -3.25 comes before
    // 1e300.
    compare("SELECT d, m FROM O ORDER BY m, d", 2);
    // The join goes through the row id, which is not among the stored columns of I.
    compare("SELECT I.name, O.id FROM I, O WHERE O.id = I._rowid_", 2);
    // A memo compared with a text follows the same rule: "FIRST" finds "first", the one pair here.
    compare("SELECT O.m, I.name FROM O, I WHERE O.m = I.name", 2);
}

TEST_F(DirectPlanTest, OtherFormsAreLeftToTheEngine) {
    open({{"tables",
           {{"O", table({column("id", "LONG"), column("code", "TEXT", 10), column("d", "DOUBLE")},
                        json::array({{1, "a", 1.0}, {2, "b", 2.0}}))},
            {"I", table({column("code", "TEXT", 10)}, json::array({{"a"}, {"B"}}))}}}});
    // In the cases without a plan, the direct engine must still return the reference's rows; the
    // last argument but one says that DirectPlan declines.
    compare("SELECT id FROM O WHERE id = 1 OR id = 2", 1, false);
    compare("SELECT O.id FROM O JOIN I ON O.code = I.code", 1, false);
    compare("SELECT id + 1 FROM O", 1, false);
    compare("SELECT id FROM O WHERE d = 1", 1, false);
    compare("SELECT id FROM O WHERE code = 1 OR code = 'a'", 1, false);
    // The rows are expected to be there: the engine turns '1' into a number before comparing. A
    // plan comparing raw values would miss id 1.
    compare("SELECT id FROM O WHERE id = '1'", 1, false);
    compare("SELECT * FROM O", 3, false);
    compare("SELECT id FROM O WHERE \"code\" = 'a'", 1, true);
    // One unsuitable comparison, a text with a number, is enough to decline the whole statement,
    // although its first condition is a plain join.
    compare("SELECT O.id FROM O, I WHERE O.code = I.code AND I.code = O.id", 1, false, false);
}

// Random tables and random statements of the simple form, seeded: any
// difference between the two paths shows up as a differing row.
TEST_F(DirectPlanTest, RandomStatementsAgree) {
    std::uint64_t state = 20101212;
    auto next = [&](int n) {
        // A linear congruential step with a fixed start, so each run builds the same tables and
        // statements. The high bits are used because the low bits of such a generator repeat after
        // short periods. The result lies between 0 and n - 1.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    };
    // Few values in several letter cases, with an empty text and a trailing blank, so that joins
    // and sorts meet many ties and near misses.
    const char* const CODES[] = {"ab", "AB", "aB", "b", "", "ab ", "Ab", "x"};
    auto tableOf = [&](int rows, bool nullNumbers) {
        json list = json::array();
        for (int r = 0; r < rows; ++r) {
            json code = next(6) == 0 ? json(nullptr) : json(CODES[next(8)]);
            json number = nullNumbers && next(6) == 0 ? json(nullptr) : json(next(5));
            // The reals run in halves from -1 (0 * 0.5 - 1) to 2 (6 * 0.5 - 1), with about one
            // null in four.
            json real = next(4) == 0 ? json(nullptr) : json(next(7) * 0.5 - 1);
            // The last column is unique within its table, so it identifies the row that a result
            // came from.
            list.push_back({code, number, real, "r" + std::to_string(r)});
        }
        return table({column("c", "TEXT", 10), column("n", "LONG"), column("d", "DOUBLE"),
                      column("t", "TEXT", 10)},
                     list);
    };
    open({{"tables",
           {{"A", tableOf(40, false)}, {"B", tableOf(25, false)}, {"C", tableOf(15, true)}}}});
    const char* const NAMES[] = {"A", "B", "C"};
    const char* const COLUMNS[] = {"c", "n", "d", "t"};
    for (int i = 0; i < 150; ++i) {
        const int tables = 1 + next(3);
        std::string from, where, select = "SELECT ";
        for (int t = 0; t < tables; ++t) {
            // The same table may be drawn more than once, which is why each one gets its own
            // alias.
            from += std::string(t ? ", " : " FROM ") + NAMES[next(3)] + " AS q" + std::to_string(t);
            // Beside a random column, each table also delivers its t, so a wrongly paired row
            // shows even when the random column ties.
            select += std::string(t ? ", " : "") + "q" + std::to_string(t) + "." +
                      COLUMNS[next(4)] + ", q" + std::to_string(t) + ".t";
        }
        for (int t = 1; t < tables; ++t) {
            // Table t is joined to an earlier one: q2 to q0 or q1, for instance. Each join
            // compares texts with texts or numbers with numbers, which keeps the statement within
            // what a plan accepts.
            const bool text = next(2) == 0;
            where += std::string(where.empty() ? " WHERE " : " AND ") + "q" +
                     std::to_string(next(t)) + (text ? ".c" : ".n") + " = q" + std::to_string(t) +
                     (text ? ".c" : ".n");
        }
        if (next(3) == 0)
            where += std::string(where.empty() ? " WHERE " : " AND ") +
                     (next(2) ? "q0.c = 'AB'" : "q0.n = 2");
        // The reference leaves the ORDER BY to the engine itself (a COLLATE
        // term is not sorted by the snapshot), so the snapshot's own sort is
        // checked too.
        std::string order, engineOrder;
        if (next(2) == 0) {
            const std::string first = std::string("q0.") + COLUMNS[next(4)];
            const std::string descending = next(2) ? " DESC" : "";
            const std::string second = std::string("q0.") + COLUMNS[next(4)];
            order = " ORDER BY " + first + descending + ", " + second;
            // With c and n drawn, the direct statement ends in "q0.c DESC, q0.n" and the reference
            // in "q0.c COLLATE NOCASE DESC, q0.n COLLATE NOCASE". Both ask for the same order by
            // different routes.
            engineOrder = " ORDER BY " + first + " COLLATE NOCASE" + descending + ", " + second +
                          " COLLATE NOCASE";
        }
        const std::string sql = select + from + where + order;
        SCOPED_TRACE(sql);
        // Without a plan, both sides would read the mirror and the comparison would say nothing
        // about direct reading.
        ASSERT_NE(DirectPlan::make(rewriteForEngine(sql).select, directFile), nullptr);
        EXPECT_EQ(dump(*direct, sql, 2 * tables),
                  dump(*mirror, select + from + where + engineOrder, 2 * tables));
    }
}

TEST(EqualNoCase, FoldsAsciiLettersAndStopsAtAZeroByte) {
    EXPECT_TRUE(equalNoCase("Roma", "rOMA"));
    EXPECT_FALSE(equalNoCase("Roma", "Rome"));
    EXPECT_FALSE(equalNoCase("Roma", "Roma "));
    EXPECT_FALSE(equalNoCase("\xC8", "\xE8"));  // only ASCII letters fold
    // Both texts are three bytes long and have their zero at the same place, so the differing last
    // bytes are not looked at. The next case fails on length alone.
    EXPECT_TRUE(equalNoCase(std::string("a\0x", 3), std::string("A\0y", 3)));
    EXPECT_FALSE(equalNoCase(std::string("a\0x", 3), std::string("a\0", 2)));
    // Equal lengths, but the zero stands in one text only: at that place it is an ordinary byte
    // that differs from x.
    EXPECT_FALSE(equalNoCase(std::string("ax", 2), std::string("a\0", 2)));
}

}  // namespace
}  // namespace sarvello
