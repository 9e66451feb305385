// The device layer: the only code that touches hardware. Plain functions over one
// process-wide state; each read decides its source anew (serial box, I2C chips, simulation).
#pragma once

#include "box_protocol.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace interfacebox {

// One channel reading: 0..255 normally, up to 314 from an ADS1115, -1 when the box did not answer.
using RawValue = std::int32_t;

// --- serial link and protocol ---------------------------------------------------------------
int OpenSerialPort(const std::string& portName, int baud, int dataBits, int stopBits);
int OpenSerialPortFromSettings(const std::string& portName);
void CloseSerialPort();
void FlushSerialInput();
void FlushSerialOutput();
void SendByte(std::uint8_t value);
int ReceiveByte();
// A reply of several bytes (a flash page read back): one 5 ms pause, then each byte within
// 500 ms. Returns how many bytes arrived before the first timeout.
int ReceiveBlock(std::uint8_t* buffer, int count);
bool IsConnected();
// Names the connection to the box: a new number at every open of a port, 0 while no box is
// connected. A recording that started with a box compares it to know that box is still there.
std::uint32_t BoxSessionId();
std::string IdentifyDevice();

RawValue ReadAnalogInput(int channel);
RawValue ReadDigitalInputs();
void WriteDigitalOutputs(std::uint8_t value);
void WriteAnalogOutput(std::uint8_t value);
std::uint8_t LastDigitalOutputs();
std::uint8_t LastDigitalInputs();
std::uint8_t LastAnalogOutput();

void SetSimulationFactor(double factor);
void DropConnectionOnError(int value);

void StopwatchReset();
std::int32_t StopwatchElapsed();

void LoadHardwareSettings();
// Reads "tessaro.ini" into the module state only, without opening the bus or greeting on
// the display (LoadHardwareSettings does both after it).
void ReadHardwareSettings();
void ShutdownHardware();
// Why the last LoadHardwareSettings did not read "tessaro.ini" although something of that name
// is there (a FIFO, a device, a folder, a file too large or unreadable), as one German line;
// empty when it was read or there is none. The defaults hold then.
const std::string& SettingsFileProblem();

// Modem lines of the open port, used to reset an Arduino into its bootloader.
// Returns false where the line does not exist (a pseudo-terminal has none).
bool SetDtr(bool on);
bool SetRts(bool on);

// Serial handle (descriptor, 0 = none, -1 after a failed open) and link handle, for tests
// and for callers that need to know whether a port is open.
int SerialHandle();
int SerialLinkHandle();

// --- settings held by the module (defaults; the settings file may change them) ---------------
struct LineSettings {
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 1;
};
// The line of a genuine Quintor box or a SIOS interface (connecting with Ctrl held).
constexpr LineSettings kQuintorLine{19200, 8, 2};

struct CommandCodes {
    std::uint8_t ain1 = BOX_CMD_AIN_A;
    std::uint8_t ain2 = BOX_CMD_AIN_B;
    std::uint8_t din = BOX_CMD_DIN;
    std::uint8_t dout = BOX_CMD_DOUT;
    std::uint8_t aout = BOX_CMD_AOUT;
};
LineSettings& serialSettings();
CommandCodes& commandCodes();

// --- connecting a box -------------------------------------------------------------------------
// One answer to "is there a box on this port, and which": opened, answered, the box kind and
// the status text of the connection control always agree with each other.
struct ConnectResult {
    bool opened = false;   // the port opened
    bool answered = false; // a box answered and was identified; the port stays open, connected
    std::string kind;      // the identified kind (IdentifyDevice's text), empty otherwise
    std::string status;    // the status-bar text of the connection control
    int openErrno = 0;     // errno of a failed open, 0 otherwise
};

// Called before each repeated probe while the connect waits for a box that did not answer at
// once (an Uno resets when its port opens), with the text to show meanwhile.
using ConnectProgress = std::function<void(const std::string& waitingStatus)>;

// Opens the port with the given line, probes for a box, identifies it and returns the result,
// waiting on the calling thread until it is done (the command line's connects). It runs the
// same steps as ConnectAttempt (connect_attempt.h), which the window drives from its event
// loop. Without an answer the port is closed again.
ConnectResult ConnectBox(const std::string& portName, const LineSettings& line,
                         const ConnectProgress& progress = {});

// --- I2C bus and chips -------------------------------------------------------------------------
struct I2cAddresses {
    std::uint8_t ads1115 = 0x49;
    std::uint8_t adc = 0x48;
    std::uint8_t dac = 0x48;
    std::uint8_t dout = 0x26;
    std::uint8_t din = 0x25;
    std::uint8_t lcd = 0x27;
    std::uint8_t bh1750 = 0x23;
    std::string busPath = "/dev/i2c-1";
    bool busPathFromSettings = false; // the settings file named the bus
};
I2cAddresses& i2cAddresses();

void I2COpenBus();
void I2CCloseBus();
void I2CSelectDevice(std::uint8_t address);
void I2CWrite(const std::uint8_t* bytes, int count);
int I2CRead(std::uint8_t* buffer, int count);
std::uint8_t I2CAddressLcd();
std::uint8_t I2CAddressDin();
std::uint8_t I2CAddressDout();
bool I2CAnalogPresent();

// --- character display (HD44780 behind a PCF8574) ----------------------------------------------
void LcdStrobe(std::uint8_t value);
void LcdWriteByte(std::uint8_t value, std::uint8_t registerSelect);
void LcdCommand(std::uint8_t instruction);
void LcdWriteText(const std::string& text);
void LcdGotoXY(int column, int row);
void LcdWriteAt(int column, int row, const std::string& text);
void LcdHome();
void LcdClear();
void LcdBacklight(bool on);
void LcdOff();
// Puts the controller into 4-bit mode, two lines, display on, cursor off, incrementing, and
// clears it; from any state, so that a display powered up in 8-bit mode works.
void LcdInitialize();

// --- serial port discovery ---------------------------------------------------------------------
// The bare names of the ports that can carry a box, in the order found (not sorted).
std::vector<std::string> ListSerialPorts();

} // namespace interfacebox
