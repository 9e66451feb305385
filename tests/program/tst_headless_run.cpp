// End-to-end runs of "tessaro --run" on small program files: output and status streams,
// exit codes, rejected files and ending an endless run by a signal.
#include "fake_serial_box.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

class TstHeadlessRun : public QObject {
    Q_OBJECT

    QTemporaryDir m_workDir; // no settings file here

    static QString executable() {
        return qEnvironmentVariable("TESSARO_EXE", QStringLiteral(TESSARO_EXE));
    }
    static QString data(const char* name) {
        return QStringLiteral(PROGRAM_DATA_DIR "/") + QString::fromLatin1(name);
    }
    void start(QProcess& p, const QStringList& args) {
        p.setWorkingDirectory(m_workDir.path());
        p.start(executable(), QStringList{QStringLiteral("--run")} + args);
        QVERIFY2(p.waitForStarted(), qPrintable(executable()));
    }
    // Runs to the end; a window opening instead would hang, so a run has a time limit.
    void runToEnd(QProcess& p, const QStringList& args) {
        start(p, args);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("tessaro --run did not end: is the --run entry wired into the command line?");
        }
    }
    static QStringList lines(const QByteArray& bytes) {
        return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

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

    void delayPositionSetsTheTick() {
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        runToEnd(p, {data("hallo.tqx"), QStringLiteral("--delay"), QStringLiteral("6")});
        QCOMPARE(p.exitCode(), 0);
        // Three lines at one per 500 ms tick.
        QVERIFY(clock.elapsed() >= 1400);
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

    // "tessaro --run x.tqx | sleep 30": the reader never reads, the pipe fills and the run's
    // write waits. SIGTERM must still end the run at once.
    void sigtermEndsARunWithBlockedOutput_data() {
        QTest::addColumn<bool>("statusToo");
        QTest::newRow("output blocked") << false;
        QTest::newRow("output and status texts blocked (2>&1)") << true;
    }
    void sigtermEndsARunWithBlockedOutput() {
        QFETCH(bool, statusToo);
        const QString programPath = m_workDir.filePath(QStringLiteral("viel.tqx"));
        QFile program(programPath);
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("[DoIt]\nPROGRAMM\n Wiederhole\n \tSchreibe " + QByteArray(1000, 'x') +
                      "\n Bis Tastendruck\nENDE.\n");
        program.close();

        int out[2];
        QVERIFY(::pipe2(out, O_CLOEXEC) == 0);
        QVERIFY(::fcntl(out[1], F_SETPIPE_SZ, 4096) > 0); // full after a few lines
        const QString errPath = m_workDir.filePath(QStringLiteral("stderr.txt"));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (statusToo)
            posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, QFile::encodeName(errPath),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(m_workDir.path()));
        const QByteArray exe = QFile::encodeName(executable());
        const QByteArray file = QFile::encodeName(programPath);
        char* argv[] = {const_cast<char*>(exe.constData()),
                        const_cast<char*>("--run"),
                        const_cast<char*>(file.constData()),
                        const_cast<char*>("--delay"),
                        const_cast<char*>("0"),
                        nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, exe.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        QCOMPARE(spawned, 0);

        int status = 0;
        auto ended = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
        auto queued = [&] {
            int n = 0;
            return ::ioctl(out[0], FIONREAD, &n) == 0 ? n : -1;
        };
        // Blocked: the pipe holds output and has taken nothing more for a while (a running
        // loop writes a line every tick).
        QElapsedTimer unchanged;
        unchanged.start();
        int last = -1;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                if (ended()) return true;
                const int n = queued();
                if (n != last) {
                    last = n;
                    unchanged.restart();
                    return false;
                }
                return n > 0 && unchanged.elapsed() >= 300;
            },
            15000)); // what was seen is checked below
        QVERIFY2(!ended(), "the run ended by itself");
        QVERIFY2(last > 0 && unchanged.elapsed() >= 300, "the output never blocked");
        ::kill(pid, SIGTERM);
        QElapsedTimer clock;
        clock.start();
        static_cast<void>(QTest::qWaitFor(ended, 10000));
        const qint64 took = clock.elapsed();
        if (took >= 10000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ::close(out[0]);
        QVERIFY2(took < 1000, qPrintable(QStringLiteral("SIGTERM took %1 ms").arg(took)));
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 128 + SIGTERM);
        if (statusToo) return; // the status texts were in the pipe nobody reads
        QFile err(errPath);
        QVERIFY(err.open(QIODevice::ReadOnly));
        QCOMPARE(lines(err.readAll()).last(), QStringLiteral(" Programm beendet"));
    }
};

QTEST_GUILESS_MAIN(TstHeadlessRun)
#include "tst_headless_run.moc"
