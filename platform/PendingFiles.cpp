#include "platform/PendingFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstring>

#include "platform/InterruptSignals.h"

namespace sarvello {
namespace {

constexpr int FREE = -1;
constexpr int CLAIMED = -2;
struct Slot {
    // FREE, CLAIMED while a thread fills name, then the folder's descriptor,
    // set last, once name is complete.
    std::atomic<int> dirfd{FREE};
    // From add until made or drop: the file may appear under name at any moment.
    std::atomic<bool> creating{false};
    char name[NAME_MAX + 1] = {};
};
constexpr int SLOTS = 16;
Slot slots[SLOTS];
// The slot whose file this thread is making, or -1.
thread_local int ownCreating = -1;

// Normal: a signal removes what is pending and ends the program. Placing: the
// signal waits for endPlacing. Ending: a signal's cleanup has begun.
enum State : int { NORMAL, PLACING, ENDING };
std::atomic<int> state{NORMAL};
std::atomic<int> deferredSignal{0};
// What a signal writes before the program ends, and where: one text while
// the run has put nothing in place, another once its files are.
std::atomic<const char*> notice{nullptr};
std::atomic<const char*> placedNotice{nullptr};
std::atomic<bool> placed{false};
int noticeDescriptor = -1;
bool noticeOnLineOfItsOwn = false;  // a terminal, where "^C" ends the line

static_assert(std::atomic<int>::is_always_lock_free);

void removePending() {
    for (Slot& slot : slots)
        if (const int dirfd = slot.dirfd.load(); dirfd >= 0) ::unlinkat(dirfd, slot.name, 0);
}

// Waits until no other thread is between making a file and saying so, as
// long as a second at most (such a thread may need a lock that the thread
// the signal interrupted holds): a file made after removePending looked is
// then there for it to remove.
void awaitOtherMakers() {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        bool busy = false;
        for (int i = 0; i < SLOTS; ++i)
            if (i != ownCreating && slots[i].creating.load()) busy = true;
        if (!busy) return;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= 1) return;
        ::sched_yield();
    }
}

// The signal's default action, from inside its handler (where it is blocked) or not.
[[noreturn]] void endBy(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void writeNotice(const char* text) {
    if (text == nullptr || noticeDescriptor < 0) return;
    if (noticeOnLineOfItsOwn) {
        [[maybe_unused]] const ssize_t n = ::write(noticeDescriptor, "\n", 1);
    }
    [[maybe_unused]] const ssize_t n = ::write(noticeDescriptor, text, std::strlen(text));
}

void removePendingAndEnd(int signal) {
    removePending();
    awaitOtherMakers();
    removePending();
    writeNotice(placed.load() ? placedNotice.load() : notice.load());
    endBy(signal);
}

// The files being put in place (by this thread, interrupted, or another) are
// left to that: the signal is taken up when they are.
void onInterrupt(int signal) {
    int expected = NORMAL;
    if (state.compare_exchange_strong(expected, ENDING)) removePendingAndEnd(signal);
    if (expected == PLACING) deferredSignal.store(signal);
}

}  // namespace

void installInterruptCleanup(const char* interruptNotice, int descriptor) {
    notice.store(interruptNotice);
    noticeDescriptor = descriptor;
    noticeOnLineOfItsOwn = descriptor >= 0 && ::isatty(descriptor) == 1;
    for (int signal : INTERRUPT_SIGNALS) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        // A signal put off while the files are placed returns to the calls it interrupted.
        action.sa_flags = SA_RESTART;
        ::sigemptyset(&action.sa_mask);
        for (int other : INTERRUPT_SIGNALS) ::sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

void setInterruptNotices(const char* interruptNotice, const char* noticeOncePlaced) {
    notice.store(interruptNotice);
    placedNotice.store(noticeOncePlaced);
}

namespace pending {

int add(const os::Handle& folder, const char* name) {
    const int dirfd = static_cast<int>(folder.native());
    const std::size_t length = std::strlen(name);
    if (length > NAME_MAX) return -1;
    for (int i = 0; i < SLOTS; ++i) {
        Slot& slot = slots[i];
        // Claimed first: threads adding at once each take a slot of their own.
        int expected = FREE;
        if (!slot.dirfd.compare_exchange_strong(expected, CLAIMED)) continue;
        std::memcpy(slot.name, name, length + 1);
        slot.creating.store(true);
        ownCreating = i;
        slot.dirfd.store(dirfd);
        if (state.load() == ENDING) {
            // A signal's cleanup that began meanwhile may not have seen the
            // mark: the file is not made, and the program is ending.
            drop(i);
            for (;;) ::pause();
        }
        return i;
    }
    return -1;
}

void made(int slot) {
    if (slot >= 0 && slot < SLOTS) slots[slot].creating.store(false);
    ownCreating = -1;
    if (state.load() != ENDING) return;
    if (slot >= 0 && slot < SLOTS)
        if (const int dirfd = slots[slot].dirfd.load(); dirfd >= 0)
            ::unlinkat(dirfd, slots[slot].name, 0);
    // The thread running the cleanup ends the program.
    for (;;) ::pause();
}

void drop(int slot) {
    if (slot < 0 || slot >= SLOTS) return;
    slots[slot].creating.store(false);
    if (ownCreating == slot) ownCreating = -1;
    slots[slot].dirfd.store(FREE);
}

void beginPlacing() {
    int expected = NORMAL;
    if (state.compare_exchange_strong(expected, PLACING)) return;
    // A signal's cleanup has begun on another thread and ends the program.
    for (;;) ::pause();
}

void endPlacing(bool filesPlaced) {
    if (filesPlaced) placed.store(true);
    state.store(NORMAL);
    if (const int signal = deferredSignal.exchange(0)) {
        int expected = NORMAL;
        if (state.compare_exchange_strong(expected, ENDING)) removePendingAndEnd(signal);
    }
}

}  // namespace pending
}  // namespace sarvello
