// The command protocol with the box, identification, the four channel operations with their
// source order (serial box, I2C chips, simulation) and the recorded last values.
#include "box_protocol.h"
#include "clock.h"
#include "device_state.h"
#include "i2c_bus.h"
#include "i2c_stage.h"
#include "interfacebox.h"
#include "serial_state.h"
#include "simulation.h"

namespace interfacebox {
namespace {
struct LastValues {
    std::uint8_t digitalOutputs = 0;
    std::uint8_t digitalInputs = 0;
    std::uint8_t analogOutput = 0;
};
LastValues& last() {
    static LastValues values;
    return values;
}
std::uint32_t stopwatchStart = 0;
} // namespace

CommandCodes& commandCodes() {
    static CommandCodes codes;
    return codes;
}

namespace detail {
void ResetProtocol() {
    last() = {};
    commandCodes() = {};
    StopwatchReset();
}
} // namespace detail

void DropConnectionOnError(int value) {
    if (value < 0) {
        serialState().connected = false;
        CloseSerialPort();
    }
}

namespace {
// Box kinds by their identification replies. A reply to the first request that ends the
// identification, and the replies to the second request, which some kinds follow with
// their own analog command codes.
struct BoxKind {
    int firstReply;
    int lastReply;
    const char* name;
    std::uint8_t ain1 = 0; // 0: the codes stay as they are
    std::uint8_t ain2 = 0;
};

constexpr const char* kFirmwareBox = "Arduino oder PiPico 2040 mit Quintor-Script";

constexpr BoxKind kFirstRequestKinds[] = {
    {BOX_ID_FIRMWARE, BOX_ID_FIRMWARE, kFirmwareBox},
    {BOX_ID_DIGISPARK, BOX_ID_DIGISPARK, "DigiSpark mit Quintor-Script"},
};

constexpr BoxKind kSecondRequestKinds[] = {
    {BOX_ID2_SIOS, BOX_ID2_SIOS, "SIOS-Interface", BOX_CMD_AIN_A_SIOS, BOX_CMD_AIN_B_SIOS},
    {BOX_ID2_CCONTROL, BOX_ID2_CCONTROL, "C-Control"},
    {BOX_ID2_QUINTOR_FIRST, BOX_ID2_QUINTOR_LAST, "Quintor", BOX_CMD_AIN_A, BOX_CMD_AIN_B},
};

template <std::size_t N> const BoxKind* findKind(const BoxKind (&kinds)[N], int reply) {
    for (const BoxKind& kind : kinds)
        if (reply >= kind.firstReply && reply <= kind.lastReply) return &kind;
    return nullptr;
}
} // namespace

namespace detail {
bool FirstIdentificationReply(int reply, std::string& kind) {
    const BoxKind* first = findKind(kFirstRequestKinds, reply);
    // Only the firmware's own answer ends it; a DigiSpark and boxes that do not answer the
    // first request are asked the second one.
    kind = first ? first->name : kFirmwareBox;
    return first && first->firstReply == BOX_ID_FIRMWARE;
}

void SecondIdentificationReply(int reply, std::string& kind) {
    const BoxKind* second = findKind(kSecondRequestKinds, reply);
    if (!second) return;
    if (second->ain1 != 0) {
        commandCodes().ain1 = second->ain1;
        commandCodes().ain2 = second->ain2;
    }
    kind = second->name;
}

void RecordDigitalInputs(int reply) {
    if (reply >= 0) last().digitalInputs = static_cast<std::uint8_t>(reply & 0xFF);
}
} // namespace detail

std::string IdentifyDevice() {
    if (!IsConnected() || ReadDigitalInputs() < 0) return "Simulation";
    SendByte(BOX_CMD_ID);
    std::string kind;
    if (detail::FirstIdentificationReply(ReceiveByte(), kind)) return kind;
    // A missing reply to the second request drops nothing.
    SendByte(BOX_CMD_ID2);
    detail::SecondIdentificationReply(ReceiveByte(), kind);
    return kind;
}

namespace detail {
int ProbeDigitalInputs(int timeoutMs) {
    FlushSerialInput();
    SendByte(commandCodes().din);
    const int r = ReceiveByteWithin(timeoutMs);
    serialState().connected = r >= 0;
    RecordDigitalInputs(r);
    return r;
}
} // namespace detail

RawValue ReadAnalogInput(int channel) {
    if (IsConnected()) {
        SendByte(channel == 1 ? commandCodes().ain1 : commandCodes().ain2);
        const int r = ReceiveByte();
        DropConnectionOnError(r);
        return r;
    }
    RawValue value = 0;
    if (detail::I2cReadAnalog(channel, value)) return value;
    return SimulatedValue(channel, MillisecondTick());
}

RawValue ReadDigitalInputs() {
    RawValue r = 0;
    if (serialState().linkHandle > 0) {
        r = detail::ProbeDigitalInputs(detail::kReplyTimeoutMs);
        DropConnectionOnError(r);
    } else if (!detail::I2cReadDigitalInputs(r)) {
        r = ReadAnalogInput(1);
    }
    if (r >= 0) last().digitalInputs = static_cast<std::uint8_t>(r & 0xFF);
    return r;
}

void WriteDigitalOutputs(std::uint8_t value) {
    last().digitalOutputs = value;
    if (IsConnected()) {
        const std::uint8_t command[] = {commandCodes().dout, value};
        detail::SendBytes(command, 2);
    }
    detail::I2cWriteDigitalOutputs(value);
}

void WriteAnalogOutput(std::uint8_t value) {
    last().analogOutput = value;
    if (IsConnected()) {
        const std::uint8_t command[] = {commandCodes().aout, value};
        detail::SendBytes(command, 2);
    }
    detail::I2cWriteAnalogOutput(value);
}

std::uint8_t LastDigitalOutputs() {
    return last().digitalOutputs;
}
std::uint8_t LastDigitalInputs() {
    return last().digitalInputs;
}
std::uint8_t LastAnalogOutput() {
    return last().analogOutput;
}

void StopwatchReset() {
    stopwatchStart = MillisecondTick();
}
std::int32_t StopwatchElapsed() {
    return static_cast<std::int32_t>(MillisecondTick() - stopwatchStart);
}

void ShutdownHardware() {
    LcdOff();
    I2CCloseBus();
    CloseSerialPort();
}

} // namespace interfacebox
