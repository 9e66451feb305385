// Values and conditions from arbitrary texts and interpreter states: every evaluation the
// program lines can reach, with the promises each one makes.
#include "clock.h"
#include "expressions.h"
#include "fuzz_check.h"

#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::uint32_t now = in.ConsumeIntegral<std::uint32_t>();
    interfacebox::SetMillisecondClock([now] { return now; });
    Evaluator ev;
    const bool ctrl = in.ConsumeBool();
    ev.ctrlHeld = [ctrl] { return ctrl; };
    ev.Zahl = in.ConsumeIntegralInRange(0, 255);
    ev.ClockRunning = in.ConsumeBool();
    ev.ClockStartMs = in.ConsumeIntegral<std::uint32_t>();
    ev.ClockSeconds = in.ConsumeIntegral<std::uint32_t>() / 1000.0; // as "Uhr Stop" measures
    ev.LoopDepth = in.ConsumeIntegralInRange(-1, kNestingLevels - 1);
    for (int level = 0; level <= ev.LoopDepth && level < 4; ++level)
        ev.PassCount[static_cast<std::size_t>(level)] = in.ConsumeIntegral<int>();

    while (in.remaining_bytes() > 0) {
        const int what = in.ConsumeIntegralInRange(0, 7);
        const std::string text = in.ConsumeRandomLengthString(300);
        const std::string upper = UpperAscii(text);
        switch (what) {
        case 0:
            ev.EvaluateTerm(upper);
            break;
        case 1: {
            const int base = in.ConsumeIntegralInRange(0, 255);
            const int pattern = TryBitPattern(base, upper);
            FUZZ_CHECK(pattern >= -1 && pattern <= 255);
            ev.OperandValue(base, upper);
            break;
        }
        case 2:
            ev.ApplyZahlCommand(NormaliseLine(text));
            FUZZ_CHECK(ev.Zahl >= 0 && ev.Zahl <= 255);
            break;
        case 3:
            ev.EvaluateCondition(upper);
            break;
        case 4:
            for (const std::string& word : SplitConditionWords(upper))
                FUZZ_CHECK(word.find(' ') == std::string::npos);
            break;
        case 5:
            FUZZ_CHECK(NormaliseLine(NormaliseLine(text)) == NormaliseLine(text));
            break;
        case 6:
            if (const auto n = ParseWholeNumber(text))
                FUZZ_CHECK(ParseWholeNumber(std::to_string(*n)) == n);
            break;
        case 7: {
            ParseDecimal(text);
            // What "Schreibe Zeit" writes is a number a "Zeit" condition reads back.
            const double seconds = ev.ClockNow();
            const auto back = ParseDecimal(FormatSeconds(seconds));
            FUZZ_CHECK(back && std::fabs(*back - seconds) <= 1e-9 * std::max(1.0, seconds));
            break;
        }
        }
    }
    interfacebox::SetMillisecondClock({});
    return 0;
}
