// Everything the teacher's view receives, kept as CSV rows in a temporary file (memory stays
// flat however long the lesson runs) and written as one CSV with a station column on request.
#pragma once

#include "station_messages.h"

#include <QString>
#include <QTemporaryFile>
#include <optional>

class ClassRecording {
public:
    ClassRecording();
    // Appends one received message (live readings or a sample) as a row. Status messages
    // are not data and are skipped.
    void append(const StationMessage& message);
    qint64 rows() const { return m_rows; }
    // True once the spool reached its limit; later rows are not kept.
    bool full() const { return m_full; }
    void setLimitBytes(qint64 bytes) { m_limit = bytes; }
    // Writes header and rows to `path` atomically; the German reason of a failure, or nothing.
    std::optional<QString> saveCsv(const QString& path);

    // The header row, for documentation and tests.
    static QByteArray header();

private:
    QTemporaryFile m_spool;
    bool m_open = false;
    bool m_full = false;
    qint64 m_rows = 0;
    qint64 m_limit = qint64(1) << 30;
};
