// The serial link: a thin termios wrapper (raw block, one-byte writes, one-byte reads with a
// total timeout, queue flushes, modem lines) and the module's serial state.
#include "clock.h"
#include "device_state.h"
#include "interfacebox.h"
#include "serial_state.h"
#include "terminal_device.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace interfacebox {

SerialState& serialState() {
    static SerialState state;
    return state;
}

LineSettings& serialSettings() {
    static LineSettings settings;
    return settings;
}

namespace detail {
void ResetSerialLink() {
    CloseSerialPort();
    const std::uint32_t opens = serialState().opens;
    serialState() = {};
    serialState().opens = opens;
    serialSettings() = {};
}
} // namespace detail

namespace {
speed_t speedCode(int baud) {
    switch (baud) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 134:
        return B134;
    case 150:
        return B150;
    case 200:
        return B200;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    default:
        return B9600;
    }
}

tcflag_t sizeFlag(int dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

void configureLine(int fd, int baud, int dataBits, int stopBits) {
    // All zero but the control flags: raw, no echo, no translation, no flow control, and
    // reads that return at once (VMIN = VTIME = 0).
    termios tio{};
    const speed_t speed = speedCode(baud);
    tio.c_cflag = speed | CREAD | CLOCAL | sizeFlag(dataBits) | (stopBits == 2 ? CSTOPB : 0);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tcflush(fd, TCIOFLUSH);
    tcsetattr(fd, TCSANOW, &tio);
}

bool modemLine(int bit, bool on) {
    const int fd = serialState().handle;
    if (fd <= 0) return false;
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}
} // namespace

namespace detail {
int OpenConfiguredPort(const std::string& portName, const LineSettings& line, int& err) {
    // A blocking open of a UART waits for carrier detect, which no box raises: open without
    // waiting and let the line ignore the modem lines (CLOCAL). Only a terminal is opened: the
    // name must never make us write into a file.
    const int fd = OpenTerminalDevice(portName);
    if (fd < 1) {
        err = fd < 0 ? errno : 0;
        if (fd == 0) ::close(fd);
        return -1;
    }
    err = 0;
    configureLine(fd, line.baudRate, line.dataBits, line.stopBits);
    tcflush(fd, TCOFLUSH);
    tcflush(fd, TCIFLUSH);
    return fd;
}

void AdoptConnectedPort(int fd) {
    CloseSerialPort();
    SerialState& s = serialState();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    s.handle = fd;
    s.linkHandle = fd;
    s.openErrno = 0;
    s.lineLost = false;
    ++s.opens;
    s.connected = true;
}
} // namespace detail

int OpenSerialPort(const std::string& portName, int baud, int dataBits, int stopBits) {
    CloseSerialPort();
    SerialState& s = serialState();
    const int fd = detail::OpenConfiguredPort(portName, {baud, dataBits, stopBits}, s.openErrno);
    if (fd < 0) {
        s.handle = -1;
        return 0;
    }
    // Writes block again: a command and its data byte go out whole.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    s.handle = fd;
    s.lineLost = false;
    ++s.opens;
    s.linkHandle = s.handle;
    return s.handle;
}

int OpenSerialPortFromSettings(const std::string& portName) {
    const LineSettings& cfg = serialSettings();
    return OpenSerialPort(portName, cfg.baudRate, cfg.dataBits, cfg.stopBits);
}

void CloseSerialPort() {
    SerialState& s = serialState();
    if (s.handle > 0) ::close(s.handle);
    s.handle = 0;
    s.linkHandle = 0;
    s.connected = false;
}

void FlushSerialInput() {
    if (serialState().handle > 0) tcflush(serialState().handle, TCIFLUSH);
}

void FlushSerialOutput() {
    if (serialState().handle > 0) tcflush(serialState().handle, TCOFLUSH);
}

void SendByte(std::uint8_t value) {
    detail::SendBytes(&value, 1);
}

namespace detail {
void SendBytes(const std::uint8_t* bytes, int count) {
    const int fd = serialState().handle;
    if (fd <= 0) return;
    while (count > 0) {
        const auto n = ::write(fd, bytes, static_cast<std::size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<int>(n);
    }
}
} // namespace detail

namespace {
// Waits up to timeoutMs for one byte: 0..255, or -1 on timeout, hang-up, end of file or error.
// A hang-up or an error marks the line as lost: an unplugged adapter answers at once, and a
// caller that retries must not spin on it.
int awaitByte(int fd, int timeoutMs) {
    // Real time, not the replaceable tick: a frozen test clock must not stall the wait.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(ReplyWaitMs(timeoutMs));
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) return -1;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return -1;
        if (ready < 0 || !(p.revents & POLLIN)) {
            serialState().lineLost = true;
            return -1;
        }
        std::uint8_t byte = 0;
        const auto n = ::read(fd, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        serialState().lineLost = true;
        return -1;
    }
}
} // namespace

namespace detail {
int ReceiveByteWithin(int timeoutMs) {
    SleepMs(kReceivePauseMs);
    const int fd = serialState().handle;
    return fd > 0 ? awaitByte(fd, timeoutMs) : -1;
}
} // namespace detail

int ReceiveByte() {
    return detail::ReceiveByteWithin(detail::kReplyTimeoutMs);
}

int ReceiveBlock(std::uint8_t* buffer, int count) {
    SleepMs(detail::kReceivePauseMs);
    const int fd = serialState().handle;
    if (fd <= 0) return 0;
    for (int i = 0; i < count; ++i) {
        const int b = awaitByte(fd, detail::kReplyTimeoutMs);
        if (b < 0) return i;
        buffer[i] = static_cast<std::uint8_t>(b);
    }
    return count;
}

bool SetDtr(bool on) {
    return modemLine(TIOCM_DTR, on);
}
bool SetRts(bool on) {
    return modemLine(TIOCM_RTS, on);
}

bool IsConnected() {
    return serialState().connected;
}
std::uint32_t BoxSessionId() {
    const SerialState& s = serialState();
    return s.connected ? s.opens : 0;
}
int SerialHandle() {
    return serialState().handle;
}
int SerialLinkHandle() {
    return serialState().linkHandle;
}

} // namespace interfacebox
