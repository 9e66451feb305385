// Connection control offscreen against scripted boxes that make the connect wait: no answer
// (and what the click then explains), one that drops before the identification, a port full
// of noise (none of them blocks the window), one that
// answers only after a few probes (busy cursor and status meanwhile), and the user's ways out
// of a connect: pressing the button again, "Seriell trennen", another page, closing the
// window.
#include "fake_overview_host.h"
#include "fake_serial_box.h"
#include "fake_system_tree.h"
#include "interfacebox.h"
#include "loop_stall.h"
#include "ltessaro1.h"
#include "select_port.h"

#include <QTest>

using namespace interfacebox;
using fakes::FakeSerialBox;

namespace {
QString portOf(const FakeSerialBox& box) {
    return QString::fromStdString(box.portName());
}

const QString kArduino = QStringLiteral("Arduino oder PiPico 2040 mit Quintor-Script");
} // namespace

class TstConnectionWaits : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void notRecognised_data();
    void notRecognised();
    void waitsForABoxThatAnswersLate();
    void waysOutOfAConnect_data();
    void waysOutOfAConnect();

private:
    std::unique_ptr<TForm1> form;
    // The page's message boxes as texts: host->errors holds what a connect explained.
    std::unique_ptr<fakes::FakeOverviewHost> host;
};

void TstConnectionWaits::init() {
    form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
    host = std::make_unique<fakes::FakeOverviewHost>(*form->overview);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TstConnectionWaits::cleanup() {
    form.reset();
    CloseSerialPort();
}

void TstConnectionWaits::notRecognised_data() {
    QTest::addColumn<int>("replies"); // replies the box gives before it falls silent
    QTest::addColumn<bool>("brltty"); // brltty took a CH340 adapter
    QTest::addColumn<bool>("flood");  // the port sends noise all the time
    QTest::newRow("silent port") << 0 << false << false;
    // It answers the probe and is gone before the identification: one answer, "not
    // recognised", never "behaves like a Simulation".
    QTest::newRow("drops before the identification") << 1 << false << false;
    QTest::newRow("port full of noise") << -1 << false << true;
    // The board the user meant has no port: the click says why.
    QTest::newRow("silent port, brltty took the adapter") << 0 << true << false;
}

void TstConnectionWaits::notRecognised() {
    QFETCH(int, replies);
    QFETCH(bool, brltty);
    QFETCH(bool, flood);
    FakeSystemTree sys;
    if (brltty) {
        sys.addUsbDevice("pci0/usb1/1-4", "1a86", "7523", "USB Serial");
        sys.addUsbInterface("pci0/usb1/1-4/1-4:1.0", "usbfs");
        sys.addProcess(812, "brltty", {"/dev/bus/usb/001/004"});
    }
    FakeSerialBox box;
    box.setReply(BOX_CMD_DIN, 0x01);
    box.setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
    box.setRepliesLeft(replies);
    box.setFlood(flood);
    OverviewPage* p = form->overview;
    selectPort(p, portOf(box));
    LoopStall stall;
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form->statusText(),
                              QStringLiteral(" Hardware an ") + portOf(box) +
                                  QStringLiteral(" nicht erkannt, nur Simulationswerte."),
                              5000);
    stall.stop();
    QVERIFY2(stall.longest() < 50, qPrintable(QString::number(stall.longest())));
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QVERIFY(!p->CheckBoxNeedle->isChecked());
    QVERIFY(p->Timer2->isActive());
    QVERIFY(!QApplication::overrideCursor());
    if (!brltty) {
        QVERIFY(host->errors.isEmpty()); // nothing known beyond the status text
        return;
    }
    QCOMPARE(host->errors.size(), 1);
    QVERIFY2(host->errors.first().startsWith(QStringLiteral(
                 "Der USB-Seriell-Adapter CH340 (Arduino-Nachbau) (USB 1a86:7523) ist vom "
                 "Braillezeilen-Dienst brltty (PID 812) belegt")),
             qPrintable(host->errors.first()));
}

void TstConnectionWaits::waitsForABoxThatAnswersLate() {
    FakeSerialBox box;
    box.setReply(BOX_CMD_DIN, 0x01);
    box.setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
    box.ignoreNextCommands(2); // a board still starting up
    OverviewPage* p = form->overview;
    // What the status bar showed, and the cursor at that moment.
    QList<QPair<QString, bool>> shown;
    host->statusShown = [&](const QString& text) {
        const QCursor* cursor = QApplication::overrideCursor();
        shown << qMakePair(text, cursor && cursor->shape() == Qt::BusyCursor);
    };
    selectPort(p, portOf(box));
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    const QString waiting = QStringLiteral(" Verbinde mit ") + portOf(box) + QStringLiteral(" ...");
    QTRY_VERIFY(IsConnected());
    QVERIFY(shown.size() >= 2);
    // The busy cursor: the window stays usable while it waits.
    QCOMPARE(shown.first(), qMakePair(waiting, true));
    QCOMPARE(shown.last().first, QStringLiteral(" Hardware an ") + portOf(box) +
                                     QStringLiteral(" verhält sich wie ein ") + kArduino);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(IsConnected());
    QVERIFY(p->CheckBoxNeedle->isChecked());
    host->statusShown = nullptr;
}

void TstConnectionWaits::waysOutOfAConnect_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("the button again, on an answering box") << "again";
    QTest::newRow("Seriell trennen") << "disconnect";
    QTest::newRow("another page") << "page";
    QTest::newRow("closing the window") << "close";
}

void TstConnectionWaits::waysOutOfAConnect() {
    QFETCH(QString, way);
    FakeSerialBox silent;
    silent.setSilent(true);
    FakeSerialBox box;
    box.setReply(BOX_CMD_DIN, 0x01);
    box.setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
    OverviewPage* p = form->overview;
    selectPort(p, portOf(silent));
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QTRY_VERIFY(QApplication::overrideCursor()); // waiting for a board to come up
    QVERIFY(p->link->connecting());
    QVERIFY(!p->Timer2->isActive());
    if (way == "again") {
        selectPort(p, portOf(box));
        QTest::mouseClick(p->Button1, Qt::LeftButton);
        QTRY_VERIFY(IsConnected());
        QCOMPARE(form->statusText(), QStringLiteral(" Hardware an ") + portOf(box) +
                                         QStringLiteral(" verhält sich wie ein ") + kArduino);
        QVERIFY(p->Timer2->isActive());
    } else if (way == "disconnect") {
        QTest::mouseClick(p->NoHard, Qt::LeftButton);
        QVERIFY(!p->link->connecting());
        QCOMPARE(form->statusText(), QStringLiteral(" Verbindung getrennt, Simulation aktiv."));
        QVERIFY(p->Timer2->isActive());
    } else if (way == "page") {
        // The connect goes on; at its end the poll stays off the hidden page.
        form->PageControl1->setCurrentIndex(2);
        QTRY_VERIFY_WITH_TIMEOUT(!p->link->connecting(), 5000);
        QVERIFY(!p->Timer2->isActive());
        form->PageControl1->setCurrentIndex(1);
        QVERIFY(p->Timer2->isActive());
    } else {
        form.reset();
        QCOMPARE(SerialHandle(), 0);
    }
    QVERIFY(!QApplication::overrideCursor());
    // No probe goes to the first port any more.
    silent.clearReceived();
    QTest::qWait(300);
    if (way != "page") QVERIFY(silent.received().empty());
}

QTEST_MAIN(TstConnectionWaits)
#include "tst_connection_waits.moc"
