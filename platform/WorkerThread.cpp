#include "platform/WorkerThread.h"

#include <malloc.h>
#include <signal.h>

#include <system_error>
#include <thread>

#include "platform/InterruptSignals.h"

namespace sarvello {
namespace {

// Room for the writers many times over (a record is formatted in place),
// and for a sanitizer's larger frames.
constexpr std::size_t STACK_SIZE = std::size_t{1} << 19;

// Each thread's first allocation would give it an arena of its own, which
// reserves 64 MB of address space and keeps what the thread frees for that
// thread alone: the program's threads share the one arena instead, so that
// what one frees another takes, the peak is that of the work itself, and a
// run that fits in a limited address space (ulimit -v) one file at a time
// fits in it several at once. Its threads allocate seldom, in large pieces.
void shareTheArena() {
    static const bool once = [] {
        ::mallopt(M_ARENA_MAX, 1);
        return true;
    }();
    static_cast<void>(once);
}

void* runWork(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> work)
    : work_(std::make_unique<std::function<void()>>(std::move(work))) {
    shareTheArena();
    pthread_attr_t attributes;
    if (const int error = ::pthread_attr_init(&attributes))
        throw std::system_error(error, std::generic_category());
    ::pthread_attr_setstacksize(&attributes, STACK_SIZE);
    // The signals that end the program are taken by the run's own thread,
    // never by a worker, which may be ending inside the allocator where the
    // cleanup cannot run: the thread starts with them blocked.
    sigset_t interrupts, previous;
    ::sigemptyset(&interrupts);
    for (const int signal : INTERRUPT_SIGNALS) ::sigaddset(&interrupts, signal);
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
    const int error = ::pthread_create(&thread_, &attributes, runWork, work_.get());
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::pthread_attr_destroy(&attributes);
    if (error) throw std::system_error(error, std::generic_category());
    running_ = true;
}

WorkerThread::~WorkerThread() {
    join();
}

void WorkerThread::join() {
    if (!running_) return;
    ::pthread_join(thread_, nullptr);
    running_ = false;
}

unsigned machineCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 2 : cores;
}

}  // namespace sarvello
