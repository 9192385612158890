#include "platform/WorkerThread.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "platform/InterruptSignals.h"

namespace sarvello {
namespace {

// A signal that asks the program to end reaches the run's own thread, which
// can always clean up; a worker may be ending inside the allocator.
TEST(WorkerThreadTest, StartsWithTheInterruptsBlockedAndLeavesItsStarterAsItWas) {
    sigset_t before;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
    std::vector<int> blocked;
    {
        WorkerThread worker([&] {
            sigset_t mask;
            ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            for (const int signal : INTERRUPT_SIGNALS)
                if (::sigismember(&mask, signal) == 1) blocked.push_back(signal);
        });
    }
    EXPECT_EQ(blocked,
              std::vector<int>(std::begin(INTERRUPT_SIGNALS), std::end(INTERRUPT_SIGNALS)));
    sigset_t after;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
    for (const int signal : INTERRUPT_SIGNALS)
        EXPECT_EQ(::sigismember(&after, signal), ::sigismember(&before, signal)) << signal;
}

}  // namespace
}  // namespace sarvello
