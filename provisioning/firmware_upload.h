// The one-click firmware upload through the board's serial bootloader (STK500 version 1), with
// a read-back of every page before the programming mode is left: the Uno's optiboot at
// 115200 baud, or the older bootloader of Nano clones and older Unos at 57600 baud. The
// confirmation before it is the window's; how the box is connected after it is the caller's.
#pragma once

#include "upload_host.h"

#include <functional>
#include <string>
#include <vector>

namespace provisioning {

enum class UploadOutcome {
    Verified,        // written, read back equal, "Übertragung beendet. ..." shown
    ImageDamaged,    // the HEX table was refused before anything was sent
    PortError,       // "Schnittstellen-Fehler!"
    NoSync,          // "Synchronisation gescheitert. Abbruch."
    WrongSignature,  // "Falsche Hardware."
    ProgModeRefused, // "Programmier-Modus-Fehler."
    TransferFailed,  // a load-address or program-page reply was not 0x14 0x10
    VerifyFailed,    // the read-back differed or was incomplete
};

struct UploadResult {
    UploadOutcome outcome = UploadOutcome::PortError;
    int pages = 0;        // pages the image spans
    int pagesWritten = 0; // pages confirmed by the bootloader
    int syncAttempts = 0; // synchronisation attempts used, at both speeds
    int baud = 0;         // the speed the bootloader answered at (0: none answered)
    // Why it failed, in German: the step ("Synchronisation", "Signatur", "Seite 3 schreiben",
    // "Seite 3 zurücklesen", ...) and what came instead of the expected reply. Empty after a
    // verified upload. The window keeps its own texts; the command line prints this one.
    std::string reason;
    // What the user can check, in German, when no bootloader answered at either speed (the
    // log's last line then); empty otherwise. The window shows it in a message box.
    std::string advice;
    bool ok() const { return outcome == UploadOutcome::Verified; }
};

// Runs the dialogue on the named port ("ttyACM0", "pts/3"). Uses the device layer's serial
// primitives; a failed DTR/RTS call (a pseudo-terminal has no modem lines) is harmless.
UploadResult UploadFirmware(const std::string& portName, const std::vector<std::string>& hexLines,
                            UploadHost& host);

// The set-up of an interface box, as the window's button and the command line run it: the
// embedded firmware uploaded to `portName`, then, after a verified upload and unless Ctrl is
// held, `connect` once. The board restarts into the new firmware (and an Uno resets again when
// the connect opens its port), so that one connect, whose probes follow it out of its
// bootloader, finds the box. The window connects through its link and shows the overview; the
// command line probes once.
UploadResult UploadFirmwareAndConnect(const std::string& portName, UploadHost& host,
                                      const std::function<void()>& connect);

// The headless upload for the command line: no confirmation, log lines to standard output,
// status texts to standard error, the embedded firmware image, then `connect` as above; after
// a failure the reason as the last line on standard error. Returns 0 only on a verified
// upload, 1 otherwise.
int UploadFirmwareFromCommandLine(const std::string& portName,
                                  const std::function<void()>& connect = {});

} // namespace provisioning
