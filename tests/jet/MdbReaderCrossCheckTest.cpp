// Databases from the writer, read back by an independent reader: the npm
// package mdb-reader, run under Node.js.

#include <gtest/gtest.h>

#include "JetFixtures.h"
#include "JetTestSupport.h"
#include "tools/jet/JetWriter.h"

namespace {

using jettest::allRows;
using nlohmann::json;

class MdbReaderCrossCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine without Node.js or the
        // package reports skipped tests, not failed ones.
        if (const auto why = jettest::mdbReaderUnavailable()) GTEST_SKIP() << *why;
    }
    // Returns the object that maps table names to their columns, rows and row count, without the
    // outer "tables" level, so tests index it by table name.
    json writeAndRead(const json& description) {
        const auto file = dir_ / "test.mdb";
        jet::writeDatabase(description, file);
        return jettest::readWithMdbReader(file)["tables"];
    }
    jettest::TempDir dir_;
};

TEST_F(MdbReaderCrossCheck, EveryTypeRoundTrips) {
    const json description = jettest::allTypesDescription();
    const json read = writeAndRead(description);
    const json& table = description["tables"]["Tipi"];
    jettest::expectMdbReaderRows(read["Tipi"], table, allRows(table["rows"].size()));
}

// The kinds Access 2016 and 2019 added, under the header Access 2019 writes.
TEST_F(MdbReaderCrossCheck, LaterAccessKindsRoundTrip) {
    // The values sit where a reader in JavaScript could lose digits. 9007199254740993 is 2^53 + 1,
    // the first whole number a double cannot hold. The smallest 64-bit number is written as a
    // subtraction because its digits alone overflow a long long literal before the minus sign
    // applies. The seventh decimal of the seconds is finer than the milliseconds of a JavaScript
    // Date, and the other dates are the ends of the range, years 1 and 9999. The last row adds a
    // null GUID.
    const json table = {{"columns", json::array({{{"name", "Guid"}, {"type", "GUID"}},
                                                 {{"name", "Grande"}, {"type", "BIGINT"}},
                                                 {{"name", "Esteso"}, {"type", "DATETIMEEXT"}}})},
                        {"rows", json::array({
                                     {"{8E39276A-BCA8-4AC4-891E-49911D8438DD}", 9007199254740993LL,
                                      "2011-06-12T08:30:00.5000001"},
                                     {"{00000000-0000-0000-0000-0000000000FF}",
                                      -9223372036854775807LL - 1, "0001-01-01T00:00:00"},
                                     {nullptr, 0, "9999-12-31T23:59:59.9999999"},
                                 })}};
    const json read = writeAndRead({{"version", 6}, {"tables", {{"Nuovi", table}}}});
    jettest::expectMdbReaderRows(read["Nuovi"], table, allRows(3));
}

TEST_F(MdbReaderCrossCheck, SeveralTablesOverManyPages) {
    // 100,000 rows take more pages (about 700) than a usage map in the row covers.
    json description = {
        {"tables",
         {{"Transiti", jettest::countingTable(100000)}, {"Stazioni", jettest::countingTable(5)}}}};
    const json read = writeAndRead(description);
    // Exactly the two user tables, so a system table in the dump would fail here. The small table
    // beside the large one shows that the rows of each stay with their own table.
    EXPECT_EQ(read.size(), 2u);
    jettest::expectMdbReaderRows(read["Transiti"], description["tables"]["Transiti"],
                                 allRows(100000));
    jettest::expectMdbReaderRows(read["Stazioni"], description["tables"]["Stazioni"], allRows(5));
}

TEST_F(MdbReaderCrossCheck, DefinitionOverSeveralPages) {
    const json description = {{"tables", {{"Larga", jettest::wideTable()}}}};
    // The expected rows come from the description that was written, and allRows(3) relies on
    // wideTable() having three of them.
    jettest::expectMdbReaderRows(writeAndRead(description)["Larga"], description["tables"]["Larga"],
                                 allRows(3));
}

TEST_F(MdbReaderCrossCheck, DeletedRowsAreSkippedAndMovedRowsRead) {
    const json description = {{"tables", {{"Modificata", jettest::editedTable()}}}};
    const json read = writeAndRead(description);
    // The same order as for libmdb: this reader too returns moved rows where they lie, after the
    // live rows left in place, and not at the position of their pointers. editedLiveRows() would
    // therefore be the wrong expectation here.
    jettest::expectMdbReaderRows(read["Modificata"], description["tables"]["Modificata"],
                                 jettest::editedScanOrder());
}

}  // namespace
