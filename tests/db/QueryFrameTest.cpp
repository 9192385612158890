// The query frame: caption and progress, rows counted and walked, the kind
// checks with their messages, rows kept before a failure, no rows.

#include <gtest/gtest.h>

#include "TimetableDatabase.h"
#include "db/QueryRunner.h"
#include "db/SqlEngine.h"
#include "support/RecordingFeedback.h"

namespace sarvello {
namespace {

using nlohmann::json;
using testing::column;
using testing::RecordingFeedback;
using testing::TempFolder;

// A test fills table R with open(), sets kinds when it wants the values read back, and calls
// run(). What the frame did is then seen from outside: the progress and messages in feedback, one
// string in stored for each row handed over, and the number of closing calls.
class QueryFrameTest : public ::testing::Test {
  protected:
    // One table R: a Long, a text, a date, a 16-bit integer and a Double.
    void open(json rows) {
        // Must come before any run, which dereferences engine. The order of these columns is the
        // order of the values in every row the tests pass.
        json columns =
            json::array({column("n", "LONG"), column("t", "TEXT", 100), column("d", "DATETIME"),
                         column("s", "INT"), column("r", "DOUBLE")});
        const auto path = folder.path() / "frame.mdb";
        jet::writeDatabase(json{{"tables", {{"R", {{"columns", columns}, {"rows", rows}}}}}}, path);
        std::string error;
        ASSERT_TRUE(file.open(path, error)) << error;
        engine = std::make_unique<SqlEngine>(file);
    }
    // The fragments are views and own no text, so what they point to has to live until this call
    // returns.
    QueryResult run(std::vector<std::string_view> fragments, std::vector<FieldSpec> fields) {
        // The runner is new each time but feedback and stored are the fixture's, so a test that
        // runs several statements clears them in between.
        QueryRunner runner(*engine, feedback);
        return runner.run({"Estrazione di prova",
                           std::move(fragments),
                           std::move(fields),
                           {"R", {{"n", 0}, {"t", 1}}},
                           [&](const RowFields& row) {
                               std::string seen;
                               // kinds must agree with the field list given to the frame, as it
                               // chooses which accessor is called. When a test leaves it empty, a
                               // row still adds an empty string, so stored.size() counts rows all
                               // the same.
                               for (std::size_t i = 0; i < kinds.size() && i < 3; ++i) {
                                   if (kinds[i] == FieldKind::Long)
                                       seen += std::to_string(row.longField(i)) + ";";
                                   if (kinds[i] == FieldKind::Text)
                                       seen += std::string(row.textField(i)) + ";";
                                   if (kinds[i] == FieldKind::Date) {
                                       const DateFields d = row.dateField(i);
                                       seen += std::to_string(d.year) + "-" +
                                               std::to_string(d.month) + "-" +
                                               std::to_string(d.day) + ";";
                                   }
                               }
                               // Reached only by a row that passed all its checks. The closing
                               // work below is counted apart, since it runs once for a query and
                               // not for each row.
                               stored.push_back(seen);
                           },
                           [&] { ++closings; }});
    }
    QueryResult runAll() {
        kinds = {FieldKind::Long, FieldKind::Text, FieldKind::Date};
        // The fragments are joined as they stand, with no blank between them, so the second brings
        // its own comma. The failure message quotes the joined text.
        return run({"SELECT n, t", ", d FROM R"},
                   {{FieldKind::Long}, {FieldKind::Text, 8}, {FieldKind::Date}});
    }

    TempFolder folder;
    // Declared before engine, which is built on it, so that the engine is destroyed first.
    JetFile file;
    std::unique_ptr<SqlEngine> engine;
    RecordingFeedback feedback;
    std::vector<FieldKind> kinds;
    std::vector<std::string> stored;
    int closings = 0;
};

TEST_F(QueryFrameTest, WalksEveryRowWithProgressAndClosingWork) {
    open(json::array({{1, "uno", "2010-12-12T08:00:00", 1, 0.5},
                      {2, "una parola lunga", "2011-01-01T00:00:00", 2, 0.5},
                      {3, "", "1900-03-01T00:00:00", 3, 0.5}}));
    EXPECT_EQ(runAll(), QueryResult::Loaded);
    EXPECT_EQ(feedback.captions, std::vector<std::string>{"Estrazione di prova"});
    // Progress starts at 0 and then shows the share of rows reached, cut to a whole number: 1 of 3
    // is 33, 2 of 3 is 66.
    EXPECT_EQ(feedback.positions, (std::vector<int>{0, 33, 66, 100}));
    // The text buffer of 8 bytes holds 7 characters.
    EXPECT_EQ(stored, (std::vector<std::string>{"1;uno;2010-12-12;", "2;una par;2011-1-1;",
                                                "3;;1900-3-1;"}));
    // The closing work runs once, after the last row.
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(feedback.messages.empty());
}

TEST_F(QueryFrameTest, OneRowGoesFromZeroToHundred) {
    open(json::array({{1, "uno", "2010-12-12T00:00:00", 1, 0.5}}));
    EXPECT_EQ(runAll(), QueryResult::Loaded);
    EXPECT_EQ(feedback.positions, (std::vector<int>{0, 100}));
}

// The caption and the 0 are shown before the frame knows that there are no rows. Closing work
// belongs to a query that had rows and ended well, so it is not run here.
TEST_F(QueryFrameTest, NoRowsIsNoFailureAndSaysNothing) {
    open(json::array());
    EXPECT_EQ(runAll(), QueryResult::NoRows);
    EXPECT_TRUE(feedback.messages.empty());
    EXPECT_EQ(feedback.positions, std::vector<int>{0});
    EXPECT_EQ(feedback.captions.size(), 1u);
    EXPECT_EQ(closings, 0);
}

TEST_F(QueryFrameTest, FailureAtARowKeepsTheRowsBefore) {
    open(json::array({{1, "uno", "2010-12-12T00:00:00", 1, 0.5},
                      {2, "due", "2010-12-13T00:00:00", 1, 0.5},
                      {3, "tre", nullptr, 1, 0.5},
                      {4, "quattro", "2010-12-15T00:00:00", 1, 0.5}}));
    EXPECT_EQ(runAll(), QueryResult::Failed);
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(closings, 0);
    // The third of four rows moves the progress to 75 before its fields are checked, so the
    // failing row is counted in the position but not in stored. The fourth is never reached.
    EXPECT_EQ(feedback.positions, (std::vector<int>{0, 25, 50, 75}));
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].text,
              "Errore campo (#2) Non è una data\n\nSELECT n, t, d FROM R\n\n");
    EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(feedback.messages[0].caption, MessageCaption::Application);
    // The details name the failing row by the fields listed with the table name in run(), n and t,
    // not by the field that failed.
    EXPECT_EQ(feedback.messages[0].details, "Riga della tabella R: n 3, t \"tre\"");
}

TEST_F(QueryFrameTest, TheFailingRowIsNamedByItsValuesOfEveryKind) {
    // The text fits the 200-byte buffer asked for below, so its shortening in the message comes
    // from the display and not from the buffer.
    open(json::array({{1, std::string(90, 'x') + "è", "2010-12-12T08:00:00", 7, 0.5}}));
    QueryRunner runner(*engine, feedback);
    // s is a 16-bit integer, not a Long: the row fails at field 3.
    EXPECT_EQ(runner.run({"Prova",
                          {"SELECT n, t, d, s, r FROM R"},
                          {{FieldKind::Long},
                           {FieldKind::Text, 200},
                           {FieldKind::Date},
                           {FieldKind::Long},
                           {FieldKind::Long}},
                          {"R", {{"n", 0}, {"t", 1}, {"d", 2}, {"s", 3}, {"r", 4}}},
                          [](const RowFields&) {},
                          {}}),
              QueryResult::Failed);
    // Field 4 asks for a Long from a Double and would fail too, but checking stops at the first
    // refusal. The details still show s and r, so values are written by the type they have, not by
    // the kind asked for.
    ASSERT_EQ(feedback.messages.size(), 1u);
    // A long text is cut where it is shown.
    EXPECT_EQ(feedback.messages[0].details, "Riga della tabella R: n 1, t \"" +
                                                std::string(80, 'x') +
                                                "...\", d 2010/12/12, s 7, r 0.5");
}

TEST_F(QueryFrameTest, EachKindRefusesOtherTypesAndNulls) {
    // The first row has a value in every column, so there only the type can be refused. The second
    // is all nulls and serves the loop at the end, where the types are right.
    open(json::array({{1, "uno", "2010-12-12T00:00:00", 7, 0.5},
                      {nullptr, nullptr, nullptr, nullptr, nullptr}}));
    struct Case {
        std::string_view sql;
        FieldKind kind;
        std::string word;
    } cases[] = {
        {"SELECT s FROM R", FieldKind::Long, "Non è un LONG"},   // 16-bit integer
        {"SELECT r FROM R", FieldKind::Long, "Non è un LONG"},   // Double
        {"SELECT t FROM R", FieldKind::Long, "Non è un LONG"},   // text
        {"SELECT n FROM R", FieldKind::Text, "Non è un CHAR"},   // Long
        {"SELECT d FROM R", FieldKind::Text, "Non è un CHAR"},   // date
        {"SELECT t FROM R", FieldKind::Date, "Non è una data"},  // text
        {"SELECT r FROM R", FieldKind::Date, "Non è una data"},  // Double
    };
    // Every statement has one field, so the index is always 0 and only the word for the kind
    // changes. No conversion is tried, not even from a 16-bit integer to a Long.
    for (const Case& c : cases) {
        feedback.messages.clear();
        stored.clear();
        EXPECT_EQ(run({c.sql}, {{c.kind, 16}}), QueryResult::Failed) << c.sql;
        ASSERT_EQ(feedback.messages.size(), 1u) << c.sql;
        EXPECT_EQ(feedback.messages[0].text,
                  "Errore campo (#0) " + c.word + "\n\n" + std::string(c.sql) + "\n\n");
        // The very first row fails, and a row that fails is not handed over even in part.
        EXPECT_TRUE(stored.empty());
    }
    // The second row: a null matches no kind.
    for (const auto& [sql, kind, word] :
         {std::tuple{"SELECT n, n FROM R", FieldKind::Long, "Non è un LONG"},
          std::tuple{"SELECT t, t FROM R", FieldKind::Text, "Non è un CHAR"},
          std::tuple{"SELECT d, d FROM R", FieldKind::Date, "Non è una data"}}) {
        // Both fields of the second row are null, yet there is a single message and it names field
        // 0, the first one refused.
        feedback.messages.clear();
        stored.clear();
        EXPECT_EQ(run({sql}, {{kind, 16}, {kind, 16}}), QueryResult::Failed) << sql;
        // The first row passed, which shows that the kind suits the column and that the null alone
        // stops the query.
        EXPECT_EQ(stored.size(), 1u);
        ASSERT_EQ(feedback.messages.size(), 1u) << sql;
        EXPECT_EQ(feedback.messages[0].text,
                  "Errore campo (#0) " + std::string(word) + "\n\n" + sql + "\n\n");
    }
}

TEST_F(QueryFrameTest, FieldIndexInTheMessageCountsFromZero) {
    open(json::array({{1, "uno", "2010-12-12T00:00:00", 7, 0.5}}));
    // Twelve fields, and only the last is wrong: t is text but is asked for as a Long. Counted
    // from zero it is 11, which also checks an index of two digits.
    EXPECT_EQ(run({"SELECT n, t, d, n, n, n, n, n, n, n, n, t FROM R"}, {{FieldKind::Long},
                                                                         {FieldKind::Text, 8},
                                                                         {FieldKind::Date},
                                                                         {FieldKind::Long},
                                                                         {FieldKind::Long},
                                                                         {FieldKind::Long},
                                                                         {FieldKind::Long},
                                                                         {FieldKind::Long},
                                                                         {FieldKind::Long},
                                                                         {FieldKind::Long},
                                                                         {FieldKind::Long},
                                                                         {FieldKind::Long}}),
              QueryResult::Failed);
    ASSERT_EQ(feedback.messages.size(), 1u);
    // Only the start is compared, as the long statement follows it.
    EXPECT_TRUE(feedback.messages[0].text.starts_with("Errore campo (#11) Non è un LONG\n\n"));
}

}  // namespace
}  // namespace sarvello

namespace sarvello {
namespace {

// The engine fails on a row whose value makes abs() overflow (n = 0).
class EngineFailureTest : public QueryFrameTest {};

// The fault is in the first row, so the failure comes while the statement is being opened. It has
// its own heading and only a warning icon, unlike the failure on a later row below.
TEST_F(EngineFailureTest, OnTheFirstRowTheSnapshotDoesNotOpen) {
    open(json::array({{0, "a", nullptr, 1, 0.5}, {1, "b", nullptr, 1, 0.5}}));
    kinds = {FieldKind::Long};
    // With n = 0 the argument is the smallest 64-bit integer, whose positive counterpart does not
    // exist. With n = 1 it is -9223372036854775807 and abs() succeeds, so n picks the rows that
    // fail.
    const std::string_view sql = "SELECT abs(n - 9223372036854775807 - 1) FROM R";
    EXPECT_EQ(run({sql}, {{FieldKind::Long}}), QueryResult::Failed);
    ASSERT_EQ(feedback.messages.size(), 1u);
    // The engine's own error text comes last, after the statement.
    EXPECT_EQ(feedback.messages[0].text, "Errore estrazione Select SQL\n\n" + std::string(sql) +
                                             "\n\nnumero intero fuori dai limiti");
    EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Warning);
}

// The first two rows are good and the third fails in the engine. All rows are walked once to count
// them before any is handed over, so this failure comes ahead of the row work.
TEST_F(EngineFailureTest, OnALaterRowCountingFails) {
    open(json::array(
        {{1, "a", nullptr, 1, 0.5}, {1, "b", nullptr, 1, 0.5}, {0, "c", nullptr, 1, 0.5}}));
    kinds = {FieldKind::Long};
    const std::string_view sql = "SELECT abs(n - 9223372036854775807 - 1) FROM R";
    EXPECT_EQ(run({sql}, {{FieldKind::Long}}), QueryResult::Failed);
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].text, "Errore lettura riga successiva\n\n" + std::string(sql) +
                                             "\n\nnumero intero fuori dai limiti");
    EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Error);
    // Unlike a refused field, which keeps the rows before it, a failed count leaves nothing
    // stored, and the progress never moves from 0.
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(feedback.positions, std::vector<int>{0});
}

}  // namespace
}  // namespace sarvello
