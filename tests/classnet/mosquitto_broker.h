// Debian's mosquitto as a test peer: listens on 127.0.0.1 only, at a free port, with its own
// configuration in a temporary folder; stopped (and startable again on the same port) by the
// test. Optionally with a password file or TLS.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

class MosquittoBroker {
public:
    MosquittoBroker() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    ~MosquittoBroker() { stop(); }

    int port() const { return m_port; }
    QString dir() const { return m_dir.path(); }

    // Only the user with this password may connect.
    bool requirePassword(const QString& user, const QString& password) {
        const QString file = m_dir.filePath(QStringLiteral("passwd"));
        m_extra += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(file);
        return QProcess::execute(
                   QStringLiteral("mosquitto_passwd"),
                   {QStringLiteral("-b"), QStringLiteral("-c"), file, user, password}) == 0;
    }
    // TLS with a certificate for 127.0.0.1 and localhost, signed by a CA of the test;
    // returns the CA file a client must trust, or an empty text.
    QString useTls() {
        const QString d = m_dir.path();
        const QString script =
            QStringLiteral(
                "set -e; cd '%1';"
                "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TestCA"
                " -keyout ca.key -out ca.crt 2>/dev/null;"
                "openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout server.key"
                " -out server.csr 2>/dev/null;"
                "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > ext;"
                "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial"
                " -days 2 -extfile ext -out server.crt 2>/dev/null")
                .arg(d);
        if (QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}) != 0)
            return {};
        m_extra += QStringLiteral("cafile %1/ca.crt\ncertfile %1/server.crt\nkeyfile "
                                  "%1/server.key\n")
                       .arg(d);
        return d + QStringLiteral("/ca.crt");
    }

    bool start() {
        const QString conf = m_dir.filePath(QStringLiteral("mosquitto.conf"));
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly)) return false;
        // Started as root, mosquitto would switch to its own user, which cannot read the
        // test's private folder: it stays the user who runs the test.
        const passwd* self = ::getpwuid(::geteuid());
        QString text = QStringLiteral("listener %1 127.0.0.1\npersistence false\n"
                                      "log_dest stderr\nuser %2\n")
                           .arg(m_port)
                           .arg(QString::fromLocal8Bit(self ? self->pw_name : "root"));
        text += m_extra.isEmpty() ? QStringLiteral("allow_anonymous true\n") : m_extra;
        if (!m_extra.contains(QStringLiteral("allow_anonymous")))
            text += QStringLiteral("allow_anonymous true\n");
        f.write(text.toUtf8());
        f.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/sbin/mosquitto"), {QStringLiteral("-c"), conf});
        if (!m_process.waitForStarted(5000)) return false;
        // Ready once the port takes a connection.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (s.waitForConnected(200)) return true;
            if (m_process.state() != QProcess::Running) return false;
            QTest::qWait(50);
        }
        return false;
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(2000);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_extra;
    int m_port = 0;
};
