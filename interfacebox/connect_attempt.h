// Connecting a box as a state machine that never waits: the open, the probes, their repeats
// for a board that resets when its port opens, and the identification each advance when the
// port has bytes to read or the moment they wait for has come. The window drives it from its
// event loop (BoxLink); ConnectBox drives it with poll() for the command line.
#pragma once

#include "interfacebox.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace interfacebox {

class ConnectAttempt {
public:
    ConnectAttempt(std::string portName, LineSettings line);
    // Cancels an attempt that has not finished: its port is closed, nothing stays open.
    ~ConnectAttempt();
    ConnectAttempt(const ConnectAttempt&) = delete;
    ConnectAttempt& operator=(const ConnectAttempt&) = delete;

    // Advances as far as the line allows now, without waiting. Returns within how many
    // milliseconds at the latest it wants to be called again (sooner once descriptor() is
    // readable), or -1 when it has finished. A box that answered is then the module's
    // connected port; otherwise the port is closed.
    int step();
    bool finished() const { return m_phase == Phase::Done; }
    const ConnectResult& result() const { return m_result; }
    // The open port whose replies it waits for; -1 before the open and after the end.
    int descriptor() const { return m_fd; }

    // Called before each repeated probe while no box has answered yet.
    ConnectProgress progress;

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { Open, Probing, QuickId, Settle, Inputs, FirstId, SecondId, Quiet, Done };
    enum class Failure { NotRecognised, LineLost };
    static constexpr int kAgain = -2; // a phase handler moved on: run the next one now

    // Runs the handler of the current phase.
    int runPhase();
    int open();
    int probing();
    int quickId();
    int settle();
    int inputs();
    int firstId();
    int secondId();
    int quiet();
    // After a reply the line must stay quiet a moment before `next` runs: a box says one
    // byte per request, noise goes on.
    int quietThen(std::function<int()> next);

    void send(std::uint8_t byte);
    void sendProbe();
    // Reads every byte that has arrived; notes a hang-up or a read error.
    void drain();
    // More bytes came than requests went out: noise or a device that talks on its own.
    bool flooded() const { return m_received > m_sent; }
    // Discards the input queue and starts the identification's own exchange.
    int beginIdentification();
    // Sends a request and waits for its reply in phase `next`.
    int request(std::uint8_t command, Phase next);
    // The reply to the request that waits for one: nothing, with `reply` the byte (-1 when
    // its time ran out); otherwise what step() returns now (a wait, or the failed end).
    std::optional<int> awaitReply(int& reply);
    int await(Clock::time_point until) const;
    int succeed(const std::string& kind);
    int fail(Failure why);

    std::string m_port;
    LineSettings m_line;
    Phase m_phase = Phase::Open;
    ConnectResult m_result;
    int m_fd = -1;
    bool m_hungUp = false;
    std::vector<std::uint8_t> m_inbox; // replies read and not yet used
    int m_sent = 0;                    // requests sent since the input queue was last discarded
    int m_received = 0;                // reply bytes read since then
    int m_probes = 0;
    std::string m_kind;
    Clock::time_point m_openedAt;
    Clock::time_point m_lastSentAt;
    Clock::time_point m_lastByteAt;
    Clock::time_point m_deadline;
    std::function<int()> m_afterQuiet;
};

} // namespace interfacebox
