// The built tessaro executable as the command-line tests run it.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <csignal>

#ifndef TESSARO_EXECUTABLE
#error "TESSARO_EXECUTABLE must name the tessaro executable"
#endif

// One run of tessaro with its output streams gathered as they come.
class Tessaro {
public:
    explicit Tessaro(const QStringList& args, const QString& workingDirectory = {}) {
        m_process.setProgram(QStringLiteral(TESSARO_EXECUTABLE));
        m_process.setArguments(args);
        m_process.setWorkingDirectory(workingDirectory);
        m_process.start();
    }
    ~Tessaro() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QString out() {
        read();
        return m_out;
    }
    QString err() {
        read();
        return m_err;
    }
    // Waits until the stream holds the text.
    bool waitFor(bool onStdout, const QString& text, int timeoutMs = 20000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!(onStdout ? out() : err()).contains(text)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(50);
        }
        return true;
    }
    void signal(int signo) { ::kill(static_cast<pid_t>(m_process.processId()), signo); }
    // The exit code, or -1 when the process did not end normally in time.
    int finish(int timeoutMs = 60000) {
        if (!m_process.waitForFinished(timeoutMs)) return -1;
        read();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QProcess& process() { return m_process; }

private:
    void read() {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        m_err += QString::fromUtf8(m_process.readAllStandardError());
    }
    QProcess m_process;
    QString m_out;
    QString m_err;
};
