// What the firmware upload needs from its surroundings: the window (memo dmemo, status bar,
// event processing, Ctrl key, message box) or the command line (standard output and error).
#pragma once

#include <string>

namespace provisioning {

class UploadHost {
public:
    virtual ~UploadHost() = default;
    // Texts are UTF-8.
    virtual void appendLog(const std::string& line) = 0; // a new line in the memo dmemo
    virtual void clearLog() = 0;
    virtual void showStatus(const std::string& text) = 0; // the status bar
    virtual void yield() = 0;                             // let the user interface breathe
    virtual bool ctrlHeld() const = 0;
    virtual void showMessage(const std::string& text) = 0; // plain message box, waits for OK
};

} // namespace provisioning
