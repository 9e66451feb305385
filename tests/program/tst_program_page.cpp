// The program page offscreen: program list, RUN page controls, file actions, dropped files,
// the command-line file and the window title.
#include "device_state.h"
#include "fake_program_page_host.h"
#include "program_file.h"
#include "program_page.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <memory>

// init builds a fresh host, parent widget and page for every test, and cleanup tears them down, so
// no state carries over between tests.
class TstProgramPage : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeProgramPageHost> host;
    std::unique_ptr<QWidget> tabSheet6;
    // page is created with tabSheet6 as its Qt parent, which deletes it when tabSheet6 is reset;
    // the pointer is not deleted here.
    ProgramPage* page = nullptr;
    QTemporaryDir m_dir;

    // Reads the texts the list widget shows, which are display lines with tabs expanded, not the
    // stored program lines.
    QStringList shownLines() const {
        QStringList lines;
        for (int i = 0; i < page->ListBox1p->count(); ++i)
            lines << page->ListBox1p->item(i)->text();
        return lines;
    }
    QList<int> selectedRows() const {
        QList<int> rows;
        for (int i = 0; i < page->ListBox1p->count(); ++i) {
            if (page->ListBox1p->item(i)->isSelected()) rows << i;
        }
        return rows;
    }
    // SaveProgramFile returns an error text on failure, so a filled optional here means the
    // fixture could not be written.
    QString saveFile(const char* name, const std::vector<std::string>& lines) {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        if (SaveProgramFile(path, lines)) qFatal("cannot write test file");
        return path;
    }
    QString writeRaw(const char* name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write test file");
        return path;
    }

private slots:
    // Device-layer state is reset first, so a run in an earlier test cannot leak into this one.
    // The window is given a fixed size and shown, so the output memo has a real viewport to
    // scroll.
    void init() {
        interfacebox::ResetDeviceLayerState();
        host = std::make_unique<FakeProgramPageHost>();
        tabSheet6 = std::make_unique<QWidget>();
        page = new ProgramPage(tabSheet6.get(), *host);
        page->ShowDefaultProgram();
        page->ResetProgramCounter();
        tabSheet6->resize(437, 440);
        tabSheet6->show();
    }
    // tabSheet6 is reset first because the page holds a reference to the host; deleting the host
    // first would leave the page pointing at a dead object.
    void cleanup() {
        tabSheet6.reset();
        host.reset();
    }

    // The start-up state: the current row is 1, the line after PROGRAMM, and slider position 5
    // gives a 200 ms step interval.
    void startUpShowsTheDefaultProgram() {
        QCOMPARE(shownLines(),
                 (QStringList{"PROGRAMM", " Schreibe Hallo Welt, Analog A = A-Eingang", "ENDE."}));
        QCOMPARE(page->ListBox1p->currentRow(), 1);
        QCOMPARE(page->PageControl2->currentWidget(), page->TabSheetRUN);
        QCOMPARE(page->TabSheetRUN->ButtonRUN->text(), QStringLiteral("&Start"));
        QVERIFY(page->TabSheetRUN->CheckBox2p->isChecked());
        QCOMPARE(page->TabSheetRUN->Slider1->value(), 5);
        QCOMPARE(page->run->TimerRun->interval(), 200);
        QCOMPARE(page->ListBox1p->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(page->ListBox1p->font().pixelSize(), 13);
    }

    // Slider position 0 gives a 1 ms interval, so the run ends quickly under QTRY_COMPARE.
    void startButtonRunsTheDefaultProgram() {
        page->TabSheetRUN->Slider1->setValue(0);
        QCOMPARE(page->run->TimerRun->interval(), 1);
        QTest::mouseClick(page->TabSheetRUN->ButtonRUN, Qt::LeftButton);
        QCOMPARE(page->TabSheetRUN->ButtonRUN->text(), QStringLiteral("&Stop"));
        // One run produces exactly three statuses: started, the output line prefixed with
        // ">Programm: ", and finished.
        QCOMPARE(host->statuses.first(), QStringLiteral(" Programm gestartet"));
        QTRY_COMPARE(page->TabSheetRUN->ButtonRUN->text(), QStringLiteral("&Start"));
        const QString memo = page->TabSheetRUN->Memo1p->toPlainText();
        // The output is upper-cased, the analog value is some number, and a trailing blank follows
        // it.
        QVERIFY2(QRegularExpression(QStringLiteral("^HALLO WELT, ANALOG A = \\d+ $"))
                     .match(memo)
                     .hasMatch(),
                 qPrintable(memo));
        QCOMPARE(host->statuses.size(), 3);
        QCOMPARE(host->statuses.at(1), QStringLiteral(">Programm: ") + memo);
        QCOMPARE(host->statuses.last(), QStringLiteral(" Programm beendet"));
        // After the run ends, row 2 ("ENDE.") is the only selected row.
        QCOMPARE(selectedRows(), QList<int>{2});
    }

    // The loop runs until Zahl passes 3, which proves the run is under way; the second click stops
    // it. A third run with ctrl held lets "Bis Tastendruck" end the loop, and the program runs out
    // to ProgramCounter 5, one past the last of the five lines.
    void stopButtonStopsAnEndlessRun() {
        page->ListBox1real.lines = {"PROGRAMM", " Wiederhole", " \tZahl + 1", " Bis Tastendruck",
                                    "ENDE."};
        page->ListBox1realClick();
        page->TabSheetRUN->Slider1->setValue(0);
        QTest::mouseClick(page->TabSheetRUN->ButtonRUN, Qt::LeftButton);
        QTRY_VERIFY(page->run->interpreter.evaluator.Zahl > 3);
        QTest::mouseClick(page->TabSheetRUN->ButtonRUN, Qt::LeftButton);
        QCOMPARE(page->TabSheetRUN->ButtonRUN->text(), QStringLiteral("&Start"));
        QVERIFY(!page->run->IsRunning());
        QCOMPARE(host->statuses.last(), QStringLiteral(" Programm beendet"));
        // Ctrl held ends the loop.
        host->ctrl = true;
        QTest::mouseClick(page->TabSheetRUN->ButtonRUN, Qt::LeftButton);
        QTRY_COMPARE(page->TabSheetRUN->ButtonRUN->text(), QStringLiteral("&Start"));
        QCOMPARE(page->ListBox1real.ProgramCounter, 5);
    }

    // The checkbox starts checked, so the first click turns line marking off. With marking off,
    // the steps leave the selection where the start put it.
    void markiertFollowsItsCheckBox() {
        page->ListBox1real.lines = {"PROGRAMM", " Zahl + 1", " Zahl + 1", "ENDE."};
        page->ListBox1realClick();
        QTest::mouseClick(page->TabSheetRUN->CheckBox2p, Qt::LeftButton);
        QVERIFY(!page->run->interpreter.MarkCurrentLine);
        // The run is driven by calling the timer slot directly, one step per call, instead of
        // waiting for the timer.
        page->run->ButtonRUNClick();
        page->run->TimerRunTimer();
        page->run->TimerRunTimer();
        QCOMPARE(selectedRows(), QList<int>{0}); // the start selects line 0, steps leave it
        QTest::mouseClick(page->TabSheetRUN->CheckBox2p, Qt::LeftButton);
        page->run->TimerRunTimer();
        // Only the line marked by the last step is cleared: line 0 stays selected.
        QCOMPARE(selectedRows(), (QList<int>{0, 2}));
        // Clicking again stops the run, so no timer is left running into the next test.
        page->run->ButtonRUNClick();
    }

    void linesWithTabsShowFourBlanks() {
        page->ListBox1real.lines = {"PROGRAMM", " Wiederhole", " \tSignalTon", " Bis Tastendruck",
                                    "ENDE."};
        page->ListBox1realClick();
        // One blank and a four-blank tab make five blanks before the text.
        QCOMPARE(page->ListBox1p->item(2)->text(), QStringLiteral("     SignalTon"));
    }

    // The menu entry shows only while the checkbox is checked and ApplyMenuRule was last called
    // with true. Either condition alone hides it.
    void menuEntryFollowsMenCheckBoxAndPage() {
        QVERIFY(!page->TabSheetRUN->CheckBoxMenu->isChecked());
        page->ApplyMenuRule(true);
        QVERIFY(!host->menu.menuAction()->isVisible());
        QTest::mouseClick(page->TabSheetRUN->CheckBoxMenu, Qt::LeftButton);
        QVERIFY(host->menu.menuAction()->isVisible());
        page->ApplyMenuRule(false);
        QVERIFY(!host->menu.menuAction()->isVisible());
        page->ApplyMenuRule(true);
        QVERIFY(host->menu.menuAction()->isVisible());
        QTest::mouseClick(page->TabSheetRUN->CheckBoxMenu, Qt::LeftButton);
        QVERIFY(!host->menu.menuAction()->isVisible());
    }

    // Clearing replaces the program with kEmptyProgram, selects row 1, zeroes the counter and sets
    // the title for an unnamed program.
    void allesLoeschen() {
        page->ListBox1real.ProgramCounter = 2;
        page->MenuClearClick();
        QCOMPARE(shownLines(), (QStringList{"PROGRAMM", "ENDE."}));
        QCOMPARE(page->ListBox1real.lines, kEmptyProgram);
        QCOMPARE(page->ListBox1p->currentRow(), 1);
        QCOMPARE(page->ListBox1real.ProgramCounter, 0);
        QCOMPARE(host->title, QStringLiteral("Tessaro - OhneName"));
    }

    void saveWritesTheFileAndTitle() {
        const QString path = m_dir.filePath(QStringLiteral("gespeichert.tqx"));
        // The dialog is replaced by a lambda, so the test picks the file name without any window
        // appearing.
        page->askSaveFileName = [&] { return path; };
        page->MenuSpeichernClick();
        QCOMPARE(host->title, QStringLiteral("Tessaro - ") + path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The page saves through the same format as FormatProgramFile.
        QCOMPARE(f.readAll(), FormatProgramFile(kDefaultProgram));
        QVERIFY(host->errors.isEmpty());
    }

    void failedSaveReportsAndKeepsTheTitle() {
        page->askSaveFileName = [&] { return m_dir.filePath(QStringLiteral("fehlt/x.tqx")); };
        page->MenuSpeichernClick();
        // A failed save reports exactly one error, and the title keeps the value it had after
        // init.
        QCOMPARE(host->errors.size(), 1);
        QCOMPARE(host->title, QStringLiteral(" Tessaro Nexilo"));
    }

    void cancelledDialogsDoNothing() {
        // An empty name counts as a cancelled dialog: nothing is saved or loaded, and no error is
        // shown.
        page->askSaveFileName = [] { return QString(); };
        page->askOpenFileName = [] { return QString(); };
        page->MenuSpeichernClick();
        page->MenuLadenClick();
        QCOMPARE(host->title, QStringLiteral(" Tessaro Nexilo"));
        QCOMPARE(page->ListBox1real.lines, kDefaultProgram);
        QVERIFY(host->errors.isEmpty());
    }

    void openFromTheMenu_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("program") << FormatProgramFile({"PROGRAMM", " Uhr Start", "ENDE."}) << true;
        QTest::newRow("hex file") << QByteArray(":00000001FF\n") << false;
    }
    // The page is switched away first to show that loading returns to the RUN page whether or not
    // the file is accepted. An accepted file resets row and counter to 0 and names the file in the
    // title. A refused one leaves the program, counter 2 and title untouched.
    void openFromTheMenu() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, accepted);
        const QString path = writeRaw("geladen.tqx", contents);
        page->askOpenFileName = [&] { return path; };
        page->ListBox1real.ProgramCounter = 2;
        page->PageControl2->setCurrentIndex(0);
        page->MenuLadenClick();
        QCOMPARE(page->PageControl2->currentWidget(), page->TabSheetRUN);
        // A file that is no program is refused as the command line refuses it.
        QCOMPARE(host->errors, accepted ? QStringList() : QStringList{RejectedFileText(path)});
        if (accepted) {
            QCOMPARE(shownLines(), (QStringList{"PROGRAMM", " Uhr Start", "ENDE."}));
            QCOMPARE(page->ListBox1p->currentRow(), 0);
            QCOMPARE(page->ListBox1real.ProgramCounter, 0);
            QCOMPARE(host->title, QStringLiteral("Tessaro - ") + path);
        } else {
            QCOMPARE(page->ListBox1real.lines, kDefaultProgram);
            QCOMPARE(page->ListBox1real.ProgramCounter, 2);
            QCOMPARE(host->title, QStringLiteral(" Tessaro Nexilo"));
        }
    }

    void unreadableFileIsReported() {
        // The file does not exist, so the load fails with one error naming it and the default
        // program stays.
        page->askOpenFileName = [&] { return m_dir.filePath(QStringLiteral("fehlt.tqx")); };
        page->MenuLadenClick();
        QCOMPARE(host->errors.size(), 1);
        QVERIFY(host->errors.first().contains(QStringLiteral("fehlt.tqx")));
        QCOMPARE(page->ListBox1real.lines, kDefaultProgram);
    }

    void droppedFilesLoadOnlyTheFirst() {
        const QString first = saveFile("erste.tqx", {"PROGRAMM", " SignalTon", "ENDE."});
        const QString second = saveFile("zweite.tqx", {"PROGRAMM", " Uhr Stop", "ENDE."});
        // FormDropFiles returns true when a file was loaded. Only the first of several dropped
        // files is used.
        QVERIFY(page->FormDropFiles({first, second}));
        QCOMPARE(shownLines(), (QStringList{"PROGRAMM", " SignalTon", "ENDE."}));
        QCOMPARE(page->ListBox1p->currentRow(), 0);
        QCOMPARE(host->title, QStringLiteral("Tessaro - ") + first);
    }

    void droppedFileThatIsNoProgramChangesNothing() {
        const QString hex = writeRaw("bild.hex", ":00000001FF\n");
        // A dropped file that is no program, or an empty drop, returns false. Unlike the menu and
        // the command line, it shows no error.
        QVERIFY(!page->FormDropFiles({hex}));
        QVERIFY(!page->FormDropFiles({}));
        QCOMPARE(page->ListBox1real.lines, kDefaultProgram);
        QCOMPARE(host->title, QStringLiteral(" Tessaro Nexilo"));
        QVERIFY(host->errors.isEmpty());
    }

    void commandLineFile() {
        // The list is the whole command line: with only the program name there is no file, so the
        // call returns false without an error.
        QVERIFY(!page->LoadCommandLineFile({QStringLiteral("tessaro")}));
        const QString hex = writeRaw("kein.hex", ":00000001FF\n");
        QVERIFY(host->errors.isEmpty());
        // A refused command-line file keeps the default program and current row 1, but does report
        // an error.
        QVERIFY(!page->LoadCommandLineFile({QStringLiteral("tessaro"), hex}));
        QCOMPARE(page->ListBox1real.lines, kDefaultProgram);
        QCOMPARE(page->ListBox1p->currentRow(), 1);
        // A file opened on purpose is refused with the reason, not ignored.
        QCOMPARE(host->errors, QStringList{RejectedFileText(hex)});
        const QString file = saveFile("start.tqx", {"PROGRAMM", " Neues Blatt", "ENDE."});
        QVERIFY(page->LoadCommandLineFile({QStringLiteral("tessaro"), file}));
        QCOMPARE(shownLines(), (QStringList{"PROGRAMM", " Neues Blatt", "ENDE."}));
        QCOMPARE(page->ListBox1p->currentRow(), 0);
        QCOMPARE(host->title, QStringLiteral("Tessaro - ") + file);
    }

    // After four steps, "Neues Blatt" has cleared the output, so the memo is empty and the Bit
    // recorder was toggled exactly once. The fifth step writes "b" upper-cased with a trailing
    // blank, and the next step ends the run.
    void runReachesTheWindowThroughTheHost() {
        page->ListBox1real.lines = {"PROGRAMM",    " Schreibe Bit-Schreiber",
                                    " Schreibe a", " Neues Blatt",
                                    " Schreibe b", "ENDE."};
        page->ListBox1realClick();
        page->run->ButtonRUNClick();
        for (int i = 0; i < 4; ++i)
            page->run->TimerRunTimer();
        QCOMPARE(host->recorderToggles, std::vector<RecorderKind>{RecorderKind::Bit});
        QCOMPARE(page->TabSheetRUN->Memo1p->toPlainText(), QStringLiteral(""));
        page->run->TimerRunTimer();
        QCOMPARE(page->TabSheetRUN->Memo1p->toPlainText(), QStringLiteral("B "));
        page->run->TimerRunTimer();
        QVERIFY(!page->run->IsRunning());
    }

    // Each run writes more lines than the output window shows. (Runs while the window is
    // hidden are tested with the whole window.)
    void outputFollowsUnlessScrolledUp() {
        // Each run writes 30 lines; the memo keeps the lines of earlier runs, so the block count
        // grows by 30 per run.
        page->ListBox1real.lines = {"PROGRAMM", " Wiederhole", " \tSchreibe Zeile Durchläufe",
                                    " Bis Durchläufe > 29", "ENDE."};
        page->ListBox1realClick();
        QPlainTextEdit* memo = page->TabSheetRUN->Memo1p;
        QScrollBar* bar = memo->verticalScrollBar();
        // Drives the timer slot by hand until the run stops, so no event loop or waiting is
        // needed.
        auto runOnce = [&] {
            page->run->ButtonRUNClick();
            while (page->run->IsRunning())
                page->run->TimerRunTimer();
        };
        // Takes the text block at a point two pixels inside the bottom-left corner of the
        // viewport, which is the last line the user can see.
        auto lastVisibleLine = [&] {
            const QTextCursor c =
                memo->cursorForPosition(QPoint(2, memo->viewport()->height() - 2));
            return c.block().text();
        };
        for (int run = 1; run <= 3; ++run) {
            runOnce();
            QCOMPARE(memo->document()->blockCount(), 30 * run);
            QVERIFY(bar->maximum() > 0);
            QCOMPARE(bar->value(), bar->maximum());
            QCOMPARE(lastVisibleLine(), QStringLiteral("ZEILE 30 "));
        }
        // Scrolled up to read: the view stays where the user put it.
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        const int reading = bar->value();
        QVERIFY(reading < bar->maximum());
        runOnce();
        QCOMPARE(bar->value(), reading);
        // Back at the end, it follows again.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        runOnce();
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(lastVisibleLine(), QStringLiteral("ZEILE 30 "));
    }

    // After four steps MarkedLine is 3. The editor then shrinks the program to three lines, so
    // that mark points past the end. The next step must run "ENDE." at counter 2, stop the run and
    // leave only row 2 selected.
    void highlightSurvivesDeletedLines() {
        page->ListBox1real.lines = {"PROGRAMM", " Zahl + 1", " Zahl + 1", " Zahl + 1", "ENDE."};
        page->ListBox1realClick();
        page->run->ButtonRUNClick();
        for (int i = 0; i < 4; ++i)
            page->run->TimerRunTimer();
        QCOMPARE(page->ListBox1real.MarkedLine, 3);
        // The editor deletes lines while the program runs.
        page->ListBox1real.lines = {"PROGRAMM", " Zahl + 1", "ENDE."};
        page->ListBox1real.ProgramCounter = 2;
        page->ListBox1realClick();
        page->run->TimerRunTimer();
        QVERIFY(!page->run->IsRunning());
        QCOMPARE(selectedRows(), QList<int>{2});
    }
};

// The page uses widgets, so a full application object is needed here.
QTEST_MAIN(TstProgramPage)
#include "tst_program_page.moc"
