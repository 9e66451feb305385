// "--list-ports" whose output is lost: the list goes to standard output and the ports left out
// to standard error, and a failed write on either must not end with 0. Run in the test's own
// process against a fake machine, so that the list is the same on every computer.
#include "command_line.h"
#include "console_output.h"
#include "fake_system_tree.h"
#include "lost_output.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

class TstListPortsOutput : public QObject {
    Q_OBJECT
private slots:
    void failedWrites_data();
    void failedWrites();
};

namespace {
// Runs the mode with standard output and standard error on the given descriptors, and puts
// the test's own streams back before anything is checked.
int runListPorts(int outFd, int errFd) {
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    char program[] = "tessaro";
    char mode[] = "--list-ports";
    char* argv[] = {program, mode, nullptr};
    const std::optional<int> code = RunCommandLine(2, argv);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    console::Reset();
    return code.value_or(-1);
}

QString contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

void TstListPortsOutput::failedWrites_data() {
    QTest::addColumn<bool>("adapter");   // a USB adapter: one line on standard output
    QTest::addColumn<bool>("console");   // the kernel's console: one line on standard error
    QTest::addColumn<QString>("target"); // "stdout full", "stderr full", "stdout gone"
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errText"); // standard error in full
    const QString diskFull = QStringLiteral("Die Standardausgabe lässt sich nicht schreiben: Kein "
                                            "Speicherplatz mehr auf dem Datenträger.\n");
    QTest::newRow("list > /dev/full") << true << false << "stdout full" << 1 << diskFull;
    QTest::newRow("list | reader gone") << true << false << "stdout gone" << 141 << QString();
    QTest::newRow("left-out port 2> /dev/full") << true << true << "stderr full" << 1 << QString();
    // Nothing to write is nothing lost.
    QTest::newRow("empty list > /dev/full") << false << false << "stdout full" << 0 << QString();
}

void TstListPortsOutput::failedWrites() {
    QFETCH(bool, adapter);
    QFETCH(bool, console);
    QFETCH(QString, target);
    QFETCH(int, code);
    QFETCH(QString, errText);
    FakeSystemTree sys;
    if (adapter) {
        sys.addUsbDevice("pci0/usb1/1-1", "1a86", "7523", "USB Serial");
        sys.addUsbInterface("pci0/usb1/1-1/1-1:1.0", "ch341");
        sys.addTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0", "ch341-uart");
        sys.addDeviceNode("ttyUSB0");
    }
    if (console) {
        sys.addTty("ttyS0", "platform/serial8250/ttyS0:0", "serial8250", "4:64");
        sys.setConsoles("tty0 ttyS0");
        sys.addDeviceNode("ttyS0");
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString outPath = dir.filePath(QStringLiteral("stdout.txt"));
    const QString errPath = dir.filePath(QStringLiteral("stderr.txt"));
    QFile out(outPath);
    QFile err(errPath);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(err.open(QIODevice::WriteOnly));
    const LostOutput streams(target, out.handle(), err.handle());
    QVERIFY(streams.valid());

    const int exitCode = runListPorts(streams.out(), streams.err());
    QCOMPARE(exitCode, code);
    QCOMPARE(contents(errPath), errText);
    if (target == "stderr full") QVERIFY(contents(outPath).startsWith(QLatin1String("ttyUSB0\t")));
}

QTEST_GUILESS_MAIN(TstListPortsOutput)
#include "tst_list_ports_output.moc"
