// The command-line modes' output on the standard streams. One writer for all of them: it waits
// for the stream and for SIGINT/SIGTERM together, so a reader that stopped reading cannot keep
// a signalled mode from ending, and it remembers the first failed write, so that no mode ends
// with 0 after its output was lost.
#pragma once

#include <functional>
#include <string_view>

namespace console {

// Writes all bytes to the descriptor (normally STDOUT_FILENO or STDERR_FILENO), waiting as
// long as the stream needs. Once StopSignals has seen a signal, what the stream cannot take
// within 200 ms is dropped. Returns false when not everything was written: the stream failed
// now or earlier (nothing more is tried on it), or the rest was dropped after a signal.
bool Write(int fd, std::string_view bytes);
// The text followed by one line feed, in one piece.
bool WriteLine(int fd, std::string_view text);

// The errno of the first failed write, 0 while none failed. EPIPE: the reader went away.
int FailedErrno();

// Called once, at the first failed write, from inside that write: a mode ends itself here
// (through its event loop, as the write may sit deep inside a recorder's tick). Empty: none.
void SetFailureHandler(std::function<void()> handler);

// The exit code of a mode that would end with `code`. After a failed write: 141 (128 + SIGPIPE)
// without a word when the reader went away, as a tool killed by SIGPIPE ends; otherwise 1,
// with one German line on standard error saying which stream failed and why. The codes of
// SIGINT and SIGTERM (130, 143) stand.
int ExitCode(int code);

// Makes a reader that goes away an EPIPE of the write instead of a SIGPIPE that kills the
// process before it can close its port; the headless modes call it first. Child processes
// started through QProcess get the default action back.
void IgnoreBrokenPipes();

// Test hook: forgets a failure and the handler.
void Reset();

} // namespace console
