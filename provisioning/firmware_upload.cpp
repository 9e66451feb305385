// The upload dialogue: reset, synchronisation (at 115200 baud, then at 57600 for the older
// bootloader), signature, device parameters, programming mode, page transfer, read-back of
// every page, leaving the programming mode. Each stage is one function of FirmwareUpload; the
// bytes go through command() and readReply().
#include "firmware_upload.h"

#include "clock.h"
#include "hex_image.h"
#include "interfacebox.h"
#include "stk500.h"

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace provisioning {

using namespace stk500;
namespace ib = interfacebox;

namespace {
void send(const std::vector<std::uint8_t>& bytes) {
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

std::string expectedCame(const std::string& step, const char* expected,
                         const std::vector<int>& got) {
    return step + ": erwartet " + expected + ", kam " + cameText(got) + ".";
}

// The two bytes that close most commands: Resp_STK_INSYNC, then Resp_STK_OK (-1 where no
// byte came).
struct Reply {
    int inSync = -1;
    int ok = -1;
    bool good() const { return inSync == Resp_STK_INSYNC && ok == Resp_STK_OK; }
    // The reason for the named step when the reply was not good.
    std::string mismatch(const std::string& step) const {
        return expectedCame(step, "0x14 0x10", {inSync, ok});
    }
};

// A reply that starts wrong is normally read on, so that a reason shows both bytes; the
// device parameters, after which the upload goes on either way, wait for no second byte then.
enum class ReadOn { Always, OnlyInSync };

Reply readReply(ReadOn readOn = ReadOn::Always) {
    Reply reply;
    reply.inSync = ib::ReceiveByte();
    if (readOn == ReadOn::Always || reply.inSync == Resp_STK_INSYNC) reply.ok = ib::ReceiveByte();
    return reply;
}

// One command with its in-sync/OK reply.
Reply command(const std::vector<std::uint8_t>& bytes, ReadOn readOn = ReadOn::Always) {
    send(bytes);
    return readReply(readOn);
}

std::vector<std::uint8_t> loadAddressCommand(int page) {
    const int word = page * (kPageSize / 2);
    return {Cmnd_STK_LOAD_ADDRESS, static_cast<std::uint8_t>(word & 0xFF),
            static_cast<std::uint8_t>((word >> 8) & 0xFF), Sync_CRC_EOP};
}

std::string pageStep(const char* verb, int page) {
    return "Seite " + std::to_string(page) + " " + verb;
}

// A board pulled off the computer takes its device node with it.
std::string vanishedNote(const std::string& portName) {
    const std::string path = "/dev/" + portName;
    if (::access(path.c_str(), F_OK) == 0) return {};
    return " Die Schnittstelle " + path + " ist nicht mehr da (Board abgezogen?).";
}

// The two bootloaders an ATmega328P board comes with. Both speak STK500v1 with 128-byte
// pages; they differ in speed and in how long they listen after a reset.
constexpr int kUnoBaud = 115200;  // optiboot, on the Uno R3
constexpr int kOlderBaud = 57600; // ATmegaBOOT, on Nano clones and older Unos
constexpr int kSyncAttempts = 20;
// An Uno's optiboot answers the first request within its LED flashes and listens for about a
// second after a reset. Two requests at 115200 without an in-sync or OK byte (about a second)
// therefore mean that another bootloader, or none, is on the board.
constexpr int kUnoAttempts = 2;

const char* const kNoBootloaderAdvice =
    "Kein Bootloader antwortete, weder mit 115200 Baud (Arduino Uno) noch mit 57600 Baud "
    "(älterer Bootloader, z. B. Arduino Nano). Bitte prüfen: ein Arduino Uno oder Nano mit "
    "ATmega328P, ein USB-Kabel mit Datenleitungen (kein reines Ladekabel), die gewählte "
    "Schnittstelle.";

struct Mismatch {
    std::string status; // for the status bar and the log
    std::string reason; // the step and what came instead
};

// One upload. A stage that fails leaves its outcome and reason in m_result and returns false;
// the texts for the window are the caller's.
class FirmwareUpload {
public:
    FirmwareUpload(const std::string& portName, UploadHost& host)
        : m_portName(portName), m_host(host) {}

    // The order is the bootloader's: it listens only for a short while after a reset, counts
    // no command before it is in sync, takes pages only in programming mode, and leaving that
    // mode starts the new application, so the read-back has to come before it.
    UploadResult run(const std::vector<std::string>& hexLines) {
        if (!readImage(hexLines) || !announceAndOpenPort()) return m_result;
        resetIntoBootloader();
        if (!synchronise() || !checkSignature()) return m_result;
        sendDeviceParameters();
        if (!enterProgrammingMode() || !writePages() || !verifyAndLeave()) return m_result;
        announceReady();
        return m_result;
    }

private:
    // Ends a failed upload on an open port: the port closed, the reason noted.
    bool fail(UploadOutcome outcome, const std::string& reason) {
        ib::CloseSerialPort();
        m_result.outcome = outcome;
        m_result.reason = reason + vanishedNote(m_portName);
        return false;
    }

    // The image is read and every checksum verified before anything is sent.
    bool readImage(const std::vector<std::string>& hexLines) {
        ImageResult built = BuildFlashImage(hexLines, kFlashSize);
        if (!built.image) {
            m_host.clearLog();
            m_host.appendLog(built.error);
            m_host.showStatus(built.error);
            m_result.outcome = UploadOutcome::ImageDamaged;
            m_result.reason = built.error;
            return false;
        }
        m_image = std::move(*built.image);
        m_result.pages = static_cast<int>(m_image.pageCount(kPageSize));
        return true;
    }

    // Announces the port (named in a message box while Ctrl is held) and opens it at 115200 8N1.
    bool announceAndOpenPort() {
        m_host.clearLog();
        m_host.showStatus("Schnittstelle " + m_portName + " wird geöffnet...");
        ib::SleepMs(100);
        if (m_host.ctrlHeld()) m_host.showMessage(m_portName);
        if (!openPort(kUnoBaud)) return false;
        m_host.appendLog("Schnittstelle geöffnet.");
        m_host.appendLog("Arduino Reset");
        m_host.yield();
        return true;
    }

    bool openPort(int baud) {
        if (ib::OpenSerialPort(m_portName, baud, 8, 1) >= 1) {
            m_baud = baud;
            return true;
        }
        m_host.showStatus("Schnittstellen-Fehler!");
        m_result.outcome = UploadOutcome::PortError;
        m_result.reason = "Schnittstelle /dev/" + m_portName + " lässt sich nicht öffnen.";
        // A board that went away while its port was opened anew at the other speed.
        if (m_baud != 0)
            m_result.reason = "Schnittstelle /dev/" + m_portName + " lässt sich mit " +
                              std::to_string(baud) + " Baud nicht wieder öffnen." +
                              vanishedNote(m_portName);
        return false;
    }

    // The port is opened anew at the older bootloader's speed: closing and opening it resets
    // a board (its DTR line drops), and so does the pulse after it; the bootloader then
    // listens again from the start.
    bool switchToOlderBootloader() {
        m_host.appendLog("Keine Antwort mit 115200 Baud. Versuche 57600 Baud (älterer "
                         "Bootloader, z. B. Arduino Nano)...");
        ib::CloseSerialPort();
        if (!openPort(kOlderBaud)) return false;
        m_host.appendLog("Arduino Reset");
        m_host.yield();
        resetIntoBootloader();
        return true;
    }

    // A line that does not exist (a pseudo-terminal has no DTR or RTS) is no fault: such a
    // board resets by other means, or not at all.
    void resetIntoBootloader() {
        ib::SetDtr(false);
        ib::SetRts(false);
        ib::SleepMs(250);
        ib::SetDtr(true);
        ib::SetRts(true);
        ib::SleepMs(50);
        m_host.appendLog("Reset OK, Synchronisation...");
        m_host.yield();
    }

    // Up to twenty attempts in all; one byte is read per attempt, so a working board is in
    // sync when the 0x10 of an earlier answer arrives, and the two bytes after it are read and
    // dropped. When nothing like a reply comes at 115200, the remaining attempts go to the
    // older bootloader at 57600; the countdown runs on.
    bool synchronise() {
        int left = kSyncAttempts;
        int atThisSpeed = 0;
        bool heard = false; // an in-sync or OK byte came at the current speed
        int r = -1;
        do {
            if (m_baud == kUnoBaud && !heard && atThisSpeed == kUnoAttempts) {
                if (!switchToOlderBootloader()) return false;
                atThisSpeed = 0;
            }
            send({Cmnd_STK_GET_SYNC, Sync_CRC_EOP});
            r = ib::ReceiveByte();
            heard = heard || r == Resp_STK_INSYNC || r == Resp_STK_OK;
            --left;
            ++atThisSpeed;
            ++m_result.syncAttempts;
            m_host.showStatus("Versuche Synchronisation...(" + std::to_string(left) + ")");
            m_host.yield();
        } while (r != Resp_STK_OK && left > 0);
        // At 57600 nothing is read after a failed last attempt: no answer is under way.
        if (r != Resp_STK_OK && m_baud == kOlderBaud) return failSynchronisation(r, atThisSpeed);
        ib::ReceiveByte();
        ib::ReceiveByte();
        if (r != Resp_STK_OK) return failSynchronisation(r, atThisSpeed);
        m_result.baud = m_baud;
        m_host.appendLog("Sychronisiert."); // sic: the log text users know
        if (m_baud == kOlderBaud)
            m_host.appendLog("Älterer Bootloader (ATmegaBOOT) antwortet mit 57600 Baud, wie auf "
                             "Arduino Nano und älteren Uno.");
        m_host.yield();
        return true;
    }

    // No 0x10 at either speed (or an in-sync byte at 115200 and then never an OK): the
    // specified texts, and after both speeds what to check.
    bool failSynchronisation(int last, int atThisSpeed) {
        m_host.appendLog("Synchronisation gescheitert. Abbruch.");
        m_host.showStatus("Synchronisation gescheitert. Abbruch.");
        std::string tried = std::to_string(m_result.syncAttempts) + " Versuchen";
        if (m_baud == kOlderBaud) {
            m_result.advice = kNoBootloaderAdvice;
            m_host.appendLog(m_result.advice);
            tried += " (" + std::to_string(m_result.syncAttempts - atThisSpeed) +
                     " mit 115200 Baud, " + std::to_string(atThisSpeed) + " mit 57600 Baud)";
        }
        return fail(UploadOutcome::NoSync, "Synchronisation: nach " + tried +
                                               " kein 0x10, zuletzt kam " + cameText({last}) + ".");
    }

    // The ATmega328P's signature; the first byte that differs stops the upload.
    bool checkSignature() {
        send({Cmnd_STK_READ_SIGN, Sync_CRC_EOP});
        ib::ReceiveByte();
        std::vector<int> signature;
        for (std::uint8_t expected : kSignature) {
            signature.push_back(ib::ReceiveByte());
            if (signature.back() != expected) {
                m_host.showStatus("Falsche Hardware.");
                return fail(UploadOutcome::WrongSignature,
                            expectedCame("Signatur", "0x1E 0x95 0x0F (ATmega328P)", signature));
            }
        }
        ib::FlushSerialInput();
        const char* const found = m_baud == kOlderBaud
                                      ? "ATmega328P erkannt (Arduino Nano oder älterer Uno)"
                                      : "Arduino Uno R3 erkannt";
        m_host.showStatus(found);
        m_host.appendLog(found);
        m_host.yield();
        return true;
    }

    // The upload goes on either way; the log says how the board took them.
    void sendDeviceParameters() {
        std::vector<std::uint8_t> bytes{Cmnd_STK_SET_DEVICE};
        bytes.insert(bytes.end(), std::begin(kDeviceParameters), std::end(kDeviceParameters));
        bytes.push_back(Sync_CRC_EOP);
        const bool taken = command(bytes, ReadOn::OnlyInSync).good();
        m_host.appendLog(std::string("Initialisierung  ") + (taken ? "erfolgt" : "gescheitert."));
    }

    // Only the OK counts here: the reply's first byte is not looked at.
    bool enterProgrammingMode() {
        const Reply reply = command({Cmnd_STK_ENTER_PROGMODE, Sync_CRC_EOP});
        if (reply.ok != Resp_STK_OK) {
            m_host.showStatus("Programmier-Modus-Fehler.");
            return fail(UploadOutcome::ProgModeRefused, reply.mismatch("Programmier-Modus"));
        }
        m_host.appendLog("Programmier-Modus eingeschaltet.");
        return true;
    }

    // Every page whole (128 bytes, the last one zero-padded), paced byte by byte. A refused
    // page leaves "Übertragung..." standing in the window.
    bool writePages() {
        m_host.showStatus("Übertragung...");
        m_host.appendLog("Übertragung...");
        m_host.yield();
        m_host.yield();
        for (int n = 0; n < m_result.pages; ++n) {
            const std::string step = pageStep("schreiben", n);
            if (const Reply r = command(loadAddressCommand(n)); !r.good())
                return fail(UploadOutcome::TransferFailed, r.mismatch(step + ", Adresse laden"));
            send({Cmnd_STK_PROG_PAGE, 0x00, static_cast<std::uint8_t>(kPageSize), MemoryTypeFlash});
            for (std::uint8_t b : m_image.page(static_cast<std::size_t>(n), kPageSize)) {
                ib::SendByte(b);
                ib::SleepMs(0);
            }
            ib::SleepMs(1);
            ib::SendByte(Sync_CRC_EOP);
            if (const Reply r = readReply(); !r.good())
                return fail(UploadOutcome::TransferFailed, r.mismatch(step));
            ++m_result.pagesWritten;
        }
        return true;
    }

    // Reads one written page back (Cmnd_STK_READ_PAGE) and compares; nothing when equal.
    std::optional<Mismatch> readBackPage(int n) {
        const std::string step = pageStep("zurücklesen", n);
        const std::string noAnswer = "Prüfung fehlgeschlagen: keine Antwort beim Zurücklesen von "
                                     "Seite " +
                                     std::to_string(n) + ". Firmware erneut hochladen!";
        if (const Reply r = command(loadAddressCommand(n)); !r.good())
            return Mismatch{noAnswer, r.mismatch(step + ", Adresse laden")};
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
        const std::vector<std::uint8_t> expected =
            m_image.page(static_cast<std::size_t>(n), kPageSize);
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
        return std::nullopt;
    }

    // Reads every page back while the bootloader still listens (only a verified flash
    // counts), then leaves the programming mode; its reply is drained, not checked.
    bool verifyAndLeave() {
        m_host.showStatus("Prüfung...");
        m_host.appendLog("Prüfung...");
        m_host.yield();
        std::optional<Mismatch> mismatch;
        for (int n = 0; n < m_result.pages && !mismatch; ++n) {
            mismatch = readBackPage(n);
            if (!mismatch) m_host.yield();
        }
        send({Cmnd_STK_LEAVE_PROGMODE, Sync_CRC_EOP});
        // Its answer is taken off the line, not judged: left there, it would arrive after the
        // port is opened again for the connect and pass for the box's answer to the probe.
        std::uint8_t answer[2];
        ib::ReceiveBlock(answer, 2);
        if (mismatch) {
            m_host.appendLog(mismatch->status);
            m_host.showStatus(mismatch->status);
            return fail(UploadOutcome::VerifyFailed, mismatch->reason);
        }
        ib::CloseSerialPort();
        m_host.appendLog("Prüfung erfolgt: " + std::to_string(m_result.pages) +
                         " Seiten zurückgelesen, gleich dem Abbild.");
        return true;
    }

    void announceReady() {
        m_host.showStatus("Übertragung beendet. Arduino als Interface bereit.");
        m_host.appendLog("Übertragung beendet. Arduino als Interface bereit.");
        m_host.yield();
        m_result.outcome = UploadOutcome::Verified;
    }

    const std::string& m_portName;
    UploadHost& m_host;
    int m_baud = 0; // the speed the port is open at
    FlashImage m_image;
    UploadResult m_result;
};
} // namespace

UploadResult UploadFirmware(const std::string& portName, const std::vector<std::string>& hexLines,
                            UploadHost& host) {
    return FirmwareUpload(portName, host).run(hexLines);
}

} // namespace provisioning
