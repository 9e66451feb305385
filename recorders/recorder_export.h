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

// The calendar time of a sample as the system clock showed it: it may jump when the clock is
// set, unlike the samples' own times from the monotonic stopwatch.
struct WallTime {
    std::int64_t msSinceEpoch = 0;
    std::int32_t utcOffsetS = 0; // of the local time then
};
WallTime WallTimeOf(const QDateTime& time);
// ISO 8601 with milliseconds and the UTC offset: 2026-12-15T14:03:07.120+01:00.
QString IsoWallTime(const WallTime& time);

// The samples carry constructors rather than being bare aggregates, so that the short forms
// {A, B, t} stay warning-free with the calendar time left out.
struct YtSample {
    YtSample(std::int32_t a = 0, std::int32_t b = 0, std::int32_t time = 0, WallTime w = {})
        : A(a), B(b), t(time), wall(w) {}
    std::int32_t A;
    std::int32_t B;
    std::int32_t t; // milliseconds since the run's first sample
    WallTime wall;
};
struct XyPoint {
    XyPoint(std::int32_t x = 0, std::int32_t y = 0, std::int32_t time = 0, WallTime w = {})
        : X(x), Y(y), t(time), wall(w) {}
    std::int32_t X;
    std::int32_t Y;
    std::int32_t t; // milliseconds since the recording's start
    WallTime wall;
};
struct BitSample {
    BitSample(std::int32_t pattern = 0, std::int32_t time = 0, WallTime w = {})
        : v(pattern), t(time), wall(w) {}
    std::int32_t v; // bit pattern of the eight inputs
    std::int32_t t;
    WallTime wall;
};

// How many of the first `count` samples the buffer really holds (never negative).
template <typename Sample> int CountedSamples(const std::vector<Sample>& samples, int count) {
    return std::max(0, std::min(count, static_cast<int>(samples.size())));
}

// Two decimals and a decimal comma in every locale: 0,02  4,98  -1,25.
QString FormatMeasurement(double value);

// One row of a table.
QStringList YtExportRow(const YtSample& s, int channel, double countsPerVolt);
QStringList XyExportRow(const XyPoint& p, double countsPerVolt);
QStringList BitExportRow(const BitSample& s);

ExportTable YtExportTable(const std::vector<YtSample>& samples, int count, int channel,
                          double countsPerVolt);
ExportTable XyExportTable(const std::vector<XyPoint>& points, int count, double countsPerVolt);
ExportTable BitExportTable(const std::vector<BitSample>& samples, int count);

// Cells joined by TAB, LF after every row; cells holding TAB, CR or LF in double quotes.
QString ClipboardText(const ExportTable& table);
// A <table> with one <tr> per row and one <td> per cell, texts escaped; a non-empty `header`
// comes first as a row of <th> cells, so that a spreadsheet gets column titles.
QString ClipboardHtml(const ExportTable& table, const QStringList& header = {});
// The column titles of the export tables: the time and each input with its unit.
QStringList YtTableHeader(int channel);
QStringList XyTableHeader(int xQuantity, int yQuantity);
QStringList BitTableHeader();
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
