// The rows of a headless recording in its format, printed per run or streamed per sample.
#include "record_output.h"
#include "clock.h"
#include "console_output.h"
#include "record_command.h"

#include <QDateTime>
#include <sys/stat.h>
#include <unistd.h>

RecordOutput::RecordOutput(const RecordOptions& options, std::FILE* out, double k, int intervalMs)
    : m_options(options), m_out(out), m_k(k), m_intervalMs(intervalMs), m_stream(options.stream) {
    struct stat st {};
    m_syncFile = m_stream && ::fstat(::fileno(out), &st) == 0 && S_ISREG(st.st_mode);
    const bool runs = options.continuous;
    const auto run = [this] { return m_run; };
    m_ytCsv = YtCsvColumns(options.channel, k, options.calibrations);
    m_xyCsv = XyCsvColumns(k, options.x, options.y, options.calibrations);
    m_bitCsv = BitCsvColumns();
    if (runs) {
        m_ytCsv = WithRunColumn(m_ytCsv, run);
        m_bitCsv = WithRunColumn(m_bitCsv, run);
    }
    if (options.format == RecordOptions::Format::Vcd)
        m_vcd.emplace(intervalMs, QDateTime::currentDateTime());
    m_syncTimer.setSingleShot(true);
    QObject::connect(&m_syncTimer, &QTimer::timeout, &m_syncTimer, [this] { sync(); });
}

void RecordOutput::runStarting() {
    ++m_run;
    m_rowsInRun = 0;
}

void RecordOutput::row(const QString& text) {
    QString before;
    const bool first = m_rows == 0;
    const bool firstOfRun = m_rowsInRun == 0;
    switch (m_options.format) {
    case RecordOptions::Format::Table:
        // Continuous runs apart by one empty line; a run without samples prints nothing.
        if (firstOfRun && !first) before = QStringLiteral("\n");
        break;
    case RecordOptions::Format::Csv:
        if (first) {
            if (m_options.kind == RecorderKind::Yt) before = CsvHeaderLine(m_ytCsv);
            if (m_options.kind == RecorderKind::Xy) before = CsvHeaderLine(m_xyCsv);
            if (m_options.kind == RecorderKind::Bit) before = CsvHeaderLine(m_bitCsv);
        }
        break;
    case RecordOptions::Format::Vcd:
        // No mark where a run starts: sigrok stops reading at a comment after the
        // declarations.
        if (first) before = m_vcd->header();
        break;
    }
    ++m_rows;
    ++m_rowsInRun;
    put(before + text);
}

void RecordOutput::sample(const YtSample& s) {
    row(m_options.format == RecordOptions::Format::Csv
            ? CsvRowLine(m_ytCsv, s)
            : FileText({YtExportRow(s, m_options.channel, m_k)}));
}

void RecordOutput::sample(const XyPoint& p) {
    row(m_options.format == RecordOptions::Format::Csv ? CsvRowLine(m_xyCsv, p)
                                                       : FileText({XyExportRow(p, m_k)}));
}

void RecordOutput::sample(const BitSample& s, std::int64_t timelineMs) {
    switch (m_options.format) {
    case RecordOptions::Format::Csv:
        row(CsvRowLine(m_bitCsv, s));
        break;
    case RecordOptions::Format::Vcd:
        // The dump's declarations and $dumpvars come with the first sample; the sample itself
        // only adds the inputs that changed, which may be nothing. A triggered series starts
        // before its t = 0.
        if (m_rows == 0) m_vcd->setOrigin(timelineMs);
        row(QString());
        put(m_vcd->sample(s.v, timelineMs));
        break;
    case RecordOptions::Format::Table:
        row(FileText({BitExportRow(s)}));
        break;
    }
}

void RecordOutput::put(const QString& text) {
    if (text.isEmpty()) return;
    if (!m_stream) {
        m_pending += text;
        return;
    }
    write(text);
    if (!m_syncFile) return;
    // Streamed into a file: a power cut takes at most the last row of a slow recording and
    // the last second of a faster one.
    const std::uint32_t now = interfacebox::MillisecondTick();
    if (m_policy.appended(now, m_intervalMs))
        sync();
    else if (!m_syncTimer.isActive())
        m_syncTimer.start(m_policy.dueInMs(now, m_intervalMs));
}

void RecordOutput::sync() {
    m_syncTimer.stop();
    if (!m_policy.pending()) return;
    ::fdatasync(::fileno(m_out));
    m_policy.synced();
}

void RecordOutput::write(const QString& text) {
    if (text.isEmpty()) return;
    // Through the command line's one writer: a signal ends the wait on a stalled reader, and a
    // failed write ends the recording with its exit code.
    console::Write(::fileno(m_out), text.toStdString());
}

void RecordOutput::runEnded() {
    write(m_pending);
    m_pending.clear();
}

void RecordOutput::finish() {
    runEnded();
    if (m_vcd) write(m_vcd->end());
    if (!m_syncFile) return;
    m_syncTimer.stop();
    ::fdatasync(::fileno(m_out));
    m_policy.synced();
}
