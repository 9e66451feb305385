// The window opened with "--port": the port (a pseudo-terminal of the virtual box) joins the
// port list, stays through the list's refreshes, is selected, and connects to the firmware.
#include "command_line.h"
#include "fake_overview_host.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "virtual_box.h"

#include <QTest>

using namespace interfacebox;

// Checks how the command line is split between the window and the port options, that a port given
// with --port is listed, kept and connected to, and what a click on a port that does not exist
// reports.
class TstWindowPort : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function: the window goes first, then the serial port is closed, so the
    // next test starts with no port open.
    void cleanup();
    void windowOptions_data();
    void windowOptions();
    void connectsToTheVirtualBox_data();
    void connectsToTheVirtualBox();
    void missingPortKeepsTheShortStatus();

private:
    // Opens the window as main() does with these arguments after the program name.
    void open(const QStringList& args);
    std::unique_ptr<TForm1> form;
};

void TstWindowPort::cleanup() {
    form.reset();
    CloseSerialPort();
}

// The program name is put in front as main() would see it; the window is built from the arguments
// left after parsing and is exposed before the options are applied to it.
void TstWindowPort::open(const QStringList& args) {
    const WindowOptions options = ParseWindowOptions(QStringList{"tessaro"} + args);
    form = std::make_unique<TForm1>(options.arguments);
    form->heldKeys.holdCtrl(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    ApplyWindowOptions(*form, options);
}

// --port and --connect are taken out wherever they stand, before or after the file, and never
// reach the window; the port name is kept as given, without a /dev/ prefix, and connect is true
// only with --connect.
void TstWindowPort::windowOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("window"); // what the window gets
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("connect");
    QTest::newRow("nothing") << QStringList{} << QStringList{"tessaro"} << QString() << false;
    QTest::newRow("file") << QStringList{"a.tqx"} << QStringList{"tessaro", "a.tqx"} << QString()
                          << false;
    QTest::newRow("port after the file") << QStringList{"a.tqx", "--port", "pts/3"}
                                         << QStringList{"tessaro", "a.tqx"} << "pts/3" << false;
    QTest::newRow("port before the file, connect")
        << QStringList{"--port", "ttyUSB0", "--connect", "a.tqx"} << QStringList{"tessaro", "a.tqx"}
        << "ttyUSB0" << true;
}

void TstWindowPort::windowOptions() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, window);
    QFETCH(QString, port);
    QFETCH(bool, connect);
    const WindowOptions o = ParseWindowOptions(QStringList{"tessaro"} + args);
    QCOMPARE(o.arguments, window);
    QCOMPARE(o.port, port);
    QCOMPARE(o.connect, connect);
}

void TstWindowPort::connectsToTheVirtualBox_data() {
    QTest::addColumn<bool>("connectOption");
    QTest::newRow("--port, then the button") << false;
    QTest::newRow("--port --connect") << true;
}

// With --connect the window connects by itself, so the button is clicked only in the other row;
// both rows must end with the same status text.
void TstWindowPort::connectsToTheVirtualBox() {
    QFETCH(bool, connectOption);
    VirtualBox box;
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));
    QStringList args{"--port", box.port()};
    if (connectOption) args << "--connect";
    open(args);
    OverviewPage* p = form->overview;
    QVERIFY(!p->ListBoxCOM->findItems(box.port(), Qt::MatchExactly).isEmpty());
    QCOMPARE(p->ListBoxCOM->currentItem()->text(), box.port());
    // The scan never lists a pseudo-terminal; the refresh keeps it nonetheless.
    p->Timer1Timer();
    // A count of exactly 1 shows that the refresh neither drops the port nor lists it twice.
    QCOMPARE(p->ListBoxCOM->findItems(box.port(), Qt::MatchExactly).size(), 1);
    QCOMPARE(p->ListBoxCOM->currentItem()->text(), box.port());
    QVERIFY(p->Button1->isEnabled());
    if (!connectOption) QTest::mouseClick(p->Button1, Qt::LeftButton);
    const QString connected = QStringLiteral(" Hardware an ") + box.port() +
                              QStringLiteral(" verhält sich wie ein Arduino oder PiPico 2040 "
                                             "mit Quintor-Script");
    QTRY_COMPARE(form->statusText(), connected);
    QVERIFY(IsConnected());
    // Raising A to 2 V must show as 102 on the first needle, so the values come from the box and
    // not from the simulation.
    QVERIFY(box.command(QStringLiteral("a 2")));
    QTRY_COMPARE(p->Anal1->Value(), 102);
}

// A port that does not exist leaves the status line short; the full explanation, with /dev/ put in
// front of the name, goes once to the host's errors, and the list's tooltip stays as it was.
void TstWindowPort::missingPortKeepsTheShortStatus() {
    open({"--port", "pts/987654"});
    OverviewPage* p = form->overview;
    const QString hint = p->ListBoxCOM->toolTip();
    fakes::FakeOverviewHost host(*p); // host.errors: what the click explained
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QCOMPARE(form->statusText(), QStringLiteral(" Keine Verbindung."));
    QCOMPARE(host.errors.size(), 1);
    QVERIFY(host.errors.first().startsWith(
        QStringLiteral("Die Schnittstelle /dev/pts/987654 gibt es nicht. Vorhanden: ")));
    QCOMPARE(p->ListBoxCOM->toolTip(), hint);
    QVERIFY(!IsConnected());
}

QTEST_MAIN(TstWindowPort)
#include "tst_window_port.moc"
