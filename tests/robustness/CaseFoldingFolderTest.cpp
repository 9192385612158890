// A FAT file system, as on a USB stick, where lv_period.txt and LV_PERIOD.TXT
// are one file (and, through FUSE, need not even share an inode): a run
// there replaces the communication whole, and the database under another
// spelling of a name the run writes, or of the --report path, is refused
// before anything is written. The image is mounted with fusefat; where it
// cannot be (no fusefat, no FUSE, no right to mount) the cases are skipped.

#include <gtest/gtest.h>
#include <spawn.h>

#include "tests/robustness/CliProcess.h"
#include "tests/robustness/RobustnessSupport.h"

extern char** environ;

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// The exit status of a program run to its end, its output dropped.
int runProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return 127;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A 64 MB FAT image mounted in a folder of its own for as long as it lives.
class FatFolder {
  public:
    FatFolder() {
        const fs::path image = work_.path() / "chiavetta.img";
        std::ofstream(image, std::ios::binary).close();
        fs::resize_file(image, 64 << 20);
        fs::create_directory(mounted());
        mounted_ = runProgram({"mkfs.vfat", image.string()}) == 0 &&
                   runProgram({"fusefat", "-o", "rw+", image.string(), mounted().string()}) == 0 &&
                   isFat();
    }
    ~FatFolder() {
        if (mounted_) runProgram({"umount", mounted().string()});
    }
    FatFolder(const FatFolder&) = delete;
    FatFolder& operator=(const FatFolder&) = delete;

    bool isMounted() const { return mounted_; }
    fs::path mounted() const { return work_.path() / "chiavetta"; }

  private:
    // Letter case ignored there, which is what the cases are about.
    bool isFat() const {
        writeBytes(mounted() / "prova.txt", "x");
        const bool folds = fs::exists(mounted() / "PROVA.TXT");
        fs::remove(mounted() / "prova.txt");
        return folds;
    }

    TempFolder work_;
    bool mounted_ = false;
};

class CaseFoldingFolder : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        database_ = new fs::path(folder_->path() / "orario.mdb");
        jet::writeDatabase(generator::sampleTimetable(), *database_);
        const fs::path out = folder_->path() / "out";
        fs::create_directory(out);
        EXPECT_EQ(startCli(*database_, out, "20260115").wait(), 0);
        fresh_ = new Files(filesUnder(out));
    }
    static void TearDownTestSuite() {
        delete fresh_;
        delete database_;
        delete folder_;
    }

    void SetUp() override {
        if (!fat_.isMounted())
            GTEST_SKIP() << "no FAT file system could be mounted here (mkfs.vfat, fusefat, FUSE)";
        out_ = fat_.mounted() / "out";
        fs::create_directory(out_);
    }

    FatFolder fat_;
    fs::path out_;
    static inline TempFolder* folder_ = nullptr;
    static inline fs::path* database_ = nullptr;
    static inline Files* fresh_ = nullptr;
};

TEST_F(CaseFoldingFolder, ARunReplacesTheCommunicationWhole) {
    for (const auto& [name, bytes] : *fresh_) writeBytes(out_ / name, bytes + "precedente\r\n");
    std::string errors;
    EXPECT_EQ(startCli(*database_, out_, "20260115").wait(&errors), 0) << errors;
    EXPECT_TRUE(filesUnder(out_) == *fresh_);
    EXPECT_EQ(entriesOf(out_), communicationFileSet());
}

TEST_F(CaseFoldingFolder, TheDatabaseUnderAnotherSpellingIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"lv_period.txt", "LV_PERIOD.TXT"},
        {"lv_hdora.txt.sarvello-tmp", "LV_HDORA.TXT"},
    };
    for (const auto& [spelling, refused] : cases) {
        const fs::path database = out_ / spelling;
        writeBytes(database, readBytes(*database_));
        std::string errors;
        EXPECT_EQ(startCli(database, out_, "20260115").wait(&errors), 1) << spelling;
        EXPECT_EQ(errors, "Impossibile creare\n\n" + (out_ / refused).string() +
                              "\nCausa: il file è il database da convertire\n");
        EXPECT_TRUE(readBytes(database) == readBytes(*database_)) << spelling;
        EXPECT_EQ(entriesOf(out_), std::set<std::string>{spelling});
        fs::remove(database);
    }
}

TEST_F(CaseFoldingFolder, AReportPathThatIsTheDatabaseIsRefused) {
    const fs::path database = fat_.mounted() / "orario.mdb";
    writeBytes(database, readBytes(*database_));
    std::string errors;
    EXPECT_EQ(startCli(database, out_, "20260115", "", RLIM_INFINITY,
                       {"--report", (fat_.mounted() / "ORARIO.MDB").string()})
                  .wait(&errors),
              2)
        << errors;
    EXPECT_TRUE(readBytes(database) == readBytes(*database_));
    EXPECT_TRUE(entriesOf(out_).empty());
}

}  // namespace
}  // namespace sarvello::testing
