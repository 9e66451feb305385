// The journal format of a window recording: a head record (which recorder, when it started,
// its settings) and one record per counted sample, framed so that a record torn by a crash
// shows (common/journal_records). Reading gives back the run up to its last whole sample.
#pragma once

#include "counts_per_volt.h"
#include "recorder_export.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

// Version 1. A reader refuses any other version rather than guess at it.
constexpr std::uint16_t kJournalVersion = 1;
// The eight bytes every journal starts with.
extern const char kJournalMagic[];
// Journals are never near this size; a larger file is not read.
constexpr qsizetype kJournalMaxBytes = qsizetype{4} * 1024 * 1024;

enum class JournalRecorder : std::uint8_t { Yt = 1, Xy = 2, Bit = 3 };

struct JournalHead {
    JournalRecorder recorder = JournalRecorder::Yt;
    WallTime start;              // the calendar time of the first sample
    std::int32_t intervalMs = 0; // the timer's interval during the run
    std::int32_t duration = 0;   // Y-t and bit: the duration list's entry
    std::int32_t channel = 0;    // Y-t: the channel; XY: the X quantity
    std::int32_t yQuantity = 0;  // XY: the Y quantity
    bool continuous = false;     // Y-t and bit: a run of a continuous series
    double countsPerVolt = interfacebox::kCountsPerVolt5V;
};

// The head record, preceded by the file head: what a new journal starts with.
QByteArray JournalStart(const JournalHead& head);
// One sample record.
QByteArray JournalRecord(const YtSample& s);
QByteArray JournalRecord(const XyPoint& p);
QByteArray JournalRecord(const BitSample& s);

// A run read back: the samples of its recorder (the other two lists stay empty).
struct RecoveredRun {
    JournalHead head;
    std::vector<YtSample> yt;
    std::vector<XyPoint> xy;
    std::vector<BitSample> bit;
    int count() const;
};

struct JournalReading {
    enum class Status {
        Ok,             // a run with at least one sample
        Empty,          // a journal without a sample: nothing to recover
        UnknownVersion, // a journal of another format version
        NotAJournal     // garbage, or a head that no recorder of ours writes
    };
    Status status = Status::NotAJournal;
    int version = 0;
    RecoveredRun run;
    // Bytes after the last whole sample (a record torn by the crash and what follows).
    qsizetype droppedBytes = 0;
};

// Reads a journal's bytes. Samples are read up to the first record that is torn, damaged or
// out of place (a time running backwards, a value no input gives), and at most as many as the
// recorder counts in one run.
JournalReading ReadRecordingJournal(const QByteArray& bytes);
