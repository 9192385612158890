/*
 * Builds table descriptions in JSON and compares what two database readers return with them. A
 * description holds columns and rows, and may list row indexes as deleted or overflow. Each
 * comparison also takes an order, the indexes of the described rows in the sequence the reader
 * should return them, so one description serves for plain and edited tables. The edited table and
 * its two orders draw on the same index lists and have to change together.
 */
#include "JetFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace jettest {

using nlohmann::json;

// The text begins "€È0€È1". The euro sign lies outside the first 256 code points, so the text
// cannot be stored at one byte a character.
std::string chainedMemo() {
    std::string memo;
    for (int i = 0; i < 3000; ++i) memo += "€È" + std::to_string(i % 10);
    return memo;  // 9000 characters, not compressible: about 18 KB, five pages
}

// One column for each type, and rows for the edge cases: ordinary values, all nulls, zeros and
// empty texts (which must stay distinct from null), values at the ends of the integer ranges, and
// a memo spread over several pages.
json allTypesDescription() {
    const std::string onePageMemo(2000, '1');
    // Exactly 255 characters, the size of a TEXT column that states none, though 257 bytes in
    // UTF-8: the limit counts characters.
    const std::string longText = std::string(254, 'a') + "€";
    return {
        {"tables",
         {{"Tipi",
           {{"columns", json::array({{{"name", "Byte"}, {"type", "BYTE"}},
                                     {{"name", "Intero"}, {"type", "INT"}},
                                     {{"name", "Lungo"}, {"type", "LONG"}},
                                     {{"name", "Singolo"}, {"type", "FLOAT"}},
                                     {{"name", "Doppio"}, {"type", "DOUBLE"}},
                                     {{"name", "Vero"}, {"type", "BOOLEAN"}},
                                     {{"name", "Quando"}, {"type", "DATETIME"}},
                                     {{"name", "Codice"}, {"type", "TEXT"}, {"size", 10}},
                                     {{"name", "Nome"}, {"type", "TEXT"}},
                                     {{"name", "Note"}, {"type", "MEMO"}}})},
            {"rows",
             json::array({
                 {1, -2, 300000, 1.5, 2.25, true, "2010-12-12T08:30:00", "S01", "Città", "breve"},
                 {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr},
                 {0, 0, 0, 0, 0, false, "1899-12-30T00:00:00", "", "", ""},
                 {255, 32767, 2147483647, 3.4e38, 1e300, true, "2011-12-10T23:59:59", "È à ò €",
                  "SAN DONÀ di Piave", "Lunedì: È à ò € ù"},
                 {7, -32768, -2147483647 - 1, -0.125, -1234567.890123, false, "2038-01-19T03:14:08",
                  "0123456789", longText, onePageMemo},
                 {9, 1, 86400, 1e-3, 0.1, true, "1999-02-28T12:00:00", "a", "b", chainedMemo()},
             })}}}}}};
}

json countingTable(int count) {
    json rows = json::array();
    for (int i = 0; i < count; ++i) {
        // Row 4 is {4, "S100004", 240}. Every third row, from row 0 on, has a null time, so rows
        // with and without nulls alternate through the pages.
        rows.push_back({i, "S" + std::to_string(100000 + i), i % 3 == 0 ? json() : json(i * 60)});
    }
    return {{"columns", json::array({{{"name", "N"}, {"type", "LONG"}},
                                     {{"name", "Stazione"}, {"type", "TEXT"}, {"size", 10}},
                                     {{"name", "Ora"}, {"type", "LONG"}}})},
            {"rows", rows}};
}

// The 200 names take some 40 characters each, at two bytes a character about 16 KB, so the column
// definitions cannot fit in one 4 KB page.
json wideTable() {
    json columns = json::array();
    json rows = json::array();
    for (int c = 0; c < 200; ++c) {
        const std::string name = "Colonna con un nome piuttosto lungo n. " + std::to_string(c);
        columns.push_back(c % 2 ? json{{"name", name}, {"type", "LONG"}}
                                : json{{"name", name}, {"type", "TEXT"}, {"size", 20}});
    }
    for (int r = 0; r < 3; ++r) {
        json row = json::array();
        for (int c = 0; c < 200; ++c) {
            // Row number and column number are both in the value, 2005 for row 2, column 5, so a
            // cell read from the wrong place shows.
            row.push_back(c % 2 ? json(r * 1000 + c) : json("v" + std::to_string(r * 1000 + c)));
        }
        rows.push_back(row);
    }
    return {{"columns", columns}, {"rows", rows}};
}

// The order for a table without edits: 0 to n - 1.
std::vector<std::size_t> allRows(std::size_t n) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

namespace {

// Copies the bytes in the machine's own order, without needing them aligned. Bytes of any other
// length than T's leave the value at zero.
template <typename T>
T fromBytes(const std::vector<unsigned char>& bytes) {
    T value{};
    if (bytes.size() == sizeof(T)) std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

void expectLibmdbCell(const Cell& cell, const std::string& type, const json& expected) {
    if (type == "BOOLEAN") {
        // The engine keeps a Boolean in the null mask: null reads as false.
        EXPECT_EQ(!cell.isNull, expected.is_boolean() && expected.get<bool>());
        return;
    }
    // An ASSERT leaves only this function, so the caller has to check for failures itself.
    ASSERT_EQ(cell.isNull, expected.is_null());
    if (expected.is_null()) return;
    if (type == "BYTE") {
        EXPECT_EQ(fromBytes<std::uint8_t>(cell.fixed), expected.get<int>());
    } else if (type == "INT") {
        EXPECT_EQ(fromBytes<std::int16_t>(cell.fixed), expected.get<int>());
    } else if (type == "LONG") {
        EXPECT_EQ(fromBytes<std::int32_t>(cell.fixed), expected.get<int>());
    } else if (type == "FLOAT") {
        // The expected number is narrowed first, since a value such as 0.001 has no exact float
        // and would differ from its double.
        EXPECT_EQ(fromBytes<float>(cell.fixed), static_cast<float>(expected.get<double>()));
    } else if (type == "DOUBLE") {
        EXPECT_EQ(fromBytes<double>(cell.fixed), expected.get<double>());
    } else {
        // Dates, texts and memos are all compared as text, dates in the form the description uses.
        EXPECT_EQ(cell.text, expected.get<std::string>());
    }
}

}  // namespace

// The r-th row read must equal the described row order[r]. Deleted rows are simply absent from
// `order`, and the stored row count must match its length.
void expectLibmdbRows(const LibmdbTable& read, const json& table,
                      const std::vector<std::size_t>& order) {
    const auto& columns = table["columns"];
    ASSERT_EQ(read.columnNames.size(), columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(read.columnNames[c], columns[c]["name"].get<std::string>());
    }
    EXPECT_EQ(read.rowCount, static_cast<long>(order.size()));
    ASSERT_EQ(read.rows.size(), order.size());
    for (std::size_t r = 0; r < order.size(); ++r) {
        const auto& expected = table["rows"][order[r]];
        for (std::size_t c = 0; c < columns.size(); ++c) {
            SCOPED_TRACE("row " + std::to_string(r) + ", column " +
                         columns[c]["name"].get<std::string>());
            expectLibmdbCell(read.rows[r][c], columns[c]["type"].get<std::string>(), expected[c]);
            // Stops at the first bad cell rather than reporting thousands. It also stops if the
            // test had already failed before this call.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

void expectMdbReaderRows(const json& read, const json& table,
                         const std::vector<std::size_t>& order) {
    const auto& columns = table["columns"];
    ASSERT_EQ(read["columns"].size(), columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(read["columns"][c]["name"], columns[c]["name"]);
        EXPECT_EQ(read["columns"][c]["type"], columns[c]["type"]);
        if (columns[c]["type"] == "TEXT") {
            // A TEXT column described without a size must come back as 255.
            EXPECT_EQ(read["columns"][c]["size"], columns[c].value("size", 255));
        }
    }
    EXPECT_EQ(read["rowCount"], order.size());
    ASSERT_EQ(read["rows"].size(), order.size());
    for (std::size_t r = 0; r < order.size(); ++r) {
        const auto& expected = table["rows"][order[r]];
        const auto& got = read["rows"][r];
        for (std::size_t c = 0; c < columns.size(); ++c) {
            SCOPED_TRACE("row " + std::to_string(r) + ", column " +
                         columns[c]["name"].get<std::string>());
            const std::string type = columns[c]["type"];
            const json& want = expected[c];
            if (type == "BOOLEAN") {
                EXPECT_EQ(got[c], json(want.is_boolean() && want.get<bool>()));
            } else if (want.is_null()) {
                EXPECT_TRUE(got[c].is_null()) << got[c].dump();
            } else if (type == "FLOAT") {
                // The reader hands floats on as doubles, so the expected value takes the same way
                // through float: 0.001 becomes about 0.00100000005.
                EXPECT_EQ(got[c].get<double>(),
                          static_cast<double>(static_cast<float>(want.get<double>())));
            } else if (type == "DOUBLE") {
                EXPECT_EQ(got[c].get<double>(), want.get<double>());
            } else if (type == "BIGINT") {
                // A large number comes back as a JSON string of its digits, not as a number.
                EXPECT_EQ(got[c], json(want.dump()));
            } else if (type == "DATETIMEEXT") {
                const std::string text = want.get<std::string>();
                // Extended dates come back with seven decimals. A description that stops at the
                // seconds is 19 characters long and gets zeros added; one with a fraction must
                // already have all seven.
                EXPECT_EQ(got[c], json(text.size() == 19 ? text + ".0000000" : text));
            } else if (type == "BYTE" || type == "INT" || type == "LONG") {
                EXPECT_EQ(got[c].get<std::int64_t>(), want.get<std::int64_t>());
            } else {
                EXPECT_EQ(got[c], want);
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace jettest

namespace jettest {

namespace {
// Both ends of the 600 rows are deleted, and rows next to them are moved. The two lists must share
// no index, because the scan order appends every moved row.
const std::vector<std::size_t> editedDeleted = {0, 5, 299, 599};
const std::vector<std::size_t> editedMoved = {1, 250, 598};
bool contains(const std::vector<std::size_t>& v, std::size_t x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}
}  // namespace

// All 600 rows stay in the description. The edits are only lists of indexes beside them, so the
// orders below can still refer to the original positions.
json editedTable() {
    json table = countingTable(600);
    table["deleted"] = editedDeleted;
    table["overflow"] = editedMoved;
    return table;
}

// Moved rows come last: 593 untouched rows from 2, 3, 4, 6 onwards, then 1, 250 and 598, which
// makes 596.
std::vector<std::size_t> editedScanOrder() {
    std::vector<std::size_t> order;
    for (std::size_t r = 0; r < 600; ++r) {
        if (!contains(editedDeleted, r) && !contains(editedMoved, r)) order.push_back(r);
    }
    order.insert(order.end(), editedMoved.begin(), editedMoved.end());
    return order;
}

// The same 596 rows in their original order, with the moved ones at their old places: 1, 2, 3, 4,
// 6 and so on up to 598.
std::vector<std::size_t> editedLiveRows() {
    std::vector<std::size_t> order;
    for (std::size_t r = 0; r < 600; ++r) {
        if (!contains(editedDeleted, r)) order.push_back(r);
    }
    return order;
}

}  // namespace jettest
