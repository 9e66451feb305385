// The journal reader with arbitrary bytes: it never crashes, refuses what does not start as a
// journal of ours, and what it accepts is exactly the file's records up to its first bad one,
// each of which the program can show and export.
#include "export_formats.h"
#include "fuzz_check.h"
#include "journal_records.h"
#include "journal_recovery.h"
#include "recorder_tables.h"
#include "recording_journal.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const JournalReading r = ReadRecordingJournal(bytes);
    const auto magic =
        static_cast<std::size_t>(std::min<qsizetype>(bytes.size(), journal::kMagicSize));
    if (std::memcmp(bytes.constData(), kJournalMagic, magic) != 0)
        FUZZ_CHECK(r.status == JournalReading::Status::NotAJournal);
    if (r.status != JournalReading::Status::Ok) {
        FUZZ_CHECK(r.run.count() == 0);
        return 0;
    }
    FUZZ_CHECK(r.version == kJournalVersion);
    FUZZ_CHECK(r.run.count() > 0 && r.run.count() <= 8190);
    // Written again, the run is the file up to the dropped tail (the file head's reserved
    // bytes aside).
    QByteArray again = JournalStart(r.run.head);
    for (const YtSample& s : r.run.yt)
        again += JournalRecord(s);
    for (const XyPoint& p : r.run.xy)
        again += JournalRecord(p);
    for (const BitSample& s : r.run.bit)
        again += JournalRecord(s);
    FUZZ_CHECK(again.size() + r.droppedBytes == bytes.size());
    FUZZ_CHECK(bytes.mid(journal::kHeadSize, again.size() - journal::kHeadSize) ==
               again.mid(journal::kHeadSize));
    // What the window shows and exports of it.
    const QString question = RecoveryQuestion(r);
    FUZZ_CHECK(question.contains(QString::number(r.run.count())));
    const double k = r.run.head.countsPerVolt;
    const int n = r.run.count();
    FUZZ_CHECK(YtExportTable(r.run.yt, n, r.run.head.channel, k).size() ==
               qsizetype(r.run.yt.size()));
    YtCsv(r.run.yt, n, r.run.head.channel, k);
    // Each axis quantity in turn over the runs the fuzzer finds.
    XyCsv(r.run.xy, n, k, n % kXyQuantityCount, (n / kXyQuantityCount) % kXyQuantityCount);
    BitCsv(r.run.bit, n);
    BitVcd(r.run.bit, n, r.run.head.intervalMs, QDateTime());
    return 0;
}
