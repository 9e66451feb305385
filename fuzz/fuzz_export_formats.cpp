// The recorders' export writers read back by independent readers: the TAB tables of the files
// and the clipboard, the clipboard's HTML table, CSV through a strict RFC 4180 reader and the
// bit recorder's Value Change Dump through a reader of the format. Every row and every number
// comes back: the counted samples, in order, each within half a unit of its last decimal.
#include "counts_per_volt.h"
#include "export_formats.h"
#include "fuzz_check.h"
#include "recorder_export.h"

#include <QRegularExpression>
#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>
#include <map>

namespace {
using Rows = QList<QStringList>;

// Fields separated by `separator`, records ended by `end`; a field that begins with a double
// quote runs to the closing quote, with doubled quotes inside. False on anything malformed.
bool readDelimited(const QString& text, QChar separator, const QString& end, bool strictQuotes,
                   Rows& rows) {
    rows.clear();
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        QStringList row;
        for (;;) {
            QString field;
            if (i < n && text[i] == QLatin1Char('"')) {
                ++i;
                for (;;) {
                    if (i >= n) return false;
                    if (text[i] == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += text[i++];
                }
            } else {
                while (i < n && text[i] != separator && !text.mid(i).startsWith(end)) {
                    // RFC 4180: a quote only ever opens a field.
                    if (strictQuotes && text[i] == QLatin1Char('"')) return false;
                    field += text[i++];
                }
            }
            row << field;
            if (i < n && text[i] == separator) {
                ++i;
                continue;
            }
            if (!text.mid(i).startsWith(end)) return false; // every record is ended
            i += end.size();
            break;
        }
        rows << row;
    }
    return true;
}

// The cells of an HTML table's data rows (<td>), with the entities Qt escapes undone.
bool readHtmlTable(const QString& html, Rows& rows) {
    rows.clear();
    if (!html.startsWith(QStringLiteral("<table")) || !html.endsWith(QStringLiteral("</table>")))
        return false;
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<td>(.*?)</td>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (auto r = row.globalMatch(html); r.hasNext();) {
        const QString inner = r.next().captured(1);
        if (inner.contains(QStringLiteral("<th"))) continue; // a header row
        QStringList cells;
        for (auto c = cell.globalMatch(inner); c.hasNext();) {
            QString text = c.next().captured(1);
            if (text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('>'))) return false;
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            cells << text;
        }
        rows << cells;
    }
    return true;
}

// A number as the tables write it: "-1,25", two decimals and a decimal comma.
bool closeComma(const QString& text, double value) {
    static const QRegularExpression form(QStringLiteral("^-?\\d+,\\d\\d$"));
    if (!form.match(text).hasMatch()) return false;
    QString dotted = text;
    return std::fabs(dotted.replace(QLatin1Char(','), QLatin1Char('.')).toDouble() - value) <=
           0.005 + 1e-9 * std::fabs(value);
}

// A number as CSV writes it: "1.250", three decimals and a point.
bool closeDot(const QString& text, double value) {
    static const QRegularExpression form(QStringLiteral("^-?\\d+\\.\\d\\d\\d$"));
    return form.match(text).hasMatch() &&
           std::fabs(text.toDouble() - value) <= 0.0005 + 1e-9 * std::fabs(value);
}

// The CSV read strictly: a header and rows of its width; the column of each header name.
std::map<QString, int> readCsv(const QString& text, Rows& rows) {
    FUZZ_CHECK(readDelimited(text, QLatin1Char(','), QStringLiteral("\r\n"), true, rows));
    FUZZ_CHECK(!rows.isEmpty());
    std::map<QString, int> columns; // the first column of each name
    for (int c = 0; c < rows.front().size(); ++c)
        columns.emplace(rows.front()[c], c);
    for (const QStringList& row : rows)
        FUZZ_CHECK(row.size() == rows.front().size());
    rows.removeFirst();
    return columns;
}

// The signals of a Value Change Dump at each time stamp, as a reader of the format sees them.
struct Dump {
    int unitMs = 0;
    std::map<QString, int> bitOf;    // identifier -> input bit, from the $var names E1..E8
    std::map<long long, int> states; // time -> the eight inputs after the changes there
    long long end = -1;              // the last time stamp
};

Dump readVcd(const QString& text) {
    Dump dump;
    const QStringList tokens =
        text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    qsizetype i = 0;
    auto next = [&] {
        FUZZ_CHECK(i < tokens.size());
        return tokens[i++];
    };
    // Declarations up to $enddefinitions.
    for (;;) {
        const QString word = next();
        if (word == QLatin1String("$enddefinitions")) {
            FUZZ_CHECK(next() == QLatin1String("$end"));
            break;
        }
        if (word == QLatin1String("$timescale")) {
            const QString amount = next();
            QString unit = next();
            int number = amount.toInt();
            if (number == 0) { // "1ms" written as one token
                static const QRegularExpression joined(QStringLiteral("^(\\d+)(s|ms)$"));
                const auto m = joined.match(amount);
                FUZZ_CHECK(m.hasMatch());
                number = m.captured(1).toInt();
                --i;
                unit = m.captured(2);
            }
            FUZZ_CHECK(unit == QLatin1String("ms") || unit == QLatin1String("s"));
            dump.unitMs = number * (unit == QLatin1String("s") ? 1000 : 1);
            FUZZ_CHECK(next() == QLatin1String("$end"));
        } else if (word == QLatin1String("$var")) {
            FUZZ_CHECK(next() == QLatin1String("wire") && next() == QLatin1String("1"));
            const QString id = next();
            const QString name = next();
            FUZZ_CHECK(name.size() == 2 && name[0] == QLatin1Char('E'));
            const int bit = name.mid(1).toInt() - 1;
            FUZZ_CHECK(bit >= 0 && bit < 8);
            dump.bitOf[id] = bit;
            FUZZ_CHECK(next() == QLatin1String("$end"));
        } else if (word.startsWith(QLatin1Char('$'))) {
            while (next() != QLatin1String("$end")) {
            }
        }
    }
    FUZZ_CHECK(dump.unitMs > 0 && dump.bitOf.size() == 8);
    int state = 0;
    long long time = -1;
    while (i < tokens.size()) {
        const QString word = next();
        if (word.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const long long t = word.mid(1).toLongLong(&ok);
            FUZZ_CHECK(ok && t > time); // strictly increasing
            time = t;
            dump.end = t;
        } else if (word == QLatin1String("$dumpvars") || word == QLatin1String("$end")) {
        } else {
            FUZZ_CHECK(time >= 0 && (word[0] == QLatin1Char('0') || word[0] == QLatin1Char('1')));
            const auto id = dump.bitOf.find(word.mid(1));
            FUZZ_CHECK(id != dump.bitOf.end());
            state = word[0] == QLatin1Char('1') ? state | (1 << id->second)
                                                : state & ~(1 << id->second);
            dump.states[time] = state;
        }
    }
    return dump;
}

// Any cells, the table text's own quoting included.
QStringList anyCells(FuzzedDataProvider& in) {
    QStringList cells;
    const int n = in.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < n; ++i)
        cells << QString::fromUtf8(in.ConsumeRandomLengthString(12));
    return cells;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const double k =
        in.ConsumeBool() ? interfacebox::kCountsPerVolt5V : interfacebox::kCountsPerVolt3V3;
    const int channel = in.ConsumeIntegralInRange(0, 6);
    const int xQuantity = in.ConsumeIntegralInRange(0, 4);
    const int yQuantity = in.ConsumeIntegralInRange(0, 4);
    const int samples = in.ConsumeIntegralInRange(0, 60);
    std::vector<YtSample> yt;
    std::vector<XyPoint> xy;
    std::vector<BitSample> bits;
    std::int32_t t = 0;
    for (int j = 0; j < samples; ++j) {
        yt.push_back({in.ConsumeIntegralInRange(0, 314), in.ConsumeIntegralInRange(0, 314), t});
        xy.push_back({in.ConsumeIntegralInRange(-314, 628), in.ConsumeIntegralInRange(-314, 628)});
        bits.push_back({in.ConsumeIntegralInRange(0, 255), t});
        t += in.ConsumeIntegralInRange(0, 100000);
    }
    // A count beyond the buffer, or below zero, counts what is there.
    const int count = in.ConsumeIntegralInRange(-2, samples + 2);
    const int counted = std::max(0, std::min(count, samples));
    const int intervalMs = in.PickValueInArray({10, 20, 100, 400, 1000, 2000, 60000});

    // The tables, through the file's and the clipboard's TAB text and the HTML.
    const ExportTable ytTable = YtExportTable(yt, count, channel, k);
    const ExportTable xyTable = XyExportTable(xy, count, k);
    const ExportTable bitTable = BitExportTable(bits, count);
    for (const ExportTable* table : {&ytTable, &xyTable, &bitTable}) {
        FUZZ_CHECK(table->size() == counted);
        Rows back;
        FUZZ_CHECK(
            readDelimited(FileText(*table), QLatin1Char('\t'), QStringLiteral("\n"), false, back));
        FUZZ_CHECK(back == *table);
        FUZZ_CHECK(readDelimited(ClipboardText(*table), QLatin1Char('\t'), QStringLiteral("\n"),
                                 false, back));
        FUZZ_CHECK(back == *table);
        FUZZ_CHECK(readHtmlTable(ClipboardHtml(*table), back));
        FUZZ_CHECK(back == *table);
    }
    const bool hasA = channel != 1;
    const bool hasB = channel != 0;
    for (int j = 0; j < counted; ++j) {
        const auto s = static_cast<std::size_t>(j);
        const QStringList& row = ytTable[j];
        FUZZ_CHECK(row.size() == 3);
        FUZZ_CHECK(closeComma(row[0], yt[s].t / 1000.0));
        FUZZ_CHECK(closeComma(row[1], (hasA ? yt[s].A : yt[s].B) / k));
        FUZZ_CHECK(hasA && hasB ? closeComma(row[2], yt[s].B / k) : row[2].isEmpty());
        FUZZ_CHECK(xyTable[j].size() == 2 && closeComma(xyTable[j][0], xy[s].X / k) &&
                   closeComma(xyTable[j][1], xy[s].Y / k));
        FUZZ_CHECK(bitTable[j].size() == 2 && closeComma(bitTable[j][0], bits[s].t / 1000.0) &&
                   bitTable[j][1] == QString::number(bits[s].v));
    }

    // CSV: the columns by their names.
    Rows rows;
    auto columns = readCsv(YtCsv(yt, count, channel, k), rows);
    FUZZ_CHECK(rows.size() == counted);
    FUZZ_CHECK(columns.count(QStringLiteral("t_s")) == 1);
    FUZZ_CHECK(columns.count(QStringLiteral("A_V")) == (hasA ? 1u : 0u));
    FUZZ_CHECK(columns.count(QStringLiteral("B_V")) == (hasB ? 1u : 0u));
    for (int j = 0; j < counted; ++j) {
        const auto s = static_cast<std::size_t>(j);
        FUZZ_CHECK(closeDot(rows[j][columns[QStringLiteral("t_s")]], yt[s].t / 1000.0));
        if (hasA) FUZZ_CHECK(closeDot(rows[j][columns[QStringLiteral("A_V")]], yt[s].A / k));
        if (hasB) FUZZ_CHECK(closeDot(rows[j][columns[QStringLiteral("B_V")]], yt[s].B / k));
    }
    // XY: the point's time, then the two quantities in their order, named by what they are.
    columns = readCsv(XyCsv(xy, count, k, xQuantity, yQuantity), rows);
    FUZZ_CHECK(rows.size() == counted);
    FUZZ_CHECK(columns.count(QStringLiteral("t_s")) == 1 &&
               columns.count(QStringLiteral("datetime")) == 1);
    for (int j = 0; j < counted; ++j) {
        const auto s = static_cast<std::size_t>(j);
        FUZZ_CHECK(rows[j].size() == 4);
        FUZZ_CHECK(closeDot(rows[j][columns.at(QStringLiteral("t_s"))], xy[s].t / 1000.0));
        FUZZ_CHECK(closeDot(rows[j][2], xy[s].X / k) && closeDot(rows[j][3], xy[s].Y / k));
    }
    columns = readCsv(BitCsv(bits, count), rows);
    FUZZ_CHECK(rows.size() == counted);
    for (int j = 0; j < counted; ++j) {
        const auto s = static_cast<std::size_t>(j);
        FUZZ_CHECK(closeDot(rows[j][columns.at(QStringLiteral("t_s"))], bits[s].t / 1000.0));
        FUZZ_CHECK(rows[j][columns.at(QStringLiteral("value"))] == QString::number(bits[s].v));
        for (int b = 0; b < 8; ++b)
            FUZZ_CHECK(rows[j][columns.at(QStringLiteral("E%1").arg(b + 1))] ==
                       QString::number((bits[s].v >> b) & 1));
    }

    // The Value Change Dump: at every sample's time stamp the inputs are that sample's (the
    // last of several that fall on one stamp), and the dump ends one unit after the last.
    const QString vcd = BitVcd(bits, count, intervalMs, QDateTime::fromSecsSinceEpoch(0));
    if (counted == 0) {
        FUZZ_CHECK(vcd.isEmpty());
    } else {
        const Dump dump = readVcd(vcd);
        FUZZ_CHECK(dump.unitMs == VcdTimescaleMs(intervalMs));
        long long lastStamp = -1;
        std::map<long long, int> expected;
        for (int j = 0; j < counted; ++j) {
            const auto s = static_cast<std::size_t>(j);
            const long long stamp =
                std::max(lastStamp, std::llround(static_cast<double>(bits[s].t) / dump.unitMs));
            expected[stamp] = bits[s].v;
            lastStamp = stamp;
        }
        int state = -1;
        auto changes = dump.states.begin();
        for (const auto& [stamp, value] : expected) {
            while (changes != dump.states.end() && changes->first <= stamp)
                state = (changes++)->second;
            FUZZ_CHECK(state == value);
        }
        FUZZ_CHECK(dump.end == lastStamp + 1);
    }

    // The file text keeps any cells, whatever they hold.
    ExportTable any;
    const int anyRows = in.ConsumeIntegralInRange(0, 4);
    for (int r = 0; r < anyRows; ++r)
        any << anyCells(in);
    Rows back;
    FUZZ_CHECK(readDelimited(FileText(any), QLatin1Char('\t'), QStringLiteral("\n"), false, back));
    FUZZ_CHECK(back == any);
    return 0;
}
