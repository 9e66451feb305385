// The command line's output as a hostile or unlucky pipe sees it: SIGINT and SIGTERM end every
// recording within a second while its output or its status texts wait on a pipe nobody reads,
// and a write that fails (a full disk, a reader that went away) ends every mode with an exit
// code that says so, never with 0.
#include "lost_output.h"
#include "spawned_tessaro.h"
#include "time_budget.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using streams::Process;

class TstCommandLineOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void signalEndsABlockedRecording_data();
    void signalEndsABlockedRecording();
    void failedWrites_data();
    void failedWrites();

private:
    QTemporaryDir m_dir; // the working folder: no settings file
    QString m_program;
};

namespace {
const QString kDiskFull = QStringLiteral(
    "Die Standardausgabe lässt sich nicht schreiben: Kein Speicherplatz mehr auf dem Datenträger.");
} // namespace

void TstCommandLineOutput::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("hallo.tqx"));
    QVERIFY(QFile::copy(QStringLiteral(PROGRAM_DATA_DIR "/hallo.tqx"), m_program));
    // The class view's credentials from a file that does not exist: it ends with its reason.
    qputenv("TESSARO_MQTT_CREDENTIALS", QFile::encodeName(m_dir.filePath("fehlt.ini")));
}

void TstCommandLineOutput::signalEndsABlockedRecording_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("stdoutBlocked"); // otherwise standard error is
    QTest::addColumn<int>("signo");
    const QStringList yt{"--record", "yt", "--duration", "0"};
    const QStringList xy{"--record", "xy", "--rate", "0", "--points", "3"};
    const QStringList bit{"--record", "bit", "--duration", "0"};
    for (int signo : {SIGINT, SIGTERM}) {
        const char* name = signo == SIGINT ? "SIGINT" : "SIGTERM";
        for (bool out : {true, false}) {
            const char* stream = out ? "stdout" : "stderr";
            QTest::addRow("yt, %s blocked, %s", stream, name) << yt << out << signo;
            QTest::addRow("xy, %s blocked, %s", stream, name) << xy << out << signo;
            QTest::addRow("bit, %s blocked, %s", stream, name) << bit << out << signo;
        }
    }
}

void TstCommandLineOutput::signalEndsABlockedRecording() {
    QFETCH(QStringList, args);
    QFETCH(bool, stdoutBlocked);
    QFETCH(int, signo);
    int pipe[2];
    QVERIFY(streams::MakeStalledPipe(pipe));
    const QString filePath = m_dir.filePath(QStringLiteral("other-stream.txt"));
    QFile file(filePath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const int fileFd = file.handle();
    Process tessaro(args, stdoutBlocked ? pipe[1] : fileFd, stdoutBlocked ? fileFd : pipe[1],
                    m_dir.path());
    ::close(pipe[1]);
    QVERIFY(tessaro.spawned());

    // Blocked: a recording of a second (three points of 10 ms) prints its table and quits
    // within two seconds. With standard output stalled it has started (its first status
    // came) and waits to print the table; with standard error stalled its first status text
    // waits, so it neither prints the table nor ends.
    // A write that sleeps in the kernel (the status text's, here) is named there and proves
    // the block at once. A writer that waits in poll for the stream and the signal together
    // (the table's; under qemu-user the status text's too) looks like any idle wait from
    // outside: there the recording gets two seconds to end by itself, which it must not.
    if (stdoutBlocked)
        QTRY_VERIFY_WITH_TIMEOUT(!streams::Contents(filePath).isEmpty(), timeBudgetMs(20000));
    // Proven or not, what follows checks the same state.
    static_cast<void>(QTest::qWaitFor(
        [&] { return !stdoutBlocked && tessaro.blockedInPipeWrite().value_or(false); }, 2000));
    if (!stdoutBlocked) QCOMPARE(streams::Contents(filePath), QString());
    QVERIFY2(!tessaro.ended(), "the program ended by itself");
    QCOMPARE(streams::Queued(pipe[0]), 4096); // the stalled stream took nothing

    QElapsedTimer clock;
    clock.start();
    tessaro.signal(signo);
    const int code = tessaro.exitCode(10000);
    const qint64 took = clock.elapsed();
    ::close(pipe[0]);
    QCOMPARE(code, 128 + signo);
    QVERIFY2(took < timeBudgetMs(1000),
             qPrintable(QStringLiteral("the signal took %1 ms").arg(took)));
}

void TstCommandLineOutput::failedWrites_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("target"); // "stdout full", "stderr full", "stdout gone"
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errLine"); // a line standard error must hold; empty: none
    const QStringList modes[] = {
        {"--help"},
        {"--version"},
        {"--probe", "pts/987654"},
        {"--record", "yt", "--duration", "0"},
        {"--record", "xy", "--rate", "0", "--points", "3"},
        {"--record", "bit", "--duration", "0", "--format", "vcd"},
        {"--run", "hallo.tqx", "--delay", "0"},
    };
    for (const QStringList& mode : modes) {
        const QString name = mode.join(QLatin1Char(' '));
        QTest::addRow("%s > /dev/full", qPrintable(name))
            << mode << "stdout full" << 1 << kDiskFull;
        // Nothing left to tell it on: the exit code alone says so.
        QTest::addRow("%s 2> /dev/full", qPrintable(name))
            << mode << "stderr full"
            << (name.startsWith("--help") || name.startsWith("--version") ? 0 : 1) << QString();
        QTest::addRow("%s | reader gone", qPrintable(name))
            << mode << "stdout gone" << 141 << QString();
    }
    // The class view tells its reason on standard error only: a bad call (2) while it can.
    const QStringList classView{"--klasse", "mqtt://127.0.0.1/7b"};
    QTest::addRow("--klasse without credentials > /dev/full")
        << classView << "stdout full" << 2 << QString();
    QTest::addRow("--klasse without credentials 2> /dev/full")
        << classView << "stderr full" << 1 << QString();
}

void TstCommandLineOutput::failedWrites() {
    QFETCH(QStringList, args);
    QFETCH(QString, target);
    QFETCH(int, code);
    QFETCH(QString, errLine);
    const QString errPath = m_dir.filePath(QStringLiteral("stderr.txt"));
    const QString outPath = m_dir.filePath(QStringLiteral("stdout.txt"));
    QFile err(errPath);
    QFile out(outPath);
    QVERIFY(err.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const LostOutput streams(target, out.handle(), err.handle());
    QVERIFY(streams.valid());
    Process tessaro(args, streams.out(), streams.err(), m_dir.path());
    QVERIFY(tessaro.spawned());
    QCOMPARE(tessaro.exitCode(30000), code);
    const QString errText = streams::Contents(errPath);
    const QStringList lines = errText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!errLine.isEmpty()) {
        QVERIFY2(lines.count(errLine) == 1, qPrintable(errText));
        QCOMPARE(lines.last(), errLine);
    }
    // A reader that went away is no error worth a word; a full disk is told once.
    QVERIFY2(target != "stdout gone" || !errText.contains("lässt sich nicht schreiben"),
             qPrintable(errText));
}

QTEST_GUILESS_MAIN(TstCommandLineOutput)
#include "tst_command_line_output.moc"
