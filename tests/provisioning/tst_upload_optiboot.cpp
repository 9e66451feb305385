// The honest end-to-end upload: the Uno's real bootloader (optiboot, rebuilt from Debian's
// arduino-core-avr source) on the simulated ATmega328P, started in its boot section with an
// empty application; the program's own firmware goes in through the upload dialogue, after
// which the board answers as an interface box. avrdude gives the second opinion.
#include "firmware_image.h"
#include "firmware_upload.h"
#include "interfacebox.h"
#include "recording_host.h"
#include "virtual_box.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace interfacebox;

class TestUploadOptiboot : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<VirtualBox> m_box;

    static QStringList bootloaderBoard() {
        return {QStringLiteral("--bootloader"), QStringLiteral(TESSARO_OPTIBOOT_HEX),
                QStringLiteral("--no-firmware")};
    }

    static bool waitFor(VirtualBox& box, const char* pattern, int ms = 10000) {
        return !box.waitForLine(QRegularExpression(QString::fromLatin1(pattern)), ms).isEmpty();
    }

private slots:
    void initTestCase() {
        QVERIFY(QFile::exists(QStringLiteral(TESSARO_OPTIBOOT_HEX)));
        m_box = std::make_unique<VirtualBox>(bootloaderBoard());
        QString error;
        QVERIFY2(m_box->start(&error), qPrintable(error));
    }

    void cleanupTestCase() {
        CloseSerialPort();
        m_box.reset();
    }

    void rebuiltBootloaderFitsTheBootSection() {
        QFile hex(QStringLiteral(TESSARO_OPTIBOOT_HEX));
        QVERIFY(hex.open(QIODevice::ReadOnly | QIODevice::Text));
        int lowest = 0x10000, highest = 0, codeEnd = 0;
        while (!hex.atEnd()) {
            const QByteArray bytes = QByteArray::fromHex(hex.readLine().trimmed().mid(1));
            if (bytes.size() < 5 || bytes[3] != 0) continue;
            const int address = (std::uint8_t(bytes[1]) << 8) | std::uint8_t(bytes[2]);
            const int end = address + std::uint8_t(bytes[0]);
            lowest = std::min(lowest, address);
            highest = std::max(highest, end);
            if (address < 0x7FFE) codeEnd = std::max(codeEnd, end);
        }
        QCOMPARE(lowest, 0x7E00);
        QVERIFY2(codeEnd <= 0x7FFE,
                 qPrintable(QString::number(codeEnd, 16))); // below the version word
        QCOMPARE(highest, 0x8000);
        qInfo("optiboot: %d bytes of code from 0x7E00", codeEnd - 0x7E00);
    }

    void shippedBootloaderHexIsRefused() {
        // Debian's prebuilt optiboot_atmega328.hex runs past the end of flash.
        QProcess box;
        box.start(QStringLiteral(TESSARO_VIRTUAL_BOX),
                  {QStringLiteral("--bootloader"), QStringLiteral(TESSARO_SHIPPED_OPTIBOOT_HEX)});
        box.closeWriteChannel();
        QVERIFY(box.waitForFinished(30000));
        QCOMPARE(box.exitCode(), 1);
        QVERIFY(box.readAllStandardError().contains("beyond the end of flash"));
    }

    void uploadsThroughOptiboot() {
        // The upload's open resets the board (no DTR on a pseudo-terminal: the box resets
        // when the terminal is opened, as a Uno on Linux does), optiboot flashes its LED,
        // then answers.
        RecordingHost host;
        const provisioning::UploadResult r = provisioning::UploadFirmware(
            m_box->port().toStdString(), firmware::FirmwareHexLines(), host);
        QVERIFY2(r.ok(), host.lastStatus().c_str());
        QVERIFY(host.logged("Sychronisiert."));
        QVERIFY(host.logged("Initialisierung  erfolgt"));
        QVERIFY(host.logged("Programmier-Modus eingeschaltet."));
        QCOMPARE(host.lastStatus(),
                 std::string("Übertragung beendet. Arduino als Interface bereit."));
        QVERIFY(r.syncAttempts <= 3);
        // Leaving the programming mode arms optiboot's 16 ms watchdog: the chip restarts
        // into the new application.
        QVERIFY(waitFor(*m_box, "^terminal closed$"));
        QVERIFY2(waitFor(*m_box, "^reset$", 5000), qPrintable(m_box->history().join('\n')));
    }

    void boardAnswersAsInterfaceBox() {
        // As on a Uno attached to Linux, opening the port restarts the board in its
        // bootloader; the connect waits for the new firmware behind it.
        QVERIFY(m_box->command(QStringLiteral("a 2.5")));
        QVERIFY(m_box->command(QStringLiteral("in 0x3C")));
        m_box->discardLines();
        const ConnectResult r = ConnectBox(m_box->port().toStdString(), serialSettings());
        QVERIFY2(r.answered, r.status.c_str());
        QVERIFY(waitFor(*m_box, "^reset$"));
        QCOMPARE(r.kind, std::string("Arduino oder PiPico 2040 mit Quintor-Script"));
        QCOMPARE(int(LastDigitalInputs()), 0x3C);
        const RawValue a = ReadAnalogInput(1);
        QVERIFY2(a == 127 || a == 128, qPrintable(QString::number(a)));
        m_box->discardLines();
        WriteDigitalOutputs(0xA5);
        QVERIFY(waitFor(*m_box, "^out 165 10100101$"));
        CloseSerialPort();
        QVERIFY(waitFor(*m_box, "^terminal closed$"));
        QVERIFY(m_box->command(QStringLiteral("open")));
    }

    void everyConnectFindsTheBoxAgain() {
        // Each open resets the board again; each connect identifies it again.
        for (int i = 0; i < 2; ++i) {
            m_box->discardLines();
            const ConnectResult r = ConnectBox(m_box->port().toStdString(), serialSettings());
            QVERIFY2(r.answered, r.status.c_str());
            QVERIFY(waitFor(*m_box, "^reset$"));
            QCOMPARE(ReadDigitalInputs(), 255);
            CloseSerialPort();
            // The box learns of a close only by looking; a board sees it on its DTR line.
            QVERIFY(waitFor(*m_box, "^terminal closed$"));
        }
    }

    void avrdudeVerifiesWhatWasWritten() {
        QProcess avrdude;
        avrdude.setProcessChannelMode(QProcess::MergedChannels);
        avrdude.start(QStringLiteral(TESSARO_AVRDUDE),
                      {QStringLiteral("-c"), QStringLiteral("arduino"), QStringLiteral("-p"),
                       QStringLiteral("m328p"), QStringLiteral("-P"),
                       QStringLiteral("/dev/") + m_box->port(), QStringLiteral("-b"),
                       QStringLiteral("115200"), QStringLiteral("-U"),
                       QStringLiteral("flash:v:" TESSARO_FIRMWARE_HEX ":i")});
        QVERIFY(avrdude.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(avrdude.readAll());
        QVERIFY2(avrdude.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("bytes of flash verified")), qPrintable(output));
    }

    void commandLineUpload() {
        QFile program(QStringLiteral(TESSARO_EXECUTABLE));
        QVERIFY(program.open(QIODevice::ReadOnly));
        if (!program.readAll().contains("--upload-firmware"))
            QSKIP("this build of tessaro has no --upload-firmware mode yet");
        // The shared board, not a second one: a simulated chip takes a good part of a core to
        // keep real time, and two of them beside the program starve each other on two cores.
        // The port is let go here, so that the program opens it as on a desk.
        CloseSerialPort();
        VirtualBox& box = *m_box;
        QProcess tessaro;
        tessaro.setProcessEnvironment([] {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            return env;
        }());
        tessaro.start(QStringLiteral(TESSARO_EXECUTABLE),
                      {QStringLiteral("--upload-firmware"), box.port()});
        if (!tessaro.waitForFinished(120000)) {
            tessaro.kill();
            tessaro.waitForFinished(5000);
            QFAIL("tessaro --upload-firmware did not end");
        }
        const QString out = QString::fromUtf8(tessaro.readAllStandardOutput());
        const QString err = QString::fromUtf8(tessaro.readAllStandardError());
        QVERIFY2(tessaro.exitCode() == 0, qPrintable(out + err));
        QVERIFY(out.contains(QStringLiteral("Übertragung beendet. Arduino als Interface bereit.")));
        QVERIFY(err.contains(QStringLiteral("Versuche Synchronisation...(19)")));
        // The follow-up connect opens the port, which restarts the board once more; it finds
        // the new firmware behind the bootloader.
        QVERIFY2(out.contains(QStringLiteral(" Hardware an ") + box.port() +
                              QStringLiteral(" verhält sich wie ein Arduino oder PiPico 2040 mit "
                                             "Quintor-Script\nA=")),
                 qPrintable(out + err));
    }
};

QTEST_GUILESS_MAIN(TestUploadOptiboot)
#include "tst_upload_optiboot.moc"
