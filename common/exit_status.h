// The exit codes of the command-line modes, one list for all of them; the usage text of
// --help names them too.
#pragma once

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,  // no box answered, a file, the transfer or the output failed
    kExitBadCall = 2, // wrong arguments or an unusable file named by them
    kExitBoxLost = 3, // the box stopped answering during a recording or a run
};

// A mode ended by a signal exits as a shell reports a process killed by it.
constexpr int ExitStatusOfSignal(int signo) {
    return 128 + signo;
}
