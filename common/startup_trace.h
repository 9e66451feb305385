// Checkpoints of the program's start, for finding where its time goes. With the environment
// variable TESSARO_STARTUP_TRACE set, each checkpoint prints one line on stderr: the wall
// time since the first checkpoint, the CPU time the process has used since its exec (all its
// threads), and the step's name. With the
// value "quit" the window closes itself once its start-up is complete (for profilers that
// count a whole run). Unset, a checkpoint costs one test of a flag.
#pragma once

namespace startup_trace {

bool enabled();
// True when the trace asks the window to quit after its start-up.
bool quitWhenStarted();
void mark(const char* step);

} // namespace startup_trace
