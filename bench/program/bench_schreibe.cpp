// Time of one "Schreibe" step on a line of 1, 2 and 10 MB (or the sizes given in MB on the
// command line) full of "Eingang N" words, each replaced by the input's bit. Linear work shows
// as a constant time per megabyte.
#include "clock.h"
#include "fake_program_host.h"
#include "interpreter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
double stepSeconds(std::size_t megabytes, std::size_t* written) {
    std::string line = " Schreibe ";
    const std::string words = "Eingang 0 und Eingang 5 und Eingang 7 ";
    while (line.size() < megabytes * 1000 * 1000)
        line += words;
    ProgramText text;
    text.lines = {"PROGRAMM", line, "ENDE."};
    QuietProgramHost host;
    Interpreter interpreter(text, host);
    interpreter.ExecuteStep(); // "PROGRAMM"
    const auto t0 = std::chrono::steady_clock::now();
    interpreter.ExecuteStep();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *written = host.bytes;
    return s;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {1, 2, 10};
    // The simulated inputs at a fixed moment, so every size reads the same bits.
    interfacebox::SetMillisecondClock([] { return 10000u; });
    std::printf("%-10s %12s %14s %14s\n", "line", "step (s)", "s per MB", "output bytes");
    for (std::size_t mb : sizes) {
        std::size_t written = 0;
        const double s = stepSeconds(mb, &written);
        std::printf("%7zu MB %12.3f %14.3f %14zu\n", mb, s, s / static_cast<double>(mb), written);
    }
    return 0;
}
