// sarvello-cli stopped in the middle of a conversion, killed at each step of
// putting its files in place, and two runs into one folder at once. The
// folder holds an old communication before each case and, afterwards,
// either that one whole or the new one whole: an interrupted run leaves the
// old one and nothing of its own, a killed run's leftovers go with the next
// run, and the second of two runs is refused. Each run is held or killed at
// a fault point of its own (SARVELLO_FAULT_POINT), never caught up with by
// timing.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "tests/robustness/CliProcess.h"
#include "tests/robustness/RobustnessSupport.h"
#include "writers/OutputFolder.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;


// A national-scale timetable (a few thousand trains, enough for the writing
// to take a while), the communication a run writes from it and an older one.
class InterruptedRun : public ConvertedTimetable<2000> {
  protected:
    // sarvello-cli converting into out, every train included, stderr kept;
    // the signals it is sent act as they do for a program started from a shell.
    static CliRun start(const fs::path& out, const char* creationDate = "20260115",
                        const std::string& faultPoint = "") {
        return startCli(*database_, out, creationDate, faultPoint);
    }

    // Started and held at the first pass of the point.
    static CliRun startStopped(const fs::path& out, const std::string& point) {
        const CliRun run = start(out, "20260115", "stop:1:" + point);
        EXPECT_TRUE(run.waitUntilStopped()) << point;
        return run;
    }
};

TEST_F(InterruptedRun, TheCommunicationIsLargeEnough) {
    ASSERT_EQ(namesOf(*fresh_), communicationFileSet());
    EXPECT_GT(fresh_->at("LV_PERIOD.TXT").size(), 10'000'000u);
}

class Interrupt : public InterruptedRun, public ::testing::WithParamInterface<int> {};

// Stopped once the largest file is begun.
TEST_P(Interrupt, LeavesTheFolderAsItWas) {
    const int signal = GetParam();
    TempFolder work;
    const fs::path out = oldFolder(work);
    const CliRun run = startStopped(out, "created LV_PERIOD.TXT");
    ::kill(run.pid, signal);
    ::kill(run.pid, SIGCONT);
    std::string errors;
    EXPECT_EQ(run.wait(&errors), 128 + signal);
    EXPECT_TRUE(errors.ends_with("sarvello-cli: interrotto; la cartella di uscita è come prima.\n"))
        << errors;
    EXPECT_TRUE(filesUnder(out) == *old_);
    EXPECT_EQ(entriesOf(out), communicationFileSet());
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// SIGKILL leaves the temporaries and the lock file; the next run removes them,
// and only them, and writes the whole communication.
TEST_F(InterruptedRun, AKilledRunsLeftoversGoWithTheNextRun) {
    TempFolder work;
    const fs::path out = oldFolder(work);
    writeBytes(out / ("verbale" + std::string(TEMPORARY_SUFFIX)), "dell'utente");
    const CliRun killed = start(out, "20260115", "kill:1:created LV_PERIOD.TXT");
    EXPECT_EQ(killed.wait(), 128 + SIGKILL);
    const std::set<std::string> left = entriesOf(out);
    EXPECT_TRUE(left.count("LV_DTORA.TXT" + std::string(TEMPORARY_SUFFIX)));
    EXPECT_TRUE(left.count("LV_PERIOD.TXT" + std::string(TEMPORARY_SUFFIX)));
    EXPECT_TRUE(left.count(std::string(LOCK_FILE_NAME)));
    for (const auto& [name, bytes] : *old_) EXPECT_TRUE(readBytes(out / name) == bytes) << name;

    EXPECT_EQ(start(out).wait(), 0);
    Files expected = *fresh_;
    expected["verbale" + std::string(TEMPORARY_SUFFIX)] = "dell'utente";
    EXPECT_TRUE(filesUnder(out) == expected);
    EXPECT_EQ(entriesOf(out), namesOf(expected));
}

// The first run is held still while it writes, so that the second surely
// comes in the middle.
TEST_F(InterruptedRun, TwoRunsAtOnceTheSecondIsRefused) {
    TempFolder work;
    const fs::path out = oldFolder(work);
    const CliRun first = startStopped(out, "created LV_HDORA.TXT");
    std::string errors;
    const int second = start(out, "20240101").wait(&errors);
    ::kill(first.pid, SIGCONT);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(errors, "La cartella\n\n" + out.string() +
                          "\n\nè in uso da un'altra generazione della comunicazione Comvex.\n"
                          "Attendere che sia terminata, poi ripetere la generazione.\n");
    EXPECT_EQ(first.wait(), 0);
    EXPECT_TRUE(filesUnder(out) == *fresh_);
    EXPECT_EQ(entriesOf(out), communicationFileSet());
}

// A run killed at each step of putting its set in place in turn (as a power
// cut there would stop it), then a run that fails for a full disk (after one
// killed again at the first step of finishing the first one's commit), or
// on its database: the
// folder holds one whole set, the old or the killed run's, byte for byte,
// and nothing else. The sample, small enough for a run per step.
class KilledCommit : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        database_ = new fs::path(folder_->path() / "orario.mdb");
        jet::writeDatabase(generator::sampleTimetable(), *database_);
        older_ = new Files(converted("older", "20250101"));
        newer_ = new Files(converted("newer", "20260115"));
    }
    static void TearDownTestSuite() {
        delete newer_;
        delete older_;
        delete database_;
        delete folder_;
    }

    static Files converted(const char* name, const char* creationDate) {
        const fs::path out = folder_->path() / name;
        fs::create_directory(out);
        EXPECT_EQ(run(out, creationDate, ""), 0);
        return filesUnder(out);
    }

    static int run(const fs::path& out, const char* creationDate, const std::string& faultPoint,
                   rlim_t fileSizeLimit = RLIM_INFINITY) {
        return startCli(*database_, out, creationDate, faultPoint, fileSizeLimit).wait();
    }

    // Kills a run at each step in turn, until a run passes them all; then
    // runs after the killed one what then does, whose last run fails.
    // Returns the outcomes.
    static std::set<std::string> killAtEachStep(const std::function<void(const fs::path&)>& then) {
        std::set<std::string> outcomes;
        for (int step = 1; step < 200; ++step) {
            TempFolder work;
            const fs::path out = work.path() / "out";
            fs::create_directory(out);
            for (const auto& [name, bytes] : *older_) writeBytes(out / name, bytes);
            const int killed = run(out, "20260115", "kill:" + std::to_string(step) + ":commit");
            if (killed == 0) break;
            EXPECT_EQ(killed, 128 + SIGKILL) << step;
            then(out);
            const Files left = filesUnder(out);
            EXPECT_TRUE(left == *older_ || left == *newer_) << "mixed after step " << step;
            EXPECT_EQ(entriesOf(out), communicationFileSet()) << step;
            outcomes.insert(left == *older_ ? "older" : left == *newer_ ? "newer" : "mixed");
        }
        return outcomes;
    }

    // LV_PERIOD.TXT is larger than the limit: this run fails on it.
    static void failWriting(const fs::path& out) {
        EXPECT_EQ(run(out, "20240101", "", 1'000'000), 1);
    }

    static inline TempFolder* folder_ = nullptr;
    static inline fs::path* database_ = nullptr;
    static inline Files* older_ = nullptr;
    static inline Files* newer_ = nullptr;
};

TEST_F(KilledCommit, TheNextRunLeavesOneWholeSet) {
    ASSERT_GT(newer_->at("LV_PERIOD.TXT").size(), 1'000'000u);
    EXPECT_EQ(killAtEachStep(failWriting), (std::set<std::string>{"newer", "older"}));
}

TEST_F(KilledCommit, SoDoesARunKilledAgainWhileFinishingIt) {
    EXPECT_EQ(killAtEachStep([](const fs::path& out) {
                  run(out, "20240101", "kill:1:commit");
                  failWriting(out);
              }),
              (std::set<std::string>{"newer", "older"}));
}

// The commit is finished before the database is read: a next run whose
// database does not open leaves one whole set too.
TEST_F(KilledCommit, SoDoesARunThatCannotReadItsDatabase) {
    const fs::path broken = folder_->path() / "rotto.mdb";
    writeBytes(broken, "non è un database");
    EXPECT_EQ(killAtEachStep([&](const fs::path& out) {
                  EXPECT_EQ(startCli(broken, out, "20240101").wait(), 1);
              }),
              (std::set<std::string>{"newer", "older"}));
}

// A commit that the next run cannot finish (a file of the user's in the way
// of an old copy) stays recorded: that run goes as far as it can and says
// why, and the run after it, the way cleared, finishes the commit.
TEST_F(KilledCommit, OneThatCannotBeFinishedStaysForTheRunAfter) {
    const std::string temporary = "LV_PERIOD.TXT" + std::string(TEMPORARY_SUFFIX);
    const std::string inTheWay = "LV_PERIOD.TXT" + std::string(OLD_COPY_SUFFIX);
    for (int step = 1; step < 200; ++step) {
        TempFolder work;
        const fs::path out = work.path() / "out";
        fs::create_directory(out);
        for (const auto& [name, bytes] : *older_) writeBytes(out / name, bytes);
        ASSERT_EQ(run(out, "20260115", "kill:" + std::to_string(step) + ":commit"), 128 + SIGKILL);
        // Half-placed: an old copy made, LV_PERIOD.TXT still to come.
        const std::set<std::string> left = entriesOf(out);
        if (!left.count(temporary) ||
            !left.count("LV_PROTO.TXT" + std::string(OLD_COPY_SUFFIX)))
            continue;
        writeBytes(out / inTheWay, "dell'utente");
        std::string errors;
        EXPECT_EQ(startCli(*database_, out, "20240101").wait(&errors), 1);
        EXPECT_EQ(errors, "Errore scrittura\n\n" + (out / "LV_PERIOD.TXT").string() +
                              "\nCausa: il nome è già occupato\n");
        EXPECT_TRUE(entriesOf(out).count(std::string(LOCK_FILE_NAME)));
        EXPECT_EQ(readBytes(out / inTheWay), "dell'utente");

        fs::remove(out / inTheWay);
        failWriting(out);
        EXPECT_TRUE(filesUnder(out) == *newer_);
        EXPECT_EQ(entriesOf(out), communicationFileSet());
        return;
    }
    FAIL() << "no step left the set half-placed";
}

}  // namespace
}  // namespace sarvello::testing
