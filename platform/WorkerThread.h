#pragma once
// A thread for a piece of the run's own work, on a small stack: the work
// done on one (writing a file) needs little, and a run starts a dozen, also
// where the address space is limited, which a thread's stack takes whole.

#include <pthread.h>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace sarvello {

class WorkerThread {
  public:
    // Starts work; throws std::system_error when the system gives no thread,
    // std::bad_alloc when there is no memory for it.
    explicit WorkerThread(std::function<void()> work);
    ~WorkerThread();  // waits for work to end
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Waits for work to end; again, does nothing.
    void join();

  private:
    std::unique_ptr<std::function<void()>> work_;
    pthread_t thread_{};
    bool running_ = false;
};

// The cores of this machine, which each pool of the run sizes itself from.
// Two where the system does not tell: most machines have them, and any
// machine carries two threads.
unsigned machineCores();

// What a piece of work done on a worker thread let out, kept for the thread
// that owns the work, which lets it out once the worker has ended. Where the
// work is in several pieces, each has its own, and the owner lets out that
// of the first piece in the work's order, so that what is let out does not
// depend on which failed first.
class WorkerFailure {
  public:
    // Runs work, keeping whatever it lets out.
    template <typename Work>
    void guard(Work&& work) noexcept {
        try {
            work();
        } catch (...) {
            thrown_ = std::current_exception();
        }
    }
    bool failed() const { return thrown_ != nullptr; }
    // Lets out what was kept, once; does nothing when nothing was.
    void rethrow() {
        if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
    }

  private:
    std::exception_ptr thrown_;
};

}  // namespace sarvello
