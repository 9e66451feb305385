// Soak against the virtual box: a looping program all the time and, a third of the time each,
// the Y-t and the bit recorder in continuous mode at the fastest duration (1 s) and the XY
// recorder at its fastest rate while input A moves, on one connection and one thread as in
// the window, for MINUTES minutes. Prints resident memory after the warm-up, after each
// recorder and at the end, samples (XY: points) expected and received, every reply timeout,
// and the CPU time the program took.
// Usage: bench_soak [MINUTES] [DELAY_POSITION]
#include "bit_recorder.h"
#include "clock.h"
#include "counts_per_volt.h"
#include "fake_program_host.h"
#include "interfacebox.h"
#include "program_run.h"
#include "recorder_host.h"
#include "recorder_tables.h"
#include "virtual_box.h"
#include "xy_recorder.h"
#include "yt_recorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace ib = interfacebox;

namespace {
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The connect button's sequence; true when the box answered.
bool connectBox(const QString& port) {
    ib::OpenSerialPortFromSettings(port.toStdString());
    ib::FlushSerialInput();
    ib::ReadDigitalInputs();
    if (!ib::IsConnected()) {
        ib::CloseSerialPort();
        return false;
    }
    ib::IdentifyDevice();
    return ib::IsConnected();
}

// CPU seconds (user and system) the process has used.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Counts {
    int timeouts = 0;   // the recorder's readings of -1: no answer within 505 ms
    int reconnects = 0; // connects after a timeout
};

class SoakRecorderHost : public RecorderHost {
public:
    explicit SoakRecorderHost(Counts& counts) : m_counts(counts) {}
    void readingFailed() override { ++m_counts.timeouts; }
    void showStatus(const QString&) override {}
    double countsPerVolt() const override { return ib::kCountsPerVolt5V; }

private:
    Counts& m_counts;
};

// Counts up, writes it to the outputs, reads every input on most passes.
const std::vector<std::string> kLoop{"PROGRAMM",
                                     " Wiederhole",
                                     " \tZahl + 1",
                                     " \tAusgänge = Zahl",
                                     " \tWenn A-Eingang > 20 Dann",
                                     " \t\tSchreibe A-Eingang B-Eingang Eingänge Zahl",
                                     " \tSonst",
                                     " \t\tAusgang 7 = T",
                                     " \tEndeWenn",
                                     " Bis Tastendruck",
                                     "ENDE."};

// What one recorder did during its part of the soak.
struct Phase {
    const char* name;
    long runs = 0;     // finished runs (XY: recordings)
    long received = 0; // samples (XY: counted points)
    long expected = 0; // at the box's pace (XY: the moves of input A)
    long rssEnd = 0;
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int delay = argc > 2 ? std::atoi(argv[2]) : ProgramRun::kStartPosition;
    constexpr qint64 kWarmUpMs = 10'000;
    // Each recorder runs a third of the soak, at least half a minute.
    const qint64 phaseMs = std::max<qint64>(30'000, static_cast<qint64>(minutes * 20'000));

    VirtualBox box;
    QString error;
    if (!box.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Inputs that move the program's branch both ways over the soak.
    box.command(QStringLiteral("a 2.5"));
    box.command(QStringLiteral("b 1.2"));
    box.command(QStringLiteral("in 0x5A"));
    bool connected = false;
    for (int attempt = 0; attempt < 20 && !connected; ++attempt) {
        connected = connectBox(box.port());
        if (!connected) ib::SleepMs(250);
    }
    if (!connected) {
        std::fprintf(stderr, "no answer from the virtual box on %s\n", qPrintable(box.port()));
        return 1;
    }

    // The box's own pace: a reading costs the program's and the box's pauses and the line.
    std::vector<double> replyMs;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        if (ib::ReadAnalogInput(1) >= 0)
            replyMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(replyMs.begin(), replyMs.end());
    const double replyMedianMs = replyMs.empty() ? 0.0 : replyMs[replyMs.size() / 2];

    Counts counts;
    SoakRecorderHost recorderHost(counts);
    const RecorderDuration& fastest = DurationAt(0); // "   1 Sekunde"
    // Samples a run holds at the box's pace, with `readings` readings per sample.
    auto perRunByBox = [&](int readings) {
        const double sampleMs = std::max<double>(fastest.intervalMs(), readings * replyMedianMs);
        return std::min<long>(fastest.samples + 1, static_cast<long>(fastest.runMs / sampleMs) + 1);
    };
    Phase phases[] = {{"Y-t"}, {"bit"}, {"XY"}};

    YtRecorder yt(recorderHost);
    yt.setDuration(0);
    yt.setChannel(ChAB);
    yt.setContinuous(true);
    BitRecorder bit(recorderHost);
    bit.setDuration(0);
    bit.setContinuous(true);
    long fewest = fastest.samples + 1, most = 0; // samples per Y-t run
    QObject::connect(&yt, &TimedRecorder::runFinished, [&] {
        const long n = yt.count() + 1; // the index of the last sample, counted from 0
        ++phases[0].runs;
        phases[0].received += n;
        phases[0].expected += perRunByBox(2);
        fewest = std::min(fewest, n);
        most = std::max(most, n);
    });
    QObject::connect(&bit, &TimedRecorder::runFinished, [&] {
        ++phases[1].runs;
        phases[1].received += bit.count() + 1;
        phases[1].expected += perRunByBox(1);
    });

    // XY at "Sehr Schnell" while input A moves four times a second: each move is one point.
    XyRecorder xy(recorderHost);
    xy.setRate(0);
    xy.setXQuantity(0);
    xy.setYQuantity(1);
    QObject::connect(&xy, &XyRecorder::pointCounted, [&] { ++phases[2].received; });
    QObject::connect(&xy, &XyRecorder::recordingEnded, [&] {
        ++phases[2].runs;
        xy.startStop(); // the point limit: the next recording
    });
    QTimer mover;
    mover.setInterval(250);
    bool high = false;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        high = !high;
        if (box.command(high ? QStringLiteral("a 3.5") : QStringLiteral("a 1.5")))
            ++phases[2].expected;
    });

    QuietProgramHost programHost;
    ProgramText text;
    text.lines = kLoop;
    ProgramRun program(text, programHost);
    program.Slider1Change(delay);

    // A dropped connection is connected again, as the user would press the button.
    QTimer watchdog;
    watchdog.setInterval(1000);
    auto timeouts = [&] { return counts.timeouts + programHost.readingFailures; };
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (!ib::IsConnected() && connectBox(box.port())) ++counts.reconnects;
    });

    QElapsedTimer clock;
    long rssStart = -1;
    long steps = 0;
    QObject::connect(program.TimerRun, &QTimer::timeout, [&] { ++steps; });
    QTimer::singleShot(kWarmUpMs, [&] {
        rssStart = residentKiB();
        std::printf("after %lld s warm-up: resident %ld KiB\n", kWarmUpMs / 1000, rssStart);
        std::fflush(stdout);
    });
    QTimer progress;
    progress.setInterval(60'000);
    QObject::connect(&progress, &QTimer::timeout, [&] {
        std::printf("%5.1f min: Y-t %ld, bit %ld samples, XY %ld points, program steps %ld, "
                    "timeouts %d, resident %ld KiB\n",
                    static_cast<double>(clock.elapsed()) / 60000.0, phases[0].received,
                    phases[1].received, phases[2].received, steps, timeouts(), residentKiB());
        std::fflush(stdout);
    });
    // One recorder after the other.
    QTimer::singleShot(phaseMs, [&] {
        yt.startStop();
        phases[0].rssEnd = residentKiB();
        bit.startStop();
    });
    QTimer::singleShot(2 * phaseMs, [&] {
        bit.startStop();
        phases[1].rssEnd = residentKiB();
        xy.timer()->start();
        xy.startStop();
        mover.start();
    });
    QTimer::singleShot(3 * phaseMs, [&] {
        mover.stop();
        if (xy.recording()) xy.startStop();
        xy.timer()->stop();
        ++phases[2].runs;
        phases[2].rssEnd = residentKiB();
        if (program.IsRunning()) program.ButtonRUNClick();
        app.quit();
    });

    clock.start();
    const double cpuAtStart = cpuSeconds();
    std::printf("soak: %.1f min against %s, program tick %d ms all the time; Y-t, then bit "
                "continuous at \"%s\" (%d samples per %d ms), then XY at \"Sehr Schnell\", "
                "%.1f min each\n",
                static_cast<double>(3 * phaseMs) / 60000.0, qPrintable(box.port()),
                ProgramRun::DelayTable[static_cast<std::size_t>(delay)], fastest.text,
                fastest.samples + 1, fastest.runMs, static_cast<double>(phaseMs) / 60000.0);
    std::fflush(stdout);
    yt.startStop();
    program.ButtonRUNClick();
    watchdog.start();
    progress.start();
    app.exec();

    const long rssEnd = residentKiB();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    const double cpu = cpuSeconds() - cpuAtStart;
    std::printf("\nran %.0f s; resident memory: %ld KiB after warm-up, %ld KiB at the end "
                "(%+ld KiB); CPU %.1f s (%.1f %% of one core)\n",
                seconds, rssStart, rssEnd, rssEnd - rssStart, cpu, 100.0 * cpu / seconds);
    std::printf("box reply %.1f ms: a Y-t run holds %ld samples at the box's pace, a bit run "
                "%ld (%d nominal)\n",
                replyMedianMs, perRunByBox(2), perRunByBox(1), fastest.samples + 1);
    for (const Phase& p : phases)
        std::printf("%-4s %ld %s, %ld %s received, %ld expected; resident %ld KiB after it\n",
                    p.name, p.runs, &p == &phases[2] ? "recordings" : "runs", p.received,
                    &p == &phases[2] ? "points" : "samples", p.expected, p.rssEnd);
    std::printf("Y-t per run %ld..%ld samples\n", fewest > fastest.samples ? 0 : fewest, most);
    std::printf("program steps: %ld, output lines %ld\n", steps, programHost.lines);
    std::printf("reply timeouts: %d (recorder %d, program %d; reconnects %d)\n", timeouts(),
                counts.timeouts, programHost.readingFailures, counts.reconnects);
    ib::ShutdownHardware();
    return 0;
}
