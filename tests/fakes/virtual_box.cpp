// The virtual box child process and its line protocol, for the serial-path tests.
#include "virtual_box.h"

#include <QDeadlineTimer>

#ifndef TESSARO_VIRTUAL_BOX
#error "TESSARO_VIRTUAL_BOX must name the tessaro-virtual-box executable"
#endif

// Runs the executable named at build time as a child process, with its standard error passed
// straight to the test's. readAvailable splits standard output into trimmed lines. Each line is
// queued in m_pending for waitForLine to take and kept in m_history for failure messages. start,
// command and discardLines all consume lines through readAvailable.
VirtualBox::VirtualBox(QStringList arguments) : m_arguments(std::move(arguments)) {
    m_process.setProgram(QStringLiteral(TESSARO_VIRTUAL_BOX));
    // Extra arguments for debugging a run, e.g. TESSARO_VIRTUAL_BOX_ARGS=--trace.
    const QString extra = qEnvironmentVariable("TESSARO_VIRTUAL_BOX_ARGS");
    // The extra arguments are split on spaces with empty parts skipped, so one argument cannot
    // hold a space.
    m_process.setArguments(m_arguments + extra.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

VirtualBox::~VirtualBox() {
    stop();
}

bool VirtualBox::start(QString* error) {
    m_process.start();
    if (!m_process.waitForStarted(20000)) {
        if (error)
            *error =
                QStringLiteral("tessaro-virtual-box did not start: ") + m_process.errorString();
        return false;
    }
    // '.' matches any non-empty line, so empty lines before the name are dropped along with it.
    const QString first = waitForLine(QRegularExpression(QStringLiteral(".")), 30000);
    if (!first.startsWith(QStringLiteral("pts/"))) {
        if (error) *error = QStringLiteral("tessaro-virtual-box gave no terminal name: ") + first;
        return false;
    }
    m_port = first;
    return true;
}

void VirtualBox::readAvailable() {
    m_partial += m_process.readAllStandardOutput();
    // A trailing line without its newline stays in m_partial until the rest of it arrives.
    for (qsizetype nl; (nl = m_partial.indexOf('\n')) >= 0;) {
        const QString line = QString::fromUtf8(m_partial.left(nl)).trimmed();
        m_partial.remove(0, nl + 1);
        m_pending << line;
        m_history << line;
    }
}

QString VirtualBox::waitForLine(const QRegularExpression& pattern, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readAvailable();
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (pattern.match(m_pending[i]).hasMatch()) {
                const QString line = m_pending[i];
                m_pending.erase(m_pending.begin(), m_pending.begin() + i + 1);
                return line;
            }
        }
        // A child that has exited still has its queued lines searched first; only then does the
        // wait end empty.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) return {};
        // Each round blocks between 1 and 200 ms, so the deadline is checked at least five times a
        // second.
        m_process.waitForReadyRead(
            static_cast<int>(qBound<qint64>(qint64(1), deadline.remainingTime(), qint64(200))));
    }
}

bool VirtualBox::command(const QString& line, int timeoutMs) {
    m_process.write((line + QLatin1Char('\n')).toUtf8());
    m_process.waitForBytesWritten(timeoutMs);
    // The pattern waits for this command's echo, escaped because lines like 'a 2.5' hold regex
    // characters. It also matches any line starting 'error ', which returns false.
    const QString reply = waitForLine(QRegularExpression(QStringLiteral("^(ok|error) ") +
                                                         QRegularExpression::escape(line) +
                                                         QStringLiteral("|^error ")),
                                      timeoutMs);
    return reply.startsWith(QStringLiteral("ok "));
}

void VirtualBox::discardLines() {
    readAvailable();
    m_pending.clear();
}

void VirtualBox::stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    // End of input gives the child a first chance to exit by itself.
    m_process.closeWriteChannel();
    if (m_process.waitForFinished(10000)) return;
    m_process.terminate();
    if (m_process.waitForFinished(5000)) return;
    m_process.kill();
    m_process.waitForFinished(5000);
}
