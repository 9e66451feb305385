// "tessaro.ini" in the working directory, section Hard: read once at start, never written.
#include "interfacebox.h"

#include <QSettings>
#include <QString>

namespace interfacebox {
namespace {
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
} // namespace

void ReadHardwareSettings() {
    {
        QSettings ini(QStringLiteral("tessaro.ini"), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Hard"));
        SerialSettings& serial = serialSettings();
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

} // namespace interfacebox
