// The recorders' journals on a test clock: each counted sample reaches the file and reads back
// exactly, a journal cut anywhere gives the run up to its last whole sample, foreign or damaged
// journals are refused, the sync follows the interval's promise, a run that ends removes its
// journal while one cut off by the program's end keeps it, and a journal that cannot be
// written stops with a status text while the recording goes on in memory.
#include "bit_recorder.h"
#include "clock.h"
#include "device_state.h"
#include "export_formats.h"
#include "fake_recorder_host.h"
#include "file_size_limit.h"
#include "interfacebox.h"
#include "journal_records.h"
#include "journal_rig.h"
#include "recorder_journal.h"
#include "recorder_tables.h"
#include "xy_recorder.h"
#include "yt_recorder.h"

#include <QTest>

using namespace interfacebox;

namespace {
// Gives an empty array when the file cannot be opened, so a journal that is already gone reads
// back as an empty journal instead of failing the test here.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists only the names of plain files ending in ".journal" in the folder; the tests use it to
// prove that no journal of an ended run is left behind.
QStringList journalsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.journal")}, QDir::Files);
}
} // namespace

// Each slot runs against a fresh fake host, a hand-driven millisecond clock and a new temporary
// folder, all set up in init and reset in cleanup.
class TstRecordingJournal : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyCountedSampleReadsBack_data();
    void everyCountedSampleReadsBack();
    void cutAnywhereKeepsTheWholeSamples();
    void refused_data();
    void refused();
    void syncKeepsThePromise_data();
    void syncKeepsThePromise();
    void endedRunsRemoveTheirJournal_data();
    void endedRunsRemoveTheirJournal();
    void programEndKeepsARunningJournal();
    void adoptedJournalGoesWithTheNextRun();
    void twoRecordersTwoJournals();
    void journalStops_data();
    void journalStops();
    void xyTickTextCarriesTheStop();
    void clockChangeDuringARun();

private:
    // Millisecond clock value the recorders read; the tests advance it by hand before each tick,
    // so timing never depends on real time.
    std::uint32_t now = 0;
    fakes::FakeRecorderHost host;
    // Replaced in init, so each test function starts with an empty folder; the previous folder is
    // removed when its QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> dir;
    // Calendar time at the moment now is 100000; host.clock derives every later calendar time from
    // it.
    QDateTime wall;
};

void TstRecordingJournal::init() {
    interfacebox::ResetDeviceLayerState();
    host = fakes::FakeRecorderHost();
    now = 100000;
    // The recorders now read the test clock; the lambda captures this fixture, which is why
    // cleanup clears it again.
    SetMillisecondClock([this] { return now; });
    wall = QDateTime(QDate(2026, 12, 15), QTime(14, 3, 7, 120), Qt::OffsetFromUTC, 3600);
    // The calendar time follows the millisecond clock: now = 100020 gives 14:03:07.140. The lambda
    // reads wall at each call, so changing wall during a run shifts the calendar time without
    // touching now.
    host.clock = [this] { return wall.addMSecs(now - 100000); };
    dir = std::make_unique<QTemporaryDir>();
}

void TstRecordingJournal::cleanup() {
    // Clears the clock so nothing after this test calls a lambda that still points at this
    // fixture.
    SetMillisecondClock({});
    interfacebox::ResetDeviceLayerState();
}

void TstRecordingJournal::everyCountedSampleReadsBack_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("setting"); // duration or XY rate
    QTest::addColumn<int>("stepMs");
    // The setting is the recorder's duration or XY rate choice, and each row pairs it with the
    // tick step that setting uses.
    QTest::newRow("Y-t, 10 s at 20 ms") << int(JournalRecorder::Yt) << 3 << 20;
    QTest::newRow("Y-t, 24 h at 57.6 s") << int(JournalRecorder::Yt) << 22 << 57600;
    QTest::newRow("XY, 10 ms") << int(JournalRecorder::Xy) << 0 << 10;
    QTest::newRow("XY, 60 s") << int(JournalRecorder::Xy) << 4 << 60000;
    QTest::newRow("bit, 10 s at 20 ms") << int(JournalRecorder::Bit) << 3 << 20;
    QTest::newRow("bit, 24 h at 57.6 s") << int(JournalRecorder::Bit) << 22 << 57600;
}

void TstRecordingJournal::everyCountedSampleReadsBack() {
    QFETCH(int, kind);
    QFETCH(int, setting);
    QFETCH(int, stepMs);
    const auto recorder = static_cast<JournalRecorder>(kind);
    Rig rig(recorder, host, dir->path(), setting);
    // Starting takes the run's first sample before any tick.
    rig.startStop();
    // The simulated inputs move slowly; a faster simulation gives the XY recorder new points.
    SetSimulationFactor(40.0);
    // Sixty ticks, each one step of the row's interval later.
    for (int i = 0; i < 60; ++i) {
        now += static_cast<std::uint32_t>(stepMs);
        rig.tick();
    }
    // A lower bound rather than an exact count, because the XY recorder counts only the new points
    // the simulated inputs give it.
    QVERIFY(rig.count() > 20);
    const QString path = rig.journal->path();
    // The journal lies directly in the folder given to the rig.
    QVERIFY(path.startsWith(dir->path() + QStringLiteral("/")));
    const QByteArray bytes = readFile(path);
    const JournalReading r = ReadRecordingJournal(bytes);
    QCOMPARE(r.status, JournalReading::Status::Ok);
    // No dropped bytes: the file ends on a whole record.
    QCOMPARE(r.droppedBytes, 0);
    QCOMPARE(r.run.count(), rig.count());
    QCOMPARE(r.run.head.recorder, recorder);
    // The head carries the calendar time at the start together with its UTC offset, here the 3600
    // s set in init.
    QCOMPARE(r.run.head.start.msSinceEpoch, wall.toMSecsSinceEpoch());
    QCOMPARE(r.run.head.start.utcOffsetS, 3600);
    QCOMPARE(r.run.head.intervalMs, rig.timer()->interval());
    // Only Y-t and bit runs store a duration; an XY head stores 0.
    QCOMPARE(r.run.head.duration, recorder == JournalRecorder::Xy ? 0 : setting);
    QCOMPARE(r.run.head.channel, recorder == JournalRecorder::Yt   ? int(ChAB)
                                 : recorder == JournalRecorder::Xy ? 2
                                                                   : 0);
    // Sample for sample, as written: the records of what the recorder holds make the file.
    QCOMPARE(bytes, JournalStart(r.run.head) + rig.records());
    // Stopping the run removes its journal, and no other journal is left in the folder.
    rig.startStop();
    QVERIFY(!rig.running());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(journalsIn(dir->path()), QStringList());
}

void TstRecordingJournal::cutAnywhereKeepsTheWholeSamples() {
    Rig rig(JournalRecorder::Yt, host, dir->path(), 3);
    rig.startStop();
    // Four ticks after the start's own sample give five samples.
    for (int i = 0; i < 4; ++i) {
        now += 20;
        rig.tick();
    }
    const QByteArray all = readFile(rig.journal->path());
    const JournalReading whole = ReadRecordingJournal(all);
    QCOMPARE(whole.run.count(), 5);
    const qsizetype start = JournalStart(whole.run.head).size();
    // Assumes equal-sized records: the bytes after the head divided by the five samples give one
    // record's length.
    const qsizetype record = (all.size() - start) / 5;
    // Reads every prefix shorter than the whole file, from an empty one up to a file missing only
    // its last byte.
    for (qsizetype cut = 0; cut < all.size(); ++cut) {
        const JournalReading r = ReadRecordingJournal(all.left(cut));
        // Expected whole samples: a cut inside the head gives 0, and a cut at start + 2 × record +
        // 3 gives 2 samples with 3 dropped bytes.
        const qsizetype samples = cut < start ? 0 : (cut - start) / record;
        QCOMPARE(r.run.count(), int(samples));
        // A prefix with no whole sample, even one that stops inside the head, reads as Empty
        // rather than NotAJournal.
        QCOMPARE(r.status,
                 samples > 0 ? JournalReading::Status::Ok : JournalReading::Status::Empty);
        if (samples == 0) continue;
        // The dropped bytes are exactly the start of the torn record after the last whole sample.
        QCOMPARE(r.droppedBytes, cut - start - samples * record);
        // Comparing re-encoded records checks each kept sample field by field against the full
        // reading.
        for (qsizetype j = 0; j < samples; ++j)
            QCOMPARE(JournalRecord(r.run.yt[std::size_t(j)]),
                     JournalRecord(whole.run.yt[std::size_t(j)]));
    }
}

void TstRecordingJournal::refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    // Columns: the expected status, the samples kept and the version the reader reports.
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("version");
    JournalHead yt;
    yt.duration = 3;
    yt.intervalMs = 20;
    const QByteArray start = JournalStart(yt);
    // The third field is the time in ms: "time running backwards" puts two (t = 20) before one (t
    // = 0).
    const QByteArray one = JournalRecord(YtSample{10, 20, 0, {}});
    const QByteArray two = JournalRecord(YtSample{11, 21, 20, {}});
    const int ok = int(JournalReading::Status::Ok);
    const int garbage = int(JournalReading::Status::NotAJournal);

    QByteArray newer = start + one;
    // Byte 8 of the start holds the version, so this makes a head of version 2, which the reader
    // reports while refusing it.
    newer[8] = 2;
    QTest::newRow("a newer version")
        << newer << int(JournalReading::Status::UnknownVersion) << 0 << 2;
    // A tab-separated text line, not a journal; the version stays 0 because no head was read.
    QTest::newRow("a recorder file") << QByteArray("0,00\t1,00\t\n") << garbage << 0 << 0;
    QTest::newRow("zeros") << QByteArray(4096, '\0') << garbage << 0 << 0;
    // A file created but never written counts as Empty, not as damaged.
    QTest::newRow("created, nothing written")
        << QByteArray() << int(JournalReading::Status::Empty) << 0 << 0;
    // A head without samples is Empty, but its version 1 has been read.
    QTest::newRow("head without a sample") << start << int(JournalReading::Status::Empty) << 0 << 1;
    JournalHead odd = yt;
    odd.duration = 23;
    // A duration outside the recorder's list refuses the whole journal, not just the record that
    // follows.
    QTest::newRow("a duration the list does not have")
        << JournalStart(odd) + one << garbage << 0 << 1;
    odd = yt;
    odd.recorder = static_cast<JournalRecorder>(7);
    QTest::newRow("an unknown recorder") << JournalStart(odd) + one << garbage << 0 << 1;
    // A bare file head followed by a record where the journal head belongs.
    QTest::newRow("a sample before the head")
        << journal::FileHead(kJournalMagic, 1) + one + start << garbage << 0 << 1;
    // Reading stops before the first record whose time goes back; the samples before it are still
    // Ok.
    QTest::newRow("time running backwards") << start + two + one << ok << 1 << 1;
    // A reading of 1 << 24 counts is taken as impossible, so only the first sample is kept.
    QTest::newRow("an impossible reading")
        << start + one + JournalRecord(YtSample{1 << 24, 0, 40, {}}) << ok << 1 << 1;
    JournalHead bit = yt;
    bit.recorder = JournalRecorder::Bit;
    // 256 no longer fits in eight bits, so only the sample with 129 is kept.
    QTest::newRow("a bit pattern past 255")
        << JournalStart(bit) + JournalRecord(BitSample{129, 0, {}}) +
               JournalRecord(BitSample{256, 20, {}})
        << ok << 1 << 1;
    QByteArray many = start;
    for (int j = 0; j < 1600; ++j)
        many += JournalRecord(YtSample{1, 2, j, {}});
    // Of 1600 records only 1500 are kept, and the status stays Ok.
    QTest::newRow("more samples than a run counts") << many << ok << 1500 << 1;
}

void TstRecordingJournal::refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(int, samples);
    QFETCH(int, version);
    const JournalReading r = ReadRecordingJournal(bytes);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.run.count(), samples);
    // The version is checked for refused journals too, as the rows expect 0 or 1 there.
    QCOMPARE(r.version, version);
}

void TstRecordingJournal::syncKeepsThePromise_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("stepMs");
    QTest::newRow("Y-t, 20 ms") << int(JournalRecorder::Yt) << 3 << 20;
    // A 35 ms step against the 20 ms interval makes every tick 15 ms late.
    QTest::newRow("Y-t, 20 ms ticks 15 ms late") << int(JournalRecorder::Yt) << 3 << 35;
    QTest::newRow("Y-t, 800 ms") << int(JournalRecorder::Yt) << 11 << 800;
    QTest::newRow("Y-t, 1.2 s") << int(JournalRecorder::Yt) << 12 << 1200;
    QTest::newRow("XY, 100 ms") << int(JournalRecorder::Xy) << 1 << 100;
    QTest::newRow("XY, 1 s") << int(JournalRecorder::Xy) << 2 << 1000;
    QTest::newRow("bit, 20 ms") << int(JournalRecorder::Bit) << 3 << 20;
}

void TstRecordingJournal::syncKeepsThePromise() {
    QFETCH(int, kind);
    QFETCH(int, setting);
    QFETCH(int, stepMs);
    Rig rig(static_cast<JournalRecorder>(kind), host, dir->path(), setting);
    // A fast simulation, so the XY rows also produce new points on each tick.
    SetSimulationFactor(200.0);
    rig.startStop();
    // The time each written sample was taken: what a power cut now would take must lie
    // within the last second, and a slow run loses nothing but the sample in flight.
    std::vector<std::uint32_t> takenAt;
    // At most 250 ticks, and the loop stops early if the run ends.
    for (int i = 0; i < 250 && rig.running(); ++i) {
        now += static_cast<std::uint32_t>(stepMs);
        rig.tick();
        // Each sample written during this tick gets the current time as its time taken; earlier
        // entries keep theirs. If written goes from 3 to 4 at now = 100080, takenAt[3] becomes
        // 100080.
        takenAt.resize(std::size_t(rig.journal->written()), now);
        const int synced = rig.journal->synced();
        const int written = rig.journal->written();
        // At intervals of a second or more, every sample must already be synced when the tick
        // returns.
        if (rig.timer()->interval() >= 1000) {
            QCOMPARE(synced, written);
        } else if (synced < written) {
            QVERIFY2(now - takenAt[std::size_t(synced)] < 1000,
                     qPrintable(QStringLiteral("sample %1 unsynced for %2 ms")
                                    .arg(synced)
                                    .arg(now - takenAt[std::size_t(synced)])));
        }
    }
    // Enough samples were written, and the run was still going, so the loop ran all of its ticks.
    QVERIFY(rig.journal->written() > 10);
    QVERIFY(rig.running());
    // What is left unsynced here the journal's own timer syncs within the second: in
    // tst_journal_sync, in real time.
}

void TstRecordingJournal::endedRunsRemoveTheirJournal_data() {
    QTest::addColumn<bool>("continuous");
    QTest::newRow("a run of 1 s") << false;
    QTest::newRow("continuous runs of 1 s") << true;
}

void TstRecordingJournal::endedRunsRemoveTheirJournal() {
    QFETCH(bool, continuous);
    BitRecorder recorder(host);
    RecorderJournal journal(recorder, host, dir->path());
    // Duration 0 gives runs of 1 s: 50 samples at 20 ms.
    recorder.setDuration(0);
    recorder.setContinuous(continuous);
    recorder.startStop();
    // The timer is stopped here and after each tick, so samples come only from the test's own
    // calls.
    recorder.timer()->stop();
    QStringList seen;
    for (int i = 0; i < 120; ++i) {
        now += 20;
        recorder.tick();
        recorder.timer()->stop();
        // Collects each distinct journal path; every new run gets a new one.
        if (!journal.path().isEmpty() && !seen.contains(journal.path())) seen << journal.path();
        // Only the journal of the run going on exists.
        QCOMPARE(journalsIn(dir->path()).size(), journal.path().isEmpty() ? 0 : 1);
    }
    // The start plus 120 ticks give 121 samples: a single run gives one journal, while a
    // continuous series covers two whole runs and part of a third.
    QCOMPARE(seen.size(), continuous ? 3 : 1);
    QCOMPARE(recorder.running(), continuous);
    // Stopping the series removes the journal of the run still going on.
    if (continuous) recorder.startStop();
    QCOMPARE(journalsIn(dir->path()), QStringList());
}

void TstRecordingJournal::programEndKeepsARunningJournal() {
    QString path;
    {
        // The rig goes out of scope while its run is still going, the way it would when the
        // program ends.
        Rig rig(JournalRecorder::Yt, host, dir->path(), 22);
        rig.startStop();
        // One step of the 57.6 s interval takes the second sample.
        now += 57600;
        rig.tick();
        path = rig.journal->path();
    }
    // The writer is gone: another start may take the journal and finds both samples.
    JournalFile file;
    QVERIFY(file.open(path));
    // Reads at most kJournalMaxBytes; value() requires the read to succeed.
    const JournalReading r = ReadRecordingJournal(file.readAll(kJournalMaxBytes).value());
    QCOMPARE(r.run.count(), 2);
}

void TstRecordingJournal::adoptedJournalGoesWithTheNextRun() {
    QString path;
    {
        // Left running when its scope ends, so its journal stays on disk for the next block.
        Rig left(JournalRecorder::Yt, host, dir->path(), 22);
        left.startStop();
        path = left.journal->path();
    }
    {
        Rig rig(JournalRecorder::Yt, host, dir->path(), 22);
        auto file = std::make_unique<JournalFile>();
        QVERIFY(file->open(path));
        // After adopt, the journal reports the adopted file's path until a run starts.
        rig.journal->adopt(std::move(file));
        QCOMPARE(rig.journal->path(), path);
        now += 1000; // a new run, a new journal name
        // Starting a run removes the adopted file and creates the run's own journal.
        rig.startStop();
        QVERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(rig.journal->path()));
        // Stopping removes the new run's journal as well.
        rig.startStop();
    }
    {
        // Shown and never replaced: the journal goes when the window closes.
        Rig left(JournalRecorder::Yt, host, dir->path(), 22);
        left.startStop();
        path = left.journal->path();
    }
    {
        Rig rig(JournalRecorder::Yt, host, dir->path(), 22);
        auto file = std::make_unique<JournalFile>();
        QVERIFY(file->open(path));
        // Adopted and then destroyed without any run: the adopted file is removed too.
        rig.journal->adopt(std::move(file));
    }
    // Neither path leaves a journal behind.
    QCOMPARE(journalsIn(dir->path()), QStringList());
}

void TstRecordingJournal::twoRecordersTwoJournals() {
    // Two windows recording at once, each its own journal of its own run.
    Rig first(JournalRecorder::Yt, host, dir->path(), 3);
    Rig second(JournalRecorder::Yt, host, dir->path(), 3);
    first.startStop();
    // Both runs start at the same clock time and still get different names.
    second.startStop();
    now += 20;
    // Only the first rig ticks: it holds two samples, while the second holds just its start
    // sample.
    first.tick();
    QVERIFY(first.journal->path() != second.journal->path());
    QCOMPARE(journalsIn(dir->path()).size(), 2);
    QCOMPARE(ReadRecordingJournal(readFile(first.journal->path())).run.count(), 2);
    QCOMPARE(ReadRecordingJournal(readFile(second.journal->path())).run.count(), 1);
}

void TstRecordingJournal::journalStops_data() {
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("reason");
    // Each row names one kind of trouble and the status reason expected for it.
    QTest::newRow("folder cannot be made") << "folder"
                                           << "Ein Teil des Pfades ist kein Ordner";
    QTest::newRow("journal deleted") << "deleted"
                                     << "Die Journaldatei wurde gelöscht";
    QTest::newRow("disk full") << "full"
                               << "Die Datei ist zu groß";
}

void TstRecordingJournal::journalStops() {
    QFETCH(QString, trouble);
    QFETCH(QString, reason);
    QString folder = dir->path();
    if (trouble == QLatin1String("folder")) {
        QFile file(dir->filePath(QStringLiteral("datei")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The journal folder would lie below a plain file, so it cannot be created.
        folder = file.fileName() + QStringLiteral("/tessaro");
    }
    YtRecorder recorder(host);
    RecorderJournal journal(recorder, host, folder);
    recorder.setDuration(7); // 60 s at 60 ms
    recorder.startStop();    // the first sample
    // The test drives every tick itself.
    recorder.timer()->stop();
    // Five ticks after the start give six samples written before the trouble.
    for (int i = 0; i < 5; ++i) {
        now += 60;
        recorder.tick();
    }
    const QString path = journal.path();
    std::optional<fakes::FileSizeLimit> limit;
    if (trouble == QLatin1String("deleted")) QVERIFY(QFile::remove(path));
    if (trouble == QLatin1String("full")) {
        // The file may grow only 10 more bytes, so the next record is cut short.
        limit.emplace(QFileInfo(path).size() + 10);
        QVERIFY(limit->active());
    }
    // The status before the trouble, to show that the stop text is not set during the ticks
    // themselves.
    const QString before = host.status;
    for (int i = 0; i < 5; ++i) {
        now += 60;
        recorder.tick();
    }
    // Lifts the size limit again before the checks.
    limit.reset();
    QVERIFY(journal.stopped());
    // The recording goes on in memory; the status line says why the journal stopped.
    QVERIFY(recorder.running());
    // 1 + 5 + 5 samples: the stopped journal lost none of the ones held in memory.
    QCOMPARE(recorder.count(), 11);
    QCOMPARE(host.status, before);
    // The stop text arrives only later, so QTRY_COMPARE waits for it while processing events.
    QTRY_COMPARE(host.status, RecorderJournal::stoppedText(reason));
    // The stop text is shown exactly once.
    QCOMPARE(host.statusHistory.count(host.status), 1);
    if (trouble == QLatin1String("full")) {
        // What was written before stays readable, up to the torn record.
        const JournalReading r = ReadRecordingJournal(readFile(path));
        QCOMPARE(r.run.count(), 6);
        QVERIFY(r.droppedBytes > 0);
    }
    for (int i = 0; i < 5; ++i) {
        now += 60;
        recorder.tick();
    }
    // Five more ticks are still recorded, and the text is not repeated.
    QCOMPARE(recorder.count(), 16);
    QCOMPARE(host.statusHistory.count(host.status), 1);
    // Stopping must leave no journal in the temporary folder, whatever the trouble was.
    recorder.startStop();
    QCOMPARE(journalsIn(dir->path()), QStringList());
}

void TstRecordingJournal::xyTickTextCarriesTheStop() {
    XyRecorder recorder(host);
    QFile file(dir->filePath(QStringLiteral("datei")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The journal folder given is a plain file, so the journal stops on the first write.
    RecorderJournal journal(recorder, host, file.fileName());
    SetSimulationFactor(200.0);
    recorder.startStop();
    now += 10;
    recorder.tick();
    QVERIFY(journal.stopped());
    // The XY status text keeps its remaining-points count and gets the stop note appended in
    // parentheses.
    QCOMPARE(host.status, QStringLiteral(" Verbleibende XY-Messpunkte: 8191 (Journal gestoppt)"));
    recorder.startStop();
}

void TstRecordingJournal::clockChangeDuringARun() {
    // No journal here: only the samples and their CSV export over a calendar change.
    YtRecorder recorder(host);
    recorder.setChannel(ChA);
    recorder.startStop();
    recorder.timer()->stop();
    now += 20;
    recorder.tick();
    // The clock is set back an hour: the seconds go on, the calendar time jumps.
    wall = wall.addSecs(-3600);
    now += 20;
    recorder.tick();
    // At 51 counts per volt: a header line and three samples, the start's own and two ticks.
    const QStringList lines = YtCsv(recorder.samples(), recorder.count(), ChA, 51.0)
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("t_s,datetime,A_V"));
    QVERIFY(lines[1].startsWith(QStringLiteral("0.000,2026-12-15T14:03:07.120+01:00,")));
    QVERIFY(lines[2].startsWith(QStringLiteral("0.020,2026-12-15T14:03:07.140+01:00,")));
    // The seconds column goes on 20 ms later, while the calendar column shows the wall time taken
    // for that sample, one hour back.
    QVERIFY(lines[3].startsWith(QStringLiteral("0.040,2026-12-15T13:03:07.160+01:00,")));
}

QTEST_GUILESS_MAIN(TstRecordingJournal)
#include "tst_recording_journal.moc"
