// Start-up checkpoints on stderr, behind TESSARO_STARTUP_TRACE.
#include "startup_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace startup_trace {
namespace {
double nowMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The environment is read and the wall-clock start taken once, at the first call of state() from
// any of the three functions.
struct State {
    const char* value = std::getenv("TESSARO_STARTUP_TRACE");
    double wall0 = nowMs(CLOCK_MONOTONIC);
};

State& state() {
    static State s;
    return s;
}
} // namespace

bool enabled() {
    return state().value != nullptr;
}

bool quitWhenStarted() {
    return enabled() && std::strcmp(state().value, "quit") == 0;
}

void mark(const char* step) {
    const State& s = state();
    if (!s.value) return;
    // Wall time is relative to that start; CPU time is the process clock's own value.
    std::fprintf(stderr, "start-up %8.2f ms wall %8.2f ms CPU  %s\n",
                 nowMs(CLOCK_MONOTONIC) - s.wall0, nowMs(CLOCK_PROCESS_CPUTIME_ID), step);
}

} // namespace startup_trace
