// Connecting a box: open, probe, identify and the status text, in one place for the window,
// the command line, program runs, recordings and the connects after a firmware upload.
#include "interfacebox.h"
#include "serial_state.h"

#include <algorithm>
#include <chrono>

namespace interfacebox {
namespace {
// An Arduino Uno resets when its port is opened: the first probe is lost in the reset, the
// bootloader takes the next as the start of a command, and the one after it, which does not
// complete that command, makes it start the firmware at once; the probe after that is
// answered. At 200 ms apart the Uno as sold is identified within a second of the open.
constexpr int kRetrySpacingMs = 200;
constexpr int kRetryWindowMs = 2500;

int elapsedMs(std::chrono::steady_clock::time_point since) {
    using namespace std::chrono;
    return static_cast<int>(duration_cast<milliseconds>(steady_clock::now() - since).count());
}
} // namespace

ConnectResult ConnectBox(const std::string& portName, const LineSettings& line,
                         const ConnectProgress& progress) {
    ConnectResult result;
    const int handle = OpenSerialPort(portName, line.baudRate, line.dataBits, line.stopBits);
    const auto openedAt = std::chrono::steady_clock::now();
    if (handle == 0) {
        result.openErrno = serialState().openErrno;
        result.status = " Keine Verbindung.";
        CloseSerialPort();
        return result;
    }
    result.opened = true;
    FlushSerialInput();
    int reply = detail::ProbeDigitalInputs(detail::kReplyTimeoutMs);
    const std::string waiting = " Verbinde mit " + portName + " ...";
    while (reply < 0 && !serialState().lineLost) {
        const int left = kRetryWindowMs - elapsedMs(openedAt);
        if (left <= detail::kReceivePauseMs) break;
        if (progress) progress(waiting);
        reply =
            detail::ProbeDigitalInputs(std::min(kRetrySpacingMs, left) - detail::kReceivePauseMs);
    }
    if (reply >= 0) {
        result.kind = IdentifyDevice();
        // A box that stops answering during the identification has dropped the port.
        result.answered = IsConnected();
    }
    if (result.answered) {
        result.status = " Hardware an " + portName + " verhält sich wie ein " + result.kind;
        return result;
    }
    result.kind.clear();
    result.status = serialState().lineLost
                        ? " Verbindung getrennt, Simulation aktiv."
                        : " Hardware an " + portName + " nicht erkannt, nur Simulationswerte.";
    CloseSerialPort();
    return result;
}

} // namespace interfacebox
