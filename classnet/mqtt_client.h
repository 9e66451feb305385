// One MQTT connection through libmosquitto, driven by the event loop: the socket sits in two
// QSocketNotifiers, a one-second timer keeps the connection alive, the host name is looked up
// without blocking, and a lost or refused connection is tried again with growing pauses
// (1, 2, 4, 8, 16, then every 30 s). All callbacks come on the thread that owns the client.
#pragma once

#include "broker_url.h"
#include "credentials.h"
#include "host_lookup.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

struct mosquitto;
struct mosquitto_message;
struct MosquittoLibrary;

class MqttClient : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Resolving, Connecting, Connected, Waiting };

    // `clientId` must be unique on the broker: a second client with the same id would push
    // the first one off.
    explicit MqttClient(const QByteArray& clientId, QObject* parent = nullptr);
    ~MqttClient() override;

    void setBroker(const BrokerUrl& broker, const Credentials& credentials);
    // A CA certificate file for mqtts:// (empty: the system's certificates).
    void setCaFile(const QString& path) { m_caFile = path; }
    // The last will: sent by the broker when this client goes away without saying goodbye.
    void setWill(const QByteArray& topic, const QByteArray& payload);
    // Patterns subscribed at every (re)connect.
    void addSubscription(const QByteArray& pattern) { m_subscriptions << pattern; }
    // Pauses between attempts in milliseconds, the last one repeated; for tests.
    void setRetryDelays(const QList<int>& delays) { m_delays = delays; }
    // How many unsent messages may wait for a slow network before new ones are dropped.
    void setBacklogLimit(int messages) { m_backlogLimit = messages; }

    void start();
    // Says goodbye (no will) and stays away until start().
    void stop();
    // Sends now when connected; false when not connected or the backlog is full.
    bool publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain);

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    // Messages dropped because the connection was too slow.
    qint64 dropped() const { return m_dropped; }
    // "host:port" for messages.
    QString brokerText() const;
    // The pause before the next attempt, while waiting.
    int retryDelayMs() const { return m_retry.interval(); }

signals:
    void connected();
    // A German status text at every change: connecting, connected, why not and when again.
    void statusChanged(const QString& text);
    void messageReceived(const QByteArray& topic, const QByteArray& payload, bool retained);

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    void resolve();
    void hostResolved(const QString& address);
    void watchSocket();
    void unwatchSocket();
    void readable();
    void writable();
    void housekeeping();
    void afterLoop(int rc);
    void updateWriteWatch();
    void connectionFailed(const QString& reason);

    // Both null when libmosquitto could not be opened; start() then only says why.
    const MosquittoLibrary* m_lib = nullptr;
    mosquitto* m_mosq = nullptr;
    QString m_libraryError;
    QByteArray m_clientId;
    BrokerUrl m_broker;
    Credentials m_credentials;
    QString m_caFile;
    QByteArray m_willTopic;
    QByteArray m_willPayload;
    QList<QByteArray> m_subscriptions;
    QList<int> m_delays{1000, 2000, 4000, 8000, 16000, 30000};
    int m_attempt = 0;
    State m_state = State::Idle;
    HostLookup m_lookup;
    QPointer<QSocketNotifier> m_readWatch;
    QPointer<QSocketNotifier> m_writeWatch;
    QTimer m_retry;
    QTimer m_misc;
    QElapsedTimer m_connectingSince;
    int m_backlogLimit = 4096;
    int m_backlog = 0;
    qint64 m_dropped = 0;
};
