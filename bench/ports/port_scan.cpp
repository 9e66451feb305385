// The port timer's scan, as it runs every second on the main thread: the time of one
// ScanSerialPorts on this machine (median of 200), with and without the look into the
// process table that finds login terminals, and how many processes that look reads.
#include "ports.h"
#include "system_processes.h"
#include "system_roots.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
double medianScanMs(int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        interfacebox::ScanSerialPorts();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main() {
    const interfacebox::SerialPortScan scan = interfacebox::ScanSerialPorts();
    std::printf("Port scan on this machine: %zu ports listed, %zu left out\n", scan.ports.size(),
                scan.skipped.size());
    std::printf("  with the process table (the program's scan): %.2f ms\n", medianScanMs(200));
    QTemporaryDir noProcesses;
    interfacebox::SystemRoots roots;
    roots.proc = noProcesses.path().toStdString();
    interfacebox::SetSystemRoots(roots);
    std::printf("  without it (sysfs and the UART test alone):   %.2f ms\n", medianScanMs(200));
    interfacebox::SetSystemRoots({});
    const auto t0 = std::chrono::steady_clock::now();
    const std::size_t terminals = interfacebox::ControllingTerminals().size();
    std::printf(
        "  the look into the process table alone: %.2f ms (%zu controlling terminals)\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
        terminals);
    return 0;
}
