// The headless firmware upload: the same dialogue as the window's button, with the log on
// standard output and the status texts on standard error.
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

int UploadFirmwareFromCommandLine(const std::string& portName) {
    ConsoleHost host;
    const UploadResult result = UploadFirmware(portName, firmware::FirmwareHexLines(), host);
    if (result.ok()) return kExitOk;
    // The window's texts leave a failed transfer at "Übertragung..."; here the last line
    // says which step failed and what came instead.
    host.showStatus("Hochladen abgebrochen: " + result.reason);
    return kExitFailed;
}

} // namespace provisioning
