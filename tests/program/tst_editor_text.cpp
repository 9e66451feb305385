// The editor's text rules: value check, indentation, inserting lines and blocks, and the
// words of a line loaded back into the editor.
#include "editor_text.h"

#include <QTest>

using Lines = std::vector<std::string>;
// Registers std::vector<std::string> with the meta-type system, so it can be a test column and be
// read with QFETCH.
Q_DECLARE_METATYPE(Lines)

class TstEditorText : public QObject {
    Q_OBJECT

private slots:
    // The rows expect the value keywords in any letter case, any text holding EING or AUSG, whole
    // numbers 0 to 255 without a leading zero, O/I/X/T patterns in either case and an empty value
    // to pass; signs, decimals with comma or point, a trailing blank and other words fail.
    void valueCheck_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("Zufallswert lower case") << "zufallswert" << true;
        QTest::newRow("Zahl") << "Zahl" << true;
        QTest::newRow("C-Eingang") << "C-Eingang" << true;
        QTest::newRow("D-Eingang") << "d-eingang" << true;
        QTest::newRow("Eingänge") << "Eingänge" << true;
        QTest::newRow("Ausgänge") << "Ausgänge" << true;
        QTest::newRow("EING anywhere") << "xeingy" << true;
        QTest::newRow("AUSG anywhere") << "ausgabe" << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("255") << "255" << true;
        QTest::newRow("256") << "256" << false;
        QTest::newRow("300") << "300" << false;
        QTest::newRow("-1") << "-1" << false;
        QTest::newRow("00") << "00" << false;
        QTest::newRow("2,5 is no whole number") << "2,5" << false;
        QTest::newRow("2.5") << "2.5" << false;
        QTest::newRow("pattern") << "OIXT" << true;
        QTest::newRow("pattern lower case") << "oixt" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("Zufallswert with blank") << "Zufallswert " << false;
        QTest::newRow("free text") << "Hallo" << false;
    }
    void valueCheck() {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        // toStdString gives UTF-8, so umlauts reach the check as multibyte sequences.
        QCOMPARE(IsValidValueText(value.toStdString()), valid);
    }

    // The indent is for a line inserted above the focused one: a blank, then the focused line's
    // own tabs, then one more tab for each of Bis, Sonst and EndeWenn it contains, counted once
    // each and matched with exact case.
    void indentation_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("indent");
        QTest::newRow("ENDE.") << "ENDE."
                               << " ";
        QTest::newRow("command") << " \tAusgang 0 = O"
                                 << " \t";
        QTest::newRow("Bis") << " Bis Tastendruck"
                             << " \t";
        QTest::newRow("Sonst") << " \tSonst"
                               << " \t\t";
        QTest::newRow("EndeWenn") << " EndeWenn"
                                  << " \t";
        QTest::newRow("case counts") << " bis sonst endewenn"
                                     << " ";
        QTest::newRow("each word once") << " Schreibe Bis Bis"
                                        << " \t";
        QTest::newRow("three words") << " Schreibe Bis Sonst EndeWenn"
                                     << " \t\t\t";
    }
    void indentation() {
        QFETCH(QString, focused);
        QFETCH(QString, indent);
        QCOMPARE(QString::fromStdString(IndentationFor(focused.toStdString())), indent);
    }

    // A line goes above the focused row, except that row 0 inserts below PROGRAMM; the returned
    // focus is the row just after the inserted line, and empty text or a focus of -1 changes
    // nothing and returns the focus as given.
    void insert_data() {
        QTest::addColumn<Lines>("before");
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("kind"); // -1 line, 0 loop, 1 branch
        QTest::addColumn<QString>("text");
        QTest::addColumn<Lines>("after");
        QTest::addColumn<int>("focus");
        const Lines empty{"PROGRAMM", "ENDE."};
        QTest::newRow("line above ENDE.")
            << empty << 1 << -1 << "SignalTon" << Lines{"PROGRAMM", " SignalTon", "ENDE."} << 2;
        QTest::newRow("never above PROGRAMM")
            << empty << 0 << -1 << "Uhr Start" << Lines{"PROGRAMM", " Uhr Start", "ENDE."} << 2;
        QTest::newRow("empty text inserts nothing") << empty << 1 << -1 << "" << empty << 1;
        QTest::newRow("no focus inserts nothing")
            << empty << -1 << -1 << "SignalTon" << empty << -1;
        // A block returns the row after its opening line, here the Bis line, so the next insert
        // lands inside the loop.
        QTest::newRow("loop") << empty << 1 << 0 << "Tastendruck"
                              << Lines{"PROGRAMM", " Wiederhole", " Bis Tastendruck", "ENDE."} << 2;
        QTest::newRow("branch") << empty << 1 << 1 << "Zahl < 128"
                                << Lines{"PROGRAMM", " Wenn Zahl < 128 Dann", " Sonst", " EndeWenn",
                                         "ENDE."}
                                << 2;
        QTest::newRow("line inside a loop")
            << Lines{"PROGRAMM", " Wiederhole", " Bis Tastendruck", "ENDE."} << 2 << -1
            << "Ausgang 0 = O"
            << Lines{"PROGRAMM", " Wiederhole", " \tAusgang 0 = O", " Bis Tastendruck", "ENDE."}
            << 3;
        // A focus on EndeWenn gives the new block one tab, nesting it in the Sonst part; the
        // returned 4 is the inner Sonst line.
        QTest::newRow("branch inside the Sonst part")
            << Lines{"PROGRAMM", " Wenn Tastendruck Dann", " Sonst", " EndeWenn", "ENDE."} << 3 << 1
            << "Zeit > 3 Sekunden" << Lines{"PROGRAMM",  " Wenn Tastendruck Dann",
                                            " Sonst",    " \tWenn Zeit > 3 Sekunden Dann",
                                            " \tSonst",  " \tEndeWenn",
                                            " EndeWenn", "ENDE."}
            << 4;
        // Without an ENDE. line, the returned focus 2 lies one past the last row.
        QTest::newRow("program of one line")
            << Lines{"PROGRAMM"} << 0 << -1 << "SignalTon" << Lines{"PROGRAMM", " SignalTon"} << 2;
    }
    void insert() {
        QFETCH(Lines, before);
        QFETCH(int, focused);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(Lines, after);
        QFETCH(int, focus);
        Lines lines = before;
        // A negative kind picks the single-line insert; 0 and 1 pick the loop and branch blocks.
        const int got = kind < 0
                            ? InsertCommandLine(lines, focused, text.toStdString())
                            : InsertCommandBlock(lines, focused,
                                                 kind == 0 ? BlockKind::Loop : BlockKind::Branch,
                                                 text.toStdString());
        QCOMPARE(lines, after);
        QCOMPARE(got, focus);
    }

    // EditorKey drops every leading blank and tab and upper-cases ASCII letters only; the words
    // are split at blanks, a one-word line has empty second and last words, and a trailing blank
    // leaves the last word empty.
    void words_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("last");
        QTest::newRow("Ausgang") << "     Ausgang 3 = I"
                                 << "AUSGANG 3 = I"
                                 << "3"
                                 << "I";
        QTest::newRow("Zahl") << " Zahl + 5"
                              << "ZAHL + 5"
                              << "+"
                              << "5";
        QTest::newRow("Warte") << " Warte 2.0 Sekunden"
                               << "WARTE 2.0 SEKUNDEN"
                               << "2.0"
                               << "SEKUNDEN";
        QTest::newRow("one word") << " SignalTon"
                                  << "SIGNALTON"
                                  << ""
                                  << "";
        QTest::newRow("umlaut stays") << "\t Ausgänge = 15"
                                      << "AUSGäNGE = 15"
                                      << "="
                                      << "15";
        QTest::newRow("trailing blank") << " Zahl = "
                                        << "ZAHL = "
                                        << "="
                                        << "";
    }
    // SecondWord and LastWord take the key, not the raw line, so they see the text without its
    // indent.
    void words() {
        QFETCH(QString, line);
        QFETCH(QString, key);
        QFETCH(QString, second);
        QFETCH(QString, last);
        const std::string k = EditorKey(line.toStdString());
        QCOMPARE(QString::fromStdString(k), key);
        QCOMPARE(QString::fromStdString(SecondWord(k)), second);
        QCOMPARE(QString::fromStdString(LastWord(k)), last);
    }
};

// No widgets are needed, so the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TstEditorText)
#include "tst_editor_text.moc"
