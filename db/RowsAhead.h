#pragma once
// A snapshot's rows decoded ahead of its reader, on threads of their own:
// sorted, the rows lead all over the tables' copies, and reading them is
// mostly waiting for memory, which the threads do while the reader builds on
// the rows before. Batch by batch, each thread its own batches in turn, into
// a ring of slots the reader frees as it moves on; the reader takes the rows
// in order, each as soon as its batch is there. The threads are woken when
// the reader reaches a multiple of their number of batches, not at every
// batch: waking one is dear, and costs the reader most on a busy machine.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/WorkerThread.h"

namespace sarvello {

template <typename Field>
class RowsAhead {
  public:
    static constexpr std::size_t BATCH = 256;  // rows
    // decode(thread, first, count, out): the fields of rows first.. into out,
    // row after row; called from the threads at once (each with its number),
    // so it must be safe to be, and it must not throw.
    using Decode = std::function<void(unsigned, std::size_t, std::size_t, Field*)>;

    // Throws std::system_error or std::bad_alloc when a thread cannot start.
    RowsAhead(std::size_t rows, std::size_t columns, unsigned threads, Decode decode)
        : rows_(rows),
          columns_(columns),
          decode_(std::move(decode)),
          slots_(2 * threads),
          wakeEvery_(static_cast<std::int32_t>(threads)) {
        for (Slot& slot : slots_) slot.fields.resize(BATCH * columns);
        try {
            for (unsigned t = 0; t < threads; ++t)
                threads_.push_back(
                    std::make_unique<WorkerThread>([this, t, threads] { work(t, threads); }));
        } catch (...) {
            stop();
            throw;
        }
    }
    ~RowsAhead() { stop(); }
    RowsAhead(const RowsAhead&) = delete;
    RowsAhead& operator=(const RowsAhead&) = delete;

    // The fields of row r, r at least the row asked before; valid until a
    // row of a later batch is asked.
    std::span<const Field> row(std::size_t r) {
        const auto batch = static_cast<std::int32_t>(r / BATCH);
        if (const std::int32_t was = reading_.load(std::memory_order_relaxed); batch != was) {
            reading_.store(batch, std::memory_order_release);
            if (batch / wakeEvery_ != was / wakeEvery_) reading_.notify_all();
        }
        Slot& slot = slots_[static_cast<std::size_t>(batch) % slots_.size()];
        for (std::int32_t held = slot.batch.load(std::memory_order_acquire); held != batch;
             held = slot.batch.load(std::memory_order_acquire))
            slot.batch.wait(held, std::memory_order_acquire);
        return {slot.fields.data() + (r % BATCH) * columns_, columns_};
    }

    // The fields of row r when its batch is there already, else none; r no
    // further than a batch past the row asked last.
    std::span<const Field> ifDecoded(std::size_t r) const {
        if (r >= rows_) return {};
        const auto batch = static_cast<std::int32_t>(r / BATCH);
        const Slot& slot = slots_[static_cast<std::size_t>(batch) % slots_.size()];
        if (slot.batch.load(std::memory_order_acquire) != batch) return {};
        return {slot.fields.data() + (r % BATCH) * columns_, columns_};
    }

  private:
    struct Slot {
        std::vector<Field> fields;
        // 32 bits: a wait on it is one on its own address, which wakes no
        // one waiting on another.
        std::atomic<std::int32_t> batch{-1};  // the batch it holds
    };

    void work(unsigned thread, unsigned threads) {
        const auto batches = static_cast<std::int32_t>((rows_ + BATCH - 1) / BATCH);
        const auto ring = static_cast<std::int32_t>(slots_.size());
        const auto step = static_cast<std::int32_t>(threads);
        for (auto b = static_cast<std::int32_t>(thread); b < batches; b += step) {
            // The slot is free once the reader is past the batch it held. A
            // thread asleep for it is woken at the next multiple of wakeEvery_
            // the reader reaches: of the ring's 2 x wakeEvery_ batches between
            // the slot's freeing and the reader's need of this batch, at least
            // one is such a multiple.
            for (std::int32_t at = reading_.load(std::memory_order_acquire); b >= at + ring;
                 at = reading_.load(std::memory_order_acquire)) {
                if (stopping_.load(std::memory_order_acquire)) return;
                reading_.wait(at, std::memory_order_acquire);
            }
            if (stopping_.load(std::memory_order_acquire)) return;
            Slot& slot = slots_[static_cast<std::size_t>(b % ring)];
            const std::size_t first = static_cast<std::size_t>(b) * BATCH;
            decode_(thread, first, std::min(BATCH, rows_ - first), slot.fields.data());
            slot.batch.store(b, std::memory_order_release);
            slot.batch.notify_all();
        }
    }

    void stop() {
        stopping_.store(true, std::memory_order_release);
        // Wakes every thread waiting for the reader.
        reading_.fetch_add(static_cast<std::int32_t>(slots_.size() + 1), std::memory_order_acq_rel);
        reading_.notify_all();
        for (const auto& thread : threads_) thread->join();
    }

    const std::size_t rows_;
    const std::size_t columns_;
    const Decode decode_;
    std::vector<Slot> slots_;
    const std::int32_t wakeEvery_;
    std::atomic<std::int32_t> reading_{0};  // the batch the reader is in
    std::atomic<bool> stopping_{false};
    std::vector<std::unique_ptr<WorkerThread>> threads_;  // last: they end first
};

}  // namespace sarvello
