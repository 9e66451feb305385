// The class network on the command line: "--publish mqtt://HOST[:PORT]/CLASS/STATION" with
// --record, --run or alone (live readings until Ctrl+C), and the check of "--klasse URL".
#pragma once

#include <QString>
#include <optional>

// The exit code when the arguments hold "--publish"; nothing otherwise.
std::optional<int> RunPublishingCommandLine(int argc, char** argv);

// For "--klasse URL": nothing when the address is good, else the German reason.
std::optional<QString> CheckClassViewAddress(const QString& url);

// Opens the teacher's view of the class at `url` (already checked) and runs it until it is
// closed; returns the exit code. Needs the QApplication.
int RunClassView(const QString& url);
