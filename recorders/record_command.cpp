// The headless recordings: options, an optional box on a serial port, and the same recorder
// models the pages use, driven by their own timers on an event loop.
#include "record_command.h"
#include "bit_recorder.h"
#include "box_link.h"
#include "console_output.h"
#include "counts_per_volt.h"
#include "exit_status.h"
#include "export_formats.h"
#include "interfacebox.h"
#include "measuring_setup.h"
#include "port_diagnosis.h"
#include "record_output.h"
#include "recorder_tables.h"
#include "status_texts.h"
#include "xy_recorder.h"
#include "yt_recorder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

// The status bar of the window is standard error here. A text is printed only when it
// differs from the one before, as the status bar shows no change either: a steady XY
// recording would otherwise repeat its remaining points at every tick.
class HeadlessHost : public RecorderHost {
public:
    HeadlessHost(std::FILE* err, std::function<void()> boxLost, InputCalibrations calibrations)
        : m_err(err), m_boxLost(std::move(boxLost)), m_calibrations(std::move(calibrations)) {}
    void readingFailed() override {
        interfacebox::CloseSerialPort();
        showStatus(QLatin1String(interfacebox::kConnectionLostStatus));
        if (m_boxLost) m_boxLost();
    }
    void showStatus(const QString& text) override {
        flushProgress();
        if (text == m_last) return;
        m_last = text;
        printLine(text);
    }
    // A fast XY recording counts down at every point: standard error gets the count at most
    // about once a second, and the last one before any other text and at the end.
    void showProgress(const QString& text) override {
        m_pending = text == m_last ? QString() : text;
        if (!m_progressClock.isValid() || m_progressClock.elapsed() >= kProgressMs) flushProgress();
    }
    void flushProgress() {
        if (m_pending.isEmpty()) return;
        m_progressClock.start();
        m_last = std::exchange(m_pending, QString());
        printLine(m_last);
    }
    void printLine(const QString& text) { console::WriteLine(fileno(m_err), text.toStdString()); }
    double countsPerVolt() const override { return interfacebox::kCountsPerVolt5V; }
    InputCalibrations calibrations() const override { return m_calibrations; }

private:
    static constexpr qint64 kProgressMs = 1000;
    std::FILE* m_err;
    std::function<void()> m_boxLost;
    InputCalibrations m_calibrations;
    QString m_last;
    QString m_pending; // a count not printed yet
    QElapsedTimer m_progressClock;
};

namespace {
bool parseIndex(const QString& text, int count, int& target) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 0 || v >= count) return false;
    target = v;
    return true;
}

// "table", "csv", or "vcd" for the bit recorder.
bool parseFormat(const QString& text, RecordOptions& o) {
    if (text == QLatin1String("table"))
        o.format = RecordOptions::Format::Table;
    else if (text == QLatin1String("csv"))
        o.format = RecordOptions::Format::Csv;
    else if (text == QLatin1String("vcd") && o.kind == RecorderKind::Bit)
        o.format = RecordOptions::Format::Vcd;
    else
        return false;
    return true;
}

// Takes the calibrations and this recorder's settings from a set-up file.
bool applySetup(const QString& path, RecordOptions& o, QString& error) {
    const SetupReadResult read = ReadSetupFile(path);
    if (!read.setup) {
        error = read.error;
        return false;
    }
    const MeasuringSetup& s = *read.setup;
    o.calibrations = s.calibrations;
    switch (o.kind) {
    case RecorderKind::Yt:
        o.duration = s.yt.duration;
        o.channel = s.yt.channel;
        o.continuous = s.yt.continuous;
        o.trigger = s.yt.trigger;
        break;
    case RecorderKind::Xy:
        o.rate = s.xy.rate;
        o.x = s.xy.x;
        o.y = s.xy.y;
        break;
    case RecorderKind::Bit:
        o.duration = s.bit.duration;
        o.continuous = s.bit.continuous;
        o.trigger = s.bit.trigger;
        break;
    }
    return true;
}

// A time limit in seconds, with a decimal point or comma; up to about three weeks, which
// the millisecond timer still holds.
bool parseSeconds(QString text, double& target) {
    bool ok = false;
    const double v = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !(v >= 0.001) || v > 2000000.0) return false;
    target = v;
    return true;
}
} // namespace

QString RecordUsage() {
    return QStringLiteral(
        "Aufruf: tessaro --record yt [--duration I] [--channel C] [--continuous] [--seconds S]\n"
        "                            [--format table|csv] [--stream] [--trigger Q:F[:P]\n"
        "                            [--pretrigger P]] [--setup DATEI.tqm] [--port PORT]\n"
        "        tessaro --record xy [--rate R] [--x Q] [--y Q] [--points N] [--seconds S]\n"
        "                            [--format table|csv] [--stream] [--setup DATEI.tqm]\n"
        "                            [--port PORT]\n"
        "        tessaro --record bit [--duration I] [--continuous] [--seconds S]\n"
        "                             [--format table|csv|vcd] [--stream] [--trigger Q:F[:P]\n"
        "                             [--pretrigger P]] [--setup DATEI.tqm] [--port PORT]\n"
        "Alle Optionen und ihre Werte: tessaro --help");
}

namespace {
// The recorder named after "--record".
bool parseKind(const QString& text, RecorderKind& kind) {
    if (text == QLatin1String("yt"))
        kind = RecorderKind::Yt;
    else if (text == QLatin1String("xy"))
        kind = RecorderKind::Xy;
    else if (text == QLatin1String("bit"))
        kind = RecorderKind::Bit;
    else
        return false;
    return true;
}

// The set-up files first, whatever their place: the other options override what they set.
bool applySetups(const QStringList& args, RecordOptions& o, QString& error) {
    for (qsizetype i = 2; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--setup") && !applySetup(args[i + 1], o, error)) return false;
    }
    return true;
}

using ValueOption = std::pair<const char*, std::function<bool(const QString&)>>;

// Each option with a value, with the parser of its value; an option the recorder does not
// have has an empty name. The parsers write into `o`, the pretrigger and the hint `detail`.
std::vector<ValueOption> valueOptions(RecordOptions& o, std::optional<double>& preTrigger,
                                      QString& detail) {
    const bool xy = o.kind == RecorderKind::Xy;
    const bool yt = o.kind == RecorderKind::Yt;
    return {
        {"--port",
         [&o](const QString& v) {
             o.port = v;
             return !v.isEmpty() && !v.startsWith(QLatin1Char('-'));
         }},
        {"--seconds", [&o](const QString& v) { return parseSeconds(v, o.seconds); }},
        {"--format", [&o](const QString& v) { return parseFormat(v, o); }},
        {!xy ? "--duration" : "",
         [&o](const QString& v) { return parseIndex(v, kDurationCount, o.duration); }},
        {yt ? "--channel" : "",
         [&o](const QString& v) { return parseIndex(v, kYtChannelCount, o.channel); }},
        {xy ? "--rate" : "",
         [&o](const QString& v) { return parseIndex(v, kXyRateCount, o.rate); }},
        {xy ? "--x" : "", [&o](const QString& v) { return parseIndex(v, kXyQuantityCount, o.x); }},
        {xy ? "--y" : "", [&o](const QString& v) { return parseIndex(v, kXyQuantityCount, o.y); }},
        {xy ? "--points" : "",
         [&o](const QString& v) {
             return parseIndex(v, XyRecorder::kPointLimit, o.points) && o.points > 0;
         }},
        {"--setup", [](const QString&) { return true; }},
        {!xy ? "--trigger" : "",
         [&o, &detail](const QString& v) {
             const auto t = ParseTriggerText(v, &detail);
             if (t) o.trigger = *t;
             return t.has_value();
         }},
        {!xy ? "--pretrigger" : "",
         [&preTrigger](const QString& v) {
             preTrigger = ParseDecimal(v);
             return preTrigger && *preTrigger >= 0 && *preTrigger <= kMaxPreTrigger;
         }},
    };
}
} // namespace

std::optional<RecordOptions> ParseRecordOptions(const QStringList& args, QString& error) {
    RecordOptions o;
    auto fail = [&](const QString& problem) {
        error = problem + QLatin1Char('\n') + RecordUsage();
        return std::nullopt;
    };
    if (args.size() < 2 || args[0] != QLatin1String("--record"))
        return fail(QStringLiteral("Welcher Schreiber? yt, xy oder bit fehlt."));
    const QString& kind = args[1];
    if (!parseKind(kind, o.kind))
        return fail(QStringLiteral("Unbekannter Schreiber: %1 (yt, xy oder bit)").arg(kind));
    const bool xy = o.kind == RecorderKind::Xy;
    if (!applySetups(args, o, error)) return std::nullopt;
    std::optional<double> preTrigger;
    QString detail; // what a value should look like, where a bare "invalid" would not help
    const std::vector<ValueOption> options = valueOptions(o, preTrigger, detail);
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& name = args[i];
        if (name == QLatin1String("--continuous") && !xy) {
            o.continuous = true;
            continue;
        }
        if (name == QLatin1String("--stream")) {
            o.stream = true;
            continue;
        }
        const auto option = std::find_if(options.begin(), options.end(), [&](auto& e) {
            return *e.first && name == QLatin1String(e.first);
        });
        if (option == options.end())
            return fail(QStringLiteral("Unbekannte Option für --record %1: %2").arg(kind, name));
        if (i + 1 >= args.size()) return fail(QStringLiteral("Wert fehlt: %1").arg(name));
        const QString& value = args[++i];
        if (!option->second(value))
            return fail(QStringLiteral("Ungültige Angabe: %1 %2").arg(name, value) +
                        (detail.isEmpty() ? QString() : QLatin1Char('\n') + detail));
    }
    if (preTrigger) {
        if (!o.trigger.enabled()) return fail(QStringLiteral("--pretrigger braucht --trigger."));
        o.trigger.preTriggerPercent = *preTrigger;
    }
    if (const auto problem = TriggerProblem(o.trigger, interfacebox::kCountsPerVolt5V))
        return fail(*problem);
    // A steady input adds no XY point, so without a limit the recording would never end.
    if (xy && o.seconds == 0) o.seconds = 60;
    error.clear();
    return o;
}

RecordSession::RecordSession(const RecordOptions& options, std::FILE* out, std::FILE* err)
    : m_options(options), m_out(out), m_link(std::make_unique<interfacebox::BoxLink>()) {
    m_host = std::make_unique<HeadlessHost>(
        err, [this] { boxGone(); }, options.calibrations);
    m_limit.setSingleShot(true);
    m_limit.setTimerType(Qt::PreciseTimer);
    // A series whose box is still away when the time is up ends as a lost box does.
    QObject::connect(&m_limit, &QTimer::timeout, &m_loop, [this] {
        finish(m_timed && m_timed->waitingForBox() ? kExitBoxLost : kExitOk);
    });
    QObject::connect(m_link.get(), &interfacebox::BoxLink::lost, &m_loop,
                     [this] { m_host->readingFailed(); });
    QObject::connect(m_link.get(), &interfacebox::BoxLink::reconnected, &m_loop,
                     [this](const interfacebox::ConnectResult& result) {
                         m_host->showStatus(QString::fromStdString(result.status));
                         if (m_timed) m_timed->boxReturned();
                     });
}

RecordSession::~RecordSession() = default;

// Connects as the connect button does; false when no box answers on the port.
bool RecordSession::connectBox() {
    using namespace interfacebox;
    const std::string port = m_options.port.toStdString();
    const ConnectResult result = ConnectBox(port, serialSettings());
    m_host->showStatus(QString::fromStdString(result.status));
    if (!result.opened)
        m_host->printLine(QString::fromStdString(PortOpenFailureText(port, result.openErrno)));
    if (result.answered) m_link->watch(port, serialSettings(), result.kind);
    return result.answered;
}

int RecordSession::exec() {
    if (m_done) return m_exitCode;
    // The settings file (I2C chips, display, serial line) counts with or without a port.
    interfacebox::LoadHardwareSettings();
    if (const std::string& problem = interfacebox::SettingsFileProblem(); !problem.empty())
        m_host->printLine(QString::fromStdString(problem));
    if (!m_options.port.isEmpty() && !connectBox()) {
        interfacebox::ShutdownHardware();
        return kExitFailed; // no box answered on the port
    }
    // Output that cannot be written ends the recording; the write may sit inside a tick.
    console::SetFailureHandler(
        [this] { QTimer::singleShot(0, &m_loop, [this] { finish(kExitFailed); }); });
    if (m_options.seconds > 0)
        m_limit.start(static_cast<int>(std::lround(m_options.seconds * 1000)));
    if (m_options.kind == RecorderKind::Xy)
        startXy();
    else
        startTimed();
    if (!m_done) m_loop.exec();
    console::SetFailureHandler({});
    interfacebox::ShutdownHardware();
    return m_exitCode;
}

void RecordSession::startTimed() {
    const double k = m_host->countsPerVolt();
    const int interval = DurationAt(m_options.duration).intervalMs();
    m_output = std::make_unique<RecordOutput>(m_options, m_out, k, interval);
    if (m_options.kind == RecorderKind::Yt) {
        auto yt = std::make_unique<YtRecorder>(*m_host);
        yt->setChannel(m_options.channel);
        QObject::connect(yt.get(), &TimedRecorder::sampleCounted, &m_loop,
                         [this, r = yt.get()](int i) {
                             m_output->sample(r->samples()[static_cast<std::size_t>(i)]);
                         });
        m_timed = std::move(yt);
    } else {
        auto bit = std::make_unique<BitRecorder>(*m_host);
        QObject::connect(bit.get(), &TimedRecorder::sampleCounted, &m_loop,
                         [this, r = bit.get()](int i) {
                             // The runs of a continuous series follow each other on one time
                             // line, measured from the first run's first sample.
                             if (!m_seriesStart) m_seriesStart = r->runStartTick();
                             const BitSample& s = r->samples()[static_cast<std::size_t>(i)];
                             const std::uint32_t runStart = r->runStartTick() - *m_seriesStart;
                             m_output->sample(s, static_cast<std::int64_t>(runStart) + s.t);
                         });
        m_timed = std::move(bit);
    }
    m_timed->setDuration(m_options.duration);
    m_timed->setContinuous(m_options.continuous);
    m_timed->setTrigger(m_options.trigger);
    QObject::connect(m_timed.get(), &TimedRecorder::runStarting, &m_loop,
                     [this] { m_output->runStarting(); });
    QObject::connect(m_timed.get(), &TimedRecorder::runLost, &m_loop, [this] { runLost(); });
    if (recorderStarted) recorderStarted(m_timed.get());
    // A finished run is printed at once; in continuous mode the next one has already begun.
    QObject::connect(m_timed.get(), &TimedRecorder::runFinished, &m_loop, [this] {
        m_output->runEnded();
        if (m_options.continuous) return;
        m_done = true;
        m_limit.stop();
        m_output->finish();
        m_loop.quit();
    });
    m_timed->startStop();
}

// The XY recording runs as if its page were shown (timer on) until N points count, the
// point limit or the time limit ends it.
void RecordSession::startXy() {
    m_xy = std::make_unique<XyRecorder>(*m_host);
    m_xy->setXQuantity(m_options.x);
    m_xy->setYQuantity(m_options.y);
    m_xy->setRate(m_options.rate);
    m_output = std::make_unique<RecordOutput>(m_options, m_out, m_host->countsPerVolt(),
                                              m_xy->timer()->interval());
    m_output->runStarting();
    QObject::connect(m_xy.get(), &XyRecorder::pointCounted, &m_loop, [this](int count) {
        m_output->sample(m_xy->points()[static_cast<std::size_t>(count - 1)]);
        if (count >= m_options.points) finish(kExitOk);
    });
    QObject::connect(m_xy.get(), &XyRecorder::recordingEnded, &m_loop, [this] { finish(kExitOk); });
    QObject::connect(m_xy.get(), &XyRecorder::recordingLost, &m_loop,
                     [this] { finish(kExitBoxLost); });
    if (recorderStarted) recorderStarted(m_xy.get());
    m_xy->timer()->start();
    m_xy->startStop();
}

void RecordSession::boxGone() {
    m_link->check();
    if (m_timed) m_timed->boxCheck();
    if (m_xy) m_xy->boxCheck();
}

// The run ended where its box went, with only the samples read from it. A continuous series
// prints it and waits for the same box; otherwise the recording ends here.
void RecordSession::runLost() {
    if (!m_options.continuous) {
        finish(kExitBoxLost);
        return;
    }
    m_output->runEnded();
}

void RecordSession::stop(int exitCode) {
    finish(exitCode);
}

void RecordSession::finish(int exitCode) {
    if (m_done) return;
    m_done = true;
    m_exitCode = exitCode;
    m_limit.stop();
    if (m_timed && m_timed->running()) m_timed->startStop();
    if (m_xy) {
        if (m_xy->recording()) m_xy->startStop();
        m_xy->timer()->stop();
    }
    m_host->flushProgress();
    if (m_output) m_output->finish();
    m_loop.quit();
}

int RunRecording(const RecordOptions& options, std::FILE* out, std::FILE* err) {
    return RecordSession(options, out, err).exec();
}
