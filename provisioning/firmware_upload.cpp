// The upload dialogue: reset, synchronisation, signature, device parameters, programming
// mode, page transfer, read-back of every page, leaving the programming mode.
#include "firmware_upload.h"

#include "hex_image.h"
#include "interfacebox.h"
#include "stk500.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <unistd.h>

namespace provisioning {

using namespace stk500;
namespace ib = interfacebox;

namespace {
void send(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        ib::SendByte(b);
}

std::string byteText(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

// What came from the board, for a reason: "0x14 0x11", "0x14, dann keine Antwort",
// "keine Antwort" (-1 is a missing byte).
std::string cameText(const std::vector<int>& got) {
    std::string text;
    bool gap = false;
    for (int b : got) {
        if (b < 0 && gap) continue;
        const std::string part = b < 0 ? std::string("keine Antwort") : byteText(b);
        if (text.empty())
            text = part;
        else
            text += (b < 0 || gap ? ", dann " : " ") + part;
        gap = b < 0;
    }
    return text;
}

const char* const kInSyncOk = "0x14 0x10";

std::string expectedCame(const std::string& step, const char* expected,
                         const std::vector<int>& got) {
    return step + ": erwartet " + expected + ", kam " + cameText(got) + ".";
}

// Reads the two-byte reply that closes most commands; empty when it is in-sync and OK,
// otherwise the reason for the named step.
std::string inSyncOk(const std::string& step) {
    const int a = ib::ReceiveByte();
    const int b = ib::ReceiveByte();
    if (a == Resp_STK_INSYNC && b == Resp_STK_OK) return {};
    return expectedCame(step, kInSyncOk, {a, b});
}

void loadAddress(int page) {
    const int word = page * (kPageSize / 2);
    send({Cmnd_STK_LOAD_ADDRESS, static_cast<std::uint8_t>(word & 0xFF),
          static_cast<std::uint8_t>((word >> 8) & 0xFF), Sync_CRC_EOP});
}

std::string pageStep(const char* verb, int page) {
    return "Seite " + std::to_string(page) + " " + verb;
}

struct Mismatch {
    std::string status; // for the status bar and the log
    std::string reason; // the step and what came instead
};

// Reads every written page back (Cmnd_STK_READ_PAGE) and compares; nothing when all pages
// are equal.
std::optional<Mismatch> readBack(const FlashImage& image, int pages, UploadHost& host) {
    for (int n = 0; n < pages; ++n) {
        const std::string step = pageStep("zurücklesen", n);
        const std::string noAnswer = "Prüfung fehlgeschlagen: keine Antwort beim Zurücklesen von "
                                     "Seite " +
                                     std::to_string(n) + ". Firmware erneut hochladen!";
        const std::vector<std::uint8_t> expected = image.page(n, kPageSize);
        loadAddress(n);
        if (std::string reason = inSyncOk(step + ", Adresse laden"); !reason.empty())
            return Mismatch{noAnswer, reason};
        send({Cmnd_STK_READ_PAGE, 0x00, static_cast<std::uint8_t>(kPageSize), MemoryTypeFlash,
              Sync_CRC_EOP});
        const char* const whole = "0x14, 128 Bytes und 0x10";
        const int first = ib::ReceiveByte();
        if (first != Resp_STK_INSYNC) return Mismatch{noAnswer, expectedCame(step, whole, {first})};
        // The page comes as one block; a pause before every byte would make the check
        // several times slower than the upload itself.
        std::uint8_t page[kPageSize] = {};
        const int got = ib::ReceiveBlock(page, kPageSize);
        if (got < kPageSize)
            return Mismatch{noAnswer, step + ": erwartet " + whole + ", kam 0x14 und " +
                                          std::to_string(got) + " Bytes, dann keine Antwort."};
        const int last = ib::ReceiveByte();
        if (last != Resp_STK_OK)
            return Mismatch{noAnswer, step + ": erwartet " + whole + ", kam 0x14, 128 Bytes und " +
                                          cameText({last}) + "."};
        for (int i = 0; i < kPageSize; ++i) {
            const std::uint8_t want = expected[static_cast<std::size_t>(i)];
            if (page[i] == want) continue;
            const std::string address = hex4(static_cast<unsigned>(n * kPageSize + i));
            return Mismatch{"Prüfung fehlgeschlagen: Flash weicht ab Adresse " + address +
                                " (Seite " + std::to_string(n) +
                                ") vom Abbild ab. Firmware erneut hochladen!",
                            step + ": an Adresse " + address + " kam " + byteText(page[i]) +
                                " statt " + byteText(want) + "."};
        }
        host.yield();
    }
    return std::nullopt;
}

// A board pulled off the computer takes its device node with it.
std::string vanishedNote(const std::string& portName) {
    const std::string path = "/dev/" + portName;
    if (::access(path.c_str(), F_OK) == 0) return {};
    return " Die Schnittstelle " + path + " ist nicht mehr da (Board abgezogen?).";
}
} // namespace

UploadResult UploadFirmware(const std::string& portName, const std::vector<std::string>& hexLines,
                            UploadHost& host) {
    UploadResult result;
    // Ends a failed upload: the port closed, the reason noted (the texts for the window are
    // the caller's).
    auto fail = [&](UploadOutcome outcome, const std::string& reason) {
        ib::CloseSerialPort();
        result.outcome = outcome;
        result.reason = reason + vanishedNote(portName);
        return result;
    };

    // The image is read and every checksum verified before anything is sent.
    const ImageResult built = BuildFlashImage(hexLines, kFlashSize);
    if (!built.image) {
        host.clearLog();
        host.appendLog(built.error);
        host.showStatus(built.error);
        result.outcome = UploadOutcome::ImageDamaged;
        result.reason = built.error;
        return result;
    }
    const FlashImage& image = *built.image;
    result.pages = static_cast<int>(image.pageCount(kPageSize));

    // 2, 3: announce, and with Ctrl held name the port.
    host.clearLog();
    host.showStatus("Schnittstelle " + portName + " wird geöffnet...");
    host.sleepMs(100);
    if (host.ctrlHeld()) host.showMessage(portName);

    // 4: open at 115200 8N1.
    if (ib::OpenSerialPort(portName, 115200, 8, 1) < 1) {
        host.showStatus("Schnittstellen-Fehler!");
        result.outcome = UploadOutcome::PortError;
        result.reason = "Schnittstelle /dev/" + portName + " lässt sich nicht öffnen.";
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
        host.appendLog("Synchronisation gescheitert. Abbruch.");
        host.showStatus("Synchronisation gescheitert. Abbruch.");
        return fail(UploadOutcome::NoSync,
                    "Synchronisation: nach " + std::to_string(result.syncAttempts) +
                        " Versuchen kein 0x10, zuletzt kam " + cameText({r}) + ".");
    }
    host.appendLog("Sychronisiert."); // sic: the log text users know
    host.yield();

    // 12, 13: signature of the ATmega328P, first mismatch stops.
    send({Cmnd_STK_READ_SIGN, Sync_CRC_EOP});
    ib::ReceiveByte();
    std::vector<int> signature;
    for (std::uint8_t expected : kSignature) {
        signature.push_back(ib::ReceiveByte());
        if (signature.back() != expected) {
            host.showStatus("Falsche Hardware.");
            return fail(UploadOutcome::WrongSignature,
                        expectedCame("Signatur", "0x1E 0x95 0x0F (ATmega328P)", signature));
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
    host.appendLog(
        std::string("Initialisierung  ") +
        (first == Resp_STK_INSYNC && second == Resp_STK_OK ? "erfolgt" : "gescheitert."));

    // 15: programming mode; its first reply byte is not looked at.
    send({Cmnd_STK_ENTER_PROGMODE, Sync_CRC_EOP});
    const int progInSync = ib::ReceiveByte();
    const int progOk = ib::ReceiveByte();
    if (progOk != Resp_STK_OK) {
        host.showStatus("Programmier-Modus-Fehler.");
        return fail(UploadOutcome::ProgModeRefused,
                    expectedCame("Programmier-Modus", kInSyncOk, {progInSync, progOk}));
    }
    host.appendLog("Programmier-Modus eingeschaltet.");

    // 16, 17: the pages, each whole (128 bytes, the last one zero-padded). A refused page
    // leaves "Übertragung..." standing in the window.
    host.showStatus("Übertragung...");
    host.appendLog("Übertragung...");
    host.yield();
    host.yield();
    for (int n = 0; n < result.pages; ++n) {
        const std::vector<std::uint8_t> buffer = image.page(n, kPageSize);
        const std::string step = pageStep("schreiben", n);
        loadAddress(n);
        if (std::string reason = inSyncOk(step + ", Adresse laden"); !reason.empty())
            return fail(UploadOutcome::TransferFailed, reason);
        send({Cmnd_STK_PROG_PAGE, 0x00, static_cast<std::uint8_t>(kPageSize), MemoryTypeFlash});
        for (std::uint8_t b : buffer) {
            ib::SendByte(b);
            host.sleepMs(0);
        }
        host.sleepMs(1);
        ib::SendByte(Sync_CRC_EOP);
        if (std::string reason = inSyncOk(step); !reason.empty())
            return fail(UploadOutcome::TransferFailed, reason);
        ++result.pagesWritten;
    }

    // Read-back, while the bootloader still listens: only a verified flash counts.
    host.showStatus("Prüfung...");
    host.appendLog("Prüfung...");
    host.yield();
    const std::optional<Mismatch> mismatch = readBack(image, result.pages, host);

    // 18: leave the programming mode; no reply is read.
    send({Cmnd_STK_LEAVE_PROGMODE, Sync_CRC_EOP});
    if (mismatch) {
        host.appendLog(mismatch->status);
        host.showStatus(mismatch->status);
        return fail(UploadOutcome::VerifyFailed, mismatch->reason);
    }
    ib::CloseSerialPort();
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
