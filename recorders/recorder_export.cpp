// Export tables and their text forms, shared by the three recorders.
#include "recorder_export.h"
#include "recorder_tables.h"
#include "save_file.h"

QString FormatMeasurement(double value) {
    // QString::number ignores the locale, so the point is always "." before the swap.
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

ExportTable YtExportTable(const std::vector<YtSample>& samples, int count, int channel, double k) {
    const YtChannelForm& form = YtForm(channel);
    ExportTable table;
    for (int j = 0; j < CountedSamples(samples, count); ++j) {
        const YtSample& s = samples[static_cast<std::size_t>(j)];
        // Always three columns: the time, the first exported input, B when both are.
        const QString first = FormatMeasurement((form.exportsA ? s.A : s.B) / k);
        const QString second =
            form.exportsA && form.exportsB ? FormatMeasurement(s.B / k) : QString();
        table << QStringList{FormatMeasurement(s.t / 1000.0), first, second};
    }
    return table;
}

ExportTable XyExportTable(const std::vector<XyPoint>& points, int count, double k) {
    ExportTable table;
    for (int j = 0; j < CountedSamples(points, count); ++j) {
        const XyPoint& p = points[static_cast<std::size_t>(j)];
        table << QStringList{FormatMeasurement(p.X / k), FormatMeasurement(p.Y / k)};
    }
    return table;
}

ExportTable BitExportTable(const std::vector<BitSample>& samples, int count) {
    ExportTable table;
    for (int j = 0; j < CountedSamples(samples, count); ++j) {
        const BitSample& s = samples[static_cast<std::size_t>(j)];
        table << QStringList{FormatMeasurement(s.t / 1000.0), QString::number(s.v)};
    }
    return table;
}

namespace {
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

QString quoted(const QString& cell) {
    QString inner = cell;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}
} // namespace

QString ClipboardText(const ExportTable& table) {
    return joinRows(table, [](const QString& cell) {
        const bool needs = cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\r')) ||
                           cell.contains(QLatin1Char('\n'));
        return needs ? quoted(cell) : cell;
    });
}

QString FileText(const ExportTable& table) {
    return joinRows(table, [](const QString& cell) {
        bool needs = false;
        for (QChar ch : cell)
            needs |= ch == QLatin1Char(' ') || ch == QLatin1Char('"') || ch.unicode() < 32;
        return needs ? quoted(cell) : cell;
    });
}

QString ClipboardHtml(const ExportTable& table) {
    QString out = QStringLiteral("<table>");
    for (const QStringList& row : table) {
        out += QStringLiteral("<tr>");
        for (const QString& cell : row)
            out += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table>");
    return out;
}

bool SaveTextFile(const QString& path, const QString& text, QString* reason) {
    return SaveBytesFile(path, text.toUtf8(), reason);
}

bool SaveBytesFile(const QString& path, const QByteArray& bytes, QString* reason) {
    const auto failure = SaveFileAtomically(path, bytes);
    if (failure && reason) *reason = *failure;
    return !failure;
}

QString FileErrorStatus(const QString& reason) {
    return reason.isEmpty() ? QStringLiteral(" Datei-Fehler!")
                            : QStringLiteral(" Datei-Fehler! ") + reason;
}

QString TimeStampedFileName(const QString& prefix, const QDateTime& start) {
    return prefix + start.toString(QStringLiteral("ddMMyyyyHHmmss")) + QStringLiteral(".txt");
}
