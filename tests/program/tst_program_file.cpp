// Program files: header test, dropping the header, line ends, saving byte for byte.
#include "file_size_limit.h"
#include "open_watch.h"
#include "program_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Lines = std::vector<std::string>;
// Registers the vector of strings with Qt's meta-type system, so that addColumn and QFETCH can
// carry a whole program as one test-data column.
Q_DECLARE_METATYPE(Lines)

class TstProgramFile : public QObject {
    Q_OBJECT

    QString writeFile(const QString& name, const QByteArray& bytes) {
        // Any failure to open the file, or a short write, ends the whole run through qFatal, so no
        // test goes on with a half-written fixture.
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write test file");
        return path;
    }
    // Gives an empty array when the file cannot be opened, so a missing file compares equal to an
    // empty one. Tests that need to tell them apart check existence on their own.
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // One temporary folder serves every test of this object. Cases that reuse a file name
    // overwrite the earlier file. The folder and its contents go away with the object.
    QTemporaryDir m_dir;

private slots:
    // SaveProgramFile returns an empty optional on success, hence the negation. The expected bytes
    // show the saved layout: "[DoIt]" and eight key=value header lines, then the program lines.
    // That makes 9 + 3 = 12 lines, each ended by a single LF.
    void savingTheDefaultProgramWritesTwelveLines() {
        const QString path = m_dir.filePath(QStringLiteral("default.tqx"));
        QVERIFY(!SaveProgramFile(path, kDefaultProgram));
        QCOMPARE(readAll(path), QByteArray("[DoIt]\nDatei=\nDatum=\nKlasse=\nInfo=\nDelay=0\n"
                                           "Version=1.10\nAutor=Norvandt\nLine=10\nPROGRAMM\n"
                                           " Schreibe Hallo Welt, Analog A = A-Eingang\nENDE.\n"));
    }

    // Each row gives raw file bytes, whether LoadProgramFile must accept them, and the lines
    // expected afterwards. Together the rows pin the header rule: the file must begin with exactly
    // "[Do", case-sensitive, with no blank or byte-order mark before it. Everything before the
    // first exact "PROGRAMM" line is dropped. LF, CR LF and a lone CR each end one line.
    void parse_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<Lines>("program");
        const Lines small{"PROGRAMM", " Warte 1.0 Sekunden", "ENDE."};
        // Ties writer and reader together: what FormatProgramFile produces must load back to the
        // same lines.
        QTest::newRow("saved header") << FormatProgramFile(small) << true << small;
        // Only the first three bytes are checked, so "[Doppelt]" passes as a header.
        QTest::newRow("[Do and any letters") << QByteArray("[Doppelt]\nPROGRAMM\n Warte 1.0 "
                                                           "Sekunden\nENDE.\n")
                                             << true << small;
        // A single leading blank is enough to make the file no program.
        QTest::newRow("blank before [DoIt]")
            << QByteArray(" [DoIt]\nPROGRAMM\nENDE.\n") << false << Lines{};
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF[DoIt]\nPROGRAMM\nENDE.\n") << false << Lines{};
        QTest::newRow("empty file") << QByteArray() << false << Lines{};
        // An Intel HEX line begins with a colon, not "[Do", so it is refused.
        QTest::newRow("hex file") << QByteArray(":100000000C9434000C943E000C943E000C943E0082\n")
                                  << false << Lines{};
        QTest::newRow("lower-case [do")
            << QByteArray("[doIt]\nPROGRAMM\nENDE.\n") << false << Lines{};
        QTest::newRow("comments and blank lines before PROGRAMM")
            << QByteArray("[DoIt]\n\n; Kommentar\nirgendwas=1\nPROGRAMM\n Warte 1.0 "
                          "Sekunden\nENDE.\n")
            << true << small;
        // Only a line equal to "PROGRAMM" byte for byte starts the program. "programm", "PROGRAMM
        // " and " PROGRAMM" are dropped with the header, so the fourth line is the first one kept.
        QTest::newRow("lower-case and padded PROGRAMM are header")
            << QByteArray("[DoIt]\nprogramm\nPROGRAMM \n PROGRAMM\nPROGRAMM\nENDE.\n") << true
            << Lines{"PROGRAMM", "ENDE."};
        // Lines after "ENDE." are kept, the empty line between them becomes an empty string, and a
        // last line without a line end is still kept.
        QTest::newRow("lines after ENDE. survive")
            << QByteArray("[DoIt]\nPROGRAMM\nENDE.\n Schreibe danach\n\nletzte") << true
            << Lines{"PROGRAMM", "ENDE.", " Schreibe danach", "", "letzte"};
        // CR LF gives the same lines as LF, with no CR left at the line ends.
        QTest::newRow("CR LF") << QByteArray("[DoIt]\r\nPROGRAMM\r\n Warte 1.0 "
                                             "Sekunden\r\nENDE.\r\n")
                               << true << small;
        // A lone CR also ends a line.
        QTest::newRow("CR only") << QByteArray("[DoIt]\rPROGRAMM\r Warte 1.0 Sekunden\rENDE.\r")
                                 << true << small;
        // A CR LF pair counts as one line end, so only the real empty line appears, not one per CR
        // and LF.
        QTest::newRow("empty lines kept between CR LF")
            << QByteArray("[DoIt]\r\nPROGRAMM\r\n\r\nENDE.\r\n") << true
            << Lines{"PROGRAMM", "", "ENDE."};
        // No conversion takes place: the TAB and the UTF-8 bytes of the umlaut come back unchanged
        // in the std::string.
        QTest::newRow("TAB and umlauts byte for byte")
            << QByteArray("[DoIt]\nPROGRAMM\n \tAusgänge = 15\nENDE.\n") << true
            << Lines{"PROGRAMM", " \tAusgänge = 15", "ENDE."};
        // A valid header with no PROGRAMM line is accepted and yields the two-line empty program
        // rather than a refusal.
        QTest::newRow("no PROGRAMM line gives the empty program")
            << QByteArray("[DoIt]\nDatei=\nLine=10\n") << true << Lines{"PROGRAMM", "ENDE."};
        // The three bytes "[Do" with no line end at all are enough to be accepted.
        QTest::newRow("header only, no line end")
            << QByteArray("[Do") << true << Lines{"PROGRAMM", "ENDE."};
    }
    // Starts from a non-empty text with ProgramCounter 2 and MarkedLine 1, so the test can see
    // which fields a load changes. An accepted file replaces the lines and zeroes both counters. A
    // refused file leaves the lines and ProgramCounter as they were.
    void parse() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, accepted);
        QFETCH(Lines, program);
        const QString path = writeFile(QStringLiteral("parse.tqx"), contents);
        ProgramText text;
        text.lines = {"PROGRAMM", " Uhr Start", "ENDE."};
        text.ProgramCounter = 2;
        text.MarkedLine = 1;
        const LoadResult result = LoadProgramFile(path, text);
        QCOMPARE(result.status, accepted ? LoadStatus::Loaded : LoadStatus::Rejected);
        if (accepted) {
            QCOMPARE(text.lines, program);
            QCOMPARE(text.ProgramCounter, 0);
            QCOMPARE(text.MarkedLine, 0);
        } else {
            QCOMPARE(text.lines, (Lines{"PROGRAMM", " Uhr Start", "ENDE."}));
            QCOMPARE(text.ProgramCounter, 2);
        }
    }

    // Loads a saved program and saves it again. Both files must match byte for byte and contain no
    // CR, so saving writes LF only. The loader must also keep tabs and the line after "ENDE."
    // exactly.
    void loadAndSaveRoundTripKeepsEveryByte() {
        const Lines program{
            "PROGRAMM",       " Wiederhole",   " \tAusgang 0 = O", " \tWenn Eingang 1 = I Dann",
            " \t\tSignalTon", " \tSonst",      " \tEndeWenn",      " Bis Tastendruck",
            "ENDE.",          " nach dem Ende"};
        // The program here contains tabs and a line after "ENDE.", the two things the loader could
        // most easily alter.
        const QString path = m_dir.filePath(QStringLiteral("round.tqx"));
        QVERIFY(!SaveProgramFile(path, program));
        ProgramText text;
        QCOMPARE(LoadProgramFile(path, text).status, LoadStatus::Loaded);
        QCOMPARE(text.lines, program);
        const QString again = m_dir.filePath(QStringLiteral("again.tqx"));
        QVERIFY(!SaveProgramFile(again, text.lines));
        QCOMPARE(readAll(again), readAll(path));
        QVERIFY(!readAll(path).contains('\r'));
    }

    // A missing file gives ReadError with a text naming the file and ending in the German
    // not-found reason. The freshly built ProgramText holds kDefaultProgram and keeps it after the
    // failure.
    void missingFileIsAReadError() {
        ProgramText text;
        const LoadResult result =
            LoadProgramFile(m_dir.filePath(QStringLiteral("fehlt.tqx")), text);
        QCOMPARE(result.status, LoadStatus::ReadError);
        QVERIFY(result.error.contains(QStringLiteral("fehlt.tqx")));
        QVERIFY(result.error.endsWith(QStringLiteral(": Datei oder Ordner nicht gefunden")));
        QCOMPARE(text.lines, kDefaultProgram);
    }

    // Only a regular file within the limits is read: the others are refused with a German
    // report, the program stays, and a FIFO or a device is never even opened.
    void refusedFiles_data() {
        // kind selects which refused file the test builds; report is the expected German message,
        // with %1 filled in with the path.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("report"); // %1: the file name
        QTest::newRow("FIFO") << "fifo"
                              << "\"%1\" kann nicht geladen werden: das ist eine benannte Pipe "
                                 "(FIFO), keine Programmdatei.";
        QTest::newRow("folder") << "dir"
                                << "\"%1\" kann nicht geladen werden: das ist ein Ordner, keine "
                                   "Programmdatei.";
        QTest::newRow("device") << "device"
                                << "\"%1\" kann nicht geladen werden: das ist ein Gerät, keine "
                                   "Programmdatei.";
        // Both size limits share one message, so the user is not told which limit was exceeded.
        const QString tooLarge = QStringLiteral(
            "Die Datei \"%1\" ist zu groß für ein Programm (höchstens 16 MB und 100000 Zeilen).");
        QTest::newRow("over 16 MB") << "large" << tooLarge;
        QTest::newRow("over 100000 lines") << "lines" << tooLarge;
    }
    void refusedFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, report);
        // Every row reuses the name refused.tqx, so the previous row's file, FIFO or sparse file
        // is removed first.
        QString path = m_dir.filePath(QStringLiteral("refused.tqx"));
        QFile::remove(path);
        // watched is the path OpenWatch checks for opens. The folder and device rows change path,
        // so they set watched again.
        QString watched = path;
        int writer = -1;
        if (kind == "fifo") {
            // The FIFO gets a valid program written into it, so its kind is the only reason left
            // to refuse it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // O_RDWR on a FIFO does not wait for a reader, and O_NONBLOCK keeps the write from
            // blocking. The 22 bytes fit in the pipe and stay there during the load.
            writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
            QVERIFY(writer >= 0);
            QCOMPARE(::write(writer, "[DoIt]\nPROGRAMM\nENDE.\n", 22), 22);
        } else if (kind == "dir") {
            path = m_dir.filePath(QStringLiteral("ordner.tqx"));
            QVERIFY(QDir().mkpath(path));
            watched = path;
        } else if (kind == "device") {
            // /dev/zero is a character device that is always present, so no device needs to be
            // created.
            path = QStringLiteral("/dev/zero");
            watched = path;
        } else if (kind == "large") {
            // Sparse: the size counts, not the disk space.
            writeFile(QStringLiteral("refused.tqx"), "[DoIt]\nPROGRAMM\nENDE.\n");
            // Makes the file one byte over kMaxProgramFileBytes without writing that many bytes.
            QVERIFY(QFile::resize(path, kMaxProgramFileBytes + 1));
        } else if (kind == "lines") {
            // PROGRAMM followed by kMaxProgramLines empty lines gives kMaxProgramLines + 1 program
            // lines, one over the limit.
            writeFile(QStringLiteral("refused.tqx"),
                      "[DoIt]\nPROGRAMM\n" + QByteArray(kMaxProgramLines, '\n'));
        }
        // Created before the load, so it sees any open of the watched path during LoadProgramFile.
        OpenWatch watch(watched);
        QVERIFY(watch.valid());
        ProgramText text;
        const LoadResult result = LoadProgramFile(path, text);
        // Closed right after the load, before any check can return early, so the descriptor does
        // not leak when a comparison fails.
        if (writer >= 0) ::close(writer);
        QCOMPARE(result.status, LoadStatus::ReadError);
        QCOMPARE(result.error, report.arg(path));
        // A default-built ProgramText keeps kDefaultProgram when the load is refused.
        QCOMPARE(text.lines, kDefaultProgram);
        // Oversized regular files may be opened to find their size or count their lines; only the
        // FIFO, folder and device must stay unopened.
        if (kind != "large" && kind != "lines") QVERIFY2(!watch.opened(), "opened");
    }

    // The largest file within the limits loads whole, both ways of being large.
    void largestFilesLoad_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lastSize");
        const QByteArray head("[DoIt]\nPROGRAMM\n");
        // PROGRAMM plus kMaxProgramLines - 1 empty lines makes exactly kMaxProgramLines lines. The
        // final LF adds no line, so the last line is empty and lastSize is 0.
        QTest::newRow("100000 lines")
            << head + QByteArray(kMaxProgramLines - 1, '\n') << int(kMaxProgramLines) << 0;
        // The x count is the limit minus the bytes already present minus one for the closing LF,
        // so the file is exactly kMaxProgramFileBytes long.
        QByteArray wide = head + " Schreibe ";
        wide += QByteArray(kMaxProgramFileBytes - wide.size() - 1, 'x') + '\n';
        // Two lines, PROGRAMM and the long one. The long line's length is everything after head
        // except the final LF: wide.size() - head.size() - 1.
        QTest::newRow("16 MB") << wide << 2 << int(wide.size() - head.size() - 1);
    }
    void largestFilesLoad() {
        QFETCH(QByteArray, contents);
        QFETCH(int, lines);
        QFETCH(int, lastSize);
        const QString path = writeFile(QStringLiteral("gross.tqx"), contents);
        ProgramText text;
        const LoadResult result = LoadProgramFile(path, text);
        // The error text is compared before the status, so a failing case prints the loader's
        // reason.
        QCOMPARE(result.error, QString());
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(text.count(), lines);
        QCOMPARE(text.lines.front(), std::string("PROGRAMM"));
        QCOMPARE(int(text.lines.back().size()), lastSize);
    }

    void failedSaveKeepsTheOldFile() {
        // A file-size limit makes the write fail part-way, whatever rights the test has.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("alt.tqx"));
        QVERIFY(!SaveProgramFile(path, kDefaultProgram));
        const QByteArray before = readAll(path);
        // Forty lines of about sixty bytes each, far beyond the 64-byte limit set below.
        Lines longer(40, " Schreibe eine ziemlich lange Zeile, damit die Grenze reicht");
        std::optional<QString> error;
        {
            // The limit applies only inside this block. Leaving the block removes it before the
            // checks and later tests run.
            fakes::FileSizeLimit limit(64);
            QVERIFY(limit.active());
            error = SaveProgramFile(path, longer);
        }
        QVERIFY(error.has_value());
        QVERIFY(error->contains(QStringLiteral("alt.tqx")));
        // The reason of the failed write, not the text of the cancel that follows it.
        QVERIFY2(error->endsWith(QStringLiteral(": Die Datei ist zu groß")), qPrintable(*error));
        // The failed save must leave the old file's bytes untouched.
        QCOMPARE(readAll(path), before);
        // No temporary or partial file may be left beside alt.tqx.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("alt.tqx")});
    }

    void saveIntoAMissingFolderFails() {
        // The folder gibtsnicht does not exist, so the save must fail without creating it or the
        // file.
        const QString path = m_dir.filePath(QStringLiteral("gibtsnicht/x.tqx"));
        QVERIFY(SaveProgramFile(path, kDefaultProgram).has_value());
        QVERIFY(!QFile::exists(path));
    }

    // Each tab becomes exactly four blanks wherever it stands, with no alignment to tab stops. For
    // example, " \t\tSignalTon" becomes 1 + 4 + 4 = 9 blanks before the text, and "a\tb" becomes
    // "a    b".
    void displayLineShowsTabsAsFourBlanks_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no tab") << " Uhr Start"
                                << " Uhr Start";
        QTest::newRow("two tabs") << " \t\tSignalTon"
                                  << "         SignalTon";
        QTest::newRow("tab inside text") << " Schreibe a\tb"
                                         << " Schreibe a    b";
    }
    void displayLineShowsTabsAsFourBlanks() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // DisplayLine works on std::string, so the rows are converted in and out of QString around
        // the call.
        QCOMPARE(QString::fromStdString(DisplayLine(stored.toStdString())), shown);
    }
};

// Runs with a core application only; loading and saving need no widgets.
QTEST_GUILESS_MAIN(TstProgramFile)
#include "tst_program_file.moc"
