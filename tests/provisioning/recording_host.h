// An UploadHost for tests: records the log, the status texts and the message boxes.
#pragma once

#include "upload_host.h"

#include <string>
#include <vector>

// Stands in for the upload's user interface and stores everything instead of showing it. A test
// sets ctrl to pretend Ctrl is held.
class RecordingHost : public provisioning::UploadHost {
public:
    std::vector<std::string> log;
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    int clears = 0;
    int yields = 0;
    bool ctrl = false;

    void appendLog(const std::string& line) override { log.push_back(line); }
    // Counts the clears, since the log alone cannot show how often it was emptied.
    void clearLog() override {
        log.clear();
        ++clears;
    }
    void showStatus(const std::string& text) override { statuses.push_back(text); }
    void yield() override { ++yields; }
    bool ctrlHeld() const override { return ctrl; }
    void showMessage(const std::string& text) override { messages.push_back(text); }

    // Checks for an exact match with any whole log line; parts of lines do not match.
    bool logged(const std::string& line) const {
        for (const auto& l : log)
            if (l == line) return true;
        return false;
    }
    // Gives an empty string when no status was shown yet.
    std::string lastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
};
