// Recovery at start, with the window's own journals: a window closed in the middle of a run
// leaves its journal, the next window offers it in German and shows the accepted run in its
// recorder; a declined journal goes, one put off stays, one that cannot be read is reported
// and kept, and a journal another window still holds is never offered.
#include "clock.h"
#include "interfacebox.h"
#include "journal_records.h"
#include "ltessaro1.h"

#include <QTemporaryDir>
#include <QTest>

using namespace interfacebox;

// Each test slot runs between init and cleanup. A test opens several windows in turn, and they all
// share one state folder and one clock. The test answers their questions and gathers their
// messages, so a count shows how often a journal was offered across all windows of a test.
class TstRecovery : public QObject {
    Q_OBJECT
private slots:
    // Gives each test a fresh state folder and a clock that stands still until record moves it, so
    // no journal or time carries over from the test before.
    void init();
    // Hands back an empty clock function, so the clock set by init, which captures this test
    // object, is not called after the test.
    void cleanup();
    void closedMidRunIsOffered_data();
    void closedMidRunIsOffered();
    void finishedRunsLeaveNothing();
    void declinedAndPutOff();
    void unreadableJournalsAreKept_data();
    void unreadableJournalsAreKept();
    void anotherWindowsJournalIsNotOffered();
    void oneRunPerRecorderAtATime();

private:
    // A window whose questions and messages the test answers and records.
    std::unique_ptr<TForm1> window(TForm1::Recovery answer = TForm1::Recovery::Restore);
    // Starts a run of the recorder in `form` and takes `samples` samples 20 ms apart.
    void record(TForm1& form, JournalRecorder recorder, int samples);
    // Lists the names of the journal files in the tessaro folder under the state folder.
    // Subfolders are not listed, and the list is empty before any window has made the folder.
    QStringList journals() const;

    // Made anew by each init. Replacing the pointer destroys the previous QTemporaryDir, which
    // removes its folder.
    std::unique_ptr<QTemporaryDir> state;
    // The clock's reading in milliseconds. init sets it to 200000, and record adds 20 for each
    // sample after the first.
    std::uint32_t now = 0;
    // Every text any window's askRecovery was given during the test, in order.
    QStringList questions;
    // Every text passed to showMessage by any window of the test.
    QStringList messages;
};

void TstRecovery::init() {
    state = std::make_unique<QTemporaryDir>();
    // Set before any window is built, so every window of this test keeps its journals in the
    // temporary folder.
    qputenv("XDG_STATE_HOME", state->path().toLocal8Bit());
    now = 200000;
    SetMillisecondClock([this] { return now; });
    questions.clear();
    messages.clear();
}

void TstRecovery::cleanup() {
    SetMillisecondClock({});
}

std::unique_ptr<TForm1> TstRecovery::window(TForm1::Recovery answer) {
    auto form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
    // The same answer is returned for every question this window asks. A test that must act while
    // the question is open replaces this function afterwards.
    form->askRecovery = [this, answer](const QString& text) {
        questions << text;
        return answer;
    };
    form->showMessage = [this](const QString& text) { messages << text; };
    return form;
}

void TstRecovery::record(TForm1& form, JournalRecorder recorder, int samples) {
    // The factor is set back to 1.0 at the end of record, so windows and tests after a run see it
    // at 1.0 again.
    SetSimulationFactor(100.0);
    // The start click counts as the first sample, so the loop makes samples - 1 ticks. For
    // example, 30 samples give 29 ticks and move the clock on by 580 ms. The loop also ends early
    // once the recorder reports it has stopped.
    auto step = [&](auto tick, auto running) {
        for (int i = 1; i < samples && running(); ++i) {
            now += 20;
            tick();
        }
    };
    switch (recorder) {
    case JournalRecorder::Yt:
        form.ytPage->ButtonYTClick();
        // With the timer stopped, only the test's direct calls to the timer slot take samples,
        // each at a clock reading the test has chosen.
        form.ytPage->YTtimer->stop();
        step([&] { form.ytPage->YTtimerTimer(); },
             [&] { return form.ytPage->recorder().running(); });
        break;
    case JournalRecorder::Xy:
        form.xyPage->xytime->setCurrentIndex(0);
        // Applies the first entry of xytime before the run starts, so the run uses that setting.
        form.xyPage->xytimeChange();
        form.xyPage->ButtonXYClick();
        form.xyPage->xytimer->stop();
        step([&] { form.xyPage->xytimerTimer(); },
             [&] { return form.xyPage->recorder().recording(); });
        break;
    case JournalRecorder::Bit:
        form.bitPage->ButtonDDClick();
        form.bitPage->DDTimer->stop();
        step([&] { form.bitPage->DDTimerTimer(); },
             [&] { return form.bitPage->recorder().running(); });
        break;
    }
    SetSimulationFactor(1.0);
}

QStringList TstRecovery::journals() const {
    return QDir(state->filePath(QStringLiteral("tessaro")))
        .entryList({QStringLiteral("*.journal")}, QDir::Files);
}

void TstRecovery::closedMidRunIsOffered_data() {
    QTest::addColumn<int>("recorder");
    QTest::addColumn<QString>("title");
    // The recorder is kept as an int and cast back in the test. The title is the recorder's name
    // as it appears in the German question.
    QTest::newRow("Y-t") << int(JournalRecorder::Yt) << "TY-Schreibers";
    QTest::newRow("XY") << int(JournalRecorder::Xy) << "XY-Schreibers";
    QTest::newRow("bit") << int(JournalRecorder::Bit) << "Bit-Schreibers";
}

void TstRecovery::closedMidRunIsOffered() {
    QFETCH(int, recorder);
    QFETCH(QString, title);
    const auto kind = static_cast<JournalRecorder>(recorder);
    QString table;
    int count = 0;
    // Taken before the run, and only its date part is compared. The time of day in the question
    // therefore does not matter.
    const QDateTime started = QDateTime::currentDateTime();
    {
        // The window is destroyed at the closing brace while its run is still going. That leaves
        // the journal behind, as if the window had been closed mid-run.
        auto first = window();
        record(*first, kind, 30);
        switch (kind) {
        case JournalRecorder::Yt:
            table = FileText(first->ytPage->recorder().exportTable());
            count = first->ytPage->recorder().count();
            break;
        case JournalRecorder::Xy:
            table = FileText(first->xyPage->recorder().exportTable());
            count = first->xyPage->recorder().count();
            break;
        case JournalRecorder::Bit:
            table = FileText(first->bitPage->recorder().exportTable());
            count = first->bitPage->recorder().count();
            break;
        }
    }
    // Makes sure the run really took samples, so the count and table compared later are not
    // trivially empty.
    QVERIFY(count > 5);
    QCOMPARE(journals().size(), 1);

    auto second = window();
    // The default answer is Restore, so this window loads the run into its recorder.
    second->OfferRecoveredRuns();
    QCOMPARE(questions.size(), 1);
    const QString& q = questions.first();
    QVERIFY2(q.contains(QStringLiteral("Eine Aufzeichnung des ") + title + " wurde unterbrochen"),
             qPrintable(q));
    QVERIFY2(
        q.contains(QStringLiteral("Begonnen: ") + started.toString(QStringLiteral("dd.MM.yyyy, "))),
        qPrintable(q));
    // The sample count must match the closed window's count exactly, and it is followed by a line
    // break.
    QVERIFY2(q.contains(QStringLiteral("Messwerte: %1\n").arg(count)), qPrintable(q));
    QVERIFY(q.endsWith(QStringLiteral("Soll sie wiederhergestellt werden?")));
    switch (kind) {
    case JournalRecorder::Yt:
        QCOMPARE(FileText(second->ytPage->recorder().exportTable()), table);
        // A restored Y-t run is shown, not resumed.
        QVERIFY(!second->ytPage->recorder().running());
        // After a restore, the page of the recorder that took the run is the current page.
        QCOMPARE(second->PageControl1->currentWidget(), second->TabSheet3);
        break;
    case JournalRecorder::Xy:
        QCOMPARE(FileText(second->xyPage->recorder().exportTable()), table);
        QCOMPARE(second->PageControl1->currentWidget(), second->TabSheet4);
        break;
    case JournalRecorder::Bit:
        QCOMPARE(FileText(second->bitPage->recorder().exportTable()), table);
        QCOMPARE(second->PageControl1->currentWidget(), second->TabSheet5);
        break;
    }
    // Shown, the journal stays until the next run of that recorder, and nobody else takes it.
    QCOMPARE(journals().size(), 1);
    auto third = window();
    third->OfferRecoveredRuns();
    // Still one question: the third window is not asked about the journal that the second window
    // is showing.
    QCOMPARE(questions.size(), 1);
    third.reset();
    second.reset();
    // Once both windows are closed, the journal of the shown run is gone.
    QCOMPARE(journals(), QStringList());
}

void TstRecovery::finishedRunsLeaveNothing() {
    auto form = window();
    form->ytPage->Timeyt->setCurrentIndex(0); // one second: 50 samples
    // 60 samples are asked for, but the one-second setting ends the run at 50. The running check
    // stops the loop, and a finished run leaves no journal.
    record(*form, JournalRecorder::Yt, 60);
    QVERIFY(!form->ytPage->recorder().running());
    record(*form, JournalRecorder::Bit, 10);
    QCOMPARE(journals().size(), 1);
    // A second click ends the bit run, which removes its journal.
    form->bitPage->ButtonDDClick();
    QCOMPARE(journals(), QStringList());
    form.reset();
    window()->OfferRecoveredRuns();
    QCOMPARE(questions, QStringList());
}

void TstRecovery::declinedAndPutOff() {
    {
        auto first = window();
        record(*first, JournalRecorder::Yt, 10);
    }
    // A journal that is put off stays in place, so the next window asks about it again.
    window(TForm1::Recovery::Later)->OfferRecoveredRuns();
    QCOMPARE(questions.size(), 1);
    QCOMPARE(journals().size(), 1);
    {
        auto later = window(TForm1::Recovery::Discard);
        later->OfferRecoveredRuns();
        QCOMPARE(questions.size(), 2);
        // A discarded journal is not loaded, and it is gone once the window that was asked has
        // closed.
        QCOMPARE(later->ytPage->recorder().count(), 0);
    }
    QCOMPARE(journals(), QStringList());
}

void TstRecovery::unreadableJournalsAreKept_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // A valid head, but with format version 7 and one frame after it. The message must name that
    // version.
    QByteArray newer = journal::FileHead(kJournalMagic, 7) + journal::Frame("H");
    QTest::newRow("a newer format") << newer << "das unbekannte Format Version 7";
    QTest::newRow("garbage") << QByteArray("kein Journal\n") << "beschädigt";
}

void TstRecovery::unreadableJournalsAreKept() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    // Made by hand, because no window has created the folder yet in this test.
    QVERIFY(QDir().mkpath(state->filePath(QStringLiteral("tessaro"))));
    const QString path = state->filePath(QStringLiteral("tessaro/TY-fremd.journal"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // A journal that held only its head is of no use and goes without a word.
    QFile empty(state->filePath(QStringLiteral("tessaro/DD-leer.journal")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Exactly one message is expected, and only for the unreadable journal. The empty journal is
    // removed without a message.
    window()->OfferRecoveredRuns();
    QCOMPARE(questions, QStringList());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(QStringLiteral("Die Journaldatei\n") + path),
             qPrintable(messages.first()));
    QVERIFY2(messages.first().contains(why), qPrintable(messages.first()));
    QVERIFY(messages.first().endsWith(QStringLiteral("Sie bleibt unverändert erhalten.")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The unreadable journal's bytes are left as they were. Only the empty journal has been
    // removed.
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(journals(), QStringList{QStringLiteral("TY-fremd.journal")});
}

void TstRecovery::anotherWindowsJournalIsNotOffered() {
    // Two windows record at once, each into its own journal.
    auto first = window();
    auto second = window();
    record(*first, JournalRecorder::Yt, 10);
    record(*second, JournalRecorder::Yt, 10);
    QCOMPARE(journals().size(), 2);
    auto third = window();
    // Both journals belong to open windows, so this window asks nothing.
    third->OfferRecoveredRuns();
    QCOMPARE(questions, QStringList());
    // The second window ends mid-run: its journal alone is offered, once, even to a window
    // that starts while the question is still open.
    second.reset();
    auto fourth = window();
    std::unique_ptr<TForm1> meanwhile;
    // While the question is open, another window is started and offers its runs. It must not ask
    // about the same journal a second time.
    fourth->askRecovery = [&](const QString& text) {
        questions << text;
        meanwhile = window();
        meanwhile->OfferRecoveredRuns();
        return TForm1::Recovery::Later;
    };
    fourth->OfferRecoveredRuns();
    QCOMPARE(questions.size(), 1);
    // Ending the first window's run removes its journal. The second window's journal, which was
    // put off, stays.
    first->ytPage->ButtonYTClick();
    QCOMPARE(journals().size(), 1);
}

void TstRecovery::oneRunPerRecorderAtATime() {
    {
        auto first = window();
        auto second = window();
        record(*first, JournalRecorder::Bit, 5);
        // The second run starts later on the calendar too.
        const qint64 firstStart = QDateTime::currentMSecsSinceEpoch();
        // The test clock stands still, so this waits until real time has moved on at least one
        // millisecond. That gives the two runs different start times.
        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > firstStart);
        record(*second, JournalRecorder::Bit, 8);
    }
    // The older run is offered first; the other waits for the next start rather than
    // replace it in the recorder.
    auto next = window();
    next->OfferRecoveredRuns();
    QCOMPARE(questions.size(), 1);
    // The run with 5 samples started first, so it is the one restored. The journal with 8 samples
    // stays in place for later.
    QCOMPARE(next->bitPage->recorder().count(), 5);
    QCOMPARE(journals().size(), 2);
    next.reset();
    // Closing the window removes the shown journal and leaves only the journal with 8 samples.
    QCOMPARE(journals().size(), 1);
    window()->OfferRecoveredRuns();
    QCOMPARE(questions.size(), 2);
    QVERIFY(questions.last().contains(QStringLiteral("Messwerte: 8\n")));
}

QTEST_MAIN(TstRecovery)
#include "tst_recovery.moc"
