// The module's serial state, shared by the link, protocol and connect code.
#pragma once

namespace interfacebox {

struct SerialState {
    bool connected = false;
    int handle = 0;        // descriptor, 0 = none, -1 after a failed open
    int linkHandle = 0;    // descriptor once the open succeeded
    int openErrno = 0;     // errno of the last failed open, 0 after a successful one
    bool lineLost = false; // the port hung up or failed since it was opened (unplugged adapter)
};

SerialState& serialState();

namespace detail {
// The reply timeout of the protocol: every reply byte is awaited at most this long.
constexpr int kReplyTimeoutMs = 500;
// The pause before every wait for a reply byte.
constexpr int kReceivePauseMs = 5;

// ReceiveByte with its own wait: the receive pause, then at most timeoutMs for one byte.
int ReceiveByteWithin(int timeoutMs);

// The digital-input request on the open port (discard the input queue, DIN, one reply byte
// within timeoutMs). An answer sets the connected flag and the last digital inputs; a missing
// one clears the flag but leaves the port open. Returns the reply or -1.
int ProbeDigitalInputs(int timeoutMs);
} // namespace detail

} // namespace interfacebox
