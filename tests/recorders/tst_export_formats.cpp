// The files for other tools, checked by those tools: CSV read back by Python's csv module in
// strict mode, the Value Change Dump read back by sigrok-cli and compared bit for bit, the SVG
// parsed as XML with one path per curve; and the choice of format and VCD time unit.
#include "diagram_export.h"
#include "export_formats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
// Runs a tool and returns its standard output; fails the test when it is missing or fails.
QByteArray runTool(const QString& program, const QStringList& args) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        QTest::qFail(
            qPrintable(program + QStringLiteral(" is missing (scripts/setup.sh installs it)")),
            __FILE__, __LINE__);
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
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// Python's csv reader in strict mode: malformed quoting raises instead of guessing.
QList<QStringList> readCsvWithPython(const QString& path) {
    const QString script =
        QStringLiteral("import csv, json, sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                       "    rows = list(csv.reader(f, strict=True))\n"
                       "print(json.dumps(rows))\n");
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

class TstExportFormats : public QObject {
    Q_OBJECT
private slots:
    void formatByNameOrFilter_data();
    void formatByNameOrFilter();
    void csvFieldQuoting();
    void csvReadByPython_data();
    void csvReadByPython();
    void vcdTimescale_data();
    void vcdTimescale();
    void vcdWritesOnlyChanges();
    void vcdReadBySigrok_data();
    void vcdReadBySigrok();
    void svgHasOnePathPerCurve();
    void bitLanesAsTraces();

private:
    QTemporaryDir m_dir;
};

void TstExportFormats::formatByNameOrFilter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("bit");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("finalName");
    const QString table = QStringLiteral("Tabelle (*.txt)");
    const QString csv = QStringLiteral("CSV-Tabelle (*.csv)");
    const QString vcd = QStringLiteral("Value Change Dump (*.vcd)");
    QTest::newRow("suffix wins over the filter")
        << "/d/lauf.csv" << table << false << int(SaveFormat::Csv) << "/d/lauf.csv";
    QTest::newRow("suffix in capitals")
        << "/d/lauf.SVG" << table << false << int(SaveFormat::Svg) << "/d/lauf.SVG";
    QTest::newRow("no suffix: the filter's")
        << "/d/lauf" << csv << false << int(SaveFormat::Csv) << "/d/lauf.csv";
    QTest::newRow("unknown suffix: the filter's appended")
        << "/d/lauf.dat" << csv << false << int(SaveFormat::Csv) << "/d/lauf.dat.csv";
    QTest::newRow("vcd from the bit recorder")
        << "/d/ampel" << vcd << true << int(SaveFormat::Vcd) << "/d/ampel.vcd";
    QTest::newRow("vcd is not offered by Y-t")
        << "/d/lauf.vcd" << vcd << false << int(SaveFormat::Table) << "/d/lauf.vcd.txt";
    QTest::newRow("png") << "/d/bild"
                         << "PNG-Bild (*.png)" << false << int(SaveFormat::Png) << "/d/bild.png";
}

void TstExportFormats::formatByNameOrFilter() {
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(bool, bit);
    QFETCH(int, format);
    QFETCH(QString, finalName);
    QVERIFY(SaveFilterList(bit).contains(filter) || !bit);
    QCOMPARE(int(ChooseSaveFormat(name, filter, bit)), format);
    QCOMPARE(name, finalName);
}

void TstExportFormats::csvFieldQuoting() {
    QCOMPARE(CsvField(QStringLiteral("2.35")), QStringLiteral("2.35"));
    QCOMPARE(CsvField(QStringLiteral("a,b")), QStringLiteral("\"a,b\""));
    QCOMPARE(CsvField(QStringLiteral("sagt \"hallo\"")), QStringLiteral("\"sagt \"\"hallo\"\"\""));
    QCOMPARE(CsvText({"x"}, {{"1"}, {"zwei\nZeilen"}}),
             QStringLiteral("x\r\n1\r\n\"zwei\nZeilen\"\r\n"));
}

void TstExportFormats::csvReadByPython_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("rows");
    const std::vector<YtSample> yt{{102, 51, 0}, {255, 0, 20}, {0, 255, 1499}, {1, 1, 1520}};
    QTest::newRow("Y-t, A und B") << YtCsv(yt, 3, 2, 51.0)
                                  << QList<QStringList>{{"t_s", "A_V", "B_V"},
                                                        {"0.000", "2.000", "1.000"},
                                                        {"0.020", "5.000", "0.000"},
                                                        {"1.499", "0.000", "5.000"}};
    QTest::newRow("Y-t, A at 3.3 V")
        << YtCsv(yt, 2, 0, 77.272727273)
        << QList<QStringList>{{"t_s", "A_V"}, {"0.000", "1.320"}, {"0.020", "3.300"}};
    QTest::newRow("Y-t, B") << YtCsv(yt, 1, 1, 51.0)
                            << QList<QStringList>{{"t_s", "B_V"}, {"0.000", "1.000"}};
    QTest::newRow("XY, negative") << XyCsv({{-120, 51}, {0, 0}}, 2, 51.0)
                                  << QList<QStringList>{
                                         {"X_V", "Y_V"}, {"-2.353", "1.000"}, {"0.000", "0.000"}};
    QTest::newRow("bit, inputs 1 and 8")
        << BitCsv({{129, 0}, {2, 40}}, 2)
        << QList<QStringList>{{"t_s", "value", "E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8"},
                              {"0.000", "129", "1", "0", "0", "0", "0", "0", "0", "1"},
                              {"0.040", "2", "0", "1", "0", "0", "0", "0", "0", "0"}};
    QTest::newRow("nothing counted")
        << BitCsv({{1, 0}}, 0)
        << QList<QStringList>{{"t_s", "value", "E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8"}};
}

void TstExportFormats::csvReadByPython() {
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, rows);
    // RFC 4180: every line, the last one too, ends with CRLF.
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    QCOMPARE(text.count(QStringLiteral("\r\n")), rows.size());
    const QString path = m_dir.filePath(QStringLiteral("test.csv"));
    QVERIFY(writeFile(path, text));
    QCOMPARE(readCsvWithPython(path), rows);
}

void TstExportFormats::vcdTimescale_data() {
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("unitMs");
    QTest::newRow("1 s run: 20 ms") << 20 << 1;
    QTest::newRow("60 s run: 60 ms") << 60 << 1;
    QTest::newRow("2 min run: 120 ms") << 120 << 10;
    QTest::newRow("20 min run: 800 ms") << 800 << 10;
    QTest::newRow("30 min run: 1200 ms") << 1200 << 100;
    QTest::newRow("4 h run: 9600 ms") << 9600 << 100;
    QTest::newRow("6 h run: 14400 ms") << 14400 << 1000;
    QTest::newRow("24 h run: 57600 ms") << 57600 << 1000;
}

void TstExportFormats::vcdTimescale() {
    QFETCH(int, intervalMs);
    QFETCH(int, unitMs);
    QCOMPARE(VcdTimescaleMs(intervalMs), unitMs);
}

void TstExportFormats::vcdWritesOnlyChanges() {
    const std::vector<BitSample> s{{0x81, 0}, {0x81, 21}, {0x80, 40}, {0x80, 61}, {0x03, 80}};
    const QString vcd = BitVcd(s, 5, 20, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    const QString body = vcd.mid(vcd.indexOf(QStringLiteral("$enddefinitions")));
    QCOMPARE(body, QStringLiteral("$enddefinitions $end\n"
                                  "#0\n$dumpvars\n1!\n0\"\n0#\n0$\n0%\n0&\n0'\n1(\n$end\n"
                                  "#40\n0!\n"
                                  "#80\n1!\n1\"\n0(\n"
                                  "#81\n"));
    QVERIFY(vcd.startsWith(QStringLiteral("$date 2024-03-05T14:07:09 $end\n")));
    QVERIFY(vcd.contains(QStringLiteral("$timescale 1 ms $end\n")));
    QVERIFY(vcd.contains(QStringLiteral("$var wire 1 ! E1 $end\n")));
    QVERIFY(vcd.contains(QStringLiteral("$var wire 1 ( E8 $end\n")));
    QCOMPARE(BitVcd(s, 0, 20, {}), QString());
}

void TstExportFormats::vcdReadBySigrok_data() {
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("count");
    QTest::newRow("traffic light, 20 ms") << 20 << 60;
    QTest::newRow("slow run, 800 ms in 10 ms units") << 800 << 40;
    QTest::newRow("24 h run in seconds") << 57600 << 25;
}

void TstExportFormats::vcdReadBySigrok() {
    QFETCH(int, intervalMs);
    QFETCH(int, count);
    // A recording with late ticks and every kind of change: a counter in the low bits, a slow
    // square wave on input 8, input 5 never changing.
    std::vector<BitSample> s;
    for (int j = 0; j < count; ++j) {
        const std::int32_t v = (j & 0x0F) | (((j / 7) & 1) << 7) | 0x10;
        s.push_back({v, j * intervalMs + (j % 3) * intervalMs / 20});
    }
    const QString path = m_dir.filePath(QStringLiteral("ampel.vcd"));
    QVERIFY(writeFile(path, BitVcd(s, count, intervalMs, QDateTime::currentDateTime())));
    const QList<QList<int>> read = readVcdWithSigrok(path);
    const int unit = VcdTimescaleMs(intervalMs);
    const int lastTime = static_cast<int>(std::lround(double(s.back().t) / unit));
    QCOMPARE(read.size(), lastTime + 1);
    // Every time unit holds the sample taken last at or before it.
    int j = 0;
    for (int k = 0; k < read.size(); ++k) {
        while (j + 1 < count && std::lround(double(s[j + 1].t) / unit) <= k)
            ++j;
        QList<int> expected;
        for (int b = 0; b < 8; ++b)
            expected << ((s[j].v >> b) & 1);
        QVERIFY2(read[k] == expected, qPrintable(QStringLiteral("time unit %1").arg(k)));
    }
}

void TstExportFormats::svgHasOnePathPerCurve() {
    DiagramScene scene;
    scene.size = QSize(441, 300);
    scene.axes.xMax = 10;
    scene.axes.yMax = 5;
    scene.axes.captionX = QStringLiteral("s");
    scene.axes.captionY = QStringLiteral("V");
    scene.font = QFont(QStringLiteral("ARIAL"), 9);
    scene.background = Qt::white;
    scene.grid = scene.text = QColor(128, 128, 128);
    const std::vector<YtSample> samples{{0, 255, 0}, {102, 51, 5000}, {255, 0, 10000}};
    scene.curves.push_back({YtCurvePoints(samples, 3, 2, 51.0, true), Qt::blue});
    scene.curves.push_back({YtCurvePoints(samples, 3, 2, 51.0, false), Qt::red});
    scene.legend = {{QStringLiteral("B in V"), Qt::blue}, {QStringLiteral("A in V"), Qt::red}};
    const QByteArray svg = SceneSvg(scene, QStringLiteral("TY"));

    QXmlStreamReader xml(svg);
    QStringList paths;
    QStringList texts;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("path"))
            paths << xml.attributes().value(QLatin1String("d")).toString();
        if (xml.name() == QLatin1String("text")) texts << xml.readElementText().trimmed();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(paths.size(), 2);
    // The A curve starts at 0 s, 0 V: the plot's bottom left corner (50, 250).
    QVERIFY2(paths[1].startsWith(QStringLiteral("M50,250")), qPrintable(paths[1]));
    QVERIFY(texts.contains(QStringLiteral("A in V")));
    QVERIFY(texts.contains(QStringLiteral("s")));
    QVERIFY(texts.contains(QStringLiteral("10")));

    // A zoomed view keeps each curve in one path, cut at the plot's edges.
    scene.axes.xMin = 4;
    scene.axes.xMax = 6;
    const QByteArray zoomed = SceneSvg(scene, QStringLiteral("TY"));
    QCOMPARE(zoomed.count("<path"), 2);
}

void TstExportFormats::bitLanesAsTraces() {
    // Input 1 goes 1 → 0 at 40 ms: level 0.5 up to the sample that sees the change, then the
    // edge down to 0 there.
    const std::vector<BitSample> s{{1, 0}, {1, 20}, {0, 40}, {0, 60}};
    const std::vector<QPointF> lane = BitLanePoints(s, 4, 0);
    const std::vector<QPointF> expected{{0, 0.5}, {0.02, 0.5}, {0.04, 0.5}, {0.04, 0}, {0.06, 0}};
    QCOMPARE(lane, expected);
    const std::vector<QPointF> top = BitLanePoints(s, 4, 7);
    QCOMPARE(top.size(), std::size_t(4));
    QCOMPARE(top.front(), QPointF(0, 7));
}

QTEST_MAIN(TstExportFormats)
#include "tst_export_formats.moc"
