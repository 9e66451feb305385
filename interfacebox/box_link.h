// The link to one box, driven by the event loop: a connect that never blocks it, the watch
// over the connected box (a port that hangs up is noticed even when nothing reads), and the
// automatic reconnect when the same box comes back. The window, `--record` and `--run` each
// hold one.
#pragma once

#include "connect_attempt.h"
#include "interfacebox.h"
#include "port_identity.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class QSocketNotifier;

namespace interfacebox {

class BoxLink : public QObject {
    Q_OBJECT
public:
    // How often the connected box, and the port of a lost one, are looked at.
    static constexpr int kCheckMs = 250;

    explicit BoxLink(QObject* parent = nullptr);
    // Cancels a connect in progress: nothing stays open.
    ~BoxLink() override;

    // Connects to the port; a connect in progress is cancelled first, and the box connected
    // so far is let go. The first step runs at once, so a port that does not open may be
    // reported before this returns. A box that answers is watched over from then on.
    void connectTo(const std::string& portName, const LineSettings& line);
    // True while a connect started by connectTo runs.
    bool connecting() const { return m_attempt && m_userAttempt; }
    // Watches over the box that ConnectBox connected (`kind` as it identified it): its loss,
    // and its return.
    void watch(const std::string& portName, const LineSettings& line, const std::string& kind);
    // Stops everything: a connect in progress is cancelled, the box is no longer watched
    // and nothing is reconnected (the user disconnected, or the port is needed otherwise).
    void forget();
    // Looks at the watched box now rather than at the next check (after a failed reading).
    void check();
    // Reconnect a lost box when it comes back (on unless switched off).
    void setReconnect(bool on);
    bool reconnect() const { return m_reconnect; }
    // A box was lost and is waited for.
    bool waitingForBox() const { return m_state == State::Lost; }
    // The port of the box watched over or waited for.
    std::string port() const { return m_identity.name; }

signals:
    // A connect of connectTo waits for a board that did not answer at once.
    void waiting(const QString& status);
    // The end of a connect of connectTo, whatever came of it.
    void connectFinished(const interfacebox::ConnectResult& result);
    // The watched box is gone: its port hung up or it stopped answering.
    void lost();
    // The lost box is connected again (by itself, without a click); the status text reads
    // " Wieder verbunden: Hardware an PORT verhält sich wie ein KIND".
    void reconnected(const interfacebox::ConnectResult& result);

private:
    enum class State { Idle, Watching, Lost };
    using Clock = std::chrono::steady_clock;

    void startAttempt(const std::string& portName, bool user);
    void stopAttempt();
    void drive();
    void finishAttempt();
    void startWatching(const PortIdentity& identity, const std::string& kind);
    void onCheck();
    void lose();

    std::unique_ptr<ConnectAttempt> m_attempt;
    std::string m_attemptPort;
    bool m_userAttempt = false;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_stepTimer;
    QTimer m_checkTimer;
    State m_state = State::Idle;
    PortIdentity m_identity;
    LineSettings m_line;
    std::string m_kind;
    std::uint32_t m_session = 0;
    bool m_reconnect = true;
    bool m_portPresent = false;
    Clock::time_point m_retryAt;
};

} // namespace interfacebox

Q_DECLARE_METATYPE(interfacebox::ConnectResult)
