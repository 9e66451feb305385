// The window's link to a box, through its real paths ("Seriell verbinden", the recorder pages,
// the program page) against the firmware on the simulated Uno with its reset on open
// (tessaro-virtual-box, reached through its stable link under /dev/shm) and against a silent
// port: a connect never stalls the event loop or a Y-t recording; a box lost during each
// recorder ends the run with its rows kept and the reason in the status line, and a
// continuous run starts again when the same box is back; a program run goes on and reads the
// box again after the reconnect; a box lost during a connect leaves nothing open; another
// box, nothing, or the check box switched off never reconnect.
#include "fake_serial_box.h"
#include "interfacebox.h"
#include "loop_stall.h"
#include "ltessaro1.h"
#include "select_port.h"
#include "time_budget.h"
#include "virtual_box.h"

#include <QTest>

#include <unistd.h>

using namespace interfacebox;

namespace {
const QString kLost = QStringLiteral(" Verbindung getrennt, Simulation aktiv.");

// The path of the virtual box's link and the port name it gives.
QString linkPath(const char* tag) {
    return QStringLiteral("/dev/shm/tessaro-window-%1-%2").arg(::getpid()).arg(tag);
}
QString portOf(const QString& path) {
    return path.mid(5);
}
} // namespace

class TstWindowLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectNeverStallsTheWindow();
    void lossDuringARecording_data();
    void lossDuringARecording();
    void lossDuringAProgramRun();
    void lossDuringAConnect();
    void comebacks_data();
    void comebacks();

private:
    // Starts a box with A at 2 V and B at 3 V (raw 102 and 153), resetting when its port
    // opens, behind the link `path`; connects the window to it through the link's name.
    bool startAndConnect(VirtualBox& box, const QString& path);
    std::unique_ptr<TForm1> form;
};

void TstWindowLink::init() {
    form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
    form->heldKeys.holdCtrl(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TstWindowLink::cleanup() {
    form.reset();
    CloseSerialPort();
}

bool TstWindowLink::startAndConnect(VirtualBox& box, const QString& path) {
    QString error;
    if (!box.start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!box.command(QStringLiteral("a 2")) || !box.command(QStringLiteral("b 3"))) return false;
    OverviewPage* p = form->overview;
    selectPort(p, portOf(path));
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    if (!QTest::qWaitFor([] { return IsConnected(); }, 10000)) return false;
    return form->statusText() == identifiedFirmware(portOf(path));
}

void TstWindowLink::connectNeverStallsTheWindow() {
    // Nothing answers: the connect probes and waits for 2.5 s, all from the event loop.
    fakes::FakeSerialBox silent;
    silent.setSilent(true);
    YtPage* yt = form->ytPage;
    yt->Timeyt->setCurrentIndex(3); // 10 s at 20 ms
    yt->TimeytChange();
    yt->ButtonYTClick();
    QVERIFY(yt->recorder().running());
    OverviewPage* p = form->overview;
    selectPort(p, QString::fromStdString(silent.portName()));
    LoopStall stall;
    // The run-queue wait at each sample: time the machine gave to others is no gap of ours.
    QHash<int, double> waitedAt;
    const auto noted = connect(&yt->recorder(), &YtRecorder::sampleStored, this,
                               [&waitedAt](int index) { waitedAt[index] = runQueueWaitMs(); });
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    const int firstSample = yt->recorder().count();
    QVERIFY(p->link->connecting());
    QTRY_VERIFY_WITH_TIMEOUT(!p->link->connecting(), 10000);
    stall.stop();
    disconnect(noted);
    const int lastSample = yt->recorder().count();
    yt->ButtonYTClick();
    QCOMPARE(form->statusText(), QStringLiteral(" TY-Schreiber beendet"));
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY2(stall.longest() < timeBudgetMs(50), qPrintable(QString::number(stall.longest())));
    // Samples went on while the connect waited: never a gap of more than two intervals.
    QVERIFY2(lastSample - firstSample > 50, qPrintable(QString::number(lastSample)));
    const auto& samples = yt->recorder().samples();
    for (int i = firstSample + 1; i < lastSample; ++i) {
        if (!waitedAt.contains(i) || !waitedAt.contains(i - 1)) continue;
        const double gap = samples[std::size_t(i)].t - samples[std::size_t(i - 1)].t;
        const double ours = gap - (waitedAt[i] - waitedAt[i - 1]);
        QVERIFY2(ours <= timeBudgetMs(40),
                 qPrintable(QStringLiteral("sample %1: %2 ms after the one before, "
                                           "%3 of them the program's")
                                .arg(i)
                                .arg(gap)
                                .arg(ours)));
    }
}

void TstWindowLink::lossDuringARecording_data() {
    QTest::addColumn<QString>("recorder");
    QTest::addColumn<bool>("continuous");
    QTest::newRow("Y-t") << "yt" << false;
    QTest::newRow("Y-t, continuous") << "yt" << true;
    QTest::newRow("XY") << "xy" << false;
    QTest::newRow("bit") << "bit" << false;
    QTest::newRow("bit, continuous") << "bit" << true;
}

void TstWindowLink::lossDuringARecording() {
    QFETCH(QString, recorder);
    QFETCH(bool, continuous);
    const QString path = linkPath("recording");
    VirtualBox box({QStringLiteral("--reset-on-open"), QStringLiteral("--link"), path});
    QVERIFY(startAndConnect(box, path));
    // What the recorder has stored, and whether every stored value is the box's.
    std::function<int()> count;
    std::function<bool(int)> fromTheBox;
    std::function<bool()> running;
    std::function<QString(int)> describe;
    QString lost;
    QPushButton* button = nullptr;
    if (recorder == "yt") {
        YtRecorder& r = form->ytPage->recorder();
        form->ytPage->ytdauer->setChecked(continuous);
        count = [&r] { return r.count(); };
        fromTheBox = [&r](int i) {
            return r.samples()[std::size_t(i)].A == 102 && r.samples()[std::size_t(i)].B == 153;
        };
        running = [&r] { return r.running() && !r.waitingForBox(); };
        describe = [&r](int i) {
            const auto& s = r.samples()[std::size_t(i)];
            return QStringLiteral("A %1, B %2, t %3").arg(s.A).arg(s.B).arg(s.t);
        };
        lost = QStringLiteral(" TY-Schreiber");
        button = form->ytPage->ButtonYT;
    } else if (recorder == "bit") {
        BitRecorder& r = form->bitPage->recorder();
        form->bitPage->bitdauer->setChecked(continuous);
        count = [&r] { return r.count(); };
        fromTheBox = [&r](int i) { return r.samples()[std::size_t(i)].v == 255; };
        running = [&r] { return r.running() && !r.waitingForBox(); };
        lost = QStringLiteral(" Bit-Schreiber");
        button = form->bitPage->ButtonDD;
    } else {
        XyRecorder& r = form->xyPage->recorder();
        form->xyPage->xytime->setCurrentIndex(1); // 100 ms
        form->xyPage->xytimeChange();
        count = [&r] { return r.count(); };
        fromTheBox = [&r](int i) {
            return r.points()[std::size_t(i)].X == 102 && r.points()[std::size_t(i)].Y == 153;
        };
        running = [&r] { return r.recording(); };
        lost = QStringLiteral(" XY-Schreiber");
        button = form->xyPage->ButtonXY;
    }
    lost += continuous ? QStringLiteral(" unterbrochen: Verbindung zur Box verloren, wartet auf "
                                        "die Box.")
                       : QStringLiteral(" beendet: Verbindung zur Box verloren.");
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(count() >= (recorder == "xy" ? 1 : 10));

    QVERIFY(box.command(QStringLiteral("unplug")));
    QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), lost, 3000);
    QVERIFY(!IsConnected());
    QVERIFY(!form->overview->CheckBoxNeedle->isChecked());
    QCOMPARE(button->text(), continuous ? QStringLiteral("&Stop") : QStringLiteral("&Start"));
    const int kept = count();
    QVERIFY(kept > 0);
    QTest::qWait(500);
    QCOMPARE(count(), kept);
    for (int i = 0; i < kept; ++i)
        QVERIFY2(fromTheBox(i), qPrintable(QStringLiteral("%1 of %2: %3")
                                               .arg(i)
                                               .arg(kept)
                                               .arg(describe ? describe(i) : QString())));

    // The box is plugged in again: the same box, connected again by itself.
    QVERIFY(box.command(QStringLiteral("plug")));
    QTRY_VERIFY_WITH_TIMEOUT(IsConnected(), 3000);
    QVERIFY(form->overview->CheckBoxNeedle->isChecked());
    if (!continuous) {
        QCOMPARE(form->statusText(),
                 QStringLiteral(" Wieder verbunden:") + identifiedFirmware(portOf(path)));
        QTest::qWait(300);
        QVERIFY(!running());
        QCOMPARE(count(), kept);
        return;
    }
    // The series goes on with a new run, measured on the box again.
    QTRY_VERIFY(running() && count() >= 5);
    for (int i = 0; i < count() - 1; ++i)
        QVERIFY2(fromTheBox(i), qPrintable(QString::number(i)));
    QTest::mouseClick(button, Qt::LeftButton);
}

void TstWindowLink::lossDuringAProgramRun() {
    const QString path = linkPath("program");
    VirtualBox box({QStringLiteral("--reset-on-open"), QStringLiteral("--link"), path});
    QVERIFY(startAndConnect(box, path));
    ProgramPage* page = form->programPage;
    page->ListBox1real.lines = {"PROGRAMM", " Wiederhole", " \tSchreibe A-Eingang",
                                " Bis Tastendruck", "ENDE."};
    page->ListBox1realClick();
    page->run->Slider1Change(2); // 20 ms a line
    QPlainTextEdit* memo = page->TabSheetRUN->Memo1p;
    auto lastLine = [memo] {
        return memo->toPlainText().section(QLatin1Char('\n'), -1, -1).trimmed();
    };
    page->run->ButtonRUNClick();
    QTRY_COMPARE(lastLine(), QStringLiteral("102"));
    QVERIFY(box.command(QStringLiteral("unplug")));
    QTRY_VERIFY_WITH_TIMEOUT(!IsConnected(), 3000);
    // The run goes on with the simulation meanwhile, as a program run does.
    QVERIFY(page->run->IsRunning());
    QVERIFY(box.command(QStringLiteral("a 4")));
    QVERIFY(box.command(QStringLiteral("plug")));
    QTRY_VERIFY_WITH_TIMEOUT(IsConnected(), 3000);
    // And reads the box again once it is back (4 V: 204).
    QTRY_COMPARE(lastLine(), QStringLiteral("204"));
    QVERIFY(page->run->IsRunning());
    page->run->ButtonRUNClick();
}

void TstWindowLink::lossDuringAConnect() {
    // The Uno as sold takes a quarter of a second to connect; it is unplugged meanwhile.
    const QString path = linkPath("connect");
    VirtualBox box({QStringLiteral("--bootloader"), QStringLiteral(TESSARO_OPTIBOOT_HEX),
                    QStringLiteral("--link"), path});
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));
    OverviewPage* p = form->overview;
    selectPort(p, portOf(path));
    QTest::mouseClick(p->Button1, Qt::LeftButton);
    QVERIFY(p->link->connecting());
    QVERIFY(box.command(QStringLiteral("unplug")));
    QTRY_VERIFY(!p->link->connecting());
    QCOMPARE(form->statusText(), kLost);
    QVERIFY(!IsConnected());
    QCOMPARE(SerialHandle(), 0);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(p->Timer2->isActive());
    // A box that never answered is not waited for.
    QVERIFY(box.command(QStringLiteral("plug")));
    QTest::qWait(1500);
    QVERIFY(!IsConnected());
}

void TstWindowLink::comebacks_data() {
    QTest::addColumn<QString>("comeback");
    QTest::addColumn<bool>("reconnect"); // "Automatisch wiederverbinden"
    QTest::addColumn<bool>("taken");
    QTest::newRow("the same box") << "same" << true << true;
    QTest::newRow("the same box, reconnect switched off") << "same" << false << false;
    QTest::newRow("another box on another path") << "other" << true << false;
    QTest::newRow("nothing") << "nothing" << true << false;
}

void TstWindowLink::comebacks() {
    QFETCH(QString, comeback);
    QFETCH(bool, reconnect);
    QFETCH(bool, taken);
    OverviewPage* p = form->overview;
    QVERIFY(p->CheckBoxReconnect->isChecked()); // on by default
    if (!reconnect) QTest::mouseClick(p->CheckBoxReconnect, Qt::LeftButton);
    QCOMPARE(p->link->reconnect(), reconnect);
    const QString path = linkPath("comeback");
    VirtualBox box({QStringLiteral("--reset-on-open"), QStringLiteral("--link"), path});
    QVERIFY(startAndConnect(box, path));
    QVERIFY(box.command(QStringLiteral("unplug")));
    QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), kLost, 3000);
    QTRY_COMPARE(p->Timer2->interval(), 50);

    VirtualBox other({QStringLiteral("--reset-on-open")});
    if (comeback == "same") QVERIFY(box.command(QStringLiteral("plug")));
    if (comeback == "other") QVERIFY(other.start());
    QElapsedTimer back;
    back.start();
    if (taken) {
        QTRY_VERIFY_WITH_TIMEOUT(IsConnected(), timeBudgetMs(3000));
        QVERIFY2(back.elapsed() < timeBudgetMs(1000), qPrintable(QString::number(back.elapsed())));
        QCOMPARE(form->statusText(),
                 QStringLiteral(" Wieder verbunden:") + identifiedFirmware(portOf(path)));
        QVERIFY(p->CheckBoxNeedle->isChecked());
        QTRY_COMPARE(p->Timer2->interval(), 100);
        return;
    }
    QTest::qWait(2500);
    QVERIFY(!IsConnected());
    QCOMPARE(form->statusText(), kLost);
}

QTEST_MAIN(TstWindowLink)
#include "tst_window_link.moc"
