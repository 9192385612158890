/*
 * Each pass first calls the hold in heldBy, if one is set, then compares the name with the single
 * point parsed from the environment on the first pass and kept for the rest of the process.
 */
#include "platform/FaultPoint.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace sarvello {
namespace {

struct Armed {
    int signal = 0;  // 0: no signal
    bool outOfMemory = false;
    long count = 0;
    std::string name;
    std::atomic<long> passed{0};
};

// Never deleted, so a point passed while statics are being destroyed can still read it.
Armed& armed() {
    static Armed* const point = [] {
        auto* p = new Armed;
        const char* text = std::getenv("SARVELLO_FAULT_POINT");
        if (!text) return p;
        const std::string_view value(text);
        const std::size_t first = value.find(':');
        const std::size_t second = first == value.npos ? value.npos : value.find(':', first + 1);
        if (second == value.npos) return p;
        const std::string_view action = value.substr(0, first);
        p->count = std::atol(std::string(value.substr(first + 1, second - first - 1)).c_str());
        // Everything after the second colon, so a name may hold colons itself: "kill:2:a:b" gives
        // count 2 and name "a:b".
        p->name = value.substr(second + 1);
        p->signal = action == "stop" ? SIGSTOP : action == "kill" ? SIGKILL : 0;
        p->outOfMemory = action == "out-of-memory";
        return p;
    }();
    return *point;
}

std::atomic<FaultPointHold> heldBy{nullptr};

}  // namespace

void holdAtFaultPoints(FaultPointHold hold) {
    heldBy.store(hold);
}

void faultPoint(std::string_view name) {
    if (const FaultPointHold hold = heldBy.load(std::memory_order_acquire)) hold(name);
    Armed& point = armed();
    if ((point.signal == 0 && !point.outOfMemory) || name != point.name) return;
    // The atomic count lets one thread alone act: with count 2, the pass that gets 1 from
    // fetch_add goes on, and those before and after it return.
    if (point.passed.fetch_add(1) + 1 != point.count) return;
    if (point.outOfMemory) throw std::bad_alloc();
    ::raise(point.signal);
}

}  // namespace sarvello
