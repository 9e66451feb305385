// Program hosts for engine tests, benchmarks and fuzzing: one records everything a run does,
// the other only counts (long runs must not grow with their output).
#pragma once

#include "program_host.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class FakeProgramHost : public ProgramHost {
public:
    std::vector<std::string> output;
    std::vector<std::string> statuses;
    std::vector<std::pair<int, std::string>> displayWrites; // row, text
    int displayClears = 0;
    std::vector<bool> backlight;
    std::vector<RecorderKind> recorderToggles;
    bool ctrl = false;
    int beeps = 0;
    std::set<int> selected;
    std::vector<std::string> errors;
    int readingFailures = 0;

    void AppendOutputLine(const std::string& text) override { output.push_back(text); }
    void ClearOutput() override { output.clear(); }
    void showStatus(const std::string& text) override { statuses.push_back(text); }
    void DisplayWrite(int, int row, const std::string& text) override {
        displayWrites.emplace_back(row, text);
    }
    void DisplayClear() override { ++displayClears; }
    void DisplayBacklight(bool on) override { backlight.push_back(on); }
    void ToggleRecorder(RecorderKind kind) override { recorderToggles.push_back(kind); }
    bool ctrlHeld() const override { return ctrl; }
    void Beep() override { ++beeps; }
    void SetLineSelected(int line, bool on) override {
        if (on)
            selected.insert(line);
        else
            selected.erase(line);
    }
    void DeselectAllLines() override { selected.clear(); }
    void ReportError(const std::string& message) override { errors.push_back(message); }
    void ReadingFailed() override { ++readingFailures; }
};

// Counts lines and bytes; the display, the selection and the recorders do nothing.
class QuietProgramHost : public ProgramHost {
public:
    long lines = 0;
    std::size_t bytes = 0;
    int readingFailures = 0;
    bool ctrl = false;

    void AppendOutputLine(const std::string& text) override {
        ++lines;
        bytes += text.size();
    }
    void ClearOutput() override {}
    void showStatus(const std::string&) override {}
    void DisplayWrite(int, int, const std::string&) override {}
    void DisplayClear() override {}
    void DisplayBacklight(bool) override {}
    void ToggleRecorder(RecorderKind) override {}
    bool ctrlHeld() const override { return ctrl; }
    void Beep() override {}
    void SetLineSelected(int, bool) override {}
    void DeselectAllLines() override {}
    void ReportError(const std::string&) override {}
    void ReadingFailed() override { ++readingFailures; }
};
