// End-to-end runs of "tessaro --run" on small program files: output and status streams,
// exit codes, rejected files and ending an endless run by a signal. The runs that take real
// ticks or wait for a blocked pipe are in tst_headless_timing.
#include "fake_serial_box.h"
#include "headless_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <csignal>

class TstHeadlessRun : public QObject, HeadlessRuns {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Without the --run entry the window would open instead: find out once, quickly.
        QProcess p;
        p.setWorkingDirectory(m_workDir.path());
        p.start(executable(), {QStringLiteral("--run")});
        QVERIFY2(p.waitForStarted(), qPrintable(executable()));
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
        }
        QVERIFY2(p.exitCode() == 2 && p.readAllStandardError().contains("Aufruf:"),
                 "tessaro --run is not answered: is its entry wired into the command line?");
    }

    void defaultProgramFile() {
        QProcess p;
        runToEnd(p, {data("hallo.tqx"), QStringLiteral("--delay"), QStringLiteral("0")});
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(QRegularExpression(QStringLiteral("^HALLO WELT, ANALOG A = \\d+ \\n$"))
                     .match(out)
                     .hasMatch(),
                 qPrintable(out));
        const QStringList err = lines(p.readAllStandardError());
        QCOMPARE(err.size(), 3);
        QCOMPARE(err.first(), QStringLiteral(" Programm gestartet"));
        QCOMPARE(err.at(1), QStringLiteral(">Programm: ") + out.chopped(1));
        QCOMPARE(err.last(), QStringLiteral(" Programm beendet"));
    }

    void loopWithCrLfFileAndRecorderToggle() {
        QProcess p;
        runToEnd(p, {QStringLiteral("--delay"), QStringLiteral("0"), data("schleife.tqx")});
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("1 \n2 \n3 \nTY-SCHREIBER \n"));
        const QStringList err = lines(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral(
                     " TY-Schreiber umgeschaltet (ohne Fenster keine Aufzeichnung)")),
                 qPrintable(err.join(QLatin1Char('|'))));
    }

    void runsAgainstABoxOnAPort() {
        fakes::FakeSerialBox box;
        QVERIFY(box.isOpen());
        box.setReply(211, 0x05); // digital inputs
        box.setReply(60, 200);   // input A
        box.setReply(13, 3);     // identification: interface firmware
        QProcess p;
        const QString port = QString::fromStdString(box.portName());
        runToEnd(p, {data("box.tqx"), QStringLiteral("--port"), port, QStringLiteral("--delay"),
                     QStringLiteral("0")});
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("200 \n"));
        const QStringList err = lines(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral(" Hardware an ") + port +
                              QStringLiteral(" verhält sich wie ein Arduino oder PiPico 2040 "
                                             "mit Quintor-Script")),
                 qPrintable(err.join(QLatin1Char('|'))));
        const auto received = box.received();
        const std::vector<std::uint8_t> write{81, 5};
        QVERIFY(std::search(received.begin(), received.end(), write.begin(), write.end()) !=
                received.end());
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a program file")
            << QStringList{data("kein_programm.hex")} << QStringLiteral("Keine Programmdatei");
        QTest::newRow("missing file")
            << QStringList{data("fehlt.tqx")} << QStringLiteral("kann nicht gelesen werden");
        QTest::newRow("no file") << QStringList{} << QStringLiteral("Aufruf:");
        QTest::newRow("delay out of range")
            << QStringList{data("hallo.tqx"), QStringLiteral("--delay"), QStringLiteral("8")}
            << QStringLiteral("Aufruf:");
        QTest::newRow("unknown option")
            << QStringList{data("hallo.tqx"), QStringLiteral("--schnell")}
            << QStringLiteral("Aufruf:");
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess p;
        runToEnd(p, args);
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardOutput().isEmpty());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(!err.contains(QStringLiteral("Programm gestartet")));
    }

    void signalEndsAnEndlessRun_data() {
        QTest::addColumn<int>("signo");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void signalEndsAnEndlessRun() {
        QFETCH(int, signo);
        QProcess p;
        start(p, {data("endlos.tqx"), QStringLiteral("--delay"), QStringLiteral("0")});
        QByteArray out;
        while (lines(out).size() < 3 && p.waitForReadyRead(10000))
            out += p.readAllStandardOutput();
        QVERIFY2(lines(out).size() >= 3, out.constData());
        ::kill(static_cast<pid_t>(p.processId()), signo);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + signo);
        out += p.readAllStandardOutput();
        QCOMPARE(lines(out).mid(0, 3),
                 (QStringList{QStringLiteral("1 "), QStringLiteral("2 "), QStringLiteral("3 ")}));
        QCOMPARE(lines(p.readAllStandardError()).last(), QStringLiteral(" Programm beendet"));
    }
};

QTEST_GUILESS_MAIN(TstHeadlessRun)
#include "tst_headless_run.moc"
