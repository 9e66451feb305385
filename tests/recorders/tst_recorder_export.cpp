// The export formats: the number format in any locale, the three tables, clipboard text and
// HTML, file text and its quoting, the atomic save and the time-stamped file names.
#include "file_size_limit.h"
#include "recorder_export.h"
#include "recorder_tables.h"

#include <QTest>
#include <clocale>

// Each slot ending in _data fills a table whose rows QtTest passes, one run per row, to the slot
// of the same name; the other slots run once each.
class TstRecorderExport : public QObject {
    Q_OBJECT
private slots:
    void numberFormat_data();
    void numberFormat();
    void decimalCommaInEveryLocale_data();
    void decimalCommaInEveryLocale();
    void ytColumnsFollowTheChannel_data();
    void ytColumnsFollowTheChannel();
    void ytRowOfBothInputs();
    void xyNegativeValues();
    void bitPatternAsInteger();
    void onlyCountedSamplesAreExported();
    void clipboardText();
    void clipboardHtml();
    void columnTitles_data();
    void columnTitles();
    void wallTimeInIso8601_data();
    void wallTimeInIso8601();
    void fileTextQuoting();
    void saveReplacesTheFile();
    void saveIntoMissingDirectoryFails();
    void shortWriteKeepsTheLastFile();
    void timeStampedName();
    void channelValues_data();
    void channelValues();
};

// Every expected text has two decimals, a comma and no grouping: 254 / 51 = 4.980… prints as
// "4,98", -120 / 51 = -2.352… as "-2,35", and 0.499 rounds up to "0,50".
void TstRecorderExport::numberFormat_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("small") << 0.02 << "0,02";
    QTest::newRow("254 counts") << 254 / 51.0 << "4,98";
    QTest::newRow("negative") << -1.25 << "-1,25";
    QTest::newRow("-120 counts") << -120 / 51.0 << "-2,35";
    QTest::newRow("zero") << 0.0 << "0,00";
    QTest::newRow("large, no thousands separator") << 86400.0 << "86400,00";
    QTest::newRow("rounded up") << 0.499 << "0,50";
}

void TstRecorderExport::numberFormat() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatMeasurement(value), text);
}

void TstRecorderExport::decimalCommaInEveryLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("German") << "de_DE";
    QTest::newRow("English") << "en_US";
    QTest::newRow("Swiss German (apostrophe groups)") << "de_CH";
}

// Both the Qt default locale and the C library's locale are switched, so a formatter that relied
// on either one would show a point or a group separator here.
void TstRecorderExport::decimalCommaInEveryLocale() {
    QFETCH(QString, locale);
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    // The locale name gets the UTF-8 suffix, e.g. "de_CH.UTF-8"; where it is not installed,
    // setlocale fails, the C locale stays and the expectations are the same.
    const std::string name = locale.toStdString() + ".UTF-8";
    std::setlocale(LC_ALL, name.c_str()); // the C library's locale too, where it is installed
    const QString got = FormatMeasurement(1234.5);
    const QString row = FileText({{FormatMeasurement(0.5), FormatMeasurement(-2.35)}});
    // Both locales are put back before any QCOMPARE, because a failing QCOMPARE returns at once
    // and would otherwise leave later tests in the changed locale.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(saved);
    QCOMPARE(got, QStringLiteral("1234,50"));
    QCOMPARE(row, QStringLiteral("0,50\t-2,35\n"));
}

void TstRecorderExport::ytColumnsFollowTheChannel_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("row");
    // a = 102 (2 V), b = 51 (1 V) at 1.5 s; the file holds the inputs, not the combined curve.
    QTest::newRow("A-Eingang") << 0 << QStringList{"1,50", "2,00", ""};
    QTest::newRow("B-Eingang") << 1 << QStringList{"1,50", "1,00", ""};
    QTest::newRow("A und B-Eingang") << 2 << QStringList{"1,50", "2,00", "1,00"};
    // The difference, sum and product channels still export the two raw inputs, so their rows
    // match "A und B-Eingang".
    QTest::newRow("(A-B)-Eingang") << 3 << QStringList{"1,50", "2,00", "1,00"};
    QTest::newRow("(B-A)-Eingang") << 4 << QStringList{"1,50", "2,00", "1,00"};
    QTest::newRow("(A+B)-Eingang") << 5 << QStringList{"1,50", "2,00", "1,00"};
    QTest::newRow("(A*B)-Eingang") << 6 << QStringList{"1,50", "2,00", "1,00"};
}

void TstRecorderExport::ytColumnsFollowTheChannel() {
    QFETCH(int, channel);
    QFETCH(QStringList, row);
    const std::vector<YtSample> samples{{102, 51, 1500}};
    // One counted sample converted at 51 counts per volt: 102 / 51 = 2,00 and 51 / 51 = 1,00, with
    // 1500 ms written as 1,50 s.
    const ExportTable table = YtExportTable(samples, 1, channel, 51.0);
    QCOMPARE(table.size(), 1);
    QCOMPARE(table.first(), row);
}

void TstRecorderExport::ytRowOfBothInputs() {
    const std::vector<YtSample> samples{{255, 0, 500}};
    // 255 counts give 5,00 V and 0 gives 0,00 V; the 500 ms time stamp becomes 0,50.
    QCOMPARE(FileText(YtExportTable(samples, 1, ChAB, 51.0)), QStringLiteral("0,50\t5,00\t0,00\n"));
    // Input A alone: the empty third column still leaves its TAB.
    QCOMPARE(FileText(YtExportTable(samples, 1, ChA, 51.0)), QStringLiteral("0,50\t5,00\t\n"));
}

void TstRecorderExport::xyNegativeValues() {
    // "(A-B)-Eingang" against "B-Eingang" with a = 0 and b = 120.
    const std::vector<XyPoint> points{{XyQuantityRaw(2, 0, 120), XyQuantityRaw(1, 0, 120)}};
    // Quantity 2 is a − b = 0 − 120 = −120 counts, i.e. −120 / 51 = −2,35 V; quantity 1 is b = 120
    // / 51 = 2,35 V.
    QCOMPARE(ClipboardText(XyExportTable(points, 1, 51.0)), QStringLiteral("-2,35\t2,35\n"));
}

void TstRecorderExport::bitPatternAsInteger() {
    const std::vector<BitSample> samples{{129, 20}, {0, 40}};
    // The bit pattern stays an integer (129, not a voltage), while 20 ms and 40 ms are written as
    // seconds.
    QCOMPARE(FileText(BitExportTable(samples, 2)), QStringLiteral("0,02\t129\n0,04\t0\n"));
}

void TstRecorderExport::onlyCountedSamplesAreExported() {
    // The vector is longer than the count; the full-scale sample at index 3 lies just past a count
    // of 3, so it must never show up in the table.
    std::vector<YtSample> samples(1504);
    samples[3] = {255, 255, 60};
    QCOMPARE(YtExportTable(samples, 3, ChA, 51.0).size(), 3);
    // A count of zero gives an empty table even though the vector holds 1504 samples.
    QVERIFY(YtExportTable(samples, 0, ChA, 51.0).isEmpty());
    QCOMPARE(XyExportTable(std::vector<XyPoint>(8196), 8190, 51.0).size(), 8190);
}

void TstRecorderExport::clipboardText() {
    const ExportTable table{{"0,00", "1,00", ""}, {"0,02", "a\tb", "x\ny"}};
    // Cells holding a TAB or a newline are put in double quotes so the row and column structure
    // survives; an empty cell still leaves its TAB, and an empty table gives an empty string.
    QCOMPARE(ClipboardText(table), QStringLiteral("0,00\t1,00\t\n0,02\t\"a\tb\"\t\"x\ny\"\n"));
    QCOMPARE(ClipboardText({}), QString());
}

void TstRecorderExport::clipboardHtml() {
    const ExportTable table{{"0,00", "1,00"}, {"<b>", "a&b"}};
    // Cell text is HTML-escaped ("<" to "&lt;", "&" to "&amp;"), and without titles no thead is
    // written.
    QCOMPARE(ClipboardHtml(table),
             QStringLiteral("<table><tr><td>0,00</td><td>1,00</td></tr>"
                            "<tr><td>&lt;b&gt;</td><td>a&amp;b</td></tr></table>"));
    // With titles a thead row of th cells comes first, and the titles are escaped like cells.
    QCOMPARE(ClipboardHtml(table, {"t (s)", "A<B"}),
             QStringLiteral("<table><thead><tr><th>t (s)</th><th>A&lt;B</th></tr></thead>"
                            "<tr><td>0,00</td><td>1,00</td></tr>"
                            "<tr><td>&lt;b&gt;</td><td>a&amp;b</td></tr></table>"));
}

void TstRecorderExport::columnTitles_data() {
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("expected");
    const QString t = QStringLiteral("t (s)");
    QTest::newRow("A-Eingang") << YtTableHeader(ChA) << QStringList{t, "A (V)", ""};
    QTest::newRow("B-Eingang") << YtTableHeader(ChB) << QStringList{t, "B (V)", ""};
    // The product channel still exports both inputs in volts.
    QTest::newRow("(A*B)-Eingang") << YtTableHeader(ChAtimesB) << QStringList{t, "A (V)", "B (V)"};
    // Quantity 2 is titled with the Unicode minus sign (U+2212), not a hyphen.
    QTest::newRow("XY") << XyTableHeader(2, 1)
                        << QStringList{QStringLiteral("X: A\u2212B (V)"), "Y: B (V)"};
    QTest::newRow("bit") << BitTableHeader()
                         << QStringList{t, QStringLiteral("Eingänge E8…E1 (0–255)")};
}

void TstRecorderExport::columnTitles() {
    QFETCH(QStringList, titles);
    QFETCH(QStringList, expected);
    QCOMPARE(titles, expected);
}

void TstRecorderExport::wallTimeInIso8601_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    // One fixed UTC instant, 13:03:07.120; each row gives an offset in seconds, e.g. 5 * 3600 +
    // 1800 = 19800 s, printed as "+05:30" with the clock moved to 18:33.
    const qint64 ms =
        QDateTime(QDate(2026, 12, 15), QTime(13, 3, 7, 120), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("winter in Berlin") << ms << 3600 << "2026-12-15T14:03:07.120+01:00";
    QTest::newRow("UTC keeps its offset") << ms << 0 << "2026-12-15T13:03:07.120+00:00";
    QTest::newRow("west of Greenwich") << ms << -5 * 3600 << "2026-12-15T08:03:07.120-05:00";
    QTest::newRow("half hours") << ms << 5 * 3600 + 1800 << "2026-12-15T18:33:07.120+05:30";
}

void TstRecorderExport::wallTimeInIso8601() {
    QFETCH(qint64, ms);
    QFETCH(int, offset);
    QFETCH(QString, text);
    // IsoWallTime shifts the instant by the stored offset and appends that offset, so UTC prints
    // "+00:00" rather than "Z".
    QCOMPARE(IsoWallTime({ms, offset}), text);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    // WallTimeOf takes its offset from the QDateTime's own local zone, whatever zone the test
    // machine uses.
    QCOMPARE(WallTimeOf(local).utcOffsetS, local.offsetFromUtc());
}

void TstRecorderExport::fileTextQuoting() {
    const ExportTable table{{"a b", "say \"hi\"", "", "plain", QStringLiteral("x\x01")}};
    // A space, a double quote or a control character makes a cell quoted, and inner quotes are
    // doubled; empty and plain cells stay bare.
    QCOMPARE(FileText(table), QStringLiteral("\"a b\"\t\"say \"\"hi\"\"\"\t\tplain\t\"x\x01\"\n"));
}

void TstRecorderExport::saveReplacesTheFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TY.txt"));
    QVERIFY(SaveTextFile(path, QStringLiteral("0,00\t1,00\t\n0,02\t1,02\t\n")));
    // The shorter second text must replace the first, not be appended or merged with it.
    QVERIFY(SaveTextFile(path, QStringLiteral("0,00\t1,00\t\n")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("0,00\t1,00\t\n"));
    // Nothing but the file itself is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"TY.txt"});
}

void TstRecorderExport::shortWriteKeepsTheLastFile() {
    // A file-size limit makes the write stop part-way, as a full disk would.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TY.txt"));
    QVERIFY(SaveTextFile(path, QStringLiteral("0,00\t1,00\n")));
    bool saved2 = true;
    {
        // The limit holds only inside this block, so the check below reads the file without it.
        fakes::FileSizeLimit limit(64);
        QVERIFY(limit.active());
        // Forty rows of 10 bytes are 400 bytes, well past the 64-byte limit, so the write is cut
        // off part-way.
        saved2 = SaveTextFile(path, QString(QStringLiteral("0,02\t1,02\n")).repeated(40));
    }
    QVERIFY(!saved2);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The failed save left the earlier content whole and no temporary file beside it.
    QCOMPARE(file.readAll(), QByteArray("0,00\t1,00\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("TY.txt")});
}

void TstRecorderExport::saveIntoMissingDirectoryFails() {
    QTemporaryDir dir;
    // The parent folder "gone" does not exist, and SaveTextFile reports that as a failure rather
    // than creating it.
    QVERIFY(!SaveTextFile(dir.filePath(QStringLiteral("gone/TY.txt")), QStringLiteral("x\n")));
    // A directory in the place of the file: the save fails and the directory stays.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("XY.txt")));
    QVERIFY(!SaveTextFile(dir.filePath(QStringLiteral("XY.txt")), QStringLiteral("x\n")));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("XY.txt"))).isDir());
}

void TstRecorderExport::timeStampedName() {
    const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The name is the prefix, then day, month, year, hour, minute and second with leading zeros: 5
    // March 2024 14:07:09 gives "05032024140709".
    QCOMPARE(TimeStampedFileName(QStringLiteral("TY"), start),
             QStringLiteral("TY05032024140709.txt"));
    const QDateTime morning(QDate(2023, 12, 31), QTime(0, 0, 0));
    QCOMPARE(TimeStampedFileName(QStringLiteral("DD"), morning),
             QStringLiteral("DD31122023000000.txt"));
}

void TstRecorderExport::channelValues_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("volts");
    QTest::addColumn<double>("rangeMin");
    QTest::addColumn<double>("rangeMax");
    // 255 / 51 = 5 V on each input, so the product is 25 V, the top of its 0–25 range.
    QTest::newRow("(A*B) at the top of the 5 V range")
        << 6 << 255 << 255 << 51.0 << 25.0 << 0.0 << 25.0;
    // (0 − 255) / 51 = −5 V; the difference channels span −5 to 5 V.
    QTest::newRow("(A-B) negative") << 3 << 0 << 255 << 51.0 << -5.0 << -5.0 << 5.0;
    QTest::newRow("(B-A)") << 4 << 0 << 102 << 51.0 << 2.0 << -5.0 << 5.0;
    // 314 counts on each input give 628 / 51 ≈ 12.31 V, above the 0–10 range, which stays as it
    // is.
    QTest::newRow("(A+B) of two ADS1115 maxima")
        << 5 << 314 << 314 << 51.0 << 628 / 51.0 << 0.0 << 10.0;
    // With 77.27… counts per volt, 255 counts are about 3.3 V, and the range ends exactly at that
    // full scale.
    QTest::newRow("A in the 3.3 V range")
        << 0 << 255 << 0 << 77.272727273 << 255 / 77.272727273 << 0.0 << 255 / 77.272727273;
}

void TstRecorderExport::channelValues() {
    QFETCH(int, channel);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(double, k);
    QFETCH(double, volts);
    QFETCH(double, rangeMin);
    QFETCH(double, rangeMax);
    // QCOMPARE on doubles compares fuzzily, so values such as 628 / 51.0 need not match to the
    // last bit.
    QCOMPARE(YtResultVolts(channel, a, b, k), volts);
    const AxisRange range = YtChannelRange(channel, k);
    QCOMPARE(range.min, rangeMin);
    QCOMPARE(range.max, rangeMax);
}

// The tests run under a QCoreApplication without a GUI, since nothing here shows a widget.
QTEST_GUILESS_MAIN(TstRecorderExport)
#include "tst_recorder_export.moc"
