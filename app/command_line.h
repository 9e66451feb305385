// The command line: help and version, the modes that run without a window (probe, port list,
// recordings, programs, firmware upload), and the window's own options.
#pragma once

#include "exit_status.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TForm1;
class RecordSession;
struct CommandLineCall;

// Returns the exit code when argv named a headless mode, help, version or a bad call;
// nothing when the window should open.
std::optional<int> RunCommandLine(int argc, char** argv);

// A recording's parsed call (from ParseRecordCall) without a window: a bad call prints its
// text and ends with kExitBadCall; `prepare` sees the session before it starts.
int RecordFromCommandLine(const CommandLineCall& call,
                          const std::function<void(RecordSession&)>& prepare = {});

// The German usage text of --help.
QString HelpText();

struct WindowOptions {
    QStringList arguments; // the program name and the program file for the window
    QString port;          // --port: added to the port list and selected
    bool connect = false;  // --connect: connected at start as "Seriell verbinden" does
    QString setup;         // --setup: a set-up file applied at start
    QString klasse;        // --klasse URL: the teacher's view instead of the window
};

// Takes the window's own options out of the arguments the toolkit left.
WindowOptions ParseWindowOptions(const QStringList& arguments);

// Adds the port of --port to the window's port list and selects it; with --connect, connects
// to it as soon as the event loop runs.
void ApplyWindowOptions(TForm1& window, const WindowOptions& options);
