// Databases from the writer, read back through libmdb.

#include <gtest/gtest.h>

#include <mdbtools.h>

#include <fstream>

#include "JetFixtures.h"
#include "JetTestSupport.h"
#include "tools/jet/JetWriter.h"

namespace {

using jettest::allRows;
using nlohmann::json;

class JetLibmdbTest : public ::testing::Test {
  protected:
    // Uses one fixed name, so a second call within a test replaces the first file. The file lives
    // only as long as dir_, that is, until the test ends.
    std::filesystem::path write(const json& description) {
        const auto file = dir_ / "test.mdb";
        jet::writeDatabase(description, file);
        return file;
    }
    jettest::TempDir dir_;
};

TEST_F(JetLibmdbTest, EveryTypeRoundTrips) {
    const json description = jettest::allTypesDescription();
    const auto file = write(description);
    const json& table = description["tables"]["Tipi"];
    const auto read = jettest::readWithLibmdb(file, "Tipi");
    jettest::expectLibmdbRows(read, table, allRows(table["rows"].size()));
    // The types are compared in the order in which the columns were described, so this also
    // catches columns that come back in another order.
    EXPECT_EQ(read.columnTypes,
              (std::vector<int>{MDB_BYTE, MDB_INT, MDB_LONGINT, MDB_FLOAT, MDB_DOUBLE, MDB_BOOL,
                                MDB_DATETIME, MDB_TEXT, MDB_TEXT, MDB_MEMO}));
}

// What libmdb itself hands over for the kinds later Access versions write,
// which is why the program decodes them from their bytes: a GUID with its
// last two groups run together, the large number and the extended date under
// type codes it does not name, a calculated text as its stored wrapper.
TEST_F(JetLibmdbTest, LaterAccessKindsAsLibmdbHandsThemOver) {
    const auto file = write(
        {{"version", 6},
         {"tables",
          {{"Nuovi",
            {{"columns", json::array({{{"name", "g"}, {"type", "GUID"}},
                                      {{"name", "b"}, {"type", "BIGINT"}},
                                      {{"name", "x"}, {"type", "DATETIMEEXT"}},
                                      {{"name", "c"}, {"type", "TEXT"}, {"calculated", true}}})},
             {"rows", json::array({json::array({"{8E39276A-BCA8-4AC4-891E-49911D8438DD}", 258,
                                                "2011-06-12T08:30:00", "Wayne, Bruce"})})}}}}}});
    const auto read = jettest::readWithLibmdb(file, "Nuovi");
    EXPECT_EQ(read.columnTypes, (std::vector<int>{MDB_REPID, 0x13, 0x14, MDB_TEXT}));
    ASSERT_EQ(read.rows.size(), 1u);
    // The hyphen between 891E and 49911D8438DD is absent in libmdb's text, though it was present
    // in the value written.
    EXPECT_EQ(read.rows[0][0].text, "{8E39276A-BCA8-4AC4-891E49911D8438DD}");
    // 258 is 0x0102, stored with the low byte first: 2, 1, then six zeros.
    EXPECT_EQ(read.rows[0][1].fixed, (std::vector<unsigned char>{2, 1, 0, 0, 0, 0, 0, 0}));
    // The day number fills 19 digits, then a colon, then the seconds since midnight in 12 digits:
    // 8 * 3600 + 30 * 60 = 30600. That makes 32 characters, the part compared below; the bytes
    // that follow are not looked at.
    const std::string days = "0000000000000734299:000000030600";  // 2011-06-12, 08:30
    EXPECT_EQ(std::string(read.rows[0][2].fixed.begin(), read.rows[0][2].fixed.begin() + 32), days);
    EXPECT_NE(read.rows[0][3].text, "Wayne, Bruce");
}

TEST_F(JetLibmdbTest, EmptyTextIsNotNull) {
    const auto file = write(jettest::allTypesDescription());
    const auto read = jettest::readWithLibmdb(file, "Tipi");
    // Row 1 holds nulls, row 2 empty texts and an empty memo.
    for (int column : {7, 8, 9}) {
        EXPECT_TRUE(read.rows[1][column].isNull) << column;
        EXPECT_FALSE(read.rows[2][column].isNull) << column;
        EXPECT_EQ(read.rows[2][column].text, "") << column;
    }
}

TEST_F(JetLibmdbTest, CatalogListsTheUserTablesOnly) {
    json description = {{"tables", json::object()}};
    for (const char* name : {"orario", "Treni", "Stazioni"}) {
        description["tables"][name] = jettest::countingTable(3);
    }
    const auto file = write(description);
    auto names = jettest::libmdbUserTables(file);
    // Sorted so that the check does not depend on catalog order. The comparison goes by bytes,
    // which puts capitals before "orario". The list must match exactly, so a system table showing
    // up among the user tables fails the test.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Stazioni", "Treni", "orario"}));
    EXPECT_EQ(jettest::readWithLibmdb(file, "Treni").rows.size(), 3u);
}

TEST_F(JetLibmdbTest, DefinitionOverSeveralPages) {
    const json description = {{"tables", {{"Larga", jettest::wideTable()}}}};
    const auto file = write(description);
    // allRows(3) relies on wideTable() having three rows.
    jettest::expectLibmdbRows(jettest::readWithLibmdb(file, "Larga"),
                              description["tables"]["Larga"], allRows(3));
}

TEST_F(JetLibmdbTest, EmptyTableHasNoRows) {
    const auto file = write({{"tables", {{"Vuota", jettest::countingTable(0)}}}});
    const auto read = jettest::readWithLibmdb(file, "Vuota");
    // Two separate sources: rowCount is the number stored in the table definition, while the rows
    // come from scanning the data pages. Both have to say none.
    EXPECT_EQ(read.rowCount, 0);
    EXPECT_TRUE(read.rows.empty());
}

TEST_F(JetLibmdbTest, LargeTableKeepsItsRowsInOrder) {
    const int count = 300000;
    const json description = {{"tables", {{"Transiti", jettest::countingTable(count)}}}};
    const auto file = write(description);
    // Makes sure the table really spreads over more than 1000 pages of 4096 bytes; otherwise the
    // test could pass without reaching the case it is for.
    EXPECT_GT(std::filesystem::file_size(file), 1000u * 4096u);  // many data pages
    const auto read = jettest::readWithLibmdb(file, "Transiti");
    jettest::expectLibmdbRows(read, description["tables"]["Transiti"], allRows(count));
}

// Reads the first column (a Long) of each live row as a reader that follows
// the format to the letter: deleted slots skipped, pointer slots followed,
// moved rows not read where they lie.
std::vector<std::int32_t> scanFollowingPointers(const std::filesystem::path& file,
                                                std::uint32_t definitionPage) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    // Numbers are stored low byte first: the bytes 2C 01 give 0x012C, or 300.
    const auto u16 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16);
    };
    // The slots start 14 bytes into a page and take two bytes each, so the slot of row 3 is at 14
    // + 6 = 20. The low 13 bits are the row's offset in the page and the bits above are flags:
    // 0x4F00 means offset 0x0F00 with the pointer flag 0x4000 set. Returns the raw slot, flags
    // included, and the row's position in the whole file.
    const auto firstLong = [&](std::size_t page, std::size_t row) {
        const std::size_t base = page * 4096;
        const std::size_t offset = u16(base + 14 + 2 * row);
        return std::pair{offset, base + (offset & 0x1FFF)};
    };
    std::vector<std::int32_t> values;
    // Starts at 1 because page 0 holds the file header. Of the rest, only data pages (type 0x01)
    // owned by the wanted table's definition page count.
    for (std::size_t page = 1; page < bytes.size() / 4096; ++page) {
        const std::size_t base = page * 4096;
        if (bytes[base] != 0x01 || u32(base + 4) != definitionPage) continue;
        for (std::size_t row = 0; row < static_cast<std::size_t>(u16(base + 12)); ++row) {
            auto [flags, at] = firstLong(page, row);
            // This must come before the pointer test. It is also all that keeps a moved row from
            // being read a second time where it lies, so the slot of such a row has to carry this
            // flag.
            if (flags & 0x8000) continue;
            if (flags & 0x4000) {
                // The low byte is the row and the upper three are the page: 0x00012A03 means row 3
                // of page 0x12A, or 298. The flags of the slot it leads to are not tested, because
                // a moved row is meant to be reached only this way.
                const std::uint32_t pointer = u32(at);
                std::tie(flags, at) = firstLong(pointer >> 8, pointer & 0xFF);
            }
            // Skips the two-byte column count that opens a row; the first fixed column follows it
            // directly.
            values.push_back(static_cast<std::int32_t>(u32(at + 2)));
        }
    }
    return values;
}

TEST_F(JetLibmdbTest, DeletedRowsAreSkippedAndMovedRowsRead) {
    const json description = {{"tables", {{"Modificata", jettest::editedTable()}}}};
    const auto file = write(description);
    const auto read = jettest::readWithLibmdb(file, "Modificata");
    // libmdb skips pointer slots and reads moved rows where they lie.
    jettest::expectLibmdbRows(read, description["tables"]["Modificata"],
                              jettest::editedScanOrder());

    // Opened directly because the helpers return names and rows but not the page of the
    // definition, which the scan needs to tell this table's data pages from others.
    MdbHandle* mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
    ASSERT_NE(mdb, nullptr);
    mdb_read_catalog(mdb, MDB_TABLE);
    std::uint32_t definitionPage = 0;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (std::string(entry->object_name) == "Modificata") definitionPage = entry->table_pg;
    }
    mdb_close(mdb);
    std::vector<std::int32_t> expected;
    // The first column counts 0, 1, 2, so the index of a written row is also the value expected
    // from it.
    for (std::size_t r : jettest::editedLiveRows())
        expected.push_back(static_cast<std::int32_t>(r));
    EXPECT_EQ(scanFollowingPointers(file, definitionPage), expected);
}

// The description is built and the file written twice from scratch, so a random number or an
// uninitialised byte that got into the file would show as a difference.
TEST_F(JetLibmdbTest, SameDescriptionGivesTheSameFile) {
    const auto first = dir_ / "a.mdb";
    const auto second = dir_ / "b.mdb";
    jet::writeDatabase(jettest::allTypesDescription(), first);
    jet::writeDatabase(jettest::allTypesDescription(), second);
    std::ifstream a(first, std::ios::binary), b(second, std::ios::binary);
    EXPECT_TRUE(
        std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b)));
}

}  // namespace
