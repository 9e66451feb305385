// The upload of the embedded firmware with the one connect after it, for the window's button
// and the command line; the headless host with the log on standard output and the status
// texts on standard error.
#include "console_output.h"
#include "exit_status.h"
#include "firmware_image.h"
#include "firmware_upload.h"

#include <QCoreApplication>
#include <unistd.h>

namespace provisioning {
namespace {
class ConsoleHost : public UploadHost {
public:
    void appendLog(const std::string& line) override { console::WriteLine(STDOUT_FILENO, line); }
    void clearLog() override {}
    void showStatus(const std::string& text) override { console::WriteLine(STDERR_FILENO, text); }
    void yield() override {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    bool ctrlHeld() const override { return false; }
    void showMessage(const std::string& text) override { showStatus(text); }
};
} // namespace

UploadResult UploadFirmwareAndConnect(const std::string& portName, UploadHost& host,
                                      const std::function<void()>& connect) {
    UploadResult result = UploadFirmware(portName, firmware::FirmwareHexLines(), host);
    // Ctrl skips the connect: the user connects later, by hand.
    if (result.ok() && !host.ctrlHeld() && connect) connect();
    return result;
}

int UploadFirmwareFromCommandLine(const std::string& portName,
                                  const std::function<void()>& connect) {
    ConsoleHost host;
    const UploadResult result = UploadFirmwareAndConnect(portName, host, connect);
    if (result.ok()) return kExitOk;
    // The window's texts leave a failed transfer at "Übertragung..."; here the last line
    // says which step failed and what came instead.
    host.showStatus("Hochladen abgebrochen: " + result.reason);
    return kExitFailed;
}

} // namespace provisioning
