// Databases from the writer, read by the mdbtools utilities.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "JetFixtures.h"
#include "JetTestSupport.h"
#include "tools/jet/JetWriter.h"

namespace {

using nlohmann::json;

// Error output is merged into the result, so a tool's complaint ends up in the text that a test
// compares and is shown when it fails. The exit status is not looked at, and a pipe that cannot be
// opened gives an empty text.
std::string run(const std::string& tool, const std::string& arguments) {
    const std::string command = tool + " " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[65536];
    // A pipe may hand over less than a full buffer; only a count of 0 ends the loop. Appending by
    // count needs no terminating zero.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

class JetMdbToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v mdb-export mdb-json mdb-schema mdb-tables >/dev/null") != 0) {
            // Skipping returns from SetUp, so no database is written and the test body does not
            // run.
            GTEST_SKIP() << "the mdbtools utilities are not installed (Debian package mdbtools)";
        }
        jet::writeDatabase(jettest::allTypesDescription(), file_);
    }
    std::string quoted() const { return "'" + file_.string() + "'"; }
    jettest::TempDir dir_;
    // Initialised from dir_, so it must stay declared after it: members are set up in order of
    // declaration.
    std::filesystem::path file_ = dir_ / "tipi.mdb";
};

TEST_F(JetMdbToolsTest, TablesAndSchema) {
    // The exact comparison also shows that no system table is listed.
    EXPECT_EQ(run("mdb-tables", "-1 " + quoted()), "Tipi\n");
    const std::string schema = run("mdb-schema", quoted());
    for (const char* column :
         {"[Byte]\t\t\tByte", "[Intero]\t\t\tInteger", "[Lungo]\t\t\tLong Integer",
          "[Singolo]\t\t\tSingle", "[Doppio]\t\t\tDouble", "[Vero]\t\t\tBoolean NOT NULL",
          "[Quando]\t\t\tDateTime", "[Codice]\t\t\tText (10)", "[Nome]\t\t\tText (255)",
          "[Note]\t\t\tMemo/Hyperlink"}) {
        EXPECT_NE(schema.find(column), std::string::npos) << column << "\n" << schema;
    }
}

TEST_F(JetMdbToolsTest, JsonExportGivesTheValues) {
    std::istringstream lines(run("mdb-json", "-T '%Y-%m-%dT%H:%M:%S' " + quoted() + " Tipi"));
    std::vector<json> rows;
    // The tool prints one object per line. Anything else in the output, such as an error message,
    // makes the parse throw and the test fail.
    for (std::string line; std::getline(lines, line);) rows.push_back(json::parse(line));
    const json written = jettest::allTypesDescription()["tables"]["Tipi"]["rows"];
    // Fatal on a mismatch, because the rows are indexed by number below.
    ASSERT_EQ(rows.size(), written.size());
    EXPECT_EQ(rows[0]["Nome"], "Città");
    EXPECT_EQ(rows[0]["Lungo"], 300000);
    EXPECT_EQ(rows[0]["Quando"], "2010-12-12T08:30:00");
    EXPECT_EQ(rows[3]["Codice"], "È à ò €");
    EXPECT_EQ(rows[3]["Note"], "Lunedì: È à ò € ù");
    EXPECT_EQ(rows[3]["Intero"], 32767);
    // Written rows are arrays and the exported ones objects, so position 8 stands for Nome and 9
    // for Note, following the column order.
    EXPECT_EQ(rows[4]["Nome"], written[4][8]);
    EXPECT_EQ(rows[4]["Note"], written[4][9]);
    EXPECT_EQ(rows[5]["Note"], jettest::chainedMemo());
    // The tool leaves a null out of the object instead of writing it as null.
    EXPECT_FALSE(rows[1].contains("Nome"));  // null
}

TEST_F(JetMdbToolsTest, CsvExportKeepsRowOrder) {
    const auto file = dir_ / "righe.mdb";
    jet::writeDatabase({{"tables", {{"Righe", jettest::countingTable(5000)}}}}, file);
    std::istringstream lines(run("mdb-export", "'" + file.string() + "' Righe"));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "N,Stazione,Ora");
    for (int i = 0; i < 5000 && std::getline(lines, line); ++i) {
        // Row 4 gives 4,"S100004",240. Every third row has a null in the last column, so row 3
        // gives 3,"S100003", with nothing after the comma.
        const std::string expected = std::to_string(i) + ",\"S" + std::to_string(100000 + i) +
                                     "\"," + (i % 3 == 0 ? "" : std::to_string(i * 60));
        ASSERT_EQ(line, expected);
    }
    EXPECT_FALSE(std::getline(lines, line));
}

}  // namespace
