// The recorders' export formats: the measurement tables, the number format with a decimal
// comma, clipboard text and HTML, file text, the file names and the atomic file save.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <vector>

// One row per counted sample, the cells already formatted.
using ExportTable = QList<QStringList>;

struct YtSample {
    std::int32_t A = 0;
    std::int32_t B = 0;
    std::int32_t t = 0; // milliseconds since the run's first sample
};
struct XyPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};
struct BitSample {
    std::int32_t v = 0; // bit pattern of the eight inputs
    std::int32_t t = 0;
};

// How many of the first `count` samples the buffer really holds (never negative).
template <typename Sample> int CountedSamples(const std::vector<Sample>& samples, int count) {
    return std::max(0, std::min(count, static_cast<int>(samples.size())));
}

// Two decimals and a decimal comma in every locale: 0,02  4,98  -1,25.
QString FormatMeasurement(double value);

ExportTable YtExportTable(const std::vector<YtSample>& samples, int count, int channel,
                          double countsPerVolt);
ExportTable XyExportTable(const std::vector<XyPoint>& points, int count, double countsPerVolt);
ExportTable BitExportTable(const std::vector<BitSample>& samples, int count);

// Cells joined by TAB, LF after every row; cells holding TAB, CR or LF in double quotes.
QString ClipboardText(const ExportTable& table);
// A <table> with one <tr> per row and one <td> per cell, texts escaped.
QString ClipboardHtml(const ExportTable& table);
// Cells joined by TAB, LF after every row; cells holding a blank, a control character or a
// double quote in double quotes (inner quotes doubled); empty cells are written as nothing.
QString FileText(const ExportTable& table);

// Writes the text as UTF-8 through a temporary file that replaces the old one only when
// complete, so a failed save keeps the file of the last tick. False on any failure, with
// the German reason in `reason` when one is asked for.
bool SaveTextFile(const QString& path, const QString& text, QString* reason = nullptr);
// The same atomic save for any bytes (pictures, other tools' formats).
bool SaveBytesFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
// The status text of a failed save: " Datei-Fehler!" and the reason, when there is one.
QString FileErrorStatus(const QString& reason);

// "TY" + "DDMMYYYYhhnnss" + ".txt" for a continuous run started at `start`.
QString TimeStampedFileName(const QString& prefix, const QDateTime& start);
