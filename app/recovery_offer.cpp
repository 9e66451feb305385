// The recovery of unfinished recordings at start: every journal that no running Tessaro holds
// is offered in German (recorder, start, samples); an accepted run appears in its recorder as a
// finished one, a declined journal is removed, a journal that cannot be read is reported and
// kept. Part of TForm1, whose other halves are ltessaro1.cpp and firmware_setup.cpp.
#include "ltessaro1.h"

#include <QMessageBox>
#include <QPushButton>
#include <set>

TForm1::Recovery TForm1::recoveryBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tessaro"), text, QMessageBox::NoButton,
                    parent);
    QPushButton* restore =
        box.addButton(QStringLiteral("&Wiederherstellen"), QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(QStringLiteral("&Verwerfen"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("&Später fragen"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    // Closing the box decides nothing: the journal waits for the next start.
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == restore) return TForm1::Recovery::Restore;
    if (box.clickedButton() == discard) return TForm1::Recovery::Discard;
    return TForm1::Recovery::Later;
}

bool TForm1::restoreRun(LeftJournal& journal) {
    const RecoveredRun& run = journal.reading.run;
    bool restored = false;
    RecorderJournal* keeper = nullptr;
    switch (run.head.recorder) {
    case JournalRecorder::Yt:
        restored = ytPage->RestoreRun(run);
        keeper = ytJournal.get();
        if (restored) PageControl1->setCurrentWidget(TabSheet3);
        break;
    case JournalRecorder::Xy:
        restored = xyPage->RestoreRun(run);
        keeper = xyJournal.get();
        if (restored) PageControl1->setCurrentWidget(TabSheet4);
        break;
    case JournalRecorder::Bit:
        restored = bitPage->RestoreRun(run);
        keeper = bitJournal.get();
        if (restored) PageControl1->setCurrentWidget(TabSheet5);
        break;
    }
    // The journal stays until the recorder starts its next run, so a crash before then does
    // not lose the run again.
    if (restored) keeper->adopt(std::move(journal.file));
    return restored;
}

void TForm1::OfferRecoveredRuns() {
    // One recovered run per recorder; a second one of the same recorder waits for the next
    // start rather than replace the first.
    std::set<JournalRecorder> shown;
    for (LeftJournal& journal : FindLeftJournals(JournalFolder())) {
        switch (journal.reading.status) {
        case JournalReading::Status::Empty:
            journal.file->remove();
            continue;
        case JournalReading::Status::UnknownVersion:
        case JournalReading::Status::NotAJournal:
            showMessage(RefusedJournalText(journal.path, journal.reading));
            continue;
        case JournalReading::Status::Ok:
            break;
        }
        const JournalRecorder recorder = journal.reading.run.head.recorder;
        if (shown.count(recorder)) continue;
        switch (askRecovery(RecoveryQuestion(journal.reading))) {
        case Recovery::Restore:
            if (restoreRun(journal)) shown.insert(recorder);
            break;
        case Recovery::Discard:
            journal.file->remove();
            break;
        case Recovery::Later:
            break;
        }
    }
}
