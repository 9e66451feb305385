// The window against real peers: the overview and `tessaro --probe` connected to the firmware
// on the simulated Uno (tessaro-virtual-box) as it answers at once, resets when its port opens,
// or starts in the Uno's bootloader; the set-up button against the real bootloader, and
// against a scripted one for its failures (one that answers at no speed at all).
#include "interfacebox.h"
#include "loop_stall.h"
#include "ltessaro1.h"
#include "select_port.h"
#include "stk500_peer.h"
#include "time_budget.h"
#include "virtual_box.h"

#include <QProcess>
#include <QTest>

using namespace interfacebox;

class TstWindowBox : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectsToTheVirtualBoxAndNoticesItGone();
    void identifiesEveryBox_data();
    void identifiesEveryBox();
    void setUpButtonUploadsAndConnects();
    void setUpButtonCancelledDoesNothing();
    void setUpWithCtrlStaysOnTheStartPage();
    void setUpThenNoAnswerKeepsTheWindowGoing();
    void setUpWithoutBootloaderFails();
    void setUpWithNoBootloaderAnswerExplains();

private:
    std::unique_ptr<TForm1> form;
    QStringList confirmations;
};

void TstWindowBox::init() {
    confirmations.clear();
    form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
    form->confirm = [this](const QString& text) {
        confirmations << text;
        return true;
    };
    form->heldKeys.holdCtrl(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TstWindowBox::cleanup() {
    form.reset();
    CloseSerialPort();
}

void TstWindowBox::connectsToTheVirtualBoxAndNoticesItGone() {
    VirtualBox box;
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));
    OverviewPage* p = form->overview;
    selectPort(p, box.port());
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QTRY_VERIFY(IsConnected());
    QCOMPARE(form->statusText(), identifiedFirmware(box.port()));
    QCOMPARE(p->Anal1->NeedleColor(), QColor(255, 0, 0));
    QCOMPARE(p->Anal2->NeedleColor(), QColor(255, 0, 0));
    QTRY_COMPARE(p->Timer2->interval(), 100);
    // Open input pins read 1 through the pull-ups.
    QTRY_COMPARE(p->LabelIN->text(), QStringLiteral("255"));
    box.stop();
    QElapsedTimer gone;
    gone.start();
    QTRY_COMPARE_WITH_TIMEOUT(form->statusText(),
                              QStringLiteral(" Verbindung getrennt, Simulation aktiv."),
                              timeBudgetMs(5000));
    // One poll plus the reply timeout, with room for a loaded machine.
    QVERIFY2(gone.elapsed() < timeBudgetMs(2000), qPrintable(QString::number(gone.elapsed())));
    QVERIFY(!IsConnected());
    QVERIFY(!p->CheckBoxNeedle->isChecked());
    QTRY_COMPARE(p->Timer2->interval(), 50);
}

void TstWindowBox::identifiesEveryBox_data() {
    QTest::addColumn<QStringList>("board");
    QTest::newRow("answers at once") << QStringList{};
    QTest::newRow("resets when its port opens") << QStringList{QStringLiteral("--reset-on-open")};
    QTest::newRow("optiboot, then the firmware")
        << QStringList{QStringLiteral("--bootloader"), QStringLiteral(TESSARO_OPTIBOOT_HEX)};
}

void TstWindowBox::identifiesEveryBox() {
    QFETCH(QStringList, board);
    VirtualBox box(board);
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));
    OverviewPage* p = form->overview;
    selectPort(p, box.port());
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QTRY_COMPARE(form->statusText(), identifiedFirmware(box.port()));
    qInfo("window: identified after %lld ms", clock.elapsed());
    QVERIFY(IsConnected());
    QVERIFY(!QApplication::overrideCursor());
    QTest::mouseClick(p->NoHard, Qt::LeftButton);

    // The command line connects the same way.
    QProcess tessaro;
    tessaro.start(QStringLiteral(TESSARO_EXECUTABLE), {QStringLiteral("--probe"), box.port()});
    QVERIFY(tessaro.waitForFinished(30000));
    const QString out = QString::fromUtf8(tessaro.readAllStandardOutput());
    QVERIFY2(tessaro.exitCode() == 0, qPrintable(out + tessaro.readAllStandardError()));
    QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), identifiedFirmware(box.port()));
    // Open inputs read 1 through the pull-ups.
    QVERIFY2(out.contains(QStringLiteral("DIN=255")), qPrintable(out));
}

void TstWindowBox::setUpButtonUploadsAndConnects() {
    // The Uno as sold: optiboot, no application yet; it resets whenever its port is opened.
    VirtualBox board({QStringLiteral("--bootloader"), QStringLiteral(TESSARO_OPTIBOOT_HEX),
                      QStringLiteral("--no-firmware")});
    QString error;
    QVERIFY2(board.start(&error), qPrintable(error));
    const QString port = board.port();
    selectPort(form->overview, port);
    form->PageControl1->setCurrentIndex(0);
    QVERIFY(form->Button3Click());
    QCOMPARE(confirmations.size(), 1);
    QCOMPARE(confirmations.first(), TForm1::firmwareConfirmationText(port));
    QVERIFY(confirmations.first().contains(QStringLiteral("Schnittstelle ") + port +
                                           QStringLiteral(" muss ein\rArduino UNO R3")));
    const QString log = form->dmemo->toPlainText();
    for (const char* line :
         {"Schnittstelle geöffnet.", "Arduino Reset", "Sychronisiert.", "Arduino Uno R3 erkannt",
          "Übertragung beendet. Arduino als "
          "Interface bereit."})
        QVERIFY2(log.contains(QString::fromUtf8(line)), line);
    QVERIFY(!log.contains(QStringLiteral("Debugger Hex-Loader")));
    // The board restarted into the new firmware: the one connect after the upload follows it
    // out of its bootloader.
    QCOMPARE(form->PageControl1->currentIndex(), 1);
    QTRY_COMPARE(form->statusText(), identifiedFirmware(port));
    QVERIFY(IsConnected());
    QVERIFY(form->overview->CheckBoxNeedle->isChecked());
}

void TstWindowBox::setUpButtonCancelledDoesNothing() {
    Stk500Peer peer;
    QVERIFY(peer.start());
    selectPort(form->overview, QString::fromStdString(peer.portName()));
    form->confirm = [](const QString&) { return false; };
    const QString before = form->statusText();
    QVERIFY(!form->Button3Click());
    QCOMPARE(form->statusText(), before);
    QCOMPARE(form->dmemo->toPlainText(), QStringLiteral("Debugger Hex-Loader"));
    // Nothing went out: a byte sent now is the first the board sees.
    QVERIFY(peer.sendAsProgram(0x00));
    QTRY_COMPARE(peer.received(), std::vector<std::uint8_t>{0x00});
}

void TstWindowBox::setUpWithCtrlStaysOnTheStartPage() {
    Stk500Peer peer;
    QVERIFY(peer.start());
    const QString port = QString::fromStdString(peer.portName());
    selectPort(form->overview, port);
    form->heldKeys.holdCtrl(true);
    QStringList messages;
    form->showMessage = [&](const QString& text) { messages << text; };
    form->PageControl1->setCurrentIndex(0);
    QVERIFY(form->Button3Click());
    QCOMPARE(messages, QStringList{port});
    QTRY_VERIFY(peer.leftProgMode());
    QCOMPARE(form->PageControl1->currentIndex(), 0);
    QCOMPARE(form->statusText(),
             QStringLiteral("Übertragung beendet. Arduino als Interface bereit."));
    QVERIFY(!IsConnected());
}

void TstWindowBox::setUpThenNoAnswerKeepsTheWindowGoing() {
    // The upload succeeds, but what runs afterwards never answers a probe: the one connect
    // after the upload waits for it from the event loop, not in a blocking loop.
    Stk500Peer peer;
    QVERIFY(peer.start());
    const QString port = QString::fromStdString(peer.portName());
    selectPort(form->overview, port);
    form->PageControl1->setCurrentIndex(0);
    QVERIFY(form->Button3Click());
    OverviewPage* p = form->overview;
    QVERIFY(p->link->connecting());
    QCOMPARE(form->PageControl1->currentIndex(), 1);
    LoopStall stall;
    QTRY_VERIFY_WITH_TIMEOUT(!p->link->connecting(), 10000);
    stall.stop();
    QVERIFY2(stall.longest() < 50, qPrintable(QString::number(stall.longest())));
    QCOMPARE(form->statusText(), QStringLiteral(" Hardware an ") + port +
                                     QStringLiteral(" nicht erkannt, nur Simulationswerte."));
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QVERIFY(!QApplication::overrideCursor());
}

void TstWindowBox::setUpWithoutBootloaderFails() {
    Stk500Peer::Script script;
    script.signature = {0x1E, 0x98, 0x01}; // an ATmega2560
    Stk500Peer peer(script);
    QVERIFY(peer.start());
    selectPort(form->overview, QString::fromStdString(peer.portName()));
    form->PageControl1->setCurrentIndex(0);
    QVERIFY(!form->Button3Click());
    QCOMPARE(form->statusText(), QStringLiteral("Falsche Hardware."));
    QCOMPARE(form->PageControl1->currentIndex(), 0);
    QCOMPARE(SerialHandle(), 0);
}

void TstWindowBox::setUpWithNoBootloaderAnswerExplains() {
    // Nothing answers at 115200 nor at 57600: the specified failure text, and, since the log
    // is hidden, the line that names both speeds and what to check in a message box.
    Stk500Peer::Script script;
    script.answerSync = false;
    Stk500Peer peer(script);
    QVERIFY(peer.start());
    QStringList errors;
    form->showError = [&](const QString& text) { errors << text; };
    selectPort(form->overview, QString::fromStdString(peer.portName()));
    form->PageControl1->setCurrentIndex(0);
    QVERIFY(!form->Button3Click());
    QCOMPARE(form->statusText(), QStringLiteral("Synchronisation gescheitert. Abbruch."));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(QStringLiteral("115200 Baud")));
    QVERIFY(errors.first().contains(QStringLiteral("57600 Baud")));
    QVERIFY(form->dmemo->toPlainText().endsWith(errors.first()));
    QCOMPARE(form->PageControl1->currentIndex(), 0);
    QCOMPARE(SerialHandle(), 0);
}

QTEST_MAIN(TstWindowBox)
#include "tst_window_box.moc"
