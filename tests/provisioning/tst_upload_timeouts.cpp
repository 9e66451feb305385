// The upload against a scripted STK500v1 peer that stays silent: each missing reply costs
// the real time-out of the serial line, twenty of them when the board never synchronises
// (two at the Uno's 115200 baud, the rest at the older bootloader's 57600).
#include "firmware_upload.h"
#include "hex_lines.h"
#include "interfacebox.h"
#include "peer_fixture.h"
#include "recording_host.h"

#include <QElapsedTimer>
#include <QTest>

using namespace provisioning;

// No time seam is set here, so the upload's pauses and time-outs run in real time.
class TestUploadTimeouts : public QObject {
    Q_OBJECT

private:
    PeerFixture m_peers;

private slots:
    // Only the peer is ended here; the device layer is not reset.
    void cleanup() { m_peers.end(); }

    void noSync() {
        Stk500Peer::Script script;
        // The peer stays silent on synchronisation, so each of the twenty attempts ends in a
        // time-out.
        script.answerSync = false;
        Stk500Peer& peer = m_peers.start(script);
        RecordingHost host;
        QElapsedTimer timer;
        timer.start();
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(64), host);
        QCOMPARE(r.outcome, UploadOutcome::NoSync);
        QCOMPARE(r.syncAttempts, 20);
        QCOMPARE(peer.syncRequests(), 20);
        // Twenty attempts at 505 ms each give a lower bound of 10.1 s.
        QVERIFY(timer.elapsed() >= 20 * 505); // twenty waits
        std::vector<std::string> counts;
        // Keeps only the counting statuses: twenty of them, from 19 down to 0.
        for (const auto& s : host.statuses)
            if (s.rfind("Versuche Synchronisation...(", 0) == 0) counts.push_back(s);
        QCOMPARE(counts.size(), std::size_t(20));
        QCOMPARE(counts.front(), std::string("Versuche Synchronisation...(19)"));
        QCOMPARE(counts.back(), std::string("Versuche Synchronisation...(0)"));
        QCOMPARE(host.lastStatus(), std::string("Synchronisation gescheitert. Abbruch."));
        // The reason splits the attempts by speed, 2 at 115200 baud and 18 at 57600, matching the
        // logged switch of speed.
        QCOMPARE(r.reason,
                 std::string("Synchronisation: nach 20 Versuchen (2 mit 115200 Baud, 18 mit "
                             "57600 Baud) kein 0x10, zuletzt kam keine Antwort."));
        QVERIFY(host.logged("Keine Antwort mit 115200 Baud. Versuche 57600 Baud (älterer "
                            "Bootloader, z. B. Arduino Nano)..."));
        // The specified text, then the line that names both speeds and what to check.
        QCOMPARE(host.log[host.log.size() - 2],
                 std::string("Synchronisation gescheitert. Abbruch."));
        // The last log line is the advice, and it names both speeds.
        QCOMPARE(host.log.back(), r.advice);
        QVERIFY(r.advice.find("115200 Baud") != std::string::npos);
        QVERIFY(r.advice.find("57600 Baud") != std::string::npos);
        QVERIFY(!host.logged("Sychronisiert."));
        QCOMPARE(interfacebox::SerialHandle(), 0);
    }

    void pageReplyMissing_data() {
        // Each row drops one reply from the peer, and the other column holds -1.
        QTest::addColumn<int>("dropLoadAddress");
        QTest::addColumn<int>("dropProgPage");
        QTest::addColumn<int>("pagesWritten");
        QTest::addColumn<QString>("reason");
        QTest::newRow("load address of page 0")
            << 0 << -1 << 0
            << "Seite 0 schreiben, Adresse laden: erwartet 0x14 0x10, kam keine Antwort.";
        // pagesWritten counts the pages finished before the missing reply, so dropping page 2's
        // address reply leaves pages 0 and 1 written.
        QTest::newRow("load address of page 2")
            << 2 << -1 << 2
            << "Seite 2 schreiben, Adresse laden: erwartet 0x14 0x10, kam keine Antwort.";
        // A missing page reply does not count that page, so dropping page 1's reply leaves only
        // page 0 written.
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
        Stk500Peer& peer = m_peers.start(script);
        RecordingHost host;
        // 400 bytes make 4 pages, so every dropped reply falls inside the transfer.
        const UploadResult r = UploadFirmware(peer.portName(), HexImage(400), host);
        QCOMPARE(r.outcome, UploadOutcome::TransferFailed);
        QCOMPARE(r.pagesWritten, pagesWritten);
        QCOMPARE(r.reason, reason.toStdString());
        QCOMPARE(host.lastStatus(), std::string("Übertragung...")); // stays, no message
        QCOMPARE(host.log.back(), std::string("Übertragung..."));
        QCOMPARE(interfacebox::SerialHandle(), 0);
        // A failed transfer, unlike a failed check, leaves the peer in programming mode.
        QVERIFY(!peer.leftProgMode());
    }
};

QTEST_GUILESS_MAIN(TestUploadTimeouts)
#include "tst_upload_timeouts.moc"
