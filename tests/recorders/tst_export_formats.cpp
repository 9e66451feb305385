// The files for other tools: the choice of format, CSV quoting, the VCD time unit and changes,
// the SVG parsed as XML with one path per curve, and the bit lanes. The tools themselves read
// the files back in tst_export_tools.
#include "diagram_export.h"
#include "export_formats.h"

#include <QTest>
#include <QXmlStreamReader>

class TstExportFormats : public QObject {
    Q_OBJECT
private slots:
    void formatByNameOrFilter_data();
    void formatByNameOrFilter();
    void csvFieldQuoting();
    void vcdTimescale_data();
    void vcdTimescale();
    void vcdWritesOnlyChanges();
    void svgHasOnePathPerCurve();
    void bitLanesAsTraces();
};

// ChooseSaveFormat uses a known suffix in any letter case, otherwise the filter's format, and
// rewrites name to end in that format's suffix; an unknown suffix is kept and the filter's is
// appended.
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
    // With bit false, .vcd counts as unknown, and the format falls back to the table with .txt.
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
    // Whenever bit is set, the filter must be one the bit recorder offers.
    QVERIFY(SaveFilterList(bit).contains(filter) || !bit);
    QCOMPARE(int(ChooseSaveFormat(name, filter, bit)), format);
    // name was taken by reference and rewritten by ChooseSaveFormat.
    QCOMPARE(name, finalName);
}

void TstExportFormats::csvFieldQuoting() {
    // A field is quoted only when it holds a comma, a quote or a line break, and inner quotes are
    // doubled; a line break inside a field stays LF while each record ends in CRLF.
    QCOMPARE(CsvField(QStringLiteral("2.35")), QStringLiteral("2.35"));
    QCOMPARE(CsvField(QStringLiteral("a,b")), QStringLiteral("\"a,b\""));
    QCOMPARE(CsvField(QStringLiteral("sagt \"hallo\"")), QStringLiteral("\"sagt \"\"hallo\"\"\""));
    QCOMPARE(CsvText({"x"}, {{"1"}, {"zwei\nZeilen"}}),
             QStringLiteral("x\r\n1\r\n\"zwei\nZeilen\"\r\n"));
}

void TstExportFormats::vcdTimescale_data() {
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("unitMs");
    // In these rows intervals up to 60 ms get a 1 ms unit, 120 to 800 ms get 10, 1200 to 9600 ms
    // get 100, and 14400 ms and more get 1000.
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
    // Samples are (value, ms); only the bits that differ from the previous sample get a line, so
    // the unchanged samples at 21 and 61 ms write nothing.
    const std::vector<BitSample> s{{0x81, 0}, {0x81, 21}, {0x80, 40}, {0x80, 61}, {0x03, 80}};
    const QString vcd = BitVcd(s, 5, 20, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    const QString body = vcd.mid(vcd.indexOf(QStringLiteral("$enddefinitions")));
    // The dumpvars block writes 0x81 bit by bit with the identifiers ! to ( for E1 to E8; at 80
    // ms, 0x80 to 0x03 turns E1 and E2 on and E8 off, and a closing #81 carries no changes.
    QCOMPARE(body, QStringLiteral("$enddefinitions $end\n"
                                  "#0\n$dumpvars\n1!\n0\"\n0#\n0$\n0%\n0&\n0'\n1(\n$end\n"
                                  "#40\n0!\n"
                                  "#80\n1!\n1\"\n0(\n"
                                  "#81\n"));
    QVERIFY(vcd.startsWith(QStringLiteral("$date 2024-03-05T14:07:09 $end\n")));
    QVERIFY(vcd.contains(QStringLiteral("$timescale 1 ms $end\n")));
    QVERIFY(vcd.contains(QStringLiteral("$var wire 1 ! E1 $end\n")));
    QVERIFY(vcd.contains(QStringLiteral("$var wire 1 ( E8 $end\n")));
    // With a count of 0 nothing at all is written, not even the header.
    QCOMPARE(BitVcd(s, 0, 20, {}), QString());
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
    // true gives the B curve and false the A curve, the same order as the legend.
    scene.curves.push_back({YtCurvePoints(samples, 3, 2, 51.0, true), Qt::blue});
    scene.curves.push_back({YtCurvePoints(samples, 3, 2, 51.0, false), Qt::red});
    scene.legend = {{QStringLiteral("B in V"), Qt::blue}, {QStringLiteral("A in V"), Qt::red}};
    const QByteArray svg = SceneSvg(scene, QStringLiteral("TY"));

    QXmlStreamReader xml(svg);
    QStringList paths;
    QStringList texts;
    // Parses the SVG as XML, collecting each path's d attribute and each text element's trimmed
    // content; a parse error fails the test below.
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
    // Still two paths: clipping to 4..6 s cuts each curve but does not split it.
    QCOMPARE(zoomed.count("<path"), 2);
}

void TstExportFormats::bitLanesAsTraces() {
    // Input 1 goes 1 → 0 at 40 ms: level 0.5 up to the sample that sees the change, then the
    // edge down to 0 there.
    const std::vector<BitSample> s{{1, 0}, {1, 20}, {0, 40}, {0, 60}};
    // Lane 0 is high at level 0.5; the edge gives two points at 0.04 s, one on each level.
    const std::vector<QPointF> lane = BitLanePoints(s, 4, 0);
    const std::vector<QPointF> expected{{0, 0.5}, {0.02, 0.5}, {0.04, 0.5}, {0.04, 0}, {0.06, 0}};
    QCOMPARE(lane, expected);
    const std::vector<QPointF> top = BitLanePoints(s, 4, 7);
    // Bit 7 is low in every sample and stays at level 7, so it needs only the four sample points.
    QCOMPARE(top.size(), std::size_t(4));
    QCOMPARE(top.front(), QPointF(0, 7));
}

QTEST_MAIN(TstExportFormats)
#include "tst_export_formats.moc"
