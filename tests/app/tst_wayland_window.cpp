// The window on a Wayland desktop, as Raspberry Pi OS runs one: tessaro with Qt's wayland
// platform under weston's headless compositor, seen through the compositor's own screenshots.
#include <QTest>

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifndef TESSARO_EXECUTABLE
#error "TESSARO_EXECUTABLE must name the tessaro executable"
#endif

namespace {
// The smallest size the window asks the compositor for (its minimum size at the start width).
constexpr int kWindowArea = 435 * 329;
// weston's desktop panel along the top edge, with its clock.
constexpr int kPanelHeight = 32;

// Pixels below the panel that differ between two pictures of the same size.
int changedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int changed = 0;
    for (int y = kPanelHeight; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return changed;
}

// Whether the shell has drawn its desktop: an output still blank has one colour.
bool drawn(const QImage& picture) {
    QSet<QRgb> colours;
    for (int y = kPanelHeight; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    return colours.size() > 16;
}
} // namespace

class TstWaylandWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowAppearsAndDraws();

private:
    QImage screenshot();
    QProcessEnvironment waylandEnvironment() const;
    QTemporaryDir m_runtime; // XDG_RUNTIME_DIR of the compositor and its clients
    QTemporaryDir m_pictures;
    QProcess m_weston;
    QProcess m_tessaro;
};

QProcessEnvironment TstWaylandWindow::waylandEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("tessaro-test"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

void TstWaylandWindow::initTestCase() {
    QVERIFY(m_runtime.isValid() && m_pictures.isValid());
    QVERIFY(QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner));
    const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
    QVERIFY2(!weston.isEmpty(), "weston is missing (scripts/setup.sh installs it)");
    m_weston.setProcessEnvironment(waylandEnvironment());
    m_weston.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_weston.setStandardOutputFile(QProcess::nullDevice());
    // The pixman renderer draws into memory; the debug protocol lets screenshots be taken.
    m_weston.start(weston,
                   {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                    QStringLiteral("--debug"), QStringLiteral("--socket=tessaro-test"),
                    QStringLiteral("--idle-time=0"), QStringLiteral("--width=800"),
                    QStringLiteral("--height=600")});
    QVERIFY2(m_weston.waitForStarted(), qPrintable(m_weston.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_runtime.filePath(QStringLiteral("tessaro-test"))),
                             30000);
}

void TstWaylandWindow::cleanupTestCase() {
    for (QProcess* p : {&m_tessaro, &m_weston}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(10000)) p->kill();
        p->waitForFinished();
    }
}

QImage TstWaylandWindow::screenshot() {
    QProcess shooter;
    shooter.setProcessEnvironment(waylandEnvironment());
    shooter.setWorkingDirectory(m_pictures.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(30000) || shooter.exitCode() != 0) return {};
    QDir dir(m_pictures.path());
    const QStringList files = dir.entryList({QStringLiteral("*.png")}, QDir::Files);
    QImage picture;
    for (const QString& file : files) {
        picture.load(dir.filePath(file));
        dir.remove(file);
    }
    return picture;
}

void TstWaylandWindow::windowAppearsAndDraws() {
    // The desktop without the window: the shell has drawn its background, and two pictures in
    // a row agree.
    QImage background = screenshot();
    QDeadlineTimer settle(60000);
    for (QImage next = screenshot(); !drawn(background) || changedPixels(background, next) != 0;
         next = screenshot()) {
        QVERIFY2(!settle.hasExpired(), "the compositor's desktop never settled");
        background = next;
        QTest::qWait(200);
    }

    m_tessaro.setProcessEnvironment(waylandEnvironment());
    m_tessaro.start(QStringLiteral(TESSARO_EXECUTABLE), {});
    QVERIFY2(m_tessaro.waitForStarted(), qPrintable(m_tessaro.errorString()));

    // The window has appeared and drawn itself when at least its minimum area has changed.
    QImage shown;
    QDeadlineTimer deadline(120000);
    while (changedPixels(background, shown) < kWindowArea) {
        QVERIFY2(m_tessaro.state() == QProcess::Running,
                 qPrintable(QString::fromLocal8Bit(m_tessaro.readAllStandardError())));
        QVERIFY2(!deadline.hasExpired(), "no window appeared on the Wayland desktop");
        QTest::qWait(200);
        shown = screenshot();
    }
    // For a look by eye: the last picture stays in the test's build folder.
    shown.save(QStringLiteral("wayland_window.png"));
    const QByteArray errors = m_tessaro.readAllStandardError();
    QVERIFY2(!errors.contains("qt.qpa"), errors.constData());

    // What changed was the window: it goes with the program.
    m_tessaro.terminate();
    QVERIFY(m_tessaro.waitForFinished(30000));
    QTRY_VERIFY_WITH_TIMEOUT(changedPixels(background, screenshot()) == 0, 30000);
}

QTEST_GUILESS_MAIN(TstWaylandWindow)
#include "tst_wayland_window.moc"
