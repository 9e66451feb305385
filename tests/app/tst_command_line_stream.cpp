// "tessaro --record ... --stream" into a file, killed with SIGKILL in the middle of a run: the
// file holds every row taken until then, each one whole, and stays readable for the tools it
// is meant for (sigrok-cli reads the dump without its closing time stamp).
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#ifndef TESSARO_EXECUTABLE
#error "TESSARO_EXECUTABLE must name the tessaro executable"
#endif

class TstCommandLineStream : public QObject {
    Q_OBJECT
private slots:
    void killedStreamKeepsWholeRows_data();
    void killedStreamKeepsWholeRows();
};

void TstCommandLineStream::killedStreamKeepsWholeRows_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("header"); // the first line, or empty
    QTest::addColumn<QString>("row");    // every line after it
    const QStringList yt{"--record", "yt", "--duration", "3", "--channel", "2", "--stream"};
    QTest::newRow("table") << yt << QString()
                           << QStringLiteral("^\\d+,\\d\\d\\t\\d+,\\d\\d\\t\\d+,\\d\\d\\n$");
    QTest::newRow("CSV") << yt + QStringList{"--format", "csv"}
                         << QStringLiteral("t_s,datetime,A_V,B_V\r\n")
                         << QStringLiteral(
                                "^\\d+\\.\\d{3},\\d{4}-\\d\\d-\\d\\dT[\\d:.]{12}[+-]\\d\\d:"
                                "\\d\\d,\\d\\.\\d{3},\\d\\.\\d{3}\\r\\n$");
    QTest::newRow("VCD") << QStringList{"--record", "bit",      "--duration", "3",
                                        "--stream", "--format", "vcd"}
                         << QStringLiteral("$date ") << QString();
}

void TstCommandLineStream::killedStreamKeepsWholeRows() {
    QFETCH(QStringList, args);
    QFETCH(QString, header);
    QFETCH(QString, row);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("messung"));
    QProcess tessaro;
    tessaro.setStandardOutputFile(path);
    tessaro.start(QStringLiteral(TESSARO_EXECUTABLE), args);
    QVERIFY(tessaro.waitForStarted());
    // Rows written, or for the dump the time of its last change in milliseconds.
    // qint64 for both answers: the time stamp is read as a long long, a count is a qsizetype,
    // and the two differ where qsizetype has 32 bits (armhf).
    auto progress = [&path, vcd = row.isEmpty()]() -> qint64 {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return 0;
        const QByteArray bytes = f.readAll();
        if (!vcd) return bytes.count('\n');
        const qsizetype stamp = bytes.lastIndexOf("\n#");
        return stamp < 0
                   ? 0
                   : bytes.mid(stamp + 2, bytes.indexOf('\n', stamp + 2) - stamp - 2).toLongLong();
    };
    // Some way into the ten-second run.
    QTRY_VERIFY_WITH_TIMEOUT(progress() >= 40, 20000);
    ::kill(static_cast<pid_t>(tessaro.processId()), SIGKILL);
    QVERIFY(tessaro.waitForFinished());
    QCOMPARE(tessaro.exitStatus(), QProcess::CrashExit);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.startsWith(header), qPrintable(text.left(100)));
    QVERIFY2(text.endsWith(QLatin1Char('\n')), qPrintable(text.right(100)));
    if (row.isEmpty()) {
        const QString sigrok = QStandardPaths::findExecutable(QStringLiteral("sigrok-cli"));
        QVERIFY2(!sigrok.isEmpty(), "sigrok-cli is missing (scripts/setup.sh installs it)");
        QProcess read;
        read.start(sigrok, {"-I", "vcd", "-i", path, "-O", "csv:header=false:time=false"});
        QVERIFY(read.waitForFinished(60000));
        QCOMPARE(read.exitCode(), 0);
        // One sample per millisecond up to the last change written.
        QVERIFY2(read.readAllStandardOutput().count('\n') >= 40, "sigrok read too little");
        return;
    }
    const QRegularExpression pattern(row);
    const QStringList rows = text.mid(header.size()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(rows.size() >= 39);
    for (const QString& r : rows)
        QVERIFY2(pattern.match(r + QLatin1Char('\n')).hasMatch(), qPrintable(r));
}

QTEST_GUILESS_MAIN(TstCommandLineStream)
#include "tst_command_line_stream.moc"
