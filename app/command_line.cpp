// Headless modes: each parses its own options and runs through the same logic as the window.
#include "command_line.h"
#include "clock.h"
#include "firmware_upload.h"
#include "headless_run.h"
#include "interfacebox.h"
#include "record_command.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>

using namespace interfacebox;

namespace {
int listPorts() {
    const std::string names = ListSerialPorts();
    std::size_t start = 0;
    while (start < names.size()) {
        auto comma = names.find(',', start);
        if (comma == std::string::npos) comma = names.size();
        std::printf("%s\n", names.substr(start, comma - start).c_str());
        start = comma + 1;
    }
    return 0;
}

// Connects as the connect button does and prints what the button would show, then one line
// with the readings. Prints nothing when `quiet` and no box answered.
bool probeOnce(const std::string& port, bool quiet) {
    const ConnectResult result = ConnectBox(port, serialSettings());
    if (!result.answered) {
        if (!quiet) std::printf("%s\n", result.status.c_str());
        return false;
    }
    std::printf("%s\n", result.status.c_str());
    const RawValue a = ReadAnalogInput(1);
    const RawValue b = ReadAnalogInput(2);
    const RawValue d = ReadDigitalInputs();
    std::printf("A=%d (%.2f V) B=%d (%.2f V) DIN=%d\n", a, a / 51.0, b, b / 51.0, d);
    CloseSerialPort();
    return a >= 0 && b >= 0 && d >= 0;
}

int probe(const std::string& port) {
    LoadHardwareSettings();
    const bool ok = probeOnce(port, false);
    ShutdownHardware();
    return ok ? 0 : 1;
}

// The upload of the window's set-up button without a window. The board restarts into the
// new firmware meanwhile; it is connected up to three times, as the window connects.
int uploadFirmware(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LoadHardwareSettings();
    const int code = provisioning::UploadFirmwareFromCommandLine(argv[2]);
    if (code == 0) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (probeOnce(argv[2], attempt < 2)) break;
            SleepMs(100);
        }
    }
    ShutdownHardware();
    return code;
}
} // namespace

std::optional<int> RunCommandLine(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string mode = argv[1];
    if (auto code = RunProgramCommandLine(argc, argv)) return code;
    if (mode == "--record") return RunRecordCommand(argc, argv);
    if (mode == "--list-ports") return listPorts();
    if (mode == "--upload-firmware") {
        if (argc < 3) {
            std::fprintf(stderr, "Aufruf: tessaro --upload-firmware PORT\n");
            return 2;
        }
        return uploadFirmware(argc, argv);
    }
    if (mode == "--probe") {
        if (argc < 3) {
            std::fprintf(stderr, "Aufruf: tessaro --probe PORT\n");
            return 2;
        }
        return probe(argv[2]);
    }
    return std::nullopt;
}
