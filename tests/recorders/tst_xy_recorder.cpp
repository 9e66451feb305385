// The XY recorder model: changed points only, the start with a constant input, the ink bar,
// the limit of 8190 counted points, status texts, failed readings, rates and saving.
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_recorder_host.h"
#include "fake_serial_box.h"
#include "interfacebox.h"
#include "recorder_tables.h"
#include "xy_recorder.h"

#include <QSignalSpy>
#include <QTest>

using namespace interfacebox;

// Tests the recorder model alone, without widgets, so the GUI-less test main is enough.
class TstXyRecorder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void constantInputRecordsOnePointAfterTheStartRepaint();
    void fullRecordingCounts8190Points();
    void stopAndStartAgain();
    void quantitiesOfTheAxes_data();
    void quantitiesOfTheAxes();
    void lostBoxEndsTheRecording_data();
    void lostBoxEndsTheRecording();
    void rates_data();
    void rates();
    void savingOnlyAtSlowRatesWhileRecording_data();
    void savingOnlyAtSlowRatesWhileRecording();

private:
    // Same byte layout as on the page tests: B first, A last, 51 counts per volt.
    void setInputs(int a, int b) { adc->readBytes = {std::uint8_t(b), 0, 0, std::uint8_t(a)}; }

    fakes::FakeRecorderHost host;
    fakes::Pcf8591Model* adc = nullptr;
};

// The fixed clock of 12345 keeps any time the recorder reads constant.
void TstXyRecorder::init() {
    interfacebox::ResetDeviceLayerState();
    host = fakes::FakeRecorderHost();
    SetMillisecondClock([] { return 12345u; });
    auto bus = std::make_unique<fakes::FakeI2cBus>();
    adc = &bus->attach<fakes::Pcf8591Model>(0x48);
    SetI2cBus(std::move(bus));
    I2COpenBus();
    setInputs(102, 51);
}

void TstXyRecorder::cleanup() {
    SetMillisecondClock({});
    interfacebox::ResetDeviceLayerState();
}

// An idle tick moves the cursor to (2 V, 1 V) but stores nothing. The start finds the cursor
// already on that point, so it stores nothing either and leaves the bar at 0. Only after
// forgetCursor(), which the page's repaint calls, does the same point count as new.
void TstXyRecorder::constantInputRecordsOnePointAfterTheStartRepaint() {
    XyRecorder recorder(host);
    QCOMPARE(recorder.cursor().x(), XyRecorder::kNoCursor);
    recorder.tick(); // the page is shown: the cursor follows the point
    QCOMPARE(recorder.cursor(), QPointF(2.0, 1.0));
    QCOMPARE(recorder.count(), 0);
    QSignalSpy bar(&recorder, &XyRecorder::barChanged);
    recorder.startStop();
    QVERIFY(recorder.recording());
    QCOMPARE(recorder.count(), 0); // the start tick found the cursor already there
    QCOMPARE(recorder.barPosition(), 0);
    QCOMPARE(host.status, QStringLiteral(" Verbleibende XY-Messpunkte: 0"));
    recorder.tick();
    QCOMPARE(recorder.count(), 0);
    recorder.forgetCursor(); // the repaint the start asked for
    recorder.tick();
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.barPosition(), 8192);
    QCOMPARE(host.status, QStringLiteral(" Verbleibende XY-Messpunkte: 8192"));
    recorder.tick();
    recorder.tick();
    QCOMPARE(recorder.count(), 1);
    // Ticks at an unchanged point emit no bar signal.
    QCOMPARE(bar.count(), 2); // 0 at the start, 8192 at the first point
    setInputs(103, 51);
    recorder.tick();
    // A difference of one raw count (102 to 103) is enough to store a new point.
    QCOMPARE(recorder.count(), 2);
    QCOMPARE(recorder.barPosition(), 8191);
    QCOMPARE(recorder.points()[1].X, 103);
}

// Every tick feeds a different input pair, so each tick can store a point until the limit ends the
// recording by itself. The bar starts at 8192 with the first point and drops one per point, so
// after 8190 points it shows 8193 - 8190 = 3. Ending at the limit emits recordingEnded once and
// never sets the "beendet" status.
void TstXyRecorder::fullRecordingCounts8190Points() {
    XyRecorder recorder(host);
    QSignalSpy ended(&recorder, &XyRecorder::recordingEnded);
    QSignalSpy segments(&recorder, &XyRecorder::cursorMoved);
    recorder.startStop();
    for (int k = 1; k < 9000 && recorder.recording(); ++k) {
        setInputs(k % 256, (k / 256) % 256);
        recorder.tick();
    }
    QVERIFY(!recorder.recording());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(recorder.count(), 8190);
    QCOMPARE(recorder.barPosition(), 3);
    QCOMPARE(host.status, QStringLiteral(" Verbleibende XY-Messpunkte: 3"));
    QVERIFY(!host.statusHistory.contains(QStringLiteral(" XY-Schreiber beendet")));
    // The 8191st point was stored and joined to the previous one, but does not count.
    QCOMPARE(segments.last().at(1).toInt(), 8190);
    QCOMPARE(recorder.exportTable().size(), 8190);
    // A constant cursor tick after the end adds nothing.
    recorder.tick();
    QCOMPARE(recorder.count(), 8190);
}

// The start stores the point it reads and the changed tick adds a second. A stop by startStop()
// sets the "beendet" status, and idle ticks leave it and the points untouched. Starting again
// clears the points and stores only the current reading (X = 50) under the plain file name XY.txt.
void TstXyRecorder::stopAndStartAgain() {
    XyRecorder recorder(host);
    recorder.startStop();
    setInputs(10, 20);
    recorder.tick();
    QCOMPARE(recorder.count(), 2);
    recorder.startStop();
    QVERIFY(!recorder.recording());
    QCOMPARE(host.status, QStringLiteral(" XY-Schreiber beendet"));
    setInputs(30, 40);
    recorder.tick(); // idle: the cursor moves, nothing is stored
    QCOMPARE(recorder.count(), 2);
    QCOMPARE(host.status, QStringLiteral(" XY-Schreiber beendet"));
    setInputs(50, 60);
    recorder.startStop();
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.points()[0].X, 50);
    QCOMPARE(recorder.fileName(), QStringLiteral("XY.txt"));
}

// Quantity indices: 0 A, 1 B, 2 A-B, 3 B-A, 4 A+B. At 51 counts per volt, 120 counts give 2,35 V,
// exported with a comma and two decimals.
void TstXyRecorder::quantitiesOfTheAxes_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QStringList>("row");
    // a = 0, b = 120
    QTest::newRow("(A-B) against B") << 2 << 1 << QStringList{"-2,35", "2,35"};
    QTest::newRow("(B-A) against A") << 3 << 0 << QStringList{"2,35", "0,00"};
    QTest::newRow("(A+B) against (A-B)") << 4 << 2 << QStringList{"2,35", "-2,35"};
}

// The start reads the converter once, emits valuesRead once and stores that reading as the first
// export row.
void TstXyRecorder::quantitiesOfTheAxes() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QStringList, row);
    setInputs(0, 120);
    XyRecorder recorder(host);
    recorder.setXQuantity(x);
    recorder.setYQuantity(y);
    QSignalSpy values(&recorder, &XyRecorder::valuesRead);
    recorder.startStop();
    QCOMPARE(recorder.exportTable().first(), row);
    QCOMPARE(values.count(), 1);
}

void TstXyRecorder::lostBoxEndsTheRecording_data() {
    QTest::addColumn<bool>("hangUp"); // the port hangs up; otherwise the box falls silent
    QTest::newRow("silent box") << false;
    QTest::newRow("port hangs up") << true;
}

// The serial box must be connected before the start so that a later failed reading counts as a
// lost connection. The start then stores its single point. The first failing tick ends the
// recording once and counts one reading failure. It keeps the stored points and the cursor, and
// emits no cursorMoved.
void TstXyRecorder::lostBoxEndsTheRecording() {
    QFETCH(bool, hangUp);
    fakes::FakeSerialBox box;
    box.setReply(211, 0);
    box.setReply(60, 100);
    box.setReply(58, 50);
    QVERIFY(OpenSerialPort(box.portName(), 9600, 8, 1) > 0);
    ReadDigitalInputs();
    QVERIFY(IsConnected());
    XyRecorder recorder(host);
    QSignalSpy lost(&recorder, &XyRecorder::recordingLost);
    QSignalSpy changed(&recorder, &XyRecorder::recordingChanged);
    recorder.startStop();
    QCOMPARE(recorder.count(), 1);
    const QPointF cursor = recorder.cursor();
    if (hangUp)
        box.vanish();
    else {
        box.setSilent(true);
        // A shorter longest reply wait keeps the silent case quick.
        SetLongestReplyWaitMs(50); // nothing comes any more: a shorter wait ends the same way
    }
    QSignalSpy moved(&recorder, &XyRecorder::cursorMoved);
    recorder.tick();
    QCOMPARE(host.readingFailures, 1);
    QCOMPARE(lost.count(), 1);
    QVERIFY(!recorder.recording());
    QCOMPARE(changed.last().first().toBool(), false);
    QCOMPARE(host.status, QStringLiteral(" XY-Schreiber beendet: Verbindung zur Box verloren."));
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.cursor(), cursor);
    QCOMPARE(moved.count(), 0);
    // The cursor follows the converter now, but nothing more is recorded.
    recorder.tick();
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(recorder.cursor().x(), 2.0);
    QCOMPARE(lost.count(), 1);
}

// Indices 0 to 4 map to 10, 100, 1000, 5000 and 60000 ms. No selection (-1) falls back to 100 ms,
// while a new recorder starts at 1000 ms.
void TstXyRecorder::rates_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("interval");
    QTest::newRow("Sehr Schnell") << 0 << 10;
    QTest::newRow("Schnell") << 1 << 100;
    QTest::newRow("Mittel") << 2 << 1000;
    QTest::newRow("Langsam") << 3 << 5000;
    QTest::newRow("Sehr Langsam") << 4 << 60000;
    QTest::newRow("none selected") << -1 << 100;
}

void TstXyRecorder::rates() {
    QFETCH(int, rate);
    QFETCH(int, interval);
    XyRecorder recorder(host);
    QCOMPARE(recorder.timer()->interval(), 1000);
    QVERIFY(!recorder.timer()->isActive());
    recorder.setRate(rate);
    QCOMPARE(recorder.timer()->interval(), interval);
}

// Only "Mittel" and slower save. Three saves are the start plus the two recording ticks; the idle
// tick before the start adds none.
void TstXyRecorder::savingOnlyAtSlowRatesWhileRecording_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("saves");
    QTest::newRow("Sehr Schnell") << 0 << 0;
    QTest::newRow("Schnell") << 1 << 0;
    QTest::newRow("Mittel") << 2 << 3;
    QTest::newRow("Sehr Langsam") << 4 << 3;
}

void TstXyRecorder::savingOnlyAtSlowRatesWhileRecording() {
    QFETCH(int, rate);
    QFETCH(int, saves);
    XyRecorder recorder(host);
    recorder.setRate(rate);
    QSignalSpy due(&recorder, &XyRecorder::saveDue);
    recorder.tick(); // idle ticks never save
    recorder.startStop();
    recorder.tick();
    recorder.tick(); // also when the point did not change
    QCOMPARE(due.count(), saves);
}

QTEST_GUILESS_MAIN(TstXyRecorder)
#include "tst_xy_recorder.moc"
