// The window's staged start: it opens with only the overview built, and everything that was
// moved out of the way is complete before anything uses it: a page opened at once after the
// start, a program file named on the command line, a connect asked for with --connect, a
// range switch or a program's recorder command that reaches a page not yet built, and work
// queued for after the first paint.
#include "command_line.h"
#include "fake_overview_host.h"
#include "fake_serial_box.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "program_text.h"
#include "recorder_tables.h"

#include <QMenuBar>
#include <QTest>

using namespace interfacebox;
using fakes::FakeSerialBox;

class TstWindowStartup : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void plainStartBuildsOnlyTheOverview();
    void workAfterTheFirstPaintRunsInOrder();
    void pageOpenedAtOnceIsComplete_data();
    void pageOpenedAtOnceIsComplete();
    void fileNamedAtStartIsLoadedAndShown();
    void connectOptionConnectsOnceTheWindowIsPainted();
    void rangeSwitchReachesRecorderPagesBuiltLater_data();
    void rangeSwitchReachesRecorderPagesBuiltLater();
    void programRecorderCommandBuildsItsRecorder();

private:
    // Constructs and shows the window as main() does, without letting the event loop run.
    void start(const QStringList& arguments = {QStringLiteral("tessaro")});
    std::unique_ptr<TForm1> form;
};

void TstWindowStartup::start(const QStringList& arguments) {
    form = std::make_unique<TForm1>(arguments);
    form->show();
}

void TstWindowStartup::cleanup() {
    form.reset();
    CloseSerialPort();
}

void TstWindowStartup::plainStartBuildsOnlyTheOverview() {
    start();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(form->firstPaintDone());
    QCOMPARE(form->PageControl1->currentIndex(), 1);
    QVERIFY(form->overview->Anal1 && form->overview->Anal1->isVisible());
    QVERIFY(form->overview->Timer2->isActive());
    // The other pages wait for their first use; wiring something to them at start (instead
    // of through whenBuilt) would build them and cost every start their time and memory.
    QVERIFY(!form->ytPage.isBuilt());
    QVERIFY(!form->xyPage.isBuilt());
    QVERIFY(!form->bitPage.isBuilt());
    QVERIFY(!form->programPage.isBuilt());
    QVERIFY(!form->Button3);
    // Its menu bar too: making one loads every image format plugin.
    QVERIFY(!form->findChild<QMenuBar*>());
}

void TstWindowStartup::workAfterTheFirstPaintRunsInOrder() {
    start();
    QStringList ran;
    form->afterFirstPaint([&] {
        QVERIFY(form->firstPaintDone());
        ran << QStringLiteral("first");
    });
    form->afterFirstPaint([&] { ran << QStringLiteral("second"); });
    QVERIFY(ran.isEmpty());
    QTRY_COMPARE(ran, (QStringList{"first", "second"}));
    // Once the window has painted, work still comes from the event loop, never from inside
    // the caller.
    form->afterFirstPaint([&] { ran << QStringLiteral("later"); });
    QCOMPARE(ran.size(), 2);
    QTRY_COMPARE(ran.size(), 3);
}

void TstWindowStartup::pageOpenedAtOnceIsComplete_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("start page") << 0;
    QTest::newRow("Y-t recorder") << 2;
    QTest::newRow("XY recorder") << 3;
    QTest::newRow("bit recorder") << 4;
    QTest::newRow("program") << 5;
}

void TstWindowStartup::pageOpenedAtOnceIsComplete() {
    QFETCH(int, page);
    start();
    // Chosen before the window has painted once, as a quick click or Alt+key would.
    form->PageControl1->setCurrentIndex(page);
    QVERIFY(!form->firstPaintDone());
    switch (page) {
    case 0:
        QVERIFY(form->Button3->isVisible());
        QVERIFY(form->LabelVersion->text().startsWith(
            QStringLiteral("Version 1.8 (beta) - Multiplattform - ")));
        QVERIFY(form->dmemo->isHidden());
        break;
    case 2: {
        YtPage* yt = form->ytPage.ifBuilt();
        QVERIFY(yt && yt->ytDiagram && yt->ytDiagram->isVisible());
        QCOMPARE(yt->ytDiagram->Ymax(), 5.0);
        QCOMPARE(yt->ytDiagram->Xmax(), 10.0);
        QCOMPARE(yt->Timeyt->currentIndex(), kDefaultDuration);
        QVERIFY(!yt->YTtimer->isActive());
        break;
    }
    case 3: {
        XyPage* xy = form->xyPage.ifBuilt();
        QVERIFY(xy && xy->xyDiagram && xy->xyDiagram->isVisible());
        QCOMPARE(xy->xyDiagram->Xdiv(), 0.0);
        // The page-change rule found the page: its timer moves the cursor marker.
        QVERIFY(xy->xytimer->isActive());
        break;
    }
    case 4: {
        BitPage* bits = form->bitPage.ifBuilt();
        QVERIFY(bits && bits->ddDiagram && bits->ddDiagram->isVisible());
        QVERIFY(!bits->DDTimer->isActive());
        break;
    }
    case 5: {
        ProgramPage* program = form->programPage.ifBuilt();
        QVERIFY(program && program->ListBox1p->isVisible());
        QCOMPARE(program->ListBox1real.lines, kDefaultProgram);
        QCOMPARE(program->ListBox1p->currentRow(), 1);
        QCOMPARE(program->ListBox1real.ProgramCounter, 0);
        QCOMPARE(program->findChild<QComboBox*>(QStringLiteral("CF1002"))->currentText(),
                 QStringLiteral("3"));
        QCOMPARE(program->PageControl2->currentWidget(), program->TabSheetRUN);
        // The menu bar, made with this page, holds its menu (shown when the page asks).
        QVERIFY(form->menuBar()->actions().contains(form->MenuItem2->menuAction()));
        break;
    }
    }
    QVERIFY(!form->overview->Timer2->isActive());
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(form->firstPaintDone());
    QCOMPARE(form->PageControl1->currentIndex(), page);
}

void TstWindowStartup::fileNamedAtStartIsLoadedAndShown() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zwei.tqx"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("[DoIt]\nDatei=\nDatum=\nKlasse=\nInfo=\nDelay=0\nVersion=1.10\nAutor=\nLine=10\n"
              "PROGRAMM\n SignalTon\n Warte 1 Sekunden\nENDE.\n");
    out.close();
    start({QStringLiteral("tessaro"), file});
    QCOMPARE(form->PageControl1->currentIndex(), 5);
    ProgramPage* program = form->programPage.ifBuilt();
    QVERIFY(program && program->ListBox1p->isVisible());
    QCOMPARE(program->ListBox1real.lines,
             (std::vector<std::string>{"PROGRAMM", " SignalTon", " Warte 1 Sekunden", "ENDE."}));
    QCOMPARE(program->ListBox1p->currentRow(), 0);
    QCOMPARE(form->windowTitle(), QStringLiteral("Tessaro - ") + file);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(form->firstPaintDone());
    QVERIFY(!form->overview->Timer2->isActive());
}

void TstWindowStartup::connectOptionConnectsOnceTheWindowIsPainted() {
    FakeSerialBox box;
    box.setReply(BOX_CMD_DIN, 0x0F);
    box.setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
    const QString port = QString::fromStdString(box.portName());
    const WindowOptions options = ParseWindowOptions(
        {QStringLiteral("tessaro"), QStringLiteral("--port"), port, QStringLiteral("--connect")});
    start(options.arguments);
    ApplyWindowOptions(*form, options);
    // The connect's first status text tells whether the window had painted by then.
    std::optional<bool> paintedAtConnect;
    fakes::FakeOverviewHost host(*form->overview);
    host.statusShown = [&](const QString&) {
        if (!paintedAtConnect) paintedAtConnect = form->firstPaintDone();
    };
    QVERIFY(!IsConnected());
    QTRY_VERIFY(IsConnected());
    QCOMPARE(paintedAtConnect, std::optional<bool>(true));
    QCOMPARE(form->statusText(),
             QStringLiteral(" Hardware an ") + port +
                 QStringLiteral(" verhält sich wie ein Arduino oder PiPico 2040 mit "
                                "Quintor-Script"));
    QVERIFY(form->overview->CheckBoxNeedle->isChecked());
    QVERIFY(form->overview->Timer2->isActive());
}

void TstWindowStartup::rangeSwitchReachesRecorderPagesBuiltLater_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<double>("ytYmax");
    QTest::addColumn<double>("xyXdiv");
    // The XY diagram's Xdiv is 0 until the first switch, then 0.5 in either range.
    QTest::newRow("no switch") << 0 << 5.0 << 0.0;
    QTest::newRow("3.3 V") << 1 << 3.5 << 0.5;
    QTest::newRow("3.3 V and back") << 2 << 5.0 << 0.5;
}

void TstWindowStartup::rangeSwitchReachesRecorderPagesBuiltLater() {
    QFETCH(int, clicks);
    QFETCH(double, ytYmax);
    QFETCH(double, xyXdiv);
    start();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(form->overview->Anal1, Qt::LeftButton);
    QCOMPARE(form->overview->CountsPerVolt(), clicks % 2 ? 77.272727273 : 51.0);
    form->PageControl1->setCurrentIndex(2);
    QCOMPARE(form->ytPage->ytDiagram->Ymax(), ytYmax);
    form->PageControl1->setCurrentIndex(3);
    QCOMPARE(form->xyPage->xyDiagram->Xdiv(), xyXdiv);
    QCOMPARE(form->xyPage->xyDiagram->Ymax(), ytYmax);
}

void TstWindowStartup::programRecorderCommandBuildsItsRecorder() {
    start();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!form->bitPage.isBuilt());
    form->toggleRecorder(RecorderKind::Bit);
    QVERIFY(form->bitPage.isBuilt());
    QVERIFY(form->bitPage->recorder().running());
    QCOMPARE(form->statusText(), QStringLiteral(" Bit-Schreiber gestartet"));
    form->toggleRecorder(RecorderKind::Bit);
    QVERIFY(!form->bitPage->recorder().running());
}

QTEST_MAIN(TstWindowStartup)
#include "tst_window_startup.moc"
