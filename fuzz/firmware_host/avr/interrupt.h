// Interrupts on the host: the receive interrupt is a plain function the harness calls when a
// byte arrives; the global enable has nothing to do.
#pragma once

#define ISR(vector) void vector(void)
#define USART_RX_vect firmwareReceiveInterrupt
#define sei() ((void)0)

void firmwareReceiveInterrupt(void);
