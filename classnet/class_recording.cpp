// The view's spool of received rows and its CSV export (RFC 4180, decimal point, UTF-8).
#include "class_recording.h"
#include "system_error_text.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

namespace {
// A cell in double quotes when it holds a separator, a quote or a line break.
QByteArray cell(const QString& text) {
    // Quotes inside a cell are doubled and the cell is wrapped: Tisch "3" becomes "Tisch ""3""".
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') &&
        !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

QByteArray number(double v) {
    // QByteArray::number ignores the locale, so the decimal point is always "."; 10 significant
    // digits turn 0.12345678912 into 0.1234567891.
    return QByteArray::number(v, 'g', 10);
}
} // namespace

// The file is created on the first open in append(), with the X's replaced by unique characters.
ClassRecording::ClassRecording()
    : m_spool(QDir::tempPath() + QStringLiteral("/tessaro-klasse-XXXXXX.csv")) {}

QByteArray ClassRecording::header() {
    return "station,session,time,kind,run,i,t_s,A_V,B_V,inputs,outputs,x_name,x,y_name,y,"
           "quantities\r\n";
}

void ClassRecording::append(const StationMessage& m) {
    // m_full is also set after a failed open or write, so one failure stops every later row.
    if (m.kind == StationMessage::Kind::Status || m_full) return;
    if (!m_open) {
        m_open = m_spool.open();
        if (!m_open) {
            m_full = true;
            return;
        }
    }
    // The size is checked before writing, so the spool can pass the limit (1 GiB by default) by at
    // most one row.
    if (m_spool.pos() >= m_limit) {
        m_full = true;
        return;
    }
    QByteArray row =
        cell(m.station) + ',' + m.session.toLatin1() + ',' +
        QDateTime::fromMSecsSinceEpoch(m.time, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1() +
        ',';
    if (m.kind == StationMessage::Kind::Live) {
        const LiveValues& v = m.live;
        QStringList quantities;
        for (const Quantity& q : v.quantities)
            quantities << QStringLiteral("%1=%2 %3")
                              .arg(q.name, QString::number(q.value, 'g', 10), q.unit);
        // Every row keeps the header's 16 columns. Unused columns stay empty, and the kind column
        // holds "live" or, for samples, the recorder's name.
        row += "live,,,," + number(v.aVolts) + ',' + number(v.bVolts) + ',' +
               QByteArray::number(v.inputs) + ',' + QByteArray::number(v.outputs) + ",,,,," +
               cell(quantities.join(QStringLiteral("; ")));
    } else {
        const RecordedSample& s = m.sample;
        row += QByteArray(RecorderName(s.recorder)) + ',' + QByteArray::number(s.run) + ',' +
               QByteArray::number(s.index) + ',';
        switch (s.recorder) {
        case RecordedSample::Recorder::Yt:
            row += number(s.seconds) + ',' + number(s.aVolts) + ',' + number(s.bVolts) + ",,,,,,,";
            break;
        case RecordedSample::Recorder::Bit:
            row += number(s.seconds) + ",,," + QByteArray::number(s.inputs) + ",,,,,,";
            break;
        case RecordedSample::Recorder::Xy:
            row += ",,,,," + cell(s.xName) + ',' + number(s.x) + ',' + cell(s.yName) + ',' +
                   number(s.y) + ',';
            break;
        }
    }
    row += "\r\n";
    // After a short write, later rows are no longer appended. The row count includes only fully
    // written rows.
    if (m_spool.write(row) != row.size()) {
        m_full = true;
        return;
    }
    ++m_rows;
}

// QSaveFile writes to a temporary file and replaces `path` only at commit(). cancelWriting()
// leaves an existing file untouched.
std::optional<QString> ClassRecording::saveCsv(const QString& path) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return GermanErrorReason(out.errorString());
    bool ok = out.write(header()) == header().size();
    if (ok && m_open) {
        // Flushes the spool's buffered rows so that the separate QFile reading it by name sees all
        // of them.
        ok = m_spool.flush();
        QFile copy(m_spool.fileName());
        ok = ok && copy.open(QIODevice::ReadOnly);
        while (ok && !copy.atEnd()) {
            const QByteArray chunk = copy.read(1 << 20);
            // Copies 1 MiB at a time. An empty read before the end counts as a failure, which also
            // ends the loop.
            ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        }
    }
    if (!ok) {
        const QString reason = GermanErrorReason(out.errorString());
        out.cancelWriting();
        return reason;
    }
    if (!out.commit()) return GermanErrorReason(out.errorString());
    return std::nullopt;
}
