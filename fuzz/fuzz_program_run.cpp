// A program file from arbitrary bytes: the reader, the save format's round trip, and a
// bounded run of the interpreter on the simulated inputs, every wait skipped.
#include "clock.h"
#include "fake_program_host.h"
#include "fuzz_check.h"
#include "interpreter.h"
#include "program_file.h"

#include <cstdint>

namespace {
// Steps per input: enough for loops and branches, bounded so an endless program ends.
constexpr int kMaxSteps = 3000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto lines = ParseProgramFile(contents);
    if (!lines) return 0;
    FUZZ_CHECK(ParseProgramFile(FormatProgramFile(*lines)) == lines);

    std::uint32_t now = 10000;
    interfacebox::SetMillisecondClock([&now] { return now; });
    ProgramText text;
    text.lines = *lines;
    QuietProgramHost host;
    Interpreter interpreter(text, host);
    // No tone tool: the toolkit beep stands in, no process is started.
    interpreter.toneCommand.tool = QStringLiteral("/no/such/tone-tool");
    interpreter.BeginRun();
    for (int step = 0; step < kMaxSteps; ++step) {
        host.ctrl = (step / 7) % 2 == 1; // "Bis Tastendruck" ends now and then
        const bool goesOn = interpreter.ExecuteStep();
        FUZZ_CHECK(interpreter.evaluator.Zahl >= 0 && interpreter.evaluator.Zahl <= 255);
        FUZZ_CHECK(interpreter.evaluator.LoopDepth >= -1 &&
                   interpreter.evaluator.LoopDepth < kNestingLevels);
        FUZZ_CHECK(text.ProgramCounter >= 0);
        if (!goesOn) break;
        interpreter.WaitMs = 0;
        now += 37;
    }
    interfacebox::SetMillisecondClock({});
    return 0;
}
