// "tessaro --run FILE.tqx [--port PORT] [--delay POSITION]": runs a program file without a
// window. Output lines go to standard output, status texts and reports to standard error.
#pragma once

#include <optional>

// The exit code when argv[1] is "--run" (0 after a normal end, 1 when the run was stopped
// early, 2 for a bad call or a file that cannot be loaded, 128 + signal number after SIGINT
// or SIGTERM); nothing for any other call.
std::optional<int> RunProgramCommandLine(int argc, char** argv);
