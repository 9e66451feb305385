// tessaro-virtual-box: runs the interface firmware (and optionally a bootloader) on a
// simulated ATmega328P at 16 MHz, paced to real time, its UART bridged to a pseudo-terminal.
// See the usage text below and the README.
#include "board.h"
#include "firmware_image.h"
#include "hex_image.h"
#include "pty_bridge.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace virtualbox;

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

constexpr const char* kUsage =
    "Usage: tessaro-virtual-box [--firmware FILE.hex | --no-firmware] [--bootloader FILE.hex]\n"
    "                           [--reset-on-open] [--link PATH] [--trace]\n"
    "Runs the interface firmware on a simulated Arduino Uno (ATmega328P, 16 MHz) in real time\n"
    "and bridges its serial line to a pseudo-terminal. The first output line is the terminal's\n"
    "name as the port list shows it (pts/N). Then, one line per event:\n"
    "  out N BBBBBBBB   the eight outputs changed (N decimal, bits output 8..1)\n"
    "  pwm N            the duty of D10 changed (N/255; a plain level is 0 or 255)\n"
    "  reset            the chip was reset (command, terminal open or watchdog)\n"
    "  terminal open | terminal closed | crashed\n"
    "  ok COMMAND | error TEXT   after each command\n"
    "Commands on standard input, one a line:\n"
    "  a VOLTS, b VOLTS        input A (pin A0) or B (pin A1), 0..5 V\n"
    "  in PATTERN              drive the eight inputs (D2..D9): bit i = input i+1\n"
    "                          (decimal, 0x.. or 0b..)\n"
    "  pin N 0|1|open          drive or release input N (1..8); open inputs read their pull-up\n"
    "  open                    release all eight inputs\n"
    "  reset                   external reset (a bootloader then stays, as after the reset key)\n"
    "  reset-on-open on|off    reset whenever a program opens the terminal, as a Uno does\n"
    "  unplug                  drop the line: the terminal goes away (a program holding it sees\n"
    "                          it hang up), as when the board's cable is pulled\n"
    "  plug                    bring it back: a new terminal (printed as: port pts/N) and a\n"
    "                          power-on reset of the chip, as when the cable is put back\n"
    "  state                   print the current out and pwm lines\n"
    "  wait MS                 reply once the chip has run MS more milliseconds (its own\n"
    "                          clock, which falls behind the wall's on a busy machine)\n"
    "  clock                   print how long the chip has run, in ms of its own time:\n"
    "                          clock MS (next to the wall clock it shows how far a busy\n"
    "                          machine has put it behind)\n"
    "  pins                    print the levels of the Uno pins in use: pins D10=.. A5=.. D2=..\n"
    "  quit                    end (as does end of input or SIGTERM)\n"
    "--bootloader loads a bootloader HEX and sets the fuses as the board ships: the boot\n"
    "section starts at the bootloader's first address (0x7E00, 512 bytes: the Uno's optiboot;\n"
    "0x7800, 2 KB: the older ATmegaBOOT of Nano clones and older Unos), every reset starts\n"
    "there, and the lock bits keep it from being overwritten. It also turns reset-on-open on.\n"
    "--trace logs the bytes on the serial line to standard error. --link PATH keeps a\n"
    "symbolic link at PATH that points at the current terminal and is gone while unplugged;\n"
    "under /dev (e.g. /dev/shm/box) its name is a stable port name (shm/box) across unplug\n"
    "and plug.\n";

void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string bits(unsigned value) {
    std::string s;
    for (int i = 7; i >= 0; --i)
        s += (value >> i) & 1 ? '1' : '0';
    return s;
}

bool parseNumber(const std::string& text, unsigned& value) {
    if (text.empty()) return false;
    int base = 10;
    std::string digits = text;
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
        base = 16;
        digits = text.substr(2);
    } else if (text.rfind("0b", 0) == 0 || text.rfind("0B", 0) == 0) {
        base = 2;
        digits = text.substr(2);
    }
    if (digits.empty()) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, base);
    if (*end != '\0' || v > 0xFFFFFFFFul) return false;
    value = static_cast<unsigned>(v);
    return true;
}

bool parseVolts(const std::string& text, double& volts) {
    if (text.empty()) return false;
    std::string normal = text;
    for (char& c : normal)
        if (c == ',') c = '.';
    char* end = nullptr;
    volts = std::strtod(normal.c_str(), &end);
    return *end == '\0' && volts >= 0.0 && volts <= 5.0;
}

struct State {
    Board board;
    PtyBridge bridge;
    std::string linkPath; // the stable link to the terminal; empty: none
    bool resetOnOpen = false;
    bool quit = false;
    // A "wait" in progress: its reply and the cycle count that ends it. Later commands wait
    // with it, so that replies keep their order.
    std::string waitReply;
    std::uint64_t waitUntil = 0;
};

// Points the link at the current terminal: a new link renamed over the old one, so that a
// program never finds the path half made.
bool updateLink(const State& s, std::string& error) {
    if (s.linkPath.empty()) return true;
    const std::string temporary = s.linkPath + ".new";
    ::unlink(temporary.c_str());
    if (::symlink(("/dev/" + s.bridge.portName()).c_str(), temporary.c_str()) != 0 ||
        ::rename(temporary.c_str(), s.linkPath.c_str()) != 0) {
        error = "cannot make the link " + s.linkPath + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void removeLink(const State& s) {
    if (!s.linkPath.empty()) ::unlink(s.linkPath.c_str());
}

// One command line, split into its words; echo is the reply when it worked.
struct Command {
    std::string line;
    std::string verb, arg1, arg2;
    std::string echo;
};

std::string setInputVoltage(State& s, const Command& c) {
    double volts = 0;
    if (!parseVolts(c.arg1, volts)) return "error input voltage must be 0..5: " + c.line;
    s.board.setAnalogInput(c.verb == "a" ? 0 : 1, volts);
    return c.echo;
}

std::string setInputPattern(State& s, const Command& c) {
    unsigned pattern = 0;
    if (!parseNumber(c.arg1, pattern) || pattern > 255)
        return "error pattern must be 0..255: " + c.line;
    for (int i = 0; i < 8; ++i)
        s.board.setInputPin(i, (pattern >> i) & 1 ? PinLevel::High : PinLevel::Low);
    return c.echo;
}

std::string setInputPin(State& s, const Command& c) {
    unsigned n = 0;
    if (!parseNumber(c.arg1, n) || n < 1 || n > 8)
        return "error pin number must be 1..8: " + c.line;
    PinLevel level;
    if (c.arg2 == "0")
        level = PinLevel::Low;
    else if (c.arg2 == "1")
        level = PinLevel::High;
    else if (c.arg2 == "open")
        level = PinLevel::Open;
    else
        return "error pin level must be 0, 1 or open: " + c.line;
    s.board.setInputPin(static_cast<int>(n) - 1, level);
    return c.echo;
}

std::string releaseInputs(State& s, const Command& c) {
    for (int i = 0; i < 8; ++i)
        s.board.setInputPin(i, PinLevel::Open);
    return c.echo;
}

std::string resetChip(State& s, const Command& c) {
    s.board.externalReset();
    return c.echo;
}

std::string unplug(State& s, const Command& c) {
    if (!s.bridge.isOpen()) return "error already unplugged: " + c.line;
    // The link goes first: a program that looks for the port must not find a dead one.
    removeLink(s);
    s.bridge.close();
    return c.echo;
}

std::string plug(State& s, const Command& c) {
    if (s.bridge.isOpen()) return "error already plugged in: " + c.line;
    std::string error;
    if (!s.bridge.open(error) || !updateLink(s, error)) return "error " + error;
    s.board.powerOnReset();
    say("port " + s.bridge.portName());
    return c.echo;
}

std::string setResetOnOpen(State& s, const Command& c) {
    if (c.arg1 != "on" && c.arg1 != "off") return "error reset-on-open takes on or off: " + c.line;
    s.resetOnOpen = c.arg1 == "on";
    return c.echo;
}

std::string printState(State& s, const Command& c) {
    say("out " + std::to_string(s.board.outputs()) + " " + bits(s.board.outputs()));
    say("pwm " + std::to_string(s.board.pwm()));
    return c.echo;
}

std::string printPins(State& s, const Command& c) {
    std::string text = "pins";
    for (const char* name : {"D10", "D11", "D12", "D13", "A2", "A3", "A4", "A5", "D2", "D3", "D4",
                             "D5", "D6", "D7", "D8", "D9"})
        text += std::string(" ") + name + "=" + std::to_string(s.board.pinLevel(name));
    say(text);
    return c.echo;
}

std::string startWait(State& s, const Command& c) {
    unsigned ms = 0;
    if (!parseNumber(c.arg1, ms) || ms > 60000) return "error wait takes 0..60000 ms: " + c.line;
    s.waitUntil = s.board.cycles() + std::uint64_t{ms} * (Board::kFrequency / 1000);
    s.waitReply = c.echo;
    return {}; // the reply comes when the chip has got there
}

std::string printClock(State& s, const Command& c) {
    say("clock " + std::to_string(s.board.cycles() / (Board::kFrequency / 1000)));
    return c.echo;
}

std::string quit(State& s, const Command& c) {
    s.quit = true;
    return c.echo;
}

// Applies one command line; returns the reply line.
std::string command(State& s, const std::string& line) {
    using Handler = std::string (*)(State&, const Command&);
    static const std::map<std::string, Handler> kHandlers{
        {"a", setInputVoltage}, {"b", setInputVoltage},  {"in", setInputPattern},
        {"pin", setInputPin},   {"open", releaseInputs}, {"reset", resetChip},
        {"unplug", unplug},     {"plug", plug},          {"reset-on-open", setResetOnOpen},
        {"state", printState},  {"pins", printPins},     {"wait", startWait},
        {"clock", printClock},  {"quit", quit}};
    Command c;
    c.line = line;
    std::istringstream in(line);
    in >> c.verb >> c.arg1 >> c.arg2;
    c.echo = "ok " + line;
    const auto handler = kHandlers.find(c.verb);
    if (handler == kHandlers.end()) return "error unknown command: " + line;
    return handler->second(s, c);
}

void traceBytes(const char* direction, const std::vector<std::uint8_t>& bytes,
                std::uint64_t cycles) {
    if (bytes.empty()) return;
    static const auto start = std::chrono::steady_clock::now();
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%10.3f ms (wall %10.3f) %s:", static_cast<double>(cycles) / 16000.0,
                 wallMs, direction);
    for (std::uint8_t b : bytes)
        std::fprintf(stderr, " %02X", b);
    std::fputc('\n', stderr);
}

// Reads a HEX table with the program's own reader and writes its data into flash; bytes
// between its records read as erased flash, bytes outside them stay as they are. start is
// the lowest address the table wrote.
bool loadHex(const std::vector<std::string>& lines, const std::string& name,
             std::vector<std::uint8_t>& flash, std::uint32_t& start) {
    const provisioning::ImageResult built =
        provisioning::BuildFlashImage(lines, flash.size(), 0xFF);
    if (!built.image) {
        const char* what = built.fault == provisioning::ImageFault::TooLarge
                               ? "data beyond the end of flash"
                           : built.fault == provisioning::ImageFault::NoData ? "no data records"
                                                                             : "damaged record";
        std::fprintf(stderr, "tessaro-virtual-box: %s: %s (%s)\n", name.c_str(), what,
                     built.error.c_str());
        return false;
    }
    const provisioning::FlashImage& image = *built.image;
    std::copy(image.bytes.begin() + static_cast<std::ptrdiff_t>(image.start), image.bytes.end(),
              flash.begin() + static_cast<std::ptrdiff_t>(image.start));
    start = static_cast<std::uint32_t>(image.start);
    return true;
}

bool loadHexFile(const std::string& path, std::vector<std::uint8_t>& flash, std::uint32_t& start) {
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "tessaro-virtual-box: %s: cannot open\n", path.c_str());
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        if (line.find_first_not_of(" \r") != std::string::npos) // blank lines are no records
            lines.push_back(line);
    return loadHex(lines, path, flash, start);
}
struct Options {
    bool builtInFirmware = true;
    std::string firmwarePath;
    std::string bootloaderPath;
    bool resetOnOpen = false;
    bool trace = false;
    std::string linkPath;
};

// The command line into options; an exit code when the program ends here (help or a wrong
// argument), -1 to go on.
int parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--firmware" && i + 1 < argc) {
            o.firmwarePath = argv[++i];
            o.builtInFirmware = false;
        } else if (arg == "--no-firmware") {
            o.firmwarePath.clear();
            o.builtInFirmware = false;
        } else if (arg == "--bootloader" && i + 1 < argc) {
            o.bootloaderPath = argv[++i];
            o.resetOnOpen = true;
        } else if (arg == "--trace") {
            o.trace = true;
        } else if (arg == "--reset-on-open") {
            o.resetOnOpen = true;
        } else if (arg == "--link" && i + 1 < argc) {
            o.linkPath = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    return -1;
}

void catchSignals() {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    struct sigaction action {};
    action.sa_handler = onSignal; // no SA_RESTART: the wait below must wake up
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// The flash with the firmware and the bootloader, and the fuses they need; false when one
// cannot be loaded (the reason is on standard error).
bool loadFlash(const Options& o, std::vector<std::uint8_t>& flash, Board::Fuses& fuses) {
    std::uint32_t start = 0;
    // The firmware built into the program, so that an installed box needs no file beside it.
    if (o.builtInFirmware &&
        !loadHex(firmware::FirmwareHexLines(), "built-in firmware", flash, start))
        return false;
    if (!o.firmwarePath.empty() && !loadHexFile(o.firmwarePath, flash, start)) return false;
    // A board with a bootloader has its fuses set for it: the boot section starts where the
    // bootloader's code does, and every reset starts there.
    if (o.bootloaderPath.empty()) return true;
    if (!loadHexFile(o.bootloaderPath, flash, fuses.bootStart)) return false;
    if (Board::BootSectionSize(fuses.bootStart) == 0) {
        std::fprintf(stderr,
                     "tessaro-virtual-box: %s: starts at 0x%04X, not at a boot section "
                     "(0x7000, 0x7800, 0x7C00 or 0x7E00)\n",
                     o.bootloaderPath.c_str(), fuses.bootStart);
        return false;
    }
    fuses.resetIntoBootSection = true;
    return true;
}

// Appends what standard input has ready; false once it has ended.
bool readInput(std::string& input) {
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return true;
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        input.append(buffer, static_cast<std::size_t>(n));
    }
}

// Applies the whole lines of the input, up to a wait in progress.
void runCommands(State& s, std::string& input) {
    for (std::size_t nl; s.waitReply.empty() && (nl = input.find('\n')) != std::string::npos;) {
        std::string line = input.substr(0, nl);
        input.erase(0, nl + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (const std::string reply = command(s, line); !reply.empty()) say(reply);
    }
}

// The terminal's opens and closes and its bytes for the chip; true while a client holds it.
bool serveTerminal(State& s, bool trace) {
    // A new client resets the board when asked to, as a Uno's DTR does, also when a program
    // closes the port and opens it again at once (a DTR pulse).
    for (const bool opened : s.bridge.takeOpensAndCloses()) {
        say(opened ? "terminal open" : "terminal closed");
        if (opened && s.resetOnOpen) {
            s.board.dropPendingHostBytes();
            s.board.externalReset();
        }
    }
    const bool present = s.bridge.clientPresent();
    s.board.setHostBaud(present ? s.bridge.clientBaud() : 0);
    const std::vector<std::uint8_t> fromHost = s.bridge.readAvailable();
    if (!fromHost.empty()) s.board.hostSend(fromHost.data(), fromHost.size());
    if (trace) traceBytes("to board", fromHost, s.board.cycles());
    return present;
}

// What the event lines last reported, so that only changes are printed.
struct Reported {
    int out = -1;
    int pwm = -1;
    int resets = 0;
    bool crash = false;
};

void reportEvents(State& s, Reported& last) {
    if (!s.waitReply.empty() && s.board.cycles() >= s.waitUntil) {
        say(s.waitReply);
        s.waitReply.clear();
    }
    if (s.board.resetCount() != last.resets) {
        last.resets = s.board.resetCount();
        say("reset");
        last.crash = false;
    }
    if (s.board.crashed() && !last.crash) {
        say("crashed");
        last.crash = true;
    }
    const int out = s.board.outputs();
    if (out != last.out) {
        say("out " + std::to_string(out) + " " + bits(static_cast<unsigned>(out)));
        last.out = out;
    }
    const int pwm = s.board.pwm();
    if (pwm != last.pwm) {
        say("pwm " + std::to_string(pwm));
        last.pwm = pwm;
    }
}
} // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int exitCode = parseOptions(argc, argv, options); exitCode >= 0) return exitCode;
    catchSignals();

    std::vector<std::uint8_t> flash(Board::kFlashSize, 0xFF);
    Board::Fuses fuses;
    if (!loadFlash(options, flash, fuses)) return 1;
    const bool trace = options.trace;

    // A real board has a processor of its own; the simulated one shares the host's. On a busy
    // host a stalled simulation shifts the bootloader's time windows against the program's
    // (bytes meant for after the start-up flashes reach it during them), which never happens
    // with a board. So ask for a larger share of the processor; without the right to, run as is.
    if (::setpriority(PRIO_PROCESS, 0, -10) != 0 && trace)
        std::fprintf(stderr, "tessaro-virtual-box: normal priority (%s)\n", std::strerror(errno));

    State s;
    s.resetOnOpen = options.resetOnOpen;
    s.linkPath = options.linkPath;
    std::string error;
    if (!s.board.start(flash, fuses, error) || !s.bridge.open(error) || !updateLink(s, error)) {
        std::fprintf(stderr, "tessaro-virtual-box: %s\n", error.c_str());
        return 1;
    }
    // Power-up: the chip runs its first 100 ms before the terminal is announced, so that a
    // client that opens it at once finds the firmware (or bootloader) already listening.
    s.board.runUntil(100000ull * (Board::kFrequency / 1000000));
    say(s.bridge.portName());

    // Real-time pacing: simavr runs as fast as it can, so run 100 µs of cycles at a time and
    // wait for the wall clock. A chip that fell behind (a busy machine) catches up by at most
    // 2 ms and lets the rest go, so that no exchange on the line runs faster than on a board.
    using Clock = std::chrono::steady_clock;
    constexpr std::uint64_t kCyclesPerUs = Board::kFrequency / 1000000;
    constexpr std::uint64_t kChunk = 100 * kCyclesPerUs;
    constexpr std::uint64_t kMaxLag = 2000 * kCyclesPerUs;
    const auto t0 = Clock::now();
    const std::uint64_t startCycles = s.board.cycles();
    std::uint64_t skipped = 0;
    auto wallCycles = [&] {
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
        return startCycles + static_cast<std::uint64_t>(us) * kCyclesPerUs - skipped;
    };

    Reported reported;
    reported.resets = s.board.resetCount();
    std::string input;
    bool stdinOpen = true;
    while (!g_stop && !s.quit && stdinOpen) {
        stdinOpen = readInput(input);
        runCommands(s, input);
        const bool present = serveTerminal(s, trace);

        // The chip.
        std::uint64_t wall = wallCycles();
        if (wall > s.board.cycles() + kMaxLag) {
            skipped += wall - s.board.cycles() - kMaxLag;
            wall = wallCycles();
        }
        s.board.runUntil(wall + kChunk);
        const std::vector<std::uint8_t> toHost = s.board.takeBytesForHost();
        s.bridge.write(toHost);
        if (trace) traceBytes("from board", toHost, s.board.cycles());

        reportEvents(s, reported);

        // Wait for the wall clock, or for a command or bytes from the terminal.
        const std::uint64_t now = wallCycles();
        const std::uint64_t ahead = s.board.cycles() > now ? s.board.cycles() - now : 0;
        if (ahead > 0) {
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {s.bridge.masterFd(), POLLIN, 0}};
            const timespec timeout{0, static_cast<long>(ahead * 1000 / kCyclesPerUs)};
            ::ppoll(fds, present ? 2 : 1, &timeout, nullptr); // no client: the master hangs up
        }
    }
    removeLink(s);
    if (trace)
        std::fprintf(stderr, "simulated %.3f s, behind the wall clock by %.3f s in all\n",
                     static_cast<double>(s.board.cycles()) / Board::kFrequency,
                     static_cast<double>(skipped) / Board::kFrequency);
    return 0;
}
