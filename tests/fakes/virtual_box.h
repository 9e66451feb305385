// Test harness: runs tessaro-virtual-box as a child process, gives its terminal name, sends
// commands and waits for the lines it prints. The child ends with the harness (end of input,
// then SIGTERM, then SIGKILL), so no test leaves a simulator behind.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class VirtualBox {
public:
    explicit VirtualBox(QStringList arguments = {});
    ~VirtualBox();
    VirtualBox(const VirtualBox&) = delete;
    VirtualBox& operator=(const VirtualBox&) = delete;

    // Starts the box and reads its first line, the terminal's name ("pts/N").
    bool start(QString* error = nullptr);
    QString port() const { return m_port; }

    // Sends one command line and waits for its "ok" (false on "error" or timeout).
    bool command(const QString& line, int timeoutMs = 10000);

    // Waits for a line matching the pattern among the lines not yet taken; the matching line
    // and all before it are taken. Returns the line, or an empty string on timeout.
    QString waitForLine(const QRegularExpression& pattern, int timeoutMs = 10000);

    // Drops the lines received so far (reads what is waiting first).
    void discardLines();
    // Every line received since the start, for failure messages.
    QStringList history() const { return m_history; }

    void stop();

private:
    void readAvailable();

    QProcess m_process;
    QStringList m_arguments;
    QString m_port;
    QByteArray m_partial;
    QStringList m_pending;
    QStringList m_history;
};
