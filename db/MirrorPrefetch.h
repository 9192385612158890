#pragma once
// The tables a load's statements read, read ahead of the statements on
// threads of their own, so that reading them overlaps the statements before
// and each other. Each thread reads through a handle of its own on the same
// file (a libmdb handle's page buffers and file position are its own), and
// the tables needed last are begun first. A statement takes the rows its
// table's mirror needs: it reads them itself when no thread has begun them,
// waits when one is reading them, and meets what the reading met (damage,
// memory running out) as if it had read them itself. What no statement asks
// for is dropped, failures included.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/JetFile.h"
#include "db/JetMirror.h"
#include "platform/WorkerThread.h"

namespace sarvello {

// How many threads read ahead, and whether the statements leave every table
// to them (so that each one is read on a thread: for tests).
struct FillAhead {
    unsigned threads = 0;
    bool threadsOnly = false;
    // A table is read in one part for each so many rows its definition
    // counts, up to one part a thread.
    std::uint64_t rowsPerPart = 32768;
    // One thread fewer than the machine has cores, at most four: the
    // statements keep one. None on one core.
    static FillAhead forThisMachine();
};

// A table to read ahead, and in how many parts, each on a thread of its own
// (JetTable::scanPart).
struct TableAhead {
    std::string name;
    std::size_t parts = 1;
};

class MirrorPrefetch {
  public:
    // tables: in the order the statements first need them. The threads open
    // path and read only if it is the file of that identity; one that cannot
    // leaves its tables to the statements.
    MirrorPrefetch(std::filesystem::path path, JetFileIdentity identity,
                   const std::vector<TableAhead>& tables, FillAhead how);
    // Stops the reading (a table being read is given up) and waits for the
    // threads: none outlives this, nor the file it reads.
    ~MirrorPrefetch();
    MirrorPrefetch(const MirrorPrefetch&) = delete;
    MirrorPrefetch& operator=(const MirrorPrefetch&) = delete;

    // The table's rows read ahead, waiting for them if a thread is reading
    // them; rethrows what the reading threw. Empty when the caller is to read
    // them itself: a table not among them, not begun, or taken already.
    std::optional<JetMirror::Rows> take(std::string_view table);

  private:
    // Waiting: a part not begun yet; Left: to the statements.
    enum class State { Waiting, Reading, Read, Left };
    struct Job {
        std::string key;  // jetNameKey
        std::size_t parts = 1;
        State state = State::Waiting;
        std::size_t partsBegun = 0;
        std::size_t partsEnded = 0;
        std::vector<JetMirror::Part> partsRead;
        bool partFailed = false;
        std::optional<JetMirror::Rows> rows;
        WorkerFailure failure;
    };
    void work();
    Job* nextJob();
    // Reads the part of the job (or the whole table, when it is in one
    // part) through file; the last part to end joins them.
    void readPart(JetFile& file, Job& job, std::size_t part, std::unique_lock<std::mutex>& lock);

    const std::filesystem::path path_;
    const JetFileIdentity identity_;
    const FillAhead how_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Job> jobs_;
    std::size_t working_ = 0;  // threads not ended yet
    bool stopping_ = false;
    std::atomic<bool> stop_{false};
    std::vector<std::unique_ptr<WorkerThread>> threads_;
};

}  // namespace sarvello
