// Damage that would otherwise lose rows or multiply them without a word, made
// in a copy of a sound database: the batch program ends in the failed
// statement's message, naming the table and what is wrong with it, with exit
// status 1 and nothing written. And a join multiplied by repeated codes that
// needs more memory than there is ends in the out-of-memory message, not in
// an abort.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support/JetDamage.h"
#include "support/LaterKinds.h"
#include "tests/robustness/RobustnessSupport.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string stderrText;
};

// sarvello-cli on the database, converting into folder, with --quiet or the
// options given; with a limit, its address space is limited to that many bytes.
CliRun runCli(const fs::path& database, const fs::path& folder, rlim_t addressSpace = 0,
              std::vector<std::string> options = {"--quiet"}) {
    const fs::path errors = folder.parent_path() / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (addressSpace != 0) {
            const rlimit limit{addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<std::string> args = {SARVELLO_CLI, database, folder, "--include-non-passenger"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(SARVELLO_CLI, argv.data());
        ::_exit(127);
    }
    CliRun run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.stderrText = readBytes(errors);
    return run;
}

class DamagedTable : public ::testing::TestWithParam<JetDamage> {};

TEST_P(DamagedTable, FailsItsStatementWithExitOneAndNothingWritten) {
    const json description = damageBase(sampleCut(6));
    TempFolder folder;
    const fs::path database = folder.path() / "orario.mdb";
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    jet::writeDatabase(description, database);
    ASSERT_EQ(runCli(database, out).status, 0) << "the sound database does not convert";
    fs::remove_all(out);
    fs::create_directory(out);

    JetBytes bytes{readBytes(database)};
    const std::string expected = GetParam().spoil(bytes, description);
    writeBytes(database, bytes.data);
    const CliRun run = runCli(database, out);

    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.stderrText.starts_with("Errore estrazione Select SQL\n\nSELECT "))
        << run.stderrText;
    EXPECT_TRUE(run.stderrText.ends_with("\n\n" + expected + "\n")) << run.stderrText;
    EXPECT_TRUE(fs::is_empty(out));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedTable, ::testing::ValuesIn(jetDamages()),
                         [](const auto& info) { return std::string(info.param.name); });

// A count of rows that the table's definition keeps stale (as Access may leave
// it): one below the rows held loses nothing, and the communication is the
// one of the same database with the right count, with the count said among
// what the run reports; one above may mean rows lost where no page shows it,
// and is refused with what the user can do.
TEST(StaleRowCount, BelowTheRowsConvertsAndSaysSoAboveIsRefused) {
    const json description = sampleCut(6);
    const std::size_t transits = description["tables"]["Transiti"]["rows"].size();
    TempFolder folder;
    std::map<std::string, CliRun> runs;
    std::map<std::string, std::map<std::string, std::string>> written;
    for (const auto& [name, declared] : std::map<std::string, std::size_t>{
             {"right", transits}, {"below", transits - 1}, {"above", transits + 1}}) {
        json stale = description;
        stale["tables"]["Transiti"]["declaredRows"] = declared;
        const fs::path database = folder.path() / (name + ".mdb");
        const fs::path out = folder.path() / name;
        fs::create_directory(out);
        jet::writeDatabase(stale, database);
        runs[name] = runCli(database, out, 0,
                            {"--creation-date", "20260115", "--report",
                             (folder.path() / (name + ".json")).string()});
        written[name] = filesUnder(out);
    }
    const std::string notice = "la tabella Transiti dichiara " + std::to_string(transits - 1) +
                               " righe, ne sono state lette " + std::to_string(transits);

    EXPECT_EQ(runs["right"].status, 0) << runs["right"].stderrText;
    EXPECT_EQ(runs["below"].status, 0) << runs["below"].stderrText;
    EXPECT_EQ(namesOf(written["below"]), communicationFileSet());
    EXPECT_EQ(written["below"], written["right"]);
    EXPECT_EQ(runs["right"].stderrText.find("dichiara"), std::string::npos);
    EXPECT_NE(runs["below"].stderrText.find("\n" + notice + "\n"), std::string::npos)
        << runs["below"].stderrText;
    const json report = json::parse(readBytes(folder.path() / "below.json"));
    ASSERT_TRUE(report.contains("conteggiDiversi")) << report.dump();
    EXPECT_EQ(report["conteggiDiversi"],
              json::parse(R"([{"tabella": "Transiti", "righeDichiarate": )" +
                          std::to_string(transits - 1) + R"(, "righeLette": )" +
                          std::to_string(transits) + R"(, "descrizione": ")" + notice + R"("}])"));

    EXPECT_EQ(runs["above"].status, 1);
    EXPECT_TRUE(runs["above"].stderrText.ends_with(
        "la tabella Transiti dichiara " + std::to_string(transits + 1) +
        " righe, ne sono state lette " + std::to_string(transits) +
        ": le altre potrebbero essere andate perse. " + REPAIR_ADVICE + "\n"))
        << runs["above"].stderrText;
    EXPECT_TRUE(written["above"].empty());
    EXPECT_FALSE(fs::exists(folder.path() / "above.json"));
}

// A timetable as later Access versions keep it: station names in a calculated
// column, the period in extended dates, and columns no statement reads of
// kinds the old program never met (a GUID, a large number, a multivalued
// field). It converts to the communication of the plain timetable; a
// statement that reads a column the reader cannot decode is refused, naming
// it, and nothing is written.
TEST(LaterAccessKinds, ConvertAsThePlainTimetableOrRefuseByName) {
    const json plain = sampleCut(6);
    const json later = withLaterKinds(plain);
    json refused = later;
    refused["tables"]["Classifica"]["columns"][columnIndex(plain, "Classifica", "Descrizione")] = {
        {"name", "Descrizione"}, {"type", "COMPLEX"}};
    const std::size_t description = columnIndex(plain, "Classifica", "Descrizione");
    for (json& row : refused["tables"]["Classifica"]["rows"]) row[description] = 3;

    TempFolder folder;
    std::map<std::string, CliRun> runs;
    std::map<std::string, std::map<std::string, std::string>> written;
    for (const auto& [name, d] : std::map<std::string, const json*>{
             {"plain", &plain}, {"later", &later}, {"refused", &refused}}) {
        const fs::path database = folder.path() / (name + ".mdb");
        const fs::path out = folder.path() / name;
        fs::create_directory(out);
        jet::writeDatabase(*d, database);
        runs[name] = runCli(database, out, 0, {"--quiet", "--creation-date", "20260115"});
        written[name] = filesUnder(out);
    }
    EXPECT_EQ(runs["later"].status, 0) << runs["later"].stderrText;
    EXPECT_EQ(namesOf(written["later"]), communicationFileSet());
    EXPECT_EQ(written["later"], written["plain"]);

    EXPECT_EQ(runs["refused"].status, 1);
    EXPECT_TRUE(runs["refused"].stderrText.starts_with("Errore sintassi SQL\n\nSELECT "))
        << runs["refused"].stderrText;
    EXPECT_TRUE(runs["refused"].stderrText.ends_with(
        "\n\nla colonna Descrizione della tabella Classifica non può essere letta: campo a "
        "valori multipli o allegato\n"))
        << runs["refused"].stderrText;
    EXPECT_TRUE(written["refused"].empty());
}

// Codes repeated eight times in the three tables the train headers join
// multiply the trains by 4,096: far more than the memory allowed here.
TEST(RepeatedCodes, RunningOutOfMemoryIsAMessageAndExitOne) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit";
#else
    json description = generator::sampleTimetable();
    for (const char* table : {"Stazioni", "Classifica", "VettoriCircola"}) {
        json repeated = json::array();
        for (const json& row : description["tables"][table]["rows"])
            for (int i = 0; i < 8; ++i) repeated.push_back(row);
        description["tables"][table]["rows"] = std::move(repeated);
    }
    TempFolder folder;
    const fs::path database = folder.path() / "orario.mdb";
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    jet::writeDatabase(description, database);

    const CliRun run = runCli(database, out, rlim_t{256} << 20,
                              {"--quiet", "--report", (folder / "report.json").string()});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stderrText, "Memoria insufficiente in fase di estrazione intestazione treni\n");
    EXPECT_TRUE(fs::is_empty(out));
    // Nor a report, nor its temporary.
    EXPECT_EQ(entriesOf(folder.path()), (std::set<std::string>{"orario.mdb", "out", "stderr.txt"}));
#endif
}

}  // namespace
}  // namespace sarvello::testing
