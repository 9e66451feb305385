// The command protocol with the box, identification, the four channel operations with their
// source order (serial box, I2C chips, simulation) and the recorded last values.
#include "clock.h"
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

void DropConnectionOnError(int value) {
    if (value < 0) {
        serialState().connected = false;
        CloseSerialPort();
    }
}

std::string IdentifyDevice() {
    std::string result = "Simulation";
    if (!IsConnected()) return result;
    if (ReadDigitalInputs() < 0) return result;
    result = "Arduino oder PiPico 2040 mit Quintor-Script";
    SendByte(13);
    int r = ReceiveByte();
    if (r == 3) return result;
    if (r == 2) result = "DigiSpark mit Quintor-Script";
    SendByte(1);
    r = ReceiveByte();
    if (r < 10) return result;
    if (r == 10) {
        commandCodes().ain1 = 48;
        commandCodes().ain2 = 49;
        return "SIOS-Interface";
    }
    if (r == 20) return "C-Control";
    if (r >= 200 && r <= 209) {
        commandCodes().ain1 = 60;
        commandCodes().ain2 = 58;
        return "Quintor";
    }
    return result;
}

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
        FlushSerialInput();
        SendByte(commandCodes().din);
        r = ReceiveByte();
        serialState().connected = r >= 0;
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
        SendByte(commandCodes().dout);
        SendByte(value);
    }
    detail::I2cWriteDigitalOutputs(value);
}

void WriteAnalogOutput(std::uint8_t value) {
    last().analogOutput = value;
    if (IsConnected()) {
        SendByte(commandCodes().aout);
        SendByte(value);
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
