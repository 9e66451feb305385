// A scripted interface box on the master side of a pseudo-terminal: the program opens the
// slave as its serial port, a thread here answers command bytes as a box would.
#pragma once

#include "box_protocol.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

class FakeSerialBox {
public:
    FakeSerialBox();
    ~FakeSerialBox();
    FakeSerialBox(const FakeSerialBox&) = delete;
    FakeSerialBox& operator=(const FakeSerialBox&) = delete;

    bool isOpen() const { return m_master >= 0; }
    // The name the program puts behind "/dev/", e.g. "pts/3".
    std::string portName() const { return m_portName; }
    // The test's own descriptor of the slave side, kept open for the box's lifetime so the
    // terminal survives the program closing its port; tcgetattr on it shows the line settings.
    int slaveFd() const { return m_slave; }

    // The reply byte to a command; a command without a reply is read and ignored.
    void setReply(std::uint8_t command, std::uint8_t reply);
    void clearReply(std::uint8_t command);
    // Commands whose next byte is their data byte, never a command (default: DOUT and AOUT).
    void setDataCommands(std::set<std::uint8_t> commands);
    // A silent box reads everything and answers nothing.
    void setSilent(bool silent);
    // Answers this many more commands, then falls silent (a box that stops answering halfway
    // through a dialogue); a negative count answers without end.
    void setRepliesLeft(int replies);
    // The next `count` commands get no reply, then it answers again (a board that is still in
    // its bootloader when the first requests arrive).
    void ignoreNextCommands(int count);
    // A slow box: each command is dealt with this long after the box got to it, one command
    // at a time and in order, as a single-threaded microcontroller does (0: at once).
    void setReplyDelay(int ms);
    // Answers only every n-th command (1: every one), the others get nothing.
    void setAnswerEvery(int n);
    // Sends bytes without end, without being asked: a port full of noise.
    void setFlood(bool on);
    // Writes a byte towards the program without being asked (a stray reply on the line).
    void inject(std::uint8_t byte);
    // Closes the master side: the program's port hangs up, as when a USB adapter is pulled.
    void vanish();

    // Every byte the box received, in order.
    std::vector<std::uint8_t> received() const;
    void clearReceived();

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        std::optional<std::uint8_t> reply;
        Clock::time_point due;
    };
    void run();
    void handle(std::uint8_t byte);
    // Sends the replies whose time has come; returns how long until the next one (ms).
    int sendDue();

    int m_master = -1;
    int m_slave = -1;
    std::string m_portName;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::uint8_t, std::uint8_t> m_replies;
    std::set<std::uint8_t> m_dataCommands{BOX_CMD_DOUT, BOX_CMD_AOUT};
    bool m_silent = false;
    int m_repliesLeft = -1;
    int m_ignoreNext = 0;
    int m_replyDelayMs = 0;
    int m_answerEvery = 1;
    int m_commands = 0;
    bool m_flood = false;
    std::deque<Pending> m_pending;
    Clock::time_point m_busyUntil;
    bool m_expectData = false;
    std::vector<std::uint8_t> m_received;
};

} // namespace fakes
