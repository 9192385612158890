// Output folders that cannot take the communication, each tried on a folder
// that already holds one: a disk that fills at each file in turn, a file-size
// limit, names taken by a folder, a link, a pipe or the database itself, a
// file or folder the user may not write, a folder in use by another run.
// Each ends in one message naming the final file, and the folder holds
// exactly what it held before: the old files byte for byte, no temporary, no
// lock file, and nothing outside it touched.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <set>

#include "app/Conversion.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingFeedback.h"
#include "tests/robustness/RobustnessSupport.h"
#include "writers/CommunicationWriters.h"
#include "writers/OutputFolder.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const std::chrono::year_month_day CREATED{std::chrono::year{2026}, std::chrono::month{1},
                                          std::chrono::day{15}};
const std::chrono::year_month_day CREATED_BEFORE{std::chrono::year{2025}, std::chrono::month{6},
                                                 std::chrono::day{1}};

std::string nameOf(std::size_t index) {
    return std::string(COMMUNICATION_FILE_NAMES[index]);
}

// The whole sample loaded once; the communication a run writes from it, and
// an older one (another date, non-passenger trains left out) that the folders
// hold before each case.
class OutputFailure : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        sample_ = new LoadedSample;
        fresh_ = new Files(writeInto("fresh", 0, CREATED));
        // The calendars do not change with the date or the trains: every old
        // file gets a line of its own, so that each differs from the new one.
        old_ = new Files(writeInto("old", 1, CREATED_BEFORE));
        for (auto& [name, bytes] : *old_) bytes += "precedente\r\n";
    }
    static void TearDownTestSuite() {
        delete old_;
        delete fresh_;
        delete sample_;
    }

    static Files writeInto(const char* name, int nonPassengerMode,
                           std::chrono::year_month_day created) {
        const fs::path out = sample_->folder.path() / name;
        fs::create_directory(out);
        RecordingFeedback feedback;
        EXPECT_EQ(generateCommunication(sample_->timetable, {.folder = out,
                                                             .database = sample_->database,
                                                             .nonPassengerMode = nonPassengerMode,
                                                             .creationDate = created,
                                                             .feedback = feedback}),
                  1);
        return filesUnder(out);
    }

    // A folder holding the old communication.
    static fs::path oldFolder(const TempFolder& work) {
        const fs::path out = work.path() / "out";
        fs::create_directories(out);
        for (const auto& [name, bytes] : *old_) writeBytes(out / name, bytes);
        return out;
    }

    // Runs the generation into out; returns the messages shown.
    static std::vector<ShownMessage> generate(const fs::path& out) {
        RecordingFeedback feedback;
        const int result = generateCommunication(sample_->timetable, {.folder = out,
                                                                      .database = sample_->database,
                                                                      .nonPassengerMode = 0,
                                                                      .creationDate = CREATED,
                                                                      .feedback = feedback});
        EXPECT_EQ(result, feedback.messages.empty() ? 1 : 0);
        EXPECT_EQ(feedback.progressBegun, feedback.progressEnded);
        return feedback.messages;
    }

    static void expectOneFailure(const std::vector<ShownMessage>& messages, const std::string& text,
                                 const std::string& reason) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, text);
        EXPECT_EQ(messages[0].details, "Causa: " + reason);
        EXPECT_EQ(messages[0].caption, MessageCaption::Export);
        EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    }

    // The folder holds the old files, byte for byte, and besides them only
    // the names in others.
    static void expectAsBefore(const fs::path& out, std::set<std::string> others = {}) {
        std::set<std::string> expected = std::move(others);
        for (const auto& [name, bytes] : *old_) {
            if (expected.count(name)) continue;
            expected.insert(name);
            EXPECT_TRUE(readBytes(out / name) == bytes) << name << " changed";
        }
        EXPECT_EQ(entriesOf(out), expected);
    }

    static inline LoadedSample* sample_ = nullptr;
    static inline Files* fresh_ = nullptr;
    static inline Files* old_ = nullptr;
};

TEST_F(OutputFailure, AHealthyRunReplacesTheWholeSetAndKeepsPermissions) {
    ASSERT_EQ(namesOf(*old_), communicationFileSet());
    for (const auto& [name, bytes] : *old_) EXPECT_TRUE(bytes != fresh_->at(name)) << name;
    // Big enough that the larger files take several writes of the buffer.
    EXPECT_GT(fresh_->at("LV_DTORA.TXT").size(), 2 * TextFile::BUFFER_SIZE / 10);
    EXPECT_GT(fresh_->at("LV_PERIOD.TXT").size(), 2 * TextFile::BUFFER_SIZE);

    TempFolder work;
    const fs::path out = oldFolder(work);
    writeBytes(out / "appunti.txt", "non della comunicazione");
    fs::permissions(out / "LV_HDORA.TXT",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(generate(out).empty());
    Files expected = *fresh_;
    expected["appunti.txt"] = "non della comunicazione";
    EXPECT_TRUE(filesUnder(out) == expected);
    EXPECT_EQ(entriesOf(out), namesOf(expected));  // no temporary, no lock file
    EXPECT_EQ(fs::status(out / "LV_HDORA.TXT").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(OutputFailure, MissingFolder) {
    TempFolder work;
    const fs::path out = work.path() / "non-esiste";
    expectOneFailure(generate(out), "Impossibile creare\n\n" + (out / "LV_PROTO.TXT").string(),
                     "la cartella non esiste");
    EXPECT_TRUE(entriesOf(work.path()).empty());
}

// Read-only for the user running the program: as root the bits stop nothing,
// so the generation runs as an ordinary user.
TEST_F(OutputFailure, ReadOnlyFolder) {
    TempFolder work;
    const fs::path out = oldFolder(work);
    const auto readable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(work.path(), readable | fs::perms::owner_write);
    fs::permissions(out, readable);
    const std::string shown = runUnprivileged([&] {
        const auto messages = generate(out);
        return messages.size() == 1 ? messages[0].text + "|" + messages[0].details : "not one";
    });
    // The first file the run makes in the folder is its lock.
    EXPECT_EQ(shown, "Impossibile creare\n\n" + (out / std::string(LOCK_FILE_NAME)).string() +
                         "|Causa: permesso negato");
    fs::permissions(out, fs::perms::owner_all);
    expectAsBefore(out);
}

// A file the user may not write is not replaced behind their back, even
// though the folder would allow it.
TEST_F(OutputFailure, ReadOnlyFileInAWritableFolder) {
    TempFolder work;
    const fs::path out = oldFolder(work);
    fs::permissions(work.path(), fs::perms::all);
    fs::permissions(out, fs::perms::all);
    for (const auto& [name, bytes] : *old_)
        fs::permissions(out / name, fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::group_write |
                                        fs::perms::others_read | fs::perms::others_write);
    fs::permissions(out / "LV_DTORA.TXT",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string shown = runUnprivileged([&] {
        const auto messages = generate(out);
        return messages.size() == 1 ? messages[0].text + "|" + messages[0].details : "not one";
    });
    EXPECT_EQ(shown, "Impossibile creare\n\n" + (out / "LV_DTORA.TXT").string() +
                         "|Causa: permesso negato");
    expectAsBefore(out);
}

// What takes the place of one final name, and the reason the batch program gives.
struct Obstacle {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& elsewhere, const fs::path& database)>
        plant;
    const char* reason;
};

const std::vector<Obstacle> OBSTACLES = {
    {"Folder",
     [](const fs::path& at, const fs::path&, const fs::path&) { fs::create_directory(at); },
     "il nome è occupato da una cartella"},
    {"Pipe",
     [](const fs::path& at, const fs::path&, const fs::path&) {
         ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
     },
     "il nome è occupato da un file speciale (un dispositivo, una pipe o un socket)"},
    {"LinkToAFileElsewhere",
     [](const fs::path& at, const fs::path& elsewhere, const fs::path&) {
         writeBytes(elsewhere / "privato.txt", "di un altro utente");
         fs::permissions(elsewhere / "privato.txt", fs::perms::owner_read | fs::perms::owner_write);
         fs::create_symlink(elsewhere / "privato.txt", at);
     },
     "il nome è un collegamento simbolico, che non viene seguito"},
    {"DanglingLink",
     [](const fs::path& at, const fs::path& elsewhere, const fs::path&) {
         fs::create_symlink(elsewhere / "nuovo.txt", at);
     },
     "il nome è un collegamento simbolico, che non viene seguito"},
    {"LinkToTheDevice",
     [](const fs::path& at, const fs::path&, const fs::path&) {
         fs::create_symlink("/dev/full", at);
     },
     "il nome è un collegamento simbolico, che non viene seguito"},
    {"TheDatabaseItself",
     [](const fs::path& at, const fs::path&, const fs::path& database) {
         fs::create_hard_link(database, at);
     },
     "il file è il database da convertire"},
    {"LinkToTheDatabase",
     [](const fs::path& at, const fs::path&, const fs::path& database) {
         fs::create_symlink(database, at);
     },
     "il nome è un collegamento simbolico, che non viene seguito"},
};

class Refused : public OutputFailure,
                public ::testing::WithParamInterface<std::tuple<Obstacle, std::size_t>> {};

// Refused before anything is written: the planted entry and whatever it leads
// to stay as they were.
TEST_P(Refused, BeforeAnythingIsWritten) {
    const auto& [obstacle, index] = GetParam();
    TempFolder work;
    TempFolder elsewhere;
    const fs::path out = oldFolder(work);
    const fs::path at = out / nameOf(index);
    fs::remove(at);
    obstacle.plant(at, elsewhere.path(), sample_->database);
    const FileFingerprint database = FileFingerprint::of(sample_->database);
    const Files outside = filesUnder(elsewhere.path());
    const auto kind = fs::symlink_status(at).type();

    expectOneFailure(generate(out), "Impossibile creare\n\n" + at.string(), obstacle.reason);
    expectAsBefore(out, {nameOf(index)});
    EXPECT_EQ(fs::symlink_status(at).type(), kind);
    EXPECT_TRUE(filesUnder(elsewhere.path()) == outside);
    EXPECT_TRUE(FileFingerprint::of(sample_->database) == database);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Refused,
    ::testing::Combine(::testing::ValuesIn(OBSTACLES),
                       ::testing::Range<std::size_t>(0, COMMUNICATION_FILES.size())),
    [](const auto& info) {
        std::string name =
            std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
        for (char& c : name)
            if (c == '.') c = '_';
        return name;
    });

class FailingAt : public OutputFailure, public ::testing::WithParamInterface<std::size_t> {};

std::size_t pagesOf(std::size_t bytes) {
    return (bytes + 4095) / 4096;
}

// A small file system that fills up half-way through the file in turn (a
// whole-page file fails on its first write): needs the right to mount one
// (root in most containers); skipped otherwise.
TEST_P(FailingAt, DiskFullHalfWayThroughTheFile) {
    const std::size_t failing = GetParam();
    TempFolder work;
    const fs::path out = work.path() / "out";
    fs::create_directory(out);
    std::size_t pages = 0;
    for (const auto& [name, bytes] : *old_) pages += pagesOf(bytes.size());
    for (std::size_t i = 0; i < failing; ++i) pages += pagesOf(fresh_->at(nameOf(i)).size());
    pages += pagesOf(fresh_->at(nameOf(failing)).size()) / 2;
    pages += 1;  // the lock file and its record
    const std::string options = "size=" + std::to_string(pages * 4096);
    if (::mount("tmpfs", out.c_str(), "tmpfs", 0, options.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    for (const auto& [name, bytes] : *old_) writeBytes(out / name, bytes);
    const auto messages = generate(out);
    const std::set<std::string> left = entriesOf(out);
    const Files kept = filesUnder(out);
    ::umount(out.c_str());

    expectOneFailure(messages, "Errore scrittura\n\n" + (out / nameOf(failing)).string(),
                     "il disco è pieno");
    EXPECT_TRUE(kept == *old_);
    EXPECT_EQ(left, communicationFileSet());
}

// The same with a file-size limit (no mount needed): the run stops at the
// first file larger than the limit, LV_PERIOD.TXT.
TEST_F(OutputFailure, FileSizeLimit) {
    TempFolder work;
    const fs::path out = oldFolder(work);
    const std::size_t limit = fresh_->at("LV_PERIOD.TXT").size() / 2;
    for (std::size_t i = 0; i < 6; ++i) ASSERT_LT(fresh_->at(nameOf(i)).size(), limit);
    const auto messages = [&] {
        const FileSizeLimit limited(limit);
        EXPECT_TRUE(limited.set());
        return generate(out);
    }();
    expectOneFailure(messages, "Errore scrittura\n\n" + (out / "LV_PERIOD.TXT").string(),
                     "il file supera la dimensione massima consentita");
    expectAsBefore(out);
}

INSTANTIATE_TEST_SUITE_P(Files, FailingAt,
                         ::testing::Range<std::size_t>(0, COMMUNICATION_FILES.size()),
                         [](const auto& info) {
                             std::string name = nameOf(info.param);
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

// Another run holds the folder: this one is refused at once, and runs once the
// other has let it go.
TEST_F(OutputFailure, AFolderInUseIsRefused) {
    TempFolder work;
    const fs::path out = oldFolder(work);
    {
        RecordingFeedback other;
        OutputFolder held(out, other);
        ASSERT_TRUE(held.open(COMMUNICATION_FILE_NAMES, {}));
        const auto messages = generate(out);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "La cartella\n\n" + out.string() +
                                        "\n\nè in uso da un'altra generazione della "
                                        "comunicazione Comvex.\nAttendere che sia terminata, "
                                        "poi ripetere la generazione.");
        EXPECT_EQ(messages[0].caption, MessageCaption::Export);
        EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
        expectAsBefore(out, {std::string(LOCK_FILE_NAME)});
    }
    expectAsBefore(out);
    EXPECT_TRUE(generate(out).empty());
    EXPECT_TRUE(filesUnder(out) == *fresh_);
}

// Names the run makes for itself, taken by files that are not of a run: each
// is kept, and the run is refused when it would need the name.
struct NotOfARun {
    const char* name;
    bool refused;
    const char* shownFile;  // the file the refusal names
    const char* reason;
};

const char* const OCCUPIED =
    "il nome LV_DTORA.TXT.sarvello-tmp, che serve alla scrittura, è occupato da un file che "
    "non è di una generazione della comunicazione";

const std::vector<NotOfARun> NOT_OF_A_RUN = {
    {"verbale.sarvello-tmp", false, "", ""},
    {"LV_DTORA.TXT.sarvello", false, "", ""},
    {"LV_DTORA.TXT.sarvello-tmp", true, "LV_DTORA.TXT", OCCUPIED},
    {"LV_HDORA.TXT.sarvello-old", true, "LV_HDORA.TXT",
     "il nome LV_HDORA.TXT.sarvello-old, che serve alla scrittura, è occupato da un file che "
     "non è di una generazione della comunicazione"},
    {".sarvello.lock", true, ".sarvello.lock",
     "il nome è occupato da un file che non è di una generazione della comunicazione"},
};

TEST_F(OutputFailure, FilesThatNoRunLeftAreKept) {
    for (const NotOfARun& c : NOT_OF_A_RUN) {
        TempFolder work;
        const fs::path out = oldFolder(work);
        writeBytes(out / c.name, "dell'utente");
        const auto messages = generate(out);
        if (c.refused) {
            expectOneFailure(messages, "Impossibile creare\n\n" + (out / c.shownFile).string(),
                             c.reason);
            expectAsBefore(out, {c.name});
        } else {
            EXPECT_TRUE(messages.empty()) << c.name;
            EXPECT_EQ(filesUnder(out).size(), fresh_->size() + 1) << c.name;
        }
        EXPECT_EQ(readBytes(out / c.name), "dell'utente") << c.name;
    }
}

// A lock file left empty (a run killed as it began) holds nothing of
// anyone's: the run takes it, and removes it at the end.
TEST_F(OutputFailure, AnEmptyLockFileIsTakenOver) {
    TempFolder work;
    const fs::path out = oldFolder(work);
    writeBytes(out / std::string(LOCK_FILE_NAME), "");
    EXPECT_TRUE(generate(out).empty());
    EXPECT_TRUE(filesUnder(out) == *fresh_);
    EXPECT_EQ(entriesOf(out), communicationFileSet());
}

// On a file system that ignores letter case, lv_period.txt is LV_PERIOD.TXT;
// here (where it is not) the names alone must keep the database safe.
TEST_F(OutputFailure, TheDatabaseUnderAnotherSpellingIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"lv_period.txt", "LV_PERIOD.TXT"},
        {"Lv_Dtora.Txt.Sarvello-Tmp", "LV_DTORA.TXT"},
        {"lv_hdora.txt.sarvello-old", "LV_HDORA.TXT"},
        {".SARVELLO.LOCK", ".sarvello.lock"},
    };
    for (const auto& [spelling, refused] : cases) {
        TempFolder work;
        const fs::path out = work.path() / "out";
        fs::create_directory(out);
        const fs::path database = out / spelling;
        fs::copy_file(sample_->database, database);
        const FileFingerprint before = FileFingerprint::of(database);
        RecordingFeedback feedback;
        EXPECT_EQ(generateCommunication(sample_->timetable, {.folder = out,
                                                             .database = database,
                                                             .nonPassengerMode = 0,
                                                             .creationDate = CREATED,
                                                             .feedback = feedback}),
                  0);
        expectOneFailure(feedback.messages, "Impossibile creare\n\n" + (out / refused).string(),
                         "il file è il database da convertire");
        EXPECT_TRUE(FileFingerprint::of(database) == before) << spelling;
        EXPECT_EQ(entriesOf(out), std::set<std::string>{spelling});
    }
}

}  // namespace
}  // namespace sarvello::testing
