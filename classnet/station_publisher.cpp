// The station side of the class network.
#include "station_publisher.h"

#include <QDateTime>
#include <QRandomGenerator>

// Formats one 64-bit draw from the system random generator in base 16 and pads it on the left with
// zeros to 16 digits, so a small draw such as 0xff still gives "00000000000000ff".
QString NewSessionId() {
    return QString::number(QRandomGenerator::system()->generate64(), 16)
        .rightJustified(16, QLatin1Char('0'));
}

StationPublisher::StationPublisher(QObject* parent) : QObject(parent) {
    // Ten live messages a second unless setLiveInterval changes it; the timer only runs from
    // start() until stop().
    m_live.setInterval(100);
    connect(&m_live, &QTimer::timeout, this, [this] { publishLive(); });
}

StationPublisher::~StationPublisher() {
    stop();
}

void StationPublisher::start(const BrokerUrl& address, const Credentials& credentials,
                             const QString& caFile) {
    // Restarting first drops the old client, with its offline status, so a new session never
    // reuses the old connection or its counters.
    stop();
    m_address = address;
    m_session = NewSessionId();
    // A fresh session with both sequences back at 0 lets the view tell this run's messages from
    // those of an earlier process with the same station name.
    m_liveSeq = 0;
    m_sampleSeq = 0;
    // The client id comes from the session, so two stations of the same name still connect with
    // different ids.
    m_client = std::make_unique<MqttClient>("tessaro-" + m_session.toLatin1());
    m_client->setBroker(address, credentials);
    m_client->setCaFile(caFile);
    if (!m_delays.isEmpty()) m_client->setRetryDelays(m_delays);
    // The will is handed over before start(), so it is in place for the first connection; its time
    // is that of start(), not of the later loss.
    m_client->setWill(StationTopic(address.className, address.station, "status"),
                      StatusPayload(m_session, false, QDateTime::currentMSecsSinceEpoch()));
    // Runs on every connect, so each reconnect publishes the online status and a live message
    // again.
    connect(m_client.get(), &MqttClient::connected, this, [this] { birth(); });
    connect(m_client.get(), &MqttClient::statusChanged, this, [this](const QString& text) {
        m_status = QStringLiteral(" Klasse %1, Station %2: %3")
                       .arg(m_address.className, m_address.station, text);
        emit statusChanged(m_status);
    });
    m_client->start();
    m_live.start();
}

void StationPublisher::stop() {
    m_live.stop();
    if (!m_client) return;
    // A goodbye keeps the broker from sending the will, so "offline" is said here.
    if (m_client->isConnected())
        m_client->publish(StationTopic(m_address.className, m_address.station, "status"),
                          StatusPayload(m_session, false, QDateTime::currentMSecsSinceEpoch()), 1,
                          true);
    m_client->stop();
    m_client.reset();
}

void StationPublisher::birth() {
    m_client->publish(StationTopic(m_address.className, m_address.station, "status"),
                      StatusPayload(m_session, true, QDateTime::currentMSecsSinceEpoch()), 1, true);
    // One live message at once, so the view has values without waiting a full timer interval.
    publishLive();
}

void StationPublisher::publishLive() {
    if (!connected() || !readLive) return;
    const LiveValues values = readLive();
    if (!connected()) return; // reading may have run the event loop's error handling
    // Only a publish that reports success advances m_liveSeq, so a live message that could not be
    // sent leaves no gap in the live numbers.
    if (m_client->publish(
            StationTopic(m_address.className, m_address.station, "live"),
            LivePayload(m_session, m_liveSeq, QDateTime::currentMSecsSinceEpoch(), values), 0,
            false))
        ++m_liveSeq;
}

void StationPublisher::publishSample(const RecordedSample& sample) {
    if (!m_client) return;
    // The number is used up before the connection check: after samples 0..4 are sent and two more
    // fall while the broker is away (5 and 6), the next sent sample carries 7.
    const qint64 seq = m_sampleSeq++;
    if (!m_client->isConnected()) return;
    m_client->publish(StationTopic(m_address.className, m_address.station, "samples"),
                      SamplePayload(m_session, seq, QDateTime::currentMSecsSinceEpoch(), sample), 0,
                      false);
}
