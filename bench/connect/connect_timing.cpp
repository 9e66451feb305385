// Times ConnectBox, from the open to the identified box, against tessaro-virtual-box in three
// forms: firmware answering at once, firmware behind a reset on every open, and the Uno as
// sold (optiboot first, then the firmware, reset on every open). Median of 5 each, next to
// the connect as it was before the retries (one probe, then the identification).
#include "interfacebox.h"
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
    int identified = 0;
};

double elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// The connect without retries: open, one probe, identification.
bool singleProbeConnect(const std::string& port) {
    if (OpenSerialPortFromSettings(port) <= 0) return false;
    FlushSerialInput();
    ReadDigitalInputs();
    const bool answered = IsConnected() && !IdentifyDevice().empty() && IsConnected();
    CloseSerialPort();
    return answered;
}

Figures measure(VirtualBox& box, int runs, bool withRetries) {
    const std::string port = box.port().toStdString();
    Figures f;
    for (int i = 0; i < runs; ++i) {
        box.discardLines();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok =
            withRetries ? ConnectBox(port, serialSettings()).answered : singleProbeConnect(port);
        f.ms.push_back(elapsedMs(t0));
        f.identified += ok;
        CloseSerialPort();
        // A board resets when its port is opened after it was closed: let the box see the
        // close, or the next open would find the board still running.
        box.waitForLine(QRegularExpression(QStringLiteral("^terminal closed$")), 5000);
    }
    std::sort(f.ms.begin(), f.ms.end());
    return f;
}

void print(const char* label, const Figures& f) {
    std::printf("  %-10s median %7.1f ms  (min %7.1f, max %7.1f)  identified %d of %zu\n", label,
                f.ms[f.ms.size() / 2], f.ms.front(), f.ms.back(), f.identified, f.ms.size());
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const struct {
        const char* name;
        QStringList arguments;
    } boxes[] = {
        {"firmware, answering at once", {}},
        {"firmware, reset when the port opens", {QStringLiteral("--reset-on-open")}},
        {"optiboot, then the firmware (Uno as sold)",
         {QStringLiteral("--bootloader"), QStringLiteral(TESSARO_OPTIBOOT_HEX)}},
    };
    std::printf("ConnectBox from the open to the identified box, median of %d "
                "(tessaro-virtual-box, paced to real time):\n",
                runs);
    bool allIdentified = true;
    for (const auto& b : boxes) {
        VirtualBox box(b.arguments);
        QString error;
        if (!box.start(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s:\n", b.name);
        const Figures now = measure(box, runs, true);
        print("connect", now);
        print("one probe", measure(box, runs, false));
        allIdentified = allIdentified && now.identified == runs;
    }
    std::printf("goal: the Uno as sold identified in under 1000 ms; a box answering at once no "
                "slower than with one probe\n");
    return allIdentified ? 0 : 1;
}
