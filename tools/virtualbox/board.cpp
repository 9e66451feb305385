// The simulated Uno on Debian's libsimavr 1.6, with the fixes that make it behave like the
// board: voltages for the ADC, no sleeping UART polls, bytes one byte time apart with the
// chip's real receive buffer depth, input pins restored after each reset, the external-reset
// flag, the reset time-out of the Uno's fuses, and a watchdog that follows a change of its
// prescaler alone.
#include "board.h"

#include <avr_adc.h>
#include <avr_flash.h>
#include <avr_ioport.h>
#include <avr_uart.h>
#include <avr_watchdog.h>
#include <sim_avr.h>
#include <sim_cycle_timers.h>
#include <sim_io.h>
#include <sim_irq.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

namespace virtualbox {
namespace {
// Data-space addresses and bits of the ATmega328P.
constexpr std::uint16_t kPinB = 0x23, kDdrB = 0x24, kPortB = 0x25, kPinD = 0x29;
constexpr std::uint16_t kDdrC = 0x27, kPortC = 0x28;
constexpr std::uint16_t kDdrD = 0x2A, kPortD = 0x2B;
constexpr std::uint16_t kMcusr = 0x54, kWdtcsr = 0x60, kSpmcsr = 0x57;
constexpr std::uint16_t kTccr1A = 0x80, kTccr1B = 0x81, kOcr1BL = 0x8A;
constexpr std::uint16_t kUcsr0A = 0xC0, kUbrr0L = 0xC4, kUbrr0H = 0xC5;
constexpr std::uint8_t kPorf = 1 << 0, kExtrf = 1 << 1;
constexpr std::uint8_t kWde = 1 << 3, kWdie = 1 << 6;
constexpr std::uint8_t kU2x = 1 << 1;
constexpr std::uint8_t kSpmen = 1 << 0, kPgers = 1 << 1, kPgwrt = 1 << 2;
constexpr std::uint8_t kCom1B1 = 1 << 5;
// The Uno's fuses (crystal oscillator, slowly rising power) hold the chip in reset for
// 16K CK + 14 CK + 65 ms after every reset; bytes that arrive meanwhile are lost.
constexpr std::uint64_t kResetTimeOut = 16384 + 14 + 65 * (Board::kFrequency / 1000);

struct InputPin {
    char port;
    int bit;
};
constexpr InputPin kInputs[8] = {{'D', 2}, {'D', 3}, {'D', 4}, {'D', 5},
                                 {'D', 6}, {'D', 7}, {'B', 0}, {'B', 1}};

void quietLogger(avr_t* avr, const int level, const char* format, va_list args) {
    if (level > LOG_ERROR || (avr && level > avr->log)) return;
    std::fputs("simavr: ", stderr);
    std::vfprintf(stderr, format, args);
}

// The board paces itself; simavr's own sleeping would only put it behind the wall clock.
void noSleep(avr_t*, avr_cycle_count_t) {}

int watchdogPrescaler(std::uint8_t wdtcsr) {
    return (wdtcsr & 0x07) | ((wdtcsr >> 2) & 0x08);
}

// simavr calls the core's reset hook, without a parameter, on every reset (the watchdog's
// included); one board a process, so a static flag carries the news to the run loop.
void (*g_coreReset)(avr_t*) = nullptr;
bool g_resetSeen = false;
void resetHook(avr_t* avr) {
    g_resetSeen = true;
    if (g_coreReset) g_coreReset(avr);
}

// simavr 1.6 lets SPM work from anywhere and on any page. The chip (datasheet, "Boot Loader
// Support") runs SPM only from the boot section, and the lock bits the Arduino boards ship
// with (BLB1 mode 3) keep it from erasing or writing the boot section. A refused SPM ends at
// once, as the hardware's time-out does. One board a process, so the guard state is static.
int (*g_flashIoctl)(avr_io_t*, std::uint32_t, void*) = nullptr;
std::uint32_t g_bootStart = Board::kFlashSize;
int guardedFlashIoctl(avr_io_t* io, std::uint32_t ctl, void* param) {
    if (ctl != AVR_IOCTL_FLASH_SPM) return g_flashIoctl(io, ctl, param);
    avr_t* avr = io->avr;
    const auto z = static_cast<std::uint32_t>(avr->data[30] | (avr->data[31] << 8));
    const std::uint8_t spmcsr = avr->data[kSpmcsr];
    const bool fromBootSection = avr->pc >= g_bootStart;
    const bool writesBootSection = (spmcsr & (kPgers | kPgwrt)) && z >= g_bootStart;
    if (fromBootSection && !writesBootSection) return g_flashIoctl(io, ctl, param);
    avr->data[kSpmcsr] = static_cast<std::uint8_t>(spmcsr & ~(kSpmen | kPgers | kPgwrt));
    return 0;
}
} // namespace

struct Board::Impl {
    avr_t* avr = nullptr;
    std::uint64_t base = 0;      // cycles that passed while the chip stood still (crash, reset)
    std::uint64_t heldUntil = 0; // end of the reset time-out
    avr_irq_t* uartIn = nullptr;
    avr_irq_t* uartOut = nullptr;
    avr_irq_t* adc[2] = {nullptr, nullptr};
    avr_irq_t* pinIrq[8] = {};
    avr_uart_t* uart = nullptr;
    avr_watchdog_t* watchdog = nullptr;
    avr_io_write_t watchdogWrite = nullptr;
    void* watchdogParam = nullptr;

    double volts[2] = {0.0, 0.0};
    PinLevel pins[8] = {PinLevel::Open, PinLevel::Open, PinLevel::Open, PinLevel::Open,
                        PinLevel::Open, PinLevel::Open, PinLevel::Open, PinLevel::Open};

    std::deque<std::uint8_t> wire; // terminal bytes not yet on the wire
    bool wireArmed = false;
    std::uint64_t wireFree = 0; // first cycle at which the next byte may start
    struct TxByte {
        std::uint8_t value;
        std::uint64_t due;
    };
    std::deque<TxByte> tx;
    int hostBaud = 0;
    int resets = 0;

    std::uint64_t total() const { return base + avr->cycle; }

    std::uint32_t cyclesPerBit() const {
        const auto ubrr =
            static_cast<std::uint32_t>(avr->data[kUbrr0L] | ((avr->data[kUbrr0H] & 0x0F) << 8));
        return (ubrr + 1) * ((avr->data[kUcsr0A] & kU2x) ? 8 : 16);
    }
    std::uint64_t byteCycles() const { return 10ull * cyclesPerBit(); } // start, 8 data, stop

    bool garbled() const {
        if (hostBaud <= 0) return false;
        const double chip = static_cast<double>(Board::kFrequency) / cyclesPerBit();
        return std::fabs(chip - hostBaud) > 0.045 * hostBaud;
    }

    // simavr times its receive and transmit flags with 11 bits a byte (it always counts a
    // parity bit); 8N1 has 10, and a wire fed at 10 would fill its buffer.
    void syncByteTime() { uart->cycles_per_byte = byteCycles(); }

    void inject(std::uint8_t value) {
        syncByteTime();
        // The chip holds two received bytes plus one in its shift register; the next start
        // bit overwrites the shift register. simavr's buffer holds 64, so cut it back here.
        uart_fifo_t& fifo = uart->input;
        const unsigned mask = uart_fifo_fifo_size - 1;
        const unsigned held = (fifo.write - fifo.read) & mask;
        if (held >= 3) fifo.write = (fifo.write - 1) & mask;
        avr_raise_irq(uartIn, garbled() ? 0x00 : value);
    }

    static avr_cycle_count_t wireTick(avr_t*, avr_cycle_count_t when, void* param) {
        auto* self = static_cast<Impl*>(param);
        if (self->wire.empty()) {
            self->wireArmed = false;
            return 0;
        }
        const std::uint8_t value = self->wire.front();
        self->wire.pop_front();
        self->inject(value);
        const std::uint64_t step = self->byteCycles();
        self->wireFree = self->total() + step;
        if (self->wire.empty()) {
            self->wireArmed = false;
            return 0;
        }
        return when + step;
    }

    void armWire() {
        if (wireArmed || wire.empty()) return;
        const std::uint64_t now = total();
        const std::uint64_t delay = wireFree > now ? wireFree - now : 1;
        avr_cycle_timer_register(avr, delay, wireTick, this);
        wireArmed = true;
    }

    static void uartOutput(avr_irq_t*, std::uint32_t value, void* param) {
        auto* self = static_cast<Impl*>(param);
        const std::uint8_t byte = self->garbled() ? 0x00 : static_cast<std::uint8_t>(value);
        std::uint64_t due = self->total() + self->byteCycles();
        if (!self->tx.empty()) due = std::max(due, self->tx.back().due + self->byteCycles());
        self->tx.push_back({byte, due});
    }

    // simavr 1.6 re-arms the watchdog only when it is switched on or off, so a change of the
    // prescaler alone (optiboot's 1 s -> 16 ms before it leaves) would keep the old period.
    static void watchdogWriteHook(avr_t* avr, avr_io_addr_t addr, std::uint8_t value, void* param) {
        auto* self = static_cast<Impl*>(param);
        const std::uint8_t before = avr->data[kWdtcsr];
        self->watchdogWrite(avr, addr, value, self->watchdogParam);
        const std::uint8_t after = avr->data[kWdtcsr];
        const int prescaler = watchdogPrescaler(after);
        if (prescaler != watchdogPrescaler(before) && (after & (kWde | kWdie)) && self->watchdog) {
            self->watchdog->cycle_count =
                (static_cast<avr_cycle_count_t>(2048) << prescaler) * avr->frequency / 128000;
            avr_ioctl(avr, AVR_IOCTL_WATCHDOG_RESET, nullptr); // restarts its timer
        }
    }

    void applyPins() {
        applyExternalDrive();
        applyPinLevels();
    }

    // The driven inputs as the ports' external state, so that the port sees what drives it.
    void applyExternalDrive() {
        for (char port : {'D', 'B'}) {
            unsigned mask = 0, value = 0;
            for (int i = 0; i < 8; ++i) {
                if (kInputs[i].port != port || pins[i] == PinLevel::Open) continue;
                mask |= 1u << kInputs[i].bit;
                if (pins[i] == PinLevel::High) value |= 1u << kInputs[i].bit;
            }
            avr_ioport_external_t external{};
            // simavr's fields are bit-fields of 7 and 8 bits: the masks show the values fit.
            external.name = static_cast<unsigned char>(port) & 0x7Fu;
            external.mask = mask & 0xFFu;
            external.value = value & 0xFFu;
            avr_ioctl(avr, static_cast<std::uint32_t>(AVR_IOCTL_IOPORT_SET_EXTERNAL(port)),
                      &external);
        }
    }

    void applyPinLevels() {
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << kInputs[i].bit);
            const bool onD = kInputs[i].port == 'D';
            const std::uint16_t pin = onD ? kPinD : kPinB;
            const std::uint16_t ddr = onD ? kDdrD : kDdrB;
            const std::uint16_t port = onD ? kPortD : kPortB;
            std::uint32_t level = 0;
            if (pins[i] == PinLevel::High)
                level = 1;
            else if (pins[i] == PinLevel::Open)
                level = (avr->data[port] & bit) && !(avr->data[ddr] & bit) ? 1 : 0;
            // The level goes straight into the PIN register and the pin's IRQ state, without
            // raising the IRQ: simavr 1.6's external-interrupt unit would otherwise poll a low
            // D2 or D3 on every cycle (INT0/INT1 in their default low-level mode, enabled or
            // not) and slow the chip far below real time. The port's own updates compare with
            // this state, so a pull-up still lifts an open pin. (No pin-change interrupts
            // follow from these inputs; neither the firmware nor optiboot uses them.)
            pinIrq[i]->value = level;
            pinIrq[i]->flags &= static_cast<std::uint8_t>(~IRQ_FLAG_INIT);
            if (level)
                avr->data[pin] |= bit;
            else
                avr->data[pin] &= static_cast<std::uint8_t>(~bit);
        }
    }

    void applyAnalog() {
        for (int c = 0; c < 2; ++c)
            avr_raise_irq(adc[c], static_cast<std::uint32_t>(std::lround(volts[c] * 1000.0)));
    }

    void afterReset(bool external) {
        std::uint32_t flags = 0;
        avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
        flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_POLL_SLEEP | AVR_UART_FLAG_STDIO);
        avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
        if (external) avr->data[kMcusr] |= kExtrf;
        // The reset stops the transmitter: a byte not yet wholly on the wire never arrives.
        tx.clear();
        applyPins();
        applyAnalog();
        wireArmed = false; // the reset dropped every cycle timer
        wireFree = total();
        heldUntil = total() + kResetTimeOut;
        armWire();
    }
};

Board::Board() : d(std::make_unique<Impl>()) {}

Board::~Board() {
    if (d->avr) avr_terminate(d->avr);
}

std::uint32_t Board::BootSectionSize(std::uint32_t start) {
    // BOOTSZ = 11, 10, 01, 00: 256, 512, 1024 or 2048 words at the end of the flash.
    for (std::uint32_t size : {512u, 1024u, 2048u, 4096u})
        if (start == kFlashSize - size) return size;
    return 0;
}

bool Board::start(const std::vector<std::uint8_t>& flash, const Fuses& fuses, std::string& error) {
    avr_global_logger_set(quietLogger);
    avr_t* avr = avr_make_mcu_by_name("atmega328p");
    if (!avr) {
        error = "libsimavr knows no atmega328p";
        return false;
    }
    d->avr = avr;
    avr_init(avr);
    avr->log = LOG_ERROR;
    avr->frequency = kFrequency;
    avr->vcc = avr->avcc = avr->aref = 5000; // millivolts; without them the ADC reads nonsense
    avr->sleep = noSleep;
    std::memset(avr->flash, 0xFF, avr->flashend + 1);
    std::memcpy(avr->flash, flash.data(), std::min<std::size_t>(flash.size(), avr->flashend + 1));
    avr->codeend = avr->flashend;
    avr->reset_pc = fuses.resetIntoBootSection ? fuses.bootStart : 0;

    g_bootStart = fuses.bootStart;
    for (avr_io_t* io = avr->io_port; io; io = io->next) {
        if (std::strcmp(io->kind, "uart") == 0 && reinterpret_cast<avr_uart_t*>(io)->name == '0')
            d->uart = reinterpret_cast<avr_uart_t*>(io);
        if (std::strcmp(io->kind, "watchdog") == 0)
            d->watchdog = reinterpret_cast<avr_watchdog_t*>(io);
        if (std::strcmp(io->kind, "flash") == 0 && io->ioctl) {
            g_flashIoctl = io->ioctl;
            io->ioctl = guardedFlashIoctl;
        }
    }
    d->uartIn = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    d->uartOut = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT);
    d->adc[0] = avr_io_getirq(avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC0);
    d->adc[1] = avr_io_getirq(avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC1);
    for (int i = 0; i < 8; ++i)
        d->pinIrq[i] =
            avr_io_getirq(avr, static_cast<std::uint32_t>(AVR_IOCTL_IOPORT_GETIRQ(kInputs[i].port)),
                          kInputs[i].bit);
    if (!d->uart || !d->uartIn || !d->uartOut || !d->adc[0] || !d->adc[1] || !g_flashIoctl) {
        error = "libsimavr's atmega328p lacks UART 0, the ADC or self-programming";
        return false;
    }
    avr_irq_register_notify(d->uartOut, Impl::uartOutput, d.get());

    auto& slot = avr->io[AVR_DATA_TO_IO(kWdtcsr)].w;
    if (d->watchdog && slot.c) {
        d->watchdogWrite = slot.c;
        d->watchdogParam = slot.param;
        slot.c = Impl::watchdogWriteHook;
        slot.param = d.get();
    }

    g_coreReset = avr->reset;
    avr->reset = resetHook;

    avr_reset(avr);
    g_resetSeen = false;
    avr->data[kMcusr] |= kPorf;
    d->afterReset(false);
    return true;
}

void Board::externalReset() {
    avr_reset(d->avr); // simavr 1.6 keeps counting cycles across a reset
    g_resetSeen = false;
    ++d->resets;
    d->afterReset(true);
}

void Board::powerOnReset() {
    avr_reset(d->avr);
    g_resetSeen = false;
    ++d->resets;
    d->avr->data[kMcusr] |= kPorf;
    d->afterReset(false);
}

void Board::runUntil(std::uint64_t cycle) {
    avr_t* avr = d->avr;
    d->syncByteTime();
    while (d->total() < cycle) {
        if (d->total() < d->heldUntil) {
            d->base += std::min(cycle, d->heldUntil) - d->total();
            d->wire.clear(); // the receiver is held in reset too
            continue;
        }
        if (avr->state != cpu_Running && avr->state != cpu_Sleeping) {
            d->base += cycle - d->total(); // a crashed chip stands still until a reset
            return;
        }
        avr_run(avr);
        if (g_resetSeen) { // the watchdog reset the chip
            g_resetSeen = false;
            ++d->resets;
            d->afterReset(false);
        }
    }
}

std::uint64_t Board::cycles() const {
    return d->total();
}

void Board::setAnalogInput(int channel, double volts) {
    if (channel < 0 || channel > 1) return;
    d->volts[channel] = std::clamp(volts, 0.0, 5.0);
    d->applyAnalog();
}

void Board::setInputPin(int index, PinLevel level) {
    if (index < 0 || index > 7) return;
    d->pins[index] = level;
    d->applyPins();
}

std::uint8_t Board::outputs() const {
    const std::uint8_t* data = d->avr->data;
    const unsigned b = data[kPortB] & data[kDdrB];
    const unsigned c = data[kPortC] & data[kDdrC];
    return static_cast<std::uint8_t>(((b >> 2) & 0x0F) | (((c >> 2) & 0x0F) << 4));
}

int Board::pwm() const {
    const std::uint8_t* data = d->avr->data;
    constexpr std::uint8_t d10 = 1 << 2;
    if (!(data[kDdrB] & d10)) return 0;
    const int wgm = (data[kTccr1A] & 0x03) | ((data[kTccr1B] >> 1) & 0x0C);
    const bool clocked = (data[kTccr1B] & 0x07) != 0;
    if ((data[kTccr1A] & kCom1B1) && clocked && (wgm == 1 || wgm == 5))
        return data[kOcr1BL]; // 8-bit PWM: duty OCR1B / 255
    return (data[kPortB] & d10) ? 255 : 0;
}

int Board::pinLevel(const std::string& unoName) const {
    // Uno pin -> ATmega328P port: D0..D7 = PD0..PD7, D8..D13 = PB0..PB5, A0..A5 = PC0..PC5.
    if (unoName.size() < 2 || (unoName[0] != 'D' && unoName[0] != 'A')) return -1;
    int number = 0;
    for (std::size_t i = 1; i < unoName.size(); ++i) {
        if (unoName[i] < '0' || unoName[i] > '9') return -1;
        number = number * 10 + (unoName[i] - '0');
    }
    std::uint16_t pin = 0;
    int bit = 0;
    if (unoName[0] == 'A' && number <= 5) {
        pin = 0x26; // PINC
        bit = number;
    } else if (unoName[0] == 'D' && number <= 7) {
        pin = kPinD;
        bit = number;
    } else if (unoName[0] == 'D' && number <= 13) {
        pin = kPinB;
        bit = number - 8;
    } else {
        return -1;
    }
    const std::uint8_t* data = d->avr->data;
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
    if (data[pin + 1] & mask) // DDRx follows PINx
        return (data[pin + 2] & mask) ? 1 : 0;
    return (data[pin] & mask) ? 1 : 0;
}

void Board::setHostBaud(int baud) {
    d->hostBaud = baud;
}

void Board::hostSend(const std::uint8_t* data, std::size_t count) {
    d->wire.insert(d->wire.end(), data, data + count);
    d->armWire();
}

void Board::dropPendingHostBytes() {
    d->wire.clear();
}

std::vector<std::uint8_t> Board::takeBytesForHost() {
    std::vector<std::uint8_t> out;
    const std::uint64_t now = d->total();
    while (!d->tx.empty() && d->tx.front().due <= now) {
        out.push_back(d->tx.front().value);
        d->tx.pop_front();
    }
    return out;
}

bool Board::crashed() const {
    return d->avr->state != cpu_Running && d->avr->state != cpu_Sleeping;
}

int Board::resetCount() const {
    return d->resets;
}

} // namespace virtualbox
