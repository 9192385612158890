// Writing the communication files of a national-scale timetable, side
// by side with plain sequential writes of the same byte counts into the same
// folder. Prints both times and their ratio (the target: at most 2).
//
//   write_bench [folder] [repetitions]
//
// The timetable is built in memory, the same on every run: 12,000 trains,
// 25 transits each (300,000), about 250 running days each (3 million).

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/PlainWrite.h"
#include "model/Timetable.h"
#include "platform/Feedback.h"
#include "writers/CommunicationWriters.h"

using namespace sarvello;

namespace {

constexpr int TRAINS = 12000;
// Stops 4, 10, 16 and 20 of the route are used by fixed index further down (route[3], route[9],
// route[15], route[19]), so this must stay at 20 or more.
constexpr int TRANSITS_PER_TRAIN = 25;
// The days from 20101212 to 20111210, both counted. The running vector holds one character per
// day, so this number and the two dates given to setPeriod change together.
constexpr int PERIOD_DAYS = 364;
constexpr int STATIONS = 2400;

class QuietFeedback : public Feedback {
  public:
    void showStatus(std::string_view) override {}
    void beginProgress() override {}
    void setProgress(int) override { ++progressCalls; }
    void endProgress() override {}
    // The text is a view with no closing zero promised, hence the explicit length. It goes to
    // stderr, apart from the figures printed on stdout.
    void showMessage(std::string_view text, MessageCaption, MessageIcon) override {
        std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    }
    long progressCalls = 0;
};

// A small linear congruential generator: the same timetable on every machine.
struct Random {
    std::uint64_t state;
    // The product wraps modulo 2^64, as unsigned arithmetic does. The shift by 33 keeps the upper
    // 31 bits of the state, so the result is below 2^31.
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
    // From 0 to n - 1; n must be positive. One call takes one step of the generator, so a draw
    // added or removed anywhere changes the whole timetable after it.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

struct Station {
    std::string code;
    std::string name;
};

std::vector<Station> makeStations(Random& random) {
    static const char* const WORDS[] = {"PORTO", "SAN",      "Borgo",  "VILLA", "Nuovo", "MONTE",
                                        "Lago",  "CENTRALE", "Marina", "PIANO", "di",    "Bivio"};
    std::vector<Station> stations;
    for (int i = 0; i < STATIONS; ++i) {
        std::string name;
        // The number of words, 1 to 3, is drawn once in the loop's first clause. The index put at
        // the end keeps names apart when the same words are drawn twice.
        for (int w = 0, words = 1 + random.below(3); w < words; ++w) {
            if (!name.empty()) name += ' ';
            name += WORDS[random.below(12)];
        }
        name += ' ';
        name += std::to_string(i);
        stations.push_back({std::to_string(17000 + i), name});
    }
    return stations;
}

void buildTimetable(Timetable& timetable) {
    Random random{20101212};
    timetable.setPeriod("20101212", "20111210");
    // Three of the four categories used below are registered as passenger ones; "Merci" is not, so
    // about a quarter of the trains carry a category outside this list.
    for (const char* category : {"Regionale", "Regionale Veloce", "Intercity"})
        timetable.addPassengerCategory(category);
    static const char* const CATEGORIES[] = {"Regionale", "Regionale Veloce", "Intercity", "Merci"};
    const std::vector<Station> stations = makeStations(random);

    // One string serves all trains, since each turn overwrites all its positions. A day runs with
    // a chance of 687 in 1000, and 364 * 0.687 is about 250.
    std::string vector(PERIOD_DAYS, '0');
    for (int t = 0; t < TRAINS; ++t) {
        // About 250 of the 364 days: weekdays-like pattern with random holes.
        for (int d = 0; d < PERIOD_DAYS; ++d) vector[d] = random.below(1000) < 687 ? '1' : '0';
        int route[TRANSITS_PER_TRAIN];
        for (int& s : route) s = random.below(STATIONS);
        const Station& origin = stations[route[0]];
        const Station& destination = stations[route[TRANSITS_PER_TRAIN - 1]];
        // Departures fall between 5:00:00 and 20:59:59. The arrival is 25 * 240 = 6000 seconds
        // later, at most 22:39:59, so no train passes midnight.
        const int departure = 5 * 3600 + random.below(16 * 3600);
        const int arrival = departure + TRANSITS_PER_TRAIN * 240;
        // 24 stretches of 3500 metres make 84,000, the same figure the last transit gets below
        // from i * 3500.
        const int metres = (TRANSITS_PER_TRAIN - 1) * 3500;

        TrainHeaderValues v;
        v.trainNumber = 1000 + t;
        v.category = CATEGORIES[random.below(4)];
        v.validFromDay = 12, v.validFromMonth = 12, v.validFromYear = 2010;
        v.validToDay = 10, v.validToMonth = 12, v.validToYear = 2011;
        v.runningVector = vector;
        v.originCode = origin.code;
        v.destinationCode = destination.code;
        v.metres = metres;
        v.departureSeconds = departure;
        v.arrivalSeconds = arrival;
        v.originName = origin.name;
        v.destinationName = destination.name;
        TrainRecord& train = timetable.addTrain(v);

        for (int i = 0; i < TRANSITS_PER_TRAIN; ++i) {
            // Transits are numbered from 1 while route counts from 0: transit 10 is route[9],
            // which is why the number changes below pair 10 with route[9] and 20 with route[19].
            const Station& s = stations[route[i]];
            const int at = departure + i * 240;
            train.addTransit(i + 1, s.code, s.name, at - 60, at, i * 3500,
                             random.below(5) ? 'F' : 'T');
        }
        if (random.below(2) == 0) {
            // The contract runs from route[3] to route[15], with the departure and arrival seconds
            // those two transits were given. Half the metres is 42,000, which is also the 12
            // stretches of 3500 between them.
            ContractValues c;
            c.metres = metres / 2;
            c.departureSeconds = departure + 3 * 240;
            c.arrivalSeconds = departure + 15 * 240 - 60;
            c.fromCode = stations[route[3]].code;
            c.toCode = stations[route[15]].code;
            c.fromName = stations[route[3]].name;
            c.toName = stations[route[15]].name;
            train.setContract(c);
        }
        // Both draws are made for every train, so one train may have two changes, about one in
        // fifty.
        if (random.below(5) == 0) train.addNumberChange(10, stations[route[9]].code, 50000 + t);
        if (random.below(10) == 0) train.addNumberChange(20, stations[route[19]].code, 60000 + t);
    }
    timetable.sortTrains();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long maxRssKiB() {
    // ru_maxrss is the highest value so far, in KiB on Linux, and does not fall when memory is
    // freed. The growth main prints is therefore 0 if writing stays below the peak of the
    // building.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Removing a file that is not there is no error, so this also serves the first repetition in an
// empty folder. An empty prefix means the writers' own files.
void removeFiles(const std::filesystem::path& folder, const char* prefix) {
    for (const CommunicationFile& file : COMMUNICATION_FILES)
        std::filesystem::remove(folder / std::string(prefix).append(file.name));
}

// The writers in their order, each one's time added to times; false
// when one fails.
bool writeAll(const Timetable& timetable, const std::filesystem::path& folder,
              QuietFeedback& feedback, std::vector<double>& times) {
    // The date is fixed, inside the timetable's period, so the input does not depend on the day
    // the bench is run.
    const WriterContext context{
        folder,
        timetable,
        0,
        0,
        std::chrono::year_month_day{std::chrono::year{2010}, std::chrono::month{12},
                                    std::chrono::day{29}},
        feedback};
    // The first call creates the entries as zeros; later calls find the size right and keep the
    // sums. main divides them by the repetitions to get a mean.
    times.resize(COMMUNICATION_FILES.size());
    for (std::size_t i = 0; i < COMMUNICATION_FILES.size(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        // A writer reports success with exactly 1; anything else ends the run at once.
        if (COMMUNICATION_FILES[i].writer(context) != 1) return false;
        times[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return true;
}

// The same byte counts written plainly into the same folder (the write floor).
bool writePlain(const std::filesystem::path& folder, const std::vector<std::uintmax_t>& sizes) {
    std::vector<bench::PlainFile> files;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        files.push_back(
            {folder / std::string("PLAIN_").append(COMMUNICATION_FILES[i].name), sizes[i]});
    return bench::writePlain(files);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    bool ownFolder = false;
    // A folder given by the user is not created here, and it stays at the end. Files in it that
    // bear the communication files' names, with or without PLAIN_ in front, are removed.
    if (argc > 1) {
        folder = argv[1];
    } else {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "write-bench-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so pattern holds the real name
        // afterwards.
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = pattern;
        ownFolder = true;
    }
    // atoi gives 0 for text that is no number. Raising it to 1 keeps the divisions by repetitions
    // and the front() calls below valid.
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    auto start = std::chrono::steady_clock::now();
    Timetable timetable;
    buildTimetable(timetable);
    long transits = 0, runningDays = 0;
    for (const TrainRecord& train : timetable.trains()) {
        transits += static_cast<long>(train.transits.size());
        runningDays += static_cast<long>(train.runningDays.size());
    }
    std::printf("timetable: %zu trains, %ld transits, %ld running days, built in %.2f s\n",
                timetable.trains().size(), transits, runningDays, secondsSince(start));
    const long rssBefore = maxRssKiB();

    QuietFeedback feedback;
    std::vector<double> writerTimes, plainTimes;
    std::vector<std::uintmax_t> sizes;
    std::vector<double> perWriter;
    for (int r = 0; r < repetitions; ++r) {
        // Old files are removed before the clock starts, so deleting them is not counted and both
        // kinds of write create their files anew.
        removeFiles(folder, "");
        start = std::chrono::steady_clock::now();
        if (!writeAll(timetable, folder, feedback, perWriter)) {
            std::fprintf(stderr, "a writer failed\n");
            return 1;
        }
        writerTimes.push_back(secondsSince(start));
        // The sizes are taken once, outside the timed stretch. The timetable does not change
        // between repetitions, so they serve for all the plain writes.
        if (sizes.empty())
            for (const CommunicationFile& file : COMMUNICATION_FILES)
                sizes.push_back(std::filesystem::file_size(folder / file.name));

        removeFiles(folder, "PLAIN_");
        start = std::chrono::steady_clock::now();
        if (!writePlain(folder, sizes)) {
            std::perror("plain write");
            return 1;
        }
        plainTimes.push_back(secondsSince(start));
    }
    // Read before the runs in memory, so that those add nothing to the peak printed for writing.
    const long rssAfter = maxRssKiB();

    // The writers again into a file system in memory (links to /dev/null are
    // refused): their own cost, without the disk's.
    std::string memoryPattern = "/dev/shm/write-bench-XXXXXX";
    if (!::mkdtemp(memoryPattern.data())) {
        std::perror("/dev/shm");
        return 1;
    }
    const std::filesystem::path memoryFolder = memoryPattern;
    std::vector<double> memoryTimes, memoryPerWriter;
    QuietFeedback memoryFeedback;
    // Nothing is removed between these runs: from the second on, the writers meet the files of the
    // run before.
    for (int r = 0; r < repetitions; ++r) {
        start = std::chrono::steady_clock::now();
        if (!writeAll(timetable, memoryFolder, memoryFeedback, memoryPerWriter)) return 1;
        memoryTimes.push_back(secondsSince(start));
    }
    std::filesystem::remove_all(memoryFolder);

    std::uintmax_t total = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::printf("  %-20.*s %11ju bytes %6.1f ms (%5.1f ms in memory)\n",
                    static_cast<int>(COMMUNICATION_FILES[i].name.size()),
                    COMMUNICATION_FILES[i].name.data(), sizes[i], 1000 * perWriter[i] / repetitions,
                    1000 * memoryPerWriter[i] / repetitions);
        total += sizes[i];
    }
    std::printf("total %.1f MB in %s, %d repetitions (mean time per writer above)\n",
                static_cast<double>(total) / 1e6, folder.c_str(), repetitions);
    std::sort(writerTimes.begin(), writerTimes.end());
    std::sort(plainTimes.begin(), plainTimes.end());
    // The vectors are sorted, so front() is the fastest run. The median of 5 runs is index 2; of
    // an even number, such as 4, it is the upper of the two middle ones, again index 2.
    const double writersBest = writerTimes.front(), plainBest = plainTimes.front();
    const double writersMedian = writerTimes[writerTimes.size() / 2];
    const double plainMedian = plainTimes[plainTimes.size() / 2];
    std::printf("writers:     best %.3f s  median %.3f s  (%.0f MB/s)\n", writersBest,
                writersMedian, static_cast<double>(total) / 1e6 / writersBest);
    std::printf("plain write: best %.3f s  median %.3f s  (%.0f MB/s)\n", plainBest, plainMedian,
                static_cast<double>(total) / 1e6 / plainBest);
    std::sort(memoryTimes.begin(), memoryTimes.end());
    std::printf("writers in memory: best %.3f s\n", memoryTimes.front());
    std::printf("ratio writers / plain: best %.2f  median %.2f  (target <= 2)\n",
                writersBest / plainBest, writersMedian / plainMedian);
    std::printf("peak memory: %ld KiB after building, %ld KiB after writing (+%ld KiB)\n",
                rssBefore, rssAfter, rssAfter - rssBefore);
    // The runs in memory had a feedback of their own, so this sum covers just the repetitions it
    // is divided by.
    std::printf("progress updates handed to the feedback: %ld per run\n",
                feedback.progressCalls / repetitions);

    removeFiles(folder, "");
    removeFiles(folder, "PLAIN_");
    // remove takes a directory only when it is empty, so both sets of files have to go first.
    if (ownFolder) std::filesystem::remove(folder);
    return 0;
}
