// Recordings by the tessaro executable against the firmware on the simulated Uno
// (tessaro-virtual-box) with steady inputs: the XY time limit, SIGINT and SIGTERM printing what
// was recorded, and the box lost mid-run.
#include "tessaro_process.h"
#include "virtual_box.h"

#include <QtTest>
#include <csignal>

class TstCommandLineRecording : public QObject {
    Q_OBJECT
private slots:
    void xyEndsAfterItsSecondsWithSteadyInputs();
    void recordingEndedEarly_data();
    void recordingEndedEarly();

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

QTEST_GUILESS_MAIN(TstCommandLineRecording)
#include "tst_command_line_recording.moc"
