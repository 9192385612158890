#include "db/MirrorPrefetch.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace sarvello {

FillAhead FillAhead::forThisMachine() {
    FillAhead how;
    how.threads = std::min(machineCores() - 1, 4U);
    return how;
}

MirrorPrefetch::MirrorPrefetch(std::filesystem::path path, JetFileIdentity identity,
                               const std::vector<TableAhead>& tables, FillAhead how)
    : path_(std::move(path)), identity_(identity), how_(how) {
    std::size_t parts = 0;
    for (const TableAhead& table : tables) {
        Job& job = jobs_.emplace_back();
        job.key = jetNameKey(table.name);
        job.parts = std::max<std::size_t>(table.parts, 1);
        job.partsRead.resize(job.parts);
        parts += job.parts;
    }
    const std::size_t threads = std::min<std::size_t>(how.threads, parts);
    for (std::size_t i = 0; i < threads; ++i) {
        {
            const std::lock_guard lock(mutex_);
            ++working_;
        }
        try {
            threads_.push_back(std::make_unique<WorkerThread>([this] { work(); }));
        } catch (const std::exception&) {
            // No more threads to be had (std::system_error, std::bad_alloc):
            // the ones started do the work.
            const std::lock_guard lock(mutex_);
            --working_;
            break;
        }
    }
}

MirrorPrefetch::~MirrorPrefetch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.store(true, std::memory_order_relaxed);
    for (const auto& thread : threads_) thread->join();
}

MirrorPrefetch::Job* MirrorPrefetch::nextJob() {
    // The table needed last first: the ones needed sooner the statements may
    // well read themselves before a thread gets to them.
    for (auto job = jobs_.rbegin(); job != jobs_.rend(); ++job)
        if (job->state == State::Waiting) return &*job;
    return nullptr;
}

void MirrorPrefetch::work() {
    JetFile file;
    bool opened = false;
    try {
        std::string cause;
        opened = file.open(path_, cause) && file.identity() == identity_;
    } catch (...) {
        opened = false;  // the statements read every table themselves
    }
    std::unique_lock lock(mutex_);
    while (opened && !stopping_) {
        Job* job = nextJob();
        if (job == nullptr) break;
        const std::size_t part = job->partsBegun++;
        if (job->partsBegun == job->parts) job->state = State::Reading;
        readPart(file, *job, part, lock);
        changed_.notify_all();
    }
    --working_;
    changed_.notify_all();
    lock.unlock();
    // The file closes here, before the thread ends.
}

void MirrorPrefetch::readPart(JetFile& file, Job& job, std::size_t part,
                              std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    // The definition was read through the statements' own handle already;
    // if this one cannot read it, the statement reads the rows itself.
    JetTable* table = nullptr;
    try {
        table = file.findTable(job.key);
    } catch (...) {
        table = nullptr;
    }
    std::optional<JetMirror::Rows> rows;
    WorkerFailure failure;
    if (job.parts > 1) {
        std::optional<JetMirror::Part> read;
        try {
            if (table != nullptr) read = JetMirror::readPart(*table, part, job.parts, &stop_);
        } catch (...) {
            read.reset();  // the whole table is read again, and tells what failed
        }
        lock.lock();
        if (read)
            job.partsRead[part] = std::move(*read);
        else
            job.partFailed = true;
        if (++job.partsEnded < job.parts) return;
        // The last part to end joins them, or reads the whole table when
        // they do not make it.
        std::vector<JetMirror::Part> parts = std::move(job.partsRead);
        const bool failed = job.partFailed;
        lock.unlock();
        failure.guard([&] {
            if (table != nullptr && !failed) rows = JetMirror::joinParts(*table, std::move(parts));
            parts.clear();
            if (table != nullptr && !rows) rows = JetMirror::read(*table, &stop_);
        });
    } else {
        failure.guard([&] {
            if (table != nullptr) rows = JetMirror::read(*table, &stop_);
        });
    }
    if (!lock.owns_lock()) lock.lock();
    job.rows = std::move(rows);
    job.failure = std::move(failure);
    job.state = table != nullptr ? State::Read : State::Left;
}

std::optional<JetMirror::Rows> MirrorPrefetch::take(std::string_view table) {
    const std::string key = jetNameKey(table);
    std::unique_lock lock(mutex_);
    const auto job = std::find_if(jobs_.begin(), jobs_.end(),
                                  [&](const Job& j) { return j.key == key; });
    if (job == jobs_.end()) return std::nullopt;
    for (;;) {
        switch (job->state) {
            case State::Waiting:
                // Begun by a thread, it is left to the threads.
                if (job->partsBegun == 0 && (!how_.threadsOnly || working_ == 0)) {
                    job->state = State::Left;
                    return std::nullopt;
                }
                break;
            case State::Reading:
                break;
            case State::Read: {
                // Taken once: a second reading, after a failure, is the
                // caller's own, as it would have been without the threads.
                job->state = State::Left;
                job->failure.rethrow();
                std::optional<JetMirror::Rows> rows = std::move(job->rows);
                job->rows.reset();
                return rows;
            }
            case State::Left:
                return std::nullopt;
        }
        changed_.wait(lock);
    }
}

}  // namespace sarvello
