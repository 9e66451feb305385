// The whole command-line parser over all modes, from arbitrary arguments and from the
// options of every mode mixed at random: a bad call is a bad call with a message (exit 2
// when run), every mode that would start has options within their ranges, and help wins.
#include "command_line_call.h"
#include "fuzz_check.h"

#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

namespace {
const char* const kWords[] = {"--record",
                              "--run",
                              "--probe",
                              "--list-ports",
                              "--list-i2c",
                              "--upload-firmware",
                              "--help",
                              "-h",
                              "--version",
                              "--port",
                              "--connect",
                              "--duration",
                              "--channel",
                              "--continuous",
                              "--rate",
                              "--x",
                              "--y",
                              "--points",
                              "--seconds",
                              "--format",
                              "--delay",
                              "yt",
                              "xy",
                              "bit",
                              "table",
                              "csv",
                              "vcd",
                              "programm.tqx",
                              "pts/5",
                              "ttyUSB0",
                              "0",
                              "3",
                              "7",
                              "22",
                              "23",
                              "-1",
                              "8190",
                              "8191",
                              "0,5",
                              "1e9",
                              "",
                              "-",
                              "--",
                              "-platform",
                              "--bunt",
                              "../tmp/x",
                              "--setup",
                              "fehlt.tqm",
                              "--trigger",
                              "A:steigt:2,5",
                              "E1:fällt",
                              "B:beide:-1",
                              "--pretrigger",
                              "90",
                              "91",
                              "--stream",
                              "--klasse",
                              "--publish"};

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool helpAsked(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--help" || args[i] == "-h") return true;
    return false;
}

bool validPort(const std::string& port) {
    return !port.empty() && port[0] != '-';
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<std::string> args{"tessaro"};
    const int count = in.ConsumeIntegralInRange(0, 14);
    for (int i = 0; i < count; ++i) {
        std::string arg = in.ConsumeBool() ? std::string(in.PickValueInArray(kWords))
                                           : in.ConsumeRandomLengthString(16);
        arg.resize(std::strlen(arg.c_str())); // an argument is a C string
        args.push_back(arg);
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    const CommandLineCall call = ParseCommandLine(argc, argv.data());
    using Mode = CommandLineCall::Mode;
    const std::string first = argc > 1 ? args[1] : std::string();

    FUZZ_CHECK((call.mode == Mode::Help) == helpAsked(args));
    if (call.mode == Mode::BadCall) {
        FUZZ_CHECK(!call.message.empty() && call.message.back() == '\n');
        // A set-up file that cannot be used is a file's problem, told without the usage.
        FUZZ_CHECK(call.message.find("Aufruf") != std::string::npos ||
                   call.message.find("tessaro --help") != std::string::npos ||
                   call.message.find("Der Messaufbau") == 0);
        return 0;
    }
    FUZZ_CHECK(call.message.empty());
    switch (call.mode) {
    case Mode::Window: {
        std::string klasse; // the last --klasse counts
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--port" || args[i] == "--setup") {
                FUZZ_CHECK(i + 1 < args.size() && validPort(args[i + 1]));
                ++i;
            } else if (args[i] == "--klasse") {
                FUZZ_CHECK(i + 1 < args.size());
                klasse = args[++i];
            } else {
                FUZZ_CHECK(args[i] == "--connect" || !startsWith(args[i], "--"));
            }
        }
        FUZZ_CHECK(call.klasse == klasse);
        break;
    }
    case Mode::Version:
    case Mode::ListPorts:
    case Mode::ListI2c:
        FUZZ_CHECK(argc == 2);
        break;
    case Mode::Probe:
    case Mode::UploadFirmware:
        FUZZ_CHECK(argc == 3 && call.port == args[2] && validPort(call.port));
        FUZZ_CHECK(first == (call.mode == Mode::Probe ? "--probe" : "--upload-firmware"));
        break;
    case Mode::Record: {
        FUZZ_CHECK(first == "--record");
        const RecordOptions& o = call.record;
        const bool xy = o.kind == RecorderKind::Xy;
        FUZZ_CHECK(o.duration >= 0 && o.duration <= 22);
        FUZZ_CHECK(o.channel >= 0 && o.channel <= 6);
        FUZZ_CHECK(o.rate >= 0 && o.rate <= 4 && o.x >= 0 && o.x <= 4 && o.y >= 0 && o.y <= 4);
        FUZZ_CHECK(o.points >= 1 && o.points <= 8190);
        FUZZ_CHECK(o.seconds == 0 || (o.seconds >= 0.001 && o.seconds <= 2000000.0));
        FUZZ_CHECK(!xy || (o.seconds > 0 && !o.continuous));
        FUZZ_CHECK(o.format != RecordOptions::Format::Vcd || o.kind == RecorderKind::Bit);
        FUZZ_CHECK(o.port.isEmpty() || validPort(o.port.toStdString()));
        FUZZ_CHECK(!xy || !o.trigger.enabled());
        FUZZ_CHECK(o.trigger.preTriggerPercent >= 0 &&
                   o.trigger.preTriggerPercent <= kMaxPreTrigger);
        break;
    }
    case Mode::Run:
        FUZZ_CHECK(first == "--run");
        FUZZ_CHECK(!call.run.file.empty() && call.run.file[0] != '-');
        FUZZ_CHECK(call.run.delay >= 0 && call.run.delay <= 7);
        FUZZ_CHECK(call.run.port.empty() || validPort(call.run.port));
        break;
    case Mode::Help:
    case Mode::BadCall:
        break;
    }
    return 0;
}
