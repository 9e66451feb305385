// A simulated Arduino Uno: an ATmega328P at 16 MHz in Debian's libsimavr, with the Uno's
// pins as the interface box uses them and its serial line as a wire that carries one byte
// per byte time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace virtualbox {

enum class PinLevel { Low, High, Open };

class Board {
public:
    static constexpr std::uint32_t kFrequency = 16000000;
    static constexpr std::uint32_t kFlashSize = 32768;

    Board();
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The fuse and lock settings that shape a bootloader's life: where the boot section starts
    // (BOOTSZ: 0x7E00 for the Uno's 512 bytes, 0x7800 for the 2 KB of a Nano or an older Uno),
    // and whether a reset starts the chip there (BOOTRST) instead of at address 0. As the
    // Arduino boards ship, the lock bits keep the boot section from being written (SPM may
    // not write into it), and SPM works only when executed from the boot section.
    struct Fuses {
        std::uint32_t bootStart = 0x7E00;
        bool resetIntoBootSection = false;
    };
    // The size in bytes of a boot section that starts at `start` (a byte address), as one of
    // the four BOOTSZ settings allows; 0 where no setting puts a boot section start.
    static std::uint32_t BootSectionSize(std::uint32_t start);

    // Creates the chip with this flash content; it starts as after power-on.
    bool start(const std::vector<std::uint8_t>& flash, const Fuses& fuses, std::string& error);

    // A reset through the reset pin: the chip restarts (in the boot section when BOOTRST is
    // programmed) with EXTRF set in MCUSR, which is what makes optiboot stay instead of
    // starting the application.
    void externalReset();
    // Power coming back (a board plugged in again): the chip restarts at resetPc with PORF set,
    // so a bootloader starts the application at once.
    void powerOnReset();

    // Runs the chip until the given simulated cycle (counted from start, across resets).
    void runUntil(std::uint64_t cycle);
    std::uint64_t cycles() const;

    // Inputs: A (channel 0, pin A0) and B (channel 1, pin A1) in volts; digital inputs 1..8
    // (index 0..7) on D2..D9. An open pin reads its pull-up.
    void setAnalogInput(int channel, double volts);
    void setInputPin(int index, PinLevel level);

    // Outputs: bit i = output i+1 (D10..D13, A2..A5); the duty of D10 in 255ths (a plain
    // level reads 0 or 255).
    std::uint8_t outputs() const;
    int pwm() const;
    // The level an Uno pin (D0..D13, A0..A5) drives or reads: the output latch for a pin set
    // as output, the input level otherwise; -1 for an unknown name.
    int pinLevel(const std::string& unoName) const;

    // The serial line. Bytes from the terminal go on the wire one byte time apart at the
    // chip's own baud rate; the chip's receive buffer holds two bytes plus the shift register
    // as on the real part, so bytes that come too fast are lost. hostBaud is the speed the
    // terminal was set to (0 = unknown): on a mismatch of more than 4.5 % each byte arrives
    // garbled, in both directions, as on a board.
    void setHostBaud(int baud);
    void hostSend(const std::uint8_t* data, std::size_t count);
    void dropPendingHostBytes();
    std::vector<std::uint8_t> takeBytesForHost();

    bool crashed() const;
    int resetCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace virtualbox
