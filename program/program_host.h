// What a program run needs from its surroundings: the RUN page is one host, the command
// line another. Texts are UTF-8.
#pragma once

#include "recorder_kind.h"

#include <string>

// The recorder's name as the window shows it: "TY-Schreiber", "XY-Schreiber", "Bit-Schreiber".
const char* RecorderCaption(RecorderKind kind);

class ProgramHost {
public:
    virtual ~ProgramHost() = default;

    // The output window Memo1p.
    virtual void appendOutputLine(const std::string& text) = 0;
    virtual void clearOutput() = 0;
    // Replaces the whole status-bar text.
    virtual void showStatus(const std::string& text) = 0;
    // The character display; the defaults drive the device layer's display.
    virtual void displayWrite(int column, int row, const std::string& text);
    virtual void displayClear();
    virtual void displayBacklight(bool on);
    // Starts a stopped recorder or stops a running one, as its start button does.
    virtual void toggleRecorder(RecorderKind kind) = 0;
    virtual bool ctrlHeld() const = 0;
    // The toolkit's beep, used when the tone tool is missing.
    virtual void beep() = 0;
    // Selection of ListBox1p while a run highlights its lines.
    virtual void setLineSelected(int line, bool selected) = 0;
    virtual void deselectAllLines() = 0;
    // The general error report (a line that could not be executed).
    virtual void showError(const std::string& message) = 0;
    // A reading of -1: the box stopped answering.
    virtual void readingFailed() {}
};
