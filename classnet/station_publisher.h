// A station of the class: publishes its live readings every interval and the samples of a
// running recording to the broker, with a retained birth message and a last will. It only
// publishes: it subscribes to nothing, so nothing received can switch or run anything here.
#pragma once

#include "mqtt_client.h"
#include "station_messages.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class StationPublisher : public QObject {
    Q_OBJECT
public:
    explicit StationPublisher(QObject* parent = nullptr);
    ~StationPublisher() override;

    // Reads the live values for one message; set before start(). Called only while connected.
    std::function<LiveValues()> readLive;

    void start(const BrokerUrl& address, const Credentials& credentials,
               const QString& caFile = {});
    // Publishes "offline" and says goodbye.
    void stop();
    bool active() const { return m_client != nullptr; }
    bool connected() const { return m_client && m_client->isConnected(); }
    const BrokerUrl& address() const { return m_address; }
    QString session() const { return m_session; }

    void setLiveInterval(int ms) { m_live.setInterval(ms); }
    // Pauses between connection attempts (see MqttClient); for tests.
    void setRetryDelays(const QList<int>& delays) { m_delays = delays; }
    // A new recording run begins: its number for the samples that follow.
    int beginRun() { return ++m_run; }
    int currentRun() const { return m_run; }
    // Sends one sample of a recording; while the broker is away it is counted and lost, so
    // the view sees the gap in the sequence numbers.
    void publishSample(const RecordedSample& sample);

    qint64 liveSent() const { return m_liveSeq; }
    qint64 samplesSent() const { return m_sampleSeq; }
    MqttClient* client() const { return m_client.get(); }
    // The last status text.
    QString statusText() const { return m_status; }

signals:
    // German status texts, beginning with a blank as the window's status texts do.
    void statusChanged(const QString& text);

private:
    void publishLive();
    void birth();

    std::unique_ptr<MqttClient> m_client;
    BrokerUrl m_address;
    QString m_session;
    QTimer m_live;
    qint64 m_liveSeq = 0;
    qint64 m_sampleSeq = 0;
    int m_run = 0;
    QString m_status;
    QList<int> m_delays;
};

// A random session id: 16 hexadecimal digits.
QString NewSessionId();
