// HEX reading for the upload: line parsing with checksum, address-based page filling, the
// refusals of a damaged image.
#include "hex_image.h"
#include "hex_lines.h"

#include <QTest>

using namespace provisioning;

// Registers ImageFault, so it can serve as a data column and be compared by QTEST.
Q_DECLARE_METATYPE(provisioning::ImageFault)

class TestHexImage : public QObject {
    Q_OBJECT

private slots:
    void parsesLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::newRow("data") << QStringLiteral(":100000000C9434000C9446000C9446000C9446006A")
                              << true << 0 << 0 << 16;
        // Lower-case hex digits are accepted just like upper-case ones.
        QTest::newRow("lower case") << QStringLiteral(":100000000c9434000c9446000c9446000c9446006a")
                                    << true << 0 << 0 << 16;
        // A record needs neither 16 bytes nor address 0: this one holds 12 bytes at 0x02A0.
        QTest::newRow("short record")
            << QStringLiteral(":0C02A000F1F700C0000080CFF894FFCF01") << true << 0 << 0x2A0 << 12;
        QTest::newRow("end of file") << QStringLiteral(":00000001FF") << true << 1 << 0 << 0;
        // A trailing CR from a CR LF file is tolerated.
        QTest::newRow("carriage return") << QStringLiteral(":00000001FF\r") << true << 1 << 0 << 0;
        // Only the last digit differs from the "data" row, so the checksum alone makes it invalid.
        QTest::newRow("checksum wrong")
            << QStringLiteral(":100000000C9434000C9446000C9446000C9446006B") << false << 0 << 0
            << 0;
        // The count says 0x11 bytes while 16 follow, so the length does not match.
        QTest::newRow("byte count wrong")
            << QStringLiteral(":110000000C9434000C9446000C9446000C9446006A") << false << 0 << 0
            << 0;
        QTest::newRow("no colon") << QStringLiteral("100000000C9434000C9446000C9446000C9446006A")
                                  << false << 0 << 0 << 0;
        QTest::newRow("bad digit") << QStringLiteral(":100000000C94340G0C9446000C9446000C9446006A")
                                   << false << 0 << 0 << 0;
        // An odd number of hex digits cannot form whole bytes.
        QTest::newRow("odd length") << QStringLiteral(":00000001F") << false << 0 << 0 << 0;
        QTest::newRow("empty") << QStringLiteral("") << false << 0 << 0 << 0;
    }

    // Every refusal must give a reason. The field columns are fetched only for valid rows, after
    // the early return.
    void parsesLines() {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        std::string reason;
        const auto record = ParseHexLine(line.toStdString(), &reason);
        QCOMPARE(record.has_value(), valid);
        if (!valid) {
            QVERIFY(!reason.empty());
            return;
        }
        QFETCH(int, type);
        QFETCH(int, address);
        QFETCH(int, count);
        QCOMPARE(int(record->type), type);
        QCOMPARE(int(record->address), address);
        QCOMPARE(int(record->data.size()), count);
    }

    void fillsPagesByAddress() {
        // 20-byte records: every page boundary falls inside a line.
        std::vector<std::uint8_t> bytes;
        // 300 bytes in 20-byte records with 128-byte pages: the page boundaries at 128 and 256
        // fall inside records 7 and 13.
        const auto lines = HexImage(300, 20, &bytes);
        const ImageResult r = BuildFlashImage(lines, 32768);
        QVERIFY(r.image.has_value());
        QCOMPARE(r.image->bytes, bytes);
        // 300 bytes fill pages 0 and 1 fully and 44 bytes of page 2, which makes 3 pages.
        QCOMPARE(int(r.image->pageCount(128)), 3);
        const auto page1 = r.image->page(1, 128);
        QCOMPARE(page1.size(), std::size_t(128));
        QVERIFY(std::equal(page1.begin(), page1.end(), bytes.begin() + 128));
        const auto page2 = r.image->page(2, 128);
        QVERIFY(std::equal(page2.begin(), page2.begin() + 44, bytes.begin() + 256));
        for (std::size_t i = 44; i < 128; ++i)
            QCOMPARE(int(page2[i]), 0); // zero padding past the image's end
    }

    // Records may come in any order and the image grows to the highest address written. The 0x0200
    // record after the end-of-file record is ignored, so the size is 0x91 + 1 = 0x92, and the
    // untouched gap at 0x50 is zero.
    void linesInAnyOrderAndGapsAreZero() {
        const std::vector<std::string> lines = {HexLine(0x0090, {0xAA, 0xBB}),
                                                HexLine(0x0000, {0x01, 0x02, 0x03}), ":00000001FF",
                                                HexLine(0x0200, {0x55})};
        const ImageResult r = BuildFlashImage(lines, 32768);
        QVERIFY(r.image.has_value());
        QCOMPARE(r.image->bytes.size(), std::size_t(0x92)); // data after end-of-file is ignored
        QCOMPARE(int(r.image->bytes[0x02]), 0x03);
        QCOMPARE(int(r.image->bytes[0x50]), 0x00);
        QCOMPARE(int(r.image->bytes[0x91]), 0xBB);
    }

    // A type 04 record with upper address 0 keeps the base at 0, so the following record lands at
    // 0x7E00 unchanged.
    void extendedLinearAddress() {
        const std::vector<std::string> lines = {HexLine(0x0000, {0x00, 0x00}, 0x04),
                                                HexLine(0x7E00, {0x11, 0x22}), ":00000001FF"};
        const ImageResult r = BuildFlashImage(lines, 32768);
        QVERIFY(r.image.has_value());
        QCOMPARE(int(r.image->bytes[0x7E01]), 0x22);
    }

    // A bootloader's image: code from 0x7E00, a version word at the end of flash, a gap
    // between them that holds what the caller asks for.
    void startAndGapFill_data() {
        QTest::addColumn<int>("gapFill");
        QTest::newRow("zero for the upload") << 0x00;
        QTest::newRow("erased flash") << 0xFF;
    }

    // The lowest written address, 0x7E00, becomes start, while bytes still spans from 0 up to
    // 0x7FFF. Both the gap between the two records and the range below start hold the requested
    // fill byte.
    void startAndGapFill() {
        QFETCH(int, gapFill);
        const std::vector<std::string> lines = {HexLine(0x7FFE, {0x04, 0x04}),
                                                HexLine(0x7E00, {0x11, 0x24}), ":00000001FF"};
        const ImageResult r = BuildFlashImage(lines, 32768, std::uint8_t(gapFill));
        QVERIFY(r.image.has_value());
        QCOMPARE(r.fault, ImageFault::None);
        QCOMPARE(r.image->start, std::size_t(0x7E00));
        QCOMPARE(r.image->bytes.size(), std::size_t(0x8000));
        QCOMPARE(int(r.image->bytes[0x7E01]), 0x24);
        QCOMPARE(int(r.image->bytes[0x7E02]), gapFill);
        QCOMPARE(int(r.image->bytes[0x0000]), gapFill);
        QCOMPARE(int(r.image->bytes[0x7FFF]), 0x04);
    }

    void refusesDamagedImages_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<ImageFault>("fault");
        // HexImage(64) gives four 16-byte data records and the end-of-file record.
        auto good = HexImage(64);
        QStringList bad;
        for (const auto& l : good)
            bad << QString::fromStdString(l);
        // Overwrites the last two hex digits of the third line, its checksum byte, with "00".
        bad[2].replace(bad[2].size() - 2, 2, QStringLiteral("00"));
        QTest::newRow("checksum")
            << bad
            << QStringLiteral("Firmware-Abbild beschädigt (Zeile 3: Prüfsumme falsch). Abbruch.")
            << ImageFault::DamagedLine;
        QTest::newRow("garbage") << QStringList{QStringLiteral("hallo")}
                                 << QStringLiteral("Firmware-Abbild beschädigt (Zeile 1: kein "
                                                   "Doppelpunkt am Zeilenanfang). Abbruch.")
                                 << ImageFault::DamagedLine;
        // A file with only the end-of-file record is refused as empty, not as damaged.
        QTest::newRow("no data") << QStringList{QStringLiteral(":00000001FF")}
                                 << QStringLiteral("Firmware-Abbild enthält keine Daten. Abbruch.")
                                 << ImageFault::NoData;
        // Four bytes at 0x7FFE would reach 0x8001, past the 32768-byte flash.
        QTest::newRow("past the flash")
            << QStringList{QString::fromStdString(HexLine(0x7FFE, {1, 2, 3, 4}))}
            << QStringLiteral("Firmware-Abbild zu groß (Zeile 1 reicht über 32768 Bytes). Abbruch.")
            << ImageFault::TooLarge;
    }

    void refusesDamagedImages() {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        std::vector<std::string> table;
        for (const QString& l : lines)
            table.push_back(l.toStdString());
        const ImageResult r = BuildFlashImage(table, 32768);
        QVERIFY(!r.image.has_value());
        QCOMPARE(QString::fromStdString(r.error), message);
        // QTEST compares r.fault with the "fault" column of the current row.
        QTEST(r.fault, "fault");
    }
};

// The image parser needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestHexImage)
#include "tst_hex_image.moc"
