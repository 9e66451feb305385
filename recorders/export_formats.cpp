// CSV and Value Change Dump writers and the choice of the save format.
#include "export_formats.h"
#include "recorder_tables.h"
#include "value_axes.h"
#include "vcd_writer.h"

#include <QFileInfo>
#include <cmath>

// The list order is the dialog's order. Its first entry, the table, is the fallback in
// ChooseSaveFormat, and the VCD is appended last.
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
    // Two semicolons are the separator QFileDialog expects between filters.
    return filters.join(QStringLiteral(";;"));
}

// A known suffix wins and leaves the name unchanged, so "messung.CSV" is CSV. Otherwise the format
// is the one whose filter equals the chosen filter, or else the table, and its suffix is appended.
// "messung" with the PNG filter becomes "messung.png", and "daten.vcd" outside the bit recorder
// under the table filter becomes "daten.vcd.txt".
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
    // Inner quotes are doubled before the outer ones are added, so the field 5" is written as
    // "5""".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString CsvLine(const QStringList& fields) {
    QString out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) out += QLatin1Char(',');
        out += CsvField(fields[i]);
    }
    // Every line ends with CRLF, the last one included.
    return out + QStringLiteral("\r\n");
}

QString CsvText(const QStringList& header, const QList<QStringList>& rows) {
    QString out = CsvLine(header);
    for (const QStringList& row : rows)
        out += CsvLine(row);
    return out;
}

namespace {
QString dot3(double v) {
    // QString::number ignores the locale: always a decimal point.
    return QString::number(v, 'f', 3);
}

// The two times of a sample: seconds since the start (monotonic) and the calendar time.
template <typename Sample> CsvColumns<Sample> timeColumns() {
    // Milliseconds become seconds with three decimals: t = 1234 gives "1.234".
    return {{QStringLiteral("t_s"), [](const Sample& s) { return dot3(s.t / 1000.0); }},
            {QStringLiteral("datetime"), [](const Sample& s) { return IsoWallTime(s.wall); }}};
}
} // namespace

// The volts column of one quantity (its raw value from `raw`) and, when it is calibrated, the
// column of the calibrated quantity beside it.
template <typename Sample, typename Raw>
void addQuantity(CsvColumns<Sample>& columns, const QString& quantity, double k, Raw raw,
                 const std::optional<Calibration>& calibration) {
    columns.push_back({CsvColumnName(quantity, QStringLiteral("V")),
                       [k, raw](const Sample& s) { return dot3(raw(s) / k); }});
    if (!calibration) return;
    // The calibrated column gets one decimal finer than the calibration's step, capped at nine: a
    // step of 2 decimals writes 3.
    const int decimals = std::min(9, CalibratedDecimals(*calibration, k) + 1);
    // The calibration is copied into the lambda, so the column stays usable after the caller's
    // calibrations are gone.
    columns.push_back({CalibratedColumn(quantity, *calibration),
                       [k, raw, c = *calibration, decimals](const Sample& s) {
                           const double v = c.apply(raw(s) / k);
                           // A value the calibration cannot give as a finite number becomes an
                           // empty field.
                           return std::isfinite(v) ? QString::number(v, 'f', decimals) : QString();
                       }});
}

// Input A takes the calibration of input 1 and B that of input 2. YtForm decides per channel which
// of the two appear.
CsvColumns<YtSample> YtCsvColumns(int channel, double k, const InputCalibrations& cals) {
    // The same inputs as the table.
    CsvColumns<YtSample> columns = timeColumns<YtSample>();
    if (YtForm(channel).exportsA)
        addQuantity(
            columns, QStringLiteral("A"), k, [](const YtSample& s) { return s.A; }, cals.active(1));
    if (YtForm(channel).exportsB)
        addQuantity(
            columns, QStringLiteral("B"), k, [](const YtSample& s) { return s.B; }, cals.active(2));
    return columns;
}

// Each axis takes the calibration that XyQuantityCalibration picks for its quantity.
CsvColumns<XyPoint> XyCsvColumns(double k, int xQuantity, int yQuantity,
                                 const InputCalibrations& cals) {
    CsvColumns<XyPoint> columns = timeColumns<XyPoint>();
    addQuantity(
        columns, XyQuantityName(xQuantity), k, [](const XyPoint& p) { return p.X; },
        XyQuantityCalibration(xQuantity, k, cals));
    addQuantity(
        columns, XyQuantityName(yQuantity), k, [](const XyPoint& p) { return p.Y; },
        XyQuantityCalibration(yQuantity, k, cals));
    return columns;
}

CsvColumns<BitSample> BitCsvColumns() {
    CsvColumns<BitSample> columns = timeColumns<BitSample>();
    columns.push_back(
        {QStringLiteral("value"), [](const BitSample& s) { return QString::number(s.v); }});
    // E1 is bit 0 of the value: v = 5 gives E1 = 1, E2 = 0, E3 = 1 and 0 for the rest.
    for (int b = 0; b < 8; ++b)
        columns.push_back({QStringLiteral("E%1").arg(b + 1),
                           [b](const BitSample& s) { return QString::number((s.v >> b) & 1); }});
    return columns;
}

QString YtCsv(const std::vector<YtSample>& samples, int count, int channel, double k,
              const InputCalibrations& cals) {
    return CsvTable(YtCsvColumns(channel, k, cals), samples, count);
}

QString CsvColumnName(const QString& quantity, const QString& unit) {
    // Programs that read CSV look columns up by name: typographic signs become ASCII.
    QString name = quantity;
    // The minus sign U+2212 becomes a hyphen and the middle dot U+00B7 an asterisk, so "A−B" gives
    // "A-B_V".
    name.replace(QChar(0x2212), QLatin1Char('-')).replace(QChar(0x00b7), QLatin1Char('*'));
    return name + QLatin1Char('_') + unit;
}

QString XyCsv(const std::vector<XyPoint>& points, int count, double k, int xQuantity, int yQuantity,
              const InputCalibrations& cals) {
    return CsvTable(XyCsvColumns(k, xQuantity, yQuantity, cals), points, count);
}

QString CalibratedColumn(const QString& quantity, const Calibration& c) {
    // The column is named by the unit, else by the calibration's name, else "kal". A unit of "V"
    // becomes "kal_V", so A's column is "A_kal_V" and not a second "A_V".
    const QString what = !c.unit.isEmpty()   ? c.unit
                         : !c.name.isEmpty() ? c.name
                                             : QStringLiteral("kal");
    // Never the same name as the volts column beside it.
    return CsvColumnName(quantity, what == QLatin1String("V") ? QStringLiteral("kal_V") : what);
}

QString BitCsv(const std::vector<BitSample>& samples, int count) {
    return CsvTable(BitCsvColumns(), samples, count);
}

int VcdTimescaleMs(int intervalMs) {
    int unit = 1;
    // The unit grows tenfold while ten steps of the next larger unit still fit in one interval, up
    // to 1000. 250 ms gives 10 (25 steps), 50 ms gives 1, and 100000 ms stops at 1000.
    while (unit < 1000 && unit * 10 * 10 <= intervalMs)
        unit *= 10;
    return unit;
}

QString BitVcd(const std::vector<BitSample>& samples, int count, int intervalMs,
               const QDateTime& date) {
    // The count is clamped by CountedSamples; with nothing to dump, no header is written either.
    count = CountedSamples(samples, count);
    if (count == 0) return {};
    VcdWriter vcd(intervalMs, date);
    // Times in the dump count from the first sample's time.
    vcd.setOrigin(samples.front().t);
    QString out = vcd.header();
    for (int j = 0; j < count; ++j) {
        const BitSample& s = samples[static_cast<std::size_t>(j)];
        out += vcd.sample(s.v, s.t);
    }
    return out + vcd.end();
}
