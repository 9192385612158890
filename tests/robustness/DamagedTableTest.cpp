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

#include "support/JetDamage.h"
#include "tests/robustness/RobustnessSupport.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string stderrText;
};

// sarvello-cli on the database, converting into folder; with a limit, its
// address space is limited to that many bytes.
CliRun runCli(const fs::path& database, const fs::path& folder, rlim_t addressSpace = 0) {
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
        ::execl(SARVELLO_CLI, SARVELLO_CLI, database.c_str(), folder.c_str(),
                "--include-non-passenger", "--quiet", static_cast<char*>(nullptr));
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
    EXPECT_TRUE(run.stderrText.ends_with("\n\n" + expected + ": il file è danneggiato\n"))
        << run.stderrText;
    EXPECT_TRUE(fs::is_empty(out));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedTable, ::testing::ValuesIn(jetDamages()),
                         [](const auto& info) { return std::string(info.param.name); });

// Codes repeated eight times in the three tables the train headers join
// multiply the trains by 4,096: far more than the memory allowed here.
TEST(RepeatedCodes, RunningOutOfMemoryIsAMessageAndExitOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory needs more address space than the limit";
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

    const CliRun run = runCli(database, out, rlim_t{256} << 20);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stderrText, "Memoria insufficiente in fase di estrazione intestazione treni\n");
    EXPECT_TRUE(fs::is_empty(out));
#endif
}

}  // namespace
}  // namespace sarvello::testing
