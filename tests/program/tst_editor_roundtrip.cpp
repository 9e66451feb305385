// A program built only through the editor's pages is saved, loads back identically, and
// runs with "tessaro --run".
#include "device_state.h"
#include "editor_clicks.h"
#include "fake_program_page_host.h"
#include "program_file.h"
#include "program_page.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Lines = std::vector<std::string>;

// init rebuilds the ProgramPage before each test function, so every test starts from a fresh page.
class TstEditorRoundTrip : public QObject {
    Q_OBJECT

    FakeProgramPageHost host;
    std::unique_ptr<QWidget> tabSheet6;
    ProgramPage* page = nullptr;

    // findChild gives null when no child has that name, so each name used here must match a widget
    // of the page exactly.
    QComboBox* list(const char* name) const {
        return page->findChild<QComboBox*>(QString::fromLatin1(name));
    }
    // Makes the last row current, so the next insert lands just above the closing line, at the top
    // level.
    void focusLast() { page->ListBox1p->setCurrentRow(page->ListBox1p->count() - 1); }
    void focusText(const QString& text) {
        const auto found = page->ListBox1p->findItems(text, Qt::MatchExactly);
        QVERIFY(found.size() == 1);
        page->ListBox1p->setCurrentItem(found.first());
    }
    // Types the text into ComboBox3 and presses OK button 8, which adds a Schreibe line above the
    // focused row, as the expected listing shows.
    void schreibe(const char* text) {
        list("ComboBox3")->setEditText(QString::fromUtf8(text));
        ClickOk(page, 8);
    }

private slots:
    // Resets the device layer so nothing from an earlier test carries over, then builds the page
    // under a new parent and shows it.
    void init() {
        interfacebox::ResetDeviceLayerState();
        tabSheet6 = std::make_unique<QWidget>();
        page = new ProgramPage(tabSheet6.get(), host);
        page->SelectFirstEntries();
        page->ShowDefaultProgram();
        tabSheet6->show();
    }

    void builtSavedLoadedAndRun() {
        page->MenuClearClick();
        // These steps give the loop ending in Bis Durchläufe > 2; the block insert leaves the
        // focus on its Bis line, so the next two lines go into the loop body.
        list("CF1101")->setCurrentIndex(1); // ">"
        list("ComboBox25")->setEditText(QStringLiteral("2"));
        ClickOk(page, EditorPages::kLoopPage, 7);
        schreibe("Durchläufe");
        list("CC0301")->setCurrentIndex(1); // "+"
        list("ComboBox2p")->setEditText(QStringLiteral("5"));
        ClickOk(page, 2);
        // Focusing the last row leaves the loop; after the branch insert the focus sits on Sonst,
        // so gleich goes into the Wenn part.
        focusLast();
        list("ComboBox6")->setEditText(QStringLiteral("15"));
        ClickOk(page, EditorPages::kBranchPage, 1);
        schreibe("gleich");
        // With the focus on EndeWenn, ungleich goes into the Sonst part.
        focusText(QStringLiteral(" EndeWenn"));
        schreibe("ungleich");
        focusLast();
        list("CC0101")->setEditText(QStringLiteral("Zahl"));
        ClickOk(page, 1);
        // Typed with a comma, the wait is stored with a point, as 0.1.
        list("ComboBox1p")->setEditText(QStringLiteral("0,1"));
        ClickOk(page, 3);
        schreibe("Zahl");
        const Lines built{"PROGRAMM",
                          " Wiederhole",
                          " \tSchreibe Durchläufe",
                          " \tZahl + 5",
                          " Bis Durchläufe > 2",
                          " Wenn Zahl = 15 Dann",
                          " \tSchreibe gleich",
                          " Sonst",
                          " \tSchreibe ungleich",
                          " EndeWenn",
                          " Ausgänge = Zahl",
                          " Warte 0.1 Sekunden",
                          " Schreibe Zahl",
                          "ENDE."};
        QCOMPARE(page->ListBox1real.lines, built);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("editor.tqx"));
        page->askSaveFileName = [&] { return path; };
        page->MenuSpeichernClick();
        QVERIFY(host.errors.isEmpty());
        page->MenuClearClick();
        page->askOpenFileName = [&] { return path; };
        page->MenuLadenClick();
        QCOMPARE(page->ListBox1real.lines, built);
        // The visible row shows the stored blank and tab as five blanks.
        QCOMPARE(page->ListBox1p->item(2)->text(), QStringLiteral("     Schreibe Durchläufe"));

        QProcess run;
        run.setWorkingDirectory(dir.path());
        run.start(qEnvironmentVariable("TESSARO_EXECUTABLE", QStringLiteral(TESSARO_EXECUTABLE)),
                  {QStringLiteral("--run"), path, QStringLiteral("--delay"), QStringLiteral("0")});
        QVERIFY(run.waitForStarted());
        if (!run.waitForFinished(15000)) {
            run.kill();
            run.waitForFinished();
            QFAIL("tessaro --run did not end: is the --run entry wired into the command line?");
        }
        // Trace: the loop prints the pass counts 1, 2 and 3 while Zahl grows by 5 to 15, then
        // Durchläufe > 2 holds; Zahl = 15 prints gleich in upper case, and Schreibe Zahl prints
        // 15, each followed by a blank and a newline.
        QCOMPARE(run.readAllStandardOutput(), QByteArray("1 \n2 \n3 \nGLEICH \n15 \n"));
        QCOMPARE(run.exitCode(), 0);
    }
};

QTEST_MAIN(TstEditorRoundTrip)
#include "tst_editor_roundtrip.moc"
