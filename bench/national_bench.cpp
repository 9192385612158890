// The national-scale bench: one run generates timetables at several times the
// national scale, each twice (its rows in key order, as the generator writes
// them, and shuffled, as years of edits leave a real database), converts each
// with sarvello-cli and measures it side by side with the floors no converter
// can beat on the same files, then checks the ratios against their guards as
// it prints them: exit status 1 when a guard fails, 2 when the bench could
// not measure.
//
//   national_bench [--folder DIR] [--scales 0.25,0.5,1,2,4] [--orders ordered,shuffled]
//                  [--runs N] [--keep]
//
// Scale 1 is about 12,000 trains with 25 transits each over a 364-day period. For each scale and
// order: sarvello-cli as a whole process, three times back to back (wall time, peak resident
// memory, the median of the three); its two halves, load and write, timed inside one process of
// this program (--halves, run as a child), and in the same process the check of the folder just
// written (sarvello-cli --check), which must find nothing; the scan floor (every field of every row
// of the eight source tables read through libmdb, see ScanFloor.h); the write floor (the same byte
// counts written plainly into the same folder and flushed to the disk). The load is timed as
// sarvello-cli runs it, listing the rows it leaves out; the list's cost is the time the load says
// it spent looking for them. Beside them, mdb-export dumping the same eight tables (three times as
// well), the tool a user would otherwise reach for. Every figure is the median of the runs, the
// runs interleaved: each scale's and order's first runs, then their second, and so on.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/Conversion.h"
#include "app/LeftOutSummary.h"
#include "bench/ChildProcess.h"
#include "bench/PlainWrite.h"
#include "bench/ScanFloor.h"
#include "check/CommunicationDiff.h"
#include "check/FolderCheck.h"
#include "writers/CommunicationWriters.h"

namespace {

using namespace sarvello;
using namespace sarvello::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int NATIONAL_TRAINS = 12000;
constexpr int CREATION_YEAR = 2026;
// The conversion and mdb-export, each so many times back to back in a run, the
// median taken: one conversion's time moves by a fifth from one to the next on
// a busy machine, and the guards set it against the other scales' and
// mdb-export's.
constexpr int REPEATS_PER_RUN = 3;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

class QuietFeedback : public Feedback {
  public:
    void showStatus(std::string_view) override {}
    void beginProgress() override {}
    void setProgress(int) override {}
    void endProgress() override {}
    void showMessage(std::string_view text, MessageCaption, MessageIcon) override {
        std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

// The child of --halves: the two drivers as sarvello-cli runs them, each
// timed, and the part of the load that listed the left-out rows.
int runHalves(const fs::path& database, const fs::path& folder, const fs::path& categories) {
    QuietFeedback feedback;
    Timetable timetable;
    LeftOutReport leftOut;
    auto start = Clock::now();
    if (loadTimetable(database, timetable, feedback, &leftOut) != 1) return 1;
    double load = secondsSince(start);
    std::vector<std::string> chosen = readLines(categories);
    std::sort(chosen.begin(), chosen.end());
    for (const std::string& category : chosen) timetable.addPassengerCategory(category);
    start = Clock::now();
    const std::chrono::year_month_day creation{std::chrono::year{CREATION_YEAR},
                                               std::chrono::month{1}, std::chrono::day{1}};
    if (generateCommunication(timetable, {.folder = folder,
                                          .database = database,
                                          .creationDate = creation,
                                          .feedback = feedback}) != 1)
        return 1;
    const double write = secondsSince(start);
    start = Clock::now();
    noteNonPassengerTrains(timetable, 1, leftOut);
    load += secondsSince(start);
    const double list = std::chrono::duration<double>(leftOut.searchTime).count();
    start = Clock::now();
    const std::int64_t findings = checkCommunicationFolder(folder, [](const Finding& f) {
        std::fprintf(stderr, "%s:%lld:%lld: %s\n", f.file.c_str(), static_cast<long long>(f.line),
                     static_cast<long long>(f.column), f.message.c_str());
    });
    const double check = secondsSince(start);
    if (findings != 0) return 1;
    // The folder against itself: both read whole, no train told.
    start = Clock::now();
    if (!compareCommunications(folder, folder).same()) return 1;
    const double diff = secondsSince(start);
    std::printf("halves load %.6f list %.6f write %.6f check %.6f diff %.6f\n", load, list, write,
                check, diff);
    return 0;
}

struct Options {
    fs::path folder;
    std::vector<double> scales{0.25, 0.5, 1, 2, 4};
    std::vector<std::string> orders{"ordered", "shuffled"};
    int runs = 0;  // 0: 5 at every scale
    bool keep = false;
    std::string self;
};

struct ScaleFigures {
    double scale = 0;
    std::string order;  // of the rows in the database: ordered or shuffled
    long trains = 0;
    long transits = 0;
    std::uintmax_t databaseBytes = 0;
    std::uintmax_t outputBytes = 0;
    int runs = 0;
    double scanFloor = 0;
    double load = 0;
    double list = 0;  // the part of the load that listed the left-out rows
    double writeFloor = 0;
    double write = 0;
    double check = 0;  // the check of the written folder
    double diff = 0;   // the comparison of the folder with itself
    double endToEnd = 0;
    double peakKiB = 0;
    double halvesPeakKiB = 0;
    double mdbExport = 0;  // mdb-export dumping the eight tables, one process each
    // The same figures run by run (these medians are of them).
    std::vector<ScaleFigures> each;
};

void removeOutputs(const fs::path& folder) {
    for (const CommunicationFile& file : COMMUNICATION_FILES) {
        fs::remove(folder / file.name);
        fs::remove(folder / std::string("PLAIN_").append(file.name));
    }
}

ChildRun mustRun(const std::vector<std::string>& argv) {
    ChildRun run = runChild(argv);
    if (run.exitStatus != 0) {
        std::string command;
        for (const auto& a : argv) command += a + " ";
        throw std::runtime_error("failed (" + std::to_string(run.exitStatus) + "): " + command +
                                 "\n" + run.output);
    }
    return run;
}

// mdb-export dumping every source table into the folder's dump file.
double timeMdbExport(const fs::path& database, const fs::path& dump) {
    double seconds = 0;
    for (const char* table : SOURCE_TABLES) {
        const ChildRun run = runChild({MDB_EXPORT, database.string(), table}, dump.c_str());
        if (run.exitStatus != 0)
            throw std::runtime_error(std::string("mdb-export failed on ") + table + ": " +
                                     run.output);
        seconds += run.wallSeconds;
    }
    fs::remove(dump);
    return seconds;
}

// One scale and order: its database generated once, then measured run after
// run, each run between the other scales' and orders' runs, so that a machine
// that grows busier or quieter meanwhile weighs on every figure alike.
class ScaleMeasure {
  public:
    ScaleMeasure(const Options& options, double scale, const std::string& order)
        : options_(options) {
        f_.scale = scale;
        f_.order = order;
        f_.runs = options.runs > 0 ? options.runs : 5;
        char tag[32];
        std::snprintf(tag, sizeof tag, "%g-%s", scale, order.c_str());
        database_ = options.folder / ("national-x" + std::string(tag) + ".mdb");
        const fs::path categories = options.folder / "passenger-categories.txt";
        out_ = options.folder / ("out-x" + std::string(tag));
        dump_ = options.folder / ("dump-x" + std::string(tag) + ".csv");
        fs::create_directories(out_);

        const long trains = std::lround(NATIONAL_TRAINS * scale);
        std::fprintf(stderr, "scale %g, %s: generating %ld trains...\n", scale, order.c_str(),
                     trains);
        const ChildRun generated =
            mustRun({TIMETABLE_GEN, "--trains", std::to_string(trains), "--storage-order", order,
                     "--passenger-categories", categories.string(), database_.string()});
        if (std::sscanf(generated.output.c_str(), "%*[^:]: %*[^:]: %ld trains, %ld transits",
                        &f_.trains, &f_.transits) != 2)
            throw std::runtime_error("unexpected generator output: " + generated.output);
        f_.databaseBytes = fs::file_size(database_);

        cli_ = {SARVELLO_CLI, database_.string(), out_.string(),
                "--quiet",    "--creation-date",  std::to_string(CREATION_YEAR) + "0101"};
        for (const std::string& category : readLines(categories)) {
            cli_.push_back("--passenger-category");
            cli_.push_back(category);
        }
        halves_ = {options.self, "--halves", database_.string(), out_.string(),
                   categories.string()};

        // A first conversion warms the page cache and gives the output sizes.
        removeOutputs(out_);
        mustRun(cli_);
        for (const CommunicationFile& file : COMMUNICATION_FILES) {
            cliSizes_.push_back(fs::file_size(out_ / file.name));
            plain_.push_back({out_ / std::string("PLAIN_").append(file.name), cliSizes_.back()});
            f_.outputBytes += cliSizes_.back();
        }
        removeOutputs(out_);
        scan_ = scanSourceTables(database_);
        if (scan_.skippedRows != 0)
            std::fprintf(stderr, "  note: %lld deleted or moved rows skipped by the scan floor\n",
                         static_cast<long long>(scan_.skippedRows));
    }

    // Run r of the runs.
    void run(int r) {
        std::fprintf(stderr, "scale %g, %s: run %d of %d\n", f_.scale, f_.order.c_str(), r + 1,
                     f_.runs);
        std::vector<double> wall, peak;
        for (int k = 0; k < REPEATS_PER_RUN; ++k) {
            removeOutputs(out_);
            const ChildRun whole = mustRun(cli_);
            wall.push_back(whole.wallSeconds);
            peak.push_back(static_cast<double>(whole.maxRssKiB));
        }
        e2e_.push_back(median(wall));
        peak_.push_back(median(peak));

        removeOutputs(out_);
        const ChildRun split = mustRun(halves_);
        double l = 0, list = 0, w = 0, c = 0, d = 0;
        const auto at = split.output.find("halves ");
        if (at == std::string::npos ||
            std::sscanf(split.output.c_str() + at,
                        "halves load %lf list %lf write %lf check %lf diff %lf", &l, &list, &w, &c,
                        &d) != 5)
            throw std::runtime_error("unexpected --halves output: " + split.output);
        load_.push_back(l);
        list_.push_back(list);
        write_.push_back(w);
        check_.push_back(c);
        diff_.push_back(d);
        halvesPeak_.push_back(static_cast<double>(split.maxRssKiB));
        for (std::size_t i = 0; i < cliSizes_.size(); ++i)
            if (fs::file_size(out_ / COMMUNICATION_FILES[i].name) != cliSizes_[i])
                throw std::runtime_error(
                    std::string("--halves wrote another ").append(COMMUNICATION_FILES[i].name));

        removeOutputs(out_);
        auto start = Clock::now();
        if (!writePlain(plain_)) throw std::runtime_error("plain write failed in " + out_.string());
        writeFloor_.push_back(secondsSince(start));
        removeOutputs(out_);

        start = Clock::now();
        const ScanResult again = scanSourceTables(database_);
        scanFloor_.push_back(secondsSince(start));
        if (again.checksum != scan_.checksum) throw std::runtime_error("scan floor not repeatable");

        std::vector<double> exports;
        for (int k = 0; k < REPEATS_PER_RUN; ++k) exports.push_back(timeMdbExport(database_, dump_));
        mdbExport_.push_back(median(exports));

        ScaleFigures one = f_;
        one.endToEnd = e2e_.back();
        one.peakKiB = peak_.back();
        one.load = load_.back();
        one.list = list_.back();
        one.write = write_.back();
        one.check = check_.back();
        one.diff = diff_.back();
        one.halvesPeakKiB = halvesPeak_.back();
        one.scanFloor = scanFloor_.back();
        one.writeFloor = writeFloor_.back();
        one.mdbExport = mdbExport_.back();
        each_.push_back(std::move(one));
    }

    // The medians; the database and the folder removed.
    ScaleFigures finish() {
        removeOutputs(out_);
        fs::remove(out_);
        if (!options_.keep) fs::remove(database_);
        f_.endToEnd = median(e2e_);
        f_.peakKiB = median(peak_);
        f_.load = median(load_);
        f_.list = median(list_);
        f_.write = median(write_);
        f_.check = median(check_);
        f_.diff = median(diff_);
        f_.halvesPeakKiB = median(halvesPeak_);
        f_.scanFloor = median(scanFloor_);
        f_.writeFloor = median(writeFloor_);
        f_.mdbExport = median(mdbExport_);
        f_.each = each_;
        std::fprintf(stderr,
                     "scale %g, %s: %ld rows, %lld fields scanned; cli %.3f s %.0f MiB; load %.3f "
                     "s, write %.3f s, check %.3f s; mdb-export %.3f s\n",
                     f_.scale, f_.order.c_str(), static_cast<long>(scan_.rows),
                     static_cast<long long>(scan_.fields), f_.endToEnd, f_.peakKiB / 1024, f_.load,
                     f_.write, f_.check, f_.mdbExport);
        return f_;
    }

    int runs() const { return f_.runs; }

  private:
    const Options& options_;
    ScaleFigures f_;
    fs::path database_, out_, dump_;
    std::vector<std::string> cli_, halves_;
    std::vector<PlainFile> plain_;
    std::vector<std::uintmax_t> cliSizes_;
    ScanResult scan_;
    std::vector<double> e2e_, peak_, load_, list_, write_, check_, diff_, halvesPeak_,
        scanFloor_, writeFloor_, mdbExport_;
    std::vector<ScaleFigures> each_;
};

void printFigures(const std::vector<ScaleFigures>& all) {
    constexpr double MB = 1e6;
    std::printf(
        "\nNational-scale conversion, median of the runs (times in seconds, sizes in MB)\n\n");
    std::printf("%6s %-8s %7s %8s %6s %6s %4s | %6s %6s %6s %6s %6s %6s %6s %6s %6s | %7s %6s\n",
                "scale", "order", "trains", "transits", "db", "output", "runs", "scan", "load",
                "list", "wfloor", "write", "check", "diff", "e2e", "export", "peak", "halves");
    for (const auto& f : all)
        std::printf(
            "%6g %-8s %7ld %8ld %6.1f %6.1f %4d | %6.3f %6.3f %6.3f %6.3f %6.3f %6.3f %6.3f %6.3f "
            "%6.3f | %7.1f %6.1f\n",
            f.scale, f.order.c_str(), f.trains, f.transits,
            static_cast<double>(f.databaseBytes) / MB, static_cast<double>(f.outputBytes) / MB,
            f.runs, f.scanFloor, f.load, f.list, f.writeFloor, f.write, f.check,
            f.diff, f.endToEnd, f.mdbExport, f.peakKiB * 1024 / MB, f.halvesPeakKiB * 1024 / MB);
    std::printf(
        "(list: the part of the load that listed the left-out rows; diff: the written folder compared "
        "with itself; export: mdb-export dumping the eight tables)\n");
}

// A guard: a ratio of one scale's figures (and of scale 1's, in the same
// storage order) and the most it may be. The growth guards are shown at every
// scale and held at scale 4. The limits hold on a busy machine: each figure
// is a median of interleaved runs, and the machine's load moves a ratio by
// a tenth or so.
struct Guard {
    const char* column;  // in the table of ratios
    const char* name;    // in the verdict
    double limit;
    bool growth;
    double (*ratio)(const ScaleFigures& f, const ScaleFigures& unit);
};
// What the batch program holds whatever the database: ICU's collation, which
// the category order opens, costs 1.7 MB at every scale. Taken off the peak,
// so that a fixed cost fits beside the small scales' databases.
constexpr double FIXED_MEMORY_BYTES = 2e6;
const Guard GUARDS[] = {
    {"load/scan", "load / scan floor", 6, false,
     [](const ScaleFigures& f, const ScaleFigures&) { return f.load / f.scanFloor; }},
    {"write/wfloor", "write / write floor", 3.5, false,
     [](const ScaleFigures& f, const ScaleFigures&) { return f.write / f.writeFloor; }},
    {"check/write", "check of the folder / write", 1, false,
     [](const ScaleFigures& f, const ScaleFigures&) { return f.check / f.write; }},
    {"diff/checks", "comparison of two folders / checking both", 1, false,
     [](const ScaleFigures& f, const ScaleFigures&) { return f.diff / (2 * f.check); }},
    {"e2e/floors", "end to end / both floors", 3.5, false,
     [](const ScaleFigures& f, const ScaleFigures&) {
         return f.endToEnd / (f.scanFloor + f.writeFloor);
     }},
    {"peak/db", "peak memory beyond 2 MB / database", 4, false,
     [](const ScaleFigures& f, const ScaleFigures&) {
         return (f.peakKiB * 1024 - FIXED_MEMORY_BYTES) / static_cast<double>(f.databaseBytes);
     }},
    {"list", "left-out list / load without it", 0.1, false,
     [](const ScaleFigures& f, const ScaleFigures&) { return f.list / (f.load - f.list); }},
    {"time/t1", "end to end at 4 x / at 1 x", 4.3, true,
     [](const ScaleFigures& f, const ScaleFigures& unit) { return f.endToEnd / unit.endToEnd; }},
    {"mem/m1", "peak memory at 4 x / at 1 x", 4.3, true,
     [](const ScaleFigures& f, const ScaleFigures& unit) { return f.peakKiB / unit.peakKiB; }},
    {"e2e/export", "end to end / mdb-export of the tables", 0.5, false,
     [](const ScaleFigures& f, const ScaleFigures&) { return f.endToEnd / f.mdbExport; }},
};
constexpr double GROWTH_SCALE = 4;

// Prints every guard's ratio at every scale, a "!" beside each that is over
// its limit, then each guard's verdict. Returns how many guards failed.
// A guard's ratio: the median of its ratios run by run, each of a run's
// figures beside the same run's others (and scale 1's of the same round),
// measured within seconds of each other, so that the machine's changes in
// speed between runs cancel out.
double ratioOf(const Guard& g, const ScaleFigures& f, const ScaleFigures& unit) {
    if (f.each.empty() || f.each.size() != unit.each.size()) return g.ratio(f, unit);
    std::vector<double> ratios;
    for (std::size_t r = 0; r < f.each.size(); ++r)
        ratios.push_back(g.ratio(f.each[r], unit.each[r]));
    return median(ratios);
}

int checkGuards(const std::vector<ScaleFigures>& all) {
    auto unitOf = [&](const ScaleFigures& of) -> const ScaleFigures* {
        const auto one = std::find_if(all.begin(), all.end(), [&](const auto& f) {
            return f.scale == 1 && f.order == of.order;
        });
        return one == all.end() ? nullptr : &*one;
    };
    auto width = [](const Guard& g) {
        return std::max<int>(7, static_cast<int>(std::strlen(g.column)));
    };

    std::printf("\nGuards: each ratio at most its limit at every scale (growth: at scale %g)\n\n",
                GROWTH_SCALE);
    std::printf("%6s %-8s |", "scale", "order");
    for (const Guard& g : GUARDS) std::printf(" %*s ", width(g), g.column);
    std::printf("\n%6s %-8s |", "limit", "");
    for (const Guard& g : GUARDS) std::printf(" %*.2f ", width(g), g.limit);
    std::printf("\n");

    double worst[std::size(GUARDS)];
    bool measured[std::size(GUARDS)] = {};
    const ScaleFigures* worstAt[std::size(GUARDS)] = {};
    for (const auto& f : all) {
        const ScaleFigures* unit = unitOf(f);
        std::printf("%6g %-8s |", f.scale, f.order.c_str());
        for (std::size_t i = 0; i < std::size(GUARDS); ++i) {
            const Guard& g = GUARDS[i];
            if (g.growth && !unit) {
                std::printf(" %*s ", width(g), "-");
                continue;
            }
            const double ratio = ratioOf(g, f, unit ? *unit : f);
            const bool held = !g.growth || f.scale == GROWTH_SCALE;
            if (held && (!measured[i] || ratio > worst[i])) {
                worst[i] = ratio;
                worstAt[i] = &f;
                measured[i] = true;
            }
            std::printf(" %*.2f%c", width(g), ratio, held && ratio > g.limit ? '!' : ' ');
        }
        std::printf("\n");
    }

    int nameWidth = 0;
    for (const Guard& g : GUARDS)
        nameWidth = std::max(nameWidth, static_cast<int>(std::strlen(g.name)));
    int failed = 0;
    std::printf("\n");
    for (std::size_t i = 0; i < std::size(GUARDS); ++i) {
        const Guard& g = GUARDS[i];
        if (!measured[i]) {
            std::printf("  %-*s <= %-4g not measured (needs scales 1 and %g)\n", nameWidth, g.name,
                        g.limit, GROWTH_SCALE);
            continue;
        }
        const bool holds = worst[i] <= g.limit;
        failed += holds ? 0 : 1;
        std::printf("  %-*s <= %-4g worst %5.2f (scale %g, %s)  %s\n", nameWidth, g.name, g.limit,
                    worst[i], worstAt[i]->scale, worstAt[i]->order.c_str(),
                    holds ? "ok" : "FAILED");
    }
    if (failed)
        std::printf("\nguards: %d of %zu FAILED\n", failed, std::size(GUARDS));
    else
        std::printf("\nguards: all hold\n");
    return failed;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"National-scale conversion side by side with its floors."};
    Options options;
    options.self = fs::canonical("/proc/self/exe").string();
    std::vector<std::string> halves;
    std::string folder;
    app.add_option("--halves", halves, "(internal) DATABASE FOLDER CATEGORIES: time the two halves")
        ->expected(3);
    app.add_option("--folder", folder,
                   "where the databases and outputs go (default: a new "
                   "folder under the temporary directory)");
    app.add_option("--scales", options.scales, "times the national scale")->delimiter(',');
    app.add_option("--orders", options.orders, "storage orders of the rows (ordered, shuffled)")
        ->delimiter(',')
        ->check(CLI::IsMember({"ordered", "shuffled"}));
    app.add_option("--runs", options.runs, "runs per scale and order (default 5)")
        ->check(CLI::Range(1, 100));
    app.add_flag("--keep", options.keep, "keep the generated databases");
    CLI11_PARSE(app, argc, argv);
    if (!halves.empty()) return runHalves(halves[0], halves[1], halves[2]);

    bool ownFolder = false;
    int failedGuards = 0;
    try {
        if (folder.empty()) {
            std::string pattern = (fs::temp_directory_path() / "national-bench-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
            folder = pattern;
            ownFolder = !options.keep;
        }
        options.folder = fs::absolute(folder);
        fs::create_directories(options.folder);
        const auto started = Clock::now();
        std::vector<std::unique_ptr<ScaleMeasure>> measures;
        for (double scale : options.scales)
            for (const std::string& order : options.orders)
                measures.push_back(std::make_unique<ScaleMeasure>(options, scale, order));
        for (int r = 0; r < measures.front()->runs(); ++r)
            for (const auto& measure : measures) measure->run(r);
        std::vector<ScaleFigures> all;
        for (const auto& measure : measures) all.push_back(measure->finish());
        printFigures(all);
        failedGuards = checkGuards(all);
        std::printf("\n%s, %.0f s in all\n", options.folder.c_str(), secondsSince(started));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "national_bench: %s\n", e.what());
        return 2;
    }
    if (ownFolder) {
        fs::remove(options.folder / "passenger-categories.txt");
        fs::remove(options.folder);
    }
    return failedGuards ? 1 : 0;
}
