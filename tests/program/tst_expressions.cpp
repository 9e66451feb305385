// Values and conditions: normalised lines, patterns, numbers, terms, the Zahl register and
// every kind of condition, on the simulated inputs with a fixed clock.
#include "clock.h"
#include "device_state.h"
#include "expressions.h"
#include "interfacebox.h"
#include "simulation.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <pty.h>
#include <thread>
#include <unistd.h>

using interfacebox::SimulatedValue;

namespace {
// At 10 s the simulated input A (and with it the digital inputs) reads 127 = 0b01111111.
constexpr std::uint32_t kTenSeconds = 10000;
} // namespace

// Each test function starts from a reset device layer, with the millisecond clock reading m_now at
// 10 s, so times and simulated inputs are fixed.
class TstExpressions : public QObject {
    Q_OBJECT

    std::uint32_t m_now = kTenSeconds;

private slots:
    void init() {
        interfacebox::ResetDeviceLayerState();
        m_now = kTenSeconds;
        interfacebox::SetMillisecondClock([this] { return m_now; });
    }
    // An empty function restores the default clock; the hook captures this and must not outlive
    // the test object.
    void cleanup() { interfacebox::SetMillisecondClock({}); }

    // The rows expect the leading run of blanks and tabs to shrink to its last character, as
    // blank, tab, tab becomes one tab, and the rest upper-cased in ASCII only, so ä, ö, ü and ß
    // stay while x becomes X.
    void normaliseLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("one blank") << " Ausgänge = 15"
                                   << " AUSGäNGE = 15";
        QTest::newRow("blank and tabs") << " \t\tZahl + 1"
                                        << "\tZAHL + 1";
        QTest::newRow("no lead") << "PROGRAMM"
                                 << "PROGRAMM";
        QTest::newRow("three blanks") << "   abc"
                                      << " ABC";
        QTest::newRow("only blanks") << "   "
                                     << " ";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("umlauts stay") << " ÄÖÜ äöü ß x"
                                      << " ÄÖÜ äöü ß X";
    }
    void normaliseLine() {
        QFETCH(QString, line);
        QFETCH(QString, normalised);
        QCOMPARE(QString::fromStdString(NormaliseLine(line.toStdString())), normalised);
    }

    // The rightmost letter sets bit 0: OIOI makes bits 3 to 0 read 0101, giving 5 on 0 and
    // 11110101 = 245 on 255; X keeps a bit and T inverts it, so TT on 101 gives 110 = 6. Letters
    // beyond bit 7 change nothing, an empty text returns the base, and anything but upper-case O,
    // I, X and T gives -1.
    void bitPatterns_data() {
        QTest::addColumn<int>("base");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::newRow("OIOI on 0") << 0 << "OIOI" << 5;
        QTest::newRow("OIOI on 255") << 255 << "OIOI" << 245;
        QTest::newRow("XXXO on 255") << 255 << "XXXO" << 254;
        QTest::newRow("T inverts") << 5 << "TT" << 6;
        QTest::newRow("ninth letter has no effect") << 0 << "IOOOOOOOO" << 0;
        QTest::newRow("ten I") << 0 << "IIIIIIIIII" << 255;
        QTest::newRow("empty keeps base") << 77 << "" << 77;
        QTest::newRow("lower case is no pattern") << 0 << "oioi" << -1;
        QTest::newRow("digit is no pattern") << 0 << "OI0I" << -1;
        QTest::newRow("number is no pattern") << 3 << "15" << -1;
    }
    void bitPatterns() {
        QFETCH(int, base);
        QFETCH(QString, text);
        QFETCH(int, result);
        QCOMPARE(TryBitPattern(base, text.toStdString()), result);
    }

    // The rows expect splitting at blanks only, with runs of blanks skipped and exactly four
    // words: later words are dropped, missing ones come back empty, and a tab stays inside its
    // word.
    void splitConditionWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("time") << "ZEIT > 3 SEKUNDEN" << QStringList{"ZEIT", ">", "3", "SEKUNDEN"};
        QTest::newRow("input bit") << "EINGANG 3 = I" << QStringList{"EINGANG", "3", "=", "I"};
        QTest::newRow("runs of blanks") << "   ZAHL   =  5  " << QStringList{"ZAHL", "=", "5", ""};
        QTest::newRow("rest ignored") << "A B C D E F" << QStringList{"A", "B", "C", "D"};
        QTest::newRow("empty") << "" << QStringList{"", "", "", ""};
        QTest::newRow("tab is no separator") << "X\tY Z" << QStringList{"X\tY", "Z", "", ""};
    }
    void splitConditionWords() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        const auto got = SplitConditionWords(text.toStdString());
        QStringList list;
        for (const auto& w : got)
            list << QString::fromStdString(w);
        QCOMPARE(list, words);
    }

    // ParseWholeNumber takes an optional sign and digits within the int range; ParseDecimal also
    // takes a point with either side missing and an exponent. Both refuse a comma, a trailing
    // blank, a lone sign or point and an open exponent.
    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isWhole");
        QTest::addColumn<int>("whole");
        QTest::addColumn<bool>("isDecimal");
        QTest::addColumn<double>("decimal");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("15") << "15" << true << 15 << true << 15.0;
        QTest::newRow("-1") << "-1" << true << -1 << true << -1.0;
        QTest::newRow("+7") << "+7" << true << 7 << true << 7.0;
        QTest::newRow("int max") << "2147483647" << true << 2147483647 << true << 2147483647.0;
        QTest::newRow("int min") << "-2147483648" << true << std::numeric_limits<int>::min() << true
                                 << -2147483648.0;
        // 2147483648 no longer fits an int, so only the decimal parse accepts it.
        QTest::newRow("beyond 32 bits") << "2147483648" << false << 0 << true << 2147483648.0;
        QTest::newRow("2.5") << "2.5" << false << 0 << true << 2.5;
        QTest::newRow("2,5") << "2,5" << false << 0 << false << 0.0;
        QTest::newRow(".5 and 5.") << ".5" << false << 0 << true << 0.5;
        QTest::newRow("exponent") << "1e3" << false << 0 << true << 1000.0;
        // Overflow gives infinity and underflow gives 0, while the words inf and nan are refused.
        QTest::newRow("huge") << "1e999" << false << 0 << true << inf;
        QTest::newRow("huge negative") << "-1e999" << false << 0 << true << -inf;
        QTest::newRow("tiny") << "1e-999" << false << 0 << true << 0.0;
        QTest::newRow("trailing blank") << "15 " << false << 0 << false << 0.0;
        QTest::newRow("empty") << "" << false << 0 << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0 << false << 0.0;
        QTest::newRow("point only") << "." << false << 0 << false << 0.0;
        QTest::newRow("inf is no number") << "inf" << false << 0 << false << 0.0;
        QTest::newRow("nan is no number") << "nan" << false << 0 << false << 0.0;
        QTest::newRow("open exponent") << "1e" << false << 0 << false << 0.0;
    }
    // The values are compared only where a parse should succeed; the 0 in the other rows is not
    // read.
    void numbers() {
        QFETCH(QString, text);
        QFETCH(bool, isWhole);
        QFETCH(int, whole);
        QFETCH(bool, isDecimal);
        QFETCH(double, decimal);
        const auto w = ParseWholeNumber(text.toStdString());
        QCOMPARE(w.has_value(), isWhole);
        if (isWhole) QCOMPARE(*w, whole);
        const auto d = ParseDecimal(text.toStdString());
        QCOMPARE(d.has_value(), isDecimal);
        if (isDecimal) QCOMPARE(*d, decimal);
    }

    // Results stay within one byte: 300 gives 300 - 256 = 44, -1 gives 255, 77 / 2 truncates to
    // 38, and 5 / -1 = -5 gives 251, while / 0 keeps the register. ! inverts whatever the operand,
    // < and > shift left and right (200 doubled is 400, less 256 is 144), and ~ is exclusive or,
    // so 15 ~ 255 = 240.
    void zahlCommand_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("= 300 wraps") << " ZAHL = 300" << 0 << 44;
        QTest::newRow("= -1") << " ZAHL = -1" << 0 << 255;
        QTest::newRow("/ 0 leaves it") << " ZAHL / 0" << 77 << 77;
        QTest::newRow("/ 2 truncates") << " ZAHL / 2" << 77 << 38;
        QTest::newRow("/ -1") << " ZAHL / -1" << 5 << 251;
        QTest::newRow("pattern on 0") << " ZAHL = OIOI" << 0 << 5;
        QTest::newRow("pattern on 255") << " ZAHL = OIOI" << 255 << 245;
        QTest::newRow("! inverts") << " ZAHL ! 7" << 0x0F << 0xF0;
        QTest::newRow("< doubles") << " ZAHL < 1" << 200 << 144;
        QTest::newRow("> halves") << " ZAHL > 1" << 201 << 100;
        // The row expects a shift by 33 to act as a shift by 1, so 3 becomes 6.
        QTest::newRow("shift by 33 is by 1") << " ZAHL < 33" << 3 << 6;
        QTest::newRow("+ 10 at 250") << " ZAHL + 10" << 250 << 4;
        QTest::newRow("- 5 at 3") << " ZAHL - 5" << 3 << 254;
        QTest::newRow("* 2 at 200") << " ZAHL * 2" << 200 << 144;
        // Only the low byte counts: 2147483647 ends in 0xFF, and 255 × 255 = 65025 = 254 × 256 +
        // 1.
        QTest::newRow("* huge") << " ZAHL * 2147483647" << 255 << 1;
        QTest::newRow("&") << " ZAHL & 12" << 10 << 8;
        QTest::newRow("|") << " ZAHL | 5" << 10 << 15;
        QTest::newRow("~") << " ZAHL ~ 255" << 15 << 240;
        QTest::newRow("unknown operator") << " ZAHL ? 5" << 9 << 9;
        QTest::newRow("nested line") << "\tZAHL + 1" << 9 << 10;
        QTest::newRow("too short") << " ZAHL" << 9 << 9;
        QTest::newRow("empty operand keeps it") << " ZAHL = " << 9 << 9;
        QTest::newRow("operand A-Eingang") << " ZAHL = A-EINGANG" << 0 << 127;
        // C-Eingang names nothing and counts as -1, so 9 + (-1) = 8.
        QTest::newRow("operand names nothing") << " ZAHL + C-EINGANG" << 9 << 8;
        // Lines that use ZAHL as the operand of another command leave the register alone.
        QTest::newRow("Ausgang line keeps it") << " AUSGANG 0 = ZAHL" << 9 << 9;
        QTest::newRow("Ausgänge line keeps it") << " AUSGäNGE = ZAHL" << 9 << 9;
        QTest::newRow("Schreibe line keeps it") << " SCHREIBE ZAHL" << 9 << 9;
    }
    // The lines are passed already normalised: upper case, with a single leading blank or tab.
    void zahlCommand() {
        QFETCH(QString, line);
        QFETCH(int, before);
        QFETCH(int, after);
        Evaluator e;
        e.Zahl = before;
        e.ApplyZahlCommand(line.toStdString());
        QCOMPARE(e.Zahl, after);
    }

    // Terms that name nothing, or numbers that do not parse, give -1.
    void evaluateTerm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        const int a = SimulatedValue(1, kTenSeconds);
        QTest::newRow("Zahl") << "ZAHL" << 7;
        QTest::newRow("A-Eingang") << "A-EINGANG" << a;
        QTest::newRow("B-Eingang") << "B-EINGANG" << SimulatedValue(2, kTenSeconds);
        QTest::newRow("Eingänge") << "EINGäNGE" << a;
        // Normalising upper-cases ASCII only, so the keyword carries a lower-case ä, and a capital
        // Ä names nothing.
        QTest::newRow("capital umlaut names nothing") << "EINGÄNGE" << -1;
        QTest::newRow("Ausgänge") << "AUSGäNGE" << 0x5A;
        // 127 has bits 0 to 6 set, so bit 0 reads 1 and bit 7 reads 0.
        QTest::newRow("Eingang 0") << "EINGANG 0" << 1;
        QTest::newRow("Eingang 7") << "EINGANG 7" << 0;
        QTest::newRow("C-Eingang names nothing") << "C-EINGANG" << -1;
        // Of two keywords, the later one decides the value.
        QTest::newRow("last keyword wins") << "ZAHL A-EINGANG" << a;
        QTest::newRow("leading 0") << "0X" << 0;
        QTest::newRow("number overrides") << "0815" << 815;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("blank after number") << "15 " << -1;
        QTest::newRow("beyond 32 bits") << "99999999999" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    // Checks that input A reads 127 at 10 s, and sets the outputs to 0x5A for the Ausgänge row.
    void evaluateTerm() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(SimulatedValue(1, kTenSeconds), 127);
        interfacebox::WriteDigitalOutputs(0x5A);
        Evaluator e;
        e.Zahl = 7;
        QCOMPARE(e.EvaluateTerm(text.toStdString()), value);
    }

    // The value holds from 5000 to 5999 ms and changes at 6000, so it is drawn at most once per
    // whole second of the clock, within 0 to 255.
    void randomValueChangesAtMostOncePerSecond() {
        Evaluator e;
        m_now = 5000;
        const int first = e.EvaluateTerm("ZUFALLSWERT");
        for (std::uint32_t t : {5000u, 5250u, 5500u, 5999u}) {
            m_now = t;
            QCOMPARE(e.EvaluateTerm("ZUFALLSWERT"), first);
        }
        QVERIFY(first >= 0 && first <= 255);
        m_now = 6000;
        QVERIFY(e.EvaluateTerm("ZUFALLSWERT") != first);
    }

    // The rows expect = to compare; < and > to order; & to be true when the operands share a set
    // bit (5 & 4 = 4, but 2 & 4 = 0); | and ! with 0 to be true for 3 and | false for 0; and ~ to
    // be true when the values differ. An unknown or missing operator gives false.
    void evaluateCondition_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("zahl");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("result");
        QTest::newRow("Tastendruck up") << "TASTENDRUCK" << 0 << false << false;
        QTest::newRow("Tastendruck held") << "TASTENDRUCK" << 0 << true << true;
        QTest::newRow("Zahl = 5 true") << "ZAHL = 5" << 5 << false << true;
        QTest::newRow("Zahl = 5 false") << "ZAHL = 5" << 4 << false << false;
        QTest::newRow("Zahl < 128") << "ZAHL < 128" << 127 << false << true;
        QTest::newRow("Zahl > 128") << "ZAHL > 128" << 127 << false << false;
        QTest::newRow("Zahl & 4 set") << "ZAHL & 4" << 5 << false << true;
        QTest::newRow("Zahl & 4 clear") << "ZAHL & 4" << 2 << false << false;
        QTest::newRow("Zahl | 0 at 0") << "ZAHL | 0" << 0 << false << false;
        QTest::newRow("Zahl | 0 at 3") << "ZAHL | 0" << 3 << false << true;
        QTest::newRow("Zahl ! 0 like |") << "ZAHL ! 0" << 3 << false << true;
        QTest::newRow("Zahl ~ equal") << "ZAHL ~ 5" << 5 << false << false;
        QTest::newRow("Zahl ~ differ") << "ZAHL ~ 5" << 4 << false << true;
        QTest::newRow("unknown operator") << "ZAHL ? 5" << 5 << false << false;
        QTest::newRow("no operator") << "ZAHL" << 0 << false << false;
        // IIXX applied to 12 gives 12, equal to Zahl; applied to 8 it sets bit 2 and gives 12,
        // which differs from 8.
        QTest::newRow("pattern holds") << "ZAHL = IIXX" << 12 << false << true;
        QTest::newRow("pattern fails") << "ZAHL = IIXX" << 8 << false << false;
        QTest::newRow("A-Eingang = 127") << "A-EINGANG = 127" << 0 << false << true;
        QTest::newRow("A-Eingang > 200") << "A-EINGANG > 200" << 0 << false << false;
        // Both sides take the last keyword of the text, so Zahl = A-Eingang compares 127 with 127.
        QTest::newRow("A-Eingang on the right wins the left side too")
            << "ZAHL = A-EINGANG" << 0 << false << true;
        // Both sides read B, and a value is not greater than itself.
        QTest::newRow("Zahl > B-Eingang reads B twice")
            << "ZAHL > B-EINGANG" << 255 << false << false;
        QTest::newRow("Eingänge = 127") << "EINGäNGE = 127" << 0 << false << true;
        QTest::newRow("Eingänge pattern") << "EINGäNGE = IIXX" << 0 << false << true;
        QTest::newRow("Eingang 0 = I") << "EINGANG 0 = I" << 0 << false << true;
        QTest::newRow("Eingang 7 = I") << "EINGANG 7 = I" << 0 << false << false;
        QTest::newRow("Eingang 7 = O") << "EINGANG 7 = O" << 0 << false << true;
        QTest::newRow("Eingang 0 = 1") << "EINGANG 0 = 1" << 0 << false << true;
        QTest::newRow("Eingang 0 = X") << "EINGANG 0 = X" << 0 << false << false;
        // Bit 40 lies outside the byte, so the condition is false.
        QTest::newRow("Eingang 40 = I") << "EINGANG 40 = I" << 0 << false << false;
        QTest::newRow("capital umlaut names nothing") << "EINGÄNGE = 127" << 0 << false << false;
        // 2,5 with a comma is no number, so the comparison gives false.
        QTest::newRow("Zeit with comma") << "ZEIT < 2,5 SEKUNDEN" << 0 << false << false;
        QTest::newRow("nothing") << "NICHTS" << 0 << true << false;
    }
    void evaluateCondition() {
        QFETCH(QString, text);
        QFETCH(int, zahl);
        QFETCH(bool, ctrl);
        QFETCH(bool, result);
        Evaluator e;
        e.Zahl = zahl;
        // ctrlHeld is replaced by the row's value, so Tastendruck reads that.
        e.ctrlHeld = [ctrl] { return ctrl; };
        QCOMPARE(e.EvaluateCondition(text.toStdString()), result);
    }

    // Trace: the clock starts at 1000 ms, so at 3000 exactly 2 s have passed, which is equal but
    // not greater; 1 ms later it is greater and ! holds. Stopping at 3500 freezes 2.5 s, which
    // still reads at 60000 and is formatted as 2.5.
    void timeCondition() {
        Evaluator e;
        m_now = 1000;
        e.ClockStart();
        m_now = 3000;
        QVERIFY(!e.EvaluateCondition("ZEIT > 2 SEKUNDEN"));
        QVERIFY(e.EvaluateCondition("ZEIT = 2 SEKUNDEN"));
        m_now = 3001;
        QVERIFY(e.EvaluateCondition("ZEIT > 2 SEKUNDEN"));
        QVERIFY(e.EvaluateCondition("ZEIT ! 2 SEKUNDEN"));
        m_now = 3500;
        e.ClockStop();
        m_now = 60000;
        QVERIFY(e.EvaluateCondition("ZEIT = 2.5 SEKUNDEN"));
        QVERIFY(e.EvaluateCondition("ZEIT < 3 SEKUNDEN"));
        QVERIFY(!e.EvaluateCondition("ZEIT > 2,5 SEKUNDEN"));
        QCOMPARE(FormatSeconds(e.ClockNow()), std::string("2.5"));
    }

    // Durchläufe compares the pass count at LoopDepth, and a depth of -1 counts as 0 passes; the
    // limit may be a decimal, so 4 > 3.5 holds.
    void passCondition_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("result");
        QTest::newRow("> 3 at 4") << "DURCHLäUFE > 3" << 0 << 4 << true;
        QTest::newRow("> 3 at 3") << "DURCHLäUFE > 3" << 0 << 3 << false;
        QTest::newRow("= 2 inner level") << "DURCHLäUFE = 2" << 1 << 2 << true;
        QTest::newRow("decimal limit") << "DURCHLäUFE > 3.5" << 0 << 4 << true;
        QTest::newRow("no loop counts 0") << "DURCHLäUFE = 0" << -1 << 9 << true;
    }
    void passCondition() {
        QFETCH(QString, text);
        QFETCH(int, depth);
        QFETCH(int, passes);
        QFETCH(bool, result);
        Evaluator e;
        e.LoopDepth = depth;
        // PassCount is indexed by level, so the depth -1 row writes nothing.
        if (depth >= 0) e.PassCount[static_cast<std::size_t>(depth)] = passes;
        QCOMPARE(e.EvaluateCondition(text.toStdString()), result);
    }

    // Reads a failed input and expects it to compare below any reading, to report the failure once
    // and to leave the box disconnected.
    void failedReadingIsSmallerThanEveryReading() {
        // A box on a pseudo-terminal answers the first digital read, then falls silent.
        int master = -1, slave = -1;
        char name[64] = {};
        QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
        // openpty gives the slave's name with the /dev/ prefix, and the port name is passed
        // without those five characters.
        const std::string port = std::string(name).substr(5); // without "/dev/"
        // The test expects a positive result when the port opens.
        QVERIFY(interfacebox::OpenSerialPort(port, 9600, 8, 1) > 0);
        // The thread reads one command byte from the master side, replies with a single zero byte
        // and ends.
        std::thread box([master] {
            unsigned char command = 0;
            if (::read(master, &command, 1) == 1) {
                const unsigned char reply = 0;
                [[maybe_unused]] auto n = ::write(master, &reply, 1);
            }
        });
        // The digital read receives that zero byte, and the port stays connected.
        QCOMPARE(interfacebox::ReadDigitalInputs(), 0);
        // After the join, nothing answers any later request.
        box.join();
        QVERIFY(interfacebox::IsConnected());
        // Nothing comes any more: a shorter wait for the reply ends the same way.
        interfacebox::SetLongestReplyWaitMs(50);
        Evaluator e;
        int failures = 0;
        e.readingFailed = [&] { ++failures; };
        // Reading A fails; the condition still holds because a failed reading compares below 255,
        // readingFailed is called once, and the port counts as disconnected.
        QVERIFY(e.EvaluateCondition("A-EINGANG < 255"));
        QCOMPARE(failures, 1);
        QVERIFY(!interfacebox::IsConnected());
        // The serial port is closed before both pty descriptors.
        interfacebox::CloseSerialPort();
        ::close(slave);
        ::close(master);
    }
};

// No widgets are needed, so the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TstExpressions)
#include "tst_expressions.moc"
