// "tessaro --run" in real time: the delay position sets the tick, and SIGTERM ends a run whose
// output pipe nobody reads.
#include "headless_process.h"
#include "time_budget.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

class TstHeadlessTiming : public QObject, HeadlessRuns {
    Q_OBJECT

private slots:
    void delayPositionSetsTheTick() {
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        runToEnd(p, {data("hallo.tqx"), QStringLiteral("--delay"), QStringLiteral("6")});
        QCOMPARE(p.exitCode(), 0);
        // Three lines at one per 500 ms tick.
        QVERIFY(clock.elapsed() >= 1400);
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
        QVERIFY2(took < timeBudgetMs(1000),
                 qPrintable(QStringLiteral("SIGTERM took %1 ms").arg(took)));
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 128 + SIGTERM);
        if (statusToo) return; // the status texts were in the pipe nobody reads
        QFile err(errPath);
        QVERIFY(err.open(QIODevice::ReadOnly));
        QCOMPARE(lines(err.readAll()).last(), QStringLiteral(" Programm beendet"));
    }
};

QTEST_GUILESS_MAIN(TstHeadlessTiming)
#include "tst_headless_timing.moc"
