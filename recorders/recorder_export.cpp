// Export tables and their text forms, shared by the three recorders.
#include "recorder_export.h"
#include "recorder_tables.h"
#include "save_file.h"

#include <cstdlib>

// The value is rounded to two decimals before the point becomes a comma, so 4.978 gives "4.98" and
// then "4,98", and -1.254 gives "-1,25".
QString FormatMeasurement(double value) {
    // QString::number ignores the locale, so the point is always "." before the swap.
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Raw counts are divided by `k` to get volts, and the time goes from milliseconds to seconds: with
// k = 100, A = 250 and t = 1500, the cells read "1,50" and "2,50". A channel that exports only B
// puts B in the second cell and leaves the third one empty.
QStringList YtExportRow(const YtSample& s, int channel, double k) {
    const YtChannelForm& form = YtForm(channel);
    // Always three columns: the time, the first exported input, B when both are.
    const QString first = FormatMeasurement((form.exportsA ? s.A : s.B) / k);
    const QString second = form.exportsA && form.exportsB ? FormatMeasurement(s.B / k) : QString();
    return {FormatMeasurement(s.t / 1000.0), first, second};
}

// Only the two quantities are written; the point's time and calendar time are left out of the row.
QStringList XyExportRow(const XyPoint& p, double k) {
    return {FormatMeasurement(p.X / k), FormatMeasurement(p.Y / k)};
}

// The bit pattern is printed as a plain decimal integer without the measurement format, so v = 5
// gives "5".
QStringList BitExportRow(const BitSample& s) {
    return {FormatMeasurement(s.t / 1000.0), QString::number(s.v)};
}

namespace {
// The loop stops at CountedSamples, so a `count` larger than the buffer is cut to its size and a
// negative one gives an empty table.
template <typename Sample, typename Row>
ExportTable tableOf(const std::vector<Sample>& samples, int count, Row row) {
    ExportTable table;
    for (int j = 0; j < CountedSamples(samples, count); ++j)
        table << row(samples[static_cast<std::size_t>(j)]);
    return table;
}
} // namespace

ExportTable YtExportTable(const std::vector<YtSample>& samples, int count, int channel, double k) {
    return tableOf(samples, count, [&](const YtSample& s) { return YtExportRow(s, channel, k); });
}

ExportTable XyExportTable(const std::vector<XyPoint>& points, int count, double k) {
    return tableOf(points, count, [k](const XyPoint& p) { return XyExportRow(p, k); });
}

ExportTable BitExportTable(const std::vector<BitSample>& samples, int count) {
    return tableOf(samples, count, BitExportRow);
}

namespace {
// A TAB goes between cells and an LF after every row, the last one included; an empty table gives
// an empty text.
template <typename Quote> QString joinRows(const ExportTable& table, Quote quote) {
    QString out;
    for (const QStringList& row : table) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0) out += QLatin1Char('\t');
            out += quote(row[c]);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

// Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
QString quoted(const QString& cell) {
    QString inner = cell;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}
} // namespace

// Only TAB, CR and LF cause quoting here; a cell that holds just a double quote stays as it is.
QString ClipboardText(const ExportTable& table) {
    return joinRows(table, [](const QString& cell) {
        const bool needs = cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\r')) ||
                           cell.contains(QLatin1Char('\n'));
        return needs ? quoted(cell) : cell;
    });
}

// Characters below 32 include TAB, CR and LF, so FileText quotes at least every cell that
// ClipboardText quotes. An empty cell has no characters, is never quoted and adds nothing between
// its TABs.
QString FileText(const ExportTable& table) {
    return joinRows(table, [](const QString& cell) {
        bool needs = false;
        for (QChar ch : cell)
            needs |= ch == QLatin1Char(' ') || ch == QLatin1Char('"') || ch.unicode() < 32;
        return needs ? quoted(cell) : cell;
    });
}

// The number of cells in a row is not checked against the header, so the titles and the rows may
// differ in width.
QString ClipboardHtml(const ExportTable& table, const QStringList& header) {
    QString out = QStringLiteral("<table>");
    if (!header.isEmpty()) {
        out += QStringLiteral("<thead><tr>");
        for (const QString& title : header)
            out += QStringLiteral("<th>") + title.toHtmlEscaped() + QStringLiteral("</th>");
        out += QStringLiteral("</tr></thead>");
    }
    for (const QStringList& row : table) {
        out += QStringLiteral("<tr>");
        for (const QString& cell : row)
            out += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table>");
    return out;
}

namespace {
// "t" and "s" give "t (s)".
QString titled(const QString& name, const QString& unit) {
    return name + QStringLiteral(" (") + unit + QLatin1Char(')');
}
} // namespace

// The third title is empty under the same condition that leaves YtExportRow's third cell empty, so
// the titles stay over their columns.
QStringList YtTableHeader(int channel) {
    // The table's three columns: the time, the first exported input, B when both are.
    const YtChannelForm& form = YtForm(channel);
    const QString volts = QStringLiteral("V");
    return {titled(QStringLiteral("t"), QStringLiteral("s")),
            titled(QLatin1String(form.exportsA ? "A" : "B"), volts),
            form.exportsA && form.exportsB ? titled(QStringLiteral("B"), volts) : QString()};
}

QStringList XyTableHeader(int xQuantity, int yQuantity) {
    const QString volts = QStringLiteral("V");
    return {titled(QStringLiteral("X: ") + XyQuantityName(xQuantity), volts),
            titled(QStringLiteral("Y: ") + XyQuantityName(yQuantity), volts)};
}

QStringList BitTableHeader() {
    return {titled(QStringLiteral("t"), QStringLiteral("s")),
            QStringLiteral("Eingänge E8…E1 (0–255)")};
}

bool SaveTextFile(const QString& path, const QString& text, QString* reason) {
    return SaveBytesFile(path, text.toUtf8(), reason);
}

// An empty optional from SaveFileAtomically means success; `reason` is written only on a failure
// and only when a pointer is given.
bool SaveBytesFile(const QString& path, const QByteArray& bytes, QString* reason) {
    const auto failure = SaveFileAtomically(path, bytes);
    if (failure && reason) *reason = *failure;
    return !failure;
}

// Without a reason there is no trailing blank after the exclamation mark.
QString FileErrorStatus(const QString& reason) {
    return reason.isEmpty() ? QStringLiteral(" Datei-Fehler!")
                            : QStringLiteral(" Datei-Fehler! ") + reason;
}

// Day, month, four-digit year, hour, minute and second form 14 digits with no milliseconds, so two
// runs started in the same second get the same name.
QString TimeStampedFileName(const QString& prefix, const QDateTime& start) {
    return prefix + start.toString(QStringLiteral("ddMMyyyyHHmmss")) + QStringLiteral(".txt");
}

WallTime WallTimeOf(const QDateTime& time) {
    return {time.toMSecsSinceEpoch(), time.offsetFromUtc()};
}

// The offset is split from its absolute value in minutes: utcOffsetS = -19800 gives 330 minutes
// and "-05:30". Leftover seconds of an offset are dropped.
QString IsoWallTime(const WallTime& time) {
    // Written out by hand: Qt shortens a zero offset to "Z" and drops it for local times.
    const QDateTime at =
        QDateTime::fromMSecsSinceEpoch(time.msSinceEpoch, Qt::OffsetFromUTC, time.utcOffsetS);
    const int minutes = std::abs(time.utcOffsetS) / 60;
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char(time.utcOffsetS < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
