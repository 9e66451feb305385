// Times 200 ReadAnalogInput round trips against tessaro-virtual-box (the interface firmware on
// a simulated ATmega328P, paced to real time) and prints median and 95th percentile next to
// the protocol's floor: the program's 5 ms pause, the box's 5 ms pause and two bytes at 9600.
#include "interfacebox.h"
#include "virtual_box.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // At least 10 reads, 200 when no argument is given.
    const int reads = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    VirtualBox box;
    QString error;
    if (!box.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    box.command(QStringLiteral("a 2.5"));
    // One digital read as a first exchange confirms the box answers before any timing starts.
    if (interfacebox::OpenSerialPortFromSettings(box.port().toStdString()) <= 0 ||
        interfacebox::ReadDigitalInputs() < 0) {
        std::fprintf(stderr, "the virtual box did not answer on %s\n", qPrintable(box.port()));
        return 1;
    }
    std::vector<double> ms;
    int failures = 0;
    for (int i = 0; i < reads; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const interfacebox::RawValue v = interfacebox::ReadAnalogInput(1);
        const auto t1 = std::chrono::steady_clock::now();
        // A failed read is not timed. The port is reopened and probed again so the next read
        // starts on a working line.
        if (v < 0) {
            ++failures;
            interfacebox::OpenSerialPortFromSettings(box.port().toStdString());
            interfacebox::ReadDigitalInputs();
            continue;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    interfacebox::CloseSerialPort();
    if (ms.empty()) return 1;
    std::sort(ms.begin(), ms.end());
    // Takes the value at index floor(q × n), capped at the last one. With 200 reads, q = 0.5 gives
    // index 100 and q = 0.95 gives index 190.
    auto at = [&](double q) {
        return ms[std::min(ms.size() - 1,
                           static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
    };
    const double byteMs = 10.0 / 9600.0 * 1000.0;
    // Ten bits per byte at 9600 baud is 1.04 ms, so the floor is 5 + 5 + 2.08 = 12.08 ms.
    const double floorMs = 5.0 + 5.0 + 2 * byteMs;
    std::printf("ReadAnalogInput round trip, %zu reads against tessaro-virtual-box:\n", ms.size());
    std::printf("  median %.2f ms, p95 %.2f ms, min %.2f ms, max %.2f ms, failures %d\n", at(0.5),
                at(0.95), ms.front(), ms.back(), failures);
    std::printf(
        "  protocol floor, pauses and bytes added up: %.2f ms (5 ms program pause + 5 ms box pause"
        " + 2 bytes at 9600 baud, 2 x %.2f ms)\n",
        floorMs, byteMs);
    std::printf("  the program's pause runs while the command byte travels and the box waits, so"
                " the line's own minimum is %.2f ms (box pause + 2 bytes); the box's 10 ms loop"
                " wait adds 0..10 ms\n",
                5.0 + 2 * byteMs);
    // The exit status is nonzero when any read failed, even if timings were printed.
    return failures == 0 ? 0 : 1;
}
