// Bad descriptions: the error names the place of the fault and no file is left.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "JetTestSupport.h"
#include "tools/jet/JetWriter.h"

namespace {

using nlohmann::json;

struct BadInput {
    const char* what;
    const char* description;  // JSON text
    std::vector<std::string> mentions;
};

const std::string columns =
    R"("columns": [{"name": "Treno", "type": "LONG"}, {"name": "Cat", "type": "TEXT", "size": 3},
                   {"name": "Da", "type": "DATETIME"}, {"name": "B", "type": "BYTE"},
                   {"name": "I", "type": "INT"}, {"name": "F", "type": "FLOAT"},
                   {"name": "Ok", "type": "BOOLEAN"}, {"name": "M", "type": "MEMO"}])";

// Puts the given rows after a valid one, so the first row passed in is row 1 and not row 0: an
// error naming row 1 shows that row 0 was accepted and that rows count from 0. What comes in
// `extra` lands after the closing bracket of the rows but still inside the table object, so it
// must begin with its own comma, as in `, "deleted": [2]`.
std::string table(const std::string& rows, const std::string& extra = "") {
    return R"({"tables": {"Treni": {)" + columns +
           R"(, "rows": [[1, "R", null, 0, 0, 0, true, ""], )" + rows + "]" + extra + "}}}";
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& cases() {
    // Each entry pairs a JSON text with the fragments its error must contain. Numbers sit just
    // past a limit where there is one: 2147483648 for a Long, 256 and -1 for a Byte, 32768 for an
    // Int, while 1e39 exceeds the largest float, about 3.4e38. "RV€X" is four characters but six
    // UTF-8 bytes, and its message must speak of 3 characters. "deleted": [2] points past the two
    // rows 0 and 1. The list is built on the first call and kept, so references into it stay
    // valid.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> all = {
        {table(R"(["x", "R", null, 0, 0, 0, true, ""])"),
         {"table 'Treni'", "row 1", "column 'Treno'"}},
        {table(R"([2147483648, "R", null, 0, 0, 0, true, ""])"), {"row 1", "column 'Treno'"}},
        {table(R"([1.5, "R", null, 0, 0, 0, true, ""])"), {"row 1", "column 'Treno'"}},
        {table(R"([1, "RV€X", null, 0, 0, 0, true, ""])"),
         {"row 1", "column 'Cat'", "3 characters"}},
        {table(R"([1, 7, null, 0, 0, 0, true, ""])"), {"row 1", "column 'Cat'"}},
        {table(R"([1, "R", "2010-02-30T00:00:00", 0, 0, 0, true, ""])"), {"row 1", "column 'Da'"}},
        {table(R"([1, "R", "2010-01-01", 0, 0, 0, true, ""])"), {"row 1", "column 'Da'"}},
        {table(R"([1, "R", null, 256, 0, 0, true, ""])"), {"row 1", "column 'B'"}},
        {table(R"([1, "R", null, -1, 0, 0, true, ""])"), {"row 1", "column 'B'"}},
        {table(R"([1, "R", null, 0, 32768, 0, true, ""])"), {"row 1", "column 'I'"}},
        {table(R"([1, "R", null, 0, 0, 1e39, true, ""])"), {"row 1", "column 'F'"}},
        {table(R"([1, "R", null, 0, 0, "1", true, ""])"), {"row 1", "column 'F'"}},
        {table(R"([1, "R", null, 0, 0, 0, 1, ""])"), {"row 1", "column 'Ok'"}},
        {table(R"([1, "R", null, 0, 0, 0, true, 5])"), {"row 1", "column 'M'"}},
        {table(R"([1, "R", null])"), {"table 'Treni'", "row 1", "8 values"}},
        {table(R"([1, "R", null, 0, 0, 0, true, ""])", R"(, "deleted": [2])"),
         {"table 'Treni'", "\"deleted\""}},
        {table(R"([1, "R", null, 0, 0, 0, true, ""])", R"(, "overflow": ["a"])"),
         {"table 'Treni'", "\"overflow\""}},
        {table(R"([1, "R", null, 0, 0, 0, true, ""])", R"(, "deleted": [1], "overflow": [1])"),
         {"row 1"}},
        {R"({"tables": {"T": {"columns": [{"name": "X", "type": "CURRENCY"}], "rows": []}}})",
         {"table 'T'", "column 'X'", "CURRENCY"}},
        {R"({"tables": {"T": {"columns": [{"name": "X", "type": "TEXT", "size": 256}]}}})",
         {"table 'T'", "column 'X'", "size"}},
        {R"({"tables": {"T": {"columns": [{"name": "X", "type": "LONG"}, {"name": "X", "type": "LONG"}]}}})",
         {"table 'T'", "column 'X'", "twice"}},
        {R"({"tables": {"T": {"columns": [{"type": "LONG"}]}}})", {"table 'T'", "column 0"}},
        {R"({"tables": {"T": {"columns": []}}})", {"table 'T'", "columns"}},
        {R"({"tables": {"MSysObjects": {"columns": [{"name": "X", "type": "LONG"}]}}})",
         {"MSysObjects"}},
        {R"({"tabelle": {}})", {"\"tables\""}},
    };
    return all;
}

// The parameter is an index into cases(), not the case itself, so the number in a failing test's
// name is the position of its entry in that list.
class JetInputErrorTest : public ::testing::TestWithParam<std::size_t> {
  protected:
    jettest::TempDir dir_;
};

// A file already stands at the output path before the call, so the test asks for more than not
// creating one: a failed write must also remove what was there. The stream is a temporary that is
// closed at the end of its statement, before the writer runs.
TEST_P(JetInputErrorTest, NamesThePlaceAndLeavesNoFile) {
    const auto& [text, mentions] = cases()[GetParam()];
    const auto output = dir_ / "out.mdb";
    std::ofstream(output) << "stale file of an earlier run";
    try {
        jet::writeDatabase(json::parse(text), output);
        // FAIL() returns from the test, so the checks on the folder run only after a rejection. An
        // exception other than JetError, such as a parse error from a mistyped case, passes the
        // catch by and fails the test too.
        FAIL() << "accepted: " << text;
    } catch (const jet::JetError& e) {
        // Only fragments are looked for, so the wording around them may change freely as long as
        // the place is still named.
        for (const auto& m : mentions)
            EXPECT_NE(std::string(e.what()).find(m), std::string::npos)
                << e.what() << "\nshould mention: " << m;
    }
    EXPECT_FALSE(std::filesystem::exists(output));
    // Stricter than the line before: a temporary file left under some other name would also fail
    // here. This holds only while the test puts nothing else into the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// The end of the range is exclusive, so there is one test for each entry, and a new entry in
// cases() gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, JetInputErrorTest,
                         ::testing::Range<std::size_t>(0, cases().size()));

TEST(JetInputError, InvalidUtf8InAStringIsRejected) {
    jettest::TempDir dir;
    // Built in memory because json::parse would itself refuse the bad byte, and the writer would
    // never see it. "\xC3" opens a two-byte UTF-8 sequence whose second byte is absent.
    json description = {
        {"tables",
         {{"T",
           {{"columns", json::array({{{"name", "Nome"}, {"type", "TEXT"}}})},
            {"rows", json::array({json::array({"ok"}), json::array({"\xC3"})})}}}}}};
    try {
        jet::writeDatabase(description, dir / "out.mdb");
        FAIL();
    } catch (const jet::JetError& e) {
        // The whole message is compared here, not fragments. The broken byte must appear as
        // U+FFFD, the bytes EF BF BD, so that the message itself is valid UTF-8.
        EXPECT_STREQ(e.what(),
                     "table 'T', row 1, column 'Nome': the string is not valid UTF-8, got "
                     "\"\xEF\xBF\xBD\"");
    }
}

TEST(JetInputError, RowTooLargeForAPage) {
    jettest::TempDir dir;
    json cols = json::array();
    json row = json::array();
    for (int i = 0; i < 9; ++i) {
        cols.push_back({{"name", "T" + std::to_string(i)}, {"type", "TEXT"}});
        row.push_back(std::string(255, 'x') + "");
    }
    // Each value is 250 + 5 = 255 characters, and the euro sign (U+20AC) does not fit in one byte,
    // so two bytes per character give 510. Nine such columns need 9 * 510 = 4590 bytes, more than
    // a page of 4096, though each value on its own is within the limit of a text.
    for (auto& v : row) v = std::string(250, 'x') + "€€€€€";  // not compressible: 510 bytes each
    json description = {{"tables", {{"Larga", {{"columns", cols}, {"rows", json::array({row})}}}}}};
    try {
        jet::writeDatabase(description, dir / "out.mdb");
        FAIL();
    } catch (const jet::JetError& e) {
        EXPECT_NE(std::string(e.what()).find("table 'Larga', row 0"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.mdb"));
}

// Returns what std::system gives, which callers may only compare with zero. The shell sends the
// program's error output to `errors`. The paths stand in single quotes, so spaces are fine but a
// path must not contain a single quote itself.
int runJetwrite(const std::filesystem::path& input, const std::filesystem::path& output,
                const std::filesystem::path& errors) {
    const std::string command = "'" + std::string(JETWRITE_EXECUTABLE) + "' '" + input.string() +
                                "' '" + output.string() + "' 2> '" + errors.string() + "'";
    return std::system(command.c_str());
}

TEST(Jetwrite, WritesTheDescribedDatabase) {
    jettest::TempDir dir;
    std::ofstream(dir / "in.json")
        << R"({"tables": {"orario": {"columns": [{"name": "ValidoDa", "type": "DATETIME"}],
              "rows": [["2010-12-12T00:00:00"]]}}, "comment": "ignored"})";
    EXPECT_EQ(runJetwrite(dir / "in.json", dir / "out.mdb", dir / "err.txt"), 0);
    const auto read = jettest::readWithLibmdb(dir / "out.mdb", "orario");
    ASSERT_EQ(read.rows.size(), 1u);
    // The text has this form because readWithLibmdb sets the date format. The unknown "comment"
    // key in the input must not stop the write.
    EXPECT_EQ(read.rows[0][0].text, "2010-12-12T00:00:00");
}

TEST(Jetwrite, FailsOnMalformedJsonWithoutOutput) {
    jettest::TempDir dir;
    std::ofstream(dir / "in.json") << R"({"tables": {)";
    EXPECT_NE(runJetwrite(dir / "in.json", dir / "out.mdb", dir / "err.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.mdb"));
    std::ifstream err(dir / "err.txt");
    const std::string message((std::istreambuf_iterator<char>(err)), {});
    // The text breaks off inside an open object, so the failure comes from parsing, before there
    // is any table or row to name.
    EXPECT_NE(message.find("not valid JSON"), std::string::npos) << message;
}

TEST(Jetwrite, ReportsBadValuesWithTheirPlace) {
    jettest::TempDir dir;
    std::ofstream(dir / "in.json")
        << R"({"tables": {"Treni": {"columns": [{"name": "Metri", "type": "LONG"}], "rows": [[1], ["tanti"]]}}})";
    EXPECT_NE(runJetwrite(dir / "in.json", dir / "out.mdb", dir / "err.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.mdb"));
    std::ifstream err(dir / "err.txt");
    const std::string message((std::istreambuf_iterator<char>(err)), {});
    // Rows count from 0, so "tanti", in the second row, is reported as row 1. The error must reach
    // the program's error output, not only its exit status.
    EXPECT_NE(message.find("table 'Treni', row 1, column 'Metri'"), std::string::npos) << message;
}

}  // namespace
