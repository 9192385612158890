#pragma once
// A thread for a piece of the run's own work, on a small stack: the work
// done on one (writing a file) needs little, and a run starts a dozen, also
// where the address space is limited, which a thread's stack takes whole.

#include <pthread.h>

#include <functional>
#include <memory>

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

}  // namespace sarvello
