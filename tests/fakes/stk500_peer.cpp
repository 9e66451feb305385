// The scripted STK500v1 peer: frames are command, arguments, Sync_CRC_EOP; replies as
// optiboot gives them, unless the script says otherwise.
#include "stk500_peer.h"

#include "raw_pty.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

// Emulates an STK500v1 bootloader on a pseudo-terminal, with 32768 bytes of flash that start
// erased as 0xFF. start opens the raw master and runs run on its own thread. Each batch read from
// the program is first recorded unchanged in m_received. hear then zeroes the bytes the script
// says the board cannot hear, and the rest go to a pending buffer that handle cuts into frames and
// answers through reply. The test's thread reads the recorded state through accessors that copy it
// under m_mutex. start must come before the program opens portName().
Stk500Peer::Stk500Peer(Script script) : m_script(script), m_flash(32768, 0xFF) {}

// Setting m_stop ends run's loop within one 20 ms poll or one 5 ms hang-up pause. The join comes
// before the close so the thread is not reading the descriptor as it closes; run may already have
// closed it and set m_master to -1.
Stk500Peer::~Stk500Peer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_master >= 0) ::close(m_master);
}

bool Stk500Peer::start() {
    m_master = fakes::OpenRawPtyMaster(m_port);
    if (m_master < 0) return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void Stk500Peer::run() {
    std::vector<std::uint8_t> pending;
    while (!m_stop) {
        std::uint8_t buffer[512];
        // Before the program opens the slave, poll reports a hang-up, and the peer sleeps 5000 µs
        // per round instead of spinning.
        const ssize_t n = fakes::ReadFromProgram(m_master, buffer, sizeof buffer, 20, 5000);
        if (n == 0) continue;
        {
            // Recorded before hear can zero the bytes, so received() shows what the program really
            // sent while handle sees the garbled copy.
            std::lock_guard lock(m_mutex);
            m_received.insert(m_received.end(), buffer, buffer + n);
        }
        // hear fails only with vanishOnSpeedChange; closing the master hangs up the program's side
        // of the terminal.
        if (!hear(buffer, static_cast<std::size_t>(n))) {
            ::close(m_master);
            m_master = -1;
            return;
        }
        pending.insert(pending.end(), buffer, buffer + n);
        handle(pending);
        if (m_vanished) {
            // Unplugged: the terminal hangs up and its device node goes away.
            ::close(m_master);
            m_master = -1;
            return;
        }
    }
}

// The speed is sampled once per batch, and the first batch only records it. After a change,
// deafAfterSpeedChange 50 turns every byte heard in the next 50 ms into 0x00, counted from this
// batch. With baud 115200 set and the program at 57600, every byte is zeroed.
bool Stk500Peer::hear(std::uint8_t* bytes, std::size_t count) {
    const int speed = fakes::ProgramLineSpeed(m_master);
    const auto now = std::chrono::steady_clock::now();
    if (m_lastSpeed >= 0 && speed != m_lastSpeed) {
        if (m_script.vanishOnSpeedChange) {
            m_vanished = true;
            return false;
        }
        m_deafUntil = now + std::chrono::milliseconds(m_script.deafAfterSpeedChange);
    }
    m_lastSpeed = speed;
    const bool garbled = m_script.baud != 0 && speed != fakes::SpeedCode(m_script.baud);
    for (std::size_t i = 0; i < count; ++i)
        if (garbled || now < m_deafUntil) bytes[i] = 0x00;
    return true;
}

void Stk500Peer::reply(std::initializer_list<std::uint8_t> bytes) {
    reply(std::vector<std::uint8_t>(bytes));
}

// Garbage keeps the reply's length but cycles 0xE0 to 0xE6, so three bytes become E0 E1 E2.
void Stk500Peer::reply(const std::vector<std::uint8_t>& bytes) {
    if (m_silent || m_vanished) return;
    if (m_script.garbage) {
        // What a bootloader at a speed near ours, or a sketch that prints, might send.
        std::vector<std::uint8_t> noise(bytes.size());
        for (std::size_t i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<std::uint8_t>(0xE0 + (i % 7));
        fakes::WriteToProgram(m_master, noise.data(), noise.size());
        return;
    }
    fakes::WriteToProgram(m_master, bytes.data(), bytes.size());
}

// Frames are the command byte, its arguments and one end byte, so arguments + 2 bytes in all. An
// incomplete frame at the front stays in pending for the next read.
void Stk500Peer::handle(std::vector<std::uint8_t>& pending) {
    constexpr std::uint8_t INSYNC = 0x14, OK = 0x10, FAILED = 0x11, EOP = 0x20;
    for (;;) {
        if (pending.empty()) return;
        const std::uint8_t command = pending[0];
        std::size_t arguments = 0;
        switch (command) {
        case 0x30:
        case 0x50:
        case 0x51:
        case 0x75:
            arguments = 0;
            break;
        case 0x41:
            arguments = 1;
            break;
        case 0x42:
            arguments = 20;
            break;
        case 0x55:
            arguments = 2;
            break;
        case 0x74:
            arguments = 3;
            break;
        case 0x64:
            // The page length comes high byte first, and one more byte follows before the data.
            // For example, length 128 gives 131 argument bytes and a 133-byte frame.
            if (pending.size() < 3) return;
            arguments = 3 + static_cast<std::size_t>((pending[1] << 8) | pending[2]);
            break;
        default:
            // Dropping one byte at a time lets the zero bytes of a garbled line pass without reply
            // until a known command starts a frame.
            pending.erase(pending.begin()); // unknown: dropped without reply
            continue;
        }
        if (pending.size() < arguments + 2) return; // frame not complete yet
        // Once armed, the next complete frame gets no reply: the board vanishes, and run closes
        // the master.
        if (m_vanishArmed) {
            m_vanished = true;
            return;
        }
        const auto frameEnd = pending.begin() + static_cast<std::ptrdiff_t>(arguments + 2);
        const std::vector<std::uint8_t> args(pending.begin() + 1, frameEnd - 1);
        const bool framed = pending[arguments + 1] == EOP;
        pending.erase(pending.begin(), frameEnd);
        if (!framed) {
            reply({0x15}); // Resp_STK_NOSYNC
            continue;
        }
        // The lock covers each state change and its reply, and it is released at the end of every
        // loop pass.
        std::lock_guard lock(m_mutex);
        switch (command) {
        case 0x30:
            ++m_syncRequests;
            if (m_script.answerSync) reply({INSYNC, OK});
            break;
        case 0x41:
            reply({INSYNC, 0x04, OK});
            break;
        case 0x75:
            reply(
                {INSYNC, m_script.signature[0], m_script.signature[1], m_script.signature[2], OK});
            break;
        case 0x42:
            reply({INSYNC, m_script.acceptDeviceParameters ? OK : FAILED});
            break;
        case 0x50:
            reply({INSYNC, m_script.acceptProgMode ? OK : FAILED});
            break;
        case 0x51:
            m_leftProgMode = true;
            reply({INSYNC, OK});
            break;
        case 0x55: {
            // The address arrives low byte first and counts 16-bit words: 0x40 0x00 gives word
            // 0x0040, which is byte offset 0x80.
            m_address = static_cast<std::uint16_t>(args[0] | (args[1] << 8));
            const int index = static_cast<int>(m_loadAddresses.size());
            m_loadAddresses.push_back(m_address);
            // index counts earlier load-address commands from 0, so dropLoadAddressReply 0 leaves
            // the first one unanswered.
            if (index != m_script.dropLoadAddressReply) reply({INSYNC, OK});
            break;
        }
        case 0x64: {
            const std::vector<std::uint8_t> data(args.begin() + 3, args.end());
            m_pageWrites.push_back({m_address, data});
            for (std::size_t i = 0; i < data.size(); ++i) {
                // Bytes past the 32768-byte flash are not stored but stay in m_pageWrites;
                // corruptFlashByte is matched against this byte offset.
                const std::size_t at = m_address * 2u + i;
                if (at < m_flash.size())
                    m_flash[at] = static_cast<int>(at) == m_script.corruptFlashByte
                                      ? static_cast<std::uint8_t>(~data[i])
                                      : data[i];
            }
            // Pages are counted from 0 whether or not they are answered. refuseProgPage wins when
            // dropProgPageReply names the same index.
            const int index = m_progPages++;
            if (index == m_script.refuseProgPage)
                reply({INSYNC, FAILED});
            else if (index != m_script.dropProgPageReply)
                reply({INSYNC, OK});
            // The reply above goes out first, so with silentAfterPages 3 the third page is still
            // answered.
            if (m_progPages == m_script.silentAfterPages) m_silent = true;
            // Unplugged when the next command comes, so that this page's reply still arrives.
            if (m_progPages == m_script.vanishAfterPages) m_vanishArmed = true;
            break;
        }
        case 0x74: {
            // The read length comes high byte first, unlike the load address; the third argument
            // byte goes unused.
            const std::size_t length = (args[0] << 8) | args[1];
            std::vector<std::uint8_t> out{INSYNC};
            // A short readBackLength also drops the closing OK: length 128 with readBackLength 10
            // sends 0x14 and 10 flash bytes only.
            const std::size_t sent =
                m_script.readBackLength >= 0
                    ? std::min(length, static_cast<std::size_t>(m_script.readBackLength))
                    : length;
            for (std::size_t i = 0; i < sent; ++i) {
                const std::size_t at = m_address * 2u + i;
                const std::uint8_t b = at < m_flash.size() ? m_flash[at] : 0xFF;
                out.push_back(static_cast<int>(at) == m_script.flipReadBackByte
                                  ? static_cast<std::uint8_t>(~b)
                                  : b);
            }
            if (sent == length) out.push_back(OK);
            reply(out);
            break;
        }
        default:
            break;
        }
    }
}

// Opens the slave for this one byte only; O_NOCTTY keeps it from becoming the test's controlling
// terminal.
bool Stk500Peer::sendAsProgram(std::uint8_t byte) const {
    const int slave = ::open(("/dev/" + m_port).c_str(), O_WRONLY | O_NOCTTY);
    if (slave < 0) return false;
    const bool sent = ::write(slave, &byte, 1) == 1;
    ::close(slave);
    return sent;
}

std::vector<std::uint8_t> Stk500Peer::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}
std::vector<std::uint16_t> Stk500Peer::loadAddresses() const {
    std::lock_guard lock(m_mutex);
    return m_loadAddresses;
}
std::vector<Stk500Peer::PageWrite> Stk500Peer::pageWrites() const {
    std::lock_guard lock(m_mutex);
    return m_pageWrites;
}
std::vector<std::uint8_t> Stk500Peer::flash() const {
    std::lock_guard lock(m_mutex);
    return m_flash;
}
int Stk500Peer::syncRequests() const {
    std::lock_guard lock(m_mutex);
    return m_syncRequests;
}
bool Stk500Peer::leftProgMode() const {
    std::lock_guard lock(m_mutex);
    return m_leftProgMode;
}
