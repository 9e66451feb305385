// Deciding the mode of a command line and checking its options.
#include "command_line_call.h"

#include <QStringList>
#include <cstring>

// Decides what a command line asks for and checks its options. ParseCommandLine looks for --help
// or -h anywhere first, then chooses the mode by argv[1] and hands the rest to a helper for that
// mode. Any argument not starting a known mode goes to windowCall, which checks the window's
// options. Each path returns a CommandLineCall: a mode with its values, or BadCall whose message
// badCall builds from the problem, the usage and kCommandLineHint.
const char* const kCommandLineHint = "Alle Betriebsarten und Optionen: tessaro --help\n";
const char* const kClassViewUsage = "Aufruf: tessaro --klasse mqtt://RECHNER[:PORT]/KLASSE\n";

namespace {
// With an empty usage, as for --version, the hint follows the problem line directly.
CommandLineCall badCall(const std::string& problem, const char* usage) {
    CommandLineCall call;
    call.mode = CommandLineCall::Mode::BadCall;
    call.message = problem + "\n" + usage + kCommandLineHint;
    return call;
}

CommandLineCall mode(CommandLineCall::Mode m) {
    CommandLineCall call;
    call.mode = m;
    return call;
}

// The window's arguments, checked before any window exists: a Pi without a display must hear
// about a mistyped option, not about a missing display. Single-dash arguments belong to the
// toolkit (-platform, -style, ...).
CommandLineCall windowCall(int argc, char** argv) {
    const char* const usage =
        "Aufruf: tessaro [DATEI.tqx | DATEI.tqm] [--setup DATEI.tqm] [--port PORT [--connect]]\n";
    bool port = false;
    bool connect = false;
    CommandLineCall call = mode(CommandLineCall::Mode::Window);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" || arg == "--setup") {
            // A value is missing when argv ends or the next argument is empty or starts with '-',
            // so "--port --connect" is refused instead of taking --connect as the port name.
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-')
                return badCall("Wert fehlt: " + arg, usage);
            // Only --port counts for the --connect rule; --setup's value is skipped the same way.
            port |= arg == "--port";
            ++i;
        } else if (arg == "--connect") {
            connect = true;
        } else if (arg == "--klasse") {
            // Unlike --port and --setup, the value of --klasse may be empty or start with a dash.
            if (i + 1 >= argc) return badCall("Wert fehlt: --klasse", kClassViewUsage);
            call.klasse = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return badCall("Unbekannte Option: " + arg, usage);
        }
    }
    // Checked after the loop, so the order of the options does not matter: "--connect --port COM3"
    // passes.
    if (connect && !port) return badCall("--connect braucht --port PORT", usage);
    return call;
}

// A mode that takes exactly one port name.
CommandLineCall portCall(CommandLineCall::Mode m, int argc, char** argv, const char* usage) {
    // Three arguments means program, mode and port: "tessaro --probe" gives "PORT fehlt.", and
    // "tessaro --probe COM3 x" gives the other text.
    if (argc == 3 && argv[2][0] != '\0' && argv[2][0] != '-') {
        CommandLineCall call = mode(m);
        call.port = argv[2];
        return call;
    }
    return badCall(argc < 3 ? "PORT fehlt." : "Zu viele oder falsche Angaben.", usage);
}

CommandLineCall runCall(int argc, char** argv) {
    std::string problem;
    const std::optional<RunOptions> options = ParseRunOptions(argc, argv, problem);
    if (!options) return badCall(problem, RunUsage());
    CommandLineCall call = mode(CommandLineCall::Mode::Run);
    call.run = *options;
    return call;
}
} // namespace

CommandLineCall ParseCommandLine(int argc, char** argv) {
    using Mode = CommandLineCall::Mode;
    // This runs before any other check, so "--port -h" asks for help rather than failing for a
    // missing value.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return mode(Mode::Help);
    if (argc < 2) return mode(Mode::Window);
    const std::string name = argv[1];
    if (name == "--version")
        return argc > 2 ? badCall("--version nimmt keine weiteren Angaben.", "")
                        : mode(Mode::Version);
    if (name == "--run") return runCall(argc, argv);
    if (name == "--record") return ParseRecordCall(argc, argv);
    if (name == "--list-ports")
        return argc > 2 ? badCall("--list-ports nimmt keine weiteren Angaben.", "")
                        : mode(Mode::ListPorts);
    if (name == "--list-i2c")
        return argc > 2 ? badCall("--list-i2c nimmt keine weiteren Angaben.", "")
                        : mode(Mode::ListI2c);
    if (name == "--upload-firmware")
        return portCall(Mode::UploadFirmware, argc, argv,
                        "Aufruf: tessaro --upload-firmware PORT\n");
    if (name == "--probe")
        return portCall(Mode::Probe, argc, argv, "Aufruf: tessaro --probe PORT\n");
    return windowCall(argc, argv);
}

CommandLineCall ParseRecordCall(int argc, char** argv) {
    QStringList args;
    // Only argv[0] is dropped, so the list ParseRecordOptions gets starts with "--record" itself.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<RecordOptions> options = ParseRecordOptions(args, error);
    if (!options) {
        CommandLineCall call = mode(CommandLineCall::Mode::BadCall);
        // A recording's error carries only its own text, without a usage line or kCommandLineHint.
        call.message = error.toStdString() + "\n";
        return call;
    }
    CommandLineCall call = mode(CommandLineCall::Mode::Record);
    call.record = *options;
    return call;
}
