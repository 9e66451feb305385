// The I2C stage chip by chip against the fake bus: bytes on the bus, values, the source order,
// presence, and the display address selected again after every access.
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "hd44780_model.h"
#include "interfacebox.h"
#include "time_budget.h"

#include <QTest>

#include <memory>

using namespace interfacebox;
using fakes::FakeI2cBus;
using Bytes = std::vector<std::uint8_t>;
using Writes = std::vector<Bytes>;

// Qt Test fixture for the I2C chip layer. init installs a fresh fake bus for every test function;
// `bus` is a non-owning view of it, used to attach chip models, limit reads and inspect the
// transfer log.
class TstI2cChips : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { interfacebox::ResetDeviceLayerState(); }
    void pcf8591();
    void shortReadCountsAsAbsent();
    void bh1750();
    void ads1115_data();
    void ads1115();
    void conversionWaitOnlyWithConverter();
    void noBus();
    void chipStopsAnswering();
    void digitalInputs();
    void digitalOutputs();
    void analogOutput_data();
    void analogOutput();
    void displayAddressAfterAccess_data();
    void displayAddressAfterAccess();
    void addressesFromState();

private:
    // Non-owning: the fake belongs to the device layer once it is handed to SetI2cBus. It is
    // cleared where a test installs another bus in its place.
    FakeI2cBus* bus = nullptr;
};

static constexpr std::uint32_t kTick = 5000; // simulated A = 217, B = 214

void TstI2cChips::init() {
    interfacebox::ResetDeviceLayerState();
    // A fixed clock makes the simulated fallback readings the same on every call, so tests can
    // compare them as constants.
    SetMillisecondClock([] { return kTick; });
    auto owned = std::make_unique<FakeI2cBus>();
    bus = owned.get();
    SetI2cBus(std::move(owned));
    // The bus is opened and the display selected before the log is cleared. These setup transfers
    // stay out of writesTo and touchedAddresses, while the display stays the selected address that
    // later checks compare against.
    I2COpenBus();
    I2CSelectDevice(I2CAddressLcd());
    bus->clearLog();
}

// The PCF8591 takes precedence. Input 1 gets the last of the four bytes read (40) and input 2 the
// first (10). The control byte 0x45 is written once per reading. Only 0x48 is touched, so the
// BH1750 and ADS1115 are never tried while it answers.
void TstI2cChips::pcf8591() {
    auto& pcf = bus->attach<fakes::Pcf8591Model>(0x48);
    pcf.readBytes = {10, 20, 30, 40};
    bus->attach<fakes::Bh1750Model>(0x23);
    bus->attach<fakes::Ads1115Model>(0x49);
    QCOMPARE(ReadAnalogInput(1), 40);
    QCOMPARE(ReadAnalogInput(2), 10);
    QVERIFY(I2CAnalogPresent());
    QCOMPARE(pcf.control, std::uint8_t(0x45));
    QCOMPARE(bus->writesTo(0x48), Writes({{0x45}, {0x45}}));
    QCOMPARE(bus->touchedAddresses(), Bytes({0x48}));
}

// A chip that delivers fewer bytes than a reading needs counts as absent, not as a zero reading.
// Here four bytes are needed from the PCF8591, and one byte is too few for the BH1750 and the
// ADS1115. At two bytes the ADS1115 is accepted: 1.0 V gives 51, which is 1/5 of the 255 that 5 V
// gives.
void TstI2cChips::shortReadCountsAsAbsent() {
    bus->attach<fakes::Pcf8591Model>(0x48).readBytes = {10, 20, 30, 40};
    bus->setReadLimit(0x48, 3);
    QCOMPARE(ReadAnalogInput(1), 217);
    QVERIFY(!I2CAnalogPresent());
    bus->attach<fakes::Bh1750Model>(0x23).reading = 0xABCD;
    bus->setReadLimit(0x23, 1);
    bus->attach<fakes::Ads1115Model>(0x49).volts[0] = 1.0;
    bus->setReadLimit(0x49, 1);
    QCOMPARE(ReadAnalogInput(1), 217);
    QVERIFY(!I2CAnalogPresent());
    bus->setReadLimit(0x49, 2);
    QCOMPARE(ReadAnalogInput(1), 51);
    QVERIFY(I2CAnalogPresent());
}

// The BH1750's 16-bit reading is split: the high byte 0x12 goes to input 1 and the low byte 0x34
// to input 2. Each reading sends instruction 0x13 once.
void TstI2cChips::bh1750() {
    auto& bh = bus->attach<fakes::Bh1750Model>(0x23);
    bh.reading = 0x1234;
    bus->attach<fakes::Ads1115Model>(0x49);
    QCOMPARE(ReadAnalogInput(1), 0x12);
    QCOMPARE(ReadAnalogInput(2), 0x34);
    QVERIFY(I2CAnalogPresent());
    QCOMPARE(bh.instructions, Bytes({0x13, 0x13}));
    // The absent PCF8591 was tried first; the ADS1115 was never reached.
    QCOMPARE(bus->touchedAddresses(), Bytes({0x48, 0x23}));
}

void TstI2cChips::ads1115_data() {
    QTest::addColumn<double>("volts");
    QTest::addColumn<int>("value");
    // `counts` turns a raw ADS1115 count into the volts the model needs, so the rows around the
    // rounding edge can name exact counts.
    const auto counts = fakes::Ads1115Model::voltsForCounts;
    QTest::newRow("0 V") << 0.0 << 0;
    // 2.5 V is 127.5 on the 0..255 scale and rounds up to 128. The rows at 32 and 33 counts pin
    // down where 0 turns into 1.
    QTest::newRow("2.5 V") << 2.5 << 128;
    QTest::newRow("5 V") << 5.0 << 255;
    // Readings above 5 V are not clamped to 255. The largest count gives 314, and 7 V saturates to
    // the same value. Negative readings, however deep, clamp to 0.
    QTest::newRow("largest reading") << counts(32767) << 314;
    QTest::newRow("above full scale") << 7.0 << 314;
    QTest::newRow("below ground") << -0.5 << 0;
    QTest::newRow("most negative") << -7.0 << 0;
    QTest::newRow("-21 counts") << counts(-21) << 0;
    QTest::newRow("32 counts") << counts(32) << 0;
    QTest::newRow("33 counts") << counts(33) << 1;
}

void TstI2cChips::ads1115() {
    QFETCH(double, volts);
    QFETCH(int, value);
    // The converter model has its result at once; the 10 ms conversion waits would only cost
    // time here (conversionWaitOnlyWithConverter times them).
    SetTimeSeam({[] { return kTick; }, [](int) {}, 0});
    auto& ads = bus->attach<fakes::Ads1115Model>(0x49);
    // Channel 0 of the model shows on input 1 and channel 1 on input 2. Each ReadAnalogInput runs
    // exactly one conversion, four in all.
    ads.volts = {volts, 0.0, 0.0, 0.0};
    QCOMPARE(ReadAnalogInput(1), value);
    QCOMPARE(ReadAnalogInput(2), 0);
    ads.volts = {0.0, volts, 0.0, 0.0};
    QCOMPARE(ReadAnalogInput(1), 0);
    QCOMPARE(ReadAnalogInput(2), value);
    QVERIFY(I2CAnalogPresent());
    QCOMPARE(ads.conversions, 4);
    // Each reading writes pointer 0x01 with two configuration bytes, then pointer 0x00 before the
    // result is read. Only the first configuration byte differs between input 1 (0xC1) and input 2
    // (0xD1). The expected log interleaves them in the call order 1, 2, 1, 2.
    const Writes a{{0x01, 0xC1, 0x83}, {0x00}}, b{{0x01, 0xD1, 0x83}, {0x00}};
    Writes expected;
    for (const Writes& w : {a, b, a, b})
        expected.insert(expected.end(), w.begin(), w.end());
    QCOMPARE(bus->writesTo(0x49), expected);
}

// Whether a reading slept the 10 ms conversion wait shows only in time: a lower bound where it
// must sleep, a generous upper bound where it must not.
void TstI2cChips::conversionWaitOnlyWithConverter() {
    bus->attach<fakes::Ads1115Model>(0x49);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 5; ++i)
        ReadAnalogInput(1);
    // Five readings with the converter present must take at least 5 × 10 ms.
    QVERIFY(timer.elapsed() >= 50);

    // With no chip answering, the twenty fallback readings must stay well under twenty conversion
    // waits.
    bus->detach(0x49);
    timer.restart();
    for (int i = 0; i < 20; ++i)
        QCOMPARE(ReadAnalogInput(1), 217);
    QVERIFY2(timer.elapsed() < timeBudgetMs(100), qPrintable(QString::number(timer.elapsed())));

    SetI2cBus(nullptr); // the Linux bus, never opened
    // The fake is no longer the installed bus, so the pointer is cleared to keep it from being
    // used.
    bus = nullptr;
    timer.restart();
    for (int i = 0; i < 20; ++i)
        QCOMPARE(ReadAnalogInput(2), 214);
    QVERIFY2(timer.elapsed() < timeBudgetMs(100), qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!I2CAnalogPresent());
}

void TstI2cChips::noBus() {
    // Every chip is there, but the bus that opens is another one than the program asks for.
    auto owned = std::make_unique<FakeI2cBus>("/dev/i2c-7");
    bus = owned.get();
    SetI2cBus(std::move(owned));
    bus->attach<fakes::Pcf8591Model>(0x48).readBytes = {1, 2, 3, 4};
    auto& din = bus->attach<fakes::Pcf8574Model>(0x25);
    din.inputs = 0x0F;
    auto& dout = bus->attach<fakes::Pcf8574Model>(0x26);
    // I2COpenBus opens the configured path, which is not this fake's /dev/i2c-7, so the fake stays
    // closed and every chip behind it is unreachable.
    I2COpenBus();
    QVERIFY(!bus->isOpen());
    QCOMPARE(ReadAnalogInput(1), 217);
    QCOMPARE(ReadAnalogInput(2), 214);
    QVERIFY(!I2CAnalogPresent());
    // Without an expander the digital inputs show input A's simulated value.
    QCOMPARE(ReadDigitalInputs(), 217);
    WriteDigitalOutputs(0x12);
    WriteAnalogOutput(0x34);
    // No byte reaches the output expander, yet the written value is still recorded as the last
    // output.
    QCOMPARE(dout.writes, Bytes());
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(0x12));
    LcdWriteAt(0, 0, "x");
    // Every transfer failed.
    for (const fakes::I2cTransfer& t : bus->log())
        if (t.kind != fakes::I2cTransfer::Kind::Open) QVERIFY(t.result <= 0);
}

// Presence is decided anew on each reading, not cached. After the PCF8591 goes away, input 1 comes
// from the BH1750's high byte (0x05). After both are gone it falls back to the simulated value.
void TstI2cChips::chipStopsAnswering() {
    bus->attach<fakes::Pcf8591Model>(0x48).readBytes = {1, 2, 3, 4};
    bus->attach<fakes::Bh1750Model>(0x23).reading = 0x0506;
    QCOMPARE(ReadAnalogInput(1), 4);
    bus->detach(0x48);
    QCOMPARE(ReadAnalogInput(1), 5);
    QVERIFY(I2CAnalogPresent());
    bus->detach(0x23);
    QCOMPARE(ReadAnalogInput(1), 217);
    QVERIFY(!I2CAnalogPresent());
}

void TstI2cChips::digitalInputs() {
    auto& din = bus->attach<fakes::Pcf8574Model>(0x25);
    din.inputs = 0x5A;
    QCOMPARE(ReadDigitalInputs(), 0x5A);
    QCOMPARE(LastDigitalInputs(), std::uint8_t(0x5A));
    // Only the expander is touched: no analog chip is probed while it answers.
    QCOMPARE(bus->touchedAddresses(), Bytes({0x25}));
    // Without the expander the digital inputs show input A's reading, from the chips if any.
    bus->detach(0x25);
    QCOMPARE(ReadDigitalInputs(), 217);
    // The PCF8591's fourth byte, input A, becomes the digital input pattern.
    bus->attach<fakes::Pcf8591Model>(0x48).readBytes = {1, 2, 3, 0xC4};
    QCOMPARE(ReadDigitalInputs(), 0xC4);
    QCOMPARE(LastDigitalInputs(), std::uint8_t(0xC4));
}

void TstI2cChips::digitalOutputs() {
    auto& dout = bus->attach<fakes::Pcf8574Model>(0x26);
    WriteDigitalOutputs(0xC3);
    QCOMPARE(dout.writes, Bytes({0xC3}));
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(0xC3));
    // Probe first: an absent expander gets a read, never a write.
    bus->detach(0x26);
    // Clearing the log leaves only the second call's transfers for writesTo to see.
    bus->clearLog();
    WriteDigitalOutputs(0x3C);
    QCOMPARE(bus->writesTo(0x26), Writes());
    QCOMPARE(LastDigitalOutputs(), std::uint8_t(0x3C));
}

void TstI2cChips::analogOutput_data() {
    QTest::addColumn<bool>("pcf");
    QTest::addColumn<bool>("dac12");
    QTest::addColumn<int>("value");
    QTest::addColumn<Writes>("toPcf");
    QTest::addColumn<Writes>("toDac12");
    QTest::addColumn<int>("dacCode"); // the MCP4725's 12-bit register afterwards
    const int untouched = 0x800;      // its power-on value
    // When both converters are present, the PCF8591 takes the value as control byte 0x40 followed
    // by the value, and the MCP4725 keeps its power-on code.
    QTest::newRow("pcf8591") << true << true << 200 << Writes{{0x40, 200}} << Writes{} << untouched;
    // The MCP4725 gets command byte 0x40, then the 12-bit code left-aligned in two bytes. 128
    // becomes 0x80,0x00 = 0x800 = 2048, and 254 becomes 254 × 16 = 4064. Only 255 fills the low
    // nibble (0xFF,0xF0), reaching full scale 4095.
    QTest::newRow("12-bit 255") << false << true << 255 << Writes{} << Writes{{0x40, 0xFF, 0xF0}}
                                << 4095;
    QTest::newRow("12-bit 128") << false << true << 128 << Writes{} << Writes{{0x40, 0x80, 0x00}}
                                << 2048;
    QTest::newRow("12-bit 254") << false << true << 254 << Writes{} << Writes{{0x40, 0xFE, 0x00}}
                                << 4064;
    QTest::newRow("12-bit 1") << false << true << 1 << Writes{} << Writes{{0x40, 0x01, 0x00}} << 16;
    QTest::newRow("12-bit 0") << false << true << 0 << Writes{} << Writes{{0x40, 0x00, 0x00}} << 0;
    // No chip receives anything. The -1 is never compared, because no MCP4725 model exists in this
    // row.
    QTest::newRow("neither") << false << false << 77 << Writes{} << Writes{} << -1;
}

void TstI2cChips::analogOutput() {
    QFETCH(bool, pcf);
    QFETCH(bool, dac12);
    QFETCH(int, value);
    QFETCH(Writes, toPcf);
    QFETCH(Writes, toDac12);
    QFETCH(int, dacCode);
    if (pcf) bus->attach<fakes::Pcf8591Model>(0x48);
    fakes::Mcp4725Model* dac = dac12 ? &bus->attach<fakes::Mcp4725Model>(0x60) : nullptr;
    WriteAnalogOutput(static_cast<std::uint8_t>(value));
    QCOMPARE(bus->writesTo(0x48), toPcf);
    QCOMPARE(bus->writesTo(0x60), toDac12);
    QCOMPARE(int(LastAnalogOutput()), value);
    // Whichever chip took the value, or none, the display address is selected again afterwards.
    QCOMPARE(bus->selectedAddress(), I2CAddressLcd());
    if (!dac) return;
    // What the converter puts out: the value's share of the supply, powered up.
    QCOMPARE(int(dac->dacRegister), dacCode);
    QCOMPARE(int(dac->powerDown), 0);
    QCOMPARE(dac->reservedCommands, 0);
    // Only checked without the PCF8591: the output must lie within one 5/255 V step of the value's
    // share of 5 V.
    if (!pcf) QVERIFY(qAbs(dac->outputVolts() - 5.0 * value / 255.0) < 5.0 / 255.0);
}

void TstI2cChips::displayAddressAfterAccess_data() {
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<int>("operation"); // 1, 2: analog input; 3: digital inputs;
                                        // 4: digital outputs; 5: analog output
    const QStringList none;
    QTest::newRow("A from pcf8591") << QStringList{"pcf"} << 1;
    QTest::newRow("B from bh1750") << QStringList{"bh"} << 2;
    QTest::newRow("A from ads1115") << QStringList{"ads"} << 1;
    QTest::newRow("A simulated") << none << 1;
    QTest::newRow("inputs from expander") << QStringList{"din"} << 3;
    QTest::newRow("inputs simulated") << none << 3;
    QTest::newRow("outputs to expander") << QStringList{"dout"} << 4;
    QTest::newRow("outputs nowhere") << none << 4;
    QTest::newRow("analog out pcf8591") << QStringList{"pcf"} << 5;
    QTest::newRow("analog out 12-bit") << QStringList{"dac12"} << 5;
    QTest::newRow("analog out nowhere") << none << 5;
}

void TstI2cChips::displayAddressAfterAccess() {
    QFETCH(QStringList, chips);
    QFETCH(int, operation);
    // A display at an address of its own, so a hard-wired 0x27 would show.
    i2cAddresses().lcd = 0x3F;
    auto& display = bus->attach<fakes::Hd44780BackpackModel>(0x3F);
    // The display is initialised before its transfer record is cleared, so only the text written
    // at the end shows up in dataBytes.
    I2CSelectDevice(0x3F);
    LcdInitialize();
    display.transfers.clear();
    if (chips.contains("pcf")) bus->attach<fakes::Pcf8591Model>(0x48);
    if (chips.contains("bh")) bus->attach<fakes::Bh1750Model>(0x23);
    if (chips.contains("ads")) bus->attach<fakes::Ads1115Model>(0x49);
    if (chips.contains("din")) bus->attach<fakes::Pcf8574Model>(0x25);
    if (chips.contains("dout")) bus->attach<fakes::Pcf8574Model>(0x26);
    if (chips.contains("dac12")) bus->attach<fakes::Mcp4725Model>(0x60);
    switch (operation) {
    case 1:
        ReadAnalogInput(1);
        break;
    case 2:
        ReadAnalogInput(2);
        break;
    case 3:
        ReadDigitalInputs();
        break;
    case 4:
        WriteDigitalOutputs(0x55);
        break;
    default:
        WriteAnalogOutput(0x66);
        break;
    }
    // This holds in every row, including those where no chip answered and only probes went out.
    QCOMPARE(bus->selectedAddress(), std::uint8_t(0x3F));
    bus->clearLog();
    // Writing text afterwards must reach only the display, with 'Z' arriving as a data byte.
    LcdWriteText("Z");
    QCOMPARE(display.dataBytes(), Bytes({'Z'}));
    QCOMPARE(bus->touchedAddresses(), Bytes({0x3F}));
}

// Every chip address comes from the state in i2cAddresses, not from built-in defaults.
void TstI2cChips::addressesFromState() {
    I2cAddresses& a = i2cAddresses();
    a.adc = 0x4A;
    a.dac = 0x4D;
    a.bh1750 = 0x5C;
    a.ads1115 = 0x4B;
    a.din = 0x20;
    a.dout = 0x21;
    a.lcd = 0x22;
    QCOMPARE(I2CAddressLcd(), std::uint8_t(0x22));
    QCOMPARE(I2CAddressDin(), std::uint8_t(0x20));
    QCOMPARE(I2CAddressDout(), std::uint8_t(0x21));
    auto& adc = bus->attach<fakes::Pcf8591Model>(0x4A);
    adc.readBytes = {9, 8, 7, 6};
    // A second PCF8591 model sits at the configured output address. The analog output goes there
    // (0x42), and the input chip at 0x4A receives no analog output writes.
    auto& dac = bus->attach<fakes::Pcf8591Model>(0x4D);
    bus->attach<fakes::Pcf8574Model>(0x20).inputs = 0xE7;
    auto& dout = bus->attach<fakes::Pcf8574Model>(0x21);
    QCOMPARE(ReadAnalogInput(1), 6);
    QCOMPARE(ReadDigitalInputs(), 0xE7);
    WriteDigitalOutputs(0x81);
    WriteAnalogOutput(0x42);
    QCOMPARE(dout.writes, Bytes({0x81}));
    QCOMPARE(dac.analogOutput, std::uint8_t(0x42));
    QCOMPARE(adc.analogOutputWrites, 0);
    // Once the input PCF8591 is gone, the BH1750 at its configured 0x5C is used; input 2 gets the
    // low byte of 0x0102.
    bus->detach(0x4A);
    bus->attach<fakes::Bh1750Model>(0x5C).reading = 0x0102;
    QCOMPARE(ReadAnalogInput(2), 2);
    bus->detach(0x5C);
    bus->attach<fakes::Ads1115Model>(0x4B).volts[0] = 1.0;
    // The ADS1115 at its configured 0x4B turns 1.0 V into 51, and the configured display address
    // 0x22 ends up selected.
    QCOMPARE(ReadAnalogInput(1), 51);
    QCOMPARE(bus->selectedAddress(), std::uint8_t(0x22));
}

QTEST_APPLESS_MAIN(TstI2cChips)
#include "tst_i2c_chips.moc"
