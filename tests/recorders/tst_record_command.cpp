// The headless recording command: option parsing, short runs on the simulation printed as
// export tables, as CSV or (bit) as a Value Change Dump, the time limit, continuous runs
// apart, a recording stopped early, and the settings file, which counts without a port too.
#include "device_layer_reset.h"
#include "fake_i2c_bus.h"
#include "record_command.h"

#include <QtTest>
#include <cstdio>

class TstRecordCommand : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void shortYtRunPrintsTheTable();
    void xyStopsAfterItsPoints();
    void bitRunPrintsPatterns();
    void continuousRunsAreSeparated();
    void stoppedEarlyPrintsWhatItHas();
    void settingsFileChoosesTheChips();
    void formatOption_data();
    void formatOption();
    void csvAndVcdOutput();

private:
    // Runs the recording; returns the table rows and sets `status` to the status lines.
    QStringList record(const RecordOptions& o, QString& status);
    // Runs the recording, calling `stop` on it after `stopAfterMs` unless that is 0.
    int record(const RecordOptions& o, QString& table, QString& status, int stopAfterMs = 0,
               int stopCode = 0);
};

QStringList TstRecordCommand::record(const RecordOptions& o, QString& status) {
    QString table;
    const int code = record(o, table, status);
    if (code != 0 || !table.endsWith(QLatin1Char('\n')))
        return {QStringLiteral("exit %1, table %2").arg(code).arg(table)};
    return table.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int TstRecordCommand::record(const RecordOptions& o, QString& table, QString& status,
                             int stopAfterMs, int stopCode) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err) return -1;
    int code = 0;
    {
        RecordSession session(o, out, err);
        if (stopAfterMs > 0)
            QTimer::singleShot(stopAfterMs, [&session, stopCode] { session.stop(stopCode); });
        code = session.exec();
    }
    auto readAll = [](std::FILE* f) {
        std::rewind(f);
        QByteArray bytes;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f))
            bytes.append(buffer, static_cast<qsizetype>(n));
        std::fclose(f);
        return QString::fromUtf8(bytes);
    };
    table = readAll(out);
    status = readAll(err);
    return code;
}

void TstRecordCommand::parse_data() {
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("summary"); // kind duration channel continuous rate x y points
                                          // seconds port; or the first line of the error
    QTest::newRow("yt") << "--record yt --duration 3 --channel 2"
                        << "yt 3 2 0 2 0 1 8190 0 ";
    QTest::newRow("yt continuous on a port")
        << "--record yt --duration 0 --channel 6 --port ttyUSB0 --continuous"
        << "yt 0 6 1 2 0 1 8190 0 ttyUSB0";
    QTest::newRow("xy ends after 60 s by default")
        << "--record xy --rate 0 --x 2 --y 1 --points 100"
        << "xy 3 0 0 0 2 1 100 60 ";
    QTest::newRow("xy seconds") << "--record xy --seconds 2,5"
                                << "xy 3 0 0 2 0 1 8190 2.5 ";
    QTest::newRow("bit") << "--record bit --duration 22"
                         << "bit 22 0 0 2 0 1 8190 0 ";
    QTest::newRow("bit seconds, continuous") << "--record bit --seconds 90 --continuous"
                                             << "bit 3 0 1 2 0 1 8190 90 ";
    QTest::newRow("duration out of range") << "--record yt --duration 23 --channel 0"
                                           << "Ungültige Angabe: --duration 23";
    QTest::newRow("channel out of range") << "--record yt --duration 3 --channel 7"
                                          << "Ungültige Angabe: --channel 7";
    QTest::newRow("not a number") << "--record yt --duration drei"
                                  << "Ungültige Angabe: --duration drei";
    QTest::newRow("missing value") << "--record yt --duration"
                                   << "Wert fehlt: --duration";
    QTest::newRow("no recorder") << "--record"
                                 << "Welcher Schreiber? yt, xy oder bit fehlt.";
    QTest::newRow("unknown recorder") << "--record z"
                                      << "Unbekannter Schreiber: z (yt, xy oder bit)";
    QTest::newRow("unknown option") << "--record yt --farbe rot"
                                    << "Unbekannte Option für --record yt: --farbe";
    QTest::newRow("channel is not an XY option") << "--record xy --channel 1"
                                                 << "Unbekannte Option für --record xy: --channel";
    QTest::newRow("no continuous XY") << "--record xy --continuous"
                                      << "Unbekannte Option für --record xy: --continuous";
    QTest::newRow("zero points") << "--record xy --points 0"
                                 << "Ungültige Angabe: --points 0";
    QTest::newRow("too many points") << "--record xy --points 8191"
                                     << "Ungültige Angabe: --points 8191";
    QTest::newRow("zero seconds") << "--record xy --seconds 0"
                                  << "Ungültige Angabe: --seconds 0";
    QTest::newRow("negative seconds") << "--record yt --seconds -1"
                                      << "Ungültige Angabe: --seconds -1";
    QTest::newRow("seconds beyond the timer") << "--record bit --seconds 3000000"
                                              << "Ungültige Angabe: --seconds 3000000";
    QTest::newRow("port missing before the next option") << "--record bit --port --continuous"
                                                         << "Ungültige Angabe: --port --continuous";
    QTest::newRow("port with an equals sign")
        << "--record bit --port=ttyUSB0"
        << "Unbekannte Option für --record bit: --port=ttyUSB0";
}

void TstRecordCommand::parse() {
    QFETCH(QString, args);
    QFETCH(QString, summary);
    QString error;
    const auto o = ParseRecordOptions(args.split(QLatin1Char(' ')), error);
    QCOMPARE(error.isEmpty(), o.has_value());
    if (!o) {
        QCOMPARE(error.section(QLatin1Char('\n'), 0, 0), summary);
        QVERIFY(error.contains(QStringLiteral("tessaro --help")));
        return;
    }
    const char* kinds[] = {"yt", "xy", "bit"};
    const QString got = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                            .arg(QLatin1String(kinds[int(o->kind)]))
                            .arg(o->duration)
                            .arg(o->channel)
                            .arg(int(o->continuous))
                            .arg(o->rate)
                            .arg(o->x)
                            .arg(o->y)
                            .arg(o->points)
                            .arg(o->seconds)
                            .arg(o->port);
    QCOMPARE(got, summary);
}

void TstRecordCommand::shortYtRunPrintsTheTable() {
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

void TstRecordCommand::xyStopsAfterItsPoints() {
    RecordOptions o;
    o.kind = RecordOptions::Kind::Xy;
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
    QVERIFY(status.endsWith(QStringLiteral(" XY-Schreiber beendet\n")));
}

void TstRecordCommand::bitRunPrintsPatterns() {
    RecordOptions o;
    o.kind = RecordOptions::Kind::Bit;
    o.duration = 0;
    QString status;
    const QStringList rows = record(o, status);
    QCOMPARE(status, QStringLiteral(" Bit-Schreiber gestartet\n Bit-Schreiber beendet\n"));
    QVERIFY2(rows.size() > 10 && rows.size() <= 50, qPrintable(rows.join(QLatin1Char('|'))));
    const QRegularExpression row(QStringLiteral("^\\d+,\\d\\d\\t\\d{1,3}$"));
    for (const QString& r : rows)
        QVERIFY2(row.match(r).hasMatch(), qPrintable(r));
}

void TstRecordCommand::continuousRunsAreSeparated() {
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
    QList<int> sizes;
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

void TstRecordCommand::stoppedEarlyPrintsWhatItHas() {
    RecordOptions o;
    o.kind = RecordOptions::Kind::Bit;
    o.duration = 3; // ten seconds
    QString table;
    QString status;
    QCOMPARE(record(o, table, status, 500, 143), 143);
    const QStringList rows = table.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 500 ms at 20 ms per sample, not the 500 samples of the whole run.
    QVERIFY2(!rows.isEmpty() && rows.size() <= 30, qPrintable(table));
    QCOMPARE(status, QStringLiteral(" Bit-Schreiber gestartet\n Bit-Schreiber beendet\n"));
}

void TstRecordCommand::settingsFileChoosesTheChips() {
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
    fakes::ResetDeviceLayer();
    QVERIFY2(rows.size() > 10, qPrintable(rows.join(QLatin1Char('|'))));
    for (const QString& r : rows)
        QVERIFY2(r.endsWith(QStringLiteral("\t2,00\t1,00")), qPrintable(r));
}

void TstRecordCommand::formatOption_data() {
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("format"); // -1: rejected
    QTest::newRow("table is the default") << "--record yt" << int(RecordOptions::Format::Table);
    QTest::newRow("table") << "--record bit --format table" << int(RecordOptions::Format::Table);
    QTest::newRow("csv for xy") << "--record xy --format csv" << int(RecordOptions::Format::Csv);
    QTest::newRow("vcd for bit") << "--record bit --duration 0 --format vcd"
                                 << int(RecordOptions::Format::Vcd);
    QTest::newRow("vcd is bit only") << "--record yt --format vcd" << -1;
    QTest::newRow("unknown format") << "--record bit --format json" << -1;
    QTest::newRow("missing format") << "--record bit --format" << -1;
}

void TstRecordCommand::formatOption() {
    QFETCH(QString, args);
    QFETCH(int, format);
    QString error;
    const auto o = ParseRecordOptions(args.split(QLatin1Char(' ')), error);
    QCOMPARE(o ? int(o->format) : -1, format);
    if (!o) QVERIFY(error.contains(QStringLiteral("--format")));
}

void TstRecordCommand::csvAndVcdOutput() {
    RecordOptions o;
    o.duration = 0;
    o.channel = 2;
    o.format = RecordOptions::Format::Csv;
    QString status;
    QStringList rows = record(o, status);
    QVERIFY(rows.size() > 10);
    QCOMPARE(rows.first(), QStringLiteral("t_s,A_V,B_V\r"));
    const QRegularExpression csvRow(QStringLiteral("^\\d+\\.\\d{3},\\d\\.\\d{3},\\d\\.\\d{3}\r$"));
    for (const QString& r : rows.mid(1))
        QVERIFY2(csvRow.match(r).hasMatch(), qPrintable(r));
    o.kind = RecordOptions::Kind::Bit;
    o.format = RecordOptions::Format::Vcd;
    rows = record(o, status);
    QVERIFY(rows.first().startsWith(QStringLiteral("$date ")));
    QVERIFY(rows.contains(QStringLiteral("$timescale 1 ms $end")));
    QVERIFY(rows.contains(QStringLiteral("$var wire 1 ( E8 $end")));
    QVERIFY(rows.contains(QStringLiteral("$dumpvars")));
    QVERIFY(rows.last().startsWith(QLatin1Char('#')));
}

QTEST_GUILESS_MAIN(TstRecordCommand)
#include "tst_record_command.moc"
