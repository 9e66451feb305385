// Faults in the middle of an upload of the embedded firmware, each met twice: in the window's
// dialogue and by the program's command line against a fresh scripted peer. Several wait
// for real time-outs, and each runs the program.
#include "firmware_image.h"
#include "firmware_upload.h"
#include "hex_image.h"
#include "interfacebox.h"
#include "peer_fixture.h"
#include "recording_host.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace provisioning;

// Registers the peer's script as a Qt metatype, so that QTest::addColumn and QFETCH can carry a
// whole script as one column of a data row.
Q_DECLARE_METATYPE(Stk500Peer::Script)

class TestUploadFaults : public QObject {
    Q_OBJECT

private:
    // Starts the scripted peers; faultTable starts two of them per row, one for the dialogue and
    // one for the command line.
    PeerFixture m_peers;

private slots:
    // Runs after every data row, so both peers of one row are ended before the next row starts its
    // own.
    void cleanup() { m_peers.end(); }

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
        // Page 2's write is answered with 0x11 instead of 0x10; pages 0 and 1 went through before
        // it, hence the count of 2.
        s.refuseProgPage = 2;
        QTest::newRow("page refused")
            << s << int(UploadOutcome::TransferFailed) << 2
            << "Seite 2 schreiben: erwartet 0x14 0x10, kam 0x14 0x11." << transfer;
        // Each row starts from a default script, so it carries only its own fault and none left
        // over from the row before.
        s = {};
        s.silentAfterPages = 3;
        QTest::newRow("silence after page 3")
            << s << int(UploadOutcome::TransferFailed) << 3
            << "Seite 3 schreiben, Adresse laden: erwartet 0x14 0x10, kam keine Antwort."
            << transfer;
        s = {};
        // The byte at 0x85 comes back inverted; at 128 bytes a page, 0x85 = 133 lies in page 1
        // (128 to 255). faultTable fills {got} and {want} from the image.
        s.flipReadBackByte = 0x85;
        QTest::newRow("byte flipped in the read-back")
            << s << int(UploadOutcome::VerifyFailed) << -1
            << "Seite 1 zurücklesen: an Adresse 0x0085 kam {got} statt {want}."
            << "Prüfung fehlgeschlagen: Flash weicht ab Adresse 0x0085 (Seite 1) vom Abbild ab. "
               "Firmware erneut hochladen!";
        s = {};
        // The peer sends only 57 of page 0's 128 bytes and then goes silent, so the verify stops
        // at the first page.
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
        // No page is written once the signature differs; the expected reason names only the first
        // two bytes that came.
        s.signature = {0x1E, 0x98, 0x01};
        QTest::newRow("wrong signature")
            << s << int(UploadOutcome::WrongSignature) << 0
            << "Signatur: erwartet 0x1E 0x95 0x0F (ATmega328P), kam 0x1E 0x98."
            << "Falsche Hardware.";
        s = {};
        // The peer refuses the programming-mode request, so the upload ends before any page is
        // written.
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
        // The same hex lines the upload sends, built into a 32768-byte image; .value() assumes the
        // build succeeds.
        const auto image = BuildFlashImage(lines, 32768).image.value();
        // A negative flip value is clamped to index 0, so got and want are always formatted, even
        // for rows whose reason has no placeholders.
        const auto flipped = static_cast<std::size_t>(std::max(script.flipReadBackByte, 0));
        char got[8], want[8];
        // The inverted image byte, as the peer sends it back; for example, an image byte 0x0C
        // becomes 0xF3. "0xNN" plus the terminator fits into 8 chars.
        std::snprintf(got, sizeof got, "0x%02X", std::uint8_t(~image.bytes[flipped]));
        std::snprintf(want, sizeof want, "0x%02X", image.bytes[flipped]);
        // The port name differs between the dialogue's peer and the command line's peer, so {port}
        // is filled in anew for each of them.
        auto expectedReason = [&](const std::string& port) {
            QString text = reason;
            return text.replace("{port}", QString::fromStdString(port))
                .replace("{got}", got)
                .replace("{want}", want)
                .toStdString();
        };
        const QString done = QStringLiteral("Übertragung beendet");

        // The window's dialogue.
        Stk500Peer& peer = m_peers.start(script);
        RecordingHost host;
        const UploadResult r = UploadFirmware(peer.portName(), lines, host);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.pagesWritten, pagesWritten < 0 ? r.pages : pagesWritten);
        QCOMPARE(r.reason, expectedReason(peer.portName()));
        QCOMPARE(host.lastStatus(), lastStatus.toStdString());
        // Every status is checked, not only the last: no step of a failed upload may report the
        // transfer as finished.
        for (const auto& text : host.statuses)
            QVERIFY2(!QString::fromStdString(text).contains(done), text.c_str());
        // After a failure the upload must leave the serial port closed, shown by a zero handle.
        QCOMPARE(interfacebox::SerialHandle(), 0);

        // The command line, against a fresh board with the same fault.
        Stk500Peer& board = m_peers.start(script);
        QTemporaryDir workDir; // no settings file here
        QProcess p;
        p.setWorkingDirectory(workDir.path());
        p.start(QStringLiteral(TESSARO_EXECUTABLE),
                {QStringLiteral("--upload-firmware"), QString::fromStdString(board.portName())});
        // 60 s leaves room for the rows that wait out real time-outs.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // SkipEmptyParts drops the empty piece after the final newline, so err.last() is the last
        // line of text.
        const QStringList err =
            QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!out.contains(done));
        QVERIFY(!err.join('\n').contains(done));
        QCOMPARE(err.last(), "Hochladen abgebrochen: " +
                                 QString::fromStdString(expectedReason(board.portName())));
    }
};

QTEST_GUILESS_MAIN(TestUploadFaults)
#include "tst_upload_faults.moc"
