// The device layer against a box that answers anything: the connect sequence and the
// identification, then readings and writes, with arbitrary reply bytes on a pseudo-terminal.
#include "clock.h"
#include "fuzz_check.h"
#include "interfacebox.h"
#include "reply_peer.h"

#include <set>

namespace ib = interfacebox;

namespace {
void checkReading(ib::RawValue value) {
    FUZZ_CHECK(value >= -1 && value <= 255);
    // A missing reply drops the connection and closes the port.
    if (value < 0) FUZZ_CHECK(!ib::IsConnected() && ib::SerialHandle() == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::set<std::string> kinds = {"Simulation",
                                                "Arduino oder PiPico 2040 mit Quintor-Script",
                                                "DigiSpark mit Quintor-Script",
                                                "SIOS-Interface",
                                                "C-Control",
                                                "Quintor"};
    ib::TimeSeam seam = fuzzing::ShortWaits();
    seam.clock = [] { return 20000u; };
    ib::SetTimeSeam(seam);
    fuzzing::ReplyPeer box(data, size, std::nullopt);
    if (!box.start()) return 0;
    ib::commandCodes() = {};

    // As the connect button does it.
    FUZZ_CHECK(ib::OpenSerialPortFromSettings(box.portName()) > 0);
    ib::FlushSerialInput();
    checkReading(ib::ReadDigitalInputs());
    if (ib::IsConnected()) {
        const std::string kind = ib::IdentifyDevice();
        FUZZ_CHECK(kinds.count(kind) == 1);
        const auto& codes = ib::commandCodes();
        FUZZ_CHECK((codes.ain1 == 60 && codes.ain2 == 58) ||
                   (codes.ain1 == 48 && codes.ain2 == 49));
        if (kind == "SIOS-Interface") FUZZ_CHECK(codes.ain1 == 48);
    } else {
        ib::CloseSerialPort();
    }

    // The overview poll and the writes of a running program, a few times over.
    for (int round = 0; round < 3; ++round) {
        const bool serial = ib::IsConnected();
        const ib::RawValue a = ib::ReadAnalogInput(1);
        const ib::RawValue b = ib::ReadAnalogInput(2);
        if (serial) {
            checkReading(a);
        } else {
            FUZZ_CHECK(a >= 0 && b >= 0); // the simulation never fails
        }
        checkReading(b);
        const ib::RawValue inputs = ib::ReadDigitalInputs();
        checkReading(inputs);
        if (inputs >= 0) FUZZ_CHECK(ib::LastDigitalInputs() == (inputs & 0xFF));
        const auto outputs = static_cast<std::uint8_t>(round * 85 + 3);
        ib::WriteDigitalOutputs(outputs);
        ib::WriteAnalogOutput(static_cast<std::uint8_t>(~outputs));
        FUZZ_CHECK(ib::LastDigitalOutputs() == outputs &&
                   ib::LastAnalogOutput() == static_cast<std::uint8_t>(~outputs));
    }
    ib::CloseSerialPort();
    FUZZ_CHECK(ib::SerialHandle() == 0 && !ib::IsConnected());
    ib::SetTimeSeam({});
    return 0;
}
