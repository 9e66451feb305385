// The upload against a scripted bootloader that listens at 57600 baud only, as the older
// ATmegaBOOT of Nano clones and older Unos does: the fallback from 115200 byte by byte, and
// what goes wrong at the older speed. Each case first waits out the Uno's two attempts.
#include "firmware_upload.h"
#include "hex_lines.h"
#include "interfacebox.h"
#include "peer_fixture.h"
#include "recording_host.h"

#include <QTest>

using namespace provisioning;

Q_DECLARE_METATYPE(Stk500Peer::Script)

namespace {
// A default script with only its speed changed: the peer answers at 57600, so the requests at
// 115200 go unanswered.
Stk500Peer::Script olderBootloader() {
    Stk500Peer::Script script;
    script.baud = 57600;
    return script;
}

// Compared as a whole with r.advice and with the last log line whenever no speed synchronised.
const std::string kAdvice =
    "Kein Bootloader antwortete, weder mit 115200 Baud (Arduino Uno) noch mit 57600 Baud "
    "(älterer Bootloader, z. B. Arduino Nano). Bitte prüfen: ein Arduino Uno oder Nano mit "
    "ATmega328P, ein USB-Kabel mit Datenleitungen (kein reines Ladekabel), die gewählte "
    "Schnittstelle.";
} // namespace

class TestUploadOlderBootloader : public QObject {
    Q_OBJECT

private:
    PeerFixture m_peers;

private slots:
    void cleanup() { m_peers.end(); }

    void fallsBackTo57600() {
        std::vector<std::uint8_t> image;
        // The 300-byte image spans 3 pages of 128 bytes (128, 128 and 44), hence pagesWritten 3
        // and "3 Seiten" in the log.
        const auto lines = HexImage(300, 16, &image);
        Stk500Peer& peer = m_peers.start(olderBootloader());
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), lines, host);
        QVERIFY2(r.ok(), r.reason.c_str());
        QCOMPARE(r.baud, 57600);
        QCOMPARE(r.syncAttempts, 4); // two unanswered at 115200, the 0x10 on the second at 57600
        QCOMPARE(r.pagesWritten, 3);
        const auto flash = peer.flash();
        // Only the first image.size() bytes are compared; flash beyond the image is not checked.
        for (std::size_t i = 0; i < image.size(); ++i)
            QCOMPARE(int(flash[i]), int(image[i]));
        // Two requests at 115200 (which reached the board garbled), two at 57600, then the
        // Uno's dialogue, byte for byte.
        const std::vector<std::uint8_t> received = peer.received();
        // 0x30 0x20 is STK500's get-sync with its end-of-packet byte; 0x75 0x20, the signature
        // read, follows directly after the fourth sync.
        QCOMPARE(std::vector<std::uint8_t>(received.begin(), received.begin() + 10),
                 (std::vector<std::uint8_t>{0x30, 0x20, 0x30, 0x20, 0x30, 0x20, 0x30, 0x20, 0x75,
                                            0x20}));

        // "Arduino Reset" appears twice, once for each opening of the port, and the double space
        // in "Initialisierung  erfolgt" must match exactly.
        const std::vector<std::string> log = {
            "Schnittstelle geöffnet.",
            "Arduino Reset",
            "Reset OK, Synchronisation...",
            "Keine Antwort mit 115200 Baud. Versuche 57600 Baud (älterer Bootloader, z. B. "
            "Arduino Nano)...",
            "Arduino Reset",
            "Reset OK, Synchronisation...",
            "Sychronisiert.",
            "Älterer Bootloader (ATmegaBOOT) antwortet mit 57600 Baud, wie auf Arduino Nano und "
            "älteren Uno.",
            "ATmega328P erkannt (Arduino Nano oder älterer Uno)",
            "Initialisierung  erfolgt",
            "Programmier-Modus eingeschaltet.",
            "Übertragung...",
            "Prüfung...",
            "Prüfung erfolgt: 3 Seiten zurückgelesen, gleich dem Abbild.",
            "Übertragung beendet. Arduino als Interface bereit."};
        QCOMPARE(host.log, log);
        // The countdown goes down by one per synchronisation attempt, four attempts here, starting
        // at 19 out of the 20 that are allowed in all.
        const std::vector<std::string> statuses = {
            "Schnittstelle " + peer.portName() + " wird geöffnet...",
            "Versuche Synchronisation...(19)",
            "Versuche Synchronisation...(18)",
            "Versuche Synchronisation...(17)",
            "Versuche Synchronisation...(16)",
            "ATmega328P erkannt (Arduino Nano oder älterer Uno)",
            "Übertragung...",
            "Prüfung...",
            "Übertragung beendet. Arduino als Interface bereit."};
        QCOMPARE(host.statuses, statuses);
        // Advice is given only when no bootloader answers; after a success it stays empty.
        QVERIFY(r.advice.empty());
        QCOMPARE(interfacebox::SerialHandle(), 0);
    }

    // Bad input at the older speed: a clear German text, nothing claimed that was not
    // verified, no hang.
    void faults_data() {
        QTest::addColumn<Stk500Peer::Script>("script");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason"); // {port} stands for the port's name
        QTest::addColumn<bool>("advice");
        Stk500Peer::Script s = olderBootloader();
        // The reason is checked with startsWith, so "zuletzt kam 0xE" also matches any longer
        // value that begins with it.
        s.garbage = true;
        QTest::newRow("garbage at 57600")
            << s << int(UploadOutcome::NoSync)
            << "Synchronisation: nach 20 Versuchen (2 mit 115200 Baud, 18 mit 57600 Baud) kein "
               "0x10, zuletzt kam 0xE"
            << true;
        s = olderBootloader();
        s.silentAfterPages = 2;
        QTest::newRow("silent from page 2")
            << s << int(UploadOutcome::TransferFailed)
            << "Seite 2 schreiben, Adresse laden: erwartet 0x14 0x10, kam keine Antwort." << false;
        s = olderBootloader();
        s.vanishAfterPages = 1;
        QTest::newRow("unplugged mid-upload")
            << s << int(UploadOutcome::TransferFailed)
            << "Seite 1 schreiben, Adresse laden: erwartet 0x14 0x10, kam keine Antwort. Die "
               "Schnittstelle /dev/{port} ist nicht mehr da (Board abgezogen?)."
            << false;
        s = olderBootloader();
        // The port disappears when it is reopened at the lower speed; the attempts still add up to
        // 2 + 18 = 20.
        s.vanishOnSpeedChange = true;
        QTest::newRow("unplugged at the speed change")
            << s << int(UploadOutcome::NoSync)
            << "Synchronisation: nach 20 Versuchen (2 mit 115200 Baud, 18 mit 57600 Baud) kein "
               "0x10, zuletzt kam keine Antwort. Die Schnittstelle /dev/{port} ist nicht mehr da "
               "(Board abgezogen?)."
            << true;
        s = olderBootloader();
        // 0x105 = 261 lies in page 2 (256 to 383); only the reason's prefix is given, because the
        // flipped byte's value depends on HexImage's contents.
        s.flipReadBackByte = 0x105;
        QTest::newRow("read-back differs")
            << s << int(UploadOutcome::VerifyFailed)
            << "Seite 2 zurücklesen: an Adresse 0x0105 kam " << false;
    }

    void faults() {
        QFETCH(Stk500Peer::Script, script);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        QFETCH(bool, advice);
        Stk500Peer& peer = m_peers.start(script);
        RecordingHost host;
        // 400 bytes fill 4 pages, enough for the faults after page 1 and page 2 and for the
        // read-back flip in page 2.
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(400), host);
        QCOMPARE(int(r.outcome), outcome);
        // QString::replace changes reason in place and returns it; rows without {port} pass
        // through unchanged.
        const QString expected = reason.replace("{port}", QString::fromStdString(peer.portName()));
        QVERIFY2(QString::fromStdString(r.reason).startsWith(expected), r.reason.c_str());
        for (const auto& text : host.statuses)
            QVERIFY2(text.find("Übertragung beendet") == std::string::npos, text.c_str());
        QCOMPARE(interfacebox::SerialHandle(), 0);
        if (!advice) {
            QVERIFY(r.advice.empty());
            return;
        }
        // The specified failure text, then one line naming both speeds and what to check.
        QCOMPARE(r.advice, kAdvice);
        QCOMPARE(host.lastStatus(), std::string("Synchronisation gescheitert. Abbruch."));
        // Checked first, so that indexing log.size() - 2 below stays in range.
        QCOMPARE(host.log.size() >= 2, true);
        QCOMPARE(host.log[host.log.size() - 2],
                 std::string("Synchronisation gescheitert. Abbruch."));
        QCOMPARE(host.log.back(), kAdvice);
        // Without synchronisation no page may have been written.
        QVERIFY(peer.pageWrites().empty());
    }

    void boardResetsDuringTheSpeedChange() {
        // The board restarts once more as the port is opened anew and misses the first
        // requests at 57600; the countdown goes on until it listens.
        Stk500Peer::Script script = olderBootloader();
        // The peer ignores requests for the time this value sets after the speed change, so the
        // first attempts at 57600 are lost.
        script.deafAfterSpeedChange = 700;
        Stk500Peer& peer = m_peers.start(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(200), host);
        QVERIFY2(r.ok(), r.reason.c_str());
        QCOMPARE(r.baud, 57600);
        // More than the 4 attempts of the undisturbed fallback, since the attempts lost while the
        // board was deaf also count.
        QVERIFY2(r.syncAttempts > 4, qPrintable(QString::number(r.syncAttempts)));
        QVERIFY(host.logged("Prüfung erfolgt: 2 Seiten zurückgelesen, gleich dem Abbild."));
    }
};

QTEST_GUILESS_MAIN(TestUploadOlderBootloader)
#include "tst_upload_older_bootloader.moc"
