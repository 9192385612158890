// The engine in place of the original: column kinds, values, text comparison,
// row order, and the failures of defining and running a statement.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "TimetableDatabase.h"
#include "db/EngineMessages.h"
#include "db/QueryRunner.h"
#include "db/SqlEngine.h"
#include "db/SqlRewrite.h"
#include "support/RecordingFeedback.h"

namespace sarvello {
namespace {

using nlohmann::json;
using testing::column;
using testing::RecordingFeedback;
using testing::TempFolder;

class EngineTest : public ::testing::Test {
  protected:
    // Writes a database of the given tables and opens it.
    void open(json tables) {
        path = folder.path() / "engine.mdb";
        jet::writeDatabase(json{{"tables", std::move(tables)}}, path);
        reopen();
    }
    // The engine goes before the file it was built on. Tests that patch the file on disk release
    // both, write the new bytes and then call this. It also serves the first open, when there is
    // no engine yet.
    void reopen() {
        engine.reset();
        file.close();
        std::string error;
        ASSERT_TRUE(file.open(path, error)) << error;
        engine = std::make_unique<SqlEngine>(file);
    }
    // The rows of a statement, each field as text ("NULL" for a null);
    // sorted on that many threads, when given, and decoded on that many
    // ahead of the reader (0: by the reader itself).
    std::vector<std::string> rows(const std::string& sql, unsigned sortThreads = 0,
                                  unsigned decodeThreads = 3) {
        std::vector<std::string> out;
        auto statement = engine->define(sql);
        // Both thread settings are made before open(). A sort count of 0 leaves the statement its
        // own choice, while a decode count of 0 is passed on and means that the reader decodes.
        if (sortThreads != 0) statement->setSortThreads(sortThreads);
        statement->setDecodeThreads(decodeThreads);
        for (bool more = statement->open(); more; more = statement->next()) {
            std::string row;
            for (int i = 0; i < columnsOf(sql); ++i) {
                if (i) row += ",";
                switch (statement->type(i)) {
                    case VariantType::Null:
                        row += "NULL";
                        break;
                    case VariantType::Bstr:
                        row += statement->bytes(i);
                        break;
                    case VariantType::R4:
                    case VariantType::R8:
                    case VariantType::Date:
                        // std::to_string gives six decimals, so the date 40000 reads
                        // "40000.000000" in the expected rows.
                        row += std::to_string(statement->real(i));
                        break;
                    default:
                        row += std::to_string(statement->integer(i));
                }
            }
            out.push_back(row);
        }
        return out;
    }
    // Counts the commas before the first " FROM ", so "SELECT k, n FROM S ORDER BY n, k" gives 2.
    // The statement must contain " FROM " in capitals, and its select list may have no comma
    // inside a call or a literal.
    static int columnsOf(const std::string& sql) {
        const auto from = sql.find(" FROM ");
        return static_cast<int>(std::count(sql.begin(), sql.begin() + from, ',')) + 1;
    }

    TempFolder folder;
    std::filesystem::path path;
    // Declared before the engine, so that the engine is destroyed first.
    JetFile file;
    std::unique_ptr<SqlEngine> engine;
};

json table(std::initializer_list<json> columns, json rows) {
    json list = json::array();
    for (const json& c : columns) list.push_back(c);
    return json{{"columns", list}, {"rows", std::move(rows)}};
}

TEST_F(EngineTest, ResultFieldsCarryTheirJetColumnsKinds) {
    open({{"K", table({column("b", "BYTE"), column("i", "INT"), column("l", "LONG"),
                       column("f", "FLOAT"), column("d", "DOUBLE"), column("o", "BOOLEAN"),
                       column("t", "DATETIME"), column("x", "TEXT", 20), column("m", "MEMO")},
                      json::array({{200, -300, 70000, 1.5, 2.25, true, "2011-01-31T12:00:00", "abc",
                                    "00123"},
                                   {nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr, "",
                                    nullptr}}))}});
    auto s = engine->define("SELECT b, i, l, f, d, o, t, x, m FROM K");
    ASSERT_TRUE(s->open());
    // In the order of the select list: field i of the statement is compared with kinds[i].
    const VariantType kinds[] = {VariantType::UI1,  VariantType::I2,   VariantType::I4,
                                 VariantType::R4,   VariantType::R8,   VariantType::Bool,
                                 VariantType::Date, VariantType::Bstr, VariantType::Bstr};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s->type(i), kinds[i]) << "field " << i;
    EXPECT_EQ(s->integer(0), 200);
    EXPECT_EQ(s->integer(1), -300);
    EXPECT_EQ(s->integer(2), 70000);
    EXPECT_EQ(s->real(3), 1.5);
    // True arrives as 1, not as -1.
    EXPECT_EQ(s->integer(5), 1);
    // A date counts days from 30 December 1899, with the time of day as the fraction: 31 January
    // 2011 is day 40574, and noon adds one half.
    EXPECT_EQ(s->real(6), 40574.5);
    // A memo of digits stays a text: leading zeros and all.
    EXPECT_EQ(s->bytes(8), "00123");

    ASSERT_TRUE(s->next());
    // Fields 5 and 7 are missing from the list: the Boolean and the empty text of this row are
    // values, as checked below.
    for (int i : {0, 1, 2, 3, 4, 6, 8}) EXPECT_EQ(s->type(i), VariantType::Null) << "field " << i;
    EXPECT_EQ(s->type(5), VariantType::Bool);  // a Boolean is never null
    EXPECT_EQ(s->integer(5), 0);
    // An empty text is a text, not a null.
    EXPECT_EQ(s->type(7), VariantType::Bstr);
    EXPECT_EQ(s->bytes(7), "");
    EXPECT_FALSE(s->next());
}

// A stored NaN: a date stays a date that cannot be split; any other number
// reads as null, as the engine holds no NaN, whether the value is read from
// the mirror or computed by the engine.
TEST_F(EngineTest, NotANumberIsAnUnsplittableDateOrANull) {
    // The two values are unusual, so their eight-byte patterns can be found again in the file and
    // overwritten.
    open({{"D", table({column("d", "DATETIME"), column("x", "DOUBLE")},
                      json::array({{"4321-05-06T00:00:00", 12345.678}}))}});
    engine.reset();
    file.close();
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const double nan = std::nan("");
    for (const double marker : {884379.0 /* 4321-05-06 */, 12345.678}) {
        // Looks for the number's bytes as this machine holds them in memory. The first occurrence
        // is the one replaced, so a marker must not turn up earlier in the file by chance.
        const auto at = bytes.find(std::string(reinterpret_cast<const char*>(&marker), 8));
        ASSERT_NE(at, std::string::npos);
        std::memcpy(bytes.data() + at, &nan, 8);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    reopen();
    // x is read back from the mirror, while x * 2 is computed by the engine; the two ways have to
    // agree on null.
    auto s = engine->define("SELECT d, x, x * 2 FROM D");
    ASSERT_TRUE(s->open());
    EXPECT_EQ(s->type(0), VariantType::Date);
    // Starts from zeros, so the -1 checked below must have been written by splitOleDate itself.
    DateFields d{0, 0, 0};
    EXPECT_FALSE(splitOleDate(s->real(0), d));
    EXPECT_EQ(d.year, -1);
    EXPECT_EQ(s->type(1), VariantType::Null);
    EXPECT_EQ(s->type(2), VariantType::Null);
}

TEST_F(EngineTest, MemosComeWholeAndTextsAsWindows1252) {
    std::string longMemo;
    // The letter takes two bytes in UTF-8 but one in Windows-1252: the 3000 pairs go in as 9000
    // bytes and come out as 6000.
    for (int i = 0; i < 3000; ++i) longMemo += "è" + std::to_string(i % 10);
    open({{"M", table({column("n", "LONG"), column("m", "MEMO"), column("t", "TEXT", 50)},
                      json::array({{1, longMemo, "Perché € ‰ 日本"},
                                   {2, std::string(9000, 'z'), "plain"}}))}});
    auto s = engine->define("SELECT m, t FROM M");
    ASSERT_TRUE(s->open());
    std::string expected;
    for (int i = 0; i < 3000; ++i) expected += "\xE8" + std::to_string(i % 10);
    EXPECT_EQ(s->bytes(0), expected);
    // The euro and per mille signs have places of their own in Windows-1252. The two Japanese
    // characters have none, and each becomes one question mark.
    EXPECT_EQ(s->bytes(1), "Perch\xE9 \x80 \x89 ??");
    ASSERT_TRUE(s->next());
    EXPECT_EQ(s->bytes(0), std::string(9000, 'z'));
}

// Copies larger than their blocks: rows smaller and larger than the first
// blocks, than the blocks grown to full size, and than a full block; read
// in storage order, sorted from the copy, looked up, and kept in the snapshot.
TEST_F(EngineTest, RowsOfEverySizeComeBackWholeFromLargeCopies) {
    // The sizes repeat every five rows, so each occurs three times among the fifteen, and large
    // rows are followed by small ones. Together the memos come to more than eight million
    // characters.
    const std::size_t sizes[] = {10, 200000, 2500000, 40000, 1};
    std::vector<std::string> memos;
    json rowsOfG = json::array();
    for (int i = 0; i < 15; ++i) {
        // Each memo is filled with a letter of its own, from a to o, so content taken from another
        // row of the same size is noticed.
        memos.emplace_back(sizes[i % 5], static_cast<char>('a' + i));
        rowsOfG.push_back({i, memos.back()});
    }
    open({{"G", table({column("n", "LONG"), column("m", "MEMO")}, rowsOfG)}});
    const auto expectEvery = [&](const std::string& sql, std::vector<int> order) {
        auto s = engine->define(sql);
        bool more = s->open();
        for (const int n : order) {
            ASSERT_TRUE(more) << sql;
            EXPECT_EQ(s->integer(0), n) << sql;
            // Compared inside EXPECT_TRUE, so a mismatch doesn't print two texts of up to
            // 2,500,000 characters.
            EXPECT_TRUE(s->bytes(1) == memos[static_cast<std::size_t>(n)]) << sql << ", row " << n;
            // next() comes after the checks, so when the loop ends, more tells whether a row
            // beyond the expected ones exists.
            more = s->next();
        }
        EXPECT_FALSE(more) << sql;
    };
    std::vector<int> ascending(15), descending(15);
    for (int i = 0; i < 15; ++i) ascending[i] = i, descending[i] = 14 - i;
    expectEvery("SELECT n, m FROM G", ascending);
    expectEvery("SELECT n, m FROM G ORDER BY n DESC", descending);
    // The concatenation leaves the text as it is but makes it an expression, so it can't be read
    // back from the table's column and has to be carried by the sorted copy.
    expectEvery("SELECT n, m || '' FROM G ORDER BY n DESC", descending);
    // Row 7 has one of the largest memos, 2,500,000 times the letter h, so the comparison has to
    // go through a text of that length.
    expectEvery("SELECT n, m FROM G WHERE m = '" + memos[7] + "'", {7});
}

TEST_F(EngineTest, TextComparisonIgnoresAsciiCaseAndNullEqualsNothing) {
    open({{"A", table({column("k", "TEXT", 10), column("n", "LONG")},
                      json::array({{"b", 1}, {"A", 2}, {"a", 3}, {"B", 4}, {nullptr, 5}}))},
          {"B", table({column("k", "TEXT", 10), column("v", "TEXT", 10)},
                      json::array({{"a", "x"}, {nullptr, "null"}, {"À", "grave"}}))}});
    // Both spellings of b match, and the rows come in storage order, not grouped by case.
    EXPECT_EQ(rows("SELECT n FROM A WHERE k = 'b'"), (std::vector<std::string>{"1", "4"}));
    // Ties of the ORDER BY keep the storage order.
    EXPECT_EQ(rows("SELECT k, n FROM A ORDER BY k"),
              (std::vector<std::string>{"NULL,5", "A,2", "a,3", "b,1", "B,4"}));
    // The null keys of A and B do not pair with each other, and the accented capital does not
    // match a plain a. What remains are the two spellings of a.
    EXPECT_EQ(rows("SELECT A.n, B.v FROM A, B WHERE A.k = B.k"),
              (std::vector<std::string>{"2,x", "3,x"}));
}

TEST_F(EngineTest, OrderByKeepsTiesInStorageOrderWhoeverSorts) {
    open({{"S", table({column("k", "TEXT", 10), column("n", "LONG"), column("r", "DOUBLE")},
                      json::array({{"b", 2, 1.5},
                                   {nullptr, 1, 2.0},
                                   {"A", 2, 0.5},
                                   {"a", 1, 1.5},
                                   {"B", 2, 0.5},
                                   {"a", 2, nullptr}}))}});
    // n descends while k ascends within it. "A" and "a" tie and stay as stored, and so do "b" and
    // "B"; the null comes first within n = 1.
    EXPECT_EQ(rows("SELECT k, n FROM S ORDER BY n DESC, k"),
              (std::vector<std::string>{"A,2", "a,2", "b,2", "B,2", "NULL,1", "a,1"}));
    // The null in r sorts first. "A" and "B" then share 0.5, "b" and the first "a" share 1.5, and
    // each pair keeps its storage order.
    EXPECT_EQ(rows("SELECT k FROM S ORDER BY r"),
              (std::vector<std::string>{"a", "A", "B", "b", "a", "NULL"}));
    // Already in order (descending, ties in storage order): no sort needed.
    EXPECT_EQ(rows("SELECT n, k FROM S WHERE n = 2 ORDER BY n DESC, r DESC"),
              (std::vector<std::string>{"2,b", "2,A", "2,B", "2,a"}));
    // An expression key: the engine sorts, its ties still in storage order.
    EXPECT_EQ(rows("SELECT k, n FROM S ORDER BY n * 2 DESC"),
              (std::vector<std::string>{"b,2", "A,2", "B,2", "a,2", "NULL,1", "a,1"}));
}

TEST_F(EngineTest, RowsComeInNestedLoopOrderOverStorageOrder) {
    open({{"Outer", table({column("o", "LONG")}, json::array({{3}, {1}, {2}}))},
          {"Inner", table({column("i", "LONG"), column("g", "LONG")},
                          json::array({{9, 1}, {7, 1}, {8, 2}}))}});
    // The first table of the list is the outer loop: for each o in the stored order 3, 1, 2, the
    // matching rows of Inner come as 9, then 7.
    EXPECT_EQ(rows("SELECT o, i FROM Outer, Inner WHERE g = 1"),
              (std::vector<std::string>{"3,9", "3,7", "1,9", "1,7", "2,9", "2,7"}));
    // The rows of 9 and 7 tie on g = 1, so the sort must leave the nested loop order within them,
    // with 3 before 2 for each.
    EXPECT_EQ(rows("SELECT i, o FROM Inner, Outer WHERE o <> 1 ORDER BY g"),
              (std::vector<std::string>{"9,3", "9,2", "7,3", "7,2", "8,3", "8,2"}));
    // The same table twice under two names.
    EXPECT_EQ(rows("SELECT a.o, b.o FROM Outer AS a, Outer b WHERE a.o = b.o"),
              (std::vector<std::string>{"3,3", "1,1", "2,2"}));
}

// Columns of a table named once are read back from its mirror, the others
// (a table named twice, an expression, a constant) kept in the snapshot: each
// row still pairs the right values, with their kinds, in the query's order.
TEST_F(EngineTest, SortedRowsKeepEachColumnsValueWhereverItIsKept) {
    // The keys of Tr and St differ in case on purpose. In this query Tr is named once and St
    // twice, so its result columns are kept in different ways within a single row.
    open({{"Tr", table({column("n", "LONG"), column("s", "TEXT", 10), column("d", "DATETIME"),
                        column("m", "MEMO")},
                       json::array({{5, "B", "2009-07-06T00:00:00", "cinque"},
                                    {2, "a", nullptr, nullptr},
                                    {5, "a", "2009-07-07T00:00:00", "cinque bis"},
                                    {1, "c", "2009-07-08T00:00:00", ""}}))},
          {"St", table({column("s", "TEXT", 10), column("nome", "TEXT", 20)},
                       json::array({{"A", "Alfa"}, {"b", "Beta"}, {"C", nullptr}}))}});
    // Both rows with n = 5 are put in order by the joined name: "Alfa" comes before "Beta",
    // although the row with "B" is stored first. A mix-up would show as a date or memo of the
    // other row.
    EXPECT_EQ(rows("SELECT Tr.n, St.nome, Tr.d, Tr.m, Tr.n * 10, 'k', x.nome, Tr.s FROM Tr, "
                   "St, St AS x WHERE St.s = Tr.s AND x.s = St.s ORDER BY Tr.n DESC, St.nome"),
              (std::vector<std::string>{
                  "5,Alfa,40001.000000,cinque bis,50,k,Alfa,a",
                  "5,Beta,40000.000000,cinque,50,k,Beta,B",
                  "2,Alfa,NULL,NULL,20,k,Alfa,a",
                  "1,NULL,40002.000000,,10,k,NULL,c",
              }));
}

// The snapshot's own sort against the engine's: the same keys written "+k"
// are expressions, which the engine sorts itself, its ties broken by the
// row ids as the snapshot's are. Values of every kind, with many ties,
// nulls, letter cases, the extremes of LONG, whole and fractional reals;
// sorted on one thread and on several, each with a share of the rows.
TEST_F(EngineTest, SnapshotSortGivesTheEnginesOrder) {
    // A few rows, enough for buckets within buckets, and enough for several threads.
    for (const int count : {400, 5000, 20000}) {
        SCOPED_TRACE(count);
        // The smallest LONG is written as a subtraction, because 2147483648 does not fit an int.
        const json longs = {0, 1, -1, 7, 2147483647, -2147483647 - 1, nullptr};
        // 0.0 and -0.0 are equal keys and have to tie, whereas -1e-300 lies just below them and
        // must not be rounded into the tie.
        const json reals = {0.0, -0.0, 0.5, -2.25, 3.0, 1e12, -1e-300, nullptr};
        // Only ASCII letters fold, so the last two texts, a small and a capital accented a, are
        // different keys.
        json texts = {"a", "A", "b", "B", "ab", "aB", "", "z", "\u00e0", "\u00c0", nullptr};
        // Texts with zero bytes: the collation looks no further than one both
        // have at one place, and then at the lengths.
        using namespace std::string_view_literals;
        for (const std::string_view zero :
             {"a\0b"sv, "A\0c"sv, "a\0"sv, "\0z"sv, "\0"sv, "a\0bc"sv})
            texts.push_back(std::string(zero));
        // Day zero, a date before it with a negative value, and two times on one day that differ
        // by a fraction.
        const json dates = {"2011-06-12T00:00:00", "2011-06-12T12:00:00", "1899-12-30T00:00:00",
                            "1850-01-01T00:00:00", nullptr};
        json rowsOfR = json::array(), rowsOfS = json::array();
        std::uint64_t state = 12345;
        const auto pick = [&](const json& values) {
            // The state starts from the same seed for each count, so a failure can be repeated.
            // The high bits are used, as the low ones of such a generator have short periods.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return values[(state >> 33) % values.size()];
        };
        for (int i = 0; i < count; ++i)
            rowsOfR.push_back({pick(longs), pick(reals), pick(texts), pick(dates), i});
        // Six rows are enough: S is joined twice below, and each match multiplies the rows of R.
        for (int i = 0; i < 6; ++i) rowsOfS.push_back({pick(texts), pick(longs)});
        open({{"R", table({column("l", "LONG"), column("d", "DOUBLE"), column("t", "TEXT", 10),
                           column("w", "DATETIME"), column("i", "LONG")},
                          rowsOfR)},
              {"S", table({column("t", "TEXT", 10), column("l", "LONG")}, rowsOfS)}});
        // The last two need records of two words.
        for (const std::string order : {"l", "d", "t", "w", "l DESC", "t DESC, d", "w, t, l DESC",
                                        "d DESC, w DESC, t, l", "l, d, t, w, i", "l DESC, i"}) {
            std::string engineOrder;
            // Puts a plus in front of each term: "t DESC, d" becomes "+t DESC, +d". After the last
            // term, comma is the length of the text, so at moves past the end and the loop stops.
            for (std::size_t at = 0; at <= order.size();) {
                const std::size_t comma = std::min(order.find(", ", at), order.size());
                engineOrder += (at ? ", +" : "+") + order.substr(at, comma - at);
                at = comma + 2;
            }
            const std::string select = "SELECT l, d, t, w, i FROM R ORDER BY ";
            // Decoded ahead on threads, from a few batches; here by the reader.
            const std::vector<std::string> expected = rows(select + engineOrder, 0, 0);
            // The sorted rows must not depend on the number of sorting threads. These runs also
            // decode ahead on the default three threads, while the expected rows were decoded by
            // the reader.
            for (const unsigned threads : {1U, 4U})
                EXPECT_EQ(rows(select + order, threads), expected) << order << ", " << threads;
        }
        // Columns of a table named twice are kept in the snapshot, not read back.
        const std::vector<std::string> expected = rows(
            "SELECT R.i, a.l, b.t FROM R, S AS a, S AS b WHERE R.t = a.t AND b.l = R.l "
            "ORDER BY +b.t DESC, +a.l, +R.d",
            0, 0);
        for (const unsigned threads : {1U, 4U})
            EXPECT_EQ(rows("SELECT R.i, a.l, b.t FROM R, S AS a, S AS b "
                           "WHERE R.t = a.t AND b.l = R.l ORDER BY b.t DESC, a.l, R.d",
                           threads),
                      expected)
                << threads;
    }
}

TEST_F(EngineTest, RowsDecodedAheadComeInOrderAndAReaderMayStopAnywhere) {
    json rowsOfR = json::array();
    // 7919 is prime and does not divide 50000, so i * 7919 % COUNT takes each value from 0 to
    // 49999 once. In sorted order k equals the row's position, and a lost, repeated or swapped row
    // shows at once.
    constexpr int COUNT = 50000;
    for (int i = 0; i < COUNT; ++i)
        rowsOfR.push_back({(i * 7919) % COUNT, "r" + std::to_string(i)});
    open({{"R", table({column("k", "LONG"), column("t", "TEXT", 10)}, rowsOfR)}});
    for (const unsigned threads : {1U, 3U}) {
        auto statement = engine->define("SELECT k, t FROM R ORDER BY k");
        statement->setDecodeThreads(threads);
        int expected = 0;
        // The counter rises together with next(), so after the loop it holds the number of rows
        // read.
        for (bool more = statement->open(); more; more = statement->next(), ++expected)
            ASSERT_EQ(statement->integer(0), expected);
        EXPECT_EQ(expected, COUNT);
        // Left after a few rows, or before the first: the threads end with it.
        for (const int read : {0, 3, 5000}) {
            // This statement goes out of scope with rows still unread. Its destructor has to end
            // the decoding threads even while they are ahead of the reader.
            auto left = engine->define("SELECT k, t FROM R ORDER BY k");
            left->setDecodeThreads(threads);
            ASSERT_TRUE(left->open());
            for (int i = 0; i < read; ++i) ASSERT_TRUE(left->next());
            // open() already stands on row 0, so after that many calls of next() the key equals
            // read.
            EXPECT_EQ(left->integer(0), read);
        }
    }
}

TEST_F(EngineTest, DeletedRowsAreSkippedAndMovedRowsReadInTheirSlot) {
    json t = table({column("n", "LONG"), column("t", "TEXT", 50)},
                   json::array({{0, "r0"}, {1, "r1"}, {2, "r2"}, {3, "r3"}, {4, "r4"}, {5, "r5"}}));
    // The numbers are positions in the rows array: r1 and r4 vanish from the result.
    t["deleted"] = {1, 4};
    // r2 and r3 are stored away from their slots but must still come between r0 and r5, as the
    // slots order them.
    t["overflow"] = {2, 3};
    open({{"T", t}});
    EXPECT_EQ(rows("SELECT n, t FROM T"),
              (std::vector<std::string>{"0,r0", "2,r2", "3,r3", "5,r5"}));
}

TEST_F(EngineTest, MissingTableOrColumnFailsAtDefinition) {
    open({{"T", table({column("n", "LONG")}, json::array({{1}}))}});
    RecordingFeedback feedback;
    QueryRunner runner(*engine, feedback);
    auto run = [&](std::string_view sql) {
        // Cleared before each statement, so the checks for exactly one message count this run's
        // alone.
        feedback.messages.clear();
        return runner.run({"Prova", {sql}, {{FieldKind::Long}}, {}, [](const RowFields&) {}, {}});
    };
    EXPECT_EQ(run("SELECT n FROM Nessuna"), QueryResult::Failed);
    ASSERT_EQ(feedback.messages.size(), 1u);
    // The message has three parts with blank lines between them: the kind of failure, the
    // statement as given, and the cause. The kind is the syntax error, as the failure comes when
    // the statement is defined.
    EXPECT_EQ(feedback.messages[0].text,
              "Errore sintassi SQL\n\nSELECT n FROM Nessuna\n\nla tabella Nessuna non esiste");
    EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(feedback.messages[0].caption, MessageCaption::Application);

    EXPECT_EQ(run("SELECT T.manca FROM T"), QueryResult::Failed);
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].text,
              "Errore sintassi SQL\n\nSELECT T.manca FROM T\n\nla colonna T.manca non esiste");

    EXPECT_EQ(run("SELECT n FROM T WHERE"), QueryResult::Failed);
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].text,
              "Errore sintassi SQL\n\nSELECT n FROM T WHERE\n\nistruzione SQL incompleta");

    // Table and column names compare ignoring case, as in JET.
    EXPECT_EQ(run("SELECT N FROM t"), QueryResult::Loaded);
}

// What the engine says, as the user reads it: the names it carries kept, its
// English never shown.
TEST(EngineMessagesTest, TheEnginesDescriptionsInItalian) {
    // Names and quoted fragments pass into the Italian text unchanged, while details such as the
    // position of an ORDER BY term are dropped. An unknown or empty description falls back to the
    // general text.
    const std::pair<const char*, const char*> cases[] = {
        {"no such table: orario", "la tabella orario non esiste"},
        {"no such column: Treni.OraArrivo", "la colonna Treni.OraArrivo non esiste"},
        {"ambiguous column name: Nome", "il nome di colonna Nome è ambiguo"},
        {"near \"FORM\": syntax error", "errore di sintassi vicino a \"FORM\""},
        {"unrecognized token: \"'x\"", "simbolo non riconosciuto: \"'x\""},
        {"wrong number of arguments to function abs()",
         "numero di argomenti errato per la funzione abs()"},
        {"1st ORDER BY term out of range - should be between 1 and 2",
         "un termine di ORDER BY non corrisponde ad alcuna colonna"},
        {"Expression tree is too large (maximum depth 1000)", "espressione SQL troppo complessa"},
        {"out of memory", "memoria insufficiente"},
        {"database disk image is malformed", "il database è danneggiato"},
        {"some description of a later engine", "errore del motore SQL"},
        {"", "errore del motore SQL"},
    };
    for (const auto& [english, italian] : cases) EXPECT_EQ(italianEngineText(english), italian);
}

// Big (a hundred rows over several pages) and Small, with Big's first data
// page spoilt by spoil(bytes, pageStart).
class DamagedTableTest : public EngineTest {
  protected:
    void openDamaged(const std::function<void(std::vector<char>&, std::size_t)>& spoil) {
        json big = table({column("n", "LONG"), column("t", "TEXT", 200)}, json::array());
        // At one byte a character, the texts alone take 15,000 bytes, more than three pages of
        // 4096, so Big spreads over several pages while Small's single row needs one.
        for (int i = 0; i < 100; ++i) big["rows"].push_back({i, std::string(150, 'x')});
        open({{"Big", big}, {"Small", table({column("n", "LONG")}, json::array({{1}}))}});
        // Engine and file are released before the bytes are changed on disk; reopen() below then
        // reads the spoilt file afresh.
        engine.reset();
        file.close();
        std::vector<char> bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Goes through unsigned char, because a negative char would spread its sign over the
        // higher bytes when the owner number is put together.
        auto at = [&](std::size_t offset) { return static_cast<unsigned char>(bytes[offset]); };
        std::map<std::uint32_t, std::vector<std::size_t>> dataPages;  // owner -> pages
        for (std::size_t page = 1; page < bytes.size() / 4096; ++page) {
            const std::size_t base = page * 4096;
            // Page type 1 marks a data page. The owner is read from the three bytes at offset 4,
            // low byte first, so pages with the same number belong to one table.
            if (at(base) != 1) continue;
            dataPages[at(base + 4) | at(base + 5) << 8 | at(base + 6) << 16].push_back(base);
        }
        std::size_t bigPage = 0, most = 0;
        // Big is recognised by having the most pages among owners above 2. Pages were collected in
        // ascending order, so front() is the first one in the file.
        for (const auto& [owner, pages] : dataPages)
            if (owner > 2 && pages.size() > most) most = pages.size(), bigPage = pages.front();
        // One page at most would mean that the search had not found Big, and the damage would hit
        // something else.
        ASSERT_GT(most, 1u);
        spoil(bytes, bigPage);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        reopen();
    }
    // Small reads; Big fails to mirror with an extraction failure.
    void expectOnlyBigFails() {
        // One feedback serves both queries: the single message expected at the end proves that
        // reading Small raised none.
        RecordingFeedback feedback;
        QueryRunner runner(*engine, feedback);
        int smallRows = 0;
        EXPECT_EQ(runner.run({"Prova",
                              {"SELECT n FROM Small"},
                              {{FieldKind::Long}},
                              {},
                              [&](const RowFields&) { ++smallRows; },
                              {}}),
                  QueryResult::Loaded);
        EXPECT_EQ(smallRows, 1);
        EXPECT_EQ(runner.run({"Prova",
                              {"SELECT n FROM Big"},
                              {{FieldKind::Long}},
                              {},
                              [](const RowFields&) {},
                              {}}),
                  QueryResult::Failed);
        ASSERT_EQ(feedback.messages.size(), 1u);
        // The failure is an extraction error and not a syntax error: the statement is defined
        // without trouble, and the damage is met when the rows are copied.
        EXPECT_EQ(feedback.messages[0].text,
                  "Errore estrazione Select SQL\n\nSELECT n FROM Big\n\nriga danneggiata nella "
                  "tabella Big");
        EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Warning);
    }
};

TEST_F(DamagedTableTest, ARowWithAnImpossibleColumnCount) {
    openDamaged([](std::vector<char>& bytes, std::size_t page) {
        // The page's first row slot lies at offset 14, low byte first. The mask keeps the lower 13
        // bits, the row's offset within the page, and drops the flags above them.
        const std::size_t rowStart = (static_cast<unsigned char>(bytes[page + 14]) |
                                      static_cast<unsigned char>(bytes[page + 15]) << 8) &
                                     0x1FFF;
        // The row begins with its two-byte column count, which becomes 0xFFFF, or 65535, far more
        // than the table's two columns.
        bytes[page + rowStart] = '\xFF';
        bytes[page + rowStart + 1] = '\xFF';
    });
    expectOnlyBigFails();
}

TEST_F(DamagedTableTest, NoiseOverTheRowsOfAPage) {
    openDamaged([](std::vector<char>& bytes, std::size_t page) {
        // The page header stays; slots and rows become noise (no slot deleted).
        std::uint32_t noise = 12345;
        // Starts at 14 to leave the page header alone, so the page still counts as a data page of
        // Big and its rows are really tried.
        for (std::size_t i = 14; i < 4096; ++i) {
            noise = noise * 1103515245 + 12345;
            bytes[page + i] = static_cast<char>(noise >> 16);
            // Covers the first 40 two-byte slots, offsets 14 to 93, and clears the top two bits of
            // each high byte. A page has room for at most 27 texts of 150 bytes, so no used slot
            // is left out. Without this, rows could pass as deleted and be skipped without an
            // error.
            if (i < 14 + 2 * 40 && i % 2 == 1) bytes[page + i] &= 0x3F;
        }
    });
    expectOnlyBigFails();
}

TEST(SqlRewriteTest, CrossJoinsInFromListOrderWithTheOrderByAsKeys) {
    const EngineSql s = rewriteForEngine(
        "SELECT a.x, b.y FROM Alfa AS a, [Beta] b, Gamma WHERE a.k = b.k ORDER BY a.x DESC, B.Y");
    // CROSS JOIN holds the tables to the order of the list. The ORDER BY is gone from the text,
    // and one row id per table follows the visible columns for breaking ties.
    EXPECT_EQ(
        s.select,
        "SELECT a.x, b.y, a._rowid_, b._rowid_, Gamma._rowid_ FROM Alfa AS a CROSS JOIN [Beta] "
        "b CROSS JOIN Gamma WHERE a.k = b.k");
    ASSERT_EQ(s.rowIds.size(), 3u);
    // Columns count from 0: two visible ones, then the row ids of a, b and Gamma at 2, 3 and 4.
    EXPECT_EQ(s.rowIds[0].column, 2);
    EXPECT_EQ(s.rowIds[2].column, 4);
    ASSERT_EQ(s.keys.size(), 2u);
    EXPECT_EQ(s.keys[0].column, 0);
    EXPECT_TRUE(s.keys[0].descending);
    // "B.Y" is recognised as the result column b.y although the case differs, so no hidden column
    // is added for it.
    EXPECT_EQ(s.keys[1].column, 1);
    EXPECT_FALSE(s.keys[1].descending);
    // The same statement for the case where the engine sorts: the ORDER BY stays, the row ids
    // become its last terms, and the result has no extra columns.
    EXPECT_EQ(s.engineOrdered,
              "SELECT a.x, b.y FROM Alfa AS a CROSS JOIN [Beta] b CROSS JOIN Gamma WHERE a.k = b.k "
              "ORDER BY a.x DESC, B.Y, a._rowid_, b._rowid_, Gamma._rowid_");

    // A term that is no result column is added as a hidden one; ordinals count from 1.
    const EngineSql hidden = rewriteForEngine("SELECT n, t AS z FROM T ORDER BY m, 1, z");
    // m is not in the select list, so it is added as column 2, ahead of the row id. The ordinal 1
    // leads to column 0, and the alias z to column 1.
    EXPECT_EQ(hidden.select, "SELECT n, t AS z, m, T._rowid_ FROM T");
    ASSERT_EQ(hidden.keys.size(), 3u);
    EXPECT_EQ(hidden.keys[0].column, 2);
    EXPECT_EQ(hidden.keys[1].column, 0);
    EXPECT_EQ(hidden.keys[2].column, 1);

    const EngineSql plain = rewriteForEngine("SELECT ValidoDa, ValidoA FROM orario");
    EXPECT_EQ(plain.select, "SELECT ValidoDa, ValidoA, orario._rowid_ FROM orario");
    EXPECT_TRUE(plain.keys.empty());
    // A keyword inside a string literal is only text.
    EXPECT_EQ(rewriteForEngine("SELECT n FROM T WHERE c = 'x ORDER BY y'").select,
              "SELECT n, T._rowid_ FROM T WHERE c = 'x ORDER BY y'");
    // A collation of its own is left to the engine.
    const EngineSql collated = rewriteForEngine("SELECT n FROM T ORDER BY n COLLATE BINARY");
    // The ORDER BY remains in the select itself, with the row id as its last term, and the empty
    // keys say that no sorting is left to do.
    EXPECT_EQ(collated.select, "SELECT n FROM T ORDER BY n COLLATE BINARY, T._rowid_");
    EXPECT_TRUE(collated.keys.empty());
}

TEST(SqlRewriteTest, OtherFormsPassUnchanged) {
    for (const char* sql : {"SELECT DISTINCT a FROM T", "SELECT a FROM T INNER JOIN U ON T.k = U.k",
                            "SELECT a FROM (SELECT a FROM T)", "SELECT count(*) FROM T GROUP BY a",
                            "SELECT 1", "SELECT a FROM T WHERE b = 'open"}) {
        const EngineSql s = rewriteForEngine(sql);
        // Forms that the rewrite does not handle, the unclosed literal among them, go to the
        // engine word for word.
        EXPECT_EQ(s.select, sql);
        EXPECT_TRUE(s.keys.empty()) << sql;
    }
}

TEST(SqlRewriteTest, EqualitiesOfColumnsAreTheWheresTermsWhenNothingElseIsThere) {
    const EngineSql joined =
        rewriteForEngine("SELECT a.x FROM A a, B WHERE a.k = B.k AND B.m = a.m ORDER BY a.x");
    ASSERT_TRUE(joined.equalities);
    ASSERT_EQ(joined.equalities->size(), 2u);
    // The sides stay as written, B.m on the left, and are not rearranged by table order.
    const ColumnEquality& second = (*joined.equalities)[1];
    EXPECT_EQ(second.leftTable + "." + second.leftColumn + "=" + second.rightTable + "." +
                  second.rightColumn,
              "B.m=a.m");
    const EngineSql unfiltered = rewriteForEngine("SELECT x FROM A");
    // An empty list and no list mean different things: empty says that there is no WHERE, absent
    // says that the equalities do not describe the statement fully.
    ASSERT_TRUE(unfiltered.equalities);
    EXPECT_TRUE(unfiltered.equalities->empty());
    // Each of these has something besides plain table.column = table.column terms joined by AND.
    // Note 1.5 = 2.5, whose points could be mistaken for qualified names, and the DISTINCT query,
    // whose WHERE alone would qualify.
    for (const char* sql :
         {"SELECT x FROM A, B WHERE A.k = 'x'", "SELECT x FROM A, B WHERE k = m",
          "SELECT x FROM A, B WHERE A.k = B.k OR A.m = B.m", "SELECT x FROM A, B WHERE A.k <= B.k",
          "SELECT x FROM A, B WHERE A.k == B.k", "SELECT x FROM A, B WHERE (A.k = B.k)",
          "SELECT x FROM A, B WHERE A.k = B.k AND", "SELECT x FROM A, B WHERE A.k = B.k + 1",
          "SELECT x FROM A WHERE 1.5 = 2.5", "SELECT DISTINCT x FROM A, B WHERE A.k = B.k"})
        EXPECT_FALSE(rewriteForEngine(sql).equalities) << sql;
}

TEST(SplitOleDateTest, TakesTheDayAndFailsOutsideYears100To9999) {
    // The fraction is a time of day and is cut toward zero: -1.5 is noon of day -1, 29 December
    // 1899, where rounding down would give the 28th. For the same reason -657434.5 still belongs
    // to the first valid day, while -657435 lies outside.
    struct Case {
        double value;
        // A year of -1 stands for an expected failure, in which all three fields are set to -1.
        DateFields expected;
    } cases[] = {
        {40524.0, {2010, 12, 12}},    {40524.999, {2010, 12, 12}}, {0.0, {1899, 12, 30}},
        {-1.5, {1899, 12, 29}},       {-657434.0, {100, 1, 1}},    {2958465.9, {9999, 12, 31}},
        {-657434.5, {100, 1, 1}},     {-657435.0, {-1, -1, -1}},   {2958466.0, {-1, -1, -1}},
        {std::nan(""), {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        // Starts from zeros, so that fields left untouched by a failing call would not pass for
        // -1.
        DateFields d{0, 0, 0};
        const bool ok = splitOleDate(c.value, d);
        EXPECT_EQ(ok, c.expected.year != -1) << c.value;
        EXPECT_EQ(d.year, c.expected.year) << c.value;
        EXPECT_EQ(d.month, c.expected.month) << c.value;
        EXPECT_EQ(d.day, c.expected.day) << c.value;
    }
}

}  // namespace
}  // namespace sarvello
