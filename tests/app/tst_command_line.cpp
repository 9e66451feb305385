// The tessaro executable as a command-line tool: usage texts and exit codes, the help, and the
// window's message for a port that does not exist.
#include "tessaro_process.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
// A port name that no system has.
const QString kMissingPort = QStringLiteral("pts/987654");
} // namespace

// Each test slot starts the built executable as a child process, through Tessaro or a plain
// QProcess, and judges it only by its exit code, its two output streams and the files it leaves
// behind. The `_data` slots add one row per case, and the test of the same name runs once per row.
class TstCommandLine : public QObject {
    Q_OBJECT
private slots:
    // Runs before any test function. Child processes inherit the test's environment, so every
    // tessaro started afterwards, the window included, gets the offscreen platform.
    void initTestCase();
    void usage_data();
    void usage();
    void helpNamesEveryModeAndOption();
    void i2cBusThatIsNoBus_data();
    void i2cBusThatIsNoBus();
    void windowConnectToAMissingPortSaysWhy();
    void hostileInputs_data();
    void hostileInputs();
};

void TstCommandLine::initTestCase() {
    // The one window this test opens has no screen to show on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Exit codes as these rows expect them: 0 for help, version and runs that finish, 2 for wrong
// arguments (standard output stays empty), 1 where no connection can be made. An empty expected
// text means that stream must stay empty.
void TstCommandLine::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // the start of standard output
    QTest::addColumn<QString>("err"); // the start of standard error

    // The first usage line. It is what help prints on standard output and what follows an error
    // message on standard error.
    const QString help = QStringLiteral(
        "Aufruf: tessaro [DATEI.tqx | DATEI.tqm] [--setup DATEI.tqm] [--port PORT [--connect]]\n");
    // Closes the error texts of the general modes, after the usage line.
    const QString hint = QStringLiteral("Alle Betriebsarten und Optionen: tessaro --help");
    const QString recordHint = QStringLiteral("Alle Optionen und ihre Werte: tessaro --help");
    QTest::newRow("help") << QStringList{"--help"} << 0 << help << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QString();
    QTest::newRow("help after a mode")
        << QStringList{"--record", "xy", "--help"} << 0 << help << QString();
    // Adjacent string literals join at compile time, so TESSARO_VERSION must expand to a string
    // literal.
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << QStringLiteral("Tessaro " TESSARO_VERSION "\n") << QString();
    QTest::newRow("version with more") << QStringList{"--version", "2"} << 2 << QString()
                                       << "--version nimmt keine weiteren Angaben.\n" + hint;
    QTest::newRow("unknown option")
        << QStringList{"--bunt"} << 2 << QString() << "Unbekannte Option: --bunt\n" + help + hint;
    QTest::newRow("unknown option after a file")
        << QStringList{"programm.tqx", "--bunt"} << 2 << QString()
        << "Unbekannte Option: --bunt\n" + help + hint;
    // The window-mode `--port` does not take a following option as its value; both this row and
    // the next get the same "Wert fehlt" message.
    QTest::newRow("window port without a name")
        << QStringList{"--port"} << 2 << QString() << "Wert fehlt: --port\n" + help + hint;
    QTest::newRow("window port followed by an option")
        << QStringList{"--port", "--connect"} << 2 << QString()
        << "Wert fehlt: --port\n" + help + hint;
    QTest::newRow("connect without a port") << QStringList{"--connect"} << 2 << QString()
                                            << "--connect braucht --port PORT\n" + help + hint;
    QTest::newRow("window set-up without a name")
        << QStringList{"--setup"} << 2 << QString() << "Wert fehlt: --setup\n" + help + hint;
    // The trigger form is source, edge and optional level. These rows expect `A:steigt` alone to
    // be rejected for yt.
    QTest::newRow("record, trigger without its level")
        << QStringList{"--record", "yt", "--trigger", "A:steigt"} << 2 << QString()
        << QStringLiteral("Ungültige Angabe: --trigger A:steigt\nAuslöser: QUELLE:FLANKE[:PEGEL]");
    // The comma is read as a decimal point: `5,5` appears as 5.50 V in the message and is compared
    // against the 0 to 5.00 V range.
    QTest::newRow("record, trigger level outside the range")
        << QStringList{"--record", "yt", "--trigger", "A:steigt:5,5"} << 2 << QString()
        << QStringLiteral("Der Auslösepegel 5.50 V liegt außerhalb des Messbereichs 0 bis 5.00 V."
                          "\nAufruf: tessaro --record yt");
    // Only the text up to "Aufruf:" is checked, so the rest of the usage text may change freely.
    QTest::newRow("record, pre-trigger without a trigger")
        << QStringList{"--record", "bit", "--pretrigger", "20"} << 2 << QString()
        << QStringLiteral("--pretrigger braucht --trigger.\nAufruf:");
    QTest::newRow("record, pre-trigger above 90 %")
        << QStringList{"--record", "bit", "--trigger", "E1:fällt", "--pretrigger", "95"} << 2
        << QString() << QStringLiteral("Ungültige Angabe: --pretrigger 95\nAufruf:");
    QTest::newRow("record, XY has no trigger")
        << QStringList{"--record", "xy", "--trigger", "A:steigt:1"} << 2 << QString()
        << QStringLiteral("Unbekannte Option für --record xy: --trigger\nAufruf:");
    // The file name is expected between German quotation marks, U+201E and U+201C.
    QTest::newRow("record, set-up file missing")
        << QStringList{"--record", "yt", "--setup", "/nirgends/kurs.tqm"} << 2 << QString()
        << QStringLiteral("Der Messaufbau \u201e/nirgends/kurs.tqm\u201c kann nicht verwendet "
                          "werden: die Datei gibt es nicht.\n");
    QTest::newRow("list ports with more") << QStringList{"--list-ports", "x"} << 2 << QString()
                                          << "--list-ports nimmt keine weiteren Angaben.\n" + hint;
    QTest::newRow("list i2c with more") << QStringList{"--list-i2c", "x"} << 2 << QString()
                                        << "--list-i2c nimmt keine weiteren Angaben.\n" + hint;
    QTest::newRow("probe without a port") << QStringList{"--probe"} << 2 << QString()
                                          << "PORT fehlt.\nAufruf: tessaro --probe PORT\n" + hint;
    QTest::newRow("probe with two ports")
        << QStringList{"--probe", "ttyUSB0", "ttyUSB1"} << 2 << QString()
        << "Zu viele oder falsche Angaben.\nAufruf: tessaro --probe PORT\n" + hint;
    QTest::newRow("upload without a port")
        << QStringList{"--upload-firmware"} << 2 << QString()
        << "PORT fehlt.\nAufruf: tessaro --upload-firmware PORT\n" + hint;
    QTest::newRow("record without a recorder")
        << QStringList{"--record"} << 2 << QString()
        << QStringLiteral("Welcher Schreiber? yt, xy oder bit fehlt.\nAufruf: tessaro --record yt");
    QTest::newRow("record, bad value")
        << QStringList{"--record", "yt", "--duration", "23"} << 2 << QString()
        << QStringLiteral("Ungültige Angabe: --duration 23\nAufruf: tessaro --record yt");
    // The prefix is checked as given: even for `--record xy`, the usage line is expected to begin
    // with `--record yt`.
    QTest::newRow("record, bad seconds")
        << QStringList{"--record", "xy", "--seconds", "bald"} << 2 << QString()
        << QStringLiteral("Ungültige Angabe: --seconds bald\nAufruf: tessaro --record yt");
    QTest::newRow("record, unknown option")
        << QStringList{"--record", "bit", "--channel", "1"} << 2 << QString()
        << QStringLiteral("Unbekannte Option für --record bit: --channel\nAufruf:");
    // The sample program comes from the test data directory that the build passes in as
    // PROGRAM_DATA_DIR.
    const QString program = QStringLiteral(PROGRAM_DATA_DIR "/hallo.tqx");
    QTest::newRow("run without a file")
        << QStringList{"--run"} << 2 << QString()
        << QStringLiteral("DATEI.tqx fehlt.\nAufruf: tessaro --run");
    QTest::newRow("run, bad delay")
        << QStringList{"--run", program, "--delay", "9"} << 2 << QString()
        << QStringLiteral("Ungültige Angabe: --delay 9\n"
                          "Aufruf: tessaro --run DATEI.tqx [--port PORT] [--delay POSITION]\n"
                          "  POSITION: 0 bis 7 (Takt 1, 10, 20, 50, 100, 200, 500, 1000 ms; ohne "
                          "Angabe 5)\n") +
               hint;
    QTest::newRow("run, delay without a value")
        << QStringList{"--run", program, "--delay"} << 2 << QString()
        << QStringLiteral("Wert fehlt: --delay\nAufruf: tessaro --run");
    // Unlike window mode, `--run` takes `--delay` as the port's value and then rejects it as an
    // invalid entry.
    QTest::newRow("run, port missing before the next option")
        << QStringList{"--run", program, "--port", "--delay", "0"} << 2 << QString()
        << QStringLiteral("Ungültige Angabe: --port --delay\nAufruf: tessaro --run");
    QTest::newRow("run, unknown option")
        << QStringList{"--run", program, "--rate", "1"} << 2 << QString()
        << QStringLiteral("Unbekannte Option für --run: --rate\nAufruf: tessaro --run");
    QTest::newRow("run, two files")
        << QStringList{"--run", program, program} << 2 << QString()
        << "Zu viele oder falsche Angaben: " + program + "\nAufruf: tessaro --run";
    // Only the start of standard error is compared, because the list of existing ports after
    // "Vorhanden:" differs from machine to machine.
    QTest::newRow("probe, no such port")
        << QStringList{"--probe", kMissingPort} << 1 << QStringLiteral(" Keine Verbindung.\n")
        << "Die Schnittstelle /dev/" + kMissingPort + " gibt es nicht. Vorhanden: ";
    QTest::newRow("record, no such port")
        << QStringList{"--record", "bit", "--port", kMissingPort} << 1 << QString()
        << " Keine Verbindung.\nDie Schnittstelle /dev/" + kMissingPort +
               " gibt es nicht. Vorhanden: ";
    // A missing port does not stop `--run`: the program still prints its output and exits with 0,
    // and the connection error still goes to standard error.
    QTest::newRow("run, no such port: the program runs in simulation")
        << QStringList{"--run",   QStringLiteral(PROGRAM_DATA_DIR "/hallo.tqx"),
                       "--delay", "0",
                       "--port",  kMissingPort}
        << 0 << QStringLiteral("HALLO WELT, ANALOG A = ")
        << " Keine Verbindung.\nDie Schnittstelle /dev/" + kMissingPort +
               " gibt es nicht. Vorhanden: ";
}

// finish() reads both streams once the process has ended, so out() and err() hold the complete
// output. If the process does not end within 60 s, finish() returns -1 and the code comparison
// fails.
void TstCommandLine::usage() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Tessaro tessaro(args);
    QCOMPARE(tessaro.finish(), code);
    // A prefix test: every string starts with the empty string, so an empty expectation passes
    // here and is made exact below.
    QVERIFY2(tessaro.out().startsWith(out), qPrintable(tessaro.out()));
    QVERIFY2(tessaro.err().startsWith(err), qPrintable(tessaro.err()));
    // Turns an empty expectation into "nothing at all was written to this stream".
    if (out.isEmpty()) QCOMPARE(tessaro.out(), QString());
    if (err.isEmpty()) QCOMPARE(tessaro.err(), QString());
}

// Checks the help text against a fixed list of modes and options. Adding an option to the program
// without a help line makes this test fail.
void TstCommandLine::helpNamesEveryModeAndOption() {
    Tessaro tessaro({QStringLiteral("--help")});
    QCOMPARE(tessaro.finish(), 0);
    const QStringList lines = tessaro.out().split('\n');
    for (const char* option : {"--list-ports",
                               "--list-i2c",
                               "--probe PORT",
                               "--upload-firmware PORT",
                               "--record yt",
                               "--record xy",
                               "--record bit",
                               "--run DATEI.tqx",
                               "--help",
                               "--version",
                               "--port PORT",
                               "--connect",
                               "--duration I",
                               "--channel C",
                               "--continuous",
                               "--rate R",
                               "--x Q, --y Q",
                               "--points N",
                               "--seconds S",
                               "--format F",
                               "--stream",
                               "--delay P",
                               "DATEI.tqx",
                               "DATEI.tqm",
                               "--setup DATEI.tqm",
                               "--trigger Q:F[:P]",
                               "--pretrigger P"}) {
        // Each has a line of its own that starts with it and says what it means.
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
            // The option must be followed by a space, so "--record yt" does not match a line that
            // starts "--record ytx".
            return l.startsWith(QStringLiteral("  ") + QLatin1String(option) + QLatin1Char(' '));
        });
        QVERIFY2(line != lines.end(), option);
        // Skips the two-space indent and the option itself. For example, "--probe PORT" has 12
        // characters, so mid(14) leaves the explanation, which must be longer than 10 characters
        // once trimmed.
        QVERIFY2(line->mid(int(std::strlen(option)) + 2).trimmed().size() > 10, option);
    }
    // Every help line, not only the option lines, must fit in 100 characters.
    for (const QString& line : lines)
        QVERIFY2(line.size() <= 100, qPrintable(line));
}

// Both modes must fail with code 1. `--list-i2c` prints nothing on standard output, while
// `--probe` still prints its connection status.
void TstCommandLine::i2cBusThatIsNoBus_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::newRow("list i2c") << QStringList{"--list-i2c"} << 1 << QString();
    QTest::newRow("probe") << QStringList{"--probe", kMissingPort} << 1
                           << QStringLiteral(" Keine Verbindung.\n");
}

// A settings file names a plain file as the bus: both modes say so, with what helps, and the
// file stays as it was.
void TstCommandLine::i2cBusThatIsNoBus() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A plain file with a name like a bus device, inside the temporary directory.
    const QString notABus = dir.filePath(QStringLiteral("i2c-7"));
    // Writes the fake bus with known text, and a tessaro.ini whose [Hard] section points i2cBUS at
    // it. The process is started with this directory as its working directory, which is where the
    // ini is placed.
    for (const auto& [name, content] : {std::pair{notABus, QByteArray("Notizen")},
                                        std::pair{dir.filePath(QStringLiteral("tessaro.ini")),
                                                  "[Hard]\ni2cBUS=" + notABus.toUtf8()}}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    Tessaro tessaro(args, dir.path());
    QCOMPARE(tessaro.finish(), code);
    QCOMPARE(tessaro.out(), out);
    // The explanation must be the last thing on standard error, after whatever the mode printed
    // before it.
    QVERIFY2(tessaro.err().endsWith(notABus + " ist kein I²C-Bus. Es gibt keinen I²C-Bus (ist der "
                                              "I²C-Adapter angesteckt?).\n"),
             qPrintable(tessaro.err()));
    // Unchanged contents show that nothing was written to the file named as the bus.
    QFile file(notABus);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Notizen"));
}

void TstCommandLine::windowConnectToAMissingPortSaysWhy() {
    // The window, offscreen, connects at start to a port that does not exist.
    Tessaro tessaro({"--port", kMissingPort, "--connect"});
    // waitFor() polls standard error until the prefix appears, or gives up after 20 s or when the
    // process ends.
    QVERIFY2(tessaro.waitFor(false, "Die Schnittstelle /dev/" + kMissingPort +
                                        " gibt es nicht. Vorhanden: "),
             qPrintable(tessaro.err()));
    // One line: the ports that exist follow on it.
    const QRegularExpression line("Die Schnittstelle /dev/" + kMissingPort +
                                  " gibt es nicht\\. Vorhanden: [^\\n]+\\.\\n");
    // The list of ports may arrive after the prefix, so the full-line pattern is retried. It
    // requires at least one character before the closing ".\n", all on one line.
    QTRY_VERIFY2(line.match(tessaro.err()).hasMatch(), qPrintable(tessaro.err()));
    // The window does not end by itself, so it is sent SIGTERM and given 10 s to finish.
    tessaro.process().terminate();
    QVERIFY(tessaro.process().waitForFinished(10000));
}

// Columns: `setup` decides what the temporary directory holds; `code` is -1 for the window, which
// is ended once the expected line appears; `err` is a line that must appear on standard error in
// full.
void TstCommandLine::hostileInputs_data() {
    QTest::addColumn<QString>("setup");    // "victim", "ini fifo", "program fifo"
    QTest::addColumn<QStringList>("args"); // VICTIM stands for a path to the victim file
    QTest::addColumn<int>("code");         // -1: the window, ended once its line came
    QTest::addColumn<QString>("err");      // a line standard error holds
    const QString notUnderDev = QStringLiteral(
        "\"VICTIM\" ist kein Gerätename unter /dev; es wurde nichts geöffnet. Abhilfe: den Namen "
        "der Schnittstelle ohne /dev/ angeben, z. B. ttyUSB0, ttyACM0 oder pts/5.");
    const QString fifoIni = QStringLiteral("tessaro.ini ist keine Einstellungsdatei, sondern eine "
                                           "benannte Pipe (FIFO); es gelten die Vorgaben.");
    QTest::newRow("probe a path out of /dev")
        << "victim" << QStringList{"--probe", "VICTIM"} << 1 << notUnderDev;
    QTest::newRow("record on a path out of /dev")
        << "victim" << QStringList{"--record", "yt", "--port", "VICTIM"} << 1 << notUnderDev;
    QTest::newRow("run on a path out of /dev")
        << "victim" << QStringList{"--run",   QStringLiteral(PROGRAM_DATA_DIR "/hallo.tqx"),
                                   "--delay", "0",
                                   "--port",  "VICTIM"}
        << 0 << notUnderDev;
    QTest::newRow("window connects to a path out of /dev")
        << "victim" << QStringList{"--port", "VICTIM", "--connect"} << -1 << notUnderDev;
    QTest::newRow("settings FIFO, probe")
        << "ini fifo" << QStringList{"--probe", kMissingPort} << 1 << fifoIni;
    QTest::newRow("settings FIFO, record")
        << "ini fifo" << QStringList{"--record", "yt", "--duration", "0", "--seconds", "0.1"} << 0
        << fifoIni;
    QTest::newRow("settings FIFO, run")
        << "ini fifo"
        << QStringList{"--run", QStringLiteral(PROGRAM_DATA_DIR "/hallo.tqx"), "--delay", "0"} << 0
        << fifoIni;
    QTest::newRow("settings FIFO, window") << "ini fifo" << QStringList{} << -1 << fifoIni;
    QTest::newRow("run a FIFO")
        << "program fifo" << QStringList{"--run", "programm.tqx"} << 2
        << QStringLiteral("\"programm.tqx\" kann nicht geladen werden: das ist eine benannte "
                          "Pipe (FIFO), keine Programmdatei.");
}

// What a hostile or unlucky user names: a port path that reaches a file, FIFOs named as the
// settings file or a program. Nothing is written, nothing hangs, one German line says why.
void TstCommandLine::hostileInputs() {
    QFETCH(QString, setup);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray victimText("echo original\n");
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    // For example, a victim at /tmp/x/victim.txt gives "../tmp/x/victim.txt". Appended to "/dev/",
    // that resolves to the victim file itself.
    const QString victimPort = QStringLiteral("..") + victim; // from /dev/ up to /
    // The victim gets known contents, so any write by the program shows up in the comparison at
    // the end.
    if (setup == "victim") {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(victimText);
    } else {
        // A FIFO with no writer: opening it for reading blocks until a writer appears, so a
        // program that opened it without care would hang instead of printing its line.
        const QString fifo = dir.filePath(setup == "ini fifo" ? "tessaro.ini" : "programm.tqx");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    }
    // The placeholder is replaced in both the arguments and the expected line, so the message
    // shows the path exactly as it was given.
    args.replaceInStrings(QStringLiteral("VICTIM"), victimPort);
    err.replace(QStringLiteral("VICTIM"), victimPort);
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(TESSARO_EXECUTABLE), args);
    QVERIFY(p.waitForStarted());
    QString errText;
    // readAllStandardError() drains what has arrived, so the text collects across calls.
    // contains() on the split list needs a whole line to match, not just a part of one.
    const auto errLines = [&] {
        errText += QString::fromUtf8(p.readAllStandardError());
        return errText.split(QLatin1Char('\n'));
    };
    if (code < 0) {
        // The window keeps running, so the test polls for up to 20 s until the line appears and
        // then ends the window with SIGTERM.
        QTRY_VERIFY2_WITH_TIMEOUT(errLines().contains(err), qPrintable(errText), 20000);
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
    } else {
        // Every other mode must end on its own within 20 s; a hang on a FIFO fails here.
        QVERIFY2(p.waitForFinished(20000), "no end");
        QCOMPARE(p.exitCode(), code);
        QVERIFY2(errLines().contains(err), qPrintable(errText));
    }
    // The file named through the port path still holds exactly what the test wrote.
    if (setup == "victim") {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), victimText);
    }
}

// Needs only a core application. The window the test starts runs in a separate process on the
// offscreen platform set in initTestCase().
QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
