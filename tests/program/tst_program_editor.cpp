// The editor offscreen, through its real buttons, lists and keys: the pages and lists as
// designed, inserting commands and blocks, value checks, deleting lines, loading a line back,
// F5, the context menu and the main menu.
#include "device_state.h"
#include "editor_clicks.h"
#include "fake_program_page_host.h"
#include "program_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <memory>

using Lines = std::vector<std::string>;

// A test object that drives one ProgramPage through Qt Test. init builds the window, host and page
// once per test function. The helpers find lists by object name and steer ListBox1p, while lines()
// reads the program text the page keeps in ListBox1real.
class TstProgramEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeProgramPageHost> host;
    // The window owns the central widget and so, through Qt parenting, the page. Resetting it
    // destroys the page, which is why page is a plain pointer that is valid only while window
    // lives.
    std::unique_ptr<QMainWindow> window;
    ProgramPage* page = nullptr;

    // Looks a list up by object name among all descendants of the page. qFatal stops the whole run
    // when the name is missing, so a renamed list fails loudly instead of being dereferenced as
    // null.
    QComboBox* list(const char* name) const {
        auto* found = page->findChild<QComboBox*>(QString::fromLatin1(name));
        if (!found) qFatal("no list %s", name);
        return found;
    }
    // Collects every item text in index order, so QCOMPARE against it checks both the order and
    // the content of a list.
    QStringList items(QComboBox* box) const {
        QStringList all;
        for (int i = 0; i < box->count(); ++i)
            all << box->itemText(i);
        return all;
    }
    // Clicks "&OK" on command page b, or on condition page c of a block page.
    void focus(int row) { page->ListBox1p->setCurrentRow(row); }
    // Replaces the stored program outright and then calls ListBox1realClick. Tests call this
    // before they focus or read any row of ListBox1p, for example item(1) in
    // doubleClickLoadsTheLine.
    void setLines(const Lines& lines) {
        page->ListBox1real.lines = lines;
        page->ListBox1realClick();
    }
    // Returns a reference to the live vector, so each call sees the lines as they stand after the
    // latest insert or delete.
    const Lines& lines() const { return page->ListBox1real.lines; }
    // Sets only the edit text. The tests use it just on lists that lists_data marks editable, and
    // pick values on fixed lists with setCurrentIndex instead.
    void setText(const char* name, const QString& text) { list(name)->setEditText(text); }

    QByteArray builtFor; // the test function the page was built for

private slots:
    // A fresh page for every test function; the rows of a data table share it, each row
    // setting up the lines and values it checks.
    void init() {
        // Data-driven functions call init once per row. When the function name matches builtFor
        // and a window exists, the rows keep working on the same page.
        const QByteArray function = QTest::currentTestFunction();
        if (window && function == builtFor) return;
        builtFor = function;
        // The window, and with it the page, goes before the host. The page was built on a
        // reference to *host and must not outlive it.
        window.reset();
        host.reset();
        interfacebox::ResetDeviceLayerState();
        host = std::make_unique<FakeProgramPageHost>();
        window = std::make_unique<QMainWindow>();
        // The host's menu is put into the window's menu bar, so its actions and shortcuts belong
        // to this window; mainMenu and the F5 tests depend on this.
        window->menuBar()->addMenu(&host->menu);
        auto* tabSheet6 = new QWidget;
        window->setCentralWidget(tabSheet6);
        // The page is parented to tabSheet6, which setCentralWidget has handed to the window, so
        // window.reset() frees it.
        page = new ProgramPage(tabSheet6, *host);
        // This order leaves the RUN page current, first entries chosen in every list, and the
        // default program shown, which pagesInOrder, runPageInsertsNothing and
        // menuKeysWorkOnlyWhileTheMenuIsShown expect.
        page->SelectFirstEntries();
        page->ShowDefaultProgram();
        page->ResetProgramCounter();
        // A fixed size gives the geometry checks, such as the 36x32 buttons and the 303 wide
        // ComboBox3, the same window every run.
        window->resize(437, 475);
        window->show();
        window->activateWindow();
        // Key clicks only reach the focused widget of an active window. If activation fails,
        // QVERIFY inside init fails the current test function.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Same teardown order as in init: the window and page go first, then the host they refer to.
    void cleanupTestCase() {
        window.reset();
        host.reset();
    }

    void pagesInOrder() {
        QStringList captions;
        for (int i = 0; i < page->PageControl2->count(); ++i)
            captions << page->PageControl2->tabText(i);
        QCOMPARE(captions, (QStringList{"Ausgang", "Ausgänge", "Zahl", "Warte", "Uhr Start",
                                        "Uhr Stop", "Neues Blatt", "SignalTon", "Schreibe",
                                        "Wiederhole ... Bis", "Wenn ... Dann", "RUN"}));
        // ShowDefaultProgram in init leaves the RUN page in front, not the first command page.
        QCOMPARE(page->PageControl2->currentWidget(), page->TabSheetRUN);
        const QStringList conditions{"Tastendruck", "Zahl",    "A-Eingang", "B-Eingang",
                                     "Eingänge",    "Eingang", "Zeit",      "Durchläufe"};
        // The first condition strip has all eight conditions. The second has the first seven,
        // leaving out Durchläufe, and both start on their first tab.
        for (MultiRowTabWidget* tabs : {page->editor->PageControl3, page->editor->PageControl4}) {
            QStringList shown;
            for (int i = 0; i < tabs->count(); ++i)
                shown << tabs->tabText(i);
            QCOMPARE(shown, tabs == page->editor->PageControl3 ? conditions : conditions.mid(0, 7));
            QCOMPARE(tabs->currentIndex(), 0);
        }
        // Every page and condition page has its "&OK" (the block pages carry theirs on
        // their condition pages).
        QCOMPARE(int(page->editor->okButtons.size()), 9 + 8 + 7);
        for (QPushButton* ok : page->editor->okButtons) {
            QCOMPARE(ok->text(), QStringLiteral("&OK"));
            QCOMPARE(ok->size(), QSize(36, 32));
        }
        QCOMPARE(list("ComboBox3")->width(), 303);
    }

    void lists_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        const QStringList pins{"0", "1", "2", "3", "4", "5", "6", "7"};
        const QStringList readings{"Zufallswert", "A-Eingang", "B-Eingang", "Eingänge"};
        const QStringList inputs{"Zufallswert", "A-Eingang", "B-Eingang",
                                 "C-Eingang",   "D-Eingang", "Eingänge"};
        const QStringList compare{"=", "<", ">"};
        const QStringList zahl{"=", "<", ">", "&", "|", "~"};
        const QStringList time{"=", ">", "<"};
        const QStringList passes{"1", "2", "3", "4", "5", "6", "10"};
        // Names go through fromLatin1 because object names are plain ASCII. The expected text goes
        // through fromUtf8 so any umlaut in a literal survives.
        auto row = [](const char* name, int tag, bool editable, const QStringList& items,
                      const char* text) {
            QTest::newRow(name) << QString::fromLatin1(name) << tag << editable << items
                                << QString::fromUtf8(text);
        };
        // The eight pins plus Zufallswert make nine items; the "0" entry is shown first.
        row("CC0001", 1, false, pins + QStringList{"Zufallswert"}, "0");
        row("CC0002", 2, false, {"O", "I", "T", "A", "P", "Zahl"}, "O");
        row("CC0101", 1, true,
            {"OIOI", "Zahl", "Zufallswert", "Eingänge", "A-Eingang", "B-Eingang"}, "OIOI");
        row("CC0301", 1, false, {"=", "+", "-", "/", "*", "&", "|", "~", "!", ">", "<"}, "=");
        // Editable lists may show text that is not among their items, as here "1". ComboBox5 with
        // "255" and ComboBox28 with "2" work the same way.
        row("ComboBox2p", 2, true, readings, "1");
        row("ComboBox1p", 1, true, {"1.0", "1.5", "2.0", "2.5", "3.0"}, "2.0");
        row("ComboBox3", 1, true, {"Zahl", "Zufallswert", "Eingänge", "A-Eingang", "B-Eingang"},
            "Zahl");
        row("cf0101", 1, false, zahl, "=");
        row("ComboBox5", 2, true, readings, "255");
        row("CF0201", 1, false, compare, "=");
        row("ComboBox7", 2, true, inputs, "255");
        row("CF0301", 1, false, compare, "=");
        row("ComboBox9", 2, true, inputs, "255");
        row("CF0601", 1, false, compare, "=");
        row("ComboBox15", 2, true, inputs, "255");
        row("CF0701", 1, false, pins, "0");
        row("CF0702", 2, false, {"O", "I"}, "O");
        row("CF1001", 1, false, time, "=");
        row("CF1002", 2, true, {"3", "4", "5"}, "3");
        row("CF1101", 1, false, time, "=");
        row("ComboBox25", 2, true, passes, "10");
        row("CF01", 1, false, zahl, "=");
        row("ComboBox6", 2, true, readings, "128");
        row("CF02", 1, false, compare, "=");
        row("ComboBox10", 2, true, inputs, "255");
        row("CF03", 1, false, compare, "=");
        row("ComboBox14", 2, true, inputs, "128");
        row("CF06", 1, false, compare, "=");
        row("ComboBox21", 2, true, inputs, "255");
        row("CF07", 1, false, pins, "0");
        row("CF11", 2, false, {"O", "I"}, "O");
        row("CF10", 1, false, time, "=");
        row("ComboBox28", 2, true, {"3", "4", "5"}, "2");
    }
    void lists() {
        QFETCH(QString, name);
        QFETCH(int, tag);
        QFETCH(bool, editable);
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        // Each row checks one list: its tag property, whether it is editable, its full item list
        // in order, and the text shown after init.
        QComboBox* box = list(name.toLatin1().constData());
        QCOMPARE(box->property("tag").toInt(), tag);
        QCOMPARE(box->isEditable(), editable);
        QCOMPARE(this->items(box), items);
        QCOMPARE(box->currentText(), text);
        // The tag must lead back to this very box from its parent widget, so no other list under
        // that parent answers to the same tag.
        QCOMPARE(EditorPages::TaggedList(box->parentWidget(), tag), box);
    }

    void helpTexts_data() {
        // b is the index of a command page in PageControl2, from 0 (Ausgang) to 8 (Schreibe).
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("help");
        QTest::newRow("Ausgang") << 0
                                 << "Schalten eines Digitalausgangs (Pin), z. B.:\nAusgang 0 = "
                                    "O\nAusgang Zufallswert = T";
        QTest::newRow("Ausgänge") << 1
                                  << "Schalten aller 8 Digitalausgänge (Pins). Beispiele:\n"
                                     "Ausgänge = OIOI \nAusgänge = 15\nAusgänge = Zahl";
        QTest::newRow("Zahl") << 2
                              << "Numerische Berechnung. Beispiele:\nZahl = 255\nZahl + "
                                 "5\nZahl / 2";
        QTest::newRow("Warte") << 3
                               << "Programmverzögerung. Beispiele:\nWarte 5 Sekunden\nWarte "
                                  "2,5 Sekunden";
        QTest::newRow("Uhr Start") << 4
                                   << "Startet die Zeitaufnahme (Interner Zeitgeber).\nAbfrage "
                                      "mit Wenn Zeit ...\nAusgabe mit Schreibe Zeit";
        QTest::newRow("Uhr Stop") << 5
                                  << "Stoppt Zeitaufnahme\nAbfrage mit Wenn Zeit "
                                     "...\nAusgabe mit Schreibe Zeit";
        QTest::newRow("Neues Blatt") << 6 << "Löscht das Ausgabefenster";
        QTest::newRow("SignalTon") << 7 << "Wiedergabe eines Standard-Signals (Beep)";
        QTest::newRow("Schreibe") << 8
                                  << "Schreibt in das Ausgabefenster, z. B.:\nSchreibe "
                                     "Zeit\nSchreibe A-Eingang\nSchreibe Es geht mir sehr gut!";
    }
    void helpTexts() {
        QFETCH(int, b);
        QFETCH(QString, help);
        QStringList texts;
        // Gathers the text of every label on page b. The help must equal one label exactly, and on
        // failure the message lists all labels joined by '|'.
        for (QLabel* l : page->PageControl2->widget(b)->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY2(texts.contains(help), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // The default program has its Schreibe line at row 1. With row 1 focused, SignalTon from page
    // 7 goes in above it, and the focus follows the old line down to row 2.
    void signalTonAboveLineOne() {
        focus(1);
        ClickOk(page, 7);
        QCOMPARE(lines(), (Lines{"PROGRAMM", " SignalTon",
                                 " Schreibe Hallo Welt, Analog A = A-Eingang", "ENDE."}));
        QCOMPARE(page->ListBox1p->currentRow(), 2);
        QCOMPARE(page->ListBox1p->count(), 4);
    }

    // Even with the PROGRAMM line (row 0) focused, Uhr Start lands at row 1, below it.
    void neverAbovePrograMM() {
        focus(0);
        ClickOk(page, 4);
        QCOMPARE(lines().at(1), std::string(" Uhr Start"));
        QCOMPARE(lines().at(0), std::string("PROGRAMM"));
    }

    // MenuClearClick leaves the two-line program. The loop block adds two lines at row 1 and
    // focuses its Bis line at row 2, so the next command goes inside the block. It is stored with
    // a leading tab and shown with that tab turned into spaces.
    void loopThenCommandInside() {
        page->MenuClearClick();
        focus(1);
        ClickOk(page, EditorPages::kLoopPage, 0);
        QCOMPARE(lines(), (Lines{"PROGRAMM", " Wiederhole", " Bis Tastendruck", "ENDE."}));
        QCOMPARE(page->ListBox1p->currentRow(), 2);
        ClickOk(page, 0);
        QCOMPARE(lines(), (Lines{"PROGRAMM", " Wiederhole", " \tAusgang 0 = O", " Bis Tastendruck",
                                 "ENDE."}));
        QCOMPARE(page->ListBox1p->item(2)->text(), QStringLiteral("     Ausgang 0 = O"));
        QCOMPARE(page->ListBox1p->currentRow(), 3);
    }

    // Index 1 of CF01 is "<", and condition page 1 of the branch block is Zahl. The branch adds
    // three lines and focuses the Sonst line at row 2.
    void branchFocusesSonst() {
        page->MenuClearClick();
        list("CF01")->setCurrentIndex(1);
        setText("ComboBox6", QStringLiteral("128"));
        ClickOk(page, EditorPages::kBranchPage, 1);
        QCOMPARE(lines(),
                 (Lines{"PROGRAMM", " Wenn Zahl < 128 Dann", " Sonst", " EndeWenn", "ENDE."}));
        QCOMPARE(page->ListBox1p->currentRow(), 2);
    }

    void conditionTexts_data() {
        // b 9 is the loop block and b 10 the branch block. c is the condition page, using the list
        // defaults, so the branch Zeit line reads 2 from ComboBox28 and the loop Zeit line reads 3
        // from CF1002.
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<QString>("bis");
        QTest::newRow("loop Zahl") << 9 << 1 << " Bis Zahl = 255";
        QTest::newRow("loop A-Eingang") << 9 << 2 << " Bis A-Eingang = 255";
        QTest::newRow("loop B-Eingang") << 9 << 3 << " Bis B-Eingang = 255";
        QTest::newRow("loop Eingänge") << 9 << 4 << " Bis Eingänge = 255";
        QTest::newRow("loop Eingang") << 9 << 5 << " Bis Eingang 0 = O";
        QTest::newRow("loop Zeit") << 9 << 6 << " Bis Zeit = 3 Sekunden";
        QTest::newRow("loop Durchläufe") << 9 << 7 << " Bis Durchläufe = 10";
        QTest::newRow("branch Tastendruck") << 10 << 0 << " Wenn Tastendruck Dann";
        QTest::newRow("branch B-Eingang") << 10 << 3 << " Wenn B-Eingang = 128 Dann";
        QTest::newRow("branch Zeit") << 10 << 6 << " Wenn Zeit = 2 Sekunden Dann";
    }
    void conditionTexts() {
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(QString, bis);
        page->MenuClearClick();
        ClickOk(page, b, c);
        // A loop puts its Bis line after Wiederhole, at row 2; a branch puts its Wenn line at row
        // 1.
        QCOMPARE(QString::fromStdString(lines().at(b == 9 ? 2 : 1)), bis);
    }

    void valueChecks_data() {
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("inserted"); // empty: nothing inserted
        // Rows with an empty inserted column expect the value to be rejected. Here "2,5" and "300"
        // are refused for Zahl, while "zufallswert", "OIXT" and an empty value go in as typed.
        QTest::newRow("Zahl 2,5") << 2 << "ComboBox2p"
                                  << "2,5"
                                  << "";
        QTest::newRow("Zahl 300") << 2 << "ComboBox2p"
                                  << "300"
                                  << "";
        QTest::newRow("Zahl zufallswert") << 2 << "ComboBox2p"
                                          << "zufallswert"
                                          << " Zahl = zufallswert";
        QTest::newRow("Zahl OIXT") << 2 << "ComboBox2p"
                                   << "OIXT"
                                   << " Zahl = OIXT";
        QTest::newRow("Zahl empty") << 2 << "ComboBox2p"
                                    << ""
                                    << " Zahl = ";
        QTest::newRow("Ausgänge text") << 1 << "CC0101"
                                       << "Hallo"
                                       << "";
        QTest::newRow("Ausgänge 15") << 1 << "CC0101"
                                     << "15"
                                     << " Ausgänge = 15";
        // For Warte the comma is accepted and written as a point, so "2,5" becomes " Warte 2.5
        // Sekunden". The next row shows that words are not rejected there.
        QTest::newRow("Warte 2,5") << 3 << "ComboBox1p"
                                   << "2,5"
                                   << " Warte 2.5 Sekunden";
        QTest::newRow("Warte unchecked") << 3 << "ComboBox1p"
                                         << "bald"
                                         << " Warte bald Sekunden";
        QTest::newRow("Schreibe unchecked") << 8 << "ComboBox3"
                                            << "Es geht mir sehr gut!"
                                            << " Schreibe Es geht mir sehr gut!";
    }
    void valueChecks() {
        QFETCH(int, b);
        QFETCH(QString, listName);
        QFETCH(QString, value);
        QFETCH(QString, inserted);
        page->MenuClearClick();
        setText(listName.toLatin1().constData(), value);
        ClickOk(page, b);
        // A rejected value leaves the two-line program untouched, with the focus still on row 1.
        if (inserted.isEmpty()) {
            QCOMPARE(lines(), (Lines{"PROGRAMM", "ENDE."}));
            QCOMPARE(page->ListBox1p->currentRow(), 1);
        } else {
            QCOMPARE(QString::fromStdString(lines().at(1)), inserted);
        }
    }

    // A rejected value on a condition page stops the whole block: neither the Wiederhole nor the
    // Bis line is inserted.
    void blockConditionValueCheck() {
        page->MenuClearClick();
        setText("ComboBox7", QStringLiteral("2,5"));
        ClickOk(page, EditorPages::kLoopPage, 2);
        QCOMPARE(lines(), (Lines{"PROGRAMM", "ENDE."}));
    }

    // On the Schreibe page, Return in the edit line of ComboBox3 inserts its default text like OK.
    // The focus then sits on ENDE at row 2, so Enter on CC0001 inserts there, and Tab inserts
    // nothing.
    void enterInAListActsAsOk() {
        page->MenuClearClick();
        page->PageControl2->setCurrentIndex(8);
        QTest::keyClick(list("ComboBox3")->lineEdit(), Qt::Key_Return);
        QCOMPARE(lines().at(1), std::string(" Schreibe Zahl"));
        QCOMPARE(list("ComboBox3")->count(), 5); // the typed text is not added to the list
        page->PageControl2->setCurrentIndex(0);
        QTest::keyClick(list("CC0001"), Qt::Key_Enter);
        QCOMPARE(lines().at(2), std::string(" Ausgang 0 = O"));
        QTest::keyClick(list("CC0001"), Qt::Key_Tab);
        QCOMPARE(lines().size(), std::size_t{4});
    }

    // With the RUN page current, the OK handler adds no line, so the program stays
    // kDefaultProgram.
    void runPageInsertsNothing() {
        page->PageControl2->setCurrentWidget(page->TabSheetRUN);
        page->Button1pClick();
        QCOMPARE(lines(), kDefaultProgram);
    }

    void deleteKey() {
        setLines({"PROGRAMM", " a", " b", " c", " d", "ENDE."});
        // Delete on the last line and on the first line does nothing.
        focus(5);
        QTest::keyClick(page->ListBox1p, Qt::Key_Delete);
        focus(0);
        QTest::keyClick(page->ListBox1p, Qt::Key_Delete);
        QCOMPARE(lines().size(), std::size_t{6});
        // The focused line and the selected run after it go; a selected line above stays.
        page->ListBox1p->item(1)->setSelected(true);
        // The Select flag makes row 2 current while keeping row 1 selected. Deleting then removes
        // " b" and " c" and keeps " a" selected, with row 2 now showing " d".
        page->ListBox1p->setCurrentRow(2, QItemSelectionModel::Select);
        page->ListBox1p->item(3)->setSelected(true);
        QTest::keyClick(page->ListBox1p, Qt::Key_Delete);
        QCOMPARE(lines(), (Lines{"PROGRAMM", " a", " d", "ENDE."}));
        QCOMPARE(page->ListBox1p->count(), 4);
        QCOMPARE(page->ListBox1p->item(2)->text(), QStringLiteral(" d"));
        QCOMPARE(page->ListBox1p->currentRow(), 2);
        QVERIFY(page->ListBox1p->item(1)->isSelected());
    }

    // Even with every line selected, deletion keeps the PROGRAMM and ENDE. lines.
    void twoLineProgramKeepsItsLines() {
        page->MenuClearClick();
        page->ListBox1p->selectAll();
        focus(1);
        page->DeleteProgramLines();
        QCOMPARE(lines(), (Lines{"PROGRAMM", "ENDE."}));
    }

    void deleteThroughTheContextMenu() {
        setLines({"PROGRAMM", " a", "ENDE."});
        focus(1);
        // Index 0 of the context menu is a separator, so index 1 is the delete entry.
        QAction* remove = page->PopupMenu1->actions().at(1);
        QCOMPARE(remove->text(), QStringLiteral("Zeile löschen"));
        remove->trigger();
        QCOMPARE(lines(), (Lines{"PROGRAMM", "ENDE."}));
    }

    void doubleClickLoadsTheLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("first"); // list name: shown text
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("secondText");
        QTest::newRow("Ausgang 3 = I") << " Ausgang 3 = I" << 0 << "CC0001"
                                       << "3"
                                       << "CC0002"
                                       << "I";
        // A leading tab, as a line inside a block carries, still loads into the Ausgang lists.
        QTest::newRow("Ausgang Zufallswert = Zahl")
            << " \tAusgang Zufallswert = Zahl" << 0 << "CC0001"
            << "Zufallswert"
            << "CC0002"
            << "Zahl";
        QTest::newRow("Zahl + 5") << " Zahl + 5" << 2 << "CC0301"
                                  << "+"
                                  << "ComboBox2p"
                                  << "5";
        QTest::newRow("Ausgänge = 15") << " Ausgänge = 15" << 1 << "CC0101"
                                       << "15"
                                       << ""
                                       << "";
        // The list shows the line's last word in capitals, not the number, and the Schreibe row
        // below works the same way.
        QTest::newRow("Warte shows its last word") << " Warte 2.0 Sekunden" << 3 << "ComboBox1p"
                                                   << "SEKUNDEN"
                                                   << ""
                                                   << "";
        QTest::newRow("Schreibe shows its last word") << " Schreibe Es geht gut" << 8 << "ComboBox3"
                                                      << "GUT"
                                                      << ""
                                                      << "";
        // Pin 9 is not among CC0001's items, so that list shows no text, while CC0002 still takes
        // "T".
        QTest::newRow("unknown pin selects nothing") << " Ausgang 9 = T" << 0 << "CC0001"
                                                     << ""
                                                     << "CC0002"
                                                     << "T";
    }
    void doubleClickLoadsTheLine() {
        QFETCH(QString, line);
        QFETCH(int, b);
        QFETCH(QString, first);
        QFETCH(QString, firstText);
        QFETCH(QString, second);
        QFETCH(QString, secondText);
        setLines({"PROGRAMM", line.toStdString(), "ENDE."});
        focus(1);
        // The double click lands on the centre of row 1 in the viewport, where QListWidget
        // receives mouse events. It must open page b and fill the named lists; the second list is
        // checked only when the row names one.
        const QRect at = page->ListBox1p->visualItemRect(page->ListBox1p->item(1));
        QTest::mouseDClick(page->ListBox1p->viewport(), Qt::LeftButton, {}, at.center());
        QCOMPARE(page->PageControl2->currentIndex(), b);
        QCOMPARE(list(first.toLatin1().constData())->currentText(), firstText);
        if (!second.isEmpty())
            QCOMPARE(list(second.toLatin1().constData())->currentText(), secondText);
    }

    // A block line such as Wiederhole has no command page, so loading it leaves the RUN page in
    // front.
    void doubleClickOnABlockLineChangesNothing() {
        setLines({"PROGRAMM", " Wiederhole", "ENDE."});
        focus(1);
        page->LoadLineIntoEditor();
        QCOMPARE(page->PageControl2->currentWidget(), page->TabSheetRUN);
    }

    // With the menu hidden, F5 while the list has focus starts the run and a second F5 stops it.
    void f5InTheListStartsAndStops() {
        page->ListBox1p->setFocus();
        QTest::keyClick(page->ListBox1p, Qt::Key_F5);
        QVERIFY(page->run->IsRunning());
        QTest::keyClick(page->ListBox1p, Qt::Key_F5);
        QVERIFY(!page->run->IsRunning());
    }

    void f5WithTheMenuShownTogglesOnce() {
        QTest::mouseClick(page->TabSheetRUN->CheckBoxMenu, Qt::LeftButton);
        QVERIFY(host->menu.menuAction()->isVisible());
        // The menu's F5 works anywhere in the window ...
        QTest::keyClick(page->TabSheetRUN->Memo1p, Qt::Key_F5);
        QVERIFY(page->run->IsRunning());
        QTest::keyClick(page->TabSheetRUN->Memo1p, Qt::Key_F5);
        QVERIFY(!page->run->IsRunning());
        // ... and in the list it must not also act on the key's release.
        page->ListBox1p->setFocus();
        QTest::keyClick(page->ListBox1p, Qt::Key_F5);
        QVERIFY(page->run->IsRunning());
        QTest::keyClick(page->ListBox1p, Qt::Key_F5);
        QVERIFY(!page->run->IsRunning());
    }

    // Separators are recorded as "-", so key indices 0, 2, 3, 5 and 7 line up with the five
    // entries that have shortcuts. The last entry, Erweitert, and the whole menu start hidden.
    void mainMenu() {
        QStringList texts;
        QList<QKeySequence> keys;
        for (QAction* a : host->menu.actions()) {
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            keys << a->shortcut();
        }
        QCOMPARE(texts, (QStringList{"&Zeile löschen", "-", "Ö&ffnen...", "&Speichern...", "-",
                                     "Alles löschen   ", "-", "START/STOP", "Erweitert"}));
        QCOMPARE(keys.at(0), QKeySequence(QStringLiteral("Ctrl+X")));
        QCOMPARE(keys.at(2), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(keys.at(3), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(keys.at(5), QKeySequence(QStringLiteral("Ctrl+N")));
        QCOMPARE(keys.at(7), QKeySequence(QStringLiteral("F5")));
        QVERIFY(!host->menu.actions().last()->isVisible());
        QVERIFY(!host->menu.menuAction()->isVisible());
    }

    // While the menu is hidden, its Ctrl+N shortcut does nothing. After the checkbox shows the
    // menu, Ctrl+N clears the program and the host receives a new title.
    void menuKeysWorkOnlyWhileTheMenuIsShown() {
        page->ListBox1p->setFocus();
        QTest::keyClick(page->ListBox1p, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(lines(), kDefaultProgram);
        page->ApplyMenuRule(true);
        QTest::mouseClick(page->TabSheetRUN->CheckBoxMenu, Qt::LeftButton);
        page->ListBox1p->setFocus();
        QTest::keyClick(page->ListBox1p, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(lines(), (Lines{"PROGRAMM", "ENDE."}));
        QCOMPARE(host->title, QStringLiteral("Tessaro - OhneName"));
    }

    void erweitertKey() {
        // Ctrl+Shift+X is counted by the host both from the window and from the focused list, one
        // toggle per press.
        QTest::keyClick(window.get(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(host->extendedToggles, 1);
        QTest::keyClick(page->ListBox1p, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(host->extendedToggles, 2);
    }

    // Separators are shown as "-". The last action, START/STOP, brings the RUN page to the front
    // and starts the run, and triggering it again stops it.
    void contextMenu() {
        QStringList texts;
        for (QAction* a : page->PopupMenu1->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, (QStringList{"-", "Zeile löschen", "-", "Öffnen...", "Speichern...", "-",
                                     "Alles löschen", "-", "START/STOP"}));
        page->PageControl2->setCurrentIndex(0);
        page->PopupMenu1->actions().last()->trigger();
        QCOMPARE(page->PageControl2->currentWidget(), page->TabSheetRUN);
        QVERIFY(page->run->IsRunning());
        page->PopupMenu1->actions().last()->trigger();
        QVERIFY(!page->run->IsRunning());
    }

    void editingDuringARunTakesEffect() {
        // The loop ends only on a key press, so the timer ticks keep running it without changing
        // Zahl. Zahl + 1 is then inserted inside the loop at row 2, stored with a tab, and six
        // more ticks must raise Zahl to at least 2.
        setLines({"PROGRAMM", " Wiederhole", " Bis Tastendruck", "ENDE."});
        page->run->ButtonRUNClick();
        for (int i = 0; i < 5; ++i)
            page->run->TimerRunTimer();
        QCOMPARE(page->run->interpreter.evaluator.Zahl, 0);
        focus(2);
        list("CC0301")->setCurrentIndex(1); // "+"
        setText("ComboBox2p", QStringLiteral("1"));
        ClickOk(page, 2);
        QCOMPARE(lines().at(2), std::string(" \tZahl + 1"));
        for (int i = 0; i < 6; ++i)
            page->run->TimerRunTimer();
        QVERIFY(page->run->interpreter.evaluator.Zahl >= 2);
        // Stops the run with the same button that started it.
        page->run->ButtonRUNClick();
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test. The moc include is
// needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TstProgramEditor)
#include "tst_program_editor.moc"
