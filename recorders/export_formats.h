// The recorders' files for other tools: CSV for scripts and spreadsheets (RFC 4180, a header
// row with units, a dot as the decimal sign), a Value Change Dump of the bit recorder for
// logic-analyser software, and the choice of format in the "Speichern unter ..." dialog.
#pragma once

#include "recorder_export.h"

#include <QDateTime>
#include <QList>
#include <QString>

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
// A header row and the data rows, fields joined by commas, every line ended by CRLF.
QString CsvText(const QStringList& header, const QList<QStringList>& rows);

// A column name of a CSV header: the quantity in plain ASCII and its unit, as "A-B_V".
QString CsvColumnName(const QString& quantity, const QString& unit);

// The counted samples with times in seconds and volts, three decimals: "t_s,A_V,B_V" (only
// the inputs the channel's table exports), the two XY quantities ("A_V,B_V", "A-B_V,B_V", ...),
// "t_s,value,E1,...,E8".
QString YtCsv(const std::vector<YtSample>& samples, int count, int channel, double countsPerVolt);
QString XyCsv(const std::vector<XyPoint>& points, int count, double countsPerVolt, int xQuantity,
              int yQuantity);
QString BitCsv(const std::vector<BitSample>& samples, int count);

// The time unit of the dump in milliseconds (1, 10, 100 or 1000): the coarsest that still
// gives ten steps per sample interval.
int VcdTimescaleMs(int intervalMs);
// Eight one-bit signals E1..E8 (input 1 is bit 0); the first sample dumps all, later samples
// only the inputs that changed; the dump ends one time unit after the last sample. Empty
// without a counted sample.
QString BitVcd(const std::vector<BitSample>& samples, int count, int intervalMs,
               const QDateTime& date);
