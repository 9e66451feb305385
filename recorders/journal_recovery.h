// Finding the journals that a crash, a power cut or a window closed mid-run left behind, and
// the German texts that offer their runs back or explain why one cannot be read.
#pragma once

#include "journal_file.h"
#include "recording_journal.h"

#include <QString>
#include <memory>
#include <vector>

struct LeftJournal {
    QString path;
    // Open and locked, so that a second window starting meanwhile does not offer it as well.
    std::unique_ptr<JournalFile> file;
    JournalReading reading;
};

// The journals in `folder` that no running Tessaro holds, read, oldest run first.
std::vector<LeftJournal> FindLeftJournals(const QString& folder);

// "TY-Schreiber", "XY-Schreiber", "Bit-Schreiber".
QString RecorderTitle(JournalRecorder recorder);
// The question for a run that can be recovered: which recorder, when it started, how many
// samples.
QString RecoveryQuestion(const JournalReading& reading);
// The message for a journal that cannot be read; the file stays where it is.
QString RefusedJournalText(const QString& path, const JournalReading& reading);
