// Connection control offscreen against scripted boxes that make the connect wait: no answer,
// one that drops before the identification, one that answers only after a few probes (wait
// cursor and status meanwhile).
#include "fake_serial_box.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "select_port.h"

#include <QtTest>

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

private:
    std::unique_ptr<TForm1> form;
};

void TstConnectionWaits::init() {
    form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TstConnectionWaits::cleanup() {
    form.reset();
}

void TstConnectionWaits::notRecognised_data() {
    QTest::addColumn<int>("replies"); // replies the box gives before it falls silent
    QTest::newRow("silent port") << 0;
    // It answers the probe and is gone before the identification: one answer, "not
    // recognised", never "behaves like a Simulation".
    QTest::newRow("drops before the identification") << 1;
}

void TstConnectionWaits::notRecognised() {
    QFETCH(int, replies);
    FakeSerialBox box;
    box.setReply(BOX_CMD_DIN, 0x01);
    box.setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
    box.setRepliesLeft(replies);
    OverviewPage* p = form->overview;
    selectPort(p, portOf(box));
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QCOMPARE(form->statusText(), QStringLiteral(" Hardware an ") + portOf(box) +
                                     QStringLiteral(" nicht erkannt, nur Simulationswerte."));
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QVERIFY(!p->CheckBoxNeedle->isChecked());
    QVERIFY(p->Timer2->isActive());
    QVERIFY(!QApplication::overrideCursor());
}

void TstConnectionWaits::waitsForABoxThatAnswersLate() {
    FakeSerialBox box;
    box.setReply(BOX_CMD_DIN, 0x01);
    box.setReply(BOX_CMD_ID, BOX_ID_FIRMWARE);
    box.ignoreNextCommands(2); // a board still starting up
    OverviewPage* p = form->overview;
    // What the status bar showed, and the cursor at that moment.
    QList<QPair<QString, bool>> shown;
    p->showStatus = [&](const QString& text) {
        const QCursor* cursor = QApplication::overrideCursor();
        shown << qMakePair(text, cursor && cursor->shape() == Qt::WaitCursor);
        form->showStatus(text);
    };
    selectPort(p, portOf(box));
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    const QString waiting = QStringLiteral(" Verbinde mit ") + portOf(box) + QStringLiteral(" ...");
    QVERIFY(shown.size() >= 2);
    QCOMPARE(shown.first(), qMakePair(waiting, true));
    QCOMPARE(shown.last().first, QStringLiteral(" Hardware an ") + portOf(box) +
                                     QStringLiteral(" verhält sich wie ein ") + kArduino);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(IsConnected());
    QVERIFY(p->CheckBoxNeedle->isChecked());
    p->showStatus = [this](const QString& text) { form->showStatus(text); };
}

QTEST_MAIN(TstConnectionWaits)
#include "tst_connection_waits.moc"
