// One host name looked up without blocking the event loop: glibc's getaddrinfo_a answers
// from a background thread of its own, and a short timer on the main thread asks whether it
// is done. Qt's resolver would do the same, but its library (QtNetwork, which brings the
// Kerberos and proxy libraries) would then be loaded at every start for this one call.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class HostLookup : public QObject {
    Q_OBJECT
public:
    explicit HostLookup(QObject* parent = nullptr);
    // Aborts a lookup still under way.
    ~HostLookup() override;

    // Starts looking up `host` (a name or a numeric address); aborts the one under way.
    void start(const QString& host);
    // No finished() for the lookup under way, if any.
    void abort();
    bool busy() const { return m_request != nullptr; }

    // A request handed to glibc (defined where it is used).
    struct Request;

signals:
    // The numeric address to connect to, an IPv4 one where the host has both; empty when the
    // name is not known.
    void finished(const QString& address);

private:
    void poll();

    Request* m_request = nullptr;
    QTimer m_poll;
};
