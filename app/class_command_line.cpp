// "--publish": a station without a window. The broker's messages go to standard error as
// status texts; a broker that cannot be reached leaves the measuring alone.
#include "class_command_line.h"
#include "bit_recorder.h"
#include "calibrated_quantities.h"
#include "class_view.h"
#include "command_line.h"
#include "command_line_call.h"
#include "console_output.h"
#include "counts_per_volt.h"
#include "credentials.h"
#include "headless_run.h"
#include "interfacebox.h"
#include "port_diagnosis.h"
#include "record_command.h"
#include "recorder_publishing.h"
#include "station_publisher.h"
#include "station_readings.h"
#include "status_texts.h"
#include "stop_signals.h"
#include "xy_recorder.h"
#include "yt_recorder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
// badCall appends this text after the reason, followed by kCommandLineHint.
const char* const kUsage =
    "Aufruf: tessaro --publish mqtt://RECHNER[:PORT]/KLASSE/STATION [--port PORT]\n"
    "        tessaro --record ... --publish URL\n"
    "        tessaro --run DATEI.tqx ... --publish URL\n";

// The reason, the usage and the hint all go to standard error in a single write, and the return
// value is the bad-call exit code.
int badCall(const QString& problem) {
    console::Write(STDERR_FILENO, problem.toStdString() + "\n" + kUsage + kCommandLineHint);
    return kExitBadCall;
}

void printStatus(const QString& text) {
    console::WriteLine(STDERR_FILENO, text.toStdString());
}

// Live readings only, until SIGINT or SIGTERM; with --port from the box there.
int publishAlone(const std::vector<char*>& args, StationReadings& readings) {
    // args[0] is the program name. The only option accepted is "--port NAME"; a value that is
    // empty or starts with '-' is not taken, so "--port" then counts as unknown. With repeated
    // --port, the last one wins.
    QString port;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (std::strcmp(args[i], "--port") == 0 && i + 1 < args.size() && args[i + 1][0] != '-' &&
            args[i + 1][0] != '\0')
            port = QString::fromLocal8Bit(args[++i]);
        else
            return badCall(
                QStringLiteral("Unbekannte Angabe: %1").arg(QString::fromLocal8Bit(args[i])));
    }
    // The settings are loaded even without --port; only a given port leads to a connect here.
    interfacebox::LoadHardwareSettings();
    if (!port.isEmpty()) {
        const std::string name = port.toStdString();
        const auto result = interfacebox::ConnectBox(name, interfacebox::serialSettings());
        printStatus(QString::fromStdString(result.status));
        if (!result.opened)
            printStatus(
                QString::fromStdString(interfacebox::PortOpenFailureText(name, result.openErrno)));
        // A port that opened but did not answer prints only the status. Either way the hardware is
        // shut down and the station ends before the event loop runs.
        if (!result.answered) {
            interfacebox::ShutdownHardware();
            return kExitFailed;
        }
    }
    bool lost = false;
    // std::exchange makes the lost-connection text print once, however often the box is reported
    // lost.
    readings.boxLost = [&lost] {
        if (!std::exchange(lost, true))
            printStatus(QLatin1String(interfacebox::kConnectionLostStatus));
    };
    int code = kExitOk;
    // A signal stores its exit status (130 for SIGINT, 143 for SIGTERM, per the help text) and
    // leaves the event loop; the code then falls through to the shutdown below.
    const StopSignals stop([&code](int signo) {
        code = ExitStatusOfSignal(signo);
        QCoreApplication::quit();
    });
    // A status line that cannot be written ends the station, as any mode's lost output does.
    console::SetFailureHandler([&code] {
        code = kExitFailed;
        // The quit is queued with a zero timer, so it runs from the event loop rather than inside
        // the write that failed.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    });
    // The handler covers only failures after it is installed, so an earlier failed status line is
    // checked here.
    if (console::FailedErrno() != 0)
        code = kExitFailed; // a line before the handler was lost already
    else
        QCoreApplication::exec();
    // The handler captures the local `code` by reference, so it is removed before this function
    // returns.
    console::SetFailureHandler({});
    interfacebox::ShutdownHardware();
    return code;
}
} // namespace

// ParseBrokerUrl gets false here, as in RunClassView and ClassViewClick, while the --publish path
// passes true.
std::optional<QString> CheckClassViewAddress(const QString& url) {
    QString error;
    if (ParseBrokerUrl(url, false, error)) return std::nullopt;
    return error;
}

int RunClassView(const QString& url) {
    QString error;
    const auto address = ParseBrokerUrl(url, false, error);
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Credentials are read only when the address parsed; otherwise `error` still holds the parse
    // reason. Either failure prints just that one line.
    const auto credentials = address ? LoadCredentials(env, error) : std::nullopt;
    // A reason that could not be written ends the view as any mode's lost output does.
    if (!credentials) {
        printStatus(error);
        return console::ExitCode(kExitBadCall);
    }
    ClassView view(*address, *credentials, env.value(QStringLiteral("TESSARO_MQTT_CAFILE")));
    view.show();
    return console::ExitCode(QCoreApplication::exec());
}

namespace {
// A recording or a program waits a moment for the broker, so that its first samples reach
// the class; a broker that does not answer by then is left to the retries.
void waitForBroker(StationPublisher& station) {
    // The wait ends at the first of three events: 3 s pass, the client connects, or its state
    // becomes Waiting.
    QEventLoop wait;
    QTimer::singleShot(3000, &wait, &QEventLoop::quit);
    QObject::connect(station.client(), &MqttClient::connected, &wait, &QEventLoop::quit);
    QObject::connect(station.client(), &MqttClient::statusChanged, &wait, [&wait, &station] {
        if (station.client()->state() == MqttClient::State::Waiting) wait.quit();
    });
    wait.exec();
}

// "--record ..." with each recorder's samples published as they are taken; `rest` ends with
// a null pointer.
int recordAndPublish(std::vector<char*>& rest, StationPublisher& station,
                     StationReadings& readings) {
    // The trailing null pointer is not counted in argc, and rest[0] is the program name, as in
    // argv.
    const CommandLineCall call = ParseRecordCall(int(rest.size()) - 1, rest.data());
    // A set-up file's calibrations go out with the live readings, as from the window (a bad
    // call is reported by the recording).
    if (call.mode == CommandLineCall::Mode::Record)
        readings.calibrated = [cals = call.record.calibrations](int a, int b) {
            return CalibratedQuantities(cals, a, b, interfacebox::kCountsPerVolt5V);
        };
    // The prepare hook runs before the recording starts, so every recorder the session creates is
    // linked to the station as soon as it starts.
    return RecordFromCommandLine(call, [&](RecordSession& session) {
        session.recorderStarted = [&](QObject* recorder) {
            // A station on the command line always converts with the 5 V counts per volt; the
            // window asks CountsPerVolt() instead.
            const auto cpv = [] { return interfacebox::kCountsPerVolt5V; };
            if (auto* yt = qobject_cast<YtRecorder*>(recorder)) {
                PublishYtSamples(station, *yt, cpv);
                QObject::connect(yt, &TimedRecorder::sampleStored, &station,
                                 [&readings, yt](int i) {
                                     // An index beyond the stored samples is ignored rather than
                                     // read.
                                     if (i >= int(yt->samples().size())) return;
                                     const YtSample& s = yt->samples()[std::size_t(i)];
                                     readings.noteAnalog(s.A, s.B);
                                 });
            } else if (auto* bit = qobject_cast<BitRecorder*>(recorder)) {
                PublishBitSamples(station, *bit);
            } else if (auto* xy = qobject_cast<XyRecorder*>(recorder)) {
                PublishXyPoints(station, *xy, cpv);
            }
        };
    });
}
} // namespace

// --publish and its value are taken out of argv, and the other arguments keep their order in
// `rest`. argv[0] is never taken as --publish. A second --publish, or a --publish with no value,
// is a bad call.
std::optional<int> RunPublishingCommandLine(int argc, char** argv) {
    std::vector<char*> rest;
    QString url;
    bool named = false;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--publish") == 0) {
            if (named) return badCall(QStringLiteral("--publish ist doppelt angegeben."));
            named = true;
            if (i + 1 >= argc) return badCall(QStringLiteral("Wert fehlt: --publish"));
            url = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        rest.push_back(argv[i]);
    }
    // Without --publish the caller goes on to its own modes.
    if (!named) return std::nullopt;
    QString error;
    const auto address = ParseBrokerUrl(url, true, error);
    if (!address) return badCall(error);
    const auto credentials = LoadCredentials(QProcessEnvironment::systemEnvironment(), error);
    // A credentials problem prints only the reason, without the usage text.
    if (!credentials) {
        printStatus(error);
        return kExitBadCall;
    }

    std::unique_ptr<QCoreApplication> app;
    int appArgc = 1;
    // An application is created only when none exists; it gets argv[0] alone.
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(appArgc, argv);
    StationReadings readings;
    StationPublisher station;
    station.readLive = [&readings] { return readings.read(interfacebox::kCountsPerVolt5V); };
    QObject::connect(&station, &StationPublisher::statusChanged, &station, &printStatus);
    station.start(
        *address, *credentials,
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("TESSARO_MQTT_CAFILE")));

    // The mode is the first argument left after --publish is removed. For example, "tessaro
    // --publish URL --record yt" leaves [tessaro, --record, yt] and records, while "tessaro --port
    // ttyUSB0 --publish URL" leaves "--port" and publishes alone.
    const std::string mode = rest.size() > 1 ? rest[1] : "";
    if (mode == "--record" || mode == "--run") waitForBroker(station);
    // The null terminator is there for the argv-style parsers; publishAlone takes the list without
    // it, so it is popped again there.
    rest.push_back(nullptr);
    const int restArgc = int(rest.size()) - 1;
    int code = kExitOk;
    if (mode == "--record") {
        code = recordAndPublish(rest, station, readings);
    } else if (mode == "--run") {
        std::string problem;
        if (const auto options = ParseRunOptions(restArgc, rest.data(), problem)) {
            code = RunProgramCommandLine(*options);
        } else {
            console::Write(STDERR_FILENO, problem + "\n" + RunUsage() + kCommandLineHint);
            code = kExitBadCall;
        }
    } else {
        rest.pop_back();
        code = publishAlone(rest, readings);
    }
    // The station stops after each mode, including after a bad call of --run or --record.
    station.stop();
    return code;
}
