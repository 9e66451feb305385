// Busy waits on the host: the harness's clock moves on, and bytes that arrive meanwhile come
// in through the receive interrupt.
#pragma once

void firmwareDelayUs(double us);

#define _delay_us(us) firmwareDelayUs(us)
#define _delay_ms(ms) firmwareDelayUs((ms)*1000.0)
