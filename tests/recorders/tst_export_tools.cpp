// The files for other tools, read back by those tools: CSV by Python's csv module in strict
// mode, the Value Change Dump by sigrok-cli and compared bit for bit.
#include "export_formats.h"
#include "recording_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {
// Runs a tool and returns its standard output; fails the test when it is missing or fails.
QByteArray runTool(const QString& program, const QStringList& args) {
    // Looks the program up first, so a missing tool gives a clear message; a run longer than 60 s,
    // a crash or a non-zero exit all count as failure.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        QTest::qFail(
            qPrintable(program + QStringLiteral(" is missing (scripts/setup.sh installs it)")),
            __FILE__, __LINE__);
        // qFail records the failure but cannot leave the calling test function, so callers get an
        // empty result and their comparisons fail as well.
        return {};
    }
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTest::qFail(qPrintable(program + QStringLiteral(" failed: ") +
                                QString::fromUtf8(p.readAllStandardError())),
                     __FILE__, __LINE__);
        return {};
    }
    return p.readAllStandardOutput();
}

bool writeFile(const QString& path, const QString& text) {
    QFile f(path);
    // Writes the text as UTF-8; the file is closed when f goes out of scope.
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// Python's csv reader in strict mode: malformed quoting raises instead of guessing.
QList<QStringList> readCsvWithPython(const QString& path) {
    // Prints the rows as JSON, so every field reaches Qt exactly as Python parsed it, quotes and
    // commas included.
    const QString script =
        QStringLiteral("import csv, json, sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                       "    rows = list(csv.reader(f, strict=True))\n"
                       "print(json.dumps(rows))\n");
    // With -c, the script's own sys.argv[1] is the path.
    const QByteArray json = runTool(QStringLiteral("python3"), {"-c", script, path});
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(json).array()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

// sigrok-cli's reading of a dump: one sample per time unit, each the list of its bits.
QList<QList<int>> readVcdWithSigrok(const QString& path) {
    const QByteArray out = runTool(QStringLiteral("sigrok-cli"),
                                   {"-I", "vcd", "-i", path, "-O", "csv:header=false:time=false"});
    QList<QList<int>> samples;
    // Only lines made of 0s and 1s count; any other line sigrok-cli prints is skipped.
    static const QRegularExpression line(QStringLiteral("^[01](,[01])*$"));
    for (const QByteArray& raw : out.split('\n')) {
        const QString text = QString::fromUtf8(raw).trimmed();
        if (!line.match(text).hasMatch()) continue;
        QList<int> bits;
        for (const QString& b : text.split(QLatin1Char(',')))
            bits << b.toInt();
        samples << bits;
    }
    return samples;
}
} // namespace

class TstExportTools : public QObject {
    Q_OBJECT
private slots:
    void csvReadByPython_data();
    void csvReadByPython();
    void vcdReadBySigrok_data();
    void vcdReadBySigrok();
    void continuousSeriesIsOneFile_data();
    void continuousSeriesIsOneFile();

private:
    // One temporary directory serves every test; files in it are overwritten by name.
    QTemporaryDir m_dir;
};

void TstExportTools::csvReadByPython_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("rows");
    const WallTime at{
        QDateTime(QDate(2026, 12, 15), QTime(13, 3, 7, 120), Qt::UTC).toMSecsSinceEpoch(), 3600};
    const WallTime later{at.msSinceEpoch + 20, 3600};
    const QString t0 = QStringLiteral("2026-12-15T14:03:07.120+01:00");
    const QString t1 = QStringLiteral("2026-12-15T14:03:07.140+01:00");
    const std::vector<YtSample> yt{
        {102, 51, 0, at}, {255, 0, 20, later}, {0, 255, 1499, at}, {1, 1, 1520, at}};
    // The first three samples with A and B: 102 and 51 counts at 51 per volt are 2 V and 1 V; the
    // fourth sample is not written.
    QTest::newRow("Y-t, A und B") << YtCsv(yt, 3, 2, 51.0)
                                  << QList<QStringList>{{"t_s", "datetime", "A_V", "B_V"},
                                                        {"0.000", t0, "2.000", "1.000"},
                                                        {"0.020", t1, "5.000", "0.000"},
                                                        {"1.499", t0, "0.000", "5.000"}};
    QTest::newRow("Y-t, A at 3.3 V")
        << YtCsv(yt, 2, 0, 77.272727273)
        << QList<QStringList>{
               {"t_s", "datetime", "A_V"}, {"0.000", t0, "1.320"}, {"0.020", t1, "3.300"}};
    QTest::newRow("Y-t, B") << YtCsv(yt, 1, 1, 51.0)
                            << QList<QStringList>{{"t_s", "datetime", "B_V"},
                                                  {"0.000", t0, "1.000"}};
    QTest::newRow("XY, A-B over B: the header names the quantities")
        << XyCsv({{-120, 51, 0, at}, {0, 0, 1000, later}}, 2, 51.0, 2, 1)
        << QList<QStringList>{{"t_s", "datetime", "A-B_V", "B_V"},
                              {"0.000", t0, "-2.353", "1.000"},
                              {"1.000", t1, "0.000", "0.000"}};
    QTest::newRow("XY, A+B over B-A") << XyCsv({{102, 51, 0, at}}, 1, 51.0, 4, 3)
                                      << QList<QStringList>{{"t_s", "datetime", "A+B_V", "B-A_V"},
                                                            {"0.000", t0, "2.000", "1.000"}};
    const QStringList bitHeader{"t_s", "datetime", "value", "E1", "E2", "E3",
                                "E4",  "E5",       "E6",    "E7", "E8"};
    QTest::newRow("bit, inputs 1 and 8")
        << BitCsv({{129, 0, at}, {2, 40, later}}, 2)
        << QList<QStringList>{bitHeader,
                              {"0.000", t0, "129", "1", "0", "0", "0", "0", "0", "0", "1"},
                              {"0.040", t1, "2", "0", "1", "0", "0", "0", "0", "0", "0"}};
    QTest::newRow("nothing counted") << BitCsv({{1, 0, at}}, 0) << QList<QStringList>{bitHeader};
    InputCalibrations cals;
    // Fields in order: enabled, name, unit, factor, offset.
    cals.inputs[0] = {true, QStringLiteral("Temperatur"), QStringLiteral("°C"), 20, -10};
    cals.inputs[1] = {true, QStringLiteral("Kraft"), QStringLiteral("N, \"netto\""), 2, 0};
    QTest::newRow("Y-t, calibrated, a unit with a comma and quotes")
        << YtCsv(yt, 2, 2, 51.0, cals)
        << QList<QStringList>{{"t_s", "datetime", "A_V", "A_°C", "B_V", "B_N, \"netto\""},
                              {"0.000", t0, "2.000", "30.00", "1.000", "2.000"},
                              {"0.020", t1, "5.000", "90.00", "0.000", "0.000"}};
    QTest::newRow("Y-t, triggered: times before 0")
        << YtCsv({{51, 0, -40, at}, {51, 0, -20, at}, {204, 0, 0, later}}, 3, 0, 51.0)
        << QList<QStringList>{{"t_s", "datetime", "A_V"},
                              {"-0.040", t0, "1.000"},
                              {"-0.020", t0, "1.000"},
                              {"0.000", t1, "4.000"}};
    QTest::newRow("XY, calibrated quantities")
        << XyCsv({{102, 51, 0, at}}, 1, 51.0, 0, 1, cals)
        << QList<QStringList>{{"t_s", "datetime", "A_V", "A_°C", "B_V", "B_N, \"netto\""},
                              {"0.000", t0, "2.000", "30.00", "1.000", "2.000"}};
}

void TstExportTools::csvReadByPython() {
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, rows);
    // RFC 4180: every line, the last one too, ends with CRLF.
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // Exactly one CRLF per row, so no blank lines appear; a line break inside a field would be LF.
    QCOMPARE(text.count(QStringLiteral("\r\n")), rows.size());
    const QString path = m_dir.filePath(QStringLiteral("test.csv"));
    QVERIFY(writeFile(path, text));
    QCOMPARE(readCsvWithPython(path), rows);
}

void TstExportTools::vcdReadBySigrok_data() {
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("before"); // samples before t = 0 (a triggered run)
    QTest::newRow("traffic light, 20 ms") << 20 << 60 << 0;
    QTest::newRow("slow run, 800 ms in 10 ms units") << 800 << 40 << 0;
    QTest::newRow("24 h run in seconds") << 57600 << 25 << 0;
    QTest::newRow("triggered, 20 ms, 10 before t = 0") << 20 << 60 << 10;
}

void TstExportTools::vcdReadBySigrok() {
    QFETCH(int, intervalMs);
    QFETCH(int, count);
    QFETCH(int, before);
    // A recording with late ticks and every kind of change: a counter in the low bits, a slow
    // square wave on input 8, input 5 never changing.
    std::vector<BitSample> s;
    for (int j = 0; j < count; ++j) {
        // Bits 0 to 3 count j modulo 16, bit 4 (input 5) is always set, and bit 7 flips every 7
        // samples.
        const std::int32_t v = (j & 0x0F) | (((j / 7) & 1) << 7) | 0x10;
        // Each time lags by 0, 1/20 or 2/20 of an interval in turn, so with 20 ms the times are 0,
        // 21, 42, 60, 81; a triggered run starts before intervals below 0.
        s.push_back({v, (j - before) * intervalMs + (j % 3) * intervalMs / 20});
    }
    const QString path = m_dir.filePath(QStringLiteral("ampel.vcd"));
    const QString dump = BitVcd(s, count, intervalMs, QDateTime::currentDateTime());
    QVERIFY(writeFile(path, dump));
    const QList<QList<int>> read = readVcdWithSigrok(path);
    const int unit = VcdTimescaleMs(intervalMs);
    // A dump starts at 0: a triggered run's first sample is its time 0, and a comment says
    // where t = 0 lies.
    const double origin = std::min(0, s.front().t);
    // A sample's time in dump units, counted from the first sample; with 800 ms in 10 ms units, a
    // sample at 1680 ms is unit 168.
    const auto unitOf = [&](const BitSample& b) { return std::lround((b.t - origin) / unit); };
    if (before > 0)
        QVERIFY(dump.contains(QStringLiteral("$comment Auslöser (t = 0) bei #%1 $end")
                                  .arg(std::lround(-origin / unit))));
    // sigrok-cli gives one row for each time unit from 0 up to the last sample's unit.
    QCOMPARE(read.size(), unitOf(s.back()) + 1);
    // Every time unit holds the sample taken last at or before it.
    std::size_t j = 0;
    for (int k = 0; k < read.size(); ++k) {
        // Moves j to the last sample at or before unit k, then compares its eight bits, E1 first.
        while (j + 1 < static_cast<std::size_t>(count) && unitOf(s[j + 1]) <= k)
            ++j;
        QList<int> expected;
        for (int b = 0; b < 8; ++b)
            expected << ((s[j].v >> b) & 1);
        QVERIFY2(read[k] == expected, qPrintable(QStringLiteral("time unit %1").arg(k)));
    }
}

void TstExportTools::continuousSeriesIsOneFile_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("stream");
    QTest::newRow("CSV") << int(RecordOptions::Format::Csv) << false;
    QTest::newRow("CSV, streamed") << int(RecordOptions::Format::Csv) << true;
    QTest::newRow("VCD") << int(RecordOptions::Format::Vcd) << false;
    QTest::newRow("VCD, streamed") << int(RecordOptions::Format::Vcd) << true;
}

void TstExportTools::continuousSeriesIsOneFile() {
    QFETCH(int, format);
    QFETCH(bool, stream);
    // Runs of one second for 2.5 s: two whole runs and half of a third, in one valid file.
    RecordOptions o;
    o.kind = RecorderKind::Bit;
    o.duration = 0;
    o.continuous = true;
    o.seconds = 2.5;
    o.format = RecordOptions::Format(format);
    o.stream = stream;
    QString text;
    QString status;
    // Record fills text with the whole series, and 0 is the result the run must return.
    QCOMPARE(recording_text::Record(o, text, status), 0);
    const QString path = m_dir.filePath(QStringLiteral("serie"));
    QVERIFY(writeFile(path, text));
    if (o.format == RecordOptions::Format::Vcd) {
        // One header and one initial dump for the whole series, not one per run.
        QCOMPARE(text.count(QStringLiteral("$enddefinitions")), 1);
        QCOMPARE(text.count(QStringLiteral("$dumpvars")), 1);
        // sigrok-cli reads the whole series: one sample per millisecond of all three runs.
        const QList<QList<int>> read = readVcdWithSigrok(path);
        // 2.5 s at one row per millisecond is about 2500 rows; the bounds leave 200 rows either
        // way.
        QVERIFY2(read.size() >= 2300 && read.size() <= 2700,
                 qPrintable(QString::number(read.size())));
        return;
    }
    const QList<QStringList> rows = readCsvWithPython(path);
    // No blank line between runs.
    QVERIFY(!text.contains(QStringLiteral("\r\n\r\n")));
    QCOMPARE(rows.first(), (QStringList{"run", "t_s", "datetime", "value", "E1", "E2", "E3", "E4",
                                        "E5", "E6", "E7", "E8"}));
    // Indexed by run number from 1 to 3; entry 0 stays unused.
    QList<int> perRun(4, 0);
    double lastT = -1;
    int lastRun = 1;
    for (const QStringList& row : rows.mid(1)) {
        QCOMPARE(row.size(), 12);
        const int run = row[0].toInt();
        QVERIFY(run == lastRun || run == lastRun + 1);
        // A new run resets lastT, so its first row must read 0.000.
        if (run != lastRun) lastT = -1;
        lastRun = run;
        // Each run starts again at 0; within a run the seconds never fall (a tick the timer
        // delivers late, behind a slow disk, can meet the next one in the same millisecond).
        const double t = row[1].toDouble();
        if (lastT < 0) QCOMPARE(row[1], QStringLiteral("0.000"));
        QVERIFY2(t >= lastT, qPrintable(row.join(',') + QStringLiteral(" after %1").arg(lastT)));
        lastT = t;
        QVERIFY(QDateTime::fromString(row[2], Qt::ISODateWithMs).isValid());
        ++perRun[run];
    }
    QCOMPARE(lastRun, 3);
    // The third run stops after half a second, so it holds some rows, but fewer than the second.
    QVERIFY2(perRun[1] > 10 && perRun[2] > 10 && perRun[3] > 0 && perRun[3] < perRun[2],
             qPrintable(QStringLiteral("%1 %2 %3").arg(perRun[1]).arg(perRun[2]).arg(perRun[3])));
}

QTEST_GUILESS_MAIN(TstExportTools)
#include "tst_export_tools.moc"
