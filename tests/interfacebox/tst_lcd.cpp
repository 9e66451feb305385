// The character display against the HD44780 backpack model: the initialisation from every
// state the controller may be in, expander bytes of a strobe, the character replacements,
// cursor addresses, backlight, clear and off, and a missing display.
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "hd44780_model.h"
#include "interfacebox.h"
#include "time_budget.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace interfacebox;
using Bytes = std::vector<std::uint8_t>;

// Registers the byte vector with Qt's meta-type system so it can serve as a QTest data column and
// as a QCOMPARE operand.
Q_DECLARE_METATYPE(Bytes)

class TstLcd : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { interfacebox::ResetDeviceLayerState(); }
    void initialisation_data();
    void initialisation();
    void strobedNibbles();
    void textBytes_data();
    void textBytes();
    void gotoXY_data();
    void gotoXY();
    void writeAtPlacesText();
    void backlight_data();
    void backlight();
    void clearAndOff();
    void noDisplay();
    void timingWaitsOnlyForADisplay();

private:
    // Borrowed pointer: after SetI2cBus the bus belongs to the device layer, so this is set to
    // nullptr wherever the bus is given up.
    fakes::FakeI2cBus* bus = nullptr;
    // Owned by the bus; it is replaced on re-attach and set to nullptr once the model is detached.
    fakes::Hd44780BackpackModel* display = nullptr;
};

// Every test starts from a fresh device layer and bus with one display model at expander address
// 0x27, sized 20 and 4 to match the columns up to 19 and rows up to 3 used below.
void TstLcd::init() {
    interfacebox::ResetDeviceLayerState();
    auto owned = std::make_unique<fakes::FakeI2cBus>();
    // The raw pointer is taken before the unique_ptr is moved into the device layer, and it stays
    // usable only while that layer keeps the bus.
    bus = owned.get();
    display = &bus->attach<fakes::Hd44780BackpackModel>(0x27, 20, 4);
    SetI2cBus(std::move(owned));
    I2COpenBus();
    I2CSelectDevice(I2CAddressLcd());
    // The display is initialised here and its logs cleared afterwards, so each test compares only
    // the traffic of its own calls.
    LcdInitialize();
    display->transfers.clear();
    display->expanderBytes.clear();
}

// Any value other than "power-on" takes the plain re-initialise branch; "half" and "8-bit" add
// strobes on top of it.
void TstLcd::initialisation_data() {
    QTest::addColumn<QString>("before"); // the controller's state when the program starts
    QTest::newRow("power-on") << "power-on";
    QTest::newRow("initialised by an earlier run") << "4-bit";
    QTest::newRow("halfway through a byte") << "half";
    QTest::newRow("left in 8-bit mode") << "8-bit";
}

void TstLcd::initialisation() {
    QFETCH(QString, before);
    // A new model is in its power-on state, which the two checks below confirm before anything is
    // sent.
    bus->detach(0x27);
    display = &bus->attach<fakes::Hd44780BackpackModel>(0x27, 20, 4);
    QVERIFY(display->eightBitInterface());
    QVERIFY(!display->displayOn());
    if (before != "power-on") {
        // Initialising and writing first leaves a 4-bit controller with text in row 1 and a moved
        // address, both of which the second initialisation must undo.
        LcdInitialize();
        LcdWriteAt(0, 1, "alt");
    }
    if (before == "half") LcdStrobe(0x50); // a program ended between the two nibbles
    if (before == "8-bit") {
        LcdStrobe(0x30);
        LcdStrobe(0x30);
    }
    // Reset so the count checked afterwards covers only the initialisation below and the writes
    // after it.
    display->ignoredWhileBusy = 0;
    LcdInitialize();
    QVERIFY(!display->eightBitInterface());
    QVERIFY(display->twoLines());
    QVERIFY(!display->font5x10());
    QVERIFY(display->displayOn());
    QVERIFY(!display->cursorOn());
    QVERIFY(!display->blinkOn());
    QVERIFY(display->incrementing());
    QVERIFY(!display->shiftingDisplay());
    QCOMPARE(display->ignoredWhileBusy, 0);
    QCOMPARE(display->invalidAddresses, 0);
    // All four rows are empty and the address is 0 even when text was written before, so the
    // initialisation also clears the display.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(display->rowText(row), std::string());
    QCOMPARE(display->address(), 0);
    // Writes after the initialisation must land intact, which holds only if the controller now
    // takes the nibbles in step; "da" at column 2 gives two leading blanks.
    LcdWriteAt(0, 0, "Willkommen");
    LcdWriteAt(2, 1, "da");
    QCOMPARE(display->rowText(0), std::string("Willkommen"));
    QCOMPARE(display->rowText(1), std::string("  da"));
    QCOMPARE(display->ignoredWhileBusy, 0);
}

void TstLcd::strobedNibbles() {
    LcdBacklight(true);
    display->expanderBytes.clear();
    // Worked bytes: the high nibble 0xA with RS gives 0xAD = 0xA0 | 0x08 backlight | 0x04 E | 0x01
    // RS, then 0xA9 with E cleared; the low nibble 0x5 gives 0x5D and 0x59.
    LcdWriteByte(0xA5, 1);
    // High nibble then low nibble, each with E set then cleared, RS and backlight on.
    QCOMPARE(display->expanderBytes, Bytes({0xAD, 0xA9, 0x5D, 0x59}));
    LcdBacklight(false);
    display->expanderBytes.clear();
    // An instruction with the backlight off carries neither 0x08 nor 0x01: 0x3C becomes 0x34,
    // 0x30, 0xC4, 0xC0.
    LcdCommand(0x3C);
    QCOMPARE(display->expanderBytes, Bytes({0x34, 0x30, 0xC4, 0xC0}));
    // The model decodes the same strobes back into one data byte and one instruction, and nothing
    // is read from the display.
    QCOMPARE(display->dataBytes(), Bytes({0xA5}));
    QCOMPARE(display->instructions(), Bytes({0x3C}));
    QCOMPARE(display->readStrobes, 0);
}

// Upper and lower umlauts share one byte; ß, ° and µ each become a single byte; any other
// character keeps its UTF-8 bytes unchanged.
void TstLcd::textBytes_data() {
    QTest::addColumn<QByteArray>("text"); // UTF-8
    QTest::addColumn<Bytes>("sent");
    // Ten characters give ten bytes: "ö", two bytes in UTF-8, is sent as the one byte 0xEF.
    QTest::newRow("Größe 5 °C") << QByteArray("Größe 5 °C")
                                << Bytes{'G', 'r', 0xEF, 0xE2, 'e', ' ', '5', ' ', 0xDF, 'C'};
    QTest::newRow("upper umlauts") << QByteArray("ÄÖÜ") << Bytes{0xE1, 0xEF, 0xF5};
    QTest::newRow("lower umlauts") << QByteArray("äöü") << Bytes{0xE1, 0xEF, 0xF5};
    QTest::newRow("micro sign") << QByteArray("5 µA") << Bytes{'5', ' ', 0xE4, 'A'};
    QTest::newRow("repeated") << QByteArray("üüßß") << Bytes{0xF5, 0xF5, 0xE2, 0xE2};
    QTest::newRow("other UTF-8 unchanged")
        << QByteArray("é€") << Bytes{0xC3, 0xA9, 0xE2, 0x82, 0xAC};
    QTest::newRow("empty") << QByteArray() << Bytes{};
}

void TstLcd::textBytes() {
    QFETCH(QByteArray, text);
    QFETCH(Bytes, sent);
    // LcdWriteText sends data bytes only, with no address instruction, so it writes wherever the
    // address already is.
    LcdWriteText(text.toStdString());
    QCOMPARE(display->dataBytes(), sent);
    QVERIFY(display->instructions().empty());
}

// Each instruction is 0x80 plus the row's start address plus the column, with rows 0 to 3 starting
// at 0x00, 0x40, 0x14 and 0x54: 3,2 gives 0x80 + 0x14 + 3 = 0x97, and 19,3 gives 0x80 + 0x54 + 19
// = 0xE7.
void TstLcd::gotoXY_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("instruction");
    QTest::newRow("0,0") << 0 << 0 << 0x80;
    QTest::newRow("0,1") << 0 << 1 << 0xC0;
    QTest::newRow("3,2") << 3 << 2 << 0x97;
    QTest::newRow("19,3") << 19 << 3 << 0xE7;
    // Rows past 3 wrap round, so row 4 addresses like row 0 and row 5 like row 1.
    QTest::newRow("row 4 is row 0") << 2 << 4 << 0x82;
    QTest::newRow("row 5 is row 1") << 0 << 5 << 0xC0;
}

void TstLcd::gotoXY() {
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, instruction);
    LcdGotoXY(column, row);
    QCOMPARE(display->instructions(), Bytes({std::uint8_t(instruction)}));
}

// Writes in any row order land at their own addresses. The expected strings keep leading blanks up
// to the column, a cleared row compares as empty, and "Maß" shows the ß replacement in place.
void TstLcd::writeAtPlacesText() {
    LcdClear();
    LcdWriteAt(0, 1, "Hallo");
    LcdWriteAt(3, 0, "Welt");
    LcdWriteAt(2, 3, "unten");
    LcdWriteAt(5, 2, "Maß");
    QCOMPARE(display->rowText(0), std::string("   Welt"));
    QCOMPARE(display->rowText(1), std::string("Hallo"));
    QCOMPARE(display->rowText(2), std::string("     Ma\xE2"));
    QCOMPARE(display->rowText(3), std::string("  unten"));
}

void TstLcd::backlight_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
}

void TstLcd::backlight() {
    QFETCH(bool, on);
    // Setting the opposite state first makes the second call a real change, and that change must
    // emit exactly one expander byte holding only the backlight bit 0x08, or nothing.
    LcdBacklight(!on);
    display->expanderBytes.clear();
    LcdBacklight(on);
    QCOMPARE(display->expanderBytes, Bytes({std::uint8_t(on ? 0x08 : 0x00)}));
    QCOMPARE(display->backlight(), on);
    display->expanderBytes.clear();
    LcdWriteAt(0, 1, "Licht");
    // "Licht" is one address instruction plus five data bytes, each sent as two nibbles with E
    // high then low: 6 × 4 = 24 expander bytes, each carrying the backlight bit as set.
    QCOMPARE(display->expanderBytes.size(), std::size_t(6 * 4));
    for (std::uint8_t b : display->expanderBytes)
        QCOMPARE(bool(b & 0x08), on);
    QCOMPARE(display->rowText(1), std::string("Licht"));
}

void TstLcd::clearAndOff() {
    LcdBacklight(true);
    LcdWriteAt(0, 0, "abc");
    LcdWriteAt(0, 1, "def");
    display->transfers.clear();
    LcdClear();
    // Clearing sends 0x01 then 0x02, empties the rows and returns the address to 0, while the
    // backlight keeps its state.
    QCOMPARE(display->instructions(), Bytes({0x01, 0x02}));
    QCOMPARE(display->rowText(0), std::string());
    QCOMPARE(display->rowText(1), std::string());
    QCOMPARE(display->address(), 0);
    QVERIFY(display->backlight());
    // Text is written again so LcdOff has something to clear.
    LcdWriteText("xyz");
    display->transfers.clear();
    // LcdOff sends the same two instructions and then switches the backlight off, so the last
    // expander byte is 0x00 with no backlight, E or RS bit.
    LcdOff();
    QCOMPARE(display->instructions(), Bytes({0x01, 0x02}));
    QCOMPARE(display->rowText(0), std::string());
    QVERIFY(!display->backlight());
    QCOMPARE(display->expanderBytes.back(), std::uint8_t(0x00));
}

// With the model detached, every call must still reach the bus, and each logged transfer must
// carry result 0.
void TstLcd::noDisplay() {
    bus->detach(0x27);
    display = nullptr;
    bus->clearLog();
    LcdClear();
    LcdBacklight(true);
    LcdWriteAt(0, 1, "niemand");
    LcdOff();
    QVERIFY(!bus->log().empty());
    for (const fakes::I2cTransfer& t : bus->log())
        QCOMPARE(t.result, 0);
    // Without any bus as well.
    SetI2cBus(nullptr);
    // The fake was handed over and is now given up, so it is no longer reached through this
    // pointer; the calls below must return without any bus.
    bus = nullptr;
    LcdWriteAt(0, 0, "niemand");
    LcdOff();
}

void TstLcd::timingWaitsOnlyForADisplay() {
    // Twenty characters: 80 ms of enable-pulse waits for a display that is there.
    const std::string text(20, 'x');
    QElapsedTimer clock;
    clock.start();
    // A present display needs at least 80 ms for twenty characters, 4 ms per character on average.
    LcdWriteAt(0, 0, text);
    QVERIFY2(clock.elapsed() >= 80, qPrintable(QString::number(clock.elapsed())));
    // Nothing answers at the display's address, or there is no bus: no waiting.
    bus->detach(0x27);
    clock.restart();
    // One hundred characters with nothing answering at 0x27 must stay within timeBudgetMs(80),
    // although a present display would need 400 ms of waits for them.
    for (int i = 0; i < 5; ++i)
        LcdWriteAt(0, 0, text);
    QVERIFY2(clock.elapsed() < timeBudgetMs(80), qPrintable(QString::number(clock.elapsed())));
    SetI2cBus(nullptr);
    bus = nullptr;
    clock.restart();
    // With no bus at all, five rounds of initialise, write and clear must also stay within the
    // budget.
    for (int i = 0; i < 5; ++i) {
        LcdInitialize();
        LcdWriteAt(0, 0, text);
        LcdClear();
    }
    QVERIFY2(clock.elapsed() < timeBudgetMs(80), qPrintable(QString::number(clock.elapsed())));
}

QTEST_APPLESS_MAIN(TstLcd)
#include "tst_lcd.moc"
