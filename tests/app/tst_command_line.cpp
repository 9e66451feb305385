// The tessaro executable as a command-line tool: usage texts and exit codes, and recordings
// against the firmware on the simulated Uno (tessaro-virtual-box) with steady inputs: the XY
// time limit, SIGINT and SIGTERM printing what was recorded, and the box lost mid-run.
#include "virtual_box.h"

#include <QtTest>
#include <csignal>

#ifndef TESSARO_EXECUTABLE
#error "TESSARO_EXECUTABLE must name the tessaro executable"
#endif

namespace {
// A port name that no system has.
const QString kMissingPort = QStringLiteral("pts/987654");

// One run of tessaro with its output streams gathered as they come.
class Tessaro {
public:
    explicit Tessaro(const QStringList& args) {
        m_process.setProgram(QStringLiteral(TESSARO_EXECUTABLE));
        m_process.setArguments(args);
        m_process.start();
    }
    ~Tessaro() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QString out() {
        read();
        return m_out;
    }
    QString err() {
        read();
        return m_err;
    }
    // Waits until the stream holds the text.
    bool waitFor(bool onStdout, const QString& text, int timeoutMs = 20000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!(onStdout ? out() : err()).contains(text)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(50);
        }
        return true;
    }
    void signal(int signo) { ::kill(static_cast<pid_t>(m_process.processId()), signo); }
    // The exit code, or -1 when the process did not end normally in time.
    int finish(int timeoutMs = 60000) {
        if (!m_process.waitForFinished(timeoutMs)) return -1;
        read();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QProcess& process() { return m_process; }

private:
    void read() {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        m_err += QString::fromUtf8(m_process.readAllStandardError());
    }
    QProcess m_process;
    QString m_out;
    QString m_err;
};
} // namespace

class TstCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void usage_data();
    void usage();
    void helpNamesEveryModeAndOption();
    void xyEndsAfterItsSecondsWithSteadyInputs();
    void recordingEndedEarly_data();
    void recordingEndedEarly();
    void windowConnectToAMissingPortSaysWhy();

private:
    // A virtual box with A at 2 V and B at 3 V, which read back as 2,00 and 3,00 exactly.
    bool startSteadyBox(VirtualBox& box);
};

void TstCommandLine::initTestCase() {
    // The one window this test opens has no screen to show on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool TstCommandLine::startSteadyBox(VirtualBox& box) {
    QString error;
    if (!box.start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return box.command(QStringLiteral("a 2")) && box.command(QStringLiteral("b 3"));
}

void TstCommandLine::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // the start of standard output
    QTest::addColumn<QString>("err"); // the start of standard error

    const QString help = QStringLiteral("Aufruf: tessaro [DATEI.tqx] [--port PORT [--connect]]\n");
    const QString hint = QStringLiteral("Alle Betriebsarten und Optionen: tessaro --help");
    const QString recordHint = QStringLiteral("Alle Optionen und ihre Werte: tessaro --help");
    QTest::newRow("help") << QStringList{"--help"} << 0 << help << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QString();
    QTest::newRow("help after a mode")
        << QStringList{"--record", "xy", "--help"} << 0 << help << QString();
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << QStringLiteral("Tessaro " TESSARO_VERSION "\n") << QString();
    QTest::newRow("version with more") << QStringList{"--version", "2"} << 2 << QString()
                                       << "--version nimmt keine weiteren Angaben.\n" + hint;
    QTest::newRow("unknown option")
        << QStringList{"--bunt"} << 2 << QString() << "Unbekannte Option: --bunt\n" + help + hint;
    QTest::newRow("unknown option after a file")
        << QStringList{"programm.tqx", "--bunt"} << 2 << QString()
        << "Unbekannte Option: --bunt\n" + help + hint;
    QTest::newRow("window port without a name")
        << QStringList{"--port"} << 2 << QString() << "Wert fehlt: --port\n" + help + hint;
    QTest::newRow("window port followed by an option")
        << QStringList{"--port", "--connect"} << 2 << QString()
        << "Wert fehlt: --port\n" + help + hint;
    QTest::newRow("connect without a port") << QStringList{"--connect"} << 2 << QString()
                                            << "--connect braucht --port PORT\n" + help + hint;
    QTest::newRow("list ports with more") << QStringList{"--list-ports", "x"} << 2 << QString()
                                          << "--list-ports nimmt keine weiteren Angaben.\n" + hint;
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
    QTest::newRow("record, bad seconds")
        << QStringList{"--record", "xy", "--seconds", "bald"} << 2 << QString()
        << QStringLiteral("Ungültige Angabe: --seconds bald\nAufruf: tessaro --record yt");
    QTest::newRow("record, unknown option")
        << QStringList{"--record", "bit", "--channel", "1"} << 2 << QString()
        << QStringLiteral("Unbekannte Option für --record bit: --channel\nAufruf:");
    QTest::newRow("run without a file")
        << QStringList{"--run"} << 2 << QString() << QStringLiteral("Aufruf: tessaro --run");
    QTest::newRow("probe, no such port")
        << QStringList{"--probe", kMissingPort} << 1 << QStringLiteral(" Keine Verbindung.\n")
        << "Die Schnittstelle /dev/" + kMissingPort + " gibt es nicht. Vorhanden: ";
    QTest::newRow("record, no such port")
        << QStringList{"--record", "bit", "--port", kMissingPort} << 1 << QString()
        << " Keine Verbindung.\nDie Schnittstelle /dev/" + kMissingPort +
               " gibt es nicht. Vorhanden: ";
    QTest::newRow("run, no such port: the program runs in simulation")
        << QStringList{"--run",   QStringLiteral(PROGRAM_DATA_DIR "/hallo.tqx"),
                       "--delay", "0",
                       "--port",  kMissingPort}
        << 0 << QStringLiteral("HALLO WELT, ANALOG A = ")
        << " Keine Verbindung.\nDie Schnittstelle /dev/" + kMissingPort +
               " gibt es nicht. Vorhanden: ";
}

void TstCommandLine::usage() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Tessaro tessaro(args);
    QCOMPARE(tessaro.finish(), code);
    QVERIFY2(tessaro.out().startsWith(out), qPrintable(tessaro.out()));
    QVERIFY2(tessaro.err().startsWith(err), qPrintable(tessaro.err()));
    if (out.isEmpty()) QCOMPARE(tessaro.out(), QString());
    if (err.isEmpty()) QCOMPARE(tessaro.err(), QString());
}

void TstCommandLine::helpNamesEveryModeAndOption() {
    Tessaro tessaro({QStringLiteral("--help")});
    QCOMPARE(tessaro.finish(), 0);
    const QStringList lines = tessaro.out().split('\n');
    for (const char* option : {"--list-ports",    "--probe PORT", "--upload-firmware PORT",
                               "--record yt",     "--record xy",  "--record bit",
                               "--run DATEI.tqx", "--help",       "--version",
                               "--port PORT",     "--connect",    "--duration I",
                               "--channel C",     "--continuous", "--rate R",
                               "--x Q, --y Q",    "--points N",   "--seconds S",
                               "--format F",      "--delay P",    "DATEI.tqx"}) {
        // Each has a line of its own that starts with it and says what it means.
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
            return l.startsWith(QStringLiteral("  ") + QLatin1String(option) + QLatin1Char(' '));
        });
        QVERIFY2(line != lines.end(), option);
        QVERIFY2(line->mid(int(std::strlen(option)) + 2).trimmed().size() > 10, option);
    }
    for (const QString& line : lines)
        QVERIFY2(line.size() <= 100, qPrintable(line));
}

void TstCommandLine::xyEndsAfterItsSecondsWithSteadyInputs() {
    VirtualBox box;
    QVERIFY(startSteadyBox(box));
    QElapsedTimer clock;
    clock.start();
    Tessaro tessaro({"--record", "xy", "--rate", "1", "--seconds", "2", "--port", box.port()});
    QCOMPARE(tessaro.finish(), 0);
    QVERIFY2(clock.elapsed() >= 2000, qPrintable(QString::number(clock.elapsed())));
    // A steady input gives one point, however long the recording runs.
    QCOMPARE(tessaro.out(), QStringLiteral("2,00\t3,00\n"));
    const QString err = tessaro.err();
    QVERIFY2(err.startsWith(" Hardware an " + box.port() + " verhält sich wie ein Arduino"),
             qPrintable(err));
    QCOMPARE(err.count(QStringLiteral(" Verbleibende XY-Messpunkte: 8192\n")), 1);
    QVERIFY2(err.endsWith(QStringLiteral(" XY-Schreiber beendet\n")), qPrintable(err));
}

// A recording on the virtual box's port ended from outside: by SIGINT or SIGTERM, which print
// what was recorded, or by the box quitting, which ends the recording there with the rows read
// from the box and no simulated value in their place.
void TstCommandLine::recordingEndedEarly_data() {
    QTest::addColumn<QStringList>("args"); // without the port
    QTest::addColumn<bool>("onStdout");    // where the text to wait for appears
    QTest::addColumn<QString>("waitFor");
    QTest::addColumn<QStringList>("change"); // a box command, then the text to wait for
    QTest::addColumn<int>("signo");          // 0: the box quits
    QTest::addColumn<QString>("row");        // pattern of every row printed
    QTest::addColumn<int>("rows");           // how many rows; 0: at least one
    QTest::addColumn<int>("tables");         // how many tables, separated by empty lines
    QTest::addColumn<QString>("last");       // the end of standard error

    const QStringList xy{"--record", "xy", "--rate", "1"};
    const QStringList yt{"--record", "yt", "--duration", "0", "--channel", "2", "--continuous"};
    const QStringList bit{"--record", "bit", "--duration", "4"};
    const QString xyWait = QStringLiteral(" Verbleibende XY-Messpunkte: 8192");
    const QString ytRow = QStringLiteral("^\\d+,\\d\\d\t2,00\t3,00$");
    const QString bitRow = QStringLiteral("^\\d+,\\d\\d\t255$");
    const QString lost = QStringLiteral(" Verbindung getrennt, Simulation aktiv.\n");
    const QString xyEnd = QStringLiteral(" XY-Schreiber beendet");
    const QString ytEnd = QStringLiteral(" TY-Schreiber beendet");
    const QString bitEnd = QStringLiteral(" Bit-Schreiber beendet");

    QTest::newRow("xy, SIGINT") << xy << false << xyWait << QStringList{} << SIGINT
                                << "^2,00\t3,00$" << 1 << 1 << xyEnd;
    QTest::newRow("xy, SIGTERM") << QStringList{"--record", "xy", "--rate", "0"} << false << xyWait
                                 << QStringList{} << SIGTERM << "^2,00\t3,00$" << 1 << 1 << xyEnd;
    QTest::newRow("yt continuous, SIGTERM: the partial run follows the whole one")
        << yt << true << "\n"
        << QStringList{} << SIGTERM << ytRow << 0 << 2 << ytEnd;
    QTest::newRow("bit, SIGINT") << bit << false << " Bit-Schreiber gestartet" << QStringList{}
                                 << SIGINT << bitRow << 0 << 1 << bitEnd;
    QTest::newRow("xy, box lost") << xy << false << xyWait
                                  << QStringList{"a 4", " Verbleibende XY-Messpunkte: 8191"} << 0
                                  << "^[24],00\t3,00$" << 2 << 1 << lost + xyEnd;
    QTest::newRow("yt continuous, box lost")
        << yt << true << "\n"
        << QStringList{} << 0 << ytRow << 0 << 0 << lost + ytEnd;
    QTest::newRow("bit, box lost") << bit << false << " Bit-Schreiber gestartet" << QStringList{}
                                   << 0 << bitRow << 0 << 1 << lost + bitEnd;
}

void TstCommandLine::recordingEndedEarly() {
    QFETCH(QStringList, args);
    QFETCH(bool, onStdout);
    QFETCH(QString, waitFor);
    QFETCH(QStringList, change);
    QFETCH(int, signo);
    QFETCH(QString, row);
    QFETCH(int, rows);
    QFETCH(int, tables);
    QFETCH(QString, last);
    VirtualBox box;
    QVERIFY(startSteadyBox(box));
    Tessaro tessaro(args + QStringList{"--port", box.port()});
    QVERIFY2(tessaro.waitFor(onStdout, waitFor), qPrintable(tessaro.err()));
    if (!change.isEmpty()) {
        QVERIFY(box.command(change[0]));
        QVERIFY2(tessaro.waitFor(false, change[1]), qPrintable(tessaro.err()));
    }
    if (signo != 0)
        tessaro.signal(signo);
    else
        box.stop();
    QCOMPARE(tessaro.finish(), signo != 0 ? 128 + signo : 3);
    const QString out = tessaro.out();
    QVERIFY2(out.endsWith('\n') && !out.endsWith(QStringLiteral("\n\n")), qPrintable(out));
    // The box may go between two runs (one table) or within one (two).
    if (tables > 0) QCOMPARE(out.split(QStringLiteral("\n\n")).size(), tables);
    const QStringList printed = out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(!printed.isEmpty());
    if (rows > 0) QCOMPARE(printed.size(), rows);
    const QRegularExpression pattern(row);
    for (const QString& r : printed)
        QVERIFY2(pattern.match(r).hasMatch(), qPrintable(r));
    QVERIFY2(tessaro.err().endsWith(last + '\n'), qPrintable(tessaro.err()));
}

void TstCommandLine::windowConnectToAMissingPortSaysWhy() {
    // The window, offscreen, connects at start to a port that does not exist.
    Tessaro tessaro({"--port", kMissingPort, "--connect"});
    QVERIFY2(tessaro.waitFor(false, "Die Schnittstelle /dev/" + kMissingPort +
                                        " gibt es nicht. Vorhanden: "),
             qPrintable(tessaro.err()));
    // One line: the ports that exist follow on it.
    const QRegularExpression line("Die Schnittstelle /dev/" + kMissingPort +
                                  " gibt es nicht\\. Vorhanden: [^\\n]+\\.\\n");
    QTRY_VERIFY2(line.match(tessaro.err()).hasMatch(), qPrintable(tessaro.err()));
    tessaro.process().terminate();
    QVERIFY(tessaro.process().waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
