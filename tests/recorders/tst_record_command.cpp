// The headless recording command's options: what each option sets, its default, and the
// errors that name the option; the recordings themselves are in tst_record_runs.
#include "record_command.h"

#include <QTest>

class TstRecordCommand : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void formatOption_data();
    void formatOption();
    void streamOption_data();
    void streamOption();
};

// Each accepted row lists the parsed values in the order of the summary column. The yt and bit
// rows show the defaults: rate 2, x 0, y 1, points 8190, seconds 0, no port, and duration 3 where
// no --duration is given.
void TstRecordCommand::parse_data() {
    QTest::addColumn<QString>("args");
    // An empty port leaves the summary ending in a blank, because the last field is empty.
    QTest::addColumn<QString>("summary"); // kind duration channel continuous rate x y points
                                          // seconds port; or the first line of the error
    QTest::newRow("yt") << "--record yt --duration 3 --channel 2"
                        << "yt 3 2 0 2 0 1 8190 0 ";
    QTest::newRow("yt continuous on a port")
        << "--record yt --duration 0 --channel 6 --port ttyUSB0 --continuous"
        << "yt 0 6 1 2 0 1 8190 0 ttyUSB0";
    // For xy, a missing --seconds gives 60; for yt and bit it stays 0.
    QTest::newRow("xy ends after 60 s by default")
        << "--record xy --rate 0 --x 2 --y 1 --points 100"
        << "xy 3 0 0 0 2 1 100 60 ";
    // A decimal comma is accepted: "2,5" is read as 2.5.
    QTest::newRow("xy seconds") << "--record xy --seconds 2,5"
                                << "xy 3 0 0 2 0 1 8190 2.5 ";
    QTest::newRow("bit") << "--record bit --duration 22"
                         << "bit 22 0 0 2 0 1 8190 0 ";
    QTest::newRow("bit seconds, continuous") << "--record bit --seconds 90 --continuous"
                                             << "bit 3 0 1 2 0 1 8190 90 ";
    // The limits show in the rows: duration 22 is accepted and 23 refused; channel 6 is accepted
    // and 7 refused.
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
    // Points run from 1 to 8190, the default being the maximum: 0 and 8191 are both refused.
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
    // A value that starts with "--" is refused as the port's value instead of being read as the
    // next option.
    QTest::newRow("port missing before the next option") << "--record bit --port --continuous"
                                                         << "Ungültige Angabe: --port --continuous";
    // "--port=value" is not split at the equals sign, so the whole token is an unknown option.
    QTest::newRow("port with an equals sign")
        << "--record bit --port=ttyUSB0"
        << "Unbekannte Option für --record bit: --port=ttyUSB0";
}

// Splits the row on single blanks, so the args column must not hold double blanks. The error text
// is empty exactly when options are returned. For refusals, only the first line is compared, and
// the message must also point to "tessaro --help".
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
    // Indexed by int(o->kind), so this order has to follow the order of the kind values.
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

// -1 marks a refused row; vcd is accepted only for the bit recorder.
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

// Every refusal in these rows must name --format in its error.
void TstRecordCommand::formatOption() {
    QFETCH(QString, args);
    QFETCH(int, format);
    QString error;
    const auto o = ParseRecordOptions(args.split(QLatin1Char(' ')), error);
    QCOMPARE(o ? int(o->format) : -1, format);
    if (!o) QVERIFY(error.contains(QStringLiteral("--format")));
}

// --stream is a flag and takes no value: a following "1" makes the options refused.
void TstRecordCommand::streamOption_data() {
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("stream"); // -1: rejected
    QTest::newRow("printed per run by default") << "--record yt" << 0;
    QTest::newRow("yt") << "--record yt --stream --duration 22" << 1;
    QTest::newRow("xy csv") << "--record xy --format csv --stream" << 1;
    QTest::newRow("bit vcd, continuous") << "--record bit --continuous --format vcd --stream" << 1;
    QTest::newRow("takes no value") << "--record bit --stream 1" << -1;
}

void TstRecordCommand::streamOption() {
    QFETCH(QString, args);
    QFETCH(int, stream);
    QString error;
    const auto o = ParseRecordOptions(args.split(QLatin1Char(' ')), error);
    QCOMPARE(o ? int(o->stream) : -1, stream);
}

QTEST_GUILESS_MAIN(TstRecordCommand)
#include "tst_record_command.moc"
