// The journals left in the folder, locked and read, and the texts about them.
#include "journal_recovery.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>

std::vector<LeftJournal> FindLeftJournals(const QString& folder) {
    std::vector<LeftJournal> found;
    const QDir dir(folder);
    // Matched by suffix rather than by a name filter, which QDir turns into a regular
    // expression: at start-up that would load and run the expression compiler just for this.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!name.endsWith(QLatin1String(".journal"), Qt::CaseInsensitive)) continue;
        LeftJournal j;
        j.path = dir.filePath(name);
        j.file = std::make_unique<JournalFile>();
        // A journal another window still writes or offers is locked: not ours to offer.
        if (!j.file->open(j.path)) continue;
        if (const auto bytes = j.file->readAll(kJournalMaxBytes))
            j.reading = ReadRecordingJournal(*bytes);
        found.push_back(std::move(j));
    }
    std::stable_sort(found.begin(), found.end(), [](const LeftJournal& a, const LeftJournal& b) {
        return a.reading.run.head.start.msSinceEpoch < b.reading.run.head.start.msSinceEpoch;
    });
    return found;
}

QString RecorderTitle(JournalRecorder recorder) {
    switch (recorder) {
    case JournalRecorder::Yt:
        return QStringLiteral("TY-Schreiber");
    case JournalRecorder::Xy:
        return QStringLiteral("XY-Schreiber");
    case JournalRecorder::Bit:
        return QStringLiteral("Bit-Schreiber");
    }
    return {};
}

QString RecoveryQuestion(const JournalReading& reading) {
    const RecoveredRun& run = reading.run;
    const WallTime& start = run.head.start;
    const QDateTime at =
        QDateTime::fromMSecsSinceEpoch(start.msSinceEpoch, Qt::OffsetFromUTC, start.utcOffsetS);
    QString text =
        QStringLiteral("Eine Aufzeichnung des %1s wurde unterbrochen: Tessaro wurde während der "
                       "Messung beendet, etwa durch einen Absturz oder einen Stromausfall.\n\n"
                       "Begonnen: %2 Uhr\nMesswerte: %3\n")
            .arg(RecorderTitle(run.head.recorder),
                 at.toString(QStringLiteral("dd.MM.yyyy, HH:mm:ss")))
            .arg(run.count());
    if (reading.droppedBytes > 0)
        text += QStringLiteral("Der zuletzt begonnene Messwert war unvollständig und fehlt.\n");
    return text + QStringLiteral("\nSoll sie wiederhergestellt werden?");
}

QString RefusedJournalText(const QString& path, const JournalReading& reading) {
    const QString why =
        reading.status == JournalReading::Status::UnknownVersion
            ? QStringLiteral("Sie hat das unbekannte Format Version %1 (vielleicht von einer "
                             "neueren Tessaro-Version).")
                  .arg(reading.version)
            : QStringLiteral("Sie ist beschädigt oder kein Journal von Tessaro.");
    return QStringLiteral("Die Journaldatei\n%1\nkann nicht gelesen werden. %2\n"
                          "Sie bleibt unverändert erhalten.")
        .arg(QDir::toNativeSeparators(path), why);
}
