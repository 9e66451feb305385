// Soak against the virtual box: the Y-t recorder in continuous mode at the fastest duration
// (1 s, 50 samples) and a looping program, on one connection and one thread as in the window,
// for MINUTES minutes. Prints resident memory after the warm-up and at the end, samples
// expected and received, and every reply timeout.
// Usage: bench_soak [MINUTES] [DELAY_POSITION]
#include "clock.h"
#include "fake_program_host.h"
#include "interfacebox.h"
#include "program_run.h"
#include "recorder_host.h"
#include "recorder_tables.h"
#include "virtual_box.h"
#include "yt_recorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

struct Counts {
    int timeouts = 0;   // the recorder's readings of -1: no answer within 505 ms
    int reconnects = 0; // connects after a timeout
};

class SoakRecorderHost : public RecorderHost {
public:
    explicit SoakRecorderHost(Counts& counts) : m_counts(counts) {}
    void NoHardClick() override { ++m_counts.timeouts; }
    void showStatus(const QString&) override {}
    double countsPerVolt() const override { return 51.0; }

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
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int delay = argc > 2 ? std::atoi(argv[2]) : ProgramRun::kStartPosition;
    const qint64 soakMs = static_cast<qint64>(minutes * 60'000);
    constexpr qint64 kWarmUpMs = 10'000;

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
        if (ib::ReadAnalogInput(1) >= 0) replyMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(replyMs.begin(), replyMs.end());
    const double replyMedianMs = replyMs.empty() ? 0.0 : replyMs[replyMs.size() / 2];

    Counts counts;
    SoakRecorderHost recorderHost(counts);
    YtRecorder yt(recorderHost);
    yt.setDuration(0); // "   1 Sekunde": 50 samples, 20 ms apart
    yt.setChannel(ChAB);
    yt.setContinuous(true);
    const RecorderDuration& fastest = DurationAt(0);
    long runs = 0, received = 0, nominal = 0, fewest = fastest.samples + 1, most = 0;
    long runMsTotal = 0;
    QObject::connect(&yt, &TimedRecorder::runFinished, [&] {
        const int n = yt.count() + 1; // the index of the last sample, counted from 0
        const std::int32_t lastT = yt.samples()[static_cast<std::size_t>(yt.count())].t;
        ++runs;
        received += n;
        nominal += fastest.samples + 1;
        runMsTotal += lastT;
        fewest = std::min<long>(fewest, n);
        most = std::max<long>(most, n);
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
        std::printf("%5.1f min: runs %ld, samples %ld, program steps %ld, timeouts %d, "
                    "resident %ld KiB\n",
                    clock.elapsed() / 60000.0, runs, received, steps, timeouts(), residentKiB());
        std::fflush(stdout);
    });
    QTimer::singleShot(std::max(soakMs, kWarmUpMs + 1000), [&] {
        if (yt.running()) yt.startStop();
        if (program.IsRunning()) program.ButtonRUNClick();
        app.quit();
    });

    clock.start();
    std::printf("soak: %.1f min against %s, Y-t continuous at \"%s\" (%d samples per %d ms), "
                "program tick %d ms\n",
                minutes, qPrintable(box.port()), fastest.text, fastest.samples + 1, fastest.runMs,
                ProgramRun::DelayTable[static_cast<std::size_t>(delay)]);
    std::fflush(stdout);
    yt.startStop();
    program.ButtonRUNClick();
    watchdog.start();
    progress.start();
    app.exec();

    const long rssEnd = residentKiB();
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("\nran %.0f s; resident memory: %ld KiB after warm-up, %ld KiB at the end "
                "(%+ld KiB)\n",
                seconds, rssStart, rssEnd, rssEnd - rssStart);
    // Two readings per sample: at the box's pace a run holds fewer samples than the table's.
    const double sampleMs = std::max<double>(fastest.intervalMs(), 2 * replyMedianMs);
    const long perRunByBox =
        std::min<long>(fastest.samples + 1, static_cast<long>(fastest.runMs / sampleMs) + 1);
    std::printf("Y-t runs finished: %ld; samples received %ld, expected %ld at the box's pace "
                "(reply %.1f ms, %ld per run), %ld nominal\n",
                runs, received, runs * perRunByBox, replyMedianMs, perRunByBox, nominal);
    std::printf("per run %ld..%ld samples, %.1f ms apart on average (interval %d ms)\n",
                fewest > fastest.samples ? 0 : fewest, most,
                received > runs ? double(runMsTotal) / double(received - runs) : 0.0,
                fastest.intervalMs());
    std::printf("program steps: %ld, output lines %ld\n", steps, programHost.lines);
    std::printf("reply timeouts: %d (recorder %d, program %d; reconnects %d)\n", timeouts(),
                counts.timeouts, programHost.readingFailures, counts.reconnects);
    ib::ShutdownHardware();
    return 0;
}
