// Connection control offscreen against a scripted box on a pseudo-terminal: connect,
// identify, outputs taken over, Ctrl connect, a port that does not open and why, the port
// list's count rule and what it names. The connects that wait for a box are in
// tst_connection_waits.
#include "fake_overview_host.h"
#include "fake_serial_box.h"
#include "fake_system_tree.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "open_watch.h"
#include "ports.h"
#include "select_port.h"

#include <QTest>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace interfacebox;
using fakes::FakeSerialBox;

namespace {
QString portOf(const FakeSerialBox& box) {
    return QString::fromStdString(box.portName());
}

QByteArray receivedBy(const FakeSerialBox& box) {
    const std::vector<std::uint8_t> bytes = box.received();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

const QString kArduino = QStringLiteral("Arduino oder PiPico 2040 mit Quintor-Script");
} // namespace

class TstConnection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectsIdentifiesAndTakesOverOutputs();
    void ctrlConnectUses19200TwoStopBits();
    void clickExplainsAPortThatDoesNotOpen_data();
    void clickExplainsAPortThatDoesNotOpen();
    void onlyAClickExplains();
    void portListCountRule();
    void portListNamesAdaptersAndLeavesTheConsoleAlone();

private:
    std::unique_ptr<TForm1> form;
    // The page's message boxes as texts: host->errors holds what a connect explained.
    std::unique_ptr<fakes::FakeOverviewHost> host;
};

void TstConnection::init() {
    form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
    host = std::make_unique<fakes::FakeOverviewHost>(*form->overview);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TstConnection::cleanup() {
    form.reset();
    SetPortDiscoveryRoots({}, {});
}

void TstConnection::connectsIdentifiesAndTakesOverOutputs() {
    FakeSerialBox box;
    box.setReply(BOX_CMD_DIN, 0x0F);
    box.setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
    box.setReply(BOX_CMD_AIN_A, 200);
    box.setReply(BOX_CMD_AIN_B, 100);
    OverviewPage* p = form->overview;
    QTest::mouseClick(p->ToggleBoxes[1], Qt::LeftButton); // pressed before connecting
    p->TrackBarDAC->setValue(42);
    selectPort(p, portOf(box));
    QVERIFY(p->Button1->isEnabled());
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QTRY_COMPARE(form->statusText(), QStringLiteral(" Hardware an ") + portOf(box) +
                                         QStringLiteral(" verhält sich wie ein ") + kArduino);
    QVERIFY(IsConnected());
    QVERIFY(p->CheckBoxNeedle->isChecked());
    QCOMPARE(p->Anal1->NeedleColor(), QColor(255, 0, 0));
    // Probe, identification (DIN again, then ID), analog output, outputs of the toggles. A
    // reply that a busy machine delays past the next probe's time brings one more probe.
    const auto dialogue = [&] {
        const QByteArray sent = receivedBy(box);
        qsizetype inputs = 0;
        while (inputs < sent.size() && static_cast<quint8>(sent[inputs]) == 0xd3)
            ++inputs;
        return inputs >= 2 && sent.mid(inputs).startsWith(QByteArray::fromHex("0d402a5102"));
    };
    QTRY_VERIFY(dialogue());
    // The poll now reads the box every 100 ms.
    QTRY_COMPARE(p->Anal1->Value(), 200);
    QCOMPARE(p->Anal2->Value(), 100);
    QCOMPARE(p->LabelIN->text(), QStringLiteral("15"));
    QCOMPARE(p->Timer2->interval(), 100);
    QTest::mouseClick(p->NoHard, Qt::LeftButton);
    QVERIFY(!IsConnected());
    QCOMPARE(form->statusText(), QStringLiteral(" Verbindung getrennt, Simulation aktiv."));
    QVERIFY(!p->CheckBoxNeedle->isChecked());
}

void TstConnection::ctrlConnectUses19200TwoStopBits() {
    FakeSerialBox box;
    box.setReply(BOX_CMD_DIN, 1);
    box.setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
    OverviewPage* p = form->overview;
    form->heldKeys.holdCtrl(true);
    selectPort(p, portOf(box));
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QCOMPARE(host->messages, QStringList{portOf(box) + QStringLiteral(":19200,8,N,2")});
    QTRY_VERIFY(IsConnected());
    termios tio{};
    QCOMPARE(tcgetattr(box.slaveFd(), &tio), 0);
    QCOMPARE(cfgetospeed(&tio), speed_t(B19200));
    QVERIFY(tio.c_cflag & CSTOPB);
    CloseSerialPort();
}

void TstConnection::clickExplainsAPortThatDoesNotOpen_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("no such port") << "missing";
    QTest::newRow("no permission") << "permission";
}

void TstConnection::clickExplainsAPortThatDoesNotOpen() {
    QFETCH(QString, cause);
    FakeSystemTree sys; // a machine without serial ports
    OverviewPage* p = form->overview;
    QString port = QStringLiteral("ttyDoesNotExist9");
    QString expected = QStringLiteral("Die Schnittstelle /dev/ttyDoesNotExist9 gibt es nicht. "
                                      "Vorhanden: keine (ist die Box angesteckt?).");
    // A terminal only root may open; the test steps down to an ordinary user for the click
    // (root may open anything), and back.
    int master = -1, slave = -1;
    char name[64] = {};
    bool steppedDown = false;
    if (cause == QLatin1String("permission")) {
        QCOMPARE(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        port = QString::fromLocal8Bit(name).mid(5);
        steppedDown = ::geteuid() == 0;
        QCOMPARE(::chmod(name, steppedDown ? 0600 : 0), 0);
        if (steppedDown) QCOMPARE(::seteuid(65534), 0);
        const passwd* pw = ::getpwuid(::geteuid());
        const QString user = QString::fromLocal8Bit(pw ? pw->pw_name : "$USER");
        expected = "Keine Berechtigung für /dev/" + port + ": der Benutzer " + user +
                   " ist nicht in der Gruppe dialout. Abhilfe: sudo usermod -aG dialout " + user +
                   ", danach ab- und wieder anmelden.";
    }
    selectPort(p, port);
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    if (steppedDown) QCOMPARE(::seteuid(0), 0);
    if (master >= 0) ::close(master);
    QCOMPARE(form->statusText(), QStringLiteral(" Keine Verbindung."));
    QCOMPARE(host->errors, QStringList{expected});
    QVERIFY(!IsConnected());
}

void TstConnection::onlyAClickExplains() {
    // The connects that no click started (--connect at start, those after an upload) keep to
    // the status text; the port timer never explains anything.
    FakeSystemTree sys;
    OverviewPage* p = form->overview;
    p->TimerCOM->stop();
    p->Timer1Timer();
    selectPort(p, QStringLiteral("ttyDoesNotExist9"));
    p->Button1Click();
    QCOMPARE(form->statusText(), QStringLiteral(" Keine Verbindung."));
    QVERIFY(host->errors.isEmpty());
    // Enter on the overview presses the button: that is a click, and it is explained.
    form->PageControl1->setCurrentIndex(1);
    QTest::keyClick(form->PageControl1->tabBar(), Qt::Key_Return);
    QCOMPARE(host->errors.size(), 1);
    QVERIFY(
        host->errors.first().startsWith(QStringLiteral("Die Schnittstelle /dev/ttyDoesNotExist9")));
}

void TstConnection::portListCountRule() {
    // rfcomm links are listed without a driver check, which makes a fake tree easy.
    QTemporaryDir sys, dev;
    auto addPort = [&](const QString& name) { QVERIFY(QDir(sys.path()).mkdir(name)); };
    SetPortDiscoveryRoots(sys.path().toStdString(), dev.path().toStdString());
    OverviewPage* p = form->overview;
    p->TimerCOM->stop();
    p->Timer1Timer();
    QCOMPARE(p->ListBoxCOM->count(), 0);
    QVERIFY(!p->Button1->isEnabled());
    addPort(QStringLiteral("rfcomm1"));
    p->Timer1Timer();
    QCOMPARE(p->ListBoxCOM->count(), 1);
    QCOMPARE(p->ListBoxCOM->currentItem()->text(), QStringLiteral("rfcomm1"));
    QVERIFY(p->Button1->isEnabled());
    addPort(QStringLiteral("rfcomm0"));
    p->Timer1Timer();
    QCOMPARE(p->ListBoxCOM->count(), 2);
    QCOMPARE(p->ListBoxCOM->item(0)->text(), QStringLiteral("rfcomm0"));
    QCOMPARE(p->ListBoxCOM->currentRow(), 0);
    // Same count, other names: the visible list and the user's selection stay.
    p->ListBoxCOM->setCurrentRow(1);
    QVERIFY(QDir(sys.path()).rename(QStringLiteral("rfcomm1"), QStringLiteral("rfcomm7")));
    p->Timer1Timer();
    QCOMPARE(p->ListBoxCOM->item(1)->text(), QStringLiteral("rfcomm1"));
    QCOMPARE(p->ListBoxCOM->currentRow(), 1);
}

void TstConnection::portListNamesAdaptersAndLeavesTheConsoleAlone() {
    FakeSystemTree sys;
    sys.addUsbDevice("pci0/usb1/1-1", "1a86", "7523", "USB Serial");
    sys.addUsbInterface("pci0/usb1/1-1/1-1:1.0", "ch341");
    sys.addTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0", "ch341-uart");
    // The kernel's console on the PC's UART: a probe would write into it.
    sys.addTty("ttyS0", "platform/serial8250/ttyS0:0", "serial8250", "4:64");
    sys.setConsoles("tty0 ttyS0");
    const OpenWatch console(sys.addDeviceNode("ttyS0"));
    QVERIFY(console.valid());
    OverviewPage* p = form->overview;
    p->TimerCOM->stop();
    p->ListBoxCOM->clear();
    for (int tick = 0; tick < 3; ++tick)
        p->Timer1Timer();
    QCOMPARE(p->ListBoxCOM->count(), 1);
    QListWidgetItem* item = p->ListBoxCOM->item(0);
    QCOMPARE(item->text(), QStringLiteral("ttyUSB0"));
    QCOMPARE(item->toolTip(),
             QStringLiteral("CH340 (Arduino-Nachbau), USB 1a86:7523, \"USB Serial\""));
    QVERIFY(!console.opened());
    QVERIFY(host->errors.isEmpty());
    // Named explicitly (--port), the console port is offered all the same.
    p->AddPort(QStringLiteral("ttyS0"));
    p->Timer1Timer();
    QCOMPARE(p->ListBoxCOM->count(), 2);
    QCOMPARE(p->ListBoxCOM->currentItem()->text(), QStringLiteral("ttyS0"));
    QVERIFY(!console.opened());
}

QTEST_MAIN(TstConnection)
#include "tst_connection.moc"
