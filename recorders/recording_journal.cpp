// Writing and reading the records of a recording's journal.
#include "recording_journal.h"
#include "journal_records.h"
#include "recorder_tables.h"
#include "xy_recorder.h"

#include <algorithm>
#include <cmath>
#include <optional>

const char kJournalMagic[] = "TSROJRNL";
static_assert(sizeof kJournalMagic == journal::kMagicSize + 1);

namespace {
constexpr std::uint8_t kHeadType = 'H';
constexpr std::uint8_t kSampleType = 'S';
// No reading of ours comes near this, not even a product or a sum of two inputs.
constexpr std::int32_t kMaxRaw = 1 << 20;
// Time zones lie within UTC-12 and UTC+14.
constexpr std::int32_t kMaxOffsetS = 18 * 3600;

void putWall(QByteArray& out, const WallTime& w) {
    journal::PutI64(out, w.msSinceEpoch);
    journal::PutI32(out, w.utcOffsetS);
}

WallTime readWall(journal::Reader& in) {
    WallTime w;
    w.msSinceEpoch = in.i64();
    w.utcOffsetS = in.i32();
    return w;
}

QByteArray sampleRecord(std::int32_t first, std::int32_t second, std::int32_t t,
                        const WallTime& wall) {
    QByteArray payload;
    journal::PutU8(payload, kSampleType);
    journal::PutI32(payload, first);
    journal::PutI32(payload, second);
    journal::PutI32(payload, t);
    putWall(payload, wall);
    return journal::Frame(payload);
}

bool inRange(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v >= lo && v <= hi;
}

std::optional<JournalHead> readHead(const QByteArray& record) {
    journal::Reader in(record);
    if (in.u8() != kHeadType) return std::nullopt;
    JournalHead h;
    const std::uint8_t recorder = in.u8();
    h.start = readWall(in);
    h.intervalMs = in.i32();
    h.duration = in.i32();
    h.channel = in.i32();
    h.yQuantity = in.i32();
    const std::uint8_t continuous = in.u8();
    h.countsPerVolt = in.f64();
    if (!in.ok() || !in.atEnd() || recorder < 1 || recorder > 3 || continuous > 1) return {};
    h.recorder = static_cast<JournalRecorder>(recorder);
    h.continuous = continuous == 1;
    const bool xy = h.recorder == JournalRecorder::Xy;
    const bool valid = inRange(h.intervalMs, 1, 24 * 3600 * 1000) &&
                       inRange(h.start.utcOffsetS, -kMaxOffsetS, kMaxOffsetS) &&
                       std::isfinite(h.countsPerVolt) && h.countsPerVolt >= 1 &&
                       h.countsPerVolt <= 1000 &&
                       (xy ? inRange(h.channel, 0, kXyQuantityCount - 1) &&
                                 inRange(h.yQuantity, 0, kXyQuantityCount - 1) && !h.continuous
                           : inRange(h.duration, 0, kDurationCount - 1) &&
                                 inRange(h.channel, 0, kYtChannelCount - 1));
    if (!valid) return std::nullopt;
    return h;
}

// The most samples one run of the recorder counts.
int countLimit(JournalRecorder recorder) {
    if (recorder == JournalRecorder::Xy) return XyRecorder::kPointLimit - 1;
    int most = 0;
    for (int i = 0; i < kDurationCount; ++i)
        most = std::max(most, DurationAt(i).samples);
    return most;
}

// Appends the sample of `record` to the run; false when it is not one that fits.
bool addSample(RecoveredRun& run, const QByteArray& record, std::int32_t& lastT) {
    journal::Reader in(record);
    if (in.u8() != kSampleType) return false;
    const std::int32_t first = in.i32();
    const std::int32_t second = in.i32();
    const std::int32_t t = in.i32();
    const WallTime wall = readWall(in);
    if (!in.ok() || !in.atEnd() || t < lastT ||
        !inRange(wall.utcOffsetS, -kMaxOffsetS, kMaxOffsetS))
        return false;
    lastT = t;
    switch (run.head.recorder) {
    case JournalRecorder::Yt:
        if (!inRange(first, -kMaxRaw, kMaxRaw) || !inRange(second, -kMaxRaw, kMaxRaw)) return false;
        run.yt.push_back({first, second, t, wall});
        return true;
    case JournalRecorder::Xy:
        if (!inRange(first, -kMaxRaw, kMaxRaw) || !inRange(second, -kMaxRaw, kMaxRaw)) return false;
        run.xy.push_back({first, second, t, wall});
        return true;
    case JournalRecorder::Bit:
        if (!inRange(first, 0, 255) || second != 0) return false;
        run.bit.push_back({first, t, wall});
        return true;
    }
    return false;
}
} // namespace

QByteArray JournalStart(const JournalHead& h) {
    QByteArray payload;
    journal::PutU8(payload, kHeadType);
    journal::PutU8(payload, static_cast<std::uint8_t>(h.recorder));
    putWall(payload, h.start);
    journal::PutI32(payload, h.intervalMs);
    journal::PutI32(payload, h.duration);
    journal::PutI32(payload, h.channel);
    journal::PutI32(payload, h.yQuantity);
    journal::PutU8(payload, h.continuous ? 1 : 0);
    journal::PutF64(payload, h.countsPerVolt);
    return journal::FileHead(kJournalMagic, kJournalVersion) + journal::Frame(payload);
}

QByteArray JournalRecord(const YtSample& s) {
    return sampleRecord(s.A, s.B, s.t, s.wall);
}
QByteArray JournalRecord(const XyPoint& p) {
    return sampleRecord(p.X, p.Y, p.t, p.wall);
}
QByteArray JournalRecord(const BitSample& s) {
    return sampleRecord(s.v, 0, s.t, s.wall);
}

int RecoveredRun::count() const {
    return static_cast<int>(yt.size() + xy.size() + bit.size());
}

JournalReading ReadRecordingJournal(const QByteArray& bytes) {
    JournalReading r;
    const journal::Parsed parsed = journal::Parse(bytes, kJournalMagic);
    if (parsed.status == journal::Parsed::Status::NotAJournal) return r;
    if (parsed.status == journal::Parsed::Status::Incomplete) {
        r.status = JournalReading::Status::Empty;
        return r;
    }
    r.version = parsed.version;
    if (parsed.version != kJournalVersion) {
        r.status = JournalReading::Status::UnknownVersion;
        return r;
    }
    // A head torn by the crash: the journal was just made and holds no sample.
    if (parsed.records.isEmpty()) {
        r.status = JournalReading::Status::Empty;
        return r;
    }
    const std::optional<JournalHead> head = readHead(parsed.records.first());
    if (!head) return r;
    r.run.head = *head;
    const int limit = countLimit(head->recorder);
    std::int32_t lastT = 0;
    qsizetype used = journal::kHeadSize + 8 + parsed.records.first().size();
    for (qsizetype i = 1; i < parsed.records.size() && r.run.count() < limit; ++i) {
        if (!addSample(r.run, parsed.records[i], lastT)) break;
        used += 8 + parsed.records[i].size();
    }
    r.droppedBytes = bytes.size() - used;
    r.status = r.run.count() > 0 ? JournalReading::Status::Ok : JournalReading::Status::Empty;
    return r;
}
