/* The serial command protocol between the program and the interface box: command bytes and
 * identification replies. Shared by the firmware (C, avr-gcc) and the device layer (C++). */
#pragma once

enum {
    /* Commands the program sends. */
    BOX_CMD_ID = 13,         /* first identification request */
    BOX_CMD_ID2 = 1,         /* second identification request */
    BOX_CMD_AIN_A = 60,      /* read input A (the firmware's default code) */
    BOX_CMD_AIN_B = 58,      /* read input B */
    BOX_CMD_AIN_A_SIOS = 48, /* read input A on a SIOS interface */
    BOX_CMD_AIN_B_SIOS = 49, /* read input B on a SIOS interface */
    BOX_CMD_DIN = 211,       /* read the eight digital inputs */
    BOX_CMD_DOUT = 81,       /* set the eight digital outputs; one data byte follows */
    BOX_CMD_AOUT = 64,       /* set the analog output; one data byte follows */

    /* Replies to BOX_CMD_ID. */
    BOX_ID_FIRMWARE = 3,  /* interface firmware on an Arduino or a Pi Pico */
    BOX_ID_DIGISPARK = 2, /* DigiSpark firmware, and older firmware */

    /* Replies to BOX_CMD_ID2. */
    BOX_ID2_SIOS = 10,
    BOX_ID2_CCONTROL = 20,
    BOX_ID2_QUINTOR_FIRST = 200, /* a genuine box answers 200..209 */
    BOX_ID2_QUINTOR_LAST = 209
};
