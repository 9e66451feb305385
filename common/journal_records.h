// The framing of an append-only journal: a file head (eight magic bytes and a format version)
// and records, each its payload's length, the payload and a CRC-32 over both. A crash while a
// record is written leaves a short or mismatching last record, which the reader drops.
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace journal {

constexpr int kMagicSize = 8;
constexpr int kHeadSize = kMagicSize + 4; // magic, 16-bit version, 16 bits reserved
// Larger records are taken for damage: no journal of ours writes one.
constexpr std::uint32_t kMaxRecordSize = 4096;

// CRC-32 as zlib and PNG compute it (reflected polynomial 0xEDB88320).
std::uint32_t Crc32(const char* data, qsizetype size);

// The file head for `magic` (exactly kMagicSize bytes) and `version`.
QByteArray FileHead(const char* magic, std::uint16_t version);
// One framed record.
QByteArray Frame(const QByteArray& payload);

struct Parsed {
    enum class Status {
        Ok,         // the head matched; `records` holds every whole record
        Incomplete, // shorter than the head but its start matches: created, nothing written
        NotAJournal // the bytes do not start with the magic
    };
    Status status = Status::NotAJournal;
    std::uint16_t version = 0;
    QList<QByteArray> records;
    // Bytes after the last whole record: a torn or damaged record and whatever follows it.
    qsizetype droppedBytes = 0;
};

// Reads the head and the records up to the first one that is short, too long or fails its
// check sum. The version is returned as found; what it means is the caller's business.
Parsed Parse(const QByteArray& bytes, const char* magic);

// Little-endian fields for the payloads.
void PutU8(QByteArray& out, std::uint8_t v);
void PutI32(QByteArray& out, std::int32_t v);
void PutI64(QByteArray& out, std::int64_t v);
void PutF64(QByteArray& out, double v);

// Reads fields in order; once a read runs past the end, `ok()` stays false and reads give 0.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}
    std::uint8_t u8();
    std::int32_t i32();
    std::int64_t i64();
    double f64();
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    std::uint64_t take(int size);
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

} // namespace journal
