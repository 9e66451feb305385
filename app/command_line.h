// The command-line modes that run without a window (probe, port list, recordings, programs).
#pragma once

#include <optional>

// Returns the exit code when argv named a headless mode, nothing when the window should open.
std::optional<int> RunCommandLine(int argc, char** argv);
