// Journal framing: head, length-prefixed records with a CRC-32, little-endian fields.
#include "journal_records.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace journal {
namespace {
// Entry n is the CRC of the single byte n: eight right shifts, folding in the reflected polynomial
// whenever the low bit is set; kCrcTable gets it at compile time.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();

// Byte i of the output carries bits 8i to 8i+7 of v: 0x0102 with size 2 gives 0x02, then 0x01.
void putLittle(QByteArray& out, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t getLittle(const char* p, int size) {
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}
} // namespace

std::uint32_t Crc32(const char* data, qsizetype size) {
    // Starts at all ones and inverts at the end; each byte picks a table entry with the running
    // value's low byte.
    std::uint32_t c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = kCrcTable[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray FileHead(const char* magic, std::uint16_t version) {
    // Exactly kMagicSize bytes of magic, then the version and a zero reserved field: kHeadSize
    // bytes in all.
    QByteArray out(magic, kMagicSize);
    putLittle(out, version, 2);
    putLittle(out, 0, 2);
    return out;
}

QByteArray Frame(const QByteArray& payload) {
    QByteArray out;
    out.reserve(payload.size() + 8);
    // A 3-byte payload becomes 11 bytes: length 3, the payload, then the CRC over length field and
    // payload together.
    putLittle(out, static_cast<std::uint64_t>(payload.size()), 4);
    out += payload;
    putLittle(out, Crc32(out.constData(), out.size()), 4);
    return out;
}

Parsed Parse(const QByteArray& bytes, const char* magic) {
    Parsed p;
    // Comparing only the bytes that exist lets an empty file, or one cut inside its magic, count
    // as Incomplete instead of NotAJournal.
    const qsizetype known = std::min<qsizetype>(bytes.size(), kMagicSize);
    if (std::memcmp(bytes.constData(), magic, static_cast<std::size_t>(known)) != 0) return p;
    if (bytes.size() < kHeadSize) {
        p.status = Parsed::Status::Incomplete;
        return p;
    }
    p.status = Parsed::Status::Ok;
    p.version = static_cast<std::uint16_t>(getLittle(bytes.constData() + kMagicSize, 2));
    qsizetype pos = kHeadSize;
    // A record needs at least 8 bytes, length plus CRC; the loop stops at the first one too long,
    // incomplete or failing its CRC, and nothing after it is read.
    while (bytes.size() - pos >= 8) {
        const auto length = static_cast<std::uint32_t>(getLittle(bytes.constData() + pos, 4));
        if (length > kMaxRecordSize || bytes.size() - pos - 8 < static_cast<qsizetype>(length))
            break;
        const char* start = bytes.constData() + pos;
        const auto stored = static_cast<std::uint32_t>(getLittle(start + 4 + length, 4));
        if (Crc32(start, 4 + length) != stored) break;
        p.records << QByteArray(start + 4, length);
        pos += 8 + length;
    }
    // With a 12-byte head and one whole 11-byte record in 25 bytes, pos ends at 23 and 2 bytes are
    // dropped.
    p.droppedBytes = bytes.size() - pos;
    return p;
}

void PutU8(QByteArray& out, std::uint8_t v) {
    putLittle(out, v, 1);
}
void PutI32(QByteArray& out, std::int32_t v) {
    // Negative values go out as two's-complement bits: -1 becomes FF FF FF FF, which Reader::i32
    // turns back into -1.
    putLittle(out, static_cast<std::uint32_t>(v), 4);
}
void PutI64(QByteArray& out, std::int64_t v) {
    putLittle(out, static_cast<std::uint64_t>(v), 8);
}
void PutF64(QByteArray& out, double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    putLittle(out, bits, 8);
}

std::uint64_t Reader::take(int size) {
    // After one failed read m_ok stays false, so every later read returns 0 and the position no
    // longer moves.
    if (!m_ok || m_bytes.size() - m_pos < size) {
        m_ok = false;
        return 0;
    }
    const std::uint64_t v = getLittle(m_bytes.constData() + m_pos, size);
    m_pos += size;
    return v;
}

std::uint8_t Reader::u8() {
    return static_cast<std::uint8_t>(take(1));
}
std::int32_t Reader::i32() {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(take(4)));
}
std::int64_t Reader::i64() {
    return static_cast<std::int64_t>(take(8));
}
double Reader::f64() {
    const std::uint64_t bits = take(8);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace journal
