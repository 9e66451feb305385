// The upload dialogue: reset, synchronisation, signature, device parameters, programming
// mode, page transfer, read-back of every page, leaving the programming mode.
#include "firmware_upload.h"

#include "hex_image.h"
#include "interfacebox.h"
#include "stk500.h"

#include <cstdio>
#include <initializer_list>

namespace provisioning {

using namespace stk500;
namespace ib = interfacebox;

namespace {
void send(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        ib::SendByte(b);
}

// Reads the two-byte reply that closes most commands.
bool inSyncOk() {
    const int a = ib::ReceiveByte();
    const int b = ib::ReceiveByte();
    return a == Resp_STK_INSYNC && b == Resp_STK_OK;
}

void loadAddress(int page) {
    const int word = page * (kPageSize / 2);
    send({Cmnd_STK_LOAD_ADDRESS, static_cast<std::uint8_t>(word & 0xFF),
          static_cast<std::uint8_t>((word >> 8) & 0xFF), Sync_CRC_EOP});
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

// Reads every written page back (Cmnd_STK_READ_PAGE) and compares; an empty string when all
// pages are equal, otherwise the German reason.
std::string readBack(const FlashImage& image, int pages, UploadHost& host) {
    for (int n = 0; n < pages; ++n) {
        const std::vector<std::uint8_t> expected = image.page(n, kPageSize);
        loadAddress(n);
        if (!inSyncOk())
            return "Prüfung fehlgeschlagen: keine Antwort beim Zurücklesen von Seite " +
                   std::to_string(n) + ". Firmware erneut hochladen!";
        send({Cmnd_STK_READ_PAGE, 0x00, static_cast<std::uint8_t>(kPageSize), MemoryTypeFlash,
              Sync_CRC_EOP});
        bool answered = ib::ReceiveByte() == Resp_STK_INSYNC;
        // The page comes as one block; a pause before every byte would make the check
        // several times slower than the upload itself.
        std::uint8_t page[kPageSize] = {};
        answered = answered && ib::ReceiveBlock(page, kPageSize) == kPageSize;
        int firstDifference = -1;
        for (int i = 0; answered && i < kPageSize; ++i)
            if (page[i] != expected[static_cast<std::size_t>(i)] && firstDifference < 0)
                firstDifference = i;
        if (!answered || ib::ReceiveByte() != Resp_STK_OK)
            return "Prüfung fehlgeschlagen: keine Antwort beim Zurücklesen von Seite " +
                   std::to_string(n) + ". Firmware erneut hochladen!";
        if (firstDifference >= 0)
            return "Prüfung fehlgeschlagen: Flash weicht ab Adresse " +
                   hex4(static_cast<unsigned>(n * kPageSize + firstDifference)) + " (Seite " +
                   std::to_string(n) + ") vom Abbild ab. Firmware erneut hochladen!";
        host.yield();
    }
    return {};
}
} // namespace

UploadResult UploadFirmware(const std::string& portName, const std::vector<std::string>& hexLines,
                            UploadHost& host) {
    UploadResult result;

    // The image is read and every checksum verified before anything is sent.
    const ImageResult built = BuildFlashImage(hexLines, kFlashSize);
    if (!built.image) {
        host.clearLog();
        host.appendLog(built.error);
        host.showStatus(built.error);
        result.outcome = UploadOutcome::ImageDamaged;
        return result;
    }
    const FlashImage& image = *built.image;
    result.pages = static_cast<int>(image.pageCount(kPageSize));

    // 2, 3: announce, and with Ctrl held name the port.
    host.clearLog();
    host.showStatus("Schnittstelle " + portName + " wird geöffnet...");
    host.sleepMs(100);
    if (host.ctrlHeld())
        host.showMessage(portName);

    // 4: open at 115200 8N1.
    if (ib::OpenSerialPort(portName, 115200, 8, 1) < 1) {
        host.showStatus("Schnittstellen-Fehler!");
        result.outcome = UploadOutcome::PortError;
        return result;
    }
    host.appendLog("Schnittstelle geöffnet.");
    host.appendLog("Arduino Reset");
    host.yield();

    // 6: reset into the bootloader. A line that does not exist (a pseudo-terminal has no DTR
    // or RTS) is no fault: such a board resets by other means, or not at all.
    ib::SetDtr(false);
    ib::SetRts(false);
    host.sleepMs(250);
    ib::SetDtr(true);
    ib::SetRts(true);
    host.sleepMs(50);
    host.appendLog("Reset OK, Synchronisation...");
    host.yield();

    // 8-11: synchronise; one byte is read per attempt, so a working board is in sync when
    // the 0x10 of an earlier answer arrives.
    int counter = 20;
    int r = -1;
    do {
        send({Cmnd_STK_GET_SYNC, Sync_CRC_EOP});
        r = ib::ReceiveByte();
        --counter;
        ++result.syncAttempts;
        host.showStatus("Versuche Synchronisation...(" + std::to_string(counter) + ")");
        host.yield();
    } while (r != Resp_STK_OK && counter > 0);
    ib::ReceiveByte();
    ib::ReceiveByte();
    if (r != Resp_STK_OK) {
        ib::CloseSerialPort();
        host.appendLog("Synchronisation gescheitert. Abbruch.");
        host.showStatus("Synchronisation gescheitert. Abbruch.");
        result.outcome = UploadOutcome::NoSync;
        return result;
    }
    host.appendLog("Sychronisiert."); // sic: the log text users know
    host.yield();

    // 12, 13: signature of the ATmega328P, first mismatch stops.
    send({Cmnd_STK_READ_SIGN, Sync_CRC_EOP});
    ib::ReceiveByte();
    for (std::uint8_t expected : kSignature) {
        if (ib::ReceiveByte() != expected) {
            host.showStatus("Falsche Hardware.");
            ib::CloseSerialPort();
            result.outcome = UploadOutcome::WrongSignature;
            return result;
        }
    }
    ib::FlushSerialInput();
    host.showStatus("Arduino Uno R3 erkannt");
    host.appendLog("Arduino Uno R3 erkannt");
    host.yield();

    // 14: device parameters; the upload goes on either way.
    ib::SendByte(Cmnd_STK_SET_DEVICE);
    for (std::uint8_t p : kDeviceParameters)
        ib::SendByte(p);
    ib::SendByte(Sync_CRC_EOP);
    const int first = ib::ReceiveByte();
    const int second = first == Resp_STK_INSYNC ? ib::ReceiveByte() : -1;
    host.appendLog(std::string("Initialisierung  ") +
                   (first == Resp_STK_INSYNC && second == Resp_STK_OK ? "erfolgt" : "gescheitert."));

    // 15: programming mode.
    send({Cmnd_STK_ENTER_PROGMODE, Sync_CRC_EOP});
    ib::ReceiveByte();
    if (ib::ReceiveByte() != Resp_STK_OK) {
        host.showStatus("Programmier-Modus-Fehler.");
        ib::CloseSerialPort();
        result.outcome = UploadOutcome::ProgModeRefused;
        return result;
    }
    host.appendLog("Programmier-Modus eingeschaltet.");

    // 16, 17: the pages, each whole (128 bytes, the last one zero-padded).
    host.showStatus("Übertragung...");
    host.appendLog("Übertragung...");
    host.yield();
    host.yield();
    for (int n = 0; n < result.pages; ++n) {
        const std::vector<std::uint8_t> buffer = image.page(n, kPageSize);
        loadAddress(n);
        if (!inSyncOk()) {
            ib::CloseSerialPort();
            result.outcome = UploadOutcome::TransferFailed;
            return result;
        }
        send({Cmnd_STK_PROG_PAGE, 0x00, static_cast<std::uint8_t>(kPageSize), MemoryTypeFlash});
        for (std::uint8_t b : buffer) {
            ib::SendByte(b);
            host.sleepMs(0);
        }
        host.sleepMs(1);
        ib::SendByte(Sync_CRC_EOP);
        if (!inSyncOk()) {
            ib::CloseSerialPort();
            result.outcome = UploadOutcome::TransferFailed;
            return result;
        }
        ++result.pagesWritten;
    }

    // Read-back, while the bootloader still listens: only a verified flash counts.
    host.showStatus("Prüfung...");
    host.appendLog("Prüfung...");
    host.yield();
    const std::string mismatch = readBack(image, result.pages, host);

    // 18: leave the programming mode; no reply is read.
    send({Cmnd_STK_LEAVE_PROGMODE, Sync_CRC_EOP});
    ib::CloseSerialPort();
    if (!mismatch.empty()) {
        host.appendLog(mismatch);
        host.showStatus(mismatch);
        result.outcome = UploadOutcome::VerifyFailed;
        return result;
    }
    host.appendLog("Prüfung erfolgt: " + std::to_string(result.pages) +
                   " Seiten zurückgelesen, gleich dem Abbild.");

    // 19.
    host.showStatus("Übertragung beendet. Arduino als Interface bereit.");
    host.appendLog("Übertragung beendet. Arduino als Interface bereit.");
    host.yield();
    result.outcome = UploadOutcome::Verified;
    return result;
}

} // namespace provisioning
