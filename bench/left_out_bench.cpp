// The left-out rows' bench: the memory of sarvello-cli on a national
// timetable whose Treni is cut to its first ten rows (every other train's
// transits, number changes and contracts are left out, and listed), beside
// the sound timetable it was cut from, with the list printed and with the
// report written. Each peak is shown as a ratio to its database's size and
// checked against the guard of a sound database as it is printed: exit
// status 1 when a guard fails, 2 when the bench could not measure.
//
//   left_out_bench [--folder DIR] [--trains 12000,40000] [--runs N] [--keep]
//
// 12,000 trains is the national scale (some 300,000 transits); 40,000 trains
// leave about a million rows out.

#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ChildProcess.h"
#include "tools/generator/TimetableGenerator.h"
#include "tools/jet/JetWriter.h"

namespace {

using namespace sarvello::bench;
namespace fs = std::filesystem;

constexpr double PEAK_PER_DATABASE = 4;  // the guard of every conversion
constexpr std::size_t TRAINS_KEPT = 10;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The rows a report lists: one "tabella" line each.
long listedRows(const fs::path& report) {
    std::ifstream in(report);
    long rows = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"tabella\": ") != std::string::npos) ++rows;
    return rows;
}

struct Measured {
    double peakMiB = 0;
    double seconds = 0;
};

// sarvello-cli on database, runs times: the median peak and wall time.
Measured measure(const std::vector<std::string>& argv, int runs) {
    std::vector<double> peaks, times;
    for (int i = 0; i < runs; ++i) {
        const ChildRun run = runChild(argv);
        if (run.exitStatus != 0)
            throw std::runtime_error("sarvello-cli failed (" + std::to_string(run.exitStatus) +
                                     "):\n" + run.output);
        peaks.push_back(static_cast<double>(run.maxRssKiB) / 1024);
        times.push_back(run.wallSeconds);
    }
    return {median(peaks), median(times)};
}

// The sound timetable of trains trains and its cut, national-N.mdb and
// national-N-cut.mdb, written by a child process: a child measured later
// starts as a copy of this one, and the description's memory would count in
// its peak.
void writeDatabases(const fs::path& folder, int trains) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        try {
            nlohmann::json description = sarvello::generator::nationalTimetable(trains);
            const std::string tag = std::to_string(trains);
            jet::writeDatabase(description, folder / ("national-" + tag + ".mdb"));
            nlohmann::json& rows = description["tables"]["Treni"]["rows"];
            rows.erase(rows.begin() + TRAINS_KEPT, rows.end());
            jet::writeDatabase(description, folder / ("national-" + tag + "-cut.mdb"));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "left_out_bench: %s\n", e.what());
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the databases of " + std::to_string(trains) +
                                 " trains could not be written");
}

struct Options {
    fs::path folder;
    std::vector<int> trains{12000, 40000};
    int runs = 3;
    bool keep = false;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Peak memory of conversions that leave most rows out, beside sound ones."};
    Options options;
    app.add_option("--folder", options.folder, "where the databases and outputs go");
    app.add_option("--trains", options.trains, "national timetables of these many trains")
        ->delimiter(',');
    app.add_option("--runs", options.runs, "runs per figure (the median is shown)")
        ->check(CLI::PositiveNumber);
    app.add_flag("--keep", options.keep, "keep the databases and outputs");
    CLI11_PARSE(app, argc, argv);

    bool madeFolder = false;
    try {
        if (options.folder.empty()) {
            std::string pattern = (fs::temp_directory_path() / "left-out-bench-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
            options.folder = pattern;
            madeFolder = true;
        }
        fs::create_directories(options.folder);
        std::printf("%7s %-6s %7s %9s | %8s %6s %6s | %8s %6s %6s\n", "trains", "db", "db MB",
                    "left out", "list MB", "/ db", "s", "report MB", "/ db", "s");
        bool failed = false;
        double worst = 0;
        for (const int trains : options.trains) {
            writeDatabases(options.folder, trains);
            for (const bool cut : {false, true}) {
                const std::string tag = std::to_string(trains) + (cut ? "-cut" : "");
                const fs::path database = options.folder / ("national-" + tag + ".mdb");
                const fs::path out = options.folder / ("out-" + tag);
                const fs::path report = options.folder / ("report-" + tag + ".json");
                fs::create_directories(out);
                std::vector<std::string> cli = {SARVELLO_CLI, database.string(), out.string(),
                                                "--creation-date", "20260101"};
                for (const std::string& category : sarvello::generator::passengerCategories()) {
                    cli.push_back("--passenger-category");
                    cli.push_back(category);
                }
                std::vector<std::string> reported = cli;
                reported.insert(reported.end(), {"--quiet", "--report", report.string()});
                const Measured listed = measure(cli, options.runs);
                const Measured withReport = measure(reported, options.runs);
                const double databaseMiB = static_cast<double>(fs::file_size(database)) / (1 << 20);
                const double listRatio = listed.peakMiB / databaseMiB;
                const double reportRatio = withReport.peakMiB / databaseMiB;
                const bool over = std::max(listRatio, reportRatio) > PEAK_PER_DATABASE;
                failed = failed || over;
                worst = std::max({worst, listRatio, reportRatio});
                std::printf("%7d %-6s %7.1f %9ld | %8.1f %5.2f%s %6.2f | %8.1f %5.2f%s %6.2f\n",
                            trains, cut ? "cut" : "sound", databaseMiB, listedRows(report),
                            listed.peakMiB, listRatio, listRatio > PEAK_PER_DATABASE ? "!" : " ",
                            listed.seconds, withReport.peakMiB, reportRatio,
                            reportRatio > PEAK_PER_DATABASE ? "!" : " ", withReport.seconds);
                if (!options.keep) {
                    fs::remove_all(out);
                    fs::remove(database);
                    fs::remove(report);
                }
            }
        }
        std::printf("\npeak memory / database size, list or report, sound or cut: worst %.2f "
                    "(limit %.0f) %s\n",
                    worst, PEAK_PER_DATABASE, failed ? "FAILED" : "ok");
        if (madeFolder && !options.keep) fs::remove_all(options.folder);
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "left_out_bench: %s\n", e.what());
        return 2;
    }
}
