// Broker addresses, names, the credentials file, the payload reader on hostile input and the
// teacher's model (join, leave, will, gaps, conflicts, takeover) fed with messages directly.
#include "broker_url.h"
#include "class_model.h"
#include "credentials.h"
#include "station_messages.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Each slot drives the broker address parser, the credentials loader, the payload writer and
// reader, or a ClassModel fed with topic and payload directly, so no broker or network is needed.
class TstClassMessages : public QObject {
    Q_OBJECT
private slots:
    void brokerUrl_data();
    void brokerUrl();
    void credentials_data();
    void credentials();
    void roundTrip();
    void hostilePayload_data();
    void hostilePayload();
    void foreignTopicsIgnored();
    void joinLiveAndWill();
    void retainedGoodbyeOfEarlierLessonIgnored();
    void sequenceGapsCounted();
    void sameNameTwiceIsConflict();
    void restartedStationTakesOverItsTile();
    void invalidMarksTileAndExpires();
    void offlineStationRemovedLater();
    void hostileFloodStaysBounded();
    void csvHoldsEveryStation();

private:
    // Shared by every test function of the object and never reset, so each test only relies on how
    // far it advances the clock from whatever value it finds.
    qint64 m_now = 0;
    // The lambda reads m_now at each call, so advancing m_now later moves the model's time without
    // touching the model.
    void useFakeClock(ClassModel& m) {
        m.clock = [this] { return m_now; };
    }
    // Raw counts are the volts times 51, truncated: live(2.51, 1) gives aRaw 128 and bRaw 51. The
    // fixed inputs 5 and outputs 3 reappear at the end of the CSV row checked in
    // csvHoldsEveryStation.
    static LiveValues live(double a, double b) {
        LiveValues v;
        v.aVolts = a;
        v.bVolts = b;
        v.aRaw = int(a * 51);
        v.bRaw = int(b * 51);
        v.inputs = 5;
        v.outputs = 3;
        return v;
    }
};

void TstClassMessages::brokerUrl_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withStation");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("station");
    // Each refused row's errorPart is a piece of the German error text. An empty errorPart means
    // accepted, except for the rows brokerUrl refuses by their tag.
    QTest::addColumn<QString>("errorPart"); // empty: accepted

    QTest::newRow("station") << "mqtt://schule.lan/7b/Tisch 3" << true << "schule.lan" << 1883
                             << false << "7b"
                             << "Tisch 3"
                             << "";
    QTest::newRow("port, encoded")
        << "mqtt://127.0.0.1:1884/7b/Tisch%203" << true << "127.0.0.1" << 1884 << false << "7b"
        << "Tisch 3"
        << "";
    QTest::newRow("tls default port")
        << "mqtts://broker/Physik" << false << "broker" << 8883 << true << "Physik"
        << ""
        << "";
    // Percent-encoded UTF-8 in the class name is decoded, so %20%C3%A4 becomes a space and an ä.
    QTest::newRow("umlaut") << "mqtt://h/Klasse%20%C3%A4/Gruppe" << true << "h" << 1883 << false
                            << "Klasse ä"
                            << "Gruppe"
                            << "";
    // withStation false means only a class is expected, so a third path part is too many. The next
    // row is the reverse case.
    QTest::newRow("view with station") << "mqtt://h/7b/x" << false << "" << 0 << false << ""
                                       << ""
                                       << "zu viele";
    QTest::newRow("station missing") << "mqtt://h/7b" << true << "" << 0 << false << ""
                                     << ""
                                     << "fehlen";
    QTest::newRow("scheme") << "http://h/7b/x" << true << "" << 0 << false << ""
                            << ""
                            << "mqtt://";
    QTest::newRow("no host") << "mqtt:///7b/x" << true << "" << 0 << false << ""
                             << ""
                             << "Rechner fehlt";
    // Port 99999 is above 65535. This row and "garbage" carry no errorPart; brokerUrl lists their
    // tags as refused, and contains("") is always true, so only the error prefix is checked for
    // them.
    QTest::newRow("bad port") << "mqtt://h:99999/7b/x" << true << "" << 0 << false << ""
                              << ""
                              << "";
    QTest::newRow("password in url") << "mqtt://u:geheim@h/7b/x" << true << "" << 0 << false << ""
                                     << ""
                                     << "Passwort";
    QTest::newRow("plus") << "mqtt://h/7b/Tisch+3" << true << "" << 0 << false << ""
                          << ""
                          << "+ # /";
    QTest::newRow("hash") << "mqtt://h/7b/Tisch#3" << true << "" << 0 << false << ""
                          << ""
                          << "#";
    // The slash is refused even when percent-encoded, so decoding cannot add a topic level.
    QTest::newRow("encoded slash") << "mqtt://h/7b/a%2Fb" << true << "" << 0 << false << ""
                                   << ""
                                   << "+ # /";
    QTest::newRow("control") << "mqtt://h/7b/a%01b" << true << "" << 0 << false << ""
                             << ""
                             << "Steuerzeichen";
    // A station name of 41 characters is refused.
    QTest::newRow("too long") << "mqtt://h/7b/" + QString(41, QLatin1Char('x')) << true << "" << 0
                              << false << ""
                              << ""
                              << "zu lang";
    QTest::newRow("garbage") << "::::" << true << "" << 0 << false << ""
                             << ""
                             << "";
}

void TstClassMessages::brokerUrl() {
    QFETCH(QString, text);
    QFETCH(bool, withStation);
    QFETCH(QString, errorPart);
    QString error;
    const auto url = ParseBrokerUrl(text, withStation, error);
    // A row is refused when it has an errorPart or is one of the two tags without one.
    const bool refused = QByteArray(QTest::currentDataTag()) == "bad port" ||
                         QByteArray(QTest::currentDataTag()) == "garbage" || !errorPart.isEmpty();
    if (refused) {
        QVERIFY(!url);
        QVERIFY2(error.startsWith(QStringLiteral("Ungültige Broker-Adresse")), qPrintable(error));
        QVERIFY2(error.contains(errorPart), qPrintable(error));
        return;
    }
    QVERIFY2(url, qPrintable(error));
    QTEST(url->host, "host");
    QTEST(url->port, "port");
    QTEST(url->tls, "tls");
    QTEST(url->className, "className");
    QTEST(url->station, "station");
    // What text() writes reads back the same.
    const auto again = ParseBrokerUrl(url->text(), withStation, error);
    QVERIFY2(again, qPrintable(url->text()));
    QCOMPARE(again->station, url->station);
    QCOMPARE(again->port, url->port);
}

void TstClassMessages::credentials_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("errorPart");
    // Modes are octal literals: 0600 lets only the owner read and write, and 0644 also lets group
    // and others read, which the loader must refuse.
    QTest::newRow("private") << QByteArray("user=lehrer\npassword=g3heim\n") << 0600 << "lehrer"
                             << "";
    QTest::newRow("crlf") << QByteArray("user=a\r\npassword=b\r\n") << 0400 << "a"
                          << "";
    QTest::newRow("readable by others") << QByteArray("user=a\npassword=b\n") << 0644 << ""
                                        << "chmod 600";
    QTest::newRow("no user") << QByteArray("password=b\n") << 0600 << ""
                             << "user=";
    // 5000 bytes of 'x' with no line break.
    QTest::newRow("too big") << QByteArray(5000, 'x') << 0600 << ""
                             << "gewöhnliche";
}

void TstClassMessages::credentials() {
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, errorPart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zugang"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // Clears every permission bit first; the chmod below then sets exactly the row's mode.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    QProcessEnvironment env;
    // The loader takes the file path from this variable in the given environment, not from the
    // process's own environment.
    env.insert(QStringLiteral("TESSARO_MQTT_CREDENTIALS"), path);
    QString error;
    const auto c = LoadCredentials(env, error);
    if (!errorPart.isEmpty()) {
        QVERIFY(!c);
        QVERIFY2(error.contains(errorPart), qPrintable(error));
        // Even when loading fails, the error text must not repeat the file's password line.
        QVERIFY(!error.contains(QStringLiteral("password=")));
        return;
    }
    QVERIFY2(c, qPrintable(error));
    QTEST(c->user, "user");
    QVERIFY(!c->password.isEmpty());
    // The environment wins over any file.
    env.insert(QStringLiteral("TESSARO_MQTT_USER"), QStringLiteral("umgebung"));
    QCOMPARE(LoadCredentials(env, error)->user, QStringLiteral("umgebung"));
}

void TstClassMessages::roundTrip() {
    LiveValues v = live(2.51, 1.0);
    v.box = true;
    v.quantities << Quantity{QStringLiteral("Temperatur"), QStringLiteral("°C"), 21.5};
    // Topics are tessaro/<class>/<station>/<leaf>, and the station keeps its space unencoded.
    const QByteArray topic = StationTopic(QStringLiteral("7b"), QStringLiteral("Tisch 3"), "live");
    QCOMPARE(topic, QByteArray("tessaro/7b/Tisch 3/live"));
    ReadResult r = ReadStationMessage(QStringLiteral("7b"), topic,
                                      LivePayload(QStringLiteral("abc123"), 7, 1700000000123, v));
    QCOMPARE(r.outcome, ReadResult::Outcome::Accepted);
    QCOMPARE(r.message.station, QStringLiteral("Tisch 3"));
    QCOMPARE(r.message.seq, 7);
    QCOMPARE(r.message.time, 1700000000123);
    QCOMPARE(r.message.live.aVolts, 2.51);
    QCOMPARE(r.message.live.inputs, 5);
    QVERIFY(r.message.live.box);
    QCOMPARE(r.message.live.quantities.size(), 1);
    QCOMPARE(r.message.live.quantities[0].unit, QStringLiteral("°C"));

    RecordedSample s;
    s.recorder = RecordedSample::Recorder::Xy;
    s.run = 2;
    s.index = 9;
    s.xName = QStringLiteral("A-B");
    s.yName = QStringLiteral("B");
    s.x = -1.25;
    s.y = 3.0;
    r = ReadStationMessage(QStringLiteral("7b"),
                           StationTopic(QStringLiteral("7b"), QStringLiteral("x"), "samples"),
                           SamplePayload(QStringLiteral("abc"), 0, 5, s));
    QCOMPARE(r.outcome, ReadResult::Outcome::Accepted);
    QCOMPARE(r.message.sample.xName, QStringLiteral("A-B"));
    QCOMPARE(r.message.sample.x, -1.25);
    QCOMPARE(r.message.sample.run, 2);
}

// Each row is one malformed message for a valid topic, built by editing a good live payload where
// possible, so that only one thing is wrong.
void TstClassMessages::hostilePayload_data() {
    QTest::addColumn<QByteArray>("leaf");
    QTest::addColumn<QByteArray>("payload");
    const QByteArray good = LivePayload(QStringLiteral("s1"), 1, 2, live(1, 2));
    QTest::newRow("empty") << QByteArray("live") << QByteArray();
    QTest::newRow("not json") << QByteArray("live") << QByteArray("A=2.5");
    QTest::newRow("array") << QByteArray("live") << QByteArray("[1,2]");
    // A pad field of over 5000 bytes is inserted before the box key.
    QTest::newRow("oversized") << QByteArray("live")
                               << QByteArray(good).replace("\"box\"", "\"pad\":\"" +
                                                                          QByteArray(5000, 'x') +
                                                                          "\",\"box\"");
    QTest::newRow("version 2") << QByteArray("live")
                               << QByteArray(good).replace("\"v\":1", "\"v\":2");
    // A well-formed live payload sent under the samples leaf.
    QTest::newRow("wrong kind") << QByteArray("samples") << good;
    QTest::newRow("volts as text")
        << QByteArray("live") << QByteArray(good).replace("\"A_V\":1", "\"A_V\":\"1\"");
    QTest::newRow("inputs 256") << QByteArray("live")
                                << QByteArray(good).replace("\"inputs\":5", "\"inputs\":256");
    QTest::newRow("huge volts") << QByteArray("live")
                                << QByteArray(good).replace("\"A_V\":1", "\"A_V\":1e300");
    QTest::newRow("negative seq") << QByteArray("live")
                                  << QByteArray(good).replace("\"seq\":1", "\"seq\":-1");
    QTest::newRow("fraction seq") << QByteArray("live")
                                  << QByteArray(good).replace("\"seq\":1", "\"seq\":1.5");
    QTest::newRow("session odd") << QByteArray("live")
                                 << QByteArray(good).replace("\"s1\"", "\"s/1\"");
    QTest::newRow("control in unit")
        << QByteArray("live")
        << QByteArray(good).replace("\"box\"",
                                    "\"quantities\":[{\"name\":\"T\",\"unit\":\"\\u0007\","
                                    "\"value\":1}],\"box\"");
    QTest::newRow("status unknown") << QByteArray("status")
                                    << QByteArray("{\"v\":1,\"kind\":\"status\",\"session\":\"a\","
                                                  "\"t\":1,\"state\":\"boom\"}");
    // 3000 opening brackets and nothing else.
    QTest::newRow("deep nesting") << QByteArray("live") << QByteArray(3000, '[');
}

void TstClassMessages::hostilePayload() {
    QFETCH(QByteArray, leaf);
    QFETCH(QByteArray, payload);
    ClassModel model(QStringLiteral("7b"));
    QSignalSpy added(&model, &ClassModel::stationAdded);
    model.handleMessage("tessaro/7b/Tisch 1/" + leaf, payload, false);
    // Unlike a foreign topic, a bad payload on a valid topic still makes a tile, shown as invalid,
    // without live values, counted as refused and with no recording row.
    QCOMPARE(model.count(), 1);
    const StationState* s = model.station(model.keys().first());
    QVERIFY(model.showsInvalid(*s));
    QVERIFY(!s->hasLive);
    QVERIFY(!s->invalidReason.isEmpty());
    QCOMPARE(model.refusedMessages(), 1);
    QCOMPARE(model.recording().rows(), 0);
}

void TstClassMessages::foreignTopicsIgnored() {
    ClassModel model(QStringLiteral("7b"));
    const QByteArray payload = LivePayload(QStringLiteral("s1"), 0, 1, live(1, 1));
    // In order: another class, an extra level, an unknown leaf, an empty station, another prefix,
    // and a plus sign in the station.
    for (const QByteArray& topic :
         {QByteArray("tessaro/7c/a/live"), QByteArray("tessaro/7b/a/live/x"),
          QByteArray("tessaro/7b/a/other"), QByteArray("tessaro/7b//live"),
          QByteArray("other/7b/a/live"), QByteArray("tessaro/7b/a+b/live")})
        model.handleMessage(topic, payload, false);
    QCOMPARE(model.count(), 0);
}

void TstClassMessages::joinLiveAndWill() {
    ClassModel model(QStringLiteral("7b"));
    useFakeClock(model);
    QSignalSpy added(&model, &ClassModel::stationAdded);
    // A retained online status is enough to add the station; the live message that follows adds no
    // second stationAdded.
    model.handleMessage("tessaro/7b/Tisch 1/status", StatusPayload(QStringLiteral("s1"), true, 1),
                        true);
    QCOMPARE(added.count(), 1);
    model.handleMessage("tessaro/7b/Tisch 1/live",
                        LivePayload(QStringLiteral("s1"), 0, 2, live(2.5, 1)), false);
    const StationState* s = model.station(model.keys().first());
    QVERIFY(s->online);
    QVERIFY(s->hasLive);
    QCOMPARE(s->live.aVolts, 2.5);
    // Each accepted live message adds one point to the station's curve.
    QCOMPARE(s->curve.size(), std::size_t(1));
    // With no new message for 4000 ms of fake time, the station counts as silent.
    m_now += 4000;
    QVERIFY(model.silent(*s));
    // The pointer s is reused after further messages, so the model must not move the station's
    // state as they arrive.
    model.handleMessage("tessaro/7b/Tisch 1/status", StatusPayload(QStringLiteral("s1"), false, 3),
                        true);
    QVERIFY(!s->online);
    QCOMPARE(model.count(), 1); // shown offline, not gone at once
}

void TstClassMessages::retainedGoodbyeOfEarlierLessonIgnored() {
    ClassModel model(QStringLiteral("7b"));
    // A retained offline status from a session never seen makes no tile at all.
    model.handleMessage("tessaro/7b/Alt/status", StatusPayload(QStringLiteral("s9"), false, 3),
                        true);
    QCOMPARE(model.count(), 0);
}

void TstClassMessages::sequenceGapsCounted() {
    ClassModel model(QStringLiteral("7b"));
    RecordedSample sample;
    // Eight messages: 3 and 4 are missing when 5 arrives, 6 comes twice and 4 comes late. All
    // eight count as samples, the next expected sequence is 7 + 1 = 8, and the loss stays 2.
    for (qint64 seq : {0, 1, 2, 5, 6, 6, 4, 7})
        model.handleMessage("tessaro/7b/T/samples",
                            SamplePayload(QStringLiteral("s1"), seq, 1, sample), false);
    const StationState* s = model.station(model.keys().first());
    QCOMPARE(s->lostSamples, 2); // 3 and 4 missing when 5 came; the late 4 does not undo it
    QCOMPARE(s->samples, 8);
    QCOMPARE(s->nextSampleSeq, 8);
}

void TstClassMessages::sameNameTwiceIsConflict() {
    ClassModel model(QStringLiteral("7b"));
    useFakeClock(model);
    // Both messages come at the same fake time with different sessions, so the model keeps both as
    // conflicting tiles. restartedStationTakesOverItsTile shows the contrast.
    model.handleMessage("tessaro/7b/Tisch/live",
                        LivePayload(QStringLiteral("aa"), 0, 1, live(1, 1)), false);
    model.handleMessage("tessaro/7b/Tisch/live",
                        LivePayload(QStringLiteral("bb"), 0, 1, live(2, 2)), false);
    QCOMPARE(model.count(), 2);
    for (const QString& key : model.keys())
        QVERIFY(model.station(key)->conflict);
    // One of them goes away: the other is no conflict any more.
    model.handleMessage("tessaro/7b/Tisch/status", StatusPayload(QStringLiteral("bb"), false, 2),
                        false);
    for (const QString& key : model.keys())
        QVERIFY(!model.station(key)->conflict);
}

void TstClassMessages::restartedStationTakesOverItsTile() {
    ClassModel model(QStringLiteral("7b"));
    useFakeClock(model);
    model.handleMessage("tessaro/7b/Tisch/live",
                        LivePayload(QStringLiteral("aa"), 0, 1, live(1, 1)), false);
    // Unlike sameNameTwiceIsConflict, the old session has been silent for 5000 ms when the new one
    // appears, so the new session replaces the tile instead of conflicting with it.
    m_now += 5000; // the old process died; its will has not come yet
    QSignalSpy removed(&model, &ClassModel::stationRemoved);
    model.handleMessage("tessaro/7b/Tisch/live",
                        LivePayload(QStringLiteral("cc"), 0, 2, live(3, 3)), false);
    QCOMPARE(model.count(), 1);
    QCOMPARE(removed.count(), 1);
    const StationState* s = model.station(model.keys().first());
    QCOMPARE(s->session, QStringLiteral("cc"));
    QCOMPARE(s->curve.size(), std::size_t(2)); // the curve goes on, with its gap
    QVERIFY(!s->conflict);
}

void TstClassMessages::invalidMarksTileAndExpires() {
    ClassModel model(QStringLiteral("7b"));
    useFakeClock(model);
    model.handleMessage("tessaro/7b/T/live", LivePayload(QStringLiteral("aa"), 0, 1, live(1, 1)),
                        false);
    // Not JSON, so the message is refused and the tile is marked invalid.
    model.handleMessage("tessaro/7b/T/live", "{kaputt", false);
    const StationState* s = model.station(model.keys().first());
    QVERIFY(model.showsInvalid(*s));
    QCOMPARE(s->live.aVolts, 1.0); // the last good values stay
    // One millisecond past the time an invalid mark is shown, the mark is gone without any new
    // message.
    m_now += ClassModel::kInvalidShownMs + 1;
    QVERIFY(!model.showsInvalid(*s));
}

void TstClassMessages::offlineStationRemovedLater() {
    ClassModel model(QStringLiteral("7b"));
    useFakeClock(model);
    model.handleMessage("tessaro/7b/T/live", LivePayload(QStringLiteral("aa"), 0, 1, live(1, 1)),
                        false);
    model.handleMessage("tessaro/7b/T/status", StatusPayload(QStringLiteral("aa"), false, 1),
                        false);
    // Fake time 1000 ms before an offline station's keep time runs out, so housekeeping keeps it;
    // 2000 ms later it is 1000 ms past the limit and is removed with one stationRemoved.
    m_now += ClassModel::kOfflineKeptMs - 1000;
    model.housekeeping();
    QCOMPARE(model.count(), 1);
    m_now += 2000;
    QSignalSpy removed(&model, &ClassModel::stationRemoved);
    model.housekeeping();
    QCOMPARE(model.count(), 0);
    QCOMPARE(removed.count(), 1);
}

void TstClassMessages::hostileFloodStaysBounded() {
    ClassModel model(QStringLiteral("7b"));
    useFakeClock(model);
    // Each distinct station name with an invalid payload asks for a new tile; 50 more than
    // kStationLimit must leave the count at exactly the limit.
    for (int i = 0; i < ClassModel::kStationLimit + 50; ++i)
        model.handleMessage("tessaro/7b/S" + QByteArray::number(i) + "/live", "x", false);
    QCOMPARE(model.count(), ClassModel::kStationLimit);
    ClassModel one(QStringLiteral("7b"));
    // 5000 valid live messages with rising sequence and time would each add a curve point, so the
    // curve must stop at kCurvePointLimit.
    for (int i = 0; i < 5000; ++i)
        one.handleMessage("tessaro/7b/T/live", LivePayload(QStringLiteral("aa"), i, i, live(1, 1)),
                          false);
    QVERIFY(one.station(one.keys().first())->curve.size() <=
            std::size_t(ClassModel::kCurvePointLimit));
}

void TstClassMessages::csvHoldsEveryStation() {
    ClassModel model(QStringLiteral("7b"));
    model.handleMessage("tessaro/7b/Tisch, \"1\"/live",
                        LivePayload(QStringLiteral("aa"), 0, 1000, live(1.5, 2)), false);
    RecordedSample s;
    s.run = 1;
    s.index = 3;
    s.seconds = 0.06;
    s.aVolts = 2.25;
    s.bVolts = 0.5;
    model.handleMessage("tessaro/7b/Tisch 2/samples",
                        SamplePayload(QStringLiteral("bb"), 0, 2000, s), false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("klasse.csv"));
    // The test expects saveCsv to return a false value when writing succeeds.
    QVERIFY(!model.recording().saveCsv(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Lines end in CRLF, so splitting on '\n' leaves a trailing '\r' on each line and an empty
    // last part; the header is compared trimmed.
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, the empty rest after the last CRLF
    QCOMPARE(lines[0].trimmed(), ClassRecording::header().trimmed());
    // Time 1000 ms is written as ISO UTC text one second after the epoch. The live row leaves its
    // three sample fields empty and ends with the volts, inputs and outputs from live().
    QVERIFY(
        lines[1].startsWith("\"Tisch, \"\"1\"\"\",aa,1970-01-01T00:00:01.000Z,live,,,,1.5,2,5,3"));
    // The sample row is written as yt with its run, index, seconds and both volts.
    QVERIFY(lines[2].startsWith("Tisch 2,bb,1970-01-01T00:00:02.000Z,yt,1,3,0.06,2.25,0.5,"));
}

QTEST_GUILESS_MAIN(TstClassMessages)
#include "tst_class_messages.moc"
