// Plays the tone by starting speaker-test in the background for 80 ms.
#include "signal_tone.h"

#include <QProcess>
#include <QStandardPaths>

namespace {
const char* const kToneLine =
    "( speaker-test -t sine -f 440 )& pid=$! ; sleep 0.08s ; kill -9 $pid";
// The line normally ends after about 80 ms; a hung shell must not block the window for long.
constexpr int kToneTimeoutMs = 3000;
} // namespace

ToneOutcome PlaySignalTone(const ToneCommand& command) {
    if (QStandardPaths::findExecutable(command.tool).isEmpty())
        return {ToneResult::ToolMissing, {}};
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.setStandardErrorFile(QProcess::nullDevice());
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.start(command.shell, {QStringLiteral("-c"), QString::fromLatin1(kToneLine)});
    if (!shell.waitForStarted())
        return {ToneResult::ShellFailed,
                QStringLiteral("SignalTon: \"%1\" kann nicht gestartet werden: %2")
                    .arg(command.shell, shell.errorString())};
    if (!shell.waitForFinished(kToneTimeoutMs)) {
        shell.kill();
        shell.waitForFinished();
    }
    return {ToneResult::Played, {}};
}
