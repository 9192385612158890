// Memory of the Timetable at its largest expected size: 50,000 trains with
// 1.5 million transits and 15 million running days (a 364-day period, trains
// running on about 300 days). Prints the heap the Timetable holds, measured
// from the allocator, and the peak resident size of the process.

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "model/Timetable.h"

namespace {

// Adds the bytes handed out from the arenas (uordblks) to those in blocks mapped straight from the
// system (hblkhd), because glibc maps large allocations separately and either count alone would
// miss part of the heap. The fields of mallinfo2 are size_t, so totals past 2 GiB do not wrap.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace

int main() {
    using namespace sarvello;
    constexpr int TRAINS = 50'000, TRANSITS_PER_TRAIN = 30;
    const auto started = std::chrono::steady_clock::now();
    // Baseline to subtract later, so that what the process had already allocated is not charged to
    // the Timetable.
    const std::size_t before = heapInUse();
    {
        Timetable timetable;
        timetable.setPeriod("20101212", "20111210");
        std::string vector(364, '1');
        // Clears indexes 0, 6, ... 360: 61 of the 364 days, leaving 303, so 50,000 trains give
        // 15.15 million running days.
        for (std::size_t i = 0; i < vector.size(); i += 6) vector[i] = '0';  // about 303 days
        const std::string categories[] = {"Regionale", "Regionale Veloce", "Diretto", "Merci"};
        for (int t = 0; t < TRAINS; ++t) {
            TrainHeaderValues v;
            v.trainNumber = 10000 + t;
            v.category = categories[t % 4];
            v.validFromDay = 12, v.validFromMonth = 12, v.validFromYear = 2010;
            v.validToDay = 10, v.validToMonth = 12, v.validToYear = 2011;
            v.runningVector = vector;
            v.originCode = "S0000123";
            v.destinationCode = "S0000456";
            v.originName = "Stazione di Porto di Levante";
            v.destinationName = "San Lorenzo in Campo";
            TrainRecord& train = timetable.addTrain(v);
            train.setContract({78500, 25200, 30900, "Porto di Levante", "San Lorenzo", "S1", "S2"});
            train.addNumberChange(5, "S0000789", v.trainNumber + 1);
            // Each transit moves both times on by 300 and the distance by 2500: p = 1 gives 25500,
            // 25560 and 2500, p = 30 gives 34200, 34260 and 75000.
            for (int p = 1; p <= TRANSITS_PER_TRAIN; ++p)
                train.addTransit(p, "S0000789", "Borgo Nuovo di Sopra Centrale", 25200 + p * 300,
                                 25260 + p * 300, p * 2500, 'F');
        }
        timetable.sortTrains();
        std::size_t transits = 0, days = 0;
        for (const TrainRecord& train : timetable.trains()) {
            transits += train.transits.size();
            days += train.runningDays.size();
        }
        // Must be read inside this block, while the Timetable is still alive.
        const std::size_t held = heapInUse() - before;
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("trains %zu, transits %zu, running days %zu, built in %.2f s\n",
                    timetable.trains().size(), transits, days, seconds);
        // The heap figure is in bytes, but Linux gives ru_maxrss in KiB, hence the different
        // divisors.
        std::printf("heap held by the Timetable: %.0f MiB; peak resident: %.0f MiB (limit 2048)\n",
                    static_cast<double>(held) / (1 << 20),
                    static_cast<double>(usage.ru_maxrss) / 1024);
        // sizeof leaves out whatever a record holds on the heap.
        std::printf("per running day %zu bytes, per transit %zu bytes + its texts\n",
                    sizeof(RunningDay), sizeof(TransitRecord));
    }
    return 0;
}
