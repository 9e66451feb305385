// Recordings and program runs by the tessaro executable against the firmware on the simulated
// Uno (tessaro-virtual-box) with steady inputs: the XY time limit, SIGINT and SIGTERM printing
// what was recorded, the box lost mid-run, a continuous recording that waits for the same box
// to come back, a program run that ends when its box is lost, triggered runs catching a step
// of the box's input at t = 0, a trigger that never comes, and a set-up file's calibration in
// the CSV.
#include "tessaro_process.h"
#include "time_budget.h"
#include "virtual_box.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

class TstCommandLineRecording : public QObject {
    Q_OBJECT
private slots:
    void xyEndsAfterItsSecondsWithSteadyInputs();
    void recordingEndedEarly_data();
    void recordingEndedEarly();
    void triggerCatchesTheStepAtTimeZero_data();
    void triggerCatchesTheStepAtTimeZero();
    void triggerThatNeverComesEndsWithItsSeconds();
    void setupCalibratesTheCsv();
    void continuousRecordingWaitsForTheSameBox();
    void programRunEndsWithItsBox_data();
    void programRunEndsWithItsBox();

private:
    // A virtual box with A at 2 V and B at 3 V, which read back as 2,00 and 3,00 exactly.
    bool startSteadyBox(VirtualBox& box);
};

bool TstCommandLineRecording::startSteadyBox(VirtualBox& box) {
    QString error;
    if (!box.start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return box.command(QStringLiteral("a 2")) && box.command(QStringLiteral("b 3"));
}

void TstCommandLineRecording::xyEndsAfterItsSecondsWithSteadyInputs() {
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
void TstCommandLineRecording::recordingEndedEarly_data() {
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
    const QString why = QStringLiteral(": Verbindung zur Box verloren.");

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
                                  << "^[24],00\t3,00$" << 2 << 1 << lost + xyEnd + why;
    // A continuous series waits for the box; it is not back when the time is up.
    QTest::newRow("yt continuous, box lost for good")
        << yt + QStringList{"--seconds", "6"} << true << "\n"
        << QStringList{} << 0 << ytRow << 0 << 0 << ytEnd;
    QTest::newRow("bit, box lost") << bit << false << " Bit-Schreiber gestartet" << QStringList{}
                                   << 0 << bitRow << 0 << 1 << lost + bitEnd + why;
}

void TstCommandLineRecording::recordingEndedEarly() {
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

// Each row: a recording at 20 ms that waits for its trigger; once it waits and the pre-trigger
// part has had time to fill, one command steps the box's input. The sample at t = 0 must be
// the first to see the step, the one before it the last not to, one interval earlier.
void TstCommandLineRecording::triggerCatchesTheStepAtTimeZero_data() {
    QTest::addColumn<QStringList>("args");   // without the port
    QTest::addColumn<QString>("before");     // the box command for the old level
    QTest::addColumn<QString>("step");       // the box command for the new one
    QTest::addColumn<QString>("columnName"); // the CSV column that shows it
    QTest::addColumn<QString>("oldValue");
    QTest::addColumn<QString>("newValue");
    QTest::addColumn<int>("preCount"); // at most this many samples before t = 0
    const QStringList yt{"--record", "yt", "--duration", "0", "--channel", "2", "--format", "csv"};
    const QStringList bit{"--record", "bit", "--duration", "0", "--format", "csv"};
    const auto row = [](const char* name, const QStringList& args, const char* before,
                        const char* step, const char* column, const char* oldValue,
                        const char* newValue, int preCount) {
        QTest::newRow(name) << args << QString(before) << QString(step) << QString(column)
                            << QString(oldValue) << QString(newValue) << preCount;
    };
    row("A rises through 2,5 V, 10 %", yt + QStringList{"--trigger", "A:steigt:2,5"}, "a 1", "a 4",
        "A_V", "1.000", "4.000", 5);
    row("A falls through 2.5 V, none before",
        yt + QStringList{"--trigger", "A:fällt:2.5", "--pretrigger", "0"}, "a 4", "a 1", "A_V",
        "4.000", "1.000", 0);
    row("B either way, 50 %", yt + QStringList{"--trigger", "B:beide:3", "--pretrigger", "50"},
        "b 4", "b 2", "B_V", "4.000", "2.000", 25);
    row("B rises to its level exactly, 12,5 %",
        yt + QStringList{"--trigger", "B:steigt:3", "--pretrigger", "12,5"}, "b 1", "b 3", "B_V",
        "1.000", "3.000", 6);
    row("E3 rises, 10 %", bit + QStringList{"--trigger", "E3:steigt"}, "in 0", "in 4", "E3", "0",
        "1", 5);
    row("E1 falls, 30 %", bit + QStringList{"--trigger", "E1:fällt", "--pretrigger", "30"},
        "in 255", "in 254", "E1", "1", "0", 15);
    row("E8 either way, 10 %", bit + QStringList{"--trigger", "E8:beide"}, "in 0", "in 128", "E8",
        "0", "1", 5);
}

void TstCommandLineRecording::triggerCatchesTheStepAtTimeZero() {
    QFETCH(QStringList, args);
    QFETCH(QString, before);
    QFETCH(QString, step);
    QFETCH(QString, columnName);
    QFETCH(QString, oldValue);
    QFETCH(QString, newValue);
    QFETCH(int, preCount);
    VirtualBox box;
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));
    QVERIFY(box.command(QStringLiteral("a 2")) && box.command(QStringLiteral("b 2")));
    QVERIFY(box.command(before));
    Tessaro tessaro(args + QStringList{"--seconds", "30", "--port", box.port()});
    QVERIFY2(tessaro.waitFor(false, QStringLiteral(" Warte auf Auslöser: ")),
             qPrintable(tessaro.err()));
    // Long enough on the chip's own clock for the pre-trigger part to fill, even with ticks
    // that come late on a busy machine (or an emulated one).
    // The box replies when the wait is over, so its reply may take that long and more.
    const int fill = timeBudgetMs(1500);
    QVERIFY(box.command(QStringLiteral("wait %1").arg(fill), fill + 10000));
    QVERIFY(box.command(step));
    QCOMPARE(tessaro.finish(), 0);
    const QStringList lines = tessaro.out().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() > 2, qPrintable(tessaro.out() + tessaro.err()));
    const auto column = lines[0].split(QLatin1Char(',')).indexOf(columnName);
    QVERIFY2(column > 0, qPrintable(lines[0]));
    QList<QStringList> rows;
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows << lines[i].split(QLatin1Char(','));
    const auto zero = std::find_if(rows.begin(), rows.end(), [](const QStringList& r) {
        return r[0] == QLatin1String("0.000");
    });
    QVERIFY2(zero != rows.end(), qPrintable(tessaro.out()));
    const int k = int(zero - rows.begin());
    QVERIFY2(k <= preCount, qPrintable(QString::number(k)));
    QCOMPARE(rows[k][column], newValue);
    for (int j = 0; j < k; ++j) {
        QVERIFY(rows[j][0].startsWith(QLatin1Char('-')));
        QCOMPARE(rows[j][column], oldValue);
    }
    if (preCount > 0) {
        QCOMPARE(k, preCount); // the wait filled the pre-trigger part
        // Every sample before the step lies before t = 0, in the order taken. How long the
        // last tick before the step took is the timer's business: on a busy machine any one
        // tick, that one too, can come late by a tenth of a second.
        for (int j = 1; j < k; ++j)
            QVERIFY(rows[j - 1][0].toDouble() < rows[j][0].toDouble());
        QVERIFY2(rows[k - 1][0].toDouble() < 0, qPrintable(rows[k - 1][0]));
    }
    // The run after the trigger fills the rest of its second.
    QVERIFY2(rows.size() <= 50, qPrintable(QString::number(rows.size())));
    QVERIFY(rows.last()[0].toDouble() < 1.0);
    QVERIFY2(tessaro.err().contains(args.contains(QStringLiteral("bit"))
                                        ? QStringLiteral(" Bit-Schreiber gestartet\n")
                                        : QStringLiteral(" TY-Schreiber gestartet\n")),
             qPrintable(tessaro.err()));
}

void TstCommandLineRecording::triggerThatNeverComesEndsWithItsSeconds() {
    VirtualBox box;
    QVERIFY(startSteadyBox(box));
    Tessaro tessaro(
        {"--record", "yt", "--trigger", "A:steigt:4", "--seconds", "1", "--port", box.port()});
    QCOMPARE(tessaro.finish(), 0);
    QCOMPARE(tessaro.out(), QString());
    const QString err = tessaro.err();
    QVERIFY2(err.contains(QStringLiteral(" Warte auf Auslöser: A steigt über 4.00 V\n")),
             qPrintable(err));
    QVERIFY2(err.endsWith(QStringLiteral(" Warten auf Auslöser abgebrochen\n")), qPrintable(err));
}

void TstCommandLineRecording::setupCalibratesTheCsv() {
    QTemporaryDir dir;
    QFile setup(dir.filePath(QStringLiteral("kurs.tqm")));
    QVERIFY(setup.open(QIODevice::WriteOnly));
    setup.write(R"({"Tessaro-Messaufbau": 1,
        "Kalibrierung": {"A": {"Name": "Temperatur", "Einheit": "°C", "Faktor": 20, "Versatz": -10}},
        "TY-Schreiber": {"Kanal": "A und B-Eingang", "Dauer": "1 Sekunde"}})");
    setup.close();
    VirtualBox box;
    QVERIFY(startSteadyBox(box));
    Tessaro tessaro(
        {"--record", "yt", "--format", "csv", "--setup", setup.fileName(), "--port", box.port()});
    QCOMPARE(tessaro.finish(), 0);
    const QStringList lines = tessaro.out().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("t_s,datetime,A_V,A_°C,B_V"));
    // The set-up's duration: one second, at most 50 samples.
    QVERIFY2(lines.size() > 2 && lines.size() <= 51, qPrintable(QString::number(lines.size())));
    QVERIFY(lines.last().section(QLatin1Char(','), 0, 0).toDouble() < 1.0);
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY2(lines[i].endsWith(QStringLiteral(",2.000,30.00,3.000")), qPrintable(lines[i]));
}

void TstCommandLineRecording::continuousRecordingWaitsForTheSameBox() {
    const QString link = QStringLiteral("/dev/shm/tessaro-record-%1").arg(::getpid());
    VirtualBox box({QStringLiteral("--reset-on-open"), QStringLiteral("--link"), link});
    QVERIFY(startSteadyBox(box));
    Tessaro tessaro({"--record", "yt", "--duration", "0", "--channel", "2", "--continuous",
                     "--port", link.mid(5)});
    QVERIFY2(tessaro.waitFor(true, QStringLiteral("\n")), qPrintable(tessaro.err()));
    QVERIFY(box.command(QStringLiteral("unplug")));
    QVERIFY2(tessaro.waitFor(false, QStringLiteral(" TY-Schreiber unterbrochen: Verbindung zur "
                                                   "Box verloren, wartet auf die Box.")),
             qPrintable(tessaro.err()));
    const qsizetype tablesBefore = tessaro.out().count(QStringLiteral("\n\n"));
    QTest::qWait(1500);
    QCOMPARE(tessaro.out().count(QStringLiteral("\n\n")), tablesBefore);
    QVERIFY(box.command(QStringLiteral("plug")));
    QVERIFY2(tessaro.waitFor(false, QStringLiteral(" Wieder verbunden: Hardware an ") +
                                        link.mid(5) +
                                        QStringLiteral(" verhält sich wie ein Arduino")),
             qPrintable(tessaro.err()));
    // A whole run of the series after the comeback, then the end.
    QVERIFY(tessaro.waitFor(true, QStringLiteral("\n\n"), 20000));
    const qsizetype tablesAfter = tessaro.out().count(QStringLiteral("\n\n"));
    QDeadlineTimer deadline(20000);
    while (tessaro.out().count(QStringLiteral("\n\n")) < tablesAfter + 1 && !deadline.hasExpired())
        tessaro.process().waitForReadyRead(100);
    tessaro.signal(SIGTERM);
    QCOMPARE(tessaro.finish(), 128 + SIGTERM);
    // Every row of every table is the box's: 2 V and 3 V, never a simulated value.
    const QRegularExpression row(QStringLiteral("^\\d+,\\d\\d\t2,00\t3,00$"));
    // The run cut by the loss, and the runs after the comeback, each with rows of its own
    // (how many depends on how fast the simulated chip answers on a busy machine).
    const QStringList tables = tessaro.out().split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    QVERIFY2(tessaro.out().count(QStringLiteral("\n\n")) >= tablesBefore + 2,
             qPrintable(tessaro.out()));
    for (const QString& table : tables) {
        const QStringList printed = table.split('\n', Qt::SkipEmptyParts);
        QVERIFY(!printed.isEmpty());
        for (const QString& r : printed)
            QVERIFY2(row.match(r).hasMatch(), qPrintable(r));
    }
}

// A program on the box's port, lost while it reads inputs or while it only writes and waits:
// exit 3, the reason last on standard error, and the output only what the box gave.
void TstCommandLineRecording::programRunEndsWithItsBox_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("reads");
    QTest::newRow("reading") << QByteArray(" Wiederhole\n \tSchreibe A-Eingang\n Bis Tastendruck\n")
                             << true;
    QTest::newRow("only writing and waiting")
        << QByteArray(" Schreibe Zahl\n Wiederhole\n \tAusgang 0 = T\n \tWarte 0,1 Sekunden\n"
                      " Bis Tastendruck\n")
        << false;
}

void TstCommandLineRecording::programRunEndsWithItsBox() {
    QFETCH(QByteArray, body);
    QFETCH(bool, reads);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("box.tqx")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[DoIt]\n[DoIt]\n[DoIt]\n[DoIt]\n[DoIt]\n[DoIt]\n[DoIt]\n[DoIt]\n[DoIt]\n"
               "PROGRAMM\n" +
               body + "ENDE.\n");
    file.close();
    VirtualBox box;
    QVERIFY(startSteadyBox(box));
    Tessaro tessaro({"--run", file.fileName(), "--port", box.port(), "--delay", "2"});
    QVERIFY2(tessaro.waitFor(true, reads ? QStringLiteral("102") : QStringLiteral("0")),
             qPrintable(tessaro.err()));
    box.stop();
    QCOMPARE(tessaro.finish(10000), 3);
    const QStringList printed = tessaro.out().split('\n', Qt::SkipEmptyParts);
    QVERIFY(!printed.isEmpty());
    for (const QString& line : printed)
        QCOMPARE(line.trimmed(), reads ? QStringLiteral("102") : QStringLiteral("0"));
    QVERIFY2(
        tessaro.err().endsWith(QStringLiteral(" Programm abgebrochen: Verbindung zur Box an ") +
                               box.port() + QStringLiteral(" verloren.\n")),
        qPrintable(tessaro.err()));
}

QTEST_GUILESS_MAIN(TstCommandLineRecording)
#include "tst_command_line_recording.moc"
