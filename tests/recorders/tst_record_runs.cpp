// The headless recording command in real time: short runs on the simulation printed as export
// tables, as CSV or (bit) as a Value Change Dump, the time limit, continuous runs apart, a
// recording stopped early, and the settings file, which counts without a port too.
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "record_command.h"
#include "recording_text.h"
#include "xy_recorder.h"

#include <QTest>
#include <cstdio>

class TstRecordRuns : public QObject {
    Q_OBJECT
private slots:
    void shortYtRunPrintsTheTable();
    void xyStopsAfterItsPoints();
    void xyCountsDownAboutOnceASecond();
    void bitRunPrintsPatterns();
    void continuousRunsAreSeparated();
    void stoppedEarlyPrintsWhatItHas();
    void settingsFileChoosesTheChips();
    void csvAndVcdOutput();
    void streamedRowsComeAsTaken_data();
    void streamedRowsComeAsTaken();

private:
    // Runs the recording; returns the table rows and sets `status` to the status lines.
    QStringList record(const RecordOptions& o, QString& status);
    // Runs the recording, calling `stop` on it after `stopAfterMs` unless that is 0.
    int record(const RecordOptions& o, QString& table, QString& status, int stopAfterMs = 0,
               int stopCode = 0);
};

QStringList TstRecordRuns::record(const RecordOptions& o, QString& status) {
    QString table;
    const int code = record(o, table, status);
    if (code != 0 || !table.endsWith(QLatin1Char('\n')))
        return {QStringLiteral("exit %1, table %2").arg(code).arg(table)};
    return table.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int TstRecordRuns::record(const RecordOptions& o, QString& table, QString& status, int stopAfterMs,
                          int stopCode) {
    return recording_text::Record(o, table, status, stopAfterMs, stopCode);
}

void TstRecordRuns::shortYtRunPrintsTheTable() {
    RecordOptions o;
    o.duration = 0; // one second
    o.channel = 2;  // A and B
    QString status;
    const QStringList rows = record(o, status);
    QCOMPARE(status, QStringLiteral(" TY-Schreiber gestartet\n TY-Schreiber beendet\n"));
    QVERIFY2(rows.size() > 10 && rows.size() <= 50, qPrintable(QString::number(rows.size())));
    const QRegularExpression row(QStringLiteral("^\\d+,\\d\\d\\t\\d+,\\d\\d\\t\\d+,\\d\\d$"));
    for (const QString& r : rows)
        QVERIFY2(row.match(r).hasMatch(), qPrintable(r));
    QVERIFY(rows.first().startsWith(QStringLiteral("0,00\t")));
}

void TstRecordRuns::xyStopsAfterItsPoints() {
    RecordOptions o;
    o.kind = RecorderKind::Xy;
    o.rate = 0; // 10 ms
    o.x = 2;    // A - B
    o.y = 1;
    o.points = 3;
    QString status;
    const QStringList rows = record(o, status);
    QCOMPARE(rows.size(), 3);
    const QRegularExpression row(QStringLiteral("^-?\\d+,\\d\\d\\t\\d+,\\d\\d$"));
    for (const QString& r : rows)
        QVERIFY2(row.match(r).hasMatch(), qPrintable(r));
    // The last count the recorder gave (the third point ends the recording before it counts
    // down) comes before the end, however soon after the one before.
    QVERIFY2(status.endsWith(QStringLiteral(" Verbleibende XY-Messpunkte: 8191\n"
                                            " XY-Schreiber beendet\n")),
             qPrintable(status));
}

void TstRecordRuns::xyCountsDownAboutOnceASecond() {
    RecordOptions o;
    o.kind = RecorderKind::Xy;
    o.rate = 0; // 10 ms: the simulated inputs give a new point at nearly every tick
    o.seconds = 2.5;
    QString table;
    QString status;
    QCOMPARE(record(o, table, status), 0);
    const int rows = int(table.count(QLatin1Char('\n')));
    // Many more points than seconds, so that a count per point could not pass below.
    QVERIFY2(rows >= 10, qPrintable(QString::number(rows)));
    const QString prefix = QStringLiteral(" Verbleibende XY-Messpunkte: ");
    QStringList counts;
    for (const QString& line : status.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(prefix)) counts << line.mid(prefix.size());
    // At the start, after about one and two seconds, and the last count at the end.
    QVERIFY2(counts.size() >= 2 && counts.size() <= 4, qPrintable(status));
    QCOMPARE(counts.first(), QStringLiteral("8192"));
    QCOMPARE(counts.last().toInt(), XyRecorder::kBarMaximum + 1 - rows);
    QVERIFY2(status.endsWith(prefix + counts.last() + QStringLiteral("\n XY-Schreiber beendet\n")),
             qPrintable(status));
}

void TstRecordRuns::bitRunPrintsPatterns() {
    RecordOptions o;
    o.kind = RecorderKind::Bit;
    o.duration = 0;
    QString status;
    const QStringList rows = record(o, status);
    QCOMPARE(status, QStringLiteral(" Bit-Schreiber gestartet\n Bit-Schreiber beendet\n"));
    QVERIFY2(rows.size() > 10 && rows.size() <= 50, qPrintable(rows.join(QLatin1Char('|'))));
    const QRegularExpression row(QStringLiteral("^\\d+,\\d\\d\\t\\d{1,3}$"));
    for (const QString& r : rows)
        QVERIFY2(row.match(r).hasMatch(), qPrintable(r));
}

void TstRecordRuns::continuousRunsAreSeparated() {
    RecordOptions o;
    o.duration = 0; // runs of one second
    o.continuous = true;
    o.seconds = 2.5; // two whole runs and half of the third
    QString table;
    QString status;
    QCOMPARE(record(o, table, status), 0);
    const QStringList runs = table.split(QStringLiteral("\n\n"));
    QCOMPARE(runs.size(), 3);
    const QRegularExpression row(QStringLiteral("^\\d+,\\d\\d\\t\\d+,\\d\\d\\t$"));
    QList<qsizetype> sizes;
    for (const QString& run : runs) {
        const QStringList rows = run.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!rows.isEmpty(), qPrintable(table));
        QVERIFY2(rows.first().startsWith(QStringLiteral("0,00\t")), qPrintable(rows.first()));
        for (const QString& r : rows)
            QVERIFY2(row.match(r).hasMatch(), qPrintable(r));
        sizes << rows.size();
    }
    QVERIFY(table.endsWith(QLatin1Char('\n')) && !table.endsWith(QStringLiteral("\n\n")));
    // A whole run of one second holds at most its 50 samples; the third was cut short.
    QVERIFY2(sizes[0] > 10 && sizes[0] <= 50 && sizes[1] > 10 && sizes[1] <= 50, qPrintable(table));
    QVERIFY2(sizes[2] < sizes[1], qPrintable(table));
    QCOMPARE(status, QStringLiteral(" TY-Schreiber gestartet\n TY-Schreiber beendet\n"));
}

void TstRecordRuns::stoppedEarlyPrintsWhatItHas() {
    RecordOptions o;
    o.kind = RecorderKind::Bit;
    o.duration = 3; // ten seconds
    QString table;
    QString status;
    QCOMPARE(record(o, table, status, 500, 143), 143);
    const QStringList rows = table.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 500 ms at 20 ms per sample, not the 500 samples of the whole run.
    QVERIFY2(!rows.isEmpty() && rows.size() <= 30, qPrintable(table));
    QCOMPARE(status, QStringLiteral(" Bit-Schreiber gestartet\n Bit-Schreiber beendet\n"));
}

void TstRecordRuns::settingsFileChoosesTheChips() {
    // The converter the settings file names, on the bus it names, gives the inputs.
    QTemporaryDir dir;
    const QString startDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QFile ini(QStringLiteral("tessaro.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Hard]\ni2cBUS=/dev/i2c-7\ni2cadc=74\n");
    ini.close();
    auto bus = std::make_unique<fakes::FakeI2cBus>("/dev/i2c-7");
    bus->attach<fakes::Pcf8591Model>(74).readBytes = {51, 0, 0, 102}; // B 1 V, A 2 V
    interfacebox::SetI2cBus(std::move(bus));
    RecordOptions o;
    o.duration = 0;
    o.channel = 2; // A and B
    QString status;
    const QStringList rows = record(o, status);
    QDir::setCurrent(startDir);
    interfacebox::ResetDeviceLayerState();
    QVERIFY2(rows.size() > 10, qPrintable(rows.join(QLatin1Char('|'))));
    for (const QString& r : rows)
        QVERIFY2(r.endsWith(QStringLiteral("\t2,00\t1,00")), qPrintable(r));
}

void TstRecordRuns::csvAndVcdOutput() {
    RecordOptions o;
    o.duration = 0;
    o.channel = 2;
    o.format = RecordOptions::Format::Csv;
    QString status;
    QStringList rows = record(o, status);
    QVERIFY(rows.size() > 10);
    QCOMPARE(rows.first(), QStringLiteral("t_s,datetime,A_V,B_V\r"));
    const QRegularExpression csvRow(QStringLiteral(
        "^\\d+\\.\\d{3},\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:"
        "\\d\\d,\\d\\.\\d{3},\\d\\.\\d{3}\r$"));
    for (const QString& r : rows.mid(1))
        QVERIFY2(csvRow.match(r).hasMatch(), qPrintable(r));
    o.kind = RecorderKind::Bit;
    o.format = RecordOptions::Format::Vcd;
    rows = record(o, status);
    QVERIFY(rows.first().startsWith(QStringLiteral("$date ")));
    QVERIFY(rows.contains(QStringLiteral("$timescale 1 ms $end")));
    QVERIFY(rows.contains(QStringLiteral("$var wire 1 ( E8 $end")));
    QVERIFY(rows.contains(QStringLiteral("$dumpvars")));
    QVERIFY(rows.last().startsWith(QLatin1Char('#')));
}

void TstRecordRuns::streamedRowsComeAsTaken_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("stream");
    QTest::addColumn<QString>("first"); // how the output starts
    const int yt = int(RecorderKind::Yt);
    const int bit = int(RecorderKind::Bit);
    const int table = int(RecordOptions::Format::Table);
    const int csv = int(RecordOptions::Format::Csv);
    const int vcd = int(RecordOptions::Format::Vcd);
    QTest::newRow("table") << yt << table << true << "0,00\t";
    QTest::newRow("CSV") << yt << csv << true << "t_s,datetime,A_V,B_V\r\n0.000,";
    QTest::newRow("VCD") << bit << vcd << true << "$date ";
    QTest::newRow("table, printed at the end") << yt << table << false << "0,00\t";
    QTest::newRow("VCD, printed at the end") << bit << vcd << false << "$date ";
}

void TstRecordRuns::streamedRowsComeAsTaken() {
    QFETCH(int, kind);
    QFETCH(int, format);
    QFETCH(bool, stream);
    QFETCH(QString, first);
    RecordOptions o;
    o.kind = RecorderKind(kind);
    o.format = RecordOptions::Format(format);
    o.stream = stream;
    o.duration = 1; // two seconds at 20 ms
    o.channel = 2;
    QString midway;
    QString out;
    QString err;
    QCOMPARE(recording_text::Record(o, out, err, 0, 0,
                                    [&midway](std::FILE* f) { midway = recording_text::Peek(f); }),
             0);
    QVERIFY2(out.startsWith(first), qPrintable(out.left(200)));
    if (!stream) {
        // Without streaming nothing is printed before the run ends.
        QCOMPARE(midway, QString());
        return;
    }
    // Half a second into the run: every row so far is out, and what came later follows it.
    QVERIFY2(midway.startsWith(first), qPrintable(midway.left(200)));
    QVERIFY2(out.startsWith(midway), qPrintable(midway.right(200)));
    if (o.format == RecordOptions::Format::Vcd) {
        QVERIFY(midway.contains(QStringLiteral("$dumpvars")));
        return;
    }
    const qsizetype rowsMidway = midway.count(QLatin1Char('\n')) - (first.startsWith('t') ? 1 : 0);
    const qsizetype rows = out.count(QLatin1Char('\n')) - (first.startsWith('t') ? 1 : 0);
    QVERIFY2(rowsMidway >= 10 && rowsMidway < rows, qPrintable(QString::number(rowsMidway)));
    QVERIFY(midway.endsWith(QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(TstRecordRuns)
#include "tst_record_runs.moc"
