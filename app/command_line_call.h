// What a command line asks for, decided before anything runs: the mode with its options, or
// a bad call with the text that explains it. No side effects, so it can be checked alone.
#pragma once

#include "headless_run.h"
#include "record_command.h"

#include <string>

struct CommandLineCall {
    enum class Mode {
        Window,
        Help,
        Version,
        ListPorts,
        ListI2c,
        Probe,
        UploadFirmware,
        Record,
        Run,
        BadCall
    };
    Mode mode = Mode::Window;
    std::string port;     // Probe, UploadFirmware
    std::string klasse;   // Window: --klasse URL, the teacher's view (the address unchecked)
    RecordOptions record; // Record
    RunOptions run;       // Run
    std::string message;  // BadCall: the problem, the usage and the hint for standard error
};

// The last line of every bad call's text, and the usage of the teacher's view.
extern const char* const kCommandLineHint;
extern const char* const kClassViewUsage;

// The call of argv (argv[0] is the program). Help wins wherever it stands.
CommandLineCall ParseCommandLine(int argc, char** argv);

// argv as a recording's call (argv[0] is the program): Record with its options, or BadCall.
CommandLineCall ParseRecordCall(int argc, char** argv);
