// The journal tests' recorder: the three recorders behind one face, each with its journal.
#pragma once

#include "bit_recorder.h"
#include "journal_records.h"
#include "recorder_host.h"
#include "recorder_journal.h"
#include "recorder_tables.h"
#include "xy_recorder.h"
#include "yt_recorder.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <memory>

// Holds exactly one recorder, chosen by kind, with the other two pointers empty; each accessor
// takes the first non-empty one in the order yt, xy, bit, and the journal is built on the recorder
// that was made.
struct Rig {
    std::unique_ptr<YtRecorder> yt;
    std::unique_ptr<XyRecorder> xy;
    std::unique_ptr<BitRecorder> bit;
    std::unique_ptr<RecorderJournal> journal;

    // setting is the duration for the yt and bit recorders and the rate for the xy recorder.
    Rig(JournalRecorder kind, RecorderHost& host, const QString& folder, int setting) {
        switch (kind) {
        case JournalRecorder::Yt:
            yt = std::make_unique<YtRecorder>(host);
            yt->setDuration(setting);
            yt->setChannel(ChAB);
            // The journal is made only after the recorder is set up, and it is attached to that
            // recorder.
            journal = std::make_unique<RecorderJournal>(*yt, host, folder);
            break;
        case JournalRecorder::Xy:
            xy = std::make_unique<XyRecorder>(host);
            xy->setRate(setting);
            xy->setXQuantity(2);
            journal = std::make_unique<RecorderJournal>(*xy, host, folder);
            break;
        case JournalRecorder::Bit:
            bit = std::make_unique<BitRecorder>(host);
            bit->setDuration(setting);
            journal = std::make_unique<RecorderJournal>(*bit, host, folder);
            break;
        }
    }
    // Only the one existing recorder is started, and then its timer is stopped.
    void startStop() {
        if (yt) yt->startStop();
        if (xy) xy->startStop();
        if (bit) bit->startStop();
        // The test clock drives the ticks.
        timer()->stop();
    }
    // One tick of whichever recorder exists, driven by the test rather than by the timer.
    void tick() {
        if (yt) yt->tick();
        if (xy) xy->tick();
        if (bit) bit->tick();
    }
    QTimer* timer() const { return yt ? yt->timer() : xy ? xy->timer() : bit->timer(); }
    bool running() const { return yt ? yt->running() : xy ? xy->recording() : bit->running(); }
    int count() const { return yt ? yt->count() : xy ? xy->count() : bit->count(); }
    // The counted samples as the journal writes them.
    QByteArray records() const {
        QByteArray out;
        for (int j = 0; j < count(); ++j) {
            const auto i = static_cast<std::size_t>(j);
            // Records are appended in count order, one per counted sample or point.
            out += yt   ? JournalRecord(yt->samples()[i])
                   : xy ? JournalRecord(xy->points()[i])
                        : JournalRecord(bit->samples()[i]);
        }
        return out;
    }
};
