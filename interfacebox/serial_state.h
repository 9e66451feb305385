// The module's serial state, shared by the link, protocol and connect code.
#pragma once

#include "interfacebox.h"

#include <cstdint>

namespace interfacebox {

struct SerialState {
    bool connected = false;
    int handle = 0;          // descriptor, 0 = none, -1 after a failed open
    int linkHandle = 0;      // descriptor once the open succeeded
    int openErrno = 0;       // errno of the last failed open, 0 after a successful one
    bool lineLost = false;   // the port hung up or failed since it was opened (unplugged adapter)
    std::uint32_t opens = 0; // successful opens so far: names the connection in BoxSessionId
};

SerialState& serialState();

namespace detail {
// The reply timeout of the protocol: every reply byte is awaited at most this long.
constexpr int kReplyTimeoutMs = 500;
// The pause before every wait for a reply byte.
constexpr int kReceivePauseMs = 5;

// Writes a whole command (a command byte and its data byte) in one go. The firmware drops a
// command whose data byte is more than about 100 ms late, and two separate writes can be that
// far apart when this process is descheduled between them on a busy or slow machine.
void SendBytes(const std::uint8_t* bytes, int count);

// ReceiveByte with its own wait: the receive pause, then at most timeoutMs for one byte.
int ReceiveByteWithin(int timeoutMs);

// The digital-input request on the open port (discard the input queue, DIN, one reply byte
// within timeoutMs). An answer sets the connected flag and the last digital inputs; a missing
// one clears the flag but leaves the port open. Returns the reply or -1.
int ProbeDigitalInputs(int timeoutMs);

// Opens "/dev/" + portName without side effects on the line (no controlling terminal, no
// wait for carrier), configures it and discards both queues. The descriptor stays
// non-blocking. Returns it, or -1 with the open's errno in `err`.
int OpenConfiguredPort(const std::string& portName, const LineSettings& line, int& err);
// Makes a descriptor opened by OpenConfiguredPort the module's port, with a box that answered:
// blocking again, the serial and link handles, connected.
void AdoptConnectedPort(int fd);
// Records a reply to the digital-input request as the last digital inputs.
void RecordDigitalInputs(int reply);
// The identification's two tables. The reply to the first request: true when it ends the
// identification; `kind` gets the kind so far. The reply to the second request: the kind,
// and the analog command codes of the kinds that have their own.
bool FirstIdentificationReply(int reply, std::string& kind);
void SecondIdentificationReply(int reply, std::string& kind);
} // namespace detail

} // namespace interfacebox
