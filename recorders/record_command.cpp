// The headless recordings: options, an optional box on a serial port, and the same recorder
// models the pages use, driven by their own timers on an event loop.
#include "record_command.h"
#include "bit_recorder.h"
#include "export_formats.h"
#include "interfacebox.h"
#include "recorder_tables.h"
#include "xy_recorder.h"
#include "yt_recorder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <functional>
#include <memory>

namespace {
QString usage() {
    return QStringLiteral(
        "Aufruf: tessaro --record yt --duration I --channel C [--port PORT] [--continuous]\n"
        "        tessaro --record xy --rate R --x Q --y Q [--port PORT] [--points N]\n"
        "        tessaro --record bit --duration I [--port PORT] [--continuous]\n"
        "        ... [--format table|csv] (bit auch: --format vcd)");
}

class HeadlessHost : public RecorderHost {
public:
    explicit HeadlessHost(std::FILE* err) : m_err(err) {}
    void NoHardClick() override {
        interfacebox::CloseSerialPort();
        setStatusText(QStringLiteral(" Verbindung getrennt, Simulation aktiv."));
    }
    void setStatusText(const QString& text) override {
        std::fprintf(m_err, "%s\n", text.toUtf8().constData());
        std::fflush(m_err);
    }
    double countsPerVolt() const override { return 51.0; }

private:
    std::FILE* m_err;
};

void printText(std::FILE* out, const QString& text) {
    std::fputs(text.toUtf8().constData(), out);
    std::fflush(out);
}

// Connects as the connect button does; false when no box answers on the port.
bool connectBox(const QString& port, RecorderHost& host) {
    using namespace interfacebox;
    const ConnectResult result = ConnectBox(port.toStdString(), serialSettings());
    host.setStatusText(QString::fromStdString(result.status));
    return result.answered;
}

int recordTimed(TimedRecorder& recorder, const RecordOptions& o, std::FILE* out,
                const std::function<QString()>& text) {
    QEventLoop loop;
    recorder.setDuration(o.duration);
    recorder.setContinuous(o.continuous);
    QObject::connect(&recorder, &TimedRecorder::runFinished, &loop, [&] {
        printText(out, text());
        if (!o.continuous) loop.quit();
    });
    recorder.startStop();
    loop.exec();
    return 0;
}

// The XY recording runs as if its page were shown (timer on) until N points count or the
// point limit ends it.
int recordXy(RecorderHost& host, const RecordOptions& o, std::FILE* out) {
    QEventLoop loop;
    XyRecorder recorder(host);
    recorder.setXQuantity(o.x);
    recorder.setYQuantity(o.y);
    recorder.setRate(o.rate);
    auto finish = [&] {
        recorder.timer()->stop();
        printText(out, o.format == RecordOptions::Format::Csv
                           ? XyCsv(recorder.points(), recorder.count(), host.countsPerVolt())
                           : FileText(recorder.exportTable()));
        loop.quit();
    };
    QObject::connect(&recorder, &XyRecorder::pointCounted, &loop, [&](int count) {
        if (count >= o.points && recorder.recording()) {
            recorder.startStop();
            finish();
        }
    });
    QObject::connect(&recorder, &XyRecorder::recordingEnded, &loop, finish);
    recorder.timer()->start();
    recorder.startStop();
    if (recorder.recording()) loop.exec();
    return 0;
}

// "table", "csv", or "vcd" for the bit recorder.
bool parseFormat(const QString& text, RecordOptions& o) {
    if (text == QLatin1String("table"))
        o.format = RecordOptions::Format::Table;
    else if (text == QLatin1String("csv"))
        o.format = RecordOptions::Format::Csv;
    else if (text == QLatin1String("vcd") && o.kind == RecordOptions::Kind::Bit)
        o.format = RecordOptions::Format::Vcd;
    else
        return false;
    return true;
}

bool parseIndex(const QString& text, int count, int& target) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 0 || v >= count) return false;
    target = v;
    return true;
}
} // namespace

std::optional<RecordOptions> ParseRecordOptions(const QStringList& args, QString& error) {
    RecordOptions o;
    error = usage();
    if (args.size() < 2 || args[0] != QLatin1String("--record")) return std::nullopt;
    const QString kind = args[1];
    if (kind == QLatin1String("yt"))
        o.kind = RecordOptions::Kind::Yt;
    else if (kind == QLatin1String("xy"))
        o.kind = RecordOptions::Kind::Xy;
    else if (kind == QLatin1String("bit"))
        o.kind = RecordOptions::Kind::Bit;
    else
        return std::nullopt;
    const bool xy = o.kind == RecordOptions::Kind::Xy;
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& name = args[i];
        if (name == QLatin1String("--continuous") && !xy) {
            o.continuous = true;
            continue;
        }
        if (i + 1 >= args.size()) return std::nullopt;
        const QString value = args[++i];
        bool ok = false;
        if (name == QLatin1String("--port")) {
            o.port = value;
            ok = !value.isEmpty();
        } else if (name == QLatin1String("--duration") && !xy)
            ok = parseIndex(value, kDurationCount, o.duration);
        else if (name == QLatin1String("--channel") && o.kind == RecordOptions::Kind::Yt)
            ok = parseIndex(value, kYtChannelCount, o.channel);
        else if (name == QLatin1String("--rate") && xy)
            ok = parseIndex(value, kXyRateCount, o.rate);
        else if (name == QLatin1String("--x") && xy)
            ok = parseIndex(value, kXyQuantityCount, o.x);
        else if (name == QLatin1String("--y") && xy)
            ok = parseIndex(value, kXyQuantityCount, o.y);
        else if (name == QLatin1String("--points") && xy)
            ok = parseIndex(value, 8191, o.points) && o.points > 0;
        else if (name == QLatin1String("--format"))
            ok = parseFormat(value, o);
        if (!ok) {
            error = QStringLiteral("Ungültige Angabe: %1 %2\n").arg(name, value) + usage();
            return std::nullopt;
        }
    }
    error.clear();
    return o;
}

int RunRecording(const RecordOptions& o, std::FILE* out, std::FILE* err) {
    HeadlessHost host(err);
    // The settings file (I2C chips, display, serial line) counts with or without a port.
    interfacebox::LoadHardwareSettings();
    if (!o.port.isEmpty() && !connectBox(o.port, host)) {
        interfacebox::ShutdownHardware();
        return 1;
    }
    int code = 0;
    if (o.kind == RecordOptions::Kind::Yt) {
        YtRecorder recorder(host);
        recorder.setChannel(o.channel);
        code = recordTimed(recorder, o, out, [&] {
            return o.format == RecordOptions::Format::Csv
                       ? YtCsv(recorder.samples(), recorder.count(), o.channel,
                               host.countsPerVolt())
                       : FileText(recorder.exportTable());
        });
    } else if (o.kind == RecordOptions::Kind::Bit) {
        BitRecorder recorder(host);
        code = recordTimed(recorder, o, out, [&] {
            if (o.format == RecordOptions::Format::Csv)
                return BitCsv(recorder.samples(), recorder.count());
            if (o.format == RecordOptions::Format::Vcd)
                return BitVcd(recorder.samples(), recorder.count(), recorder.timer()->interval(),
                              QDateTime::currentDateTime());
            return FileText(recorder.exportTable());
        });
    } else {
        code = recordXy(host, o, out);
    }
    interfacebox::ShutdownHardware();
    return code;
}

int RunRecordCommand(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<RecordOptions> options = ParseRecordOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 2;
    }
    return RunRecording(*options, stdout, stderr);
}
