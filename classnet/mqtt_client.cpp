// libmosquitto on the Qt event loop: no thread of its own, no blocking call on the main thread.
#include "mqtt_client.h"

#include "mosquitto_library.h"

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>

namespace {
constexpr int kKeepAliveSeconds = 10;
constexpr int kConnectTimeoutMs = 10000;

QString lossReason(int rc) {
    switch (rc) {
    case MOSQ_ERR_SUCCESS:
        return QStringLiteral("Verbindung beendet");
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
        return QStringLiteral("TLS-Fehler (Zertifikat des Brokers nicht anerkannt?)");
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("keine Antwort mehr");
    case MOSQ_ERR_ERRNO:
        if (errno == ECONNREFUSED) return QStringLiteral("Verbindung abgelehnt");
        return QString::fromLocal8Bit(std::strerror(errno));
    default:
        return QStringLiteral("Verbindung verloren");
    }
}

QString connackReason(int rc) {
    switch (rc) {
    case 4:
        return QStringLiteral("Benutzername oder Passwort falsch");
    case 5:
        return QStringLiteral("nicht berechtigt");
    case 1:
        return QStringLiteral("Protokollversion nicht unterstützt");
    default:
        return QStringLiteral("Broker lehnt die Verbindung ab (Code %1)").arg(rc);
    }
}
} // namespace

MqttClient::MqttClient(const QByteArray& clientId, QObject* parent)
    : QObject(parent), m_clientId(clientId) {
    m_lib = Mosquitto(&m_libraryError);
    if (m_lib) {
        m_mosq = m_lib->new_(m_clientId.constData(), true, this);
        m_lib->connect_callback_set(m_mosq, &MqttClient::onConnect);
        m_lib->disconnect_callback_set(m_mosq, &MqttClient::onDisconnect);
        m_lib->message_callback_set(m_mosq, &MqttClient::onMessage);
    }
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { resolve(); });
    connect(&m_lookup, &HostLookup::finished, this, &MqttClient::hostResolved);
    m_misc.setInterval(1000);
    connect(&m_misc, &QTimer::timeout, this, [this] { housekeeping(); });
}

MqttClient::~MqttClient() {
    m_lookup.abort();
    unwatchSocket();
    // Destroying closes the socket without a goodbye: the broker then sends the will, which
    // is right for a program that ends without stop().
    if (m_mosq) m_lib->destroy(m_mosq);
}

QString MqttClient::brokerText() const {
    return QStringLiteral("%1:%2").arg(m_broker.host).arg(m_broker.port);
}

void MqttClient::setBroker(const BrokerUrl& broker, const Credentials& credentials) {
    m_broker = broker;
    m_credentials = credentials;
}

void MqttClient::setWill(const QByteArray& topic, const QByteArray& payload) {
    m_willTopic = topic;
    m_willPayload = payload;
}

void MqttClient::start() {
    if (m_state != State::Idle) return;
    if (!m_mosq) {
        // Without the library there is nothing to try again; the reason stays in the status.
        emit statusChanged(QStringLiteral("Klassennetz nicht verfügbar: %1").arg(m_libraryError));
        return;
    }
    m_attempt = 0;
    resolve();
}

void MqttClient::stop() {
    m_retry.stop();
    m_misc.stop();
    m_lookup.abort();
    const State was = std::exchange(m_state, State::Idle);
    if (was == State::Connected || was == State::Connecting) {
        m_lib->disconnect(m_mosq);
        // The goodbye is written at once when the socket takes it; give it one more chance.
        if (m_lib->want_write(m_mosq)) m_lib->loop_write(m_mosq, 1);
    }
    unwatchSocket();
}

// The host name is looked up off the main thread (HostLookup); libmosquitto's own lookup
// would block it for as long as an unreachable name server takes.
void MqttClient::resolve() {
    m_state = State::Resolving;
    emit statusChanged(QStringLiteral("verbinde mit Broker %1 ...").arg(brokerText()));
    m_lookup.start(m_broker.host);
}

void MqttClient::hostResolved(const QString& address) {
    if (m_state != State::Resolving) return;
    if (address.isEmpty()) {
        connectionFailed(QStringLiteral("Rechner \"%1\" unbekannt").arg(m_broker.host));
        return;
    }
    // Plain MQTT connects to the address found, so libmosquitto needs no lookup of its own;
    // TLS checks the certificate against the name, which the resolver has just answered.
    const QByteArray target = m_broker.tls ? m_broker.host.toUtf8() : address.toUtf8();

    m_lib->will_clear(m_mosq);
    if (!m_willTopic.isEmpty())
        m_lib->will_set(m_mosq, m_willTopic.constData(), int(m_willPayload.size()),
                        m_willPayload.constData(), 1, true);
    const QByteArray user = m_credentials.user.toUtf8();
    const QByteArray password = m_credentials.password.toUtf8();
    m_lib->username_pw_set(m_mosq, user.isEmpty() ? nullptr : user.constData(),
                           user.isEmpty() || password.isEmpty() ? nullptr : password.constData());
    if (m_broker.tls) {
        const QByteArray ca = m_caFile.toLocal8Bit();
        int rc = MOSQ_ERR_SUCCESS;
        if (ca.isEmpty())
            rc = m_lib->int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = m_lib->tls_set(m_mosq, ca.constData(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            connectionFailed(QStringLiteral("TLS nicht einrichtbar (%1)")
                                 .arg(QString::fromUtf8(m_lib->strerror(rc))));
            return;
        }
    }
    m_lib->int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    errno = 0;
    const int rc =
        m_lib->connect_async(m_mosq, target.constData(), m_broker.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        connectionFailed(lossReason(rc));
        return;
    }
    m_state = State::Connecting;
    m_connectingSince.start();
    watchSocket();
    m_misc.start();
}

void MqttClient::watchSocket() {
    unwatchSocket();
    const int fd = m_lib->socket(m_mosq);
    if (fd < 0) return;
    m_readWatch = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readWatch, &QSocketNotifier::activated, this, [this] { readable(); });
    m_writeWatch = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_writeWatch, &QSocketNotifier::activated, this, [this] { writable(); });
    updateWriteWatch();
}

// Notifiers may be dropped from inside their own signal, so they go later; they are
// switched off at once because the socket they watch is closed.
void MqttClient::unwatchSocket() {
    for (QSocketNotifier* n : {m_readWatch.data(), m_writeWatch.data()}) {
        if (!n) continue;
        n->setEnabled(false);
        n->deleteLater();
    }
    m_readWatch = nullptr;
    m_writeWatch = nullptr;
}

void MqttClient::updateWriteWatch() {
    if (m_writeWatch) m_writeWatch->setEnabled(m_lib->want_write(m_mosq));
}

void MqttClient::readable() {
    // One packet per call; go on while the socket holds more, up to a fair share of the loop.
    int rc = MOSQ_ERR_SUCCESS;
    for (int i = 0; i < 256; ++i) {
        rc = m_lib->loop_read(m_mosq, 1);
        if (rc != MOSQ_ERR_SUCCESS || m_state == State::Idle || m_state == State::Waiting) break;
        int pending = 0;
        const int fd = m_lib->socket(m_mosq);
        if (fd < 0 || ::ioctl(fd, FIONREAD, &pending) != 0 || pending <= 0) break;
    }
    afterLoop(rc);
}

void MqttClient::writable() {
    afterLoop(m_lib->loop_write(m_mosq, 1));
}

void MqttClient::housekeeping() {
    if (m_state == State::Connecting && m_connectingSince.elapsed() > kConnectTimeoutMs) {
        connectionFailed(QStringLiteral("keine Antwort"));
        m_lib->disconnect(m_mosq);
        return;
    }
    afterLoop(m_lib->loop_misc(m_mosq));
}

void MqttClient::afterLoop(int rc) {
    if (m_state != State::Connecting && m_state != State::Connected) return;
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN) {
        connectionFailed(lossReason(rc));
        return;
    }
    if (rc == MOSQ_ERR_NO_CONN || m_lib->socket(m_mosq) < 0) {
        connectionFailed(lossReason(MOSQ_ERR_CONN_LOST));
        return;
    }
    updateWriteWatch();
}

void MqttClient::connectionFailed(const QString& reason) {
    if (m_state == State::Idle || m_state == State::Waiting) return;
    unwatchSocket();
    m_misc.stop();
    m_state = State::Waiting;
    const int delay = m_delays.value(m_attempt, m_delays.constLast());
    ++m_attempt;
    m_retry.start(delay);
    emit statusChanged(QStringLiteral("Broker %1 nicht erreichbar: %2 – neuer Versuch in %3 s")
                           .arg(brokerText(), reason)
                           .arg((delay + 999) / 1000));
}

bool MqttClient::publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain) {
    if (m_state != State::Connected) return false;
    // Unsent bytes pile up in the library while the network is slow; beyond the limit new
    // messages are dropped (their sequence numbers show the gap) instead of memory growing.
    if (m_lib->want_write(m_mosq)) {
        if (++m_backlog > m_backlogLimit) {
            ++m_dropped;
            return false;
        }
    } else {
        m_backlog = 0;
    }
    const int rc = m_lib->publish(m_mosq, nullptr, topic.constData(), int(payload.size()),
                                  payload.constData(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        connectionFailed(lossReason(rc));
        return false;
    }
    updateWriteWatch();
    return true;
}

void MqttClient::onConnect(mosquitto*, void* self, int rc) {
    auto* c = static_cast<MqttClient*>(self);
    if (c->m_state != State::Connecting) return;
    if (rc != 0) {
        c->connectionFailed(connackReason(rc));
        c->m_lib->disconnect(c->m_mosq);
        return;
    }
    c->m_state = State::Connected;
    c->m_attempt = 0;
    c->m_backlog = 0;
    for (const QByteArray& pattern : c->m_subscriptions)
        c->m_lib->subscribe(c->m_mosq, nullptr, pattern.constData(), 0);
    emit c->statusChanged(QStringLiteral("mit Broker %1 verbunden").arg(c->brokerText()));
    emit c->connected();
}

void MqttClient::onDisconnect(mosquitto*, void* self, int rc) {
    auto* c = static_cast<MqttClient*>(self);
    c->connectionFailed(lossReason(rc == 0 ? MOSQ_ERR_CONN_LOST : rc));
}

void MqttClient::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* c = static_cast<MqttClient*>(self);
    if (!message->topic || message->payloadlen < 0) return;
    emit c->messageReceived(
        QByteArray(message->topic),
        QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
        message->retain);
}
