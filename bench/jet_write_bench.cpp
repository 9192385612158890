// Writing the national-scale timetable database with the JET writer, side by
// side with a plain sequential write of the same number of bytes into the
// same folder. Prints the file size, both times and their ratio.
//
//   jet_write_bench [folder] [trains] [repetitions]
//
// The description comes from the timetable generator (seed 1): by default
// 12,000 trains with about 25 transits each over a 364-day period.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tools/generator/TimetableGenerator.h"
#include "tools/jet/JetWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double plainWrite(const std::filesystem::path& file, std::uintmax_t size) {
    const std::vector<char> block(1 << 20, 'x');
    const auto start = Clock::now();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return -1;
    for (std::uintmax_t left = size; left > 0;) {
        const auto n = std::min<std::uintmax_t>(left, block.size());
        std::fwrite(block.data(), 1, n, f);
        left -= n;
    }
    std::fclose(f);
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
    const int trains = argc > 2 ? std::atoi(argv[2]) : 12000;
    const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const auto database = folder / "jet_write_bench.mdb";
    const auto plain = folder / "jet_write_bench.bin";

    auto start = Clock::now();
    const auto description = sarvello::generator::nationalTimetable(trains);
    const double generate = secondsSince(start);

    double best = 1e9, bestPlain = 1e9;
    for (int r = 0; r < repetitions; ++r) {
        start = Clock::now();
        jet::writeDatabase(description, database);
        best = std::min(best, secondsSince(start));
        bestPlain = std::min(bestPlain, plainWrite(plain, std::filesystem::file_size(database)));
    }
    const auto size = std::filesystem::file_size(database);
    std::printf("national timetable: %zu trains, %zu transits, %zu contracts\n",
                description["tables"]["Treni"]["rows"].size(),
                description["tables"]["Transiti"]["rows"].size(),
                description["tables"]["AssociazioniDr"]["rows"].size());
    std::printf("generate (in memory)      %8.3f s\n", generate);
    std::printf("JET write                 %8.3f s   %.1f MiB (%ju pages)\n", best,
                static_cast<double>(size) / (1 << 20), static_cast<std::uintmax_t>(size / 4096));
    std::printf("plain write, same bytes   %8.3f s\n", bestPlain);
    std::printf("ratio JET / plain         %8.1f\n", best / std::max(bestPlain, 1e-6));
    std::filesystem::remove(database);
    std::filesystem::remove(plain);
    return 0;
}
