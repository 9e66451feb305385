// The upload dialogue against a scripted STK500v1 peer on a pseudo-terminal: a successful
// upload checked byte by byte, and the failures that need no time-out to show. Those that do
// wait for real time-outs are in tst_upload_timeouts and tst_upload_faults. The peer answers
// at once and has no reset to wait out, so the upload's sleeps (the reset pulse, the pauses
// before replies, the pacing) are skipped; the real bootloader's timing is tst_upload_optiboot's.
#include "clock.h"
#include "device_state.h"
#include "firmware_image.h"
#include "firmware_upload.h"
#include "hex_lines.h"
#include "interfacebox.h"
#include "peer_fixture.h"
#include "recording_host.h"

#include <QTest>

#include <thread>

using namespace provisioning;

namespace {
// Joins the parts in the order given, so the expected stream can be built frame by frame.
std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The byte stream an upload of `pages` pages sends after `syncs` synchronisation attempts.
std::vector<std::uint8_t> expectedStream(const std::vector<std::uint8_t>& image, int pages,
                                         int syncs) {
    // The stream follows the steps of a successful upload as its log names them: synchronisation
    // attempts, signature, device parameters, programming mode, one written frame per page, one
    // read-back frame per page, then the end of programming mode, each command closing with 0x20.
    std::vector<std::uint8_t> out;
    // One 0x30 0x20 goes out per attempt, so with syncs 2, as in the successful test, the stream
    // opens with 0x30 0x20 0x30 0x20.
    for (int i = 0; i < syncs; ++i)
        out.insert(out.end(), {0x30, 0x20});
    out.insert(out.end(), {0x75, 0x20});
    // The parameter frame is fixed: it depends neither on the image nor on the page count.
    out = concat({out, {0x42, 0x86, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x03, 0xFF, 0xFF,
                        0xFF, 0xFF, 0x00, 0x80, 0x04, 0x00, 0x00, 0x00, 0x80, 0x00, 0x20}});
    out.insert(out.end(), {0x50, 0x20});
    // Builds the 0x55 frame that sets a page's start before the page is written or read back.
    auto address = [](int n) {
        // Addresses count 16-bit words, so a page of 128 bytes spans 64 of them: page 2 starts at
        // word 128, sent as 0x80 0x00, low byte first.
        const int word = n * 64;
        return std::vector<std::uint8_t>{0x55, std::uint8_t(word & 0xFF), std::uint8_t(word >> 8),
                                         0x20};
    };
    for (int n = 0; n < pages; ++n) {
        // The frame announces 0x00 0x80, a length of 128 with the high byte first, then carries
        // the page's bytes and a closing 0x20.
        out = concat({out, address(n), {0x64, 0x00, 0x80, 0x46}});
        // Every page is sent whole: past the image's end the bytes are 0x00, so a 300-byte image
        // fills page 2 with its last 44 bytes and 84 zeros.
        for (std::size_t i = 0; i < 128; ++i) {
            const std::size_t at = std::size_t(n) * 128 + i;
            out.push_back(at < image.size() ? image[at] : 0x00);
        }
        out.push_back(0x20);
    }
    // The read-back frames repeat the same addresses in the same order but carry no data, only the
    // request and the 0x20.
    for (int n = 0; n < pages; ++n)
        out = concat({out, address(n), {0x74, 0x00, 0x80, 0x46, 0x20}});
    out.insert(out.end(), {0x51, 0x20});
    return out;
}
} // namespace

class TestUploadScripted : public QObject {
    Q_OBJECT

private:
    // One fixture serves all test functions; each test starts its own peer through it, and cleanup
    // ends that peer.
    PeerFixture m_peers;

private slots:
    void init() {
        // Runs before each test function, so each upload's sleeps only yield the thread and no
        // test waits out a reset or a pacing pause.
        interfacebox::SetTimeSeam({{}, [](int) { std::this_thread::yield(); }, 0});
    }
    void cleanup() {
        // Ending the peer and resetting the device layer after every test function keeps a peer,
        // an open handle or other device state from reaching the next test.
        m_peers.end();
        interfacebox::ResetDeviceLayerState();
    }

    void successfulUploadByteByByte() {
        std::vector<std::uint8_t> image;
        // The 300-byte image comes as hex lines of 16 data bytes each, and its raw bytes land in
        // image for the byte checks below.
        const auto lines = HexImage(300, 16, &image); // 3 pages, the last with 44 bytes
        Stk500Peer& peer = m_peers.start();
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), lines, host);
        QVERIFY(r.ok());
        QCOMPARE(r.pages, 3);
        QCOMPARE(r.pagesWritten, 3);
        QCOMPARE(r.syncAttempts, 2); // the 0x10 of the first answer arrives on the second
        QCOMPARE(r.baud, 115200);
        // A handle of 0 after the return shows that the upload closed the port on success as well.
        QCOMPARE(interfacebox::SerialHandle(), 0);

        // Page addresses: word addresses 0x0000, 0x0040, 0x0080, low byte first; then the
        // same again for the read-back.
        const std::vector<std::uint16_t> addresses = {0x0000, 0x0040, 0x0080,
                                                      0x0000, 0x0040, 0x0080};
        // The peer records every address it was asked to load, first for the write pass and then
        // for the read-back pass, which makes six for three pages.
        QCOMPARE(peer.loadAddresses(), addresses);
        const auto pages = peer.pageWrites();
        QCOMPARE(pages.size(), std::size_t(3));
        for (std::size_t n = 0; n < 3; ++n) {
            // Each written page holds 128 bytes and is padded with zeros past the image, as in
            // expectedStream.
            QCOMPARE(pages[n].data.size(), std::size_t(128));
            for (std::size_t i = 0; i < 128; ++i) {
                const std::size_t at = std::size_t(n) * 128 + i;
                QCOMPARE(int(pages[n].data[i]), at < image.size() ? int(image[at]) : 0);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(peer.leftProgMode(), 5000); // the last bytes may still travel
        // The whole stream is compared only after the peer has left programming mode, since that
        // frame ends it; the two syncs match syncAttempts above.
        QCOMPARE(peer.received(), expectedStream(image, 3, 2));

        // The log has no line per sync attempt; the attempts show only in the statuses below.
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
        // The counter starts at 19 and drops by one per attempt, so two attempts show 19 and 18.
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
        // The message list stays empty without Ctrl held; ctrlNamesThePort fills it by holding
        // Ctrl.
        QVERIFY(host.messages.empty());
    }

    // Uploads the built-in firmware and checks the peer's flash against an image rebuilt from the
    // same Intel HEX lines.
    void uploadsTheEmbeddedFirmware() {
        const auto& lines = firmware::FirmwareHexLines();
        Stk500Peer& peer = m_peers.start();
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), lines, host);
        QVERIFY(r.ok());
        std::vector<std::uint8_t> image;
        for (const auto& line : lines) {
            // Once the leading colon is dropped, the line is hex: byte 0 is the data count, bytes
            // 1 and 2 the address with the high byte first, byte 3 the record type, and the data
            // follows.
            const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(line.substr(1)));
            // Only data records, of type 0, hold flash contents; every other record is skipped.
            if (bytes[3] != 0) continue;
            const auto address =
                static_cast<std::size_t>((std::uint8_t(bytes[1]) << 8) | std::uint8_t(bytes[2]));
            // The image grows to the highest end seen, so records may come in any order and gaps
            // stay zero.
            image.resize(std::max<std::size_t>(image.size(), address + std::uint8_t(bytes[0])));
            for (std::size_t i = 0; i < std::uint8_t(bytes[0]); ++i)
                image[address + i] = std::uint8_t(bytes[static_cast<qsizetype>(4 + i)]);
        }
        // Pages round up: an image of 300 bytes needs (300 + 127) / 128 = 3 pages.
        QCOMPARE(r.pages, int((image.size() + 127) / 128));
        const auto flash = peer.flash();
        // Only the image's length is compared; flash beyond it is not checked.
        for (std::size_t i = 0; i < image.size(); ++i)
            QCOMPARE(int(flash[i]), int(image[i]));
    }

    void wrongSignature() {
        Stk500Peer::Script script;
        // The peer answers the signature request with another device's bytes.
        script.signature = {0x1E, 0x98, 0x01}; // ATmega2560
        Stk500Peer& peer = m_peers.start(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(64), host);
        QCOMPARE(r.outcome, UploadOutcome::WrongSignature);
        QCOMPARE(r.reason,
                 std::string("Signatur: erwartet 0x1E 0x95 0x0F (ATmega328P), kam 0x1E 0x98."));
        // The failure shows in the status line but is not written to the log, which ends at the
        // synchronisation.
        QCOMPARE(host.lastStatus(), std::string("Falsche Hardware."));
        QVERIFY(!host.logged("Falsche Hardware."));
        QCOMPARE(host.log.back(), std::string("Sychronisiert."));
        QCOMPARE(interfacebox::SerialHandle(), 0);
        // The upload stops before any page is written.
        QVERIFY(peer.pageWrites().empty());
    }

    // A refused parameter frame is logged as failed, yet the upload goes on and succeeds.
    void deviceParametersRefusedGoesOn() {
        Stk500Peer::Script script;
        script.acceptDeviceParameters = false;
        Stk500Peer& peer = m_peers.start(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(64), host);
        QVERIFY(r.ok());
        QVERIFY(host.logged("Initialisierung  gescheitert."));
        QVERIFY(!host.logged("Initialisierung  erfolgt"));
    }

    void progModeRefused() {
        Stk500Peer::Script script;
        // The peer refuses programming mode and answers 0x14 0x11 where 0x14 0x10 is expected, as
        // the reason text shows.
        script.acceptProgMode = false;
        Stk500Peer& peer = m_peers.start(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(64), host);
        QCOMPARE(r.outcome, UploadOutcome::ProgModeRefused);
        QCOMPARE(r.reason, std::string("Programmier-Modus: erwartet 0x14 0x10, kam 0x14 0x11."));
        QCOMPARE(host.lastStatus(), std::string("Programmier-Modus-Fehler."));
        // As with a wrong signature, this failure stays in the status line and does not enter the
        // log.
        QVERIFY(!host.logged("Programmier-Modus-Fehler."));
        QVERIFY(!host.logged("Programmier-Modus eingeschaltet."));
        QCOMPARE(interfacebox::SerialHandle(), 0);
        QVERIFY(peer.pageWrites().empty());
    }

    void readBackMismatch() {
        Stk500Peer::Script script;
        // Byte 0x85 is byte 133, which lies in page 1 (bytes 128 to 255), and the reason names
        // that address and page.
        script.corruptFlashByte = 0x85; // page 1
        Stk500Peer& peer = m_peers.start(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(300), host);
        QCOMPARE(r.outcome, UploadOutcome::VerifyFailed);
        const std::string text = "Prüfung fehlgeschlagen: Flash weicht ab Adresse 0x0085 (Seite 1) "
                                 "vom Abbild ab. Firmware erneut hochladen!";
        // A failed read-back goes both to the status line and to the log, unlike the failures
        // before the transfer.
        QCOMPARE(host.lastStatus(), text);
        QCOMPARE(host.log.back(), text);
        QCOMPARE(r.reason,
                 std::string("Seite 1 zurücklesen: an Adresse 0x0085 kam 0x59 statt 0xA6."));
        QVERIFY(!host.logged("Übertragung beendet. Arduino als Interface bereit."));
        // Even after a failed check the peer is taken out of programming mode.
        QTRY_VERIFY_WITH_TIMEOUT(peer.leftProgMode(), 5000);
        QCOMPARE(interfacebox::SerialHandle(), 0);
    }

    void damagedImageIsNotSent() {
        Stk500Peer& peer = m_peers.start();
        auto lines = HexImage(100);
        lines[1][10] = lines[1][10] == '0' ? '1' : '0'; // a data digit: the checksum no longer fits
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), lines, host);
        QCOMPARE(r.outcome, UploadOutcome::ImageDamaged);
        const std::string text = "Firmware-Abbild beschädigt (Zeile 2: Prüfsumme falsch). Abbruch.";
        QCOMPARE(host.lastStatus(), text);
        // The log holds nothing but the error, so no step of the upload was logged before the
        // image was rejected.
        QCOMPARE(host.log, std::vector<std::string>{text});
        QCOMPARE(r.reason, text);
        // Nothing went out: a byte sent now is the first the board sees (0x00 is no command).
        QVERIFY(peer.sendAsProgram(0x00));
        // The byte travels, so the check waits; a received stream of exactly that one byte shows
        // that the upload sent nothing.
        QTRY_COMPARE(peer.received(), std::vector<std::uint8_t>{0x00});
        QCOMPARE(interfacebox::SerialHandle(), 0);
    }

    void portDoesNotOpen() {
        RecordingHost host;
        // No peer is started; the name has no device behind it.
        const UploadResult r = UploadFirmware("ttyNOSUCHPORT", HexImage(64), host);
        QCOMPARE(r.outcome, UploadOutcome::PortError);
        QCOMPARE(host.statuses,
                 (std::vector<std::string>{"Schnittstelle ttyNOSUCHPORT wird geöffnet...",
                                           "Schnittstellen-Fehler!"}));
        QVERIFY(host.log.empty());
        // The bare name is reported with /dev/ in front, the path the upload tried to open.
        QCOMPARE(r.reason,
                 std::string("Schnittstelle /dev/ttyNOSUCHPORT lässt sich nicht öffnen."));
        // The handle is 0 or below, so no port is left open.
        QVERIFY(interfacebox::SerialHandle() <= 0);
    }

    void noPortSelected() {
        RecordingHost host;
        // An empty name still goes through the open step, which shows as two spaces in the status
        // line.
        const UploadResult r = UploadFirmware("", HexImage(64), host);
        QCOMPARE(r.outcome, UploadOutcome::PortError);
        QCOMPARE(host.statuses.front(), std::string("Schnittstelle  wird geöffnet..."));
        QCOMPARE(host.lastStatus(), std::string("Schnittstellen-Fehler!"));
    }

    void ctrlNamesThePort() {
        Stk500Peer& peer = m_peers.start();
        RecordingHost host;
        // With Ctrl held, the upload passes the port's name to the host as one message.
        host.ctrl = true;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(64), host);
        QVERIFY(r.ok());
        QCOMPARE(host.messages, std::vector<std::string>{peer.portName()});
    }

    // One connect follows a verified upload, none a failed one, nor one made with Ctrl held.
    void connectsOnceAfterAVerifiedUpload_data() {
        // portExists chooses between a started peer and a missing port, and connects is the number
        // of calls the callback must see.
        QTest::addColumn<bool>("portExists");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("connects");
        QTest::newRow("verified") << true << false << 1;
        QTest::newRow("verified, Ctrl held") << true << true << 0;
        QTest::newRow("port missing") << false << false << 0;
    }

    void connectsOnceAfterAVerifiedUpload() {
        QFETCH(bool, portExists);
        QFETCH(bool, ctrl);
        QFETCH(int, connects);
        // A peer is started only for the rows that need a port.
        const std::string port = portExists ? m_peers.start().portName() : "ttyNOSUCHPORT";
        RecordingHost host;
        host.ctrl = ctrl;
        int connected = 0;
        int handleAtConnect = 0;
        // The callback notes the handle at the moment of the connect, so the check below sees
        // whether the upload still held the port then.
        const UploadResult r = UploadFirmwareAndConnect(port, host, [&] {
            handleAtConnect = interfacebox::SerialHandle();
            ++connected;
        });
        QCOMPARE(r.ok(), portExists);
        QCOMPARE(connected, connects);
        // The upload has closed its port before the connect opens it again.
        QVERIFY(handleAtConnect <= 0);
    }

    // Returns 0 after a successful upload and 1 when the port does not open.
    void commandLineEntry() {
        Stk500Peer& peer = m_peers.start();
        QCOMPARE(UploadFirmwareFromCommandLine(peer.portName()), 0);
        // Waits until the first upload has taken the peer out of programming mode before the
        // second call.
        QTRY_VERIFY_WITH_TIMEOUT(peer.leftProgMode(), 5000);
        QCOMPARE(UploadFirmwareFromCommandLine("ttyNOSUCHPORT"), 1);
    }
};

QTEST_GUILESS_MAIN(TestUploadScripted)
#include "tst_upload_scripted.moc"
