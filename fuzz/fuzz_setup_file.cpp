// Set-up files from arbitrary bytes: reading never fails in any other way than with a reason,
// and whatever it accepts is a usable set-up that writes and reads back unchanged.
#include "fuzz_check.h"
#include "measuring_setup.h"

#include <QByteArray>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(kSetupFileLimit)) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<MeasuringSetup> setup = ParseSetup(bytes, &error);
    FUZZ_CHECK(setup.has_value() == error.isEmpty());
    if (!setup) return 0;
    for (int input : {1, 2}) {
        const Calibration& c = setup->calibrations.of(input);
        if (c.enabled) FUZZ_CHECK(!CalibrationProblem(c));
    }
    FUZZ_CHECK(setup->yt.duration >= 0 && setup->yt.duration < kDurationCount);
    FUZZ_CHECK(setup->yt.channel >= 0 && setup->yt.channel < kYtChannelCount);
    FUZZ_CHECK(setup->xy.rate >= 0 && setup->xy.rate < kXyRateCount);
    FUZZ_CHECK(!TriggerProblem(setup->yt.trigger, 51.0) &&
               !TriggerProblem(setup->bit.trigger, 51.0));
    FUZZ_CHECK(setup->instruction.size() <= kInstructionLimit);
    const std::optional<MeasuringSetup> again = ParseSetup(FormatSetup(*setup));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *setup);
    return 0;
}
