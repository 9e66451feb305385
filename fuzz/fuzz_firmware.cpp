// The firmware's own command handling, compiled for the host against a model of the chip's
// registers, fed byte streams as the program sends them at 9600 baud: every command gets the
// reply the protocol gives it (none for unknown bytes and for the write commands), a write
// command takes the data byte that follows at once and gives up on one that does not come,
// and the output pins and the pulse-width output end as the last writes set them.
#include "fuzz_check.h"

#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#define main firmwareMain
#include "interface_firmware.c"
#undef main

namespace avrhost {
Chip& chip() {
    static Chip c;
    return c;
}
} // namespace avrhost

namespace {
struct Arrival {
    double atUs;
    std::uint8_t byte;
};
std::vector<Arrival> arrivals;
std::size_t nextArrival = 0;
double nowUs = 0;

constexpr double kByteUs = 1042; // ten bits at 9600 baud
} // namespace

// The chip's time passes; bytes that arrive meanwhile go through the receive interrupt.
void firmwareDelayUs(double us) {
    const double end = nowUs + us;
    while (nextArrival < arrivals.size() && arrivals[nextArrival].atUs <= end) {
        nowUs = std::max(nowUs, arrivals[nextArrival].atUs);
        avrhost::chip().udr0.received = arrivals[nextArrival].byte;
        firmwareReceiveInterrupt();
        ++nextArrival;
    }
    nowUs = end;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    avrhost::Chip& chip = avrhost::chip();
    chip = avrhost::Chip{};
    rxHead = 0;
    rxTail = 0;
    arrivals.clear();
    nextArrival = 0;
    nowUs = 0;
    chip.analog[0] = in.ConsumeIntegralInRange<std::uint16_t>(0, 1023);
    chip.analog[1] = in.ConsumeIntegralInRange<std::uint16_t>(0, 1023);
    const auto pins = in.ConsumeIntegral<std::uint8_t>(); // input i+1 on bit i
    chip.pind = static_cast<std::uint8_t>((pins & 0x3F) << 2);
    chip.pinb = static_cast<std::uint8_t>(pins >> 6);
    pinsInit();
    timersInit();
    serialInit();

    // The program's side: a command, the data byte of a write at once, late or never, and
    // the next command once the box is idle again. What the protocol makes of it:
    std::vector<std::uint8_t> replies;
    int outputs = 0; // the levels of outputs 1..8 after the last write
    bool pwmOn = false;
    int pwm = 0;
    double at = 0;
    const int commands = in.ConsumeIntegralInRange(0, 24);
    const std::uint8_t kCodes[] = {13, 1, 60, 58, 48, 49, 211, 81, 64, 0, 255};
    std::vector<std::uint8_t> pending; // late data bytes, taken as commands
    for (int c = 0; c < commands || !pending.empty(); ++c) {
        std::uint8_t command;
        if (!pending.empty()) {
            command = pending.back();
            pending.pop_back();
        } else {
            command =
                in.ConsumeBool() ? in.PickValueInArray(kCodes) : in.ConsumeIntegral<std::uint8_t>();
            arrivals.push_back({at, command});
        }
        double idleAfterMs = in.ConsumeIntegralInRange(40, 80);
        switch (command) {
        case BOX_CMD_ID:
            replies.push_back(BOX_ID_FIRMWARE);
            break;
        case BOX_CMD_AIN_A:
        case BOX_CMD_AIN_A_SIOS:
            replies.push_back(static_cast<std::uint8_t>(chip.analog[0] >> 2));
            break;
        case BOX_CMD_AIN_B:
        case BOX_CMD_AIN_B_SIOS:
            replies.push_back(static_cast<std::uint8_t>(chip.analog[1] >> 2));
            break;
        case BOX_CMD_DIN:
            replies.push_back(pins);
            break;
        case BOX_CMD_DOUT:
        case BOX_CMD_AOUT: {
            const auto value = in.ConsumeIntegral<std::uint8_t>();
            const int when = in.ConsumeIntegralInRange(0, 2); // at once, late, never
            if (when == 0) {
                arrivals.push_back({at + kByteUs, value});
                if (command == BOX_CMD_DOUT) {
                    outputs = value;
                    pwmOn = false;
                } else if (value == 0 || value == 255) {
                    pwmOn = false;
                    outputs = (outputs & ~1) | (value ? 1 : 0);
                } else {
                    pwmOn = true;
                    pwm = value;
                }
            } else {
                // Given up after 100 ms: a byte 150 ms later is a command of its own.
                idleAfterMs = 150;
                if (when == 1) {
                    pending.push_back(value);
                    arrivals.push_back({at + idleAfterMs * 1000, value});
                }
            }
            break;
        }
        default:
            break; // no reply
        }
        at += idleAfterMs * 1000;
    }

    // Run the chip until every byte has come and been answered.
    const double until = at + 300000;
    while (nowUs < until || nextArrival < arrivals.size() || byteWaiting())
        servePass();

    FUZZ_CHECK(chip.udr0.sent == replies);
    const int levels = ((chip.portb.value >> 2) & 0x0F) | (((chip.portc.value >> 2) & 0x0F) << 4);
    FUZZ_CHECK(levels == outputs);
    FUZZ_CHECK(((chip.tccr1a.value >> COM1B1) & 1) == (pwmOn ? 1 : 0));
    if (pwmOn) FUZZ_CHECK(chip.ocr1b.value == pwm);
    return 0;
}
