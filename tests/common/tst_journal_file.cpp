// Journal framing and journal files: a record cut anywhere or damaged ends the reading at the
// last whole record, the head tells a journal from other bytes, and the file's lock tells a
// living writer's journal from one a crash left behind.
#include "journal_file.h"
#include "journal_records.h"
#include "sync_policy.h"

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kMagic[] = "TESTJRNL";

QByteArray threeRecords() {
    return journal::FileHead(kMagic, 3) + journal::Frame("eins") + journal::Frame("") +
           journal::Frame(QByteArray(300, 'x'));
}
} // namespace

class TstJournalFile : public QObject {
    Q_OBJECT
private slots:
    void crcOfTheCheckString();
    void wholeJournalReadsBack();
    void cutAnywhereKeepsWholeRecords();
    void damage_data();
    void damage();
    void syncPolicy_data();
    void syncPolicy();

    void createWritesTheHeadPrivately();
    void createNeverReplacesAFile();
    void lockTellsALivingWriter();
    void openRefusesWhatIsNoRegularFile();
    void deletedWhileOpen();
    void journalPastTwoGigabytes();
    void unwritableFolder();
};

void TstJournalFile::crcOfTheCheckString() {
    // The standard check value of CRC-32 (as zlib and PNG use it).
    QCOMPARE(journal::Crc32("123456789", 9), 0xCBF43926u);
}

void TstJournalFile::wholeJournalReadsBack() {
    const journal::Parsed p = journal::Parse(threeRecords(), kMagic);
    QCOMPARE(p.status, journal::Parsed::Status::Ok);
    QCOMPARE(p.version, 3);
    QCOMPARE(p.records, (QList<QByteArray>{"eins", "", QByteArray(300, 'x')}));
    QCOMPARE(p.droppedBytes, 0);
}

void TstJournalFile::cutAnywhereKeepsWholeRecords() {
    // A crash may cut the file after any byte.
    const QByteArray all = threeRecords();
    const qsizetype ends[] = {journal::kHeadSize, journal::kHeadSize + 12, journal::kHeadSize + 20,
                              all.size()};
    for (qsizetype cut = 0; cut <= all.size(); ++cut) {
        const journal::Parsed p = journal::Parse(all.left(cut), kMagic);
        if (cut < journal::kHeadSize) {
            QCOMPARE(p.status, journal::Parsed::Status::Incomplete);
            continue;
        }
        QCOMPARE(p.status, journal::Parsed::Status::Ok);
        int whole = 0;
        while (whole < 3 && ends[whole + 1] <= cut)
            ++whole;
        QCOMPARE(p.records.size(), whole);
        QCOMPARE(p.droppedBytes, cut - ends[whole]);
    }
}

void TstJournalFile::damage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("records");
    const QByteArray all = threeRecords();
    const int ok = int(journal::Parsed::Status::Ok);
    QByteArray flipped = all;
    flipped[journal::kHeadSize + 13] = char(flipped[journal::kHeadSize + 13] ^ 0x01);
    QTest::newRow("a bit flipped in the second record") << flipped << ok << 1;
    QByteArray longer = all;
    longer[journal::kHeadSize + 12] = char(0xFF); // the second record's length
    QTest::newRow("a length past the end") << longer << ok << 1;
    QTest::newRow("zeros appended, as after a power cut") << all + QByteArray(64, '\0') << ok << 3;
    QTest::newRow("a record over the size limit")
        << journal::FileHead(kMagic, 1) + journal::Frame(QByteArray(5000, 'y')) << ok << 0;
    QTest::newRow("another magic")
        << QByteArray("TESTJRNX") + all.mid(8) << int(journal::Parsed::Status::NotAJournal) << 0;
    QTest::newRow("text") << QByteArray("0,00\t1,00\n") << int(journal::Parsed::Status::NotAJournal)
                          << 0;
    QTest::newRow("empty file") << QByteArray() << int(journal::Parsed::Status::Incomplete) << 0;
}

void TstJournalFile::damage() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(int, records);
    const journal::Parsed p = journal::Parse(bytes, kMagic);
    QCOMPARE(int(p.status), status);
    QCOMPARE(p.records.size(), records);
}

void TstJournalFile::syncPolicy_data() {
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("lateMs"); // every tick this much late
    QTest::newRow("20 ms") << 20 << 0;
    QTest::newRow("20 ms, late ticks") << 20 << 7;
    QTest::newRow("800 ms") << 800 << 0;
    QTest::newRow("1 s") << 1000 << 0;
    QTest::newRow("57.6 s") << 57600 << 0;
}

void TstJournalFile::syncPolicy() {
    QFETCH(int, intervalMs);
    QFETCH(int, lateMs);
    // Whatever is unsynced when the power goes must span at most a second of samples, and a
    // slow run syncs every one.
    SyncPolicy policy;
    std::uint32_t now = 0;
    std::uint32_t firstUnsynced = 0;
    int unsynced = 0;
    for (int i = 0; i < 500; ++i, now += static_cast<std::uint32_t>(intervalMs + lateMs)) {
        if (unsynced == 0) firstUnsynced = now;
        ++unsynced;
        if (policy.appended(now, intervalMs)) {
            policy.synced();
            unsynced = 0;
        }
        if (intervalMs >= 1000) QCOMPARE(unsynced, 0);
        QVERIFY2(now - firstUnsynced <= 1000, qPrintable(QString::number(i)));
        // The timer that syncs without a further sample is due within the same second.
        const int due = policy.dueInMs(now, intervalMs);
        QVERIFY(unsynced == 0 ? due == -1
                              : now + static_cast<std::uint32_t>(due) - firstUnsynced <= 1000);
    }
}

void TstJournalFile::createWritesTheHeadPrivately() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/tessaro"));
    JournalFile file;
    QVERIFY(file.create(folder, QStringLiteral("a.journal"), "HEAD"));
    QVERIFY(file.append("+mehr"));
    QVERIFY(file.sync());
    QCOMPARE(file.readAll(100).value_or(QByteArray()), QByteArray("HEAD+mehr"));
    QCOMPARE(file.readAll(8), std::nullopt);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    QCOMPARE(::stat(QFile::encodeName(file.path()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    const QString path = file.path();
    QVERIFY(file.remove());
    QVERIFY(!QFile::exists(path));
}

void TstJournalFile::createNeverReplacesAFile() {
    QTemporaryDir dir;
    JournalFile first;
    QVERIFY(first.create(dir.path(), QStringLiteral("a.journal"), "erster"));
    JournalFile second;
    QVERIFY(!second.create(dir.path(), QStringLiteral("a.journal"), "zweiter"));
    QCOMPARE(second.error(), EEXIST);
    QVERIFY(!second.isOpen());
    QCOMPARE(first.readAll(100).value_or(QByteArray()), QByteArray("erster"));
}

void TstJournalFile::lockTellsALivingWriter() {
    QTemporaryDir dir;
    auto writer = std::make_unique<JournalFile>();
    QVERIFY(writer->create(dir.path(), QStringLiteral("a.journal"), "kopf"));
    const QString path = writer->path();
    JournalFile other;
    QVERIFY(!other.open(path));
    QCOMPARE(other.error(), EWOULDBLOCK);
    // The writer ends (as a crashed process does): its journal can be taken over.
    writer.reset();
    QVERIFY(QFile::exists(path));
    QVERIFY(other.open(path));
    QVERIFY(other.append("+weiter"));
    QCOMPARE(other.readAll(100).value_or(QByteArray()), QByteArray("kopf+weiter"));
    JournalFile third;
    QVERIFY(!third.open(path));
}

void TstJournalFile::openRefusesWhatIsNoRegularFile() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.journal"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    JournalFile file;
    // Without a writer on the other end, a blocking open would hang here.
    QVERIFY(!file.open(fifo));
    QVERIFY(!file.open(dir.path()));
    const QString target = dir.filePath(QStringLiteral("ziel"));
    QVERIFY(QFile(target).open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("link.journal"))));
    QVERIFY(!file.open(dir.filePath(QStringLiteral("link.journal"))));
}

void TstJournalFile::deletedWhileOpen() {
    QTemporaryDir dir;
    JournalFile file;
    QVERIFY(file.create(dir.path(), QStringLiteral("a.journal"), "kopf"));
    QVERIFY(file.linked());
    QVERIFY(QFile::remove(file.path()));
    QVERIFY(!file.linked());
    QVERIFY(!file.remove());
    QVERIFY(!file.isOpen());
}

void TstJournalFile::journalPastTwoGigabytes() {
    // A journal that grew past 2 GiB (a sparse file here) must still be taken over and grow:
    // with 32-bit file offsets (armhf) its size does not fit and taking it over fails with
    // EOVERFLOW.
    QTemporaryDir dir;
    JournalFile writer;
    QVERIFY(writer.create(dir.path(), QStringLiteral("a.journal"), "kopf"));
    const QString path = writer.path();
    writer.close();
    const qint64 large = (qint64(3) << 30) + 5;
    QVERIFY(QFile::resize(path, large));
    JournalFile file;
    QVERIFY2(file.open(path), qPrintable(QString::number(file.error())));
    QVERIFY(file.append("+weiter"));
    QVERIFY(file.linked());
    QCOMPARE(QFileInfo(path).size(), large + 7);
    QVERIFY(!file.readAll(100));
}

void TstJournalFile::unwritableFolder() {
    // A folder that cannot be made because a file stands in its path (file permissions would
    // not stop a test running as root).
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("datei")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    JournalFile file;
    QVERIFY(!file.create(dir.filePath(QStringLiteral("datei/tessaro")), QStringLiteral("a.journal"),
                         "kopf"));
    QCOMPARE(file.error(), ENOTDIR);
    QVERIFY(!file.isOpen());
}

QTEST_GUILESS_MAIN(TstJournalFile)
#include "tst_journal_file.moc"
