// Output folders that cannot take the files: missing, read-only, a file name
// taken by a folder, a disk that fills up in the middle of a file. Each ends
// in the writer's message naming the file; the files written before it are
// whole and exactly those of a healthy run, and nothing lands outside the
// folder.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include "app/Conversion.h"
#include "support/CommunicationFileNames.h"
#include "support/RecordingFeedback.h"
#include "tests/robustness/RobustnessSupport.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> FILE_ORDER = communicationFileNames();

const std::chrono::year_month_day CREATED{std::chrono::year{2026}, std::chrono::month{1},
                                          std::chrono::day{15}};

// The whole sample, loaded once, and the files a healthy run writes from it.
class OutputFailure : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        const fs::path database = folder_->path() / "orario.mdb";
        jet::writeDatabase(generator::sampleTimetable(), database);
        timetable_ = new Timetable;
        RecordingFeedback feedback;
        ASSERT_EQ(loadTimetable(database, *timetable_, feedback), 1);
        const fs::path healthy = folder_->path() / "healthy";
        fs::create_directory(healthy);
        ASSERT_EQ(generateCommunication(*timetable_, healthy, {}, 0, 0, CREATED, feedback), 1);
        healthy_ = new std::map<std::string, std::string>(filesUnder(healthy));
    }
    static void TearDownTestSuite() {
        delete healthy_;
        delete timetable_;
        delete folder_;
    }

    // Runs the writers into out; returns the messages shown.
    static std::vector<std::string> generate(const fs::path& out) {
        RecordingFeedback feedback;
        const int result = generateCommunication(*timetable_, out, {}, 0, 0, CREATED, feedback);
        std::vector<std::string> texts;
        for (const auto& m : feedback.messages) texts.push_back(m.text);
        EXPECT_EQ(result, texts.empty() ? 1 : 0);
        EXPECT_EQ(feedback.progressBegun, feedback.progressEnded);
        return texts;
    }

    // The files before position `failed` are whole and as a healthy run writes them.
    static void expectEarlierFilesIntact(const fs::path& out, std::size_t failed) {
        for (std::size_t i = 0; i < failed; ++i) {
            const fs::path file = out / FILE_ORDER[i];
            ASSERT_TRUE(fs::is_regular_file(file)) << FILE_ORDER[i];
            EXPECT_TRUE(readBytes(file) == healthy_->at(FILE_ORDER[i])) << FILE_ORDER[i];
        }
        for (std::size_t i = failed + 1; i < FILE_ORDER.size(); ++i)
            EXPECT_FALSE(fs::exists(out / FILE_ORDER[i]))
                << FILE_ORDER[i] << " written after the failure";
    }

    static inline TempFolder* folder_ = nullptr;
    static inline Timetable* timetable_ = nullptr;
    static inline std::map<std::string, std::string>* healthy_ = nullptr;
};

TEST_F(OutputFailure, HealthyRunWritesFilesWorthBreaking) {
    ASSERT_EQ(healthy_->size(), FILE_ORDER.size());
    // Big enough that the larger files take several writes of the buffer.
    EXPECT_GT(healthy_->at("LV_DTORA.TXT").size(), 100000u);
}

TEST_F(OutputFailure, MissingFolder) {
    TempFolder work;
    const fs::path out = work.path() / "non-esiste";
    const auto messages = generate(out);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Impossibile creare\n\n" + (out / "LV_PROTO.TXT").string());
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(filesUnder(work.path()).empty());
}

// Read-only for the user running the program: as root the bits stop nothing,
// so the writers run as an ordinary user.
TEST_F(OutputFailure, ReadOnlyFolder) {
    TempFolder work;
    const fs::path out = work.path() / "sola-lettura";
    fs::create_directory(out);
    fs::permissions(work.path(),
                    fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    const std::string message = runUnprivileged([&] {
        const auto messages = generate(out);
        return messages.empty() ? std::string("no message") : messages[0];
    });
    EXPECT_EQ(message, "Impossibile creare\n\n" + (out / "LV_PROTO.TXT").string());
    EXPECT_TRUE(filesUnder(work.path()).empty());
}

class EachFile : public OutputFailure, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(EachFile, NameTakenByAFolder) {
    TempFolder work;
    const fs::path out = work.path() / "out";
    const std::size_t failing = GetParam();
    fs::create_directories(out / FILE_ORDER[failing]);
    const auto messages = generate(out);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Impossibile creare\n\n" + (out / FILE_ORDER[failing]).string());
    expectEarlierFilesIntact(out, failing);
    EXPECT_TRUE(fs::is_empty(out / FILE_ORDER[failing]));
    EXPECT_EQ(filesUnder(work.path()).size(), failing);
}

// A pipe of the file's name would hold the run until some reader came.
TEST_P(EachFile, NameTakenByAPipe) {
    TempFolder work;
    const fs::path out = work.path() / "out";
    fs::create_directory(out);
    const std::size_t failing = GetParam();
    ASSERT_EQ(::mkfifo((out / FILE_ORDER[failing]).c_str(), 0600), 0);
    const auto messages = generate(out);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Impossibile creare\n\n" + (out / FILE_ORDER[failing]).string());
    expectEarlierFilesIntact(out, failing);
    EXPECT_TRUE(fs::is_fifo(out / FILE_ORDER[failing]));
}

// A disk that refuses every write: the file is a link to /dev/full.
TEST_P(EachFile, DiskFullOnTheFirstWrite) {
    TempFolder work;
    const fs::path out = work.path() / "out";
    fs::create_directory(out);
    const std::size_t failing = GetParam();
    fs::create_symlink("/dev/full", out / FILE_ORDER[failing]);
    const auto messages = generate(out);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Errore scrittura\n\n" + (out / FILE_ORDER[failing]).string());
    expectEarlierFilesIntact(out, failing);
    EXPECT_EQ(filesUnder(work.path()).size(), failing);
}

INSTANTIATE_TEST_SUITE_P(Files, EachFile, ::testing::Range<std::size_t>(0, FILE_ORDER.size()),
                         [](const auto& info) {
                             std::string name = FILE_ORDER[info.param];
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

// A small file system that fills up in the middle of the detail file: needs
// the right to mount one (root in most containers); skipped otherwise.
TEST_F(OutputFailure, DiskFullInTheMiddleOfAFile) {
    TempFolder work;
    const fs::path out = work.path() / "out";
    fs::create_directory(out);
    std::size_t before = 0;
    for (std::size_t i = 0; i < 4; ++i) before += healthy_->at(FILE_ORDER[i]).size();
    // Room for the first four files and half of LV_DTORA.TXT (tmpfs counts whole pages).
    const std::size_t room = before + 4 * 4096 + healthy_->at("LV_DTORA.TXT").size() / 2;
    const std::string options = "size=" + std::to_string(room / 4096 * 4096);
    if (::mount("tmpfs", out.c_str(), "tmpfs", 0, options.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const auto messages = generate(out);
    const auto written = filesUnder(out);
    ::umount(out.c_str());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Errore scrittura\n\n" + (out / "LV_DTORA.TXT").string());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(written.at(FILE_ORDER[i]) == healthy_->at(FILE_ORDER[i])) << FILE_ORDER[i];
    // What reached the disk of the failing file is a true beginning of it.
    ASSERT_TRUE(written.count("LV_DTORA.TXT"));
    const std::string& partial = written.at("LV_DTORA.TXT");
    EXPECT_LT(partial.size(), healthy_->at("LV_DTORA.TXT").size());
    EXPECT_TRUE(healthy_->at("LV_DTORA.TXT").starts_with(partial));
    EXPECT_EQ(written.size(), 5u);
    EXPECT_TRUE(filesUnder(work.path()).empty());
}

}  // namespace
}  // namespace sarvello::testing
