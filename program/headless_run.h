// "tessaro --run FILE.tqx [--port PORT] [--delay POSITION]": runs a program file without a
// window. Output lines go to standard output, status texts and reports to standard error.
#pragma once

#include <optional>
#include <string>

// The tick slider's position of a run without --delay, as on the RUN page.
constexpr int kDefaultRunDelay = 5;

struct RunOptions {
    std::string file;
    std::string port;             // empty: the simulated inputs
    int delay = kDefaultRunDelay; // the tick slider's position, 0..7
};

// The usage text of the mode, for a bad call.
const char* RunUsage();

// The options after "--run" (argv[2] on); nothing for a bad call, with `problem` naming the bad
// argument. No side effects.
std::optional<RunOptions> ParseRunOptions(int argc, char** argv, std::string& problem);

// Runs the program file: the exit code (0 after a normal end, 1 when the run was stopped
// early or its output could not be written, 2 for a file that cannot be loaded, 3 when the box
// was lost, 128 + signal number after SIGINT or SIGTERM).
int RunProgramCommandLine(const RunOptions& options);
