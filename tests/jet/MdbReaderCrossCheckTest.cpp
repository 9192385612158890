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
        if (const auto why = jettest::mdbReaderUnavailable()) GTEST_SKIP() << *why;
    }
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

TEST_F(MdbReaderCrossCheck, SeveralTablesOverManyPages) {
    // 100,000 rows take more pages (about 700) than a usage map in the row covers.
    json description = {
        {"tables",
         {{"Transiti", jettest::countingTable(100000)}, {"Stazioni", jettest::countingTable(5)}}}};
    const json read = writeAndRead(description);
    EXPECT_EQ(read.size(), 2u);
    jettest::expectMdbReaderRows(read["Transiti"], description["tables"]["Transiti"],
                                 allRows(100000));
    jettest::expectMdbReaderRows(read["Stazioni"], description["tables"]["Stazioni"], allRows(5));
}

TEST_F(MdbReaderCrossCheck, DefinitionOverSeveralPages) {
    const json description = {{"tables", {{"Larga", jettest::wideTable()}}}};
    jettest::expectMdbReaderRows(writeAndRead(description)["Larga"], description["tables"]["Larga"],
                                 allRows(3));
}

TEST_F(MdbReaderCrossCheck, DeletedRowsAreSkippedAndMovedRowsRead) {
    const json description = {{"tables", {{"Modificata", jettest::editedTable()}}}};
    const json read = writeAndRead(description);
    jettest::expectMdbReaderRows(read["Modificata"], description["tables"]["Modificata"],
                                 jettest::editedScanOrder());
}

}  // namespace
