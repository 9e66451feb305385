// Command line: help, version, the headless modes (each parses its own options and runs
// through the same logic as the window) and the window's own options.
#include "command_line.h"
#include "class_command_line.h"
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
#include <cstring>
#include <memory>
#include <string>

#ifndef TESSARO_VERSION
#error "TESSARO_VERSION must carry the project version"
#endif

using namespace interfacebox;

namespace {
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

const char* const kHint = "Alle Betriebsarten und Optionen: tessaro --help\n";

int badCall(const std::string& problem, const char* usage) {
    std::fprintf(stderr, "%s\n%s%s", problem.c_str(), usage, kHint);
    return kExitBadCall;
}

// One port a line: the name, a TAB, what it is (scripts that read the first column keep
// working). Ports left out and adapters without a port are explained on standard error.
int listPorts() {
    const SerialPortScan scan = ScanSerialPorts();
    for (const SerialPortInfo& port : scan.ports)
        std::printf("%s\t%s\n", port.name.c_str(), port.description.c_str());
    for (const SkippedPort& port : scan.skipped)
        std::fprintf(stderr, "%s nicht aufgeführt: %s (mit --port %s trotzdem nutzbar).\n",
                     port.name.c_str(), port.reason.c_str(), port.name.c_str());
    if (const std::string missing = MissingAdapterText(); !missing.empty())
        std::fprintf(stderr, "%s\n", missing.c_str());
    return 0;
}

// Connects as the connect button does and prints what the button would show, then one line
// with the readings.
bool probeOnce(const std::string& port) {
    const ConnectResult result = ConnectBox(port, serialSettings());
    if (!result.answered) {
        std::printf("%s\n", result.status.c_str());
        const std::string reason =
            result.opened ? NoAnswerText(port) : PortOpenFailureText(port, result.openErrno);
        if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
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

// The I2C bus of a Raspberry Pi (or the one the settings name) that does not open, and why.
void reportI2cBus() {
    if (!I2cBusExpected()) return;
    const std::string problem = I2cBusProblemText();
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
}

// Which configured chips answer at their addresses, for checking the wiring. Nothing is
// written to them: no greeting on the display, no clearing at the end.
int listI2c() {
    ReadHardwareSettings();
    I2COpenBus();
    const std::string problem = I2cBusProblemText();
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    const std::vector<I2cChipAnswer> answers = ProbeI2cChips();
    I2CCloseBus();
    std::fputs(I2cChipTable(i2cAddresses().busPath, answers).c_str(), stdout);
    const bool any = std::any_of(answers.begin(), answers.end(),
                                 [](const I2cChipAnswer& a) { return a.answered; });
    return any ? 0 : 1;
}

int probe(const std::string& port) {
    LoadHardwareSettings();
    const bool ok = probeOnce(port);
    reportI2cBus();
    ShutdownHardware();
    return ok ? 0 : 1;
}

// The upload of the window's set-up button without a window. The board restarts into the
// new firmware meanwhile; one connect follows it out of its bootloader, as the window's does.
int uploadFirmware(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LoadHardwareSettings();
    const int code = provisioning::UploadFirmwareFromCommandLine(argv[2]);
    if (code == 0) probeOnce(argv[2]);
    ShutdownHardware();
    return code;
}

} // namespace

// A recording; SIGINT and SIGTERM end it with the table so far and the exit code 128 + signal,
// as "--run" does.
int RecordFromCommandLine(int argc, char** argv,
                          const std::function<void(RecordSession&)>& prepare) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<RecordOptions> options = ParseRecordOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return kExitBadCall;
    }
    std::unique_ptr<QCoreApplication> app;
    int appArgc = 1;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(appArgc, argv);
    RecordSession session(*options, stdout, stderr);
    if (prepare) prepare(session);
    StopSignals stopSignals([&session](int signo) { session.stop(128 + signo); });
    return session.exec();
}

namespace {

// Checks the window's arguments before any window exists: a Pi without a display must hear
// about a mistyped option, not about a missing display. Single-dash arguments belong to the
// toolkit (-platform, -style, ...).
std::optional<int> checkWindowArguments(int argc, char** argv) {
    const char* const usage =
        "Aufruf: tessaro [DATEI.tqx | DATEI.tqm] [--setup DATEI.tqm] [--port PORT [--connect]]\n";
    const char* const classUsage = "Aufruf: tessaro --klasse mqtt://RECHNER[:PORT]/KLASSE\n";
    bool port = false;
    bool connect = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" || arg == "--setup") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-')
                return badCall("Wert fehlt: " + arg, usage);
            port |= arg == "--port";
            ++i;
        } else if (arg == "--connect") {
            connect = true;
        } else if (arg == "--klasse") {
            if (i + 1 >= argc) return badCall("Wert fehlt: --klasse", classUsage);
            if (auto problem = CheckClassViewAddress(QString::fromLocal8Bit(argv[++i])))
                return badCall(problem->toStdString(), classUsage);
        } else if (arg.rfind("--", 0) == 0) {
            return badCall("Unbekannte Option: " + arg, usage);
        }
    }
    if (connect && !port) return badCall("--connect braucht --port PORT", usage);
    return std::nullopt;
}

// A mode that takes exactly one port name.
std::optional<std::string> portArgument(int argc, char** argv, const char* usage) {
    if (argc == 3 && argv[2][0] != '\0' && argv[2][0] != '-') return std::string(argv[2]);
    badCall(argc < 3 ? std::string("PORT fehlt.") : std::string("Zu viele oder falsche Angaben."),
            usage);
    return std::nullopt;
}
} // namespace

QString HelpText() {
    return QString::fromUtf8(kHelp);
}

std::optional<int> RunCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    if (argc < 2) return std::nullopt;
    const std::string mode = argv[1];
    if (mode == "--version") {
        if (argc > 2) return badCall("--version nimmt keine weiteren Angaben.", "");
        std::printf("Tessaro %s\n", TESSARO_VERSION);
        return 0;
    }
    if (auto code = RunPublishingCommandLine(argc, argv)) return code;
    if (auto code = RunProgramCommandLine(argc, argv)) return code;
    if (mode == "--record") return RecordFromCommandLine(argc, argv);
    if (mode == "--list-ports") {
        if (argc > 2) return badCall("--list-ports nimmt keine weiteren Angaben.", "");
        return listPorts();
    }
    if (mode == "--list-i2c") {
        if (argc > 2) return badCall("--list-i2c nimmt keine weiteren Angaben.", "");
        return listI2c();
    }
    if (mode == "--upload-firmware") {
        const auto port = portArgument(argc, argv, "Aufruf: tessaro --upload-firmware PORT\n");
        return port ? uploadFirmware(argc, argv) : kExitBadCall;
    }
    if (mode == "--probe") {
        const auto port = portArgument(argc, argv, "Aufruf: tessaro --probe PORT\n");
        return port ? probe(*port) : kExitBadCall;
    }
    return checkWindowArguments(argc, argv);
}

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
    if (!options.setup.isEmpty()) window.OpenSetupFile(options.setup);
    if (options.port.isEmpty()) return;
    window.overview->AddPort(options.port);
    // The window shows first; the connect may wait seconds for a board that resets.
    if (options.connect) window.afterFirstPaint([&window] { window.overview->Button1Click(); });
}
