// Program execution through the engine with a fake host, the simulated inputs and a fixed
// clock: commands, loops, branches, waits, the end test and the run's start and stop.
#include "clock.h"
#include "device_state.h"
#include "fake_program_host.h"
#include "interfacebox.h"
#include "program_run.h"
#include "simulation.h"
#include "time_budget.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <bit>
#include <fstream>
#include <limits>
#include <memory>

using Lines = std::vector<std::string>;
Q_DECLARE_METATYPE(Lines)

namespace {
// At 10 s the simulated input A (and with it the digital inputs) reads 127 = 0b01111111.
constexpr std::uint32_t kTenSeconds = 10000;
const ToneCommand kNoToneTool{QStringLiteral("/bin/bash"), QStringLiteral("no-such-tone-tool")};

Lines program(std::initializer_list<std::string> body) {
    Lines lines{"PROGRAMM"};
    lines.insert(lines.end(), body);
    lines.push_back("ENDE.");
    return lines;
}

// An example of the language page: a ```tqx block and the ```ausgabe block after it, whose
// lines are shown without the blank that ends every output line.
struct PageExample {
    std::string name;
    Lines program;
    Lines output;
};

std::vector<PageExample> languagePageExamples() {
    std::ifstream page(TESSARO_LANGUAGE_PAGE);
    std::vector<PageExample> examples;
    std::string line, heading;
    Lines* block = nullptr;
    bool outputNext = false;
    while (std::getline(page, line)) {
        if (block) {
            if (line == "```")
                block = nullptr;
            else
                block->push_back(block == &examples.back().output ? line + ' ' : line);
        } else if (line.starts_with("#")) {
            heading = line.substr(line.find(' ') + 1);
        } else if (line == "```tqx") {
            examples.push_back(
                {heading + ", example " + std::to_string(examples.size() + 1), {}, {}});
            block = &examples.back().program;
            outputNext = true;
        } else if (line == "```ausgabe" && outputNext) {
            block = &examples.back().output;
            outputNext = false;
        }
    }
    return examples;
}
} // namespace

class TstInterpreter : public QObject {
    Q_OBJECT

    std::uint32_t m_now = kTenSeconds;
    std::unique_ptr<FakeProgramHost> host;
    std::unique_ptr<ProgramText> text;
    std::unique_ptr<ProgramRun> run;

    Interpreter& interpreter() { return run->interpreter; }

    void load(const Lines& lines) {
        text->lines = lines;
        text->ResetProgramCounter();
    }
    // Steps until the run ends or maxSteps steps ran; returns whether the run ended.
    bool runSteps(int maxSteps = 1000) {
        for (int steps = 1; steps <= maxSteps; ++steps) {
            if (!interpreter().ExecuteStep()) return true;
        }
        return false;
    }
    // Like runSteps, but a pending wait passes at once: the clock jumps by the wait.
    bool runStepsPastWaits(int maxSteps = 1000) {
        for (int steps = 1; steps <= maxSteps; ++steps) {
            if (interpreter().WaitMs > 0) m_now += static_cast<std::uint32_t>(interpreter().WaitMs);
            if (!interpreter().ExecuteStep()) return true;
        }
        return false;
    }
    // Starts the run and ticks it until it stops; returns the number of ticks.
    int runToStop(int maxTicks = 1000) {
        run->ButtonRUNClick();
        int ticks = 0;
        while (run->IsRunning() && ticks < maxTicks) {
            run->TimerRunTimer();
            ++ticks;
        }
        return ticks;
    }

private slots:
    void init() {
        interfacebox::ResetDeviceLayerState();
        m_now = kTenSeconds;
        interfacebox::SetMillisecondClock([this] { return m_now; });
        host = std::make_unique<FakeProgramHost>();
        text = std::make_unique<ProgramText>();
        run = std::make_unique<ProgramRun>(*text, *host);
        interpreter().toneCommand = kNoToneTool;
    }
    void cleanup() {
        run.reset();
        interfacebox::SetMillisecondClock({});
    }

    void defaultProgramWritesOneLineInThreeSteps() {
        QCOMPARE(interfacebox::ReadAnalogInput(1), 127);
        QCOMPARE(runToStop(), 3);
        const std::string line = "HALLO WELT, ANALOG A = 127 ";
        QCOMPARE(host->output, Lines{line});
        QCOMPARE(host->displayWrites, (std::vector<std::pair<int, std::string>>{{1, line}}));
        QCOMPARE(host->statuses,
                 (Lines{" Programm gestartet", ">Programm: " + line, " Programm beendet"}));
        QCOMPARE(host->backlight, (std::vector<bool>{true, false}));
        QCOMPARE(text->ProgramCounter, 3);
    }

    void runs_data() {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<int>("maxSteps");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<Lines>("output");
        QTest::newRow("Bis Durchläufe > 3 runs the body four times")
            << program({" Wiederhole", " \tSchreibe x", " Bis Durchläufe > 3"}) << 100 << true
            << Lines{"X ", "X ", "X ", "X "};
        QTest::newRow("Durchläufe written in a loop")
            << program({" Wiederhole", " \tSchreibe Durchläufe", " Bis Durchläufe > 2"}) << 100
            << true << Lines{"1 ", "2 ", "3 "};
        QTest::newRow("nested loops count their own passes")
            << program({" Wiederhole", " \tWiederhole", " \t\tSchreibe Durchläufe",
                        " \tBis Durchläufe > 1", " \tSchreibe außen Durchläufe",
                        " Bis Durchläufe > 1"})
            << 100 << true << Lines{"1 ", "2 ", "AUßEN 1 ", "1 ", "2 ", "AUßEN 2 "};
        QTest::newRow("Zahl counts, first step resets it")
            << program({" Zahl + 1", " Schreibe Zahl"}) << 100 << true << Lines{"1 "};
        QTest::newRow("false Wenn without Sonst continues after EndeWenn")
            << program({" Wenn Zahl = 1 Dann", " \tSchreibe ja", " EndeWenn", " Schreibe danach"})
            << 100 << true << Lines{"DANACH "};
        QTest::newRow("true Wenn skips the Sonst part")
            << program({" Zahl = 1", " Wenn Zahl = 1 Dann", " \tSchreibe ja", " Sonst",
                        " \tSchreibe nein", " EndeWenn", " Schreibe danach"})
            << 100 << true << Lines{"JA ", "DANACH "};
        QTest::newRow("false Wenn runs the Sonst part")
            << program({" Wenn Zahl = 1 Dann", " \tSchreibe ja", " Sonst", " \tSchreibe nein",
                        " EndeWenn", " Schreibe danach"})
            << 100 << true << Lines{"NEIN ", "DANACH "};
        QTest::newRow("nested branches")
            << program({" Wenn Zahl = 0 Dann", " \tWenn Zahl = 1 Dann", " \t\tSchreibe a",
                        " \tSonst", " \t\tSchreibe b", " \tEndeWenn", " \tSchreibe c", " Sonst",
                        " \tSchreibe d", " EndeWenn", " Schreibe e"})
            << 100 << true << Lines{"B ", "C ", "E "};
        QTest::newRow("Sonst deeper than its Wenn jumps to that Wenn's EndeWenn")
            << program({" Wenn Zahl = 0 Dann", " \tSchreibe a", " \tSonst", " \tSchreibe b",
                        " EndeWenn", " Schreibe c"})
            << 100 << true << Lines{"A ", "C "};
        QTest::newRow("Sonst deeper than a false Wenn jumps to that Wenn's EndeWenn")
            << program({" Wenn Zahl = 1 Dann", " \tSchreibe a", " Sonst", " \tSchreibe b",
                        " \tSonst", " \tSchreibe c", " EndeWenn", " Schreibe d"})
            << 100 << true << Lines{"B ", "D "};
        QTest::newRow("false Wenn without partner ends the run")
            << program({" Wenn Zahl = 1 Dann", " \tSchreibe a", " Schreibe b"}) << 100 << true
            << Lines{};
        QTest::newRow("loop of branches")
            << program({" Wiederhole", " \tZahl + 1", " \tWenn Zahl & 1 Dann",
                        " \t\tSchreibe ungerade Zahl", " \tSonst", " \t\tSchreibe gerade Zahl",
                        " \tEndeWenn", " Bis Zahl = 4"})
            << 200 << true << Lines{"UNGERADE 1 ", "GERADE 2 ", "UNGERADE 3 ", "GERADE 4 "};
        QTest::newRow("Bis without a loop goes on below it")
            << program({" Bis Tastendruck", " Schreibe weiter"}) << 100 << true << Lines{"WEITER "};
        QTest::newRow("Sonst and EndeWenn without a branch go on below them")
            << program({" Sonst", " Schreibe a", " EndeWenn", " EndeWenn", " Schreibe b"}) << 100
            << true << Lines{"A ", "B "};
        QTest::newRow("Schreibe with ENDE. ends the run")
            << program({" Schreibe ende.", " Schreibe nie"}) << 100 << true << Lines{"ENDE. "};
        QTest::newRow("Schreibe with DANN searches like a false Wenn")
            << program({" Schreibe dann", " Schreibe nie"}) << 100 << true << Lines{"DANN "};
        QTest::newRow("Schreibe with BIS jumps back like a false Bis")
            << program({" Wiederhole", " \tZahl + 1", " \tSchreibe Zahl bis", " Bis Zahl > 2"})
            << 12 << false << Lines{"1 BIS ", "2 BIS ", "3 BIS ", "4 BIS ", "5 BIS "};
        QTest::newRow("lines after ENDE. never run")
            << Lines{"PROGRAMM", "ENDE.", " Schreibe nie"} << 100 << true << Lines{};
        QTest::newRow("end of text without ENDE.")
            << Lines{"PROGRAMM", " Schreibe letzte"} << 100 << true << Lines{"LETZTE "};
    }
    void runs() {
        QFETCH(Lines, lines);
        QFETCH(int, maxSteps);
        QFETCH(bool, ends);
        QFETCH(Lines, output);
        load(lines);
        QCOMPARE(runSteps(maxSteps), ends);
        QCOMPARE(host->output, output);
    }

    // The examples of docs/program_language.md run as the page says.
    void languagePage_data() {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<Lines>("output");
        const auto examples = languagePageExamples();
        QVERIFY2(!examples.empty(), "no examples found in " TESSARO_LANGUAGE_PAGE);
        for (const auto& example : examples)
            QTest::newRow(example.name.c_str()) << example.program << example.output;
    }
    void languagePage() {
        QFETCH(Lines, lines);
        QFETCH(Lines, output);
        load(lines);
        QVERIFY(runStepsPastWaits());
        QCOMPARE(host->output, output);
    }

    void outputs_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("zahl");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("analog");
        QTest::newRow("pin 0 on") << 0 << 0 << " Ausgang 0 = I" << 1 << 0;
        QTest::newRow("pin 0 off") << 255 << 0 << " Ausgang 0 = O" << 254 << 0;
        QTest::newRow("pin 7 toggles on") << 0 << 0 << " Ausgang 7 = T" << 128 << 0;
        QTest::newRow("pin 7 toggles off") << 128 << 0 << " Ausgang 7 = T" << 0 << 0;
        QTest::newRow("digit 1") << 0 << 0 << " Ausgang 3 = 1" << 8 << 0;
        QTest::newRow("digit 0") << 255 << 0 << " Ausgang 3 = 0" << 247 << 0;
        QTest::newRow("Zahl odd sets") << 0 << 3 << " Ausgang 2 = Zahl" << 4 << 0;
        QTest::newRow("Zahl even clears") << 255 << 2 << " Ausgang 2 = Zahl" << 251 << 0;
        QTest::newRow("A writes Zahl to the analog output")
            << 5 << 99 << " Ausgang 5 = A" << 5 << 99;
        QTest::newRow("P writes Zahl to the analog output")
            << 5 << 42 << " Ausgang 0 = P" << 5 << 42;
        QTest::newRow("unknown value") << 5 << 0 << " Ausgang 1 = Q" << 5 << 0;
        QTest::newRow("empty value") << 5 << 0 << " Ausgang 1 =" << 5 << 0;
        QTest::newRow("nested line") << 0 << 0 << " \t\tAusgang 4 = I" << 16 << 0;
        QTest::newRow("all eight") << 0 << 0 << " Ausgänge = 15" << 15 << 0;
        QTest::newRow("all eight wrap") << 0 << 0 << " Ausgänge = 300" << 44 << 0;
        QTest::newRow("pattern keeps the high bits") << 255 << 0 << " Ausgänge = OIOI" << 245 << 0;
        QTest::newRow("from Zahl") << 0 << 77 << " Ausgänge = Zahl" << 77 << 0;
        QTest::newRow("from the inputs") << 0 << 0 << " Ausgänge = Eingänge" << 127 << 0;
        QTest::newRow("naming nothing writes nothing")
            << 9 << 0 << " Ausgänge = C-Eingang" << 9 << 0;
        QTest::newRow("negative writes nothing") << 9 << 0 << " Ausgänge = -1" << 9 << 0;
        QTest::newRow("nested all eight") << 0 << 0 << " \tAusgänge = 6" << 6 << 0;
    }
    void outputs() {
        QFETCH(int, before);
        QFETCH(int, zahl);
        QFETCH(QString, line);
        QFETCH(int, after);
        QFETCH(int, analog);
        interfacebox::WriteDigitalOutputs(static_cast<std::uint8_t>(before));
        load(program({" Zahl = " + std::to_string(zahl), line.toStdString()}));
        runSteps();
        QCOMPARE(int(interfacebox::LastDigitalOutputs()), after);
        QCOMPARE(int(interfacebox::LastAnalogOutput()), analog);
    }

    void randomPinTogglesOnePinPerExecution() {
        load({"PROGRAMM", " Wiederhole", " \tAusgang Zufallswert = T", " Bis Tastendruck"});
        std::set<int> pins;
        runSteps(2);
        for (int pass = 0; pass < 30; ++pass) {
            const int before = interfacebox::LastDigitalOutputs();
            QVERIFY(interpreter().ExecuteStep()); // the Ausgang line
            const int changed = before ^ interfacebox::LastDigitalOutputs();
            QCOMPARE(std::popcount(static_cast<unsigned>(changed)), 1);
            pins.insert(std::countr_zero(static_cast<unsigned>(changed)));
            QVERIFY(interpreter().ExecuteStep()); // the Bis line
        }
        QVERIFY(pins.size() > 1);
    }

    void randomOutputsChangeAtMostOncePerSecond() {
        load(program({" Ausgänge = Zufallswert", " Ausgänge = Zufallswert",
                      " Ausgänge = Zufallswert", " Ausgänge = Zufallswert",
                      " Ausgänge = Zufallswert"}));
        m_now = 20000;
        QVERIFY(interpreter().ExecuteStep());
        QVERIFY(interpreter().ExecuteStep());
        const int first = interfacebox::LastDigitalOutputs();
        for (std::uint32_t t : {20200u, 20400u, 20600u, 20999u}) {
            m_now = t;
            interfacebox::WriteDigitalOutputs(static_cast<std::uint8_t>(~first));
            QVERIFY(interpreter().ExecuteStep());
            QCOMPARE(int(interfacebox::LastDigitalOutputs()), first);
        }
    }

    void warte_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("point") << " Warte 2.0 Sekunden" << 2000;
        QTest::newRow("comma") << " Warte 2,5 Sekunden" << 2500;
        QTest::newRow("nested") << " \t\tWarte 1.5 Sekunden" << 1500;
        QTest::newRow("rounded") << " Warte 0.0016 Sekunden" << 2;
        QTest::newRow("zero") << " Warte 0 Sekunden" << 0;
        QTest::newRow("below a millisecond") << " Warte 0.0004 Sekunden" << 0;
        QTest::newRow("negative means no wait") << " Warte -5 Sekunden" << 0;
        QTest::newRow("huge is clamped") << " Warte 1e30 Sekunden" << 2147483647;
        QTest::newRow("beyond double is clamped") << " Warte 1e999 Sekunden" << 2147483647;
        QTest::newRow("just below the clamp") << " Warte 2147483.646 Sekunden" << 2147483646;
        QTest::newRow("no number") << " Warte abc Sekunden" << 0;
        QTest::newRow("without the unit the number is not read") << " Warte 5" << 0;
        QTest::newRow("double blanks") << " Warte  2  Sekunden" << 0;
    }
    void warte() {
        QFETCH(QString, line);
        QFETCH(int, waitMs);
        load(program({line.toStdString()}));
        runSteps(2);
        QCOMPARE(interpreter().WaitMs, waitMs);
    }

    void warteWaitsItsTimeInWholeTicks() {
        load(program({" Warte 2,5 Sekunden", " Schreibe fertig"}));
        m_now = 1000;
        QVERIFY(interpreter().ExecuteStep());
        QVERIFY(interpreter().ExecuteStep());
        QCOMPARE(interpreter().WaitMs, 2500);
        m_now = 3499;
        QVERIFY(interpreter().ExecuteStep());
        QCOMPARE(text->ProgramCounter, 2);
        m_now = 3500;
        QVERIFY(interpreter().ExecuteStep()); // the wait ends, no line runs in this tick
        QCOMPARE(interpreter().WaitMs, 0);
        QVERIFY(host->output.empty());
        QVERIFY(interpreter().ExecuteStep());
        QCOMPARE(host->output, Lines{"FERTIG "});
    }

    void stoppingDuringAWaitKeepsIt() {
        load(program({" Warte 3 Sekunden", " Schreibe fertig"}));
        m_now = 1000;
        run->ButtonRUNClick();
        run->TimerRunTimer();
        run->TimerRunTimer();
        run->ButtonRUNClick();
        QVERIFY(!run->IsRunning());
        m_now = 2000;
        run->ButtonRUNClick();
        run->TimerRunTimer();
        QCOMPARE(text->ProgramCounter, 0); // still waiting: line 0 has not run again
        m_now = 4000;
        run->TimerRunTimer();
        QCOMPARE(interpreter().WaitMs, 0);
        run->TimerRunTimer();
        QCOMPARE(text->ProgramCounter, 1);
    }

    void clockAndTime() {
        load(
            program({" Uhr Start", " Uhr Stop", " Schreibe Zeit", " Uhr Start", " Schreibe Zeit"}));
        m_now = 1000;
        runSteps(2);
        m_now = 3500;
        runSteps(2);
        m_now = 4000;
        runSteps(1);
        m_now = 5250;
        runSteps();
        QCOMPARE(host->output, (Lines{"2.5 ", "1.25 "}));
    }

    void schreibe_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("row");
        QTest::newRow("row 0 leaves an empty word") << " Schreibe 0 Hallo"
                                                    << " HALLO " << 0;
        QTest::newRow("input bits") << " Schreibe Eingang 0 und Eingang 7"
                                    << "1 UND 0 " << 1;
        // Input 0 is 1: "Eingang 0" becomes "1", which forms "EINGANG 1" for the next bit.
        QTest::newRow("a replaced bit forms the next word") << " Schreibe Eingang Eingang 07"
                                                            << "17 " << 1;
        QTest::newRow("row 0 twice") << " Schreibe 0 Schreibe 0x"
                                     << " SCHREIBE X " << 0;
        QTest::newRow("readings")
            << " Schreibe A-Eingang B-Eingang Eingänge EINGÄNGE Zahl"
            << QStringLiteral("127 %1 127 127 0 ").arg(interfacebox::SimulatedValue(2, kTenSeconds))
            << 1;
        QTest::newRow("Durchläufe outside a loop") << " \tSchreibe Durchläufe"
                                                   << "0 " << 1;
        QTest::newRow("Durchläufe at level -1") << " Schreibe DURCHLÄUFE"
                                                << "0 " << 1;
        QTest::newRow("empty words kept") << " Schreibe  zwei  Blanks"
                                          << " ZWEI  BLANKS " << 1;
        QTest::newRow("only whole words replaced") << " Schreibe Hallo, Zahl."
                                                   << "HALLO, ZAHL. " << 1;
        QTest::newRow("no leading blank") << "Schreibe ohne Blank"
                                          << "OHNE BLANK " << 1;
        QTest::newRow("umlauts keep their case") << " Schreibe Grüße Ä"
                                                 << "GRüßE Ä " << 1;
        QTest::newRow("nothing to write") << " Schreibe "
                                          << " " << 1;
    }
    void schreibe() {
        QFETCH(QString, line);
        QFETCH(QString, output);
        QFETCH(int, row);
        load(program({line.toStdString()}));
        runSteps();
        const std::string out = output.toStdString();
        QCOMPARE(host->output, Lines{out});
        QCOMPARE(host->displayWrites, (std::vector<std::pair<int, std::string>>{{row, out}}));
        QCOMPARE(host->statuses.back(), ">Programm: " + out);
    }

    // A line of many megabytes: each word is replaced in one pass over the line, not by moving
    // the rest of the line once per word (10 MB took minutes that way).
    void schreibeLongLineFinishes() {
        const std::string words = "Eingang 3 Wert Eingang 7 "; // input 3 reads 1, input 7 reads 0
        std::string line = " Schreibe ";
        std::string expected;
        while (line.size() < 10'000'000) {
            line += words;
            expected += "1 WERT 0 ";
        }
        load(program({line}));
        QElapsedTimer clock;
        clock.start();
        runSteps(2);
        QVERIFY2(clock.elapsed() < timeBudgetMs(60'000),
                 "a long Schreibe line takes more than a minute");
        QCOMPARE(host->output.size(), std::size_t(1));
        QVERIFY(host->output.front() == expected + ' '); // the empty last word adds one blank
    }

    void schreibeTogglesRecorders() {
        load(program({" Schreibe TY-Schreiber", " Schreibe XY-Schreiber und Bit-Schreiber"}));
        runSteps();
        QCOMPARE(
            host->recorderToggles,
            (std::vector<RecorderKind>{RecorderKind::Yt, RecorderKind::Xy, RecorderKind::Bit}));
        QCOMPARE(host->output, (Lines{"TY-SCHREIBER ", "XY-SCHREIBER UND BIT-SCHREIBER "}));
    }

    void neuesBlattClearsOutputAndDisplay() {
        load(program({" Schreibe a", " Neues Blatt", " Schreibe b"}));
        runSteps();
        QCOMPARE(host->output, Lines{"B "});
        QCOMPARE(host->displayClears, 1);
    }

    void signalTon_data() {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("errors");
        QTest::newRow("tool missing: toolkit beep") << "/bin/bash"
                                                    << "no-such-tone-tool" << 2 << 0;
        QTest::newRow("shell cannot start: reported once") << "/no/such/bash"
                                                           << "sh" << 0 << 1;
        QTest::newRow("shell runs") << "/bin/true"
                                    << "sh" << 0 << 0;
    }
    void signalTon() {
        QFETCH(QString, shell);
        QFETCH(QString, tool);
        QFETCH(int, beeps);
        QFETCH(int, errors);
        interpreter().toneCommand = {shell, tool};
        load(program(
            {" Wiederhole", " \tSignalTon", " \tSchreibe Durchläufe", " Bis Durchläufe > 1"}));
        QCOMPARE(runToStop(), 9);
        QCOMPARE(host->beeps, beeps);
        QCOMPARE(int(host->errors.size()), errors);
        QCOMPARE(host->output, (Lines{"1 ", "2 "}));
        QCOMPARE(host->statuses.back(), std::string(" Programm beendet"));
        // A new run may report again.
        runToStop();
        QCOMPARE(int(host->errors.size()), 2 * errors);
    }

    void nesting_data() {
        QTest::addColumn<QString>("opening");
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("aborted");
        QTest::newRow("500 loops") << " Wiederhole" << 500 << false;
        QTest::newRow("501 loops") << " Wiederhole" << 501 << true;
        QTest::newRow("500 branches") << " Wenn Zahl = 0 Dann" << 500 << false;
        QTest::newRow("501 branches") << " Wenn Zahl = 0 Dann" << 501 << true;
    }
    void nesting() {
        QFETCH(QString, opening);
        QFETCH(int, levels);
        QFETCH(bool, aborted);
        Lines lines{"PROGRAMM"};
        lines.insert(lines.end(), static_cast<std::size_t>(levels), opening.toStdString());
        lines.push_back(" Schreibe innen");
        lines.push_back("ENDE.");
        load(lines);
        runToStop(2000);
        QVERIFY(!run->IsRunning());
        QCOMPARE(host->output.empty(), aborted);
        const std::string& last = host->statuses.back();
        if (aborted)
            QVERIFY(last.find("500") != std::string::npos);
        else
            QCOMPARE(last, std::string(" Programm beendet"));
    }

    void highlighting() {
        load(program({" Zahl + 1", " Zahl + 1", " Zahl + 1"}));
        host->selected = {2, 3};
        run->ButtonRUNClick();
        QCOMPARE(host->selected, std::set<int>{0});
        run->TimerRunTimer();
        host->selected.insert(4); // the user selects a line during the run
        run->TimerRunTimer();
        QCOMPARE(host->selected, (std::set<int>{1, 4}));
        run->TimerRunTimer();
        QCOMPARE(host->selected, (std::set<int>{2, 4}));
        interpreter().MarkCurrentLine = false;
        run->TimerRunTimer();
        QCOMPARE(host->selected, (std::set<int>{2, 4}));
        QCOMPARE(text->MarkedLine, 3);
    }

    void emptyProgramEndsAtTheFirstStep() {
        load({});
        QCOMPARE(runToStop(), 1);
        QVERIFY(host->selected.empty());
        QCOMPARE(host->statuses.back(), std::string(" Programm beendet"));
    }

    void secondRunStartsAfresh() {
        load(program({" Zahl + 1", " Uhr Start", " Schreibe Zahl"}));
        runToStop();
        runToStop();
        QCOMPARE(host->output, (Lines{"1 ", "1 "}));
    }

    void delayPositions_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("interval");
        const int intervals[] = {1, 10, 20, 50, 100, 200, 500, 1000};
        for (int p = 0; p < 8; ++p)
            QTest::addRow("position %d", p) << p << intervals[p];
    }
    void delayPositions() {
        QFETCH(int, position);
        QFETCH(int, interval);
        QCOMPARE(run->TimerRun->interval(), 200);
        run->Slider1Change(position);
        QCOMPARE(run->TimerRun->interval(), interval);
    }

    void runsOnItsTimer() {
        interfacebox::SetMillisecondClock({});
        run->Slider1Change(0);
        QSignalSpy stopped(run.get(), &ProgramRun::runningChanged);
        run->ButtonRUNClick();
        QVERIFY(run->IsRunning());
        QVERIFY(stopped.wait(2000));
        QCOMPARE(stopped.count(), 2);
        QCOMPARE(stopped.last().at(0).toBool(), false);
        QCOMPARE(host->output.size(), std::size_t{1});
    }
};

QTEST_GUILESS_MAIN(TstInterpreter)
#include "tst_interpreter.moc"
