// The ATmega328P's registers as the firmware uses them, for a build on the host: plain bytes,
// except that the UART data register records what is sent, the ADC converts when started,
// and the pins read what the harness drives. Bit positions from the ATmega328P datasheet.
#pragma once

#include <cstdint>
#include <vector>

namespace avrhost {

// An 8- or 16-bit register: reads and writes of the value.
template <typename T> struct Register {
    T value = 0;
    operator T() const { return value; }
    Register& operator=(unsigned v) {
        value = static_cast<T>(v);
        return *this;
    }
    Register& operator|=(unsigned v) { return *this = value | v; }
    Register& operator&=(unsigned v) { return *this = value & v; }
};

// UDR0: reading gives the received byte, writing sends one.
struct UartData {
    std::uint8_t received = 0;
    std::vector<std::uint8_t> sent;
    operator std::uint8_t() const { return received; }
    UartData& operator=(unsigned v) {
        sent.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
};

// UCSR0A: UDRE0 (bit 5) is the hardware's flag that the transmit buffer is empty, which it
// always is here; writes cannot clear it.
struct UartStatus {
    std::uint8_t value = 0;
    operator std::uint8_t() const { return static_cast<std::uint8_t>(value | 0x20); }
    UartStatus& operator=(unsigned v) {
        value = static_cast<std::uint8_t>(v);
        return *this;
    }
};

// ADCSRA: setting ADSC converts the channel ADMUX selects at once and clears ADSC again.
struct AdcControl {
    std::uint8_t value = 0;
    operator std::uint8_t() const { return value; }
    AdcControl& operator=(unsigned v);
    AdcControl& operator|=(unsigned v) { return *this = value | v; }
    AdcControl& operator&=(unsigned v) { return *this = value & v; }
};

struct Chip {
    UartData udr0;
    UartStatus ucsr0a;
    Register<std::uint8_t> ucsr0b, ucsr0c, admux, adcl, adch, pind, pinb, portb, portc, portd, ddrb,
        ddrc, ddrd, tccr1a, tccr1b;
    Register<std::uint16_t> ubrr0, ocr1b;
    AdcControl adcsra;
    std::uint16_t analog[8] = {}; // 10-bit readings of A0..A7
};

Chip& chip();

inline AdcControl& AdcControl::operator=(unsigned v) {
    value = static_cast<std::uint8_t>(v);
    if (value & (1u << 6)) { // ADSC
        const std::uint16_t reading = chip().analog[chip().admux.value & 0x07] & 0x3FF;
        chip().adcl = reading & 0xFF;
        chip().adch = reading >> 8;
        value = static_cast<std::uint8_t>(value & ~(1u << 6));
    }
    return *this;
}

} // namespace avrhost

#define UDR0 (avrhost::chip().udr0)
#define UCSR0A (avrhost::chip().ucsr0a)
#define UCSR0B (avrhost::chip().ucsr0b)
#define UCSR0C (avrhost::chip().ucsr0c)
#define UBRR0 (avrhost::chip().ubrr0)
#define ADMUX (avrhost::chip().admux)
#define ADCSRA (avrhost::chip().adcsra)
#define ADCL (avrhost::chip().adcl)
#define ADCH (avrhost::chip().adch)
#define PIND (avrhost::chip().pind)
#define PINB (avrhost::chip().pinb)
#define PORTB (avrhost::chip().portb)
#define PORTC (avrhost::chip().portc)
#define PORTD (avrhost::chip().portd)
#define DDRB (avrhost::chip().ddrb)
#define DDRC (avrhost::chip().ddrc)
#define DDRD (avrhost::chip().ddrd)
#define TCCR1A (avrhost::chip().tccr1a)
#define TCCR1B (avrhost::chip().tccr1b)
#define OCR1B (avrhost::chip().ocr1b)

#define _BV(bit) (1u << (bit))
#define UDRE0 5
#define U2X0 1
#define UCSZ01 2
#define UCSZ00 1
#define RXEN0 4
#define TXEN0 3
#define RXCIE0 7
#define REFS0 6
#define ADSC 6
#define ADEN 7
#define ADPS2 2
#define ADPS1 1
#define ADPS0 0
#define COM1B1 5
#define WGM10 0
#define CS11 1
#define CS10 0
#define PB2 2
