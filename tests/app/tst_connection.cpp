// Connection control offscreen against a scripted box on a pseudo-terminal: connect,
// identify, outputs taken over, no answer, Ctrl connect, the port list's count rule.
#include "interfacebox.h"
#include "ltessaro1.h"
#include "ports.h"
#include "select_port.h"

#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace interfacebox;

namespace {
// A box on the master side of a pty: answers single command bytes from a table and
// remembers everything it received.
class ScriptedBox {
public:
    explicit ScriptedBox(std::map<int, int> replies) : m_replies(std::move(replies)) {
        char name[128] = {};
        int slave = -1;
        QVERIFY(openpty(&m_master, &slave, name, nullptr, nullptr) == 0);
        ::close(slave);
        m_port = QString::fromLatin1(name).mid(5); // without "/dev/"
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedBox() {
        m_stop = true;
        m_thread.join();
        ::close(m_master);
    }
    QString port() const { return m_port; }
    int master() const { return m_master; }
    QByteArray received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void run() {
        bool expectData = false;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            unsigned char b = 0;
            if (::read(m_master, &b, 1) != 1) continue;
            {
                std::lock_guard lock(m_mutex);
                m_received.append(char(b));
            }
            if (expectData) { // data byte of DOUT / AOUT
                expectData = false;
                continue;
            }
            if (b == 81 || b == 64) {
                expectData = true;
                continue;
            }
            auto it = m_replies.find(b);
            if (it != m_replies.end()) {
                const unsigned char r = static_cast<unsigned char>(it->second);
                (void)::write(m_master, &r, 1);
            }
        }
    }
    std::map<int, int> m_replies;
    int m_master = -1;
    QString m_port;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QByteArray m_received;
};

} // namespace

class TstConnection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectsIdentifiesAndTakesOverOutputs();
    void silentPortIsClosedAgain();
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
    ScriptedBox box({{211, 0x0F}, {13, 3}, {60, 200}, {58, 100}});
    OverviewPage* p = form->overview;
    QTest::mouseClick(p->ToggleBoxes[1], Qt::LeftButton); // pressed before connecting
    p->TrackBarDAC->setValue(42);
    selectPort(p, box.port());
    QVERIFY(p->Button1->isEnabled());
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QCOMPARE(form->statusText(), QStringLiteral(" Hardware an ") + box.port() +
                                     QStringLiteral(" verhält sich wie ein Arduino oder PiPico "
                                                    "2040 mit Quintor-Script"));
    QVERIFY(IsConnected());
    QVERIFY(p->CheckBoxNeedle->isChecked());
    QCOMPARE(p->Anal1->NeedleColor(), QColor(255, 0, 0));
    // Probe, identification (DIN again, then ID), analog output, outputs of the toggles.
    QTRY_VERIFY(box.received().endsWith(QByteArray::fromHex("d3d30d402a5102")));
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

void TstConnection::silentPortIsClosedAgain() {
    ScriptedBox box({});
    OverviewPage* p = form->overview;
    selectPort(p, box.port());
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QCOMPARE(form->statusText(), QStringLiteral(" Hardware an ") + box.port() +
                                     QStringLiteral(" nicht erkannt, nur Simulationswerte."));
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QVERIFY(!p->CheckBoxNeedle->isChecked());
    QVERIFY(p->Timer2->isActive());
}

void TstConnection::ctrlConnectUses19200TwoStopBits() {
    ScriptedBox box({{211, 1}, {13, 3}});
    OverviewPage* p = form->overview;
    QString shown;
    p->showMessage = [&](const QString& text) { shown = text; };
    p->ctrlHeld = [] { return true; };
    selectPort(p, box.port());
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QCOMPARE(shown, box.port() + QStringLiteral(":19200,8,N,2"));
    QVERIFY(IsConnected());
    termios tio{};
    QCOMPARE(tcgetattr(box.master(), &tio), 0);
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
