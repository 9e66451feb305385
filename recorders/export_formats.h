// The recorders' files for other tools: CSV for scripts and spreadsheets (RFC 4180, a header
// row with units, a dot as the decimal sign), a Value Change Dump of the bit recorder for
// logic-analyser software, and the choice of format in the "Speichern unter ..." dialog.
#pragma once

#include "calibration.h"
#include "recorder_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

enum class SaveFormat { Table, Csv, Png, Svg, Vcd };

struct SaveFormatInfo {
    SaveFormat format;
    QString suffix; // without the dot
    QString filter; // the dialog's filter text
};

// The formats a recorder offers, in the dialog's order; the VCD only for the bit recorder.
QList<SaveFormatInfo> SaveFormats(bool bitRecorder);
// The dialog's filter list, joined as QFileDialog expects it.
QString SaveFilterList(bool bitRecorder);
// The format of `fileName`: by its suffix when that is one of the offered formats, otherwise
// by the filter chosen in the dialog (the table when it names none), whose suffix is then
// appended.
SaveFormat ChooseSaveFormat(QString& fileName, const QString& selectedFilter, bool bitRecorder);

// One field as RFC 4180 writes it: in double quotes (inner quotes doubled) when it holds a
// comma, a double quote, CR or LF.
QString CsvField(const QString& field);
// One line: the fields joined by commas, ended by CRLF.
QString CsvLine(const QStringList& fields);
// A header row and the data rows, fields joined by commas, every line ended by CRLF.
QString CsvText(const QStringList& header, const QList<QStringList>& rows);

// One column of a recorder's CSV: its header and its field for a sample. A recorder's columns
// are a list, so a new quantity is one more entry.
template <typename Sample> struct CsvColumn {
    QString name;
    std::function<QString(const Sample&)> value;
};
template <typename Sample> using CsvColumns = std::vector<CsvColumn<Sample>>;

// A column name of a CSV header: the quantity in plain ASCII and its unit, as "A-B_V".
QString CsvColumnName(const QString& quantity, const QString& unit);

// Times in seconds and volts with three decimals, the calendar time in ISO 8601 with its UTC
// offset: "t_s,datetime,A_V,B_V" (only the inputs the channel's table exports), the two XY
// quantities ("t_s,datetime,A_V,B_V", "t_s,datetime,A-B_V,B_V", ...),
// "t_s,datetime,value,E1,...,E8". A calibrated input adds its column after its volts, named by
// its unit ("A_°C"), one decimal finer than its step; a value that cannot be shown is an empty
// field.
CsvColumns<YtSample> YtCsvColumns(int channel, double countsPerVolt,
                                  const InputCalibrations& calibrations = {});
CsvColumns<XyPoint> XyCsvColumns(double countsPerVolt, int xQuantity, int yQuantity,
                                 const InputCalibrations& calibrations = {});
CsvColumns<BitSample> BitCsvColumns();

// The columns behind a first column "run" with the number `run()` gives, for the runs of a
// continuous series in one file.
template <typename Sample>
CsvColumns<Sample> WithRunColumn(const CsvColumns<Sample>& columns, std::function<int()> run) {
    CsvColumns<Sample> out{{QStringLiteral("run"), [run = std::move(run)](const Sample&) {
                                return QString::number(run());
                            }}};
    out.insert(out.end(), columns.begin(), columns.end());
    return out;
}

template <typename Sample> QString CsvHeaderLine(const CsvColumns<Sample>& columns) {
    QStringList names;
    for (const CsvColumn<Sample>& c : columns)
        names << c.name;
    return CsvLine(names);
}

template <typename Sample> QString CsvRowLine(const CsvColumns<Sample>& columns, const Sample& s) {
    QStringList fields;
    for (const CsvColumn<Sample>& c : columns)
        fields << c.value(s);
    return CsvLine(fields);
}

// The header and a row per counted sample.
template <typename Sample>
QString CsvTable(const CsvColumns<Sample>& columns, const std::vector<Sample>& samples, int count) {
    QString out = CsvHeaderLine(columns);
    for (int j = 0; j < CountedSamples(samples, count); ++j)
        out += CsvRowLine(columns, samples[static_cast<std::size_t>(j)]);
    return out;
}

QString YtCsv(const std::vector<YtSample>& samples, int count, int channel, double countsPerVolt,
              const InputCalibrations& calibrations = {});
QString XyCsv(const std::vector<XyPoint>& points, int count, double countsPerVolt, int xQuantity,
              int yQuantity, const InputCalibrations& calibrations = {});
// The calibrated column's name: "A_°C" (the quantity and the unit, or the name without a unit).
QString CalibratedColumn(const QString& quantity, const Calibration& calibration);
QString BitCsv(const std::vector<BitSample>& samples, int count);

// The time unit of the dump in milliseconds (1, 10, 100 or 1000): the coarsest that still
// gives ten steps per sample interval.
int VcdTimescaleMs(int intervalMs);
// Eight one-bit signals E1..E8 (input 1 is bit 0); the first sample dumps all, later samples
// only the inputs that changed; the dump ends one time unit after the last sample. Empty
// without a counted sample.
QString BitVcd(const std::vector<BitSample>& samples, int count, int intervalMs,
               const QDateTime& date);
