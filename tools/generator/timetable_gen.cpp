// timetable-gen: writes a generated timetable database.
//   timetable-gen --sample OUTPUT.mdb            the bundled regional sample
//   timetable-gen --trains 12000 OUTPUT.mdb      a national-scale timetable
// --seed N picks another (deterministic) timetable; --storage-order shuffled
// stores every table's rows in an order drawn from --shuffle-seed (default
// the seed), as a database edited for years holds them; --json FILE also
// writes the description given to the JET writer.

#include <CLI/CLI.hpp>

#include <chrono>
#include <fstream>
#include <iostream>

#include "tools/generator/TimetableGenerator.h"
#include "tools/jet/JetWriter.h"

// Runs as one pipeline: parse the options, build the description, shuffle it if asked, write the
// database, then the optional side files and a summary on stderr. Returns 0 on success, 1 when a
// step throws a standard exception, 2 when no timetable was chosen; option errors return CLI11's
// own code.
int main(int argc, char** argv) {
    CLI::App app{"Writes a generated timetable database (JET 4)."};
    bool sample = false;
    int trains = 0;
    std::uint64_t seed = 1;
    std::string output;
    std::string jsonOutput;
    std::string categoriesOutput;
    std::string storageOrder = "ordered";
    std::uint64_t shuffleSeed = 0;
    auto* sampleOption = app.add_flag("--sample", sample, "the bundled regional sample");
    // The range refuses an explicit 0, so trains == 0 after parsing can only mean the option was
    // not given.
    app.add_option("--trains", trains, "a national-scale timetable of about N trains")
        ->check(CLI::Range(1, 200000))
        ->excludes(sampleOption);
    app.add_option("--seed", seed, "seed of the generator (default 1)");
    app.add_option("--storage-order", storageOrder,
                   "ordered (rows grouped by train, in key order) or shuffled")
        ->check(CLI::IsMember({"ordered", "shuffled"}));
    // The option itself is kept because 0 is a valid shuffle seed: only count() tells
    // "--shuffle-seed 0" from no option at all, where the shuffle falls back to --seed.
    auto* shuffleSeedOption =
        app.add_option("--shuffle-seed", shuffleSeed, "seed of the shuffled order (default: --seed)");
    app.add_option("--json", jsonOutput, "also write the description as JSON");
    app.add_option("--passenger-categories", categoriesOutput,
                   "also write the passenger categories, one a line");
    app.add_option("OUTPUT", output, "the database to write")->required();
    CLI11_PARSE(app, argc, argv);
    // CLI11 has already refused both modes together; having neither must be caught here.
    if (!sample && trains == 0) {
        std::cerr << "timetable-gen: give --sample or --trains N\n";
        return 2;
    }
    try {
        const auto started = std::chrono::steady_clock::now();
        nlohmann::json description = sample
                                         ? sarvello::generator::sampleTimetable(seed)
                                         : sarvello::generator::nationalTimetable(trains, seed);
        // Shuffling comes before the database and the JSON are written, so both hold the rows in
        // the same order. Its time counts as generation in the summary.
        if (storageOrder == "shuffled")
            description = sarvello::generator::shuffleRows(
                std::move(description), shuffleSeedOption->count() ? shuffleSeed : seed);
        const auto generated = std::chrono::steady_clock::now();
        jet::writeDatabase(description, output);
        const auto written = std::chrono::steady_clock::now();
        // Reached only once the database is written: if writeDatabase throws, neither side file is
        // created.
        if (!jsonOutput.empty()) std::ofstream(jsonOutput) << description.dump(1) << "\n";
        if (!categoriesOutput.empty()) {
            std::ofstream out(categoriesOutput);
            for (const auto& name : sarvello::generator::passengerCategories()) out << name << "\n";
        }
        using ms = std::chrono::milliseconds;
        std::cerr << "timetable-gen: " << output << ": "
                  << description["tables"]["Treni"]["rows"].size() << " trains, "
                  << description["tables"]["Transiti"]["rows"].size() << " transits; generated in "
                  << std::chrono::duration_cast<ms>(generated - started).count()
                  << " ms, written in "
                  << std::chrono::duration_cast<ms>(written - generated).count() << " ms\n";
    } catch (const std::exception& e) {
        std::cerr << "timetable-gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
