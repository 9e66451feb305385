// "tessaro.ini" in the working directory, section Hard: read once at start, never written.
#include "device_state.h"
#include "file_kind.h"
#include "interfacebox.h"

#include <QSettings>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace interfacebox {
namespace {
constexpr char kFileName[] = "tessaro.ini";
// Far above any real settings file (a few hundred bytes), far below what would hurt.
constexpr off_t kMaxBytes = 1 << 20;

const char* const kDefaultsKept = "; es gelten die Vorgaben.";

// The reasons a settings file cannot be read, in German; the system's text for rare ones.
std::string reasonText(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
        return "Keine Berechtigung";
    case ELOOP:
        return "zu viele symbolische Verknüpfungen";
    case EIO:
        return "Ein-/Ausgabefehler des Datenträgers";
    default:
        return std::strerror(err);
    }
}

// Whether the settings file is a regular file of a sensible size: a FIFO would block the open
// (and so the program) for good, a device may have an effect of its own when opened, and
// neither is a settings file. It is looked at without opening it; `problem` then says in
// German why it is not read, or stays empty when there is simply no file. (Only somebody
// who swaps the file in the moment between this look and the read could still slip a FIFO
// in; QSettings reads by name.)
bool usableSettingsFile(std::string& problem) {
    const std::string name = kFileName;
    struct stat seen {};
    if (::stat(kFileName, &seen) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            problem = name + " kann nicht gelesen werden: " + reasonText(errno) + kDefaultsKept;
        return false;
    }
    if (!S_ISREG(seen.st_mode)) {
        problem = name + " ist keine Einstellungsdatei, sondern " + FileKindText(seen.st_mode) +
                  kDefaultsKept;
        return false;
    }
    if (seen.st_size > kMaxBytes) {
        problem = name + " ist mit " + std::to_string(seen.st_size) +
                  " Bytes zu groß für eine Einstellungsdatei (höchstens 1 MB)" + kDefaultsKept;
        return false;
    }
    if (::access(kFileName, R_OK) != 0) {
        problem = name + " kann nicht gelesen werden: " + reasonText(errno) + kDefaultsKept;
        return false;
    }
    return true;
}

std::string& lastProblem() {
    static std::string problem;
    return problem;
}

void readInt(QSettings& ini, const char* key, int& target) {
    bool ok = false;
    const int value = ini.value(QString::fromLatin1(key)).toString().trimmed().toInt(&ok);
    if (ok) target = value;
}

void readByte(QSettings& ini, const char* key, std::uint8_t& target) {
    int value = target;
    readInt(ini, key, value);
    target = static_cast<std::uint8_t>(value & 0xFF);
}

// Every key of section Hard, in the order of the table, over the current values.
void readSettings(const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Hard"));
    LineSettings& serial = serialSettings();
    CommandCodes& codes = commandCodes();
    I2cAddresses& i2c = i2cAddresses();
    readInt(ini, "baudrate", serial.baudRate);
    readInt(ini, "databits", serial.dataBits);
    readInt(ini, "stopbits", serial.stopBits);
    readByte(ini, "adc1", codes.ain1);
    readByte(ini, "adc2", codes.ain2);
    readByte(ini, "din", codes.din);
    readByte(ini, "dout", codes.dout);
    readByte(ini, "aout", codes.aout);
    readByte(ini, "i2cADS1115", i2c.ads1115);
    readByte(ini, "i2cadc", i2c.adc);
    readByte(ini, "i2cdac", i2c.dac);
    readByte(ini, "i2cdout", i2c.dout);
    readByte(ini, "i2cdin", i2c.din);
    readByte(ini, "i2clcd", i2c.lcd);
    readByte(ini, "i2cBH1750", i2c.bh1750);
    const QVariant bus = ini.value(QStringLiteral("i2cBUS"));
    if (bus.isValid()) {
        i2c.busPath = bus.toString().toStdString();
        i2c.busPathFromSettings = true;
    }
}
} // namespace

void ReadHardwareSettings() {
    std::string& problem = lastProblem();
    problem.clear();
    if (usableSettingsFile(problem)) readSettings(QString::fromLatin1(kFileName));
}

void LoadHardwareSettings() {
    ReadHardwareSettings();
    I2COpenBus();
    I2CSelectDevice(i2cAddresses().lcd);
    LcdInitialize(); // ends with the clear the greeting starts with
    LcdGotoXY(0, 0);
    LcdWriteText("Willkommen bei");
    LcdBacklight(true);
    LcdWriteAt(0, 1, "TessaroNexilo");
}

const std::string& SettingsFileProblem() {
    return lastProblem();
}

namespace detail {
void ResetSettings() {
    lastProblem().clear();
}
} // namespace detail

} // namespace interfacebox
