// The "SignalTon" command: a short 440 Hz tone through a fixed shell line.
#pragma once

#include <QString>

enum class ToneResult {
    Played,      // the shell ran the tone line
    ToolMissing, // no tone tool on this system: the caller beeps instead
    ShellFailed, // the shell could not be started: error holds the report
};

struct ToneOutcome {
    ToneResult result = ToneResult::Played;
    QString error;
};

// Where the tone comes from; tests point these elsewhere.
struct ToneCommand {
    QString shell = QStringLiteral("/bin/bash");
    QString tool = QStringLiteral("speaker-test");
};

// Runs the shell with the fixed tone line (no other text ever reaches the shell) and waits
// for it to end, about 80 ms; its output is discarded.
ToneOutcome PlaySignalTone(const ToneCommand& command = {});
