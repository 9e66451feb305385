// The one-click set-up on the simulated board with each bootloader a school meets: the Uno's
// optiboot (115200 baud, 512-byte boot section) and the older ATmegaBOOT of Nano clones and
// older Unos (57600 baud, 2 KB boot section, Debian's arduino-core-avr), each from an empty
// chip and over running firmware, each resetting when its port opens. After the set-up the
// connect identifies the box. avrdude gives the second opinion at the older speed.
#include "firmware_image.h"
#include "firmware_upload.h"
#include "hex_lines.h"
#include "interfacebox.h"
#include "recording_host.h"
#include "tessaro_process.h"
#include "virtual_box.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace interfacebox;

namespace {
const std::string kArduino = "Arduino oder PiPico 2040 mit Quintor-Script";

bool waitFor(VirtualBox& box, const char* pattern, int ms = 10000) {
    return !box.waitForLine(QRegularExpression(QString::fromLatin1(pattern)), ms).isEmpty();
}

QStringList board(const QString& bootloader, bool firmware) {
    QStringList args{QStringLiteral("--bootloader"), bootloader};
    if (!firmware) args << QStringLiteral("--no-firmware");
    return args;
}

QString olderBootloader() {
    return QStringLiteral(TESSARO_ATMEGABOOT_HEX);
}

// avrdude with the older bootloader's speed; its output, and whether it ended with 0.
bool avrdude(const QString& port, const QString& operation, QString& output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TESSARO_AVRDUDE), {"-c", "arduino", "-p", "m328p", "-P", "/dev/" + port,
                                              "-b", "57600", "-D", "-U", operation});
    const bool finished = p.waitForFinished(120000);
    output = QString::fromLocal8Bit(p.readAll());
    return finished && p.exitCode() == 0;
}
} // namespace

class TestUploadBootloaders : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { CloseSerialPort(); }

    void setUpAndConnect_data() {
        QTest::addColumn<QString>("bootloader");
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<int>("baud");
        for (bool firmware : {false, true}) {
            const char* chip = firmware ? "running firmware" : "empty chip";
            QTest::addRow("optiboot, %s", chip)
                << QStringLiteral(TESSARO_OPTIBOOT_HEX) << firmware << 115200;
            QTest::addRow("ATmegaBOOT, %s", chip) << olderBootloader() << firmware << 57600;
        }
    }

    void setUpAndConnect() {
        QFETCH(QString, bootloader);
        QFETCH(bool, firmware);
        QFETCH(int, baud);
        VirtualBox box(board(bootloader, firmware));
        QString error;
        QVERIFY2(box.start(&error), qPrintable(error));
        const std::string port = box.port().toStdString();
        QVERIFY(box.command(QStringLiteral("a 2.5")));
        QVERIFY(box.command(QStringLiteral("in 0x3C")));
        if (firmware) {
            // The firmware runs behind the bootloader: the board answers before the set-up.
            const ConnectResult before = ConnectBox(port, serialSettings());
            QVERIFY2(before.answered, qPrintable(box.history().join('\n')));
            CloseSerialPort();
            QVERIFY(waitFor(box, "^terminal closed$"));
        }
        box.discardLines();

        RecordingHost host;
        QElapsedTimer clock;
        clock.start();
        const provisioning::UploadResult r =
            provisioning::UploadFirmware(port, firmware::FirmwareHexLines(), host);
        qInfo("%s: set up and verified in %lld ms, %d synchronisation attempts",
              QTest::currentDataTag(), clock.elapsed(), r.syncAttempts);
        QVERIFY2(r.ok(), (r.reason + "\n" + box.history().join('\n').toStdString()).c_str());
        QCOMPARE(r.baud, baud);
        QCOMPARE(host.lastStatus(),
                 std::string("Übertragung beendet. Arduino als Interface bereit."));
        // The open reset the board; at 57600 the port was opened once more, another reset.
        QVERIFY(waitFor(box, "^reset$"));
        if (baud == 57600) {
            QVERIFY(waitFor(box, "^reset$"));
            QVERIFY(host.logged("Älterer Bootloader (ATmegaBOOT) antwortet mit 57600 Baud, wie "
                                "auf Arduino Nano und älteren Uno."));
        } else {
            QVERIFY(!host.logged("Keine Antwort mit 115200 Baud. Versuche 57600 Baud (älterer "
                                 "Bootloader, z. B. Arduino Nano)..."));
        }
        QVERIFY(waitFor(box, "^terminal closed$"));

        // Opening the port resets the board into its bootloader once more; the connect waits
        // for the new firmware behind it.
        box.discardLines();
        const ConnectResult after = ConnectBox(port, serialSettings());
        QVERIFY2(after.answered, qPrintable(box.history().join('\n')));
        QCOMPARE(after.kind, kArduino);
        QVERIFY(waitFor(box, "^reset$"));
        QCOMPARE(int(LastDigitalInputs()), 0x3C);
        const RawValue a = ReadAnalogInput(1);
        QVERIFY2(a == 127 || a == 128, qPrintable(QString::number(a)));
    }

    void avrdudeAgreesAt57600() {
        VirtualBox box(board(olderBootloader(), false));
        QString error;
        QVERIFY2(box.start(&error), qPrintable(error));
        RecordingHost host;
        QVERIFY(provisioning::UploadFirmware(box.port().toStdString(), firmware::FirmwareHexLines(),
                                             host)
                    .ok());
        QVERIFY(waitFor(box, "^terminal closed$"));
        QString output;
        QVERIFY2(avrdude(box.port(), QStringLiteral("flash:v:" TESSARO_FIRMWARE_HEX ":i"), output),
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("bytes of flash verified")), qPrintable(output));
    }

    void bootSectionIsLocked() {
        // As the boards ship, the lock bits keep the boot section from being written: a page
        // sent there is refused by the chip (avrdude's read-back shows it), and the bootloader
        // still works afterwards.
        VirtualBox box(board(olderBootloader(), false));
        QString error;
        QVERIFY2(box.start(&error), qPrintable(error));
        QTemporaryDir dir;
        QFile hex(dir.filePath(QStringLiteral("boot.hex")));
        QVERIFY(hex.open(QIODevice::WriteOnly));
        for (int line = 0; line < 8; ++line)
            hex.write(
                QByteArray::fromStdString(HexLine(static_cast<std::uint16_t>(0x7800 + 16 * line),
                                                  std::vector<std::uint8_t>(16, 0x00)) +
                                          "\n"));
        hex.write(":00000001FF\n");
        hex.close();
        QString output;
        QVERIFY2(!avrdude(box.port(), "flash:w:" + hex.fileName() + ":i", output),
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("mismatch")) ||
                     output.contains(QStringLiteral("verification error")),
                 qPrintable(output));
        QVERIFY(waitFor(box, "^terminal closed$"));
        RecordingHost host;
        const provisioning::UploadResult r = provisioning::UploadFirmware(
            box.port().toStdString(), firmware::FirmwareHexLines(), host);
        QVERIFY2(r.ok(), r.reason.c_str());
        QCOMPARE(r.baud, 57600);
    }

    void commandLineSetsUpANano() {
        VirtualBox box(board(olderBootloader(), false));
        QString error;
        QVERIFY2(box.start(&error), qPrintable(error));
        Tessaro tessaro({QStringLiteral("--upload-firmware"), box.port()});
        const int code = tessaro.finish(120000);
        const QString out = tessaro.out();
        QVERIFY2(code == 0, qPrintable(out + tessaro.err()));
        QVERIFY(
            out.contains(QStringLiteral("Älterer Bootloader (ATmegaBOOT) antwortet mit 57600")));
        QVERIFY(out.contains(QStringLiteral("Übertragung beendet. Arduino als Interface bereit.")));
        // The probe after it finds the new firmware behind the bootloader.
        QVERIFY2(out.contains(QStringLiteral(" Hardware an ") + box.port() +
                              QStringLiteral(" verhält sich wie ein Arduino oder PiPico 2040 mit "
                                             "Quintor-Script\nA=")),
                 qPrintable(out + tessaro.err()));
    }
};

QTEST_GUILESS_MAIN(TestUploadBootloaders)
#include "tst_upload_bootloaders.moc"
