// Connection control offscreen against a scripted box on a pseudo-terminal: connect,
// identify, outputs taken over, Ctrl connect, a port that does not open, the port list's count
// rule. The connects that wait for a box are in tst_connection_waits.
#include "fake_serial_box.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "ports.h"
#include "select_port.h"

#include <QtTest>
#include <termios.h>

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
    void unopenablePort();
    void portListCountRule();

private:
    std::unique_ptr<TForm1> form;
};

void TstConnection::init() {
    form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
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
    // Probe, identification (DIN again, then ID), analog output, outputs of the toggles.
    QTRY_VERIFY(receivedBy(box).startsWith(QByteArray::fromHex("d3d30d402a5102")));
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
    QString shown;
    p->showMessage = [&](const QString& text) { shown = text; };
    form->heldKeys.holdCtrl(true);
    selectPort(p, portOf(box));
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QCOMPARE(shown, portOf(box) + QStringLiteral(":19200,8,N,2"));
    QTRY_VERIFY(IsConnected());
    termios tio{};
    QCOMPARE(tcgetattr(box.slaveFd(), &tio), 0);
    QCOMPARE(cfgetospeed(&tio), speed_t(B19200));
    QVERIFY(tio.c_cflag & CSTOPB);
    CloseSerialPort();
}

void TstConnection::unopenablePort() {
    OverviewPage* p = form->overview;
    selectPort(p, QStringLiteral("ttyDoesNotExist9"));
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QCOMPARE(form->statusText(), QStringLiteral(" Keine Verbindung."));
    QVERIFY(!IsConnected());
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

QTEST_MAIN(TstConnection)
#include "tst_connection.moc"
