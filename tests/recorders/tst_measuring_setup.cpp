// Set-up files: every entry read, missing entries at their start values, broken and hostile
// documents refused with a reason, a newer format refused, writing and reading back, only
// small regular files read, and program files found beside the set-up.
#include "measuring_setup.h"

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// Each private slot is a separate test; the data slots feed their rows into the slot of the same
// name without the _data suffix.
class TstMeasuringSetup : public QObject {
    Q_OBJECT
private slots:
    void everyEntry();
    void missingEntriesKeepTheStartValues();
    void refused_data();
    void refused();
    void writtenAndReadBack();
    void readsOnlySmallRegularFiles_data();
    void readsOnlySmallRegularFiles();
    void savedAtomically();
    void programFileBesideTheSetup();
    void recognisedBySuffixOrContent();

private:
    // One temporary folder for the whole test object, shared by every slot and row; the rows of
    // readsOnlySmallRegularFiles name their file after their kind, and the other slots use their
    // own names, so no file is reused between checks.
    QTemporaryDir m_dir;
};

namespace {
// A set-up with an entry in each section. The checks in everyEntry show how text values map to
// indices: " 5 Minuten", with its leading blank, gives duration 9; "A und B-Eingang" gives channel
// 2; "B-Eingang" gives x 1; "Schnell" gives rate 1; "E3" gives digital bit 2. A null input ("B")
// turns that calibration off.
const char* const kFull = R"({
  "Tessaro-Messaufbau": 1,
  "Anleitung": ["Abkühlkurve aufnehmen.", "Dann Start drücken."],
  "Kalibrierung": {
    "A": {"Name": "Temperatur", "Einheit": "°C", "Faktor": 20, "Versatz": -10},
    "B": null
  },
  "TY-Schreiber": {"Dauer": " 5 Minuten", "Kanal": "A und B-Eingang", "Dauerbetrieb": true,
                   "Auslöser": {"Quelle": "A", "Flanke": "fällt", "Pegel": 3.5, "Vortrigger": 25}},
  "XY-Schreiber": {"X": "B-Eingang", "Y": 4, "Messfolge": "Schnell"},
  "Bit-Schreiber": {"Dauer": 0, "Dauerbetrieb": false,
                    "Auslöser": {"Quelle": "E3", "Flanke": "beide"}},
  "Programm": "abkuehlung.tqx"
})";

// Puts the given entries after a format-1 marker inside braces. For example,
// withEntry("\"Programm\": 7") gives {"Tessaro-Messaufbau": 1, "Programm": 7}. Callers pass the
// entries without outer braces and write any commas between several entries themselves.
QByteArray withEntry(const QString& json) {
    return (QStringLiteral("{\"Tessaro-Messaufbau\": 1, ") + json + QLatin1Char('}')).toUtf8();
}
} // namespace

// Reads kFull and checks each field it sets. The instruction's list of lines comes back joined
// with '\n', and calibrations.of(1) and of(2) hold inputs A and B.
void TstMeasuringSetup::everyEntry() {
    QString error;
    const auto s = ParseSetup(kFull, &error);
    // QVERIFY2 on the optional, so that a refusal prints the parser's reason.
    QVERIFY2(s, qPrintable(error));
    QCOMPARE(s->instruction, QStringLiteral("Abkühlkurve aufnehmen.\nDann Start drücken."));
    const Calibration& a = s->calibrations.of(1);
    QVERIFY(a.enabled);
    QCOMPARE(a.name, QStringLiteral("Temperatur"));
    QCOMPARE(a.unit, QStringLiteral("°C"));
    QCOMPARE(a.factor, 20.0);
    QCOMPARE(a.offset, -10.0);
    QVERIFY(!s->calibrations.of(2).enabled);
    QCOMPARE(s->yt.duration, 9);
    QCOMPARE(s->yt.channel, 2);
    QVERIFY(s->yt.continuous);
    QCOMPARE(s->yt.trigger.source, TriggerSettings::Source::A);
    QCOMPARE(s->yt.trigger.edge, TriggerSettings::Edge::Falling);
    QCOMPARE(s->yt.trigger.levelVolts, 3.5);
    QCOMPARE(s->yt.trigger.preTriggerPercent, 25.0);
    QCOMPARE(s->xy.x, 1);
    QCOMPARE(s->xy.y, 4);
    QCOMPARE(s->xy.rate, 1);
    QCOMPARE(s->bit.duration, 0);
    QCOMPARE(s->bit.trigger.source, TriggerSettings::Source::Digital);
    QCOMPARE(s->bit.trigger.bit, 2);
    QCOMPARE(s->bit.trigger.edge, TriggerSettings::Edge::Either);
    // The bit trigger in kFull has no "Vortrigger", so the pre-trigger keeps its default even
    // though the other trigger entries are read.
    QCOMPARE(s->bit.trigger.preTriggerPercent, kDefaultPreTrigger);
    QCOMPARE(s->programFile, QStringLiteral("abkuehlung.tqx"));
}

// A document holding only the format marker compares equal to a default-built MeasuringSetup. This
// makes the struct's own defaults the start values of every entry.
void TstMeasuringSetup::missingEntriesKeepTheStartValues() {
    QCOMPARE(ParseSetup("{\"Tessaro-Messaufbau\": 1}"), MeasuringSetup{});
    // A section with some entries: the others stay as the program starts.
    const auto s = ParseSetup(withEntry(QStringLiteral("\"TY-Schreiber\": {\"Kanal\": 1}")));
    QVERIFY(s);
    QCOMPARE(s->yt.channel, 1);
    QCOMPARE(s->yt.duration, kDefaultDuration);
    // With no "Auslöser" in the section, the trigger stays off.
    QVERIFY(!s->yt.trigger.enabled());
    // One text instead of a list of lines.
    QCOMPARE(ParseSetup(withEntry(QStringLiteral("\"Anleitung\": \"Los!\"")))->instruction,
             QStringLiteral("Los!"));
}

// Each row pairs a refused document with a fragment that its error must contain. The rows cover
// JSON syntax errors with their line, a top level that is not a set-up, bad or newer format
// numbers, misspelled keys, wrong value types, range and length limits, and deep nesting.
void TstMeasuringSetup::refused_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("reason"); // a part of the message
    QTest::newRow("garbage") << QByteArray("\x7f"
                                           "ELF\x01\x02")
                             << "kein gültiges JSON in Zeile 1";
    // The document ends in its third line inside an open list, so the reported line is 3.
    QTest::newRow("cut off") << QByteArray("{\n\"Tessaro-Messaufbau\": 1,\n\"Anleitung\": [")
                             << "Zeile 3";
    QTest::newRow("a list") << QByteArray("[1, 2]") << "keine Messaufbau-Datei";
    QTest::newRow("some other JSON") << QByteArray("{\"name\": \"x\"}") << "keine Messaufbau-Datei";
    QTest::newRow("newer format") << QByteArray("{\"Tessaro-Messaufbau\": 2}")
                                  << "neueren Tessaro-Version (Format 2";
    // Both 0 and the text "1" get the format-number message; only a larger integer gets the
    // newer-version message.
    QTest::newRow("format 0") << QByteArray("{\"Tessaro-Messaufbau\": 0}") << "Formatnummer";
    QTest::newRow("format as text")
        << QByteArray("{\"Tessaro-Messaufbau\": \"1\"}") << "Formatnummer";
    QTest::newRow("unknown entry")
        << withEntry("\"Kalibrirung\": {}") << "unbekannter Eintrag \u201eKalibrirung\u201c";
    QTest::newRow("unknown input")
        << withEntry("\"Kalibrierung\": {\"C\": null}") << "unbekannter Eintrag \u201eC\u201c";
    QTest::newRow("factor 0") << withEntry("\"Kalibrierung\": {\"A\": {\"Faktor\": 0}}")
                              << "Faktor darf nicht 0";
    QTest::newRow("factor as text")
        << withEntry("\"Kalibrierung\": {\"A\": {\"Faktor\": \"20\"}}") << "Zahl";
    QTest::newRow("factor missing") << withEntry("\"Kalibrierung\": {\"A\": {\"Einheit\": \"N\"}}")
                                    << "\u201eFaktor\u201c fehlt";
    QTest::newRow("control character in the unit")
        << withEntry("\"Kalibrierung\": {\"A\": {\"Faktor\": 1, \"Einheit\": \"\\u0007\"}}")
        << "Steuerzeichen";
    // 41 characters, one more than the limit named in the message.
    QTest::newRow("name too long")
        << withEntry(QStringLiteral("\"Kalibrierung\": {\"A\": {\"Faktor\": 1, \"Name\": \"%1\"}}")
                         .arg(QString(41, QLatin1Char('x'))))
        << "länger als 40";
    QTest::newRow("no such duration") << withEntry("\"TY-Schreiber\": {\"Dauer\": \"11 Sekunden\"}")
                                      << "erlaubt sind \u201e1 Sekunde\u201c";
    QTest::newRow("channel beyond the list")
        << withEntry("\"TY-Schreiber\": {\"Kanal\": 7}") << "erlaubt sind";
    QTest::newRow("fractional index")
        << withEntry("\"XY-Schreiber\": {\"X\": 1.5}") << "erlaubt sind";
    QTest::newRow("yes as text") << withEntry("\"Bit-Schreiber\": {\"Dauerbetrieb\": \"ja\"}")
                                 << "true oder false";
    QTest::newRow("trigger on E9")
        << withEntry("\"Bit-Schreiber\": {\"Auslöser\": {\"Quelle\": \"E9\"}}") << "E1 bis E8";
    QTest::newRow("trigger level outside the range")
        << withEntry("\"TY-Schreiber\": {\"Auslöser\": {\"Quelle\": \"A\", \"Pegel\": 6}}")
        << "außerhalb des Messbereichs";
    QTest::newRow("trigger without a level")
        << withEntry("\"TY-Schreiber\": {\"Auslöser\": {\"Quelle\": \"B\"}}") << "Pegel";
    QTest::newRow("pre-trigger above 90 %")
        << withEntry("\"TY-Schreiber\": {\"Auslöser\": {\"Quelle\": \"E1\", \"Vortrigger\": 95}}")
        << "Vortrigger";
    // Two lines of 1500 characters, joined with a newline, make 3001 characters, above the 2000
    // limit.
    QTest::newRow("instruction too long")
        << withEntry(QStringLiteral("\"Anleitung\": [\"%1\", \"%1\"]")
                         .arg(QString(1500, QLatin1Char('a'))))
        << "länger als 2000";
    QTest::newRow("program as a number") << withEntry("\"Programm\": 7") << "Text";
    // 100000 open brackets; the expected answer is a JSON error like any other broken document.
    QTest::newRow("deep nesting") << QByteArray(100000, '[') << "kein gültiges JSON";
}

void TstMeasuringSetup::refused() {
    QFETCH(QByteArray, document);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!ParseSetup(document, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// Changes input values so that they need escaping (quote, comma, µ), plus a negative fraction, a
// tiny offset, and an instruction with an empty line and markup characters. It then checks that
// FormatSetup output parses back to a set-up equal to the changed one.
void TstMeasuringSetup::writtenAndReadBack() {
    MeasuringSetup s = *ParseSetup(kFull);
    s.calibrations.inputs[1].enabled = true;
    s.calibrations.inputs[1].unit = QStringLiteral("µS/cm, \"roh\"");
    s.calibrations.inputs[1].factor = -0.125;
    s.calibrations.inputs[1].offset = 1e-7;
    s.instruction = QStringLiteral("Zeile 1\n\nZeile 3 <b>&</b>");
    const QByteArray bytes = FormatSetup(s);
    QVERIFY(bytes.contains("\"Tessaro-Messaufbau\": 1"));
    // kFull's " 5 Minuten" is written back as the list entry's own text, without the leading
    // blank.
    QVERIFY(bytes.contains("\"Dauer\": \"5 Minuten\"")); // the list's text, without its blanks
    QCOMPARE(ParseSetup(bytes), s);
    // The default set-up also survives a write and read.
    QCOMPARE(ParseSetup(FormatSetup(MeasuringSetup{})), MeasuringSetup{});
}

// Each kind names a file situation that readsOnlySmallRegularFiles builds before reading.
void TstMeasuringSetup::readsOnlySmallRegularFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "gibt es nicht";
    QTest::newRow("a folder") << "folder"
                              << "keine gewöhnliche Datei";
    QTest::newRow("a FIFO") << "fifo"
                            << "keine gewöhnliche Datei";
    QTest::newRow("too large") << "large"
                               << "größer als 64 KiB";
    QTest::newRow("broken") << "broken"
                            << "kein gültiges JSON";
}

// Builds the file for the row's kind ("missing" builds nothing). Every refusal must start with the
// same sentence naming the path, then give the reason.
void TstMeasuringSetup::readsOnlySmallRegularFiles() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(kind + QStringLiteral(".tqm"));
    if (kind == QLatin1String("folder")) QVERIFY(QDir().mkpath(path));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (kind == QLatin1String("large") || kind == QLatin1String("broken")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // kSetupFileLimit + 1 blanks are one byte over the limit; "broken" is a document cut off
        // after its format marker.
        f.write(kind == QLatin1String("large") ? QByteArray(kSetupFileLimit + 1, ' ')
                                               : QByteArray("{\"Tessaro-Messaufbau\": 1,"));
    }
    const SetupReadResult r = ReadSetupFile(path);
    QVERIFY(!r.setup);
    QVERIFY2(r.error.startsWith(QStringLiteral("Der Messaufbau \u201e") + path +
                                QStringLiteral("\u201c kann nicht verwendet werden: ")),
             qPrintable(r.error));
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
}

// SaveSetupFile returns an empty optional on success and a message otherwise. A saved file must
// read back equal, and a save into a missing folder must fail with a message naming the path.
void TstMeasuringSetup::savedAtomically() {
    const QString path = m_dir.filePath(QStringLiteral("kurs.tqm"));
    MeasuringSetup s;
    s.instruction = QStringLiteral("Hallo");
    QVERIFY(!SaveSetupFile(path, s));
    QCOMPARE(ReadSetupFile(path).setup, s);
    const QString missingFolder = m_dir.filePath(QStringLiteral("fehlt/kurs.tqm"));
    const auto error = SaveSetupFile(missingFolder, s);
    QVERIFY(error);
    QVERIFY2(error->startsWith(QStringLiteral("Der Messaufbau \u201e") + missingFolder +
                               QStringLiteral("\u201c kann nicht gespeichert werden: ")),
             qPrintable(*error));
    // The failed save leaves no file at the target path.
    QVERIFY(!QFileInfo::exists(missingFolder));
}

// A relative program reference resolves against the set-up's folder, ".." climbs out of it, an
// absolute path is kept and an empty reference stays empty. SetupProgramReference goes the other
// way and gives a path relative to the set-up's folder.
void TstMeasuringSetup::programFileBesideTheSetup() {
    QCOMPARE(SetupProgramPath(QStringLiteral("/kurs/physik/kurs.tqm"), QStringLiteral("p.tqx")),
             QStringLiteral("/kurs/physik/p.tqx"));
    QCOMPARE(SetupProgramPath(QStringLiteral("/kurs/physik/kurs.tqm"), QStringLiteral("../p.tqx")),
             QStringLiteral("/kurs/p.tqx"));
    QCOMPARE(
        SetupProgramPath(QStringLiteral("/kurs/physik/kurs.tqm"), QStringLiteral("/tmp/p.tqx")),
        QStringLiteral("/tmp/p.tqx"));
    QCOMPARE(SetupProgramPath(QStringLiteral("/kurs/kurs.tqm"), QString()), QString());
    QCOMPARE(SetupProgramReference(QStringLiteral("/kurs/kurs.tqm"),
                                   QStringLiteral("/kurs/programme/p.tqx")),
             QStringLiteral("programme/p.tqx"));
}

// A .TQM suffix in any case is enough, even for a path that does not exist. A .json file is
// recognised by its format marker after leading whitespace, while a .tqx file with other content
// and a folder are not recognised.
void TstMeasuringSetup::recognisedBySuffixOrContent() {
    // Returns the file's path even if opening failed, so a write that did not happen shows up as a
    // failed check that follows.
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return f.fileName();
    };
    QVERIFY(LooksLikeSetupFile(QStringLiteral("/nirgends/kurs.TQM")));
    QVERIFY(
        LooksLikeSetupFile(write(QStringLiteral("kurs.json"), "\n  {\"Tessaro-Messaufbau\": 1}")));
    QVERIFY(!LooksLikeSetupFile(write(QStringLiteral("p.tqx"), "[DoIt]\nDatei=\n")));
    QVERIFY(!LooksLikeSetupFile(m_dir.path()));
}

QTEST_GUILESS_MAIN(TstMeasuringSetup)
#include "tst_measuring_setup.moc"
