// CSV and Value Change Dump writers and the choice of the save format.
#include "export_formats.h"
#include "recorder_tables.h"

#include <QFileInfo>
#include <cmath>

QList<SaveFormatInfo> SaveFormats(bool bitRecorder) {
    QList<SaveFormatInfo> formats{
        {SaveFormat::Table, QStringLiteral("txt"), QStringLiteral("Tabelle (*.txt)")},
        {SaveFormat::Csv, QStringLiteral("csv"), QStringLiteral("CSV-Tabelle (*.csv)")},
        {SaveFormat::Png, QStringLiteral("png"), QStringLiteral("PNG-Bild (*.png)")},
        {SaveFormat::Svg, QStringLiteral("svg"), QStringLiteral("SVG-Grafik (*.svg)")}};
    if (bitRecorder)
        formats.append(
            {SaveFormat::Vcd, QStringLiteral("vcd"), QStringLiteral("Value Change Dump (*.vcd)")});
    return formats;
}

QString SaveFilterList(bool bitRecorder) {
    QStringList filters;
    for (const SaveFormatInfo& f : SaveFormats(bitRecorder))
        filters << f.filter;
    return filters.join(QStringLiteral(";;"));
}

SaveFormat ChooseSaveFormat(QString& fileName, const QString& selectedFilter, bool bitRecorder) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QList<SaveFormatInfo> formats = SaveFormats(bitRecorder);
    for (const SaveFormatInfo& f : formats)
        if (f.suffix == suffix) return f.format;
    SaveFormatInfo chosen = formats.first();
    for (const SaveFormatInfo& f : formats)
        if (f.filter == selectedFilter) chosen = f;
    fileName += QLatin1Char('.') + chosen.suffix;
    return chosen.format;
}

QString CsvField(const QString& field) {
    const bool quote = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                       field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!quote) return field;
    QString inner = field;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString CsvText(const QStringList& header, const QList<QStringList>& rows) {
    QString out;
    auto line = [&out](const QStringList& fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0) out += QLatin1Char(',');
            out += CsvField(fields[i]);
        }
        out += QStringLiteral("\r\n");
    };
    line(header);
    for (const QStringList& row : rows)
        line(row);
    return out;
}

namespace {
QString dot3(double v) {
    // QString::number ignores the locale: always a decimal point.
    return QString::number(v, 'f', 3);
}

} // namespace

QString YtCsv(const std::vector<YtSample>& samples, int count, int channel, double k) {
    // The same inputs as the table.
    const bool a = YtForm(channel).exportsA;
    const bool b = YtForm(channel).exportsB;
    QStringList header{QStringLiteral("t_s")};
    if (a) header << QStringLiteral("A_V");
    if (b) header << QStringLiteral("B_V");
    QList<QStringList> rows;
    for (int j = 0; j < CountedSamples(samples, count); ++j) {
        const YtSample& s = samples[static_cast<std::size_t>(j)];
        QStringList row{dot3(s.t / 1000.0)};
        if (a) row << dot3(s.A / k);
        if (b) row << dot3(s.B / k);
        rows << row;
    }
    return CsvText(header, rows);
}

QString CsvColumnName(const QString& quantity, const QString& unit) {
    // Programs that read CSV look columns up by name: typographic signs become ASCII.
    QString name = quantity;
    name.replace(QChar(0x2212), QLatin1Char('-')).replace(QChar(0x00b7), QLatin1Char('*'));
    return name + QLatin1Char('_') + unit;
}

QString XyCsv(const std::vector<XyPoint>& points, int count, double k, int xQuantity,
              int yQuantity) {
    QList<QStringList> rows;
    for (int j = 0; j < CountedSamples(points, count); ++j) {
        const XyPoint& p = points[static_cast<std::size_t>(j)];
        rows << QStringList{dot3(p.X / k), dot3(p.Y / k)};
    }
    const QStringList header{CsvColumnName(XyQuantityName(xQuantity), QStringLiteral("V")),
                             CsvColumnName(XyQuantityName(yQuantity), QStringLiteral("V"))};
    return CsvText(header, rows);
}

QString BitCsv(const std::vector<BitSample>& samples, int count) {
    QStringList header{QStringLiteral("t_s"), QStringLiteral("value")};
    for (int n = 1; n <= 8; ++n)
        header << QStringLiteral("E%1").arg(n);
    QList<QStringList> rows;
    for (int j = 0; j < CountedSamples(samples, count); ++j) {
        const BitSample& s = samples[static_cast<std::size_t>(j)];
        QStringList row{dot3(s.t / 1000.0), QString::number(s.v)};
        for (int b = 0; b < 8; ++b)
            row << QString::number((s.v >> b) & 1);
        rows << row;
    }
    return CsvText(header, rows);
}

int VcdTimescaleMs(int intervalMs) {
    int unit = 1;
    while (unit < 1000 && unit * 10 * 10 <= intervalMs)
        unit *= 10;
    return unit;
}

namespace {
QString timescaleText(int unitMs) {
    return unitMs == 1000 ? QStringLiteral("1 s") : QStringLiteral("%1 ms").arg(unitMs);
}

QChar vcdId(int bit) {
    return QChar(static_cast<char16_t>('!' + bit));
}
} // namespace

QString BitVcd(const std::vector<BitSample>& samples, int count, int intervalMs,
               const QDateTime& date) {
    count = CountedSamples(samples, count);
    if (count == 0) return {};
    const int unit = VcdTimescaleMs(intervalMs);
    QString out;
    out += QStringLiteral("$date ") + date.toString(Qt::ISODate) + QStringLiteral(" $end\n");
    out += QStringLiteral("$version Tessaro Bit-Schreiber $end\n");
    out += QStringLiteral("$timescale ") + timescaleText(unit) + QStringLiteral(" $end\n");
    out += QStringLiteral("$scope module Tessaro $end\n");
    for (int b = 0; b < 8; ++b)
        out += QStringLiteral("$var wire 1 %1 E%2 $end\n").arg(vcdId(b)).arg(b + 1);
    out += QStringLiteral("$upscope $end\n$enddefinitions $end\n");

    const auto stamp = [unit](const BitSample& s) {
        return static_cast<long long>(std::llround(static_cast<double>(s.t) / unit));
    };
    const auto bitLine = [](std::int32_t v, int b) {
        return QString(QLatin1Char((v >> b) & 1 ? '1' : '0')) + vcdId(b) + QLatin1Char('\n');
    };
    long long last = stamp(samples.front());
    std::int32_t state = samples.front().v;
    out += QStringLiteral("#%1\n$dumpvars\n").arg(last);
    for (int b = 0; b < 8; ++b)
        out += bitLine(state, b);
    out += QStringLiteral("$end\n");
    for (int j = 1; j < count; ++j) {
        const BitSample& s = samples[static_cast<std::size_t>(j)];
        const std::int32_t changed = (s.v ^ state) & 0xFF;
        if (changed == 0) continue;
        // Two samples that round to the same time: the later value holds from there.
        const long long t = std::max(stamp(s), last);
        if (t != last) out += QStringLiteral("#%1\n").arg(t);
        last = t;
        for (int b = 0; b < 8; ++b)
            if ((changed >> b) & 1) out += bitLine(s.v, b);
        state = s.v;
    }
    const long long end = std::max(stamp(samples[static_cast<std::size_t>(count - 1)]), last) + 1;
    out += QStringLiteral("#%1\n").arg(end);
    return out;
}
