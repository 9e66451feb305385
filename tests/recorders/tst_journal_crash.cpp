// The journal's promise under a real crash: a recording on an accelerated clock is killed with
// SIGKILL at a random sample, then the program starts again and reads its journal back. The
// recovered run holds every sample the killed process had written, value for value, and at
// every sample the part not yet synced (what a power cut would take) stays within the promise:
// nothing but the sample in flight for intervals of a second or more, at most the last second
// for faster ones.
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#ifndef JOURNAL_CRASH_HELPER
#error "JOURNAL_CRASH_HELPER must name the helper executable"
#endif

namespace {
struct Line {
    int written = 0;
    int synced = 0;
    std::uint32_t clock = 0;
    QByteArray record;
};
} // namespace

class TstJournalCrash : public QObject {
    Q_OBJECT
private slots:
    void killedRecordingIsRecovered_data();
    void killedRecordingIsRecovered();
};

void TstJournalCrash::killedRecordingIsRecovered_data() {
    QTest::addColumn<QString>("recorder");
    QTest::addColumn<int>("setting"); // duration entry or XY rate
    QTest::addColumn<int>("ticks");   // before the helper waits for the kill
    QTest::addColumn<int>("intervalMs");
    // A slow run syncs every sample, so its helpers stop sooner.
    QTest::newRow("Y-t, 24 h (57.6 s)") << "yt" << 22 << 300 << 57600;
    QTest::newRow("Y-t, 10 s (20 ms)") << "yt" << 3 << 450 << 20;
    QTest::newRow("XY, Sehr Langsam (60 s)") << "xy" << 4 << 300 << 60000;
    QTest::newRow("XY, Sehr Schnell (10 ms)") << "xy" << 0 << 1400 << 10;
    QTest::newRow("bit, 24 h (57.6 s)") << "bit" << 22 << 300 << 57600;
    QTest::newRow("bit, 10 s (20 ms)") << "bit" << 3 << 450 << 20;
}

void TstJournalCrash::killedRecordingIsRecovered() {
    QFETCH(QString, recorder);
    QFETCH(int, setting);
    QFETCH(int, ticks);
    QFETCH(int, intervalMs);
    QTemporaryDir state;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
    const int killAt = 2 + int(QRandomGenerator::global()->bounded(ticks / 2));
    const QString where = QStringLiteral("killed after sample %1").arg(killAt);

    QProcess helper;
    helper.setProcessEnvironment(env);
    helper.start(
        QStringLiteral(JOURNAL_CRASH_HELPER),
        {QStringLiteral("record"), recorder, QString::number(setting), QString::number(ticks)});
    QVERIFY(helper.waitForStarted());
    std::vector<Line> lines;
    while (int(lines.size()) < killAt) {
        if (!helper.canReadLine() && !helper.waitForReadyRead(20000)) break;
        while (helper.canReadLine()) {
            const QList<QByteArray> f = helper.readLine().trimmed().split(' ');
            if (f.value(0) != "S") continue;
            QCOMPARE(f.size(), 6);
            QCOMPARE(f[1].toInt(), int(lines.size()));
            lines.push_back({f[2].toInt(), f[3].toInt(), f[4].toUInt(), f[5]});
        }
    }
    QVERIFY2(int(lines.size()) >= killAt, qPrintable(where));
    ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
    QVERIFY(helper.waitForFinished());
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    // Lines the helper printed before it died, past the kill point.
    while (helper.canReadLine()) {
        const QList<QByteArray> f = helper.readLine().trimmed().split(' ');
        if (f.value(0) == "S" && f.size() == 6)
            lines.push_back({f[2].toInt(), f[3].toInt(), f[4].toUInt(), f[5]});
    }

    // What a power cut at any of these moments would have taken.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // One interval of the accelerated clock per tick; XY counts only points that moved.
        if (i > 0) {
            const std::uint32_t step = l.clock - lines[i - 1].clock;
            QVERIFY(recorder == QLatin1String("xy") ? step >= std::uint32_t(intervalMs)
                                                    : step == std::uint32_t(intervalMs));
        }
        QVERIFY(l.written >= int(i) + 1 && l.synced <= l.written);
        if (intervalMs >= 1000) {
            QVERIFY2(l.synced == l.written, qPrintable(QStringLiteral("sample %1").arg(i)));
        } else if (l.synced < l.written) {
            const std::uint32_t oldestUnsynced = lines[std::size_t(l.synced)].clock;
            QVERIFY2(l.clock - oldestUnsynced < 1000,
                     qPrintable(QStringLiteral("sample %1: %2 ms unsynced")
                                    .arg(i)
                                    .arg(l.clock - oldestUnsynced)));
        }
    }

    QProcess restart;
    restart.setProcessEnvironment(env);
    restart.start(QStringLiteral(JOURNAL_CRASH_HELPER), {QStringLiteral("recover")});
    QVERIFY(restart.waitForFinished(30000));
    QCOMPARE(restart.exitCode(), 0);
    const QList<QByteArray> out = restart.readAllStandardOutput().split('\n');
    QVERIFY2(out.value(0).startsWith("J 0 "), out.value(0).constData()); // one journal, read
    const int recovered = out.value(0).mid(4).toInt();
    QVERIFY2(recovered >= lines.back().written,
             qPrintable(QStringLiteral("%1: %2 recovered, %3 written")
                            .arg(where)
                            .arg(recovered)
                            .arg(lines.back().written)));
    for (std::size_t i = 0; i < lines.size(); ++i)
        QVERIFY2(out.value(qsizetype(i) + 1) == "R " + lines[i].record,
                 qPrintable(QStringLiteral("%1: sample %2 differs").arg(where).arg(i)));
}

QTEST_GUILESS_MAIN(TstJournalCrash)
#include "tst_journal_crash.moc"
