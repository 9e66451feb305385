// What is on the I2C bus and, when the bus does not open, why: German lines with the cause
// and what helps, for the window's status bar and the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace interfacebox {

// One address of the configured chips, with every role the settings give it.
struct I2cChipAnswer {
    std::uint8_t address = 0;
    std::string chips;     // e.g. "PCF8591: Analogeingänge A und B, Analogausgang"
    bool answered = false; // a one-byte read succeeded (the program's own presence test)
};

// Probes every configured chip address once, in ascending order, with the presence test the
// program uses, and leaves the display's address selected. Without an open bus every chip
// counts as absent.
std::vector<I2cChipAnswer> ProbeI2cChips();

// Which chips the overview's presence labels show, each from its own one-byte read.
struct I2cPresence {
    bool analog = false;  // the last analog reading came from a chip (no read here)
    bool outputs = false; // the output expander answers
    bool inputs = false;  // the input expander answers; not asked while a box is connected
    bool display = false; // the display's expander answers
};

// Reads the output, input and display expanders in that order and leaves the display's
// address selected. While a box is connected its inputs are used, so the input expander's
// address is selected but not read.
I2cPresence ProbeI2cPresence();

// The answers as a table for the command line: the bus, one line per address, a count.
std::string I2cChipTable(const std::string& busPath, const std::vector<I2cChipAnswer>& answers);

// Whether a missing bus deserves a word: on a Raspberry Pi, or when the settings file named
// the bus. A PC without I2C stays silent.
bool I2cBusExpected();

// Why the configured bus is not open, with what helps; empty while it is open. From the errno
// of the failed open: missing (I2C switched off, or the i2c-dev module not loaded), no
// permission (the device's group and the command that grants it), not an I2C adapter. Reads
// the machine through SystemRoots.
std::string I2cBusProblemText();
std::string I2cBusFailureText(const std::string& busPath, int err);

} // namespace interfacebox
