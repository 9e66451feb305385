// The upload dialogue against a scripted STK500v1 peer on a pseudo-terminal: every failure
// the upload can meet, and a successful upload checked byte by byte.
#include "firmware_image.h"
#include "firmware_upload.h"
#include "hex_image.h"
#include "hex_lines.h"
#include "interfacebox.h"
#include "recording_host.h"
#include "stk500_peer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using namespace provisioning;

Q_DECLARE_METATYPE(Stk500Peer::Script)

namespace {
std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The byte stream an upload of `pages` pages sends after `syncs` synchronisation attempts.
std::vector<std::uint8_t> expectedStream(const std::vector<std::uint8_t>& image, int pages,
                                         int syncs) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < syncs; ++i)
        out.insert(out.end(), {0x30, 0x20});
    out.insert(out.end(), {0x75, 0x20});
    out = concat({out, {0x42, 0x86, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x03, 0xFF, 0xFF,
                        0xFF, 0xFF, 0x00, 0x80, 0x04, 0x00, 0x00, 0x00, 0x80, 0x00, 0x20}});
    out.insert(out.end(), {0x50, 0x20});
    auto address = [](int n) {
        const int word = n * 64;
        return std::vector<std::uint8_t>{0x55, std::uint8_t(word & 0xFF), std::uint8_t(word >> 8),
                                         0x20};
    };
    for (int n = 0; n < pages; ++n) {
        out = concat({out, address(n), {0x64, 0x00, 0x80, 0x46}});
        for (int i = 0; i < 128; ++i) {
            const std::size_t at = std::size_t(n) * 128 + i;
            out.push_back(at < image.size() ? image[at] : 0x00);
        }
        out.push_back(0x20);
    }
    for (int n = 0; n < pages; ++n)
        out = concat({out, address(n), {0x74, 0x00, 0x80, 0x46, 0x20}});
    out.insert(out.end(), {0x51, 0x20});
    return out;
}
} // namespace

class TestUploadScripted : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Stk500Peer> m_peer;

    Stk500Peer& startPeer(Stk500Peer::Script script = {}) {
        m_peer = std::make_unique<Stk500Peer>(script);
        if (!m_peer->start()) qFatal("openpty failed");
        return *m_peer;
    }

private slots:
    void cleanup() {
        interfacebox::CloseSerialPort();
        m_peer.reset();
    }

    void successfulUploadByteByByte() {
        std::vector<std::uint8_t> image;
        const auto lines = HexImage(300, 16, &image); // 3 pages, the last with 44 bytes
        Stk500Peer& peer = startPeer();
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), lines, host);
        QVERIFY(r.ok());
        QCOMPARE(r.pages, 3);
        QCOMPARE(r.pagesWritten, 3);
        QCOMPARE(r.syncAttempts, 2); // the 0x10 of the first answer arrives on the second
        QCOMPARE(interfacebox::SerialHandle(), 0);

        // Page addresses: word addresses 0x0000, 0x0040, 0x0080, low byte first; then the
        // same again for the read-back.
        const std::vector<std::uint16_t> addresses = {0x0000, 0x0040, 0x0080,
                                                      0x0000, 0x0040, 0x0080};
        QCOMPARE(peer.loadAddresses(), addresses);
        const auto pages = peer.pageWrites();
        QCOMPARE(pages.size(), std::size_t(3));
        for (int n = 0; n < 3; ++n) {
            QCOMPARE(pages[n].data.size(), std::size_t(128));
            for (int i = 0; i < 128; ++i) {
                const std::size_t at = std::size_t(n) * 128 + i;
                QCOMPARE(int(pages[n].data[i]), at < image.size() ? int(image[at]) : 0);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(peer.leftProgMode(), 5000); // the last bytes may still travel
        QCOMPARE(peer.received(), expectedStream(image, 3, 2));

        const std::vector<std::string> log = {
            "Schnittstelle geöffnet.",
            "Arduino Reset",
            "Reset OK, Synchronisation...",
            "Sychronisiert.",
            "Arduino Uno R3 erkannt",
            "Initialisierung  erfolgt",
            "Programmier-Modus eingeschaltet.",
            "Übertragung...",
            "Prüfung...",
            "Prüfung erfolgt: 3 Seiten zurückgelesen, gleich dem Abbild.",
            "Übertragung beendet. Arduino als Interface bereit."};
        QCOMPARE(host.log, log);
        const std::vector<std::string> statuses = {
            "Schnittstelle " + peer.portName() + " wird geöffnet...",
            "Versuche Synchronisation...(19)",
            "Versuche Synchronisation...(18)",
            "Arduino Uno R3 erkannt",
            "Übertragung...",
            "Prüfung...",
            "Übertragung beendet. Arduino als Interface bereit."};
        QCOMPARE(host.statuses, statuses);
        QCOMPARE(host.clears, 1);
        QVERIFY(host.yields >= 8);
        QVERIFY(host.messages.empty());
    }

    void uploadsTheEmbeddedFirmware() {
        const auto& lines = firmware::FirmwareHexLines();
        Stk500Peer& peer = startPeer();
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), lines, host);
        QVERIFY(r.ok());
        std::vector<std::uint8_t> image;
        for (const auto& line : lines) {
            const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(line.substr(1)));
            if (bytes[3] != 0) continue;
            const int address = (std::uint8_t(bytes[1]) << 8) | std::uint8_t(bytes[2]);
            image.resize(std::max<std::size_t>(image.size(), address + std::uint8_t(bytes[0])));
            for (int i = 0; i < std::uint8_t(bytes[0]); ++i)
                image[address + i] = std::uint8_t(bytes[4 + i]);
        }
        QCOMPARE(r.pages, int((image.size() + 127) / 128));
        const auto flash = peer.flash();
        for (std::size_t i = 0; i < image.size(); ++i)
            QCOMPARE(int(flash[i]), int(image[i]));
    }

    void noSync() {
        Stk500Peer::Script script;
        script.answerSync = false;
        Stk500Peer& peer = startPeer(script);
        RecordingHost host;
        QElapsedTimer timer;
        timer.start();
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(64), host);
        QCOMPARE(r.outcome, UploadOutcome::NoSync);
        QCOMPARE(r.syncAttempts, 20);
        QCOMPARE(peer.syncRequests(), 20);
        QVERIFY(timer.elapsed() >= 20 * 505); // twenty waits plus the two final reads
        std::vector<std::string> counts;
        for (const auto& s : host.statuses)
            if (s.rfind("Versuche Synchronisation...(", 0) == 0) counts.push_back(s);
        QCOMPARE(counts.size(), std::size_t(20));
        QCOMPARE(counts.front(), std::string("Versuche Synchronisation...(19)"));
        QCOMPARE(counts.back(), std::string("Versuche Synchronisation...(0)"));
        QCOMPARE(host.lastStatus(), std::string("Synchronisation gescheitert. Abbruch."));
        QCOMPARE(r.reason,
                 std::string("Synchronisation: nach 20 Versuchen kein 0x10, zuletzt kam keine "
                             "Antwort."));
        QCOMPARE(host.log.back(), std::string("Synchronisation gescheitert. Abbruch."));
        QVERIFY(!host.logged("Sychronisiert."));
        QCOMPARE(interfacebox::SerialHandle(), 0);
    }

    void wrongSignature() {
        Stk500Peer::Script script;
        script.signature = {0x1E, 0x98, 0x01}; // ATmega2560
        Stk500Peer& peer = startPeer(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(64), host);
        QCOMPARE(r.outcome, UploadOutcome::WrongSignature);
        QCOMPARE(r.reason,
                 std::string("Signatur: erwartet 0x1E 0x95 0x0F (ATmega328P), kam 0x1E 0x98."));
        QCOMPARE(host.lastStatus(), std::string("Falsche Hardware."));
        QVERIFY(!host.logged("Falsche Hardware."));
        QCOMPARE(host.log.back(), std::string("Sychronisiert."));
        QCOMPARE(interfacebox::SerialHandle(), 0);
        QVERIFY(peer.pageWrites().empty());
    }

    void deviceParametersRefusedGoesOn() {
        Stk500Peer::Script script;
        script.acceptDeviceParameters = false;
        Stk500Peer& peer = startPeer(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(64), host);
        QVERIFY(r.ok());
        QVERIFY(host.logged("Initialisierung  gescheitert."));
        QVERIFY(!host.logged("Initialisierung  erfolgt"));
    }

    void progModeRefused() {
        Stk500Peer::Script script;
        script.acceptProgMode = false;
        Stk500Peer& peer = startPeer(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(64), host);
        QCOMPARE(r.outcome, UploadOutcome::ProgModeRefused);
        QCOMPARE(r.reason, std::string("Programmier-Modus: erwartet 0x14 0x10, kam 0x14 0x11."));
        QCOMPARE(host.lastStatus(), std::string("Programmier-Modus-Fehler."));
        QVERIFY(!host.logged("Programmier-Modus-Fehler."));
        QVERIFY(!host.logged("Programmier-Modus eingeschaltet."));
        QCOMPARE(interfacebox::SerialHandle(), 0);
        QVERIFY(peer.pageWrites().empty());
    }

    void pageReplyMissing_data() {
        QTest::addColumn<int>("dropLoadAddress");
        QTest::addColumn<int>("dropProgPage");
        QTest::addColumn<int>("pagesWritten");
        QTest::addColumn<QString>("reason");
        QTest::newRow("load address of page 0")
            << 0 << -1 << 0
            << "Seite 0 schreiben, Adresse laden: erwartet 0x14 0x10, kam keine Antwort.";
        QTest::newRow("load address of page 2")
            << 2 << -1 << 2
            << "Seite 2 schreiben, Adresse laden: erwartet 0x14 0x10, kam keine Antwort.";
        QTest::newRow("program page 1")
            << -1 << 1 << 1 << "Seite 1 schreiben: erwartet 0x14 0x10, kam keine Antwort.";
    }

    void pageReplyMissing() {
        QFETCH(int, dropLoadAddress);
        QFETCH(int, dropProgPage);
        QFETCH(int, pagesWritten);
        QFETCH(QString, reason);
        Stk500Peer::Script script;
        script.dropLoadAddressReply = dropLoadAddress;
        script.dropProgPageReply = dropProgPage;
        Stk500Peer& peer = startPeer(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(400), host);
        QCOMPARE(r.outcome, UploadOutcome::TransferFailed);
        QCOMPARE(r.pagesWritten, pagesWritten);
        QCOMPARE(r.reason, reason.toStdString());
        QCOMPARE(host.lastStatus(), std::string("Übertragung...")); // stays, no message
        QCOMPARE(host.log.back(), std::string("Übertragung..."));
        QCOMPARE(interfacebox::SerialHandle(), 0);
        QVERIFY(!peer.leftProgMode());
    }

    void readBackMismatch() {
        Stk500Peer::Script script;
        script.corruptFlashByte = 0x85; // page 1
        Stk500Peer& peer = startPeer(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(300), host);
        QCOMPARE(r.outcome, UploadOutcome::VerifyFailed);
        const std::string text = "Prüfung fehlgeschlagen: Flash weicht ab Adresse 0x0085 (Seite 1) "
                                 "vom Abbild ab. Firmware erneut hochladen!";
        QCOMPARE(host.lastStatus(), text);
        QCOMPARE(host.log.back(), text);
        QCOMPARE(r.reason,
                 std::string("Seite 1 zurücklesen: an Adresse 0x0085 kam 0x59 statt 0xA6."));
        QVERIFY(!host.logged("Übertragung beendet. Arduino als Interface bereit."));
        QTRY_VERIFY_WITH_TIMEOUT(peer.leftProgMode(), 5000);
        QCOMPARE(interfacebox::SerialHandle(), 0);
    }

    void damagedImageIsNotSent() {
        Stk500Peer& peer = startPeer();
        auto lines = HexImage(100);
        lines[1][10] = lines[1][10] == '0' ? '1' : '0'; // a data digit: the checksum no longer fits
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), lines, host);
        QCOMPARE(r.outcome, UploadOutcome::ImageDamaged);
        const std::string text = "Firmware-Abbild beschädigt (Zeile 2: Prüfsumme falsch). Abbruch.";
        QCOMPARE(host.lastStatus(), text);
        QCOMPARE(host.log, std::vector<std::string>{text});
        QCOMPARE(r.reason, text);
        // Nothing went out: a byte sent now is the first the board sees (0x00 is no command).
        const int slave = ::open(("/dev/" + peer.portName()).c_str(), O_WRONLY | O_NOCTTY);
        QVERIFY(slave > 0);
        const std::uint8_t marker = 0x00;
        QCOMPARE(::write(slave, &marker, 1), ssize_t(1));
        QTRY_COMPARE(peer.received(), std::vector<std::uint8_t>{marker});
        ::close(slave);
        QCOMPARE(interfacebox::SerialHandle(), 0);
    }

    void portDoesNotOpen() {
        RecordingHost host;
        const UploadResult r = UploadFirmware("ttyNOSUCHPORT", HexImage(64), host);
        QCOMPARE(r.outcome, UploadOutcome::PortError);
        QCOMPARE(host.statuses,
                 (std::vector<std::string>{"Schnittstelle ttyNOSUCHPORT wird geöffnet...",
                                           "Schnittstellen-Fehler!"}));
        QVERIFY(host.log.empty());
        QCOMPARE(r.reason,
                 std::string("Schnittstelle /dev/ttyNOSUCHPORT lässt sich nicht öffnen."));
        QVERIFY(interfacebox::SerialHandle() <= 0);
    }

    void noPortSelected() {
        RecordingHost host;
        const UploadResult r = UploadFirmware("", HexImage(64), host);
        QCOMPARE(r.outcome, UploadOutcome::PortError);
        QCOMPARE(host.statuses.front(), std::string("Schnittstelle  wird geöffnet..."));
        QCOMPARE(host.lastStatus(), std::string("Schnittstellen-Fehler!"));
    }

    void ctrlNamesThePort() {
        Stk500Peer& peer = startPeer();
        RecordingHost host;
        host.ctrl = true;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(64), host);
        QVERIFY(r.ok());
        QCOMPARE(host.messages, std::vector<std::string>{peer.portName()});
    }

    // Faults in the middle of the transfer, each as the window sees it and as the command line
    // reports it: never a success, a reason naming the step and what came instead.
    void faultTable_data() {
        QTest::addColumn<Stk500Peer::Script>("script");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("pagesWritten"); // -1: every page
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("lastStatus");
        const QString transfer = QStringLiteral("Übertragung...");
        Stk500Peer::Script s;
        s.refuseProgPage = 2;
        QTest::newRow("page refused")
            << s << int(UploadOutcome::TransferFailed) << 2
            << "Seite 2 schreiben: erwartet 0x14 0x10, kam 0x14 0x11." << transfer;
        s = {};
        s.silentAfterPages = 3;
        QTest::newRow("silence after page 3")
            << s << int(UploadOutcome::TransferFailed) << 3
            << "Seite 3 schreiben, Adresse laden: erwartet 0x14 0x10, kam keine Antwort."
            << transfer;
        s = {};
        s.flipReadBackByte = 0x85;
        QTest::newRow("byte flipped in the read-back")
            << s << int(UploadOutcome::VerifyFailed) << -1
            << "Seite 1 zurücklesen: an Adresse 0x0085 kam {got} statt {want}."
            << "Prüfung fehlgeschlagen: Flash weicht ab Adresse 0x0085 (Seite 1) vom Abbild ab. "
               "Firmware erneut hochladen!";
        s = {};
        s.readBackLength = 57;
        QTest::newRow("short read-back")
            << s << int(UploadOutcome::VerifyFailed) << -1
            << "Seite 0 zurücklesen: erwartet 0x14, 128 Bytes und 0x10, kam 0x14 und 57 Bytes, "
               "dann keine Antwort."
            << "Prüfung fehlgeschlagen: keine Antwort beim Zurücklesen von Seite 0. Firmware "
               "erneut hochladen!";
        s = {};
        s.vanishAfterPages = 5;
        QTest::newRow("board unplugged mid-transfer")
            << s << int(UploadOutcome::TransferFailed) << 5
            << "Seite 5 schreiben, Adresse laden: erwartet 0x14 0x10, kam keine Antwort. Die "
               "Schnittstelle /dev/{port} ist nicht mehr da (Board abgezogen?)."
            << transfer;
        s = {};
        s.signature = {0x1E, 0x98, 0x01};
        QTest::newRow("wrong signature")
            << s << int(UploadOutcome::WrongSignature) << 0
            << "Signatur: erwartet 0x1E 0x95 0x0F (ATmega328P), kam 0x1E 0x98."
            << "Falsche Hardware.";
        s = {};
        s.acceptProgMode = false;
        QTest::newRow("programming mode refused")
            << s << int(UploadOutcome::ProgModeRefused) << 0
            << "Programmier-Modus: erwartet 0x14 0x10, kam 0x14 0x11."
            << "Programmier-Modus-Fehler.";
    }
    void faultTable() {
        QFETCH(Stk500Peer::Script, script);
        QFETCH(int, outcome);
        QFETCH(int, pagesWritten);
        QFETCH(QString, reason);
        QFETCH(QString, lastStatus);
        const auto& lines = firmware::FirmwareHexLines();
        const auto image = BuildFlashImage(lines, 32768).image.value();
        const int flipped = std::max(script.flipReadBackByte, 0);
        char got[8], want[8];
        std::snprintf(got, sizeof got, "0x%02X", std::uint8_t(~image.bytes[flipped]));
        std::snprintf(want, sizeof want, "0x%02X", image.bytes[flipped]);
        auto expectedReason = [&](const std::string& port) {
            QString text = reason;
            return text.replace("{port}", QString::fromStdString(port))
                .replace("{got}", got)
                .replace("{want}", want)
                .toStdString();
        };
        const QString done = QStringLiteral("Übertragung beendet");

        // The window's dialogue.
        Stk500Peer& peer = startPeer(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), lines, host);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.pagesWritten, pagesWritten < 0 ? r.pages : pagesWritten);
        QCOMPARE(r.reason, expectedReason(peer.portName()));
        QCOMPARE(host.lastStatus(), lastStatus.toStdString());
        for (const auto& text : host.statuses)
            QVERIFY2(!QString::fromStdString(text).contains(done), text.c_str());
        QCOMPARE(interfacebox::SerialHandle(), 0);

        // The command line, against a fresh board with the same fault.
        Stk500Peer& board = startPeer(script);
        QTemporaryDir workDir; // no settings file here
        QProcess p;
        p.setWorkingDirectory(workDir.path());
        p.start(QStringLiteral(TESSARO_PROGRAM),
                {QStringLiteral("--upload-firmware"), QString::fromStdString(board.portName())});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QStringList err =
            QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!out.contains(done));
        QVERIFY(!err.join('\n').contains(done));
        QCOMPARE(err.last(), "Hochladen abgebrochen: " +
                                 QString::fromStdString(expectedReason(board.portName())));
    }

    void commandLineEntry() {
        Stk500Peer& peer = startPeer();
        QCOMPARE(UploadFirmwareFromCommandLine(peer.portName()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(peer.leftProgMode(), 5000);
        QCOMPARE(UploadFirmwareFromCommandLine("ttyNOSUCHPORT"), 1);
    }
};

QTEST_GUILESS_MAIN(TestUploadScripted)
#include "tst_upload_scripted.moc"
