// What "tessaro --record" prints, sample by sample: the TAB table (continuous runs separated by
// one empty line), CSV (one header; continuous runs in one file with a "run" column) or the bit
// recorder's Value Change Dump (continuous runs on one time line). Without streaming a run is
// printed when it ends; with streaming every counted sample is printed and flushed at once,
// and when the output is a file it is synced as the recorders' journals are.
#pragma once

#include "export_formats.h"
#include "sync_policy.h"
#include "vcd_writer.h"

#include <QString>
#include <QTimer>
#include <cstdio>
#include <optional>

struct RecordOptions;

class RecordOutput {
public:
    // `intervalMs` is the recorder's sample interval (the dump's time unit, the sync rule).
    RecordOutput(const RecordOptions& options, std::FILE* out, double countsPerVolt,
                 int intervalMs);

    // A run begins; continuous series count them from 1.
    void runStarting();
    // A counted sample. A bit sample's time on the dump's time line is `timelineMs`.
    void sample(const YtSample& s);
    void sample(const XyPoint& p);
    void sample(const BitSample& s, std::int64_t timelineMs);
    // A run ended: without streaming, it is printed now.
    void runEnded();
    // The recording ended: what is left, and the dump's closing time stamp.
    void finish();

private:
    // The text of a counted sample's row, after whatever must come before the run's first
    // row.
    void row(const QString& text);
    void put(const QString& text);
    void write(const QString& text);
    void sync();

    const RecordOptions& m_options;
    std::FILE* m_out;
    double m_k;
    int m_intervalMs;
    bool m_stream;
    bool m_syncFile = false; // the output is a regular file: streamed rows are synced
    SyncPolicy m_policy;
    QTimer m_syncTimer; // a row that waits for its sync while no further row comes
    CsvColumns<YtSample> m_ytCsv;
    CsvColumns<XyPoint> m_xyCsv;
    CsvColumns<BitSample> m_bitCsv;
    std::optional<VcdWriter> m_vcd;
    int m_run = 0;
    int m_rowsInRun = 0;
    int m_rows = 0; // of all runs
    QString m_pending;
};
