// The embedded firmware image: Intel HEX lines with valid checksums, 16-byte data records
// contiguous from address 0, the end-of-file record last, and the same lines as the built file.
#include "firmware_image.h"

#include <QFile>
#include <QTest>

// Checks the Intel HEX lines compiled into the program. Each line is hex-decoded by bytesOf and
// checked for length and checksum. The data records are then walked to confirm one gap-free run
// from address 0 that stays below 0x7E00. Finally the lines are compared one by one with the built
// file named by TESSARO_FIRMWARE_HEX.
class TestFirmwareImage : public QObject {
    Q_OBJECT

private:
    // Drops the leading ':' and decodes the remaining hex digits to bytes.
    static QByteArray bytesOf(const std::string& line) {
        return QByteArray::fromHex(QByteArray::fromStdString(line.substr(1)));
    }

private slots:
    void linesAreValidRecords() {
        const auto& lines = firmware::FirmwareHexLines();
        QVERIFY(lines.size() >= 2);
        for (const std::string& line : lines) {
            // Eleven characters are the colon plus count, two address bytes, type and checksum in
            // hex.
            QVERIFY2(line.size() >= 11 && line[0] == ':', line.c_str());
            const QByteArray bytes = bytesOf(line);
            // The record is the count plus five bytes: ':00000001FF' decodes to 5 bytes with count
            // 0.
            QCOMPARE(bytes.size(), int(std::uint8_t(bytes[0])) + 5);
            std::uint8_t sum = 0;
            // All bytes, checksum included, must add to 0 modulo 256, as 00+00+00+01+FF = 0x100
            // does.
            for (char b : bytes)
                sum = static_cast<std::uint8_t>(sum + std::uint8_t(b));
            QVERIFY2(sum == 0, line.c_str());
        }
        QCOMPARE(QString::fromStdString(lines.back()), QStringLiteral(":00000001FF"));
    }

    void dataIsContiguousFromZero() {
        const auto& lines = firmware::FirmwareHexLines();
        std::uint32_t next = 0;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const QByteArray bytes = bytesOf(lines[i]);
            QCOMPARE(int(std::uint8_t(bytes[3])), 0); // data records only
            const std::uint32_t address = (std::uint8_t(bytes[1]) << 8) | std::uint8_t(bytes[2]);
            QCOMPARE(address, next);
            const int count = std::uint8_t(bytes[0]);
            QVERIFY(count > 0 && count <= 16);
            // The line before the last is the last data record.
            if (i + 2 < lines.size()) QCOMPARE(count, 16); // only the last data record may be short
            next += static_cast<std::uint32_t>(count);
        }
        QVERIFY(next > 256);
        // 0x7E00 is 32256, which leaves the top 512 bytes of the 32768-byte flash.
        QVERIFY(next <= 0x7E00); // leaves the Uno's boot section alone
        // Pages round up: 1000 bytes need 8 pages of 128.
        qInfo("firmware image: %u bytes in %zu lines (%u flash pages of 128 bytes)", next,
              lines.size(), (next + 127) / 128);
    }

    void sameLinesAsTheBuiltFile() {
        QFile file(QStringLiteral(TESSARO_FIRMWARE_HEX));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList fileLines;
        while (!file.atEnd()) {
            // Trimming drops the line endings, and blank lines are skipped.
            const QString line = QString::fromLatin1(file.readLine()).trimmed();
            if (!line.isEmpty()) fileLines << line;
        }
        const auto& lines = firmware::FirmwareHexLines();
        QCOMPARE(fileLines.size(), qsizetype(lines.size()));
        for (std::size_t i = 0; i < lines.size(); ++i)
            QCOMPARE(fileLines[qsizetype(i)], QString::fromStdString(lines[i]));
    }
};

QTEST_GUILESS_MAIN(TestFirmwareImage)
#include "tst_firmware_image.moc"
