// The batch program under a real limit on its address space. The rows left
// out are kept packed and the report written as it is made, so a database
// that leaves every transit out converts, report and all, within a limit
// that a list held whole would overrun.

#include <gtest/gtest.h>

#include "tests/robustness/CliProcess.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

constexpr rlim_t MEBIBYTE = 1 << 20;

// How many lines of text hold needle.
std::size_t linesHolding(const fs::path& file, const std::string& needle) {
    std::ifstream in(file);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) ++count;
    return count;
}

class UnderALimit : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than "
                        "the limits";
#endif
        fs::create_directory(out_);
    }

    // sarvello-cli converting database into the output folder, every train
    // included, with the report asked for, within limit bytes.
    int convert(const fs::path& database, rlim_t limit) {
        CliRun run{.errors = folder_ / "stderr.txt"};
        const CliStart how{.args = {database.string(), out_.string(), "--include-non-passenger",
                                    "--quiet", "--report", report_.string()},
                           .err = ::open(run.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                           .addressSpace = limit};
        run.pid = spawnCli(how);
        ::close(how.err);
        const int status = run.wait(&errors_);
        return status;
    }

    TempFolder folder_;
    const fs::path out_ = folder_ / "out";
    const fs::path report_ = folder_ / "report.json";
    std::string errors_;
};

// A national timetable of 4,000 trains with Treni cut to its first ten rows:
// some 100,000 transits left out, a report of 30 MB. A list held whole (a
// few hundred bytes a row, then the report's document) takes several times
// the limit.
TEST_F(UnderALimit, EveryTransitLeftOutIsReportedWithinIt) {
    json national = generator::nationalTimetable(4000);
    json& trains = national["tables"]["Treni"]["rows"];
    trains.erase(trains.begin() + 10, trains.end());
    const fs::path database = folder_ / "orario.mdb";
    jet::writeDatabase(national, database);
    const std::size_t transits = national["tables"]["Transiti"]["rows"].size();

    ASSERT_EQ(convert(database, 128 * MEBIBYTE), 0) << errors_;
    EXPECT_EQ(entriesOf(out_), communicationFileSet());
    const std::size_t listed = linesHolding(report_, "\"motivo\": \"transito-senza-treno\"") - 1;
    EXPECT_GT(listed, transits - 500) << "of " << transits;
    EXPECT_NE(readBytes(report_).find("\"righe\": " + std::to_string(listed) + "\n"),
              std::string::npos);
    EXPECT_TRUE(readBytes(report_).ends_with("\n  ]\n}\n"));
}

}  // namespace
}  // namespace sarvello::testing
