// Times the connect, from the open to the identified box, against tessaro-virtual-box in
// three forms: firmware answering at once, firmware behind a reset on every open, and the Uno
// as sold (optiboot first, then the firmware, reset on every open). Median of 5 each, next to
// the connect as it was before (its first probe waited the whole reply time-out of 505 ms,
// then every 200 ms, each after discarding the input queue) and next to the floor that the
// board's own timing allows. On a busy machine the simulated chip falls behind the wall
// clock, which stretches every figure; each connect is therefore also timed on the chip's own
// clock, the one the board's floor is reckoned in.
#include "connect_attempt.h"
#include "interfacebox.h"
#include "serial_state.h"
#include "virtual_box.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using namespace interfacebox;

struct Figures {
    std::vector<double> ms;
    std::vector<double> chipMs; // the same connects on the simulated chip's clock
    int identified = 0;
};

// The simulated chip's own time in milliseconds, or -1 when the box does not say.
double chipClockMs(VirtualBox& box) {
    if (!box.command(QStringLiteral("clock"))) return -1;
    const QStringList lines = box.history();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(QStringLiteral("clock "))) return it->mid(6).toDouble();
    return -1;
}

double elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// The connect as it was before: blocking, the first probe waiting the whole reply time-out,
// then a probe every 200 ms until 2.5 s, each discarding the input queue first.
bool previousConnect(const std::string& port) {
    if (OpenSerialPortFromSettings(port) <= 0) return false;
    const auto openedAt = std::chrono::steady_clock::now();
    FlushSerialInput();
    int reply = detail::ProbeDigitalInputs(detail::kReplyTimeoutMs);
    while (reply < 0 && !serialState().lineLost) {
        const int left = 2500 - static_cast<int>(elapsedMs(openedAt));
        if (left <= detail::kReceivePauseMs) break;
        reply = detail::ProbeDigitalInputs(std::min(200, left) - detail::kReceivePauseMs);
    }
    const bool answered = reply >= 0 && !IdentifyDevice().empty() && IsConnected();
    CloseSerialPort();
    return answered;
}

Figures measure(VirtualBox& box, int runs, bool now) {
    const std::string port = box.port().toStdString();
    Figures f;
    for (int i = 0; i < runs; ++i) {
        box.discardLines();
        const double chip0 = chipClockMs(box);
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = now ? ConnectBox(port, serialSettings()).answered : previousConnect(port);
        f.ms.push_back(elapsedMs(t0));
        f.chipMs.push_back(chipClockMs(box) - chip0);
        f.identified += ok;
        CloseSerialPort();
        // A board resets when its port is opened after it was closed: let the box see the
        // close, or the next open would find the board still running.
        box.waitForLine(QRegularExpression(QStringLiteral("^terminal closed$")), 5000);
    }
    std::sort(f.ms.begin(), f.ms.end());
    std::sort(f.chipMs.begin(), f.chipMs.end());
    return f;
}

double median(const std::vector<double>& ms) {
    return ms[ms.size() / 2];
}

void print(const char* label, const Figures& f) {
    std::printf("  %-8s median %7.1f ms  (min %7.1f, max %7.1f)  identified %d of %zu;"
                "  chip's clock: median %7.1f ms\n",
                label, median(f.ms), f.ms.front(), f.ms.back(), f.identified, f.ms.size(),
                median(f.chipMs));
}

// The board's own timing (ATmega328P at 16 MHz, 9600 baud, the interface firmware).
constexpr double kByteMs = 10.0 / 9600 * 1000;      // one byte on the line
constexpr double kResetMs = 65.0 + 16398.0 / 16000; // reset time-out of the Uno's fuses
constexpr double kWatchdogMs = 16.0;                // optiboot's watchdog after a bad command
// Optiboot flashes the LED three times (six toggles of 976 counts of the 1024-prescaled timer)
// before it reads the first byte; its receiver keeps two bytes meanwhile.
constexpr double kLedFlashesMs = 6 * 976 * 1024 / 16000.0;
// The firmware answers 5 ms after it took a request, and looks at the line again 10 ms after
// each answer: the first exchange costs at least the request, the pause and the reply, each
// following one the firmware's 10 ms on top.
constexpr double kFirstExchangeMs = kByteMs + 5.0 + kByteMs;
constexpr double kNextExchangeMs = 10.0 + 5.0 + kByteMs;
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The at-once box answers the probe, the identification's own digital-input request and
    // the identification request; a board that reset is asked for its kind right after the
    // probe it answered. Optiboot flashes its LED, then reads two bytes and lets its watchdog
    // restart the chip, which takes the reset time-out again. The Uno's goal leaves the
    // firmware one probe spacing (60 ms) to be met and the rest for the line's timing.
    const struct {
        const char* name;
        QStringList arguments;
        double floorMs;
        double goalMs; // 0: no slower than before
    } boxes[] = {
        {"firmware, answering at once", {}, kFirstExchangeMs + 2 * kNextExchangeMs, 0},
        {"firmware, reset when the port opens",
         {QStringLiteral("--reset-on-open")},
         kResetMs + kFirstExchangeMs + kNextExchangeMs,
         250},
        {"optiboot, then the firmware (Uno as sold)",
         {QStringLiteral("--bootloader"), QStringLiteral(TESSARO_OPTIBOOT_HEX)},
         kResetMs + kLedFlashesMs + kWatchdogMs + kResetMs + kFirstExchangeMs + kNextExchangeMs,
         650},
    };
    std::printf("The connect from the open to the identified box, median of %d "
                "(tessaro-virtual-box, paced to real time):\n",
                runs);
    bool allIdentified = true;
    bool goalsMet = true;
    bool goalsMetOnChip = true;
    for (const auto& b : boxes) {
        VirtualBox box(b.arguments);
        QString error;
        if (!box.start(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s:\n", b.name);
        const Figures now = measure(box, runs, true);
        const Figures before = measure(box, runs, false);
        print("connect", now);
        print("before", before);
        const bool noSlower = b.goalMs <= 0;
        std::printf("  floor    %7.1f ms (the board's own timing)   goal: under %.0f ms\n",
                    b.floorMs, noSlower ? median(before.ms) : b.goalMs);
        allIdentified = allIdentified && now.identified == runs;
        // "No slower than before" allows 2 ms of the line's jitter.
        goalsMet = goalsMet && median(now.ms) < (noSlower ? median(before.ms) + 2 : b.goalMs);
        goalsMetOnChip = goalsMetOnChip &&
                         median(now.chipMs) < (noSlower ? median(before.chipMs) + 2 : b.goalMs);
    }
    std::printf("goals %s on the wall clock, %s on the chip's clock\n", goalsMet ? "met" : "missed",
                goalsMetOnChip ? "met" : "missed");
    return allIdentified && goalsMet ? 0 : 1;
}
