// Stations as the user starts them, against a real mosquitto on 127.0.0.1: "tessaro --publish"
// with a recording, alone until a signal or a crash, with bad addresses and a refused
// broker; and the window publishing its live readings and a Y-t recording.
#include "../app/tessaro_process.h"
#include "class_listener.h"
#include "mosquitto_broker.h"

#include "class_model.h"
#include "ltessaro1.h"
#include "mqtt_client.h"
#include "station_publisher.h"

#include <QTest>

namespace {

QString url(int port, const QString& station = QStringLiteral("Tisch%201")) {
    return QStringLiteral("mqtt://127.0.0.1:%1/7b/%2").arg(port).arg(station);
}
} // namespace

class TstClassStations : public QObject {
    Q_OBJECT
private slots:
    void recordingPublishesEverySample();
    void aloneUntilSignalOrCrash_data();
    void aloneUntilSignalOrCrash();
    void badAddresses_data();
    void badAddresses();
    void refusedBrokerLeavesRecordingAlone();
    void windowPublishesLiveAndRecording();
};

void TstClassStations::recordingPublishesEverySample() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    ClassListener view(broker.port());
    QTRY_VERIFY(view.client.isConnected());
    Tessaro run({QStringLiteral("--record"), QStringLiteral("yt"), QStringLiteral("--duration"),
                 QStringLiteral("0"), QStringLiteral("--publish"), url(broker.port())});
    QCOMPARE(run.finish(), 0);
    const int rows = int(run.out().trimmed().split(QLatin1Char('\n')).size());
    QVERIFY2(rows > 20, qPrintable(run.out()));
    QVERIFY2(run.err().contains(QStringLiteral("Klasse 7b, Station Tisch 1: mit Broker")),
             qPrintable(run.err()));
    QTRY_VERIFY(view.only() && !view.only()->online); // said goodbye at the end
    const StationState* s = view.only();
    QCOMPARE(s->name, QStringLiteral("Tisch 1"));
    // Every sample of the table arrived (the tick that ends the run sends one more).
    QVERIFY2(s->samples == rows || s->samples == rows + 1,
             qPrintable(QStringLiteral("%1 samples, %2 rows").arg(s->samples).arg(rows)));
    QCOMPARE(s->lostSamples, 0);
    QCOMPARE(s->lastRecorder, QStringLiteral("yt"));
    QVERIFY(s->hasLive);
}

void TstClassStations::aloneUntilSignalOrCrash_data() {
    QTest::addColumn<int>("signo");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("SIGTERM: goodbye") << int(SIGTERM) << 143;
    QTest::newRow("SIGKILL: the will") << int(SIGKILL) << -1;
}

void TstClassStations::aloneUntilSignalOrCrash() {
    QFETCH(int, signo);
    MosquittoBroker broker;
    QVERIFY(broker.start());
    ClassListener view(broker.port());
    Tessaro station({QStringLiteral("--publish"), url(broker.port())});
    QTRY_VERIFY_WITH_TIMEOUT(view.only() && view.only()->online && view.only()->curve.size() >= 5,
                             10000);
    QCOMPARE(view.only()->live.box, false);
    station.signal(signo);
    QTEST(station.finish(), "exitCode");
    QTRY_VERIFY_WITH_TIMEOUT(!view.only()->online, 5000);
}

void TstClassStations::badAddresses_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("wildcard") << QStringList{"--publish", "mqtt://127.0.0.1/7b/Tisch+1"} << "+ # /";
    QTest::newRow("slash") << QStringList{"--publish", "mqtt://127.0.0.1/7b/a/b"} << "zu viele";
    QTest::newRow("scheme") << QStringList{"--publish", "tcp://127.0.0.1/7b/a"} << "mqtt://";
    QTest::newRow("password") << QStringList{"--publish", "mqtt://u:pw@127.0.0.1/7b/a"}
                              << "Passwort";
    QTest::newRow("value missing") << QStringList{"--record", "yt", "--publish"} << "Wert fehlt";
    QTest::newRow("view without class")
        << QStringList{"--klasse", "mqtt://127.0.0.1"} << "Klasse fehlt";
}

void TstClassStations::badAddresses() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    Tessaro run(args);
    QCOMPARE(run.finish(), 2);
    QVERIFY2(run.err().contains(message), qPrintable(run.err()));
    QVERIFY(run.err().contains(QStringLiteral("Ungültige Broker-Adresse")) ||
            run.err().contains(QStringLiteral("Wert fehlt")));
    QVERIFY(run.out().isEmpty());
}

void TstClassStations::refusedBrokerLeavesRecordingAlone() {
    MosquittoBroker nobody; // never started: its port refuses
    Tessaro run({QStringLiteral("--record"), QStringLiteral("yt"), QStringLiteral("--duration"),
                 QStringLiteral("0"), QStringLiteral("--publish"), url(nobody.port())});
    QCOMPARE(run.finish(), 0);
    QVERIFY2(run.err().contains(QStringLiteral("nicht erreichbar: Verbindung abgelehnt")),
             qPrintable(run.err()));
    QVERIFY(run.out().split(QLatin1Char('\n')).size() > 20);
}

void TstClassStations::windowPublishesLiveAndRecording() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    ClassListener view(broker.port());
    TForm1 window({QStringLiteral("tessaro")});
    window.showError = [](const QString& e) { QFAIL(qPrintable(e)); };
    QVERIFY(window.MenuKlasse);
    QCOMPARE(window.MenuKlasse->actions().size(), 2);
    QString error;
    const auto address = ParseBrokerUrl(url(broker.port(), QStringLiteral("Fenster")), true, error);
    QVERIFY(address);
    QVERIFY(window.startPublishing(*address));
    QTRY_VERIFY(window.statusText().contains(QStringLiteral("Station Fenster: mit Broker")));
    QTRY_VERIFY(view.only() && view.only()->hasLive);
    window.ytPage->ButtonYTClick();
    QTRY_VERIFY_WITH_TIMEOUT(view.only()->samples >= 10, 10000);
    QCOMPARE(view.only()->lastRecorder, QStringLiteral("yt"));
    QCOMPARE(view.only()->lastRun, 1);
    window.ytPage->ButtonYTClick();
}

QTEST_MAIN(TstClassStations)
#include "tst_class_stations.moc"
