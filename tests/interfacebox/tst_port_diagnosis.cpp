// The German line for a port that did not open: each cause with its fix, over a fake /proc
// and sysfs tree, and the holder of a real pseudo-terminal found in the real /proc.
#include "interfacebox.h"
#include "port_diagnosis.h"
#include "ports.h"

#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <pty.h>
#include <pwd.h>
#include <unistd.h>

using namespace interfacebox;

// init runs before each row and gives it a fresh temporary root, so a row sees only the processes
// and ttys it creates itself.
class TstPortDiagnosis : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void causes_data();
    void causes();
    void holderOfARealTerminal();

private:
    // A process in the fake /proc with one descriptor open on `target`.
    void addProcess(const QString& pid, const QString& name, const QString& target);
    void addUsbTty(const QString& name);
    std::unique_ptr<QTemporaryDir> m_root;
};

// The diagnosis reads processes from the fake proc directory and discovery reads ttys from the
// fake sys directory; the dev directory is named but not created.
void TstPortDiagnosis::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(m_root->filePath("proc")));
    QVERIFY(QDir().mkpath(m_root->filePath("sys")));
    SetPortDiagnosisProcRoot(m_root->filePath("proc").toStdString());
    SetPortDiscoveryRoots(m_root->filePath("sys").toStdString(),
                          m_root->filePath("dev").toStdString());
}

// Empty roots bring back the real locations, which holderOfARealTerminal also sets for itself; the
// temporary tree is removed with m_root.
void TstPortDiagnosis::cleanup() {
    SetPortDiagnosisProcRoot({});
    SetPortDiscoveryRoots({}, {});
    m_root.reset();
}

// Descriptor 0 points at /dev/null and descriptor 5 at the target, so the diagnosis must pick the
// port's holder out from other open files; comm ends in a newline as /proc writes it.
void TstPortDiagnosis::addProcess(const QString& pid, const QString& name, const QString& target) {
    const QString dir = m_root->filePath("proc/" + pid);
    QVERIFY(QDir().mkpath(dir + "/fd"));
    QVERIFY(QFile::link("/dev/null", dir + "/fd/0"));
    QVERIFY(QFile::link(target, dir + "/fd/5"));
    QFile comm(dir + "/comm");
    QVERIFY(comm.open(QIODevice::WriteOnly));
    comm.write(name.toUtf8() + '\n');
}

void TstPortDiagnosis::addUsbTty(const QString& name) {
    // A tty with a driver that is not serial8250 is listed without being opened.
    QVERIFY(QDir().mkpath(m_root->filePath("sys/" + name + "/device/driver")));
}

// Columns: the port name without /dev/, the errno of the failed open, the fake processes, the ttys
// present, and the exact German text expected.
void TstPortDiagnosis::causes_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("err");
    QTest::addColumn<QStringList>("processes"); // pid:name:target
    QTest::addColumn<QStringList>("ttys");
    QTest::addColumn<QString>("expected");

    // The permission hint names the effective user; without a passwd entry the literal "$USER" is
    // expected.
    const passwd* pw = getpwuid(geteuid());
    const QString user = QString::fromLocal8Bit(pw ? pw->pw_name : "$USER");
    const QString noPermission =
        "Keine Berechtigung für /dev/ttyUSB0: der Benutzer " + user +
        " ist nicht in der Gruppe dialout. Abhilfe: sudo usermod -aG dialout " + user +
        ", danach ab- und wieder anmelden.";
    QTest::newRow("no permission")
        << "ttyUSB0" << EACCES << QStringList{} << QStringList{} << noPermission;
    // EPERM is expected to give the same text as EACCES.
    QTest::newRow("not permitted")
        << "ttyUSB0" << EPERM << QStringList{} << QStringList{} << noPermission;
    // Only the process holding /dev/ttyACM0 is named; the shell on a pseudo-terminal and the
    // process on another port are left out.
    QTest::newRow("busy, holder known")
        << "ttyACM0" << EBUSY
        << QStringList{"1234:minicom:/dev/ttyACM0", "77:bash:/dev/pts/1",
                       "88:ModemManager:/dev/ttyUSB0"}
        << QStringList{}
        << "/dev/ttyACM0 ist belegt von minicom (PID 1234). Abhilfe: dieses Programm beenden "
           "oder dort die Verbindung trennen.";
    // Two holders are joined by a comma, with arduino before minicom although minicom is created
    // first.
    QTest::newRow("busy, two holders")
        << "ttyACM0" << EBUSY
        << QStringList{"1234:minicom:/dev/ttyACM0", "4321:arduino:/dev/ttyACM0"} << QStringList{}
        << "/dev/ttyACM0 ist belegt von arduino (PID 4321), minicom (PID 1234). Abhilfe: dieses "
           "Programm beenden oder dort die Verbindung trennen.";
    // When no process shows the port among its descriptors, a general hint takes the place of name
    // and PID.
    QTest::newRow("busy, holder hidden")
        << "ttyACM0" << EBUSY << QStringList{"77:bash:/dev/pts/1"} << QStringList{}
        << "/dev/ttyACM0 ist von einem anderen Programm belegt. Abhilfe: das Programm beenden, "
           "das die Schnittstelle offen hält (Terminal, Arduino-IDE).";
    // The present ports are listed sorted: ttyUSB0 and ttyACM0 are created in that order but
    // expected as "ttyACM0, ttyUSB0".
    QTest::newRow("no such port")
        << "ttyUSB7" << ENOENT << QStringList{} << QStringList{"ttyUSB0", "ttyACM0"}
        << "Die Schnittstelle /dev/ttyUSB7 gibt es nicht. Vorhanden: ttyACM0, ttyUSB0.";
    // ENXIO is worded like ENOENT.
    QTest::newRow("node without hardware")
        << "ttyS3" << ENXIO << QStringList{} << QStringList{"ttyUSB0"}
        << "Die Schnittstelle /dev/ttyS3 gibt es nicht. Vorhanden: ttyUSB0.";
    // With no tty found, "keine" is followed by the hint to plug the box in.
    QTest::newRow("no port at all")
        << "ttyUSB0" << ENOENT << QStringList{} << QStringList{}
        << "Die Schnittstelle /dev/ttyUSB0 gibt es nicht. Vorhanden: keine (ist die Box "
           "angesteckt?).";
    // Any other errno falls back to strerror's text in the local encoding.
    QTest::newRow("other reason") << "pts/4" << EIO << QStringList{} << QStringList{}
                                  << "/dev/pts/4 lässt sich nicht öffnen: " +
                                         QString::fromLocal8Bit(std::strerror(EIO)) + ".";
}

void TstPortDiagnosis::causes() {
    QFETCH(QString, port);
    QFETCH(int, err);
    QFETCH(QStringList, processes);
    QFETCH(QStringList, ttys);
    QFETCH(QString, expected);
    for (const QString& p : processes) {
        // Fields are split on ':', so a target path must contain no colon.
        const QStringList f = p.split(':');
        addProcess(f[0], f[1], f[2]);
    }
    for (const QString& t : ttys)
        addUsbTty(t);
    const QString text = QString::fromStdString(PortOpenFailureText(port.toStdString(), err));
    QCOMPARE(text, expected);
    // The text must stay on one line.
    QVERIFY(!text.contains('\n'));
}

void TstPortDiagnosis::holderOfARealTerminal() {
    // An empty root makes the diagnosis read the real /proc.
    SetPortDiagnosisProcRoot({});
    int master = -1;
    int slave = -1;
    char name[64] = {};
    QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
    ::close(slave);
    const QString path = QString::fromLocal8Bit(name);
    QProcess holder;
    // QProcess opens the slave path as the child's standard input, so sleep holds the terminal for
    // up to 30 seconds.
    holder.setStandardInputFile(path);
    holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(holder.waitForStarted());
    // For example "/dev/pts/4" becomes "pts/4".
    const std::string port = path.mid(5).toStdString(); // without "/dev/"
    const QString expected =
        path + QStringLiteral(" ist belegt von sleep (PID %1).").arg(holder.processId());
    // Retried until the child's descriptor shows in /proc, which can be later than waitForStarted;
    // startsWith leaves room for the remedy that follows, and on failure the whole text is
    // printed.
    QTRY_VERIFY2(QString::fromStdString(PortOpenFailureText(port, EBUSY)).startsWith(expected),
                 qPrintable(QString::fromStdString(PortOpenFailureText(port, EBUSY))));
    // The child is killed and reaped before the master is closed.
    holder.kill();
    holder.waitForFinished();
    ::close(master);
}

QTEST_GUILESS_MAIN(TstPortDiagnosis)
#include "tst_port_diagnosis.moc"
