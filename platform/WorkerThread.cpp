#include "platform/WorkerThread.h"

#include <malloc.h>
#include <sys/resource.h>

#include <system_error>
#include <thread>

namespace sarvello {
namespace {

// Room for the writers many times over (a record is formatted in place),
// and for a sanitizer's larger frames.
constexpr std::size_t STACK_SIZE = std::size_t{1} << 19;

// Each thread's first allocation would give it an arena of its own, which
// reserves 64 MB of address space: where that space is limited (ulimit -v),
// the program's threads share the one arena instead, and a run that fits in
// the limit one file at a time fits in it several at once.
void shareTheArenaWhereSpaceIsLimited() {
    static const bool once = [] {
        rlimit space{};
        if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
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
    shareTheArenaWhereSpaceIsLimited();
    pthread_attr_t attributes;
    if (const int error = ::pthread_attr_init(&attributes))
        throw std::system_error(error, std::generic_category());
    ::pthread_attr_setstacksize(&attributes, STACK_SIZE);
    const int error = ::pthread_create(&thread_, &attributes, runWork, work_.get());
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
