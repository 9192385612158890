/*
 * Runs each file's check on a thread of its own while its findings are handed on in the order the
 * files were started, as if the checks had run one after the other. start() adds a lane, and each
 * later handOn() or drop() uses up the next one, so there must be no more of these calls than
 * starts. The check's thread and the caller share a lane's queue under its mutex, and one
 * condition variable wakes either side.
 */
#include "check/FileLanes.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>

#include "platform/FaultPoint.h"
#include "platform/WorkerThread.h"

namespace sarvello {

namespace {

// The findings a check may have waiting: a damaged file has one on every
// line, and they are not held whole.
constexpr std::size_t MOST_WAITING_BYTES = std::size_t{1} << 20;

std::size_t bytesOf(const Finding& finding) {
    return sizeof(Finding) + finding.file.size() + finding.message.size();
}

// Thrown into a check that is no longer wanted, to end it.
struct CalledOff {};

}  // namespace

struct FileLanes::Lane {
    std::string file;
    Check check;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Finding> waiting;
    std::size_t waitingBytes = 0;
    bool ended = false;
    bool calledOff = false;
    WorkerFailure failure;  // read once the thread has ended
    std::unique_ptr<WorkerThread> thread;

    ~Lane() { callOff(); }  // the thread, if any, is joined as it goes

    // A running check notices this only at its next finding, where wait() throws; one that finds
    // nothing more runs to its end.
    void callOff() {
        {
            const std::lock_guard lock(mutex);
            calledOff = true;
        }
        changed.notify_all();
    }

    void wait(const Finding& finding) {
        std::unique_lock lock(mutex);
        // The limit is tested before the finding is added, so the queue may pass it by one
        // finding, and one larger than the limit still gets through.
        changed.wait(lock, [&] { return calledOff || waitingBytes < MOST_WAITING_BYTES; });
        if (calledOff) throw CalledOff{};
        const bool looked = waiting.empty();  // the thread handing on may wait for one
        waitingBytes += bytesOf(finding);
        waiting.push_back(finding);
        lock.unlock();
        if (looked) changed.notify_all();
    }

    void run() {
        failure.guard([this] {
            // CalledOff is caught inside the guard, so that ending an unwanted check is not kept
            // as its failure.
            try {
                faultPoint("checking " + file);
                check([this](const Finding& finding) { wait(finding); });
                faultPoint("checked " + file);
            } catch (const CalledOff&) {
            }
        });
        {
            const std::lock_guard lock(mutex);
            ended = true;
        }
        changed.notify_all();
    }
};

bool FileLanes::worthIt() {
    return machineCores() >= 2;
}

FileLanes::FileLanes() = default;

FileLanes::~FileLanes() {
    // All are called off before the first join, so that the checks wind down together.
    for (const auto& lane : lanes_) lane->callOff();
    for (const auto& lane : lanes_) lane->thread.reset();
}

void FileLanes::start(std::string_view file, Check check) {
    Lane& lane = *lanes_.emplace_back(std::make_unique<Lane>());
    lane.file = file;
    lane.check = std::move(check);
    // Without a thread the lane stays valid: handOn() then runs the check itself, on the caller's
    // thread.
    try {
        lane.thread = std::make_unique<WorkerThread>([&lane] { lane.run(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
}

std::int64_t FileLanes::handOn(const Report& report) {
    Lane& lane = *lanes_.at(next_++);
    std::int64_t count = 0;
    if (!lane.thread) {
        lane.check([&](const Finding& finding) {
            ++count;
            report(finding);
        });
        return count;
    }
    for (bool ended = false; !ended;) {
        std::deque<Finding> batch;
        bool full = false;
        {
            std::unique_lock lock(lane.mutex);
            lane.changed.wait(lock, [&] { return lane.ended || !lane.waiting.empty(); });
            batch.swap(lane.waiting);
            full = lane.waitingBytes >= MOST_WAITING_BYTES;  // the check may wait for room
            lane.waitingBytes = 0;
            // Read under the same lock as the swap: once ended is set nothing more is queued, so
            // this batch is the last.
            ended = lane.ended;
        }
        if (full) lane.changed.notify_all();
        for (const Finding& finding : batch) {
            ++count;
            report(finding);
        }
    }
    // The join comes before failure is read, since the thread writes it; the findings made before
    // a failure have been reported by then.
    lane.thread.reset();
    lane.failure.rethrow();
    return count;
}

void FileLanes::drop() {
    Lane& lane = *lanes_.at(next_++);
    lane.callOff();
    lane.thread.reset();
}

}  // namespace sarvello
