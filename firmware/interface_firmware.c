/* Interface firmware for the ATmega328P of an Arduino Uno (16 MHz): the box side of the
 * command protocol, with inputs on D2..D9, outputs on D10..D13 and A2..A5. */
#include "box_protocol.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>
#include <util/delay.h>

/* Received bytes wait in a ring buffer filled by the receive interrupt, as in the Arduino
 * core: the main loop sleeps 15 ms per command, far longer than the chip's two-byte receive
 * buffer lasts at 9600 baud when a write command and its data byte follow each other. */
#define RX_SIZE 64
static volatile uint8_t rxBuffer[RX_SIZE];
static volatile uint8_t rxHead;
static uint8_t rxTail;

ISR(USART_RX_vect) {
    const uint8_t byte = UDR0;
    const uint8_t next = (uint8_t)((rxHead + 1) % RX_SIZE);
    if (next != rxTail) {
        rxBuffer[rxHead] = byte;
        rxHead = next;
    }
}

static uint8_t byteWaiting(void) {
    return rxHead != rxTail;
}

static uint8_t readByte(void) {
    const uint8_t byte = rxBuffer[rxTail];
    rxTail = (uint8_t)((rxTail + 1) % RX_SIZE);
    return byte;
}

/* The data byte of a write command follows its command byte at once; a host that never sends
 * it (a program that stopped between the two writes) must not leave the box waiting for
 * ever, and so taking the next session's first command as data. */
static uint8_t waitForByte(void) {
    for (uint16_t i = 0; i < 1000 && !byteWaiting(); ++i)
        _delay_us(100);
    return byteWaiting();
}

static void writeByte(uint8_t value) {
    while (!(UCSR0A & _BV(UDRE0))) {
    }
    UDR0 = value;
}

static void serialInit(void) {
    /* 9600 baud with double speed, as the Arduino core sets it: 16 MHz / (8 * 208) = 9615. */
    UCSR0A = _BV(U2X0);
    UBRR0 = 207;
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00); /* 8 data bits, no parity, 1 stop bit */
    UCSR0B = _BV(RXEN0) | _BV(TXEN0) | _BV(RXCIE0);
}

/* The 10-bit reading of A0 (channel 0) or A1 (channel 1) against AVcc, shifted right by 2. */
static uint8_t readAnalog(uint8_t channel) {
    ADMUX = _BV(REFS0) | (channel & 0x0F);
    ADCSRA |= _BV(ADSC);
    while (ADCSRA & _BV(ADSC)) {
    }
    const uint8_t low = ADCL; /* ADCL first: reading it locks ADCH until ADCH is read */
    const uint8_t high = ADCH;
    return (uint8_t)((((uint16_t)high << 8) | low) >> 2);
}

/* Inputs 1..8 are D2..D7 (PD2..PD7) and D8, D9 (PB0, PB1), with pull-ups. */
static uint8_t readInputs(void) {
    return (uint8_t)(((PIND >> 2) & 0x3F) | ((PINB & 0x03) << 6));
}

/* The pulse-width output on D10 (OC1B) follows the Arduino core's analogWrite: 0 and 255 are
 * plain levels, anything between is 8-bit phase-correct PWM of timer 1 (duty value / 255). */
static void pwmOff(void) {
    TCCR1A &= (uint8_t)~_BV(COM1B1);
}

static void setPwm(uint8_t value) {
    if (value == 0 || value == 255) {
        pwmOff();
        if (value)
            PORTB |= _BV(PB2);
        else
            PORTB &= (uint8_t)~_BV(PB2);
        return;
    }
    OCR1B = value;
    TCCR1A |= _BV(COM1B1);
}

/* Outputs 1..4 are D10..D13 (PB2..PB5), outputs 5..8 are A2..A5 (PC2..PC5). Writing output 1
 * as a level ends the pulse-width output on D10, as digitalWrite does. */
static void setOutputs(uint8_t value) {
    pwmOff();
    PORTB = (uint8_t)((PORTB & ~0x3C) | ((value & 0x0F) << 2));
    PORTC = (uint8_t)((PORTC & ~0x3C) | ((value >> 4) << 2));
}

static void pinsInit(void) {
    DDRD &= (uint8_t)~0xFC;
    PORTD |= 0xFC;
    DDRB = (uint8_t)((DDRB & ~0x03) | 0x3C);
    PORTB = (uint8_t)((PORTB & ~0x3C) | 0x03);
    DDRC |= 0x3C;
    PORTC &= (uint8_t)~0x3C;
}

static void timersInit(void) {
    /* Timer 1: 8-bit phase-correct PWM, clock / 64 (490 Hz), compare outputs off until used.
     * Every register is written in full: the bootloader may have left timer 1 running. */
    TCCR1A = _BV(WGM10);
    TCCR1B = _BV(CS11) | _BV(CS10);
    OCR1B = 0;
    /* ADC on, clock / 128 = 125 kHz. */
    ADCSRA = _BV(ADEN) | _BV(ADPS2) | _BV(ADPS1) | _BV(ADPS0);
}

/* One pass of the main loop: the command that has arrived, if any, then the loop's pause. */
static void servePass(void) {
    if (byteWaiting()) {
        const uint8_t command = readByte();
        _delay_ms(5);
        switch (command) {
        case BOX_CMD_ID:
            writeByte(BOX_ID_FIRMWARE);
            _delay_ms(2);
            break;
        case BOX_CMD_AIN_A:
        case BOX_CMD_AIN_A_SIOS:
            writeByte(readAnalog(0));
            break;
        case BOX_CMD_AIN_B:
        case BOX_CMD_AIN_B_SIOS:
            writeByte(readAnalog(1));
            break;
        case BOX_CMD_DIN:
            writeByte(readInputs());
            break;
        case BOX_CMD_DOUT:
            if (waitForByte()) setOutputs(readByte());
            break;
        case BOX_CMD_AOUT:
            if (waitForByte()) setPwm(readByte());
            break;
        default:
            break; /* unknown bytes get no reply */
        }
    }
    _delay_ms(10);
}

int main(void) {
    pinsInit();
    timersInit();
    serialInit();
    sei();
    for (;;)
        servePass();
}
