// The hash join gives what the engine's own loops give: on databases made to
// tell the two comparisons apart, on the sample and on the fuzzers' corpus.

#include <gtest/gtest.h>

#include "JoinDifferential.h"
#include "TimetableDatabase.h"
#include "db/SqlEngine.h"

namespace sarvello {
namespace {

using testing::TempFolder;
using testing::TimetableDatabase;

// Station codes alike but for what the comparison ignores or not: ASCII
// case, accented letters' case, a trailing blank, a zero byte, nothing.
// Written as UTF-8, read back as Windows-1252.
TimetableDatabase awkwardCodes() {
    TimetableDatabase db;
    db.withBasics();
    for (const char* code : {"mi", "Mi", "BG ", "\u00C8Z", "\u00E8z", "", "1", "BS"})
        db.row("Stazioni", {code, std::string("Stazione ") + code});
    db.row("Stazioni", {std::string("A\0B", 3), "zero B"});
    db.row("Stazioni", {std::string("a\0c", 3), "zero C"});
    db.row("Stazioni", {nullptr, "senza codice"});
    db.row("Classifica", {nullptr, "senza numero"});
    db.row("Classifica", {1, "Regionale di nuovo"});
    db.train(10, "MI", "BG").train(11, "mi", "bs", 2).train(12, "BG", "MI", 9);
    db.row("Treni",
           {13, "2011-01-01T00:00:00", "2011-01-31T00:00:00", nullptr, "BG", 1, 2, 3, nullptr, 7});
    int progr = 0;
    for (const testing::json& code :
         {testing::json("MI"), testing::json("bg"), testing::json("BG "), testing::json("\u00E8Z"),
          testing::json(""), testing::json(std::string("a\0B", 3)),
          testing::json(std::string("A\0D", 3)), testing::json(nullptr), testing::json("1"),
          testing::json("XX"), testing::json("bs")})
        for (const int train : {10, 11, 12, 14})
            db.row("Transiti", {train, "2011-01-01T00:00:00", "2011-01-31T00:00:00", "MI", "BG",
                                progr++ % 7, code, 100, 200, 300, "F"});
    return db;
}

TEST(HashJoin, GivesTheEnginesRowsWhereverTheComparisonsDiffer) {
    TempFolder folder;
    const auto path = awkwardCodes().write(folder.path());
    auto statements = testing::joinedStatements();
    // Text against number: the engine turns the text into a number; left to it.
    statements.push_back(
        "SELECT Stazioni.Nome, Classifica.Descrizione FROM Stazioni, Classifica"
        " WHERE Stazioni.Stazione = Classifica.Classifica");
    const auto comparison = testing::compareJoins(path, statements);
    for (const std::string& line : comparison.differences) ADD_FAILURE() << line;
    // All but the contract's statement (a literal in its WHERE) and the last.
    EXPECT_EQ(comparison.hashJoined, static_cast<int>(statements.size()) - 2);

    // The codes the comparison matched, through the transit statement.
    JetFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, error)) << error;
    SqlEngine engine(file);
    auto transits = engine.define(
        "SELECT Transiti.Treno, Transiti.Stazione, Stazioni.Nome FROM Transiti, Stazioni"
        " WHERE Stazioni.Stazione = Transiti.Stazione AND Transiti.Treno = Transiti.Treno");
    std::vector<std::string> matched;  // one train's
    for (bool more = transits->open(); more; more = transits->next())
        if (transits->integer(0) == 10)
            matched.push_back(std::string(transits->bytes(1)) + "=" +
                              std::string(transits->bytes(2)));
    EXPECT_TRUE(transits->hashJoined());
    const std::string zeroB("a\0B", 3), zeroD("A\0D", 3);
    const std::vector<std::string> expected = {
        "MI=Milano",        "MI=Stazione mi",       "MI=Stazione Mi",  "bg=Bergamo",
        "BG =Stazione BG ", "\xE8Z=Stazione \xE8z", "=Stazione ",      zeroB + "=zero B",
        zeroB + "=zero C",  zeroD + "=zero B",      zeroD + "=zero C", "1=Stazione 1",
        "bs=Brescia",       "bs=Stazione BS"};
    EXPECT_EQ(matched, expected);
}

TEST(HashJoin, GivesTheEnginesRowsOnTheSampleAndTheFuzzersCorpus) {
    std::vector<std::filesystem::path> databases = {std::filesystem::path(SARVELLO_BINARY_DIR) /
                                                    "sample/orario-belvana.mdb"};
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(SARVELLO_SOURCE_DIR) / "tests/fuzz/corpus"))
        databases.push_back(entry.path());
    for (const auto& database : databases) {
        const auto comparison = testing::compareJoins(database, testing::joinedStatements());
        for (const std::string& line : comparison.differences) ADD_FAILURE() << line;
    }
}

}  // namespace
}  // namespace sarvello
