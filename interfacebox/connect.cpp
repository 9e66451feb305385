// Connecting a box on the calling thread: the connect's state machine, waited for with poll()
// on its port. The command line's connects (probe, recordings, program runs, the connect
// after a firmware upload) use it; the window drives the same machine from its event loop.
#include "connect_attempt.h"
#include "interfacebox.h"

#include <poll.h>

namespace interfacebox {

ConnectResult ConnectBox(const std::string& portName, const LineSettings& line,
                         const ConnectProgress& progress) {
    ConnectAttempt attempt(portName, line);
    attempt.progress = progress;
    for (int wait = attempt.step(); wait >= 0; wait = attempt.step()) {
        // Without a port yet the poll only sleeps: a negative descriptor is ignored.
        pollfd p{attempt.descriptor(), POLLIN, 0};
        ::poll(&p, 1, wait);
    }
    return attempt.result();
}

} // namespace interfacebox
