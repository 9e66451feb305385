// Command line: help, version, the headless modes (each parses its own options and runs
// through the same logic as the window) and the window's own options.
#include "command_line.h"
#include "class_command_line.h"
#include "command_line_call.h"
#include "console_output.h"
#include "counts_per_volt.h"
#include "firmware_upload.h"
#include "headless_run.h"
#include "i2c_diagnosis.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "port_diagnosis.h"
#include "ports.h"
#include "record_command.h"
#include "stop_signals.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#ifndef TESSARO_VERSION
#error "TESSARO_VERSION must carry the project version"
#endif

using namespace interfacebox;

namespace {
// Printed to standard output for --help, and returned by HelpText().
const char* const kHelp =
    "Aufruf: tessaro [DATEI.tqx | DATEI.tqm] [--setup DATEI.tqm] [--port PORT [--connect]]\n"
    "        tessaro --list-ports | --list-i2c | --probe PORT | --upload-firmware PORT\n"
    "        tessaro --record yt|xy|bit [OPTIONEN]\n"
    "        tessaro --run DATEI.tqx [--port PORT] [--delay P]\n"
    "        tessaro --publish mqtt://RECHNER[:PORT]/KLASSE/STATION [--port PORT]\n"
    "        tessaro --klasse mqtt://RECHNER[:PORT]/KLASSE\n"
    "        tessaro --help | --version\n"
    "\n"
    "Ohne Betriebsart öffnet Tessaro das Fenster:\n"
    "  DATEI.tqx             lädt diese Programmdatei beim Start\n"
    "  DATEI.tqm             übernimmt diesen Messaufbau beim Start: Kalibrierung,\n"
    "                        Schreiber, Auslöser, Programm und Anleitung\n"
    "  --setup DATEI.tqm     ebenso, auch neben einer Programmdatei\n"
    "  --port PORT           nimmt PORT in die Liste der Schnittstellen auf (auch ein\n"
    "                        Pseudo-Terminal wie pts/5) und wählt ihn aus\n"
    "  --connect             verbindet beim Start mit PORT wie \"Seriell verbinden\"\n"
    "  --klasse URL          öffnet statt dessen die Klassenansicht: eine Kachel je Station\n"
    "                        der Klasse, z. B. mqtt://schule.lan/7b\n"
    "\n"
    "Betriebsarten ohne Fenster:\n"
    "  --list-ports          gibt die seriellen Schnittstellen aus, eine je Zeile: Name,\n"
    "                        Tabulator, was angeschlossen ist (z. B. CH340, Arduino Uno)\n"
    "  --list-i2c            prüft, welche der eingestellten I²C-Bausteine an ihrer Adresse\n"
    "                        antworten (Bus und Adressen aus tessaro.ini); Rückgabe 0, wenn\n"
    "                        einer antwortet\n"
    "  --probe PORT          verbindet wie \"Seriell verbinden\", gibt den Statustext und eine\n"
    "                        Zeile mit A, B (roh und in Volt) und dem Eingangsbyte aus\n"
    "  --upload-firmware PORT  richtet einen Arduino Uno an PORT als Interface ein\n"
    "  --record yt           TY-Schreiber: A und B über die Zeit\n"
    "  --record xy           XY-Schreiber: eine Größe über einer anderen\n"
    "  --record bit          Bit-Schreiber: die acht Digitaleingänge über die Zeit\n"
    "  --run DATEI.tqx       führt eine Programmdatei aus: Ausgaben auf stdout,\n"
    "                        Statustexte auf stderr\n"
    "  --publish URL         sendet die Messwerte an die Klasse (URL wie\n"
    "                        mqtt://schule.lan/7b/Tisch%203, mqtts:// verschlüsselt), allein\n"
    "                        bis Strg+C, oder zusammen mit --record oder --run\n"
    "  --help                zeigt diesen Text\n"
    "  --version             gibt die Version aus\n"
    "\n"
    "Optionen von --record (die Tabelle kommt auf stdout, Statustexte auf stderr):\n"
    "  --duration I          yt, bit: Dauer eines Laufs, Eintrag 0-22 der Liste\n"
    "                        (0 = 1 s, 3 = 10 s, 7 = 60 s, 14 = 60 min, 22 = 24 h; sonst 3)\n"
    "  --channel C           yt: 0 A, 1 B, 2 A und B, 3 A-B, 4 B-A, 5 A+B, 6 A*B (sonst 0)\n"
    "  --continuous          yt, bit: ein Lauf nach dem anderen; Tabellen durch eine\n"
    "                        Leerzeile getrennt, CSV mit einer Kopfzeile und der Spalte\n"
    "                        run, VCD mit allen Läufen auf einer Zeitachse\n"
    "  --rate R              xy: Messfolge 0 Sehr Schnell (10 ms), 1 Schnell (100 ms),\n"
    "                        2 Mittel (1 s), 3 Langsam (5 s), 4 Sehr Langsam (60 s); sonst 2\n"
    "  --x Q, --y Q          xy: Größen 0 A, 1 B, 2 A-B, 3 B-A, 4 A+B (sonst 0 und 1)\n"
    "  --points N            xy: endet nach N Messpunkten (1-8190, sonst 8190); ein Punkt\n"
    "                        zählt nur, wenn sich der Messwert ändert\n"
    "  --seconds S           endet spätestens nach S Sekunden (xy ohne Angabe 60)\n"
    "  --format F            Ausgabe: table (Tabelle mit Tabulatoren, sonst), csv (mit\n"
    "                        Datum und Uhrzeit jedes Messwerts), oder bei bit vcd (Value\n"
    "                        Change Dump für Logikanalyse-Programme)\n"
    "  --stream              gibt jede Zeile sofort aus, sobald sie gemessen ist, statt am\n"
    "                        Ende des Laufs\n"
    "  --port PORT           misst an der Box an PORT statt mit simulierten Eingängen\n"
    "  --trigger Q:F[:P]     yt, bit: wartet auf einen Auslöser, t = 0 ist der Messwert, der\n"
    "                        ihn erfüllt; Quelle Q: A, B oder E1-E8; Flanke F: steigt, fällt\n"
    "                        oder beide; Pegel P in Volt nur bei A und B, Dezimalkomma oder\n"
    "                        -punkt (z. B. A:steigt:2,5 oder E1:fällt)\n"
    "  --pretrigger P        yt, bit: Anteil des Laufs vor dem Auslöser in Prozent, 0-90\n"
    "                        (sonst 10); diese Messwerte haben negative Zeiten\n"
    "  --setup DATEI.tqm     übernimmt Kalibrierung (CSV-Spalten wie A_°C), Einstellungen\n"
    "                        und Auslöser des Schreibers aus einem Messaufbau; Optionen\n"
    "                        daneben haben Vorrang\n"
    "\n"
    "Optionen von --run:\n"
    "  --port PORT           verbindet vor dem Start mit der Box an PORT\n"
    "  --delay P             Takt 0-7: 1, 10, 20, 50, 100, 200, 500, 1000 ms je Zeile (sonst 5)\n"
    "\n"
    "Benutzer und Passwort des Brokers nie auf der Befehlszeile, sondern in\n"
    "TESSARO_MQTT_USER und TESSARO_MQTT_PASSWORD oder in der Datei\n"
    "~/.config/tessaro/mqtt-zugang (user=..., password=..., nur für den Besitzer lesbar;\n"
    "eine andere Datei nennt TESSARO_MQTT_CREDENTIALS). TESSARO_MQTT_CAFILE nennt das\n"
    "CA-Zertifikat für mqtts://.\n"
    "\n"
    "PORT ist ein Gerätename ohne /dev/, z. B. ttyUSB0, ttyACM0 oder pts/5.\n"
    "Strg+C (SIGINT) oder SIGTERM beenden --record und --run sauber: was bis dahin\n"
    "aufgezeichnet ist, wird ausgegeben.\n"
    "\n"
    "Rückgabewerte: 0 erfolgreich; 1 keine Box, Datei- oder Übertragungsfehler;\n"
    "2 falscher Aufruf; 3 Box während der Aufzeichnung verloren; 130 nach SIGINT,\n"
    "143 nach SIGTERM.\n";

// One port a line: the name, a TAB, what it is (scripts that read the first column keep
// working). Ports left out and adapters without a port are explained on standard error.
int listPorts() {
    // A failed write to standard output stops the list and skips the notes on standard error.
    const SerialPortScan scan = ScanSerialPorts();
    for (const SerialPortInfo& port : scan.ports)
        if (!console::WriteLine(STDOUT_FILENO, port.name + "\t" + port.description)) return kExitOk;
    for (const SkippedPort& port : scan.skipped)
        console::WriteLine(STDERR_FILENO, port.name + " nicht aufgeführt: " + port.reason +
                                              " (mit --port " + port.name + " trotzdem nutzbar).");
    if (const std::string missing = MissingAdapterText(); !missing.empty())
        console::WriteLine(STDERR_FILENO, missing);
    return kExitOk;
}

// Connects as the connect button does and prints what the button would show, then one line
// with the readings.
bool probeOnce(const std::string& port) {
    // The status goes to standard output in every case. The reason goes to standard error:
    // NoAnswerText when the port opened but no box answered, or the open failure with its errno.
    const ConnectResult result = ConnectBox(port, serialSettings());
    if (!result.answered) {
        console::WriteLine(STDOUT_FILENO, result.status);
        const std::string reason =
            result.opened ? NoAnswerText(port) : PortOpenFailureText(port, result.openErrno);
        if (!reason.empty()) console::WriteLine(STDERR_FILENO, reason);
        return false;
    }
    console::WriteLine(STDOUT_FILENO, result.status);
    const RawValue a = ReadAnalogInput(1);
    const RawValue b = ReadAnalogInput(2);
    const RawValue d = ReadDigitalInputs();
    // snprintf cuts the line to the buffer rather than overrunning it.
    char line[96];
    std::snprintf(line, sizeof line, "A=%d (%.2f V) B=%d (%.2f V) DIN=%d", a, a / kCountsPerVolt5V,
                  b, b / kCountsPerVolt5V, d);
    console::WriteLine(STDOUT_FILENO, line);
    CloseSerialPort();
    // A negative raw value counts as a failed read, so the probe succeeds only when all three
    // reads succeed.
    return a >= 0 && b >= 0 && d >= 0;
}

// The I2C bus of a Raspberry Pi (or the one the settings name) that does not open, and why.
void reportI2cBus() {
    // Nothing is printed when no I²C bus is expected on this machine.
    if (!I2cBusExpected()) return;
    const std::string problem = I2cBusProblemText();
    if (!problem.empty()) console::WriteLine(STDERR_FILENO, problem);
}

// The settings file, and why it was not read when something of its name is there.
void reportSettingsFile() {
    // SettingsFileProblem() is called twice: once to test it and once to print it.
    if (!SettingsFileProblem().empty()) console::WriteLine(STDERR_FILENO, SettingsFileProblem());
}

// Which configured chips answer at their addresses, for checking the wiring. Nothing is
// written to them: no greeting on the display, no clearing at the end.
int listI2c() {
    // The settings are read without LoadHardwareSettings, so the display is not greeted. The exit
    // code is 0 only when at least one configured chip answers, and a bus that does not open fails
    // at once.
    ReadHardwareSettings();
    reportSettingsFile();
    I2COpenBus();
    const std::string problem = I2cBusProblemText();
    if (!problem.empty()) {
        console::WriteLine(STDERR_FILENO, problem);
        return kExitFailed;
    }
    const std::vector<I2cChipAnswer> answers = ProbeI2cChips();
    I2CCloseBus();
    // The table goes to standard output, so it can be piped; the problems go to standard error.
    console::Write(STDOUT_FILENO, I2cChipTable(i2cAddresses().busPath, answers));
    const bool any = std::any_of(answers.begin(), answers.end(),
                                 [](const I2cChipAnswer& a) { return a.answered; });
    return any ? kExitOk : kExitFailed;
}

// The settings, the bus and the display's greeting, as the window starts them.
void loadSettings() {
    // Settings problems are reported right after loading, before any port is opened.
    LoadHardwareSettings();
    reportSettingsFile();
}

// The I²C bus is reported after the probe, and the hardware is shut down whatever the result.
int probe(const std::string& port) {
    loadSettings();
    const bool ok = probeOnce(port);
    reportI2cBus();
    ShutdownHardware();
    return ok ? kExitOk : kExitFailed;
}

// The upload of the window's set-up button without a window; its one connect afterwards is a
// probe that prints what answered.
int uploadFirmware(const std::string& port) {
    // The upload needs a Qt event loop, so it builds its own application object with the fixed
    // name "tessaro".
    int appArgc = 1;
    char name[] = "tessaro";
    char* appArgv[] = {name, nullptr};
    QCoreApplication app(appArgc, appArgv);
    loadSettings();
    // The probe's result is not used; the exit code is the upload's own.
    const int code =
        provisioning::UploadFirmwareFromCommandLine(port, [&port] { probeOnce(port); });
    ShutdownHardware();
    return code;
}

// A recording; SIGINT and SIGTERM end it with the table so far and the exit code 128 + signal,
// as "--run" does.
int record(const RecordOptions& options, const std::function<void(RecordSession&)>& prepare) {
    // An existing application is reused, as the --publish path has created one already.
    std::unique_ptr<QCoreApplication> app;
    int appArgc = 1;
    char name[] = "tessaro";
    char* appArgv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(appArgc, appArgv);
    RecordSession session(options, stdout, stderr);
    // prepare runs before the signal handler and exec(), so the hooks it installs are in place
    // before the first sample.
    if (prepare) prepare(session);
    // Without SA_RESTART: a write blocked on a stalled terminal returns, so the recording ends.
    StopSignals stopSignals([&session](int signo) { session.stop(ExitStatusOfSignal(signo)); },
                            StopSignals::Interrupted::Return);
    const int code = session.exec();
    // A received signal overrides the session's own code.
    return StopSignals::received() != 0 ? ExitStatusOfSignal(StopSignals::received()) : code;
}

std::optional<int> runMode(int argc, char** argv) {
    using Mode = CommandLineCall::Mode;
    const CommandLineCall call = ParseCommandLine(argc, argv);
    // "--publish" goes with several modes; the class network parses such a call itself.
    if (call.mode != Mode::Help && argc > 1 && std::string(argv[1]) != "--version")
        if (auto code = RunPublishingCommandLine(argc, argv)) return code;
    switch (call.mode) {
    case Mode::Window:
        // Window mode returns nullopt so that the caller opens the window. --klasse is only
        // checked here, and a good address also falls through to the window start.
        if (call.klasse.empty()) return std::nullopt;
        if (auto problem = CheckClassViewAddress(QString::fromLocal8Bit(call.klasse.c_str()))) {
            console::Write(STDERR_FILENO,
                           problem->toStdString() + "\n" + kClassViewUsage + kCommandLineHint);
            return kExitBadCall;
        }
        return std::nullopt;
    case Mode::BadCall:
        console::Write(STDERR_FILENO, call.message);
        return kExitBadCall;
    case Mode::Help:
        console::Write(STDOUT_FILENO, kHelp);
        return kExitOk;
    case Mode::Version:
        console::WriteLine(STDOUT_FILENO, "Tessaro " TESSARO_VERSION);
        return kExitOk;
    case Mode::ListPorts:
        return listPorts();
    case Mode::ListI2c:
        return listI2c();
    case Mode::Probe:
        return probe(call.port);
    case Mode::UploadFirmware:
        return uploadFirmware(call.port);
    case Mode::Record:
        return record(call.record, {});
    case Mode::Run:
        return RunProgramCommandLine(call.run);
    }
    // Reached only for a mode value that none of the cases name.
    return std::nullopt;
}
} // namespace

int RecordFromCommandLine(const CommandLineCall& call,
                          const std::function<void(RecordSession&)>& prepare) {
    // A call that did not parse as a recording prints its parser message as a bad call.
    if (call.mode != CommandLineCall::Mode::Record) {
        console::Write(STDERR_FILENO, call.message);
        return kExitBadCall;
    }
    return record(call.record, prepare);
}

QString HelpText() {
    return QString::fromUtf8(kHelp);
}

std::optional<int> RunCommandLine(int argc, char** argv) {
    // A reader that goes away (| head) becomes an error of the write: the mode ends cleanly,
    // closing its port, instead of being killed mid-line.
    console::IgnoreBrokenPipes();
    // nullopt means that no headless mode ran and the caller should open the window.
    const std::optional<int> code = runMode(argc, argv);
    if (!code) return std::nullopt;
    return console::ExitCode(*code);
}

// An option given as the last argument without its value falls into `arguments`, as does anything
// unknown. For a repeated option, the last value wins.
WindowOptions ParseWindowOptions(const QStringList& arguments) {
    WindowOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--port") && i + 1 < arguments.size())
            options.port = arguments[++i];
        else if (arg == QLatin1String("--setup") && i + 1 < arguments.size())
            options.setup = arguments[++i];
        else if (arg == QLatin1String("--connect"))
            options.connect = true;
        else if (arg == QLatin1String("--klasse") && i + 1 < arguments.size())
            options.klasse = arguments[++i];
        else
            options.arguments << arg;
    }
    return options;
}

void ApplyWindowOptions(TForm1& window, const WindowOptions& options) {
    // The setup file is opened first, so a port option does not interfere with it. --connect has
    // no effect without --port.
    if (!options.setup.isEmpty()) window.OpenSetupFile(options.setup);
    if (options.port.isEmpty()) return;
    window.overview->AddPort(options.port);
    // The window shows first; the connect may wait seconds for a board that resets.
    if (options.connect) window.afterFirstPaint([&window] { window.overview->Button1Click(); });
}
