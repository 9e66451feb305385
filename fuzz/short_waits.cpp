// Linked into the serial fuzz targets with --wrap: the device layer's fixed 5 ms pause before
// a reply is skipped, and a wait for a reply byte ends after 20 ms instead of 500 ms. The
// scripted peer answers within microseconds, so only a reply it never sends is cut short;
// the targets test what the bytes do, and the long waits would cost most of each run.
#include <poll.h>
#include <thread>

extern "C" int __real_poll(pollfd* fds, nfds_t count, int timeoutMs);

extern "C" void __wrap__ZN12interfacebox7SleepMsEi(int) {
    std::this_thread::yield();
}

extern "C" int __wrap_poll(pollfd* fds, nfds_t count, int timeoutMs) {
    constexpr int kLongestWaitMs = 20;
    const bool longWait = timeoutMs < 0 || timeoutMs > kLongestWaitMs;
    return __real_poll(fds, count, longWait ? kLongestWaitMs : timeoutMs);
}
