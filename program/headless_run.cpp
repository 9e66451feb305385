// The command-line program run: the same loading and the same run as the program page,
// with a host that writes to the standard streams.
#include "headless_run.h"

#include "box_link.h"
#include "console_output.h"
#include "exit_status.h"
#include "interfacebox.h"
#include "port_diagnosis.h"
#include "program_file.h"
#include "program_run.h"
#include "stop_signals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
const char* const kUsage =
    "Aufruf: tessaro --run DATEI.tqx [--port PORT] [--delay POSITION]\n"
    "  POSITION: 0 bis 7 (Takt 1, 10, 20, 50, 100, 200, 500, 1000 ms; ohne Angabe 5)\n";

void printLine(std::FILE* stream, const std::string& text) {
    console::WriteLine(stream == stdout ? STDOUT_FILENO : STDERR_FILENO, text);
}

class ConsoleHost : public ProgramHost {
public:
    void appendOutputLine(const std::string& text) override {
        if (!silenced) printLine(stdout, text);
    }
    void clearOutput() override {}
    void showStatus(const std::string& text) override {
        if (!silenced) printLine(stderr, text);
    }
    void toggleRecorder(RecorderKind kind) override {
        printLine(stderr, std::string(" ") + RecorderCaption(kind) +
                              " umgeschaltet (ohne Fenster keine Aufzeichnung)");
    }
    bool ctrlHeld() const override { return false; }
    void beep() override {
        if (isatty(STDERR_FILENO)) console::Write(STDERR_FILENO, "\a");
    }
    void setLineSelected(int, bool) override {}
    void deselectAllLines() override {}
    void showError(const std::string& message) override { printLine(stderr, message); }
    void readingFailed() override {
        if (boxLost) boxLost();
    }

    // After the box was lost nothing more is printed: the step that met the loss would show
    // -1 and simulated readings.
    bool silenced = false;
    std::function<void()> boxLost;
};

// Connects as the connect button does; the run goes on in simulation when no box answers.
interfacebox::ConnectResult connectPort(const std::string& port) {
    using namespace interfacebox;
    ConnectResult result = ConnectBox(port, serialSettings()); // returned: not const, so it moves
    printLine(stderr, result.status);
    if (!result.opened) printLine(stderr, PortOpenFailureText(port, result.openErrno));
    return result;
}

int runProgram(const RunOptions& options) {
    ProgramText text;
    const LoadResult loaded = LoadProgramFile(QString::fromLocal8Bit(options.file.c_str()), text);
    if (loaded.status == LoadStatus::ReadError) {
        printLine(stderr, loaded.error.toStdString());
        return kExitBadCall;
    }
    if (loaded.status == LoadStatus::Rejected) {
        printLine(stderr,
                  RejectedFileText(QString::fromLocal8Bit(options.file.c_str())).toStdString());
        return kExitBadCall;
    }
    interfacebox::LoadHardwareSettings();
    if (const std::string& problem = interfacebox::SettingsFileProblem(); !problem.empty())
        printLine(stderr, problem);
    // A run on a box ends when the box is lost, whether a reading fails or its port hangs up
    // while the program only writes or waits; it never goes on with simulated readings.
    interfacebox::BoxLink link;
    link.setReconnect(false);
    if (!options.port.empty()) {
        const interfacebox::ConnectResult result = connectPort(options.port);
        if (result.answered) link.watch(options.port, interfacebox::serialSettings(), result.kind);
    }

    ConsoleHost host;
    ProgramRun run(text, host);
    run.Slider1Change(options.delay);
    QEventLoop loop;
    int exitCode = kExitOk;
    host.boxLost = [&] {
        if (host.silenced) return;
        interfacebox::CloseSerialPort();
        host.silenced = true;
        exitCode = kExitBoxLost;
        if (run.IsRunning()) run.ButtonRUNClick();
        printLine(stderr,
                  " Programm abgebrochen: Verbindung zur Box an " + options.port + " verloren.");
    };
    QObject::connect(&link, &interfacebox::BoxLink::lost, &loop, [&] { host.boxLost(); });
    QObject::connect(&run, &ProgramRun::runningChanged, &loop, [&](bool running) {
        if (running) return;
        const int ended = run.interpreter.abortReason().empty() ? kExitOk : kExitFailed;
        loop.exit(exitCode != kExitOk ? exitCode : ended);
    });
    const auto stop = [&](int code) {
        exitCode = code;
        if (run.IsRunning())
            run.ButtonRUNClick();
        else
            loop.exit(exitCode);
    };
    // Without SA_RESTART: a write blocked on a full pipe returns, so the run can end.
    const StopSignals stopSignals([&](int signo) { stop(ExitStatusOfSignal(signo)); },
                                  StopSignals::Interrupted::Return);
    // Output that cannot be written ends the run; the write may sit inside a step.
    console::SetFailureHandler([&] { QTimer::singleShot(0, &loop, [&] { stop(kExitFailed); }); });
    run.ButtonRUNClick();
    int code = run.IsRunning() ? loop.exec() : exitCode;
    // A signal that came while the run was ending (its last line waiting on a full pipe).
    if (StopSignals::received() != 0) code = ExitStatusOfSignal(StopSignals::received());
    console::SetFailureHandler({});
    interfacebox::ShutdownHardware();
    return code;
}
} // namespace

static_assert(kDefaultRunDelay == ProgramRun::kStartPosition);

const char* RunUsage() {
    return kUsage;
}

namespace {
// Takes the value of --port or --delay into options; false with the problem when it is invalid.
bool TakeOptionValue(const std::string& arg, const std::string& value, RunOptions& options,
                     std::string& problem) {
    const bool delayOk = value.size() == 1 && value[0] >= '0' && value[0] <= '7';
    const bool portOk = !value.empty() && value[0] != '-';
    if (arg == "--delay" ? !delayOk : !portOk) {
        problem = "Ungültige Angabe: ";
        problem.append(arg).append(" ").append(value);
        return false;
    }
    if (arg == "--delay")
        options.delay = value[0] - '0';
    else
        options.port = value;
    return true;
}
} // namespace

std::optional<RunOptions> ParseRunOptions(int argc, char** argv, std::string& problem) {
    RunOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" || arg == "--delay") {
            if (i + 1 >= argc) {
                problem = "Wert fehlt: " + arg;
                return std::nullopt;
            }
            if (!TakeOptionValue(arg, argv[++i], options, problem)) return std::nullopt;
        } else if (options.file.empty() && !arg.empty() && arg[0] != '-') {
            options.file = arg;
        } else {
            problem = arg.rfind("--", 0) == 0 ? "Unbekannte Option für --run: " + arg
                                              : "Zu viele oder falsche Angaben: " + arg;
            return std::nullopt;
        }
    }
    if (options.file.empty()) {
        problem = "DATEI.tqx fehlt.";
        return std::nullopt;
    }
    return options;
}

int RunProgramCommandLine(const RunOptions& options) {
    std::unique_ptr<QCoreApplication> app;
    static int appArgc = 1;
    static char name[] = "tessaro";
    static char* appArgv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(appArgc, appArgv);
    return runProgram(options);
}
