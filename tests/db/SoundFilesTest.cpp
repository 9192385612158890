// Every kind of sound file the writer makes, the same the other reader's
// cross-check reads, scanned whole: none may look damaged to the checks that
// refuse lost or multiplied rows (deleted rows, rows moved behind pointers,
// long values on long-value pages and in chains, tables over many pages,
// definitions over several pages, usage maps in the row and on bitmap pages).

#include <gtest/gtest.h>

#include "JetFixtures.h"
#include "db/JetFile.h"
#include "support/TempFolder.h"
#include "tools/generator/TimetableGenerator.h"
#include "tools/jet/JetWriter.h"

namespace sarvello {
namespace {

using nlohmann::json;

struct SoundFile {
    const char* name;
    std::function<json()> describe;
};

void PrintTo(const SoundFile& f, std::ostream* os) {
    *os << f.name;
}

json oneTable(const char* name, json table) {
    return json{{"tables", {{name, std::move(table)}}}};
}

const std::vector<SoundFile>& soundFiles() {
    static const std::vector<SoundFile> files = {
        {"EveryType", [] { return jettest::allTypesDescription(); }},
        {"ManyPages",
         [] {
             return json{{"tables",
                          {{"Transiti", jettest::countingTable(100000)},
                           {"Stazioni", jettest::countingTable(5)}}}};
         }},
        {"EmptyTable", [] { return oneTable("Vuota", jettest::countingTable(0)); }},
        {"WideDefinition", [] { return oneTable("Larga", jettest::wideTable()); }},
        {"DeletedAndMovedRows", [] { return oneTable("Modificata", jettest::editedTable()); }},
        // Access may leave a table's count of rows below the rows it holds.
        {"CountBelowTheRows",
         [] {
             json table = jettest::editedTable();
             table["declaredRows"] = 3;
             return oneTable("Contata", std::move(table));
         }},
        {"SampleTimetable", [] { return generator::sampleTimetable(); }},
        {"NationalTimetable", [] { return generator::nationalTimetable(400); }},
    };
    return files;
}

class SoundFiles : public ::testing::TestWithParam<SoundFile> {};

TEST_P(SoundFiles, ScanWholeWithEveryLiveRowOnce) {
    testing::TempFolder folder;
    const auto path = folder.path() / "sound.mdb";
    const json description = GetParam().describe();
    jet::writeDatabase(description, path);
    JetFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, error)) << error;
    for (const auto& [name, table] : description["tables"].items()) {
        JetTable* jet = file.findTable(name);
        ASSERT_NE(jet, nullptr) << name;
        const std::size_t deleted = table.contains("deleted") ? table["deleted"].size() : 0;
        std::size_t rows = 0;
        EXPECT_NO_THROW(jet->scan([&](const std::vector<JetValue>&) { ++rows; })) << name;
        EXPECT_EQ(rows, table["rows"].size() - deleted) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, SoundFiles, ::testing::ValuesIn(soundFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sarvello
