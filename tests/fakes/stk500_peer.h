// A scripted STK500v1 bootloader on a pseudo-terminal, for the upload's failure paths and a
// byte-by-byte check of a successful upload. It models the flash as avrdude's dry-run
// programmer does and runs in its own thread (the upload blocks the test's thread).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Stk500Peer {
public:
    struct Script {
        bool answerSync = true;
        std::array<std::uint8_t, 3> signature = {0x1E, 0x95, 0x0F};
        bool acceptDeviceParameters = true;
        bool acceptProgMode = true;
        int dropLoadAddressReply = -1; // index of the load-address command left unanswered
        int dropProgPageReply = -1;    // index of the program-page command left unanswered
        int corruptFlashByte = -1;     // this flash byte is stored inverted
        int refuseProgPage = -1;       // this program-page command is answered 0x14 0x11
        int silentAfterPages = -1;     // after this many answered pages the board says nothing
        int vanishAfterPages = -1;     // after this many answered pages the board is unplugged
        int flipReadBackByte = -1;     // this flash byte is sent inverted when read back
        int readBackLength = -1;       // read-back replies stop after this many data bytes
        // The speed the bootloader listens at (0: any). Bytes sent at another speed arrive
        // garbled, as zero bytes, which no command starts with.
        int baud = 0;
        bool garbage = false;             // every reply byte comes garbled
        int deafAfterSpeedChange = 0;     // ms without hearing after the program changes speed
        bool vanishOnSpeedChange = false; // unplugged when the program changes speed
    };

    struct PageWrite {
        std::uint16_t wordAddress;
        std::vector<std::uint8_t> data;
    };

    explicit Stk500Peer(Script script);
    Stk500Peer() : Stk500Peer(Script{}) {}
    ~Stk500Peer();

    bool start();
    std::string portName() const { return m_port; }

    // Writes one byte into the port as a program would. A test that must show nothing else
    // went out sends 0x00 (no command) and waits until it is all the peer received: bytes
    // reach the peer in order, so that wait ends as soon as the line is quiet.
    bool sendAsProgram(std::uint8_t byte) const;

    // What the peer saw (thread-safe copies).
    std::vector<std::uint8_t> received() const;
    std::vector<std::uint16_t> loadAddresses() const;
    std::vector<PageWrite> pageWrites() const;
    std::vector<std::uint8_t> flash() const;
    int syncRequests() const;
    bool leftProgMode() const;
    // The board was unplugged (its terminal hung up).
    bool vanished() const { return m_vanished; }

private:
    void run();
    void handle(std::vector<std::uint8_t>& pending);
    // Applies the line speed the program set to bytes just received; false when unplugged.
    bool hear(std::uint8_t* bytes, std::size_t count);
    void reply(std::initializer_list<std::uint8_t> bytes);
    void reply(const std::vector<std::uint8_t>& bytes);

    Script m_script;
    int m_master = -1;
    std::string m_port;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_received;
    std::vector<std::uint16_t> m_loadAddresses;
    std::vector<PageWrite> m_pageWrites;
    std::vector<std::uint8_t> m_flash;
    std::uint16_t m_address = 0;
    int m_syncRequests = 0;
    int m_progPages = 0;
    bool m_leftProgMode = false;
    bool m_silent = false;
    bool m_vanishArmed = false;
    int m_lastSpeed = -1; // the program's line speed as last seen (a termios code)
    std::chrono::steady_clock::time_point m_deafUntil{};
    std::atomic<bool> m_vanished{false};
};
