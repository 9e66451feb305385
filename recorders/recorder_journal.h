// The journal of one recorder in the window: every counted sample goes to a file as it is
// taken, so that a crash or a power cut loses at most the last sample of a slow run (interval
// of a second or more: each sample is synced) and at most the last second of a faster one.
// A run that ends (by itself, by its button or by the recording's end) removes its journal;
// a run cut off by the end of the program keeps it for the recovery at the next start. When
// the journal cannot be written, the recording goes on in memory and the status line says so.
#pragma once

#include "journal_file.h"
#include "recorder_host.h"
#include "recording_journal.h"
#include "sync_policy.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class BitRecorder;
class TimedRecorder;
class XyRecorder;
class YtRecorder;

// Where the window's recorders keep their journals: $XDG_STATE_HOME/tessaro, by default
// ~/.local/state/tessaro.
QString JournalFolder();

class RecorderJournal : public QObject {
    Q_OBJECT
public:
    RecorderJournal(YtRecorder& recorder, RecorderHost& host, const QString& folder);
    RecorderJournal(BitRecorder& recorder, RecorderHost& host, const QString& folder);
    RecorderJournal(XyRecorder& recorder, RecorderHost& host, const QString& folder);
    // A journal whose run still goes on is kept; a recovered one is removed.
    ~RecorderJournal() override;

    // Takes over the journal of a recovered run shown in the recorder: it stays until the
    // recorder starts its next run or this object ends.
    void adopt(std::unique_ptr<JournalFile> file);

    // The journal being written or kept, or an empty text.
    QString path() const { return m_file ? m_file->path() : QString(); }
    // True when the current run's journal stopped (it holds what was written until then).
    bool stopped() const { return m_stopped; }
    // Samples of the current run written to the journal, and those of them made durable.
    int written() const { return m_written; }
    int synced() const { return m_synced; }

    // The status text when the journal stops for `reason`.
    static QString stoppedText(const QString& reason);

private:
    RecorderJournal(RecorderHost& host, const QString& folder, QString prefix);
    void watchTimed(TimedRecorder& recorder, std::function<JournalHead()> head,
                    std::function<QByteArray(int)> record);
    void runStarting();
    // A counted sample: `record` is its journal record; the journal starts with sample 0.
    void sampleCounted(int index, const QByteArray& record);
    void runEnded();
    void syncNow();
    void stop(const QString& reason);

    RecorderHost& m_host;
    QString m_folder;
    QString m_prefix; // "TY", "XY", "DD"
    std::function<JournalHead()> m_head;
    std::function<int()> m_intervalMs;
    std::function<void(const QString&)> m_note; // XY: the tick's status text carries the stop
    std::unique_ptr<JournalFile> m_file;
    QTimer m_syncTimer; // syncs what a fast run appended before it waits for the next sample
    bool m_running = false;
    bool m_stopped = false;
    int m_written = 0;
    int m_synced = 0;
    SyncPolicy m_policy;
};
