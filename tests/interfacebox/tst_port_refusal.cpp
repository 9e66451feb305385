// A port name opens a serial terminal under /dev or nothing: names that climb out of /dev,
// files, FIFOs, folders and devices that are no terminal are refused with a German reason
// before anything is written (most are never even opened), and a pseudo-terminal connects.
#include "device_state.h"
#include "fake_serial_box.h"
#include "interfacebox.h"
#include "open_watch.h"
#include "port_diagnosis.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace interfacebox;

// Each refused row builds one kind of path, watches it, tries to connect and send, and then checks
// that no connection exists, that the diagnosis gives the reason with a remedy, that the path was
// not opened and that the victim still holds its bytes.
class TstPortRefusal : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refused_data();
    void refused();
    void pseudoTerminalConnects();

private:
    std::unique_ptr<QTemporaryDir> m_tmp;    // under /tmp: reached by climbing out of /dev
    std::unique_ptr<QTemporaryDir> m_devShm; // under /dev/shm: reached without climbing
};

namespace {
// Contents written to the victim file; any change to them shows that something reached it.
const QByteArray kVictim("export PATH=$HOME/bin:$PATH\n");

// Polls with a zero timeout, so it reports at once, without blocking, whether unread bytes are
// waiting.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}
} // namespace

void TstPortRefusal::init() {
    interfacebox::ResetDeviceLayerState();
    m_tmp = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tessaro-port-XXXXXX"));
    QVERIFY(m_tmp->isValid());
    // /dev/shm is optional; rows that need a path under /dev are skipped without it.
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir())
        m_devShm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tessaro-port-XXXXXX"));
}

void TstPortRefusal::cleanup() {
    m_devShm.reset();
    m_tmp.reset();
    interfacebox::ResetDeviceLayerState();
}

void TstPortRefusal::refused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("../tmp/file") << "climb"
                                 << " ist kein Gerätename unter /dev; es wurde nichts geöffnet.";
    QTest::newRow("absolute path") << "absolute"
                                   << " ist kein Gerätename unter /dev; es wurde nichts geöffnet.";
    QTest::newRow("regular file") << "file"
                                  << " ist keine serielle Schnittstelle, sondern eine gewöhnliche "
                                     "Datei; es wurde nichts gesendet.";
    QTest::newRow("FIFO") << "fifo"
                          << " ist keine serielle Schnittstelle, sondern eine benannte Pipe "
                             "(FIFO); es wurde nichts gesendet.";
    QTest::newRow("directory") << "dir"
                               << " ist keine serielle Schnittstelle, sondern ein Ordner; es "
                                  "wurde nichts gesendet.";
    QTest::newRow("/dev/null") << "null"
                               << " ist keine serielle Schnittstelle, sondern ein Gerät, aber kein "
                                  "Terminal; es wurde nichts gesendet.";
    QTest::newRow("/dev/zero") << "zero"
                               << " ist keine serielle Schnittstelle, sondern ein Gerät, aber kein "
                                  "Terminal; es wurde nichts gesendet.";
    QTest::newRow("symlink under /dev to a file")
        << "link"
        << " ist keine serielle Schnittstelle, sondern eine gewöhnliche Datei; es wurde nichts "
           "gesendet.";
}

void TstPortRefusal::refused() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString victim = m_tmp->filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(kVictim), kVictim.size());
    }
    QString port;    // the name given to the program
    QString watched; // the path whose opens are watched
    int reader = -1; // the FIFO's other end
    // These kinds need a path under /dev that can be created, and only /dev/shm provides one.
    const bool underDevShm = kind == "file" || kind == "fifo" || kind == "dir" || kind == "link";
    if (underDevShm && !m_devShm) QSKIP("no /dev/shm to place the path under /dev");
    // For example "/dev/shm/tessaro-port-ab12" becomes "shm/tessaro-port-ab12", a name relative to
    // /dev.
    const QString shm = m_devShm ? m_devShm->path().mid(5) : QString(); // without "/dev/"
    if (kind == "climb") {
        // "/tmp/tessaro-port-ab12/victim.txt" becomes "../tmp/tessaro-port-ab12/victim.txt", which
        // climbs from /dev to the victim.
        port = "../" + victim.mid(1);
        watched = victim;
    } else if (kind == "absolute") {
        port = victim;
        watched = victim;
    } else if (kind == "file") {
        port = shm + "/datei";
        // A copy of the victim, so its contents can be compared afterwards as well.
        QVERIFY(QFile::copy(victim, "/dev/" + port));
        watched = "/dev/" + port;
    } else if (kind == "fifo") {
        port = shm + "/fifo";
        QCOMPARE(::mkfifo(QFile::encodeName("/dev/" + port).constData(), 0600), 0);
        watched = "/dev/" + port;
    } else if (kind == "dir") {
        port = shm + "/ordner";
        QVERIFY(QDir().mkdir("/dev/" + port));
        watched = "/dev/" + port;
    } else if (kind == "null" || kind == "zero") {
        port = kind;
        watched = "/dev/" + port;
    } else if (kind == "link") {
        // The name looks like a port while the link leads to the victim, so the victim is the
        // watched path.
        port = shm + "/ttyUSB7";
        QVERIFY(QFile::link(victim, "/dev/" + port));
        watched = victim;
    }
    // The reading end is opened non-blocking before the watch starts, so this open is not counted
    // and a writer opening the FIFO would neither block nor fail for want of a reader.
    if (kind == "fifo") {
        reader = ::open(QFile::encodeName("/dev/" + port).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
    }
    // Watched from here on: only the program's opens count.
    OpenWatch watch(watched);
    QVERIFY(watch.valid());

    const ConnectResult result = ConnectBox(port.toStdString(), serialSettings());
    WriteDigitalOutputs(0xFF); // nothing may reach the path afterwards either
    SendByte(0x55);

    QVERIFY(!result.opened);
    QVERIFY(!result.answered);
    QCOMPARE(result.status, std::string(" Keine Verbindung."));
    // A handle of 0 or less counts as no open port.
    QCOMPARE(SerialHandle() <= 0, true);
    QVERIFY(!IsConnected());
    // The errno kept in the result goes to the diagnosis, whose text must hold both the reason and
    // a remedy.
    const QString text =
        QString::fromStdString(PortOpenFailureText(port.toStdString(), result.openErrno));
    QVERIFY2(text.contains(reason) && text.contains(QStringLiteral(" Abhilfe: ")),
             qPrintable(text));
    QVERIFY2(!watch.opened(), "the path was opened");
    if (kind == "fifo") {
        QVERIFY2(!readable(reader), "bytes reached the FIFO");
        ::close(reader);
    }
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kVictim);
    // The copy under /dev must be unchanged as well.
    if (kind == "file") {
        QFile copy("/dev/" + port);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), kVictim);
    }
}

// A fake box on a pseudo-terminal, with its replies set beforehand, must open, answer and report
// its kind.
void TstPortRefusal::pseudoTerminalConnects() {
    fakes::FakeSerialBox box;
    QVERIFY(box.isOpen());
    box.setReply(211, 0x81);
    box.setReply(13, 3);
    const ConnectResult result = ConnectBox(box.portName(), serialSettings());
    QVERIFY(result.opened);
    QVERIFY(result.answered);
    QCOMPARE(result.kind, std::string("Arduino oder PiPico 2040 mit Quintor-Script"));
    // Closed so the next test starts disconnected.
    CloseSerialPort();
}

QTEST_GUILESS_MAIN(TstPortRefusal)
#include "tst_port_refusal.moc"
