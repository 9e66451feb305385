// Stations and the teacher's model against a real mosquitto on 127.0.0.1: publishing, the
// birth message and the will, hostile messages through the broker, refused and restarted
// brokers with the reconnect back-off, passwords and TLS.
#include "class_listener.h"
#include "mosquitto_broker.h"

#include "class_model.h"
#include "mqtt_client.h"
#include "station_publisher.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {
BrokerUrl address(int port, const QString& station = QStringLiteral("Tisch 1"), bool tls = false) {
    BrokerUrl b;
    b.host = QStringLiteral("127.0.0.1");
    b.port = port;
    b.tls = tls;
    b.className = QStringLiteral("7b");
    b.station = station;
    return b;
}

struct Station {
    StationPublisher publisher;
    double a = 1.0;
    explicit Station(int port, const QString& name = QStringLiteral("Tisch 1"),
                     const Credentials& c = {}, bool tls = false, const QString& ca = {}) {
        publisher.readLive = [this] {
            LiveValues v;
            v.aVolts = a;
            v.bVolts = 2.0;
            v.inputs = 0x81;
            return v;
        };
        publisher.setLiveInterval(50);
        publisher.setRetryDelays({200, 400, 800});
        publisher.start(address(port, name, tls), c, ca);
    }
};
} // namespace

class TstClassNetwork : public QObject {
    Q_OBJECT
private slots:
    void publishedReadingsReachTheView();
    void willMarksStationOffline();
    void refusedBrokerRetriedWithGrowingPauses();
    void brokerRestartShowsGapAndBothReconnect();
    void passwordFromFile();
    void tlsWithTheClassCertificate();
};

void TstClassNetwork::publishedReadingsReachTheView() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    ClassListener view(broker.port());
    QTRY_VERIFY(view.client.isConnected());
    Station station(broker.port());
    QTRY_VERIFY(view.only() && view.only()->hasLive);
    const StationState* s = view.only();
    QCOMPARE(s->name, QStringLiteral("Tisch 1"));
    QCOMPARE(s->session, station.publisher.session());
    QVERIFY(s->online);
    QCOMPARE(s->live.inputs, 0x81);
    station.a = 3.25;
    QTRY_COMPARE(view.only()->live.aVolts, 3.25);

    // Samples of a recording arrive in order, none lost.
    const int run = station.publisher.beginRun();
    for (int i = 0; i < 200; ++i) {
        RecordedSample sample;
        sample.run = run;
        sample.index = i;
        sample.seconds = i * 0.02;
        station.publisher.publishSample(sample);
    }
    QTRY_COMPARE(view.only()->samples, 200);
    QCOMPARE(view.only()->lostSamples, 0);
    QCOMPARE(view.only()->lastRun, run);

    // Someone else publishes rubbish and an oversized message on the station's topics.
    MqttClient rogue("rogue");
    rogue.setBroker(address(broker.port()), {});
    rogue.start();
    QTRY_VERIFY(rogue.isConnected());
    QVERIFY(rogue.publish("tessaro/7b/Tisch 1/live", QByteArray(100000, '{'), 0, false));
    QTRY_VERIFY(view.model.showsInvalid(*view.only()));
    QVERIFY(view.only()->invalidReason.contains(QStringLiteral("zu groß")));
    QCOMPARE(view.only()->session, station.publisher.session());

    // A goodbye: offline at once, not by the will's time-out.
    station.publisher.stop();
    QTRY_VERIFY(!view.only()->online);
}

void TstClassNetwork::willMarksStationOffline() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    ClassListener view(broker.port());
    QTRY_VERIFY(view.client.isConnected());
    // A client with the station's will that vanishes without a goodbye, as a crashed
    // station does: the broker sends the will.
    auto gone = std::make_unique<MqttClient>("tessaro-s1");
    gone->setBroker(address(broker.port()), {});
    gone->setWill("tessaro/7b/Tisch 1/status", StatusPayload(QStringLiteral("s1"), false, 1));
    gone->start();
    QTRY_VERIFY(gone->isConnected());
    QVERIFY(gone->publish("tessaro/7b/Tisch 1/status", StatusPayload(QStringLiteral("s1"), true, 1),
                          1, true));
    QTRY_VERIFY(view.only() && view.only()->online);
    gone.reset();
    QTRY_VERIFY(!view.only()->online);
    // A view that starts later does not show yesterday's goodbye as a tile.
    ClassListener late(broker.port(), false, {}, "tessaro-view-late");
    QTRY_VERIFY(late.client.isConnected());
    QTest::qWait(300);
    QCOMPARE(late.model.count(), 0);
}

void TstClassNetwork::refusedBrokerRetriedWithGrowingPauses() {
    MosquittoBroker broker; // not started yet: its port refuses
    Station station(broker.port());
    QList<int> pauses;
    connect(station.publisher.client(), &MqttClient::statusChanged, this, [&](const QString& t) {
        if (t.contains(QStringLiteral("neuer Versuch")))
            pauses << station.publisher.client()->retryDelayMs();
    });
    QTRY_VERIFY(station.publisher.statusText().contains(QStringLiteral("Verbindung abgelehnt")));
    QVERIFY(station.publisher.statusText().contains(QStringLiteral("neuer Versuch in")));
    QTRY_VERIFY_WITH_TIMEOUT(pauses.size() >= 4, 10000);
    QCOMPARE(pauses.mid(0, 4), QList<int>({200, 400, 800, 800}));
    QVERIFY(broker.start());
    QTRY_VERIFY_WITH_TIMEOUT(station.publisher.connected(), 10000);
    QVERIFY(station.publisher.statusText().contains(QStringLiteral("verbunden")));
}

void TstClassNetwork::brokerRestartShowsGapAndBothReconnect() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    ClassListener view(broker.port());
    Station station(broker.port());
    QTRY_VERIFY(view.only() && view.only()->curve.size() > 3);
    const QString session = station.publisher.session();
    broker.stop();
    QTRY_VERIFY(!station.publisher.connected());
    QTRY_VERIFY(station.publisher.statusText().contains(QStringLiteral("nicht erreichbar")));
    // The station keeps its samples' numbering while the broker is away.
    for (int i = 0; i < 5; ++i)
        station.publisher.publishSample(RecordedSample{});
    QTRY_VERIFY_WITH_TIMEOUT(view.model.silent(*view.only()), 5000);
    const qint64 before = view.only()->curve.back().atMs;
    QVERIFY(broker.start());
    QTRY_VERIFY_WITH_TIMEOUT(station.publisher.connected() && view.client.isConnected(), 10000);
    // Connected is not yet subscribed: samples go out at QoS 0, so one sent before the view's
    // subscription is back is gone for good. A fresh reading shows the path is open again.
    QTRY_VERIFY_WITH_TIMEOUT(view.only() && view.only()->curve.back().atMs > before, 10000);
    station.publisher.publishSample(RecordedSample{});
    QTRY_COMPARE(view.only()->samples, 1);
    QCOMPARE(view.only()->session, session);
    QVERIFY(view.only()->online);
    // The gap: a pause in the curve, longer than any pause between readings.
    const auto& curve = view.only()->curve;
    qint64 longest = 0;
    for (std::size_t i = 1; i < curve.size(); ++i)
        longest = std::max(longest, curve[i].atMs - curve[i - 1].atMs);
    QVERIFY2(longest >= 1000, qPrintable(QString::number(longest)));
}

void TstClassNetwork::passwordFromFile() {
    MosquittoBroker broker;
    QVERIFY(broker.requirePassword(QStringLiteral("lehrer"), QStringLiteral("g3heim")));
    QVERIFY(broker.start());
    {
        Station wrong(broker.port(), QStringLiteral("T"),
                      Credentials{QStringLiteral("lehrer"), QStringLiteral("falsch"), {}});
        QTRY_VERIFY(wrong.publisher.statusText().contains(QStringLiteral("Passwort falsch")) ||
                    wrong.publisher.statusText().contains(QStringLiteral("nicht berechtigt")));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zugang"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("user=lehrer\npassword=g3heim\n");
    f.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcessEnvironment env;
    env.insert(QStringLiteral("TESSARO_MQTT_CREDENTIALS"), path);
    QString error;
    const auto credentials = LoadCredentials(env, error);
    QVERIFY2(credentials, qPrintable(error));
    Station right(broker.port(), QStringLiteral("T"), *credentials);
    QTRY_VERIFY(right.publisher.connected());
}

void TstClassNetwork::tlsWithTheClassCertificate() {
    MosquittoBroker broker;
    const QString ca = broker.useTls();
    if (ca.isEmpty()) QFAIL("openssl could not make the test certificates");
    QVERIFY(broker.start());
    {
        // Without the class's CA the broker's certificate is not trusted.
        Station untrusted(broker.port(), QStringLiteral("T"), {}, true);
        QTRY_VERIFY(untrusted.publisher.statusText().contains(QStringLiteral("nicht erreichbar")));
        QVERIFY(!untrusted.publisher.connected());
    }
    ClassListener view(broker.port(), true, ca);
    Station station(broker.port(), QStringLiteral("T"), {}, true, ca);
    QTRY_VERIFY(view.only() && view.only()->hasLive);
}

QTEST_GUILESS_MAIN(TstClassNetwork)
#include "tst_class_network.moc"
