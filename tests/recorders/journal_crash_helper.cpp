// A recording that the crash test kills: the recorder and its journal as the window wires
// them, on an accelerated clock (each tick moves the clock by one interval), printing a line
// per counted sample. Then the same program, started again, reads back what it finds as the
// window's start does.
//
//   journal_crash_helper record yt|xy|bit SETTING TICKS
//       SETTING: the duration entry (yt, bit) or the rate (xy). After TICKS ticks it waits
//       for the kill without ending the run. Prints per counted sample
//       "S index written synced clock-ms record-hex", where the record is the sample as the
//       journal writes it.
//   journal_crash_helper recover
//       Prints "J status samples" per journal found, then "R record-hex" per sample.
#include "bit_recorder.h"
#include "clock.h"
#include "interfacebox.h"
#include "journal_recovery.h"
#include "recorder_journal.h"
#include "xy_recorder.h"
#include "yt_recorder.h"

#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {
class CrashHost : public RecorderHost {
public:
    void readingFailed() override {}
    void showStatus(const QString& text) override {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    }
    double countsPerVolt() const override { return 51.0; }
};

std::uint32_t now = 1000;

template <typename Recorder, typename Sample>
int record(Recorder& r, RecorderJournal& journal, const std::vector<Sample>& samples, int ticks,
           const std::function<bool()>& running) {
    int printed = 0;
    auto print = [&](int upTo) {
        for (; printed < upTo; ++printed)
            std::printf("S %d %d %d %u %s\n", printed, journal.written(), journal.synced(), now,
                        JournalRecord(samples[std::size_t(printed)]).toHex().constData());
        std::fflush(stdout);
    };
    r.startStop();
    r.timer()->stop();
    // Set by the start of the run.
    const int interval = r.timer()->interval();
    print(r.count());
    for (int i = 0; i < ticks && running(); ++i) {
        now += static_cast<std::uint32_t>(interval);
        r.tick();
        print(r.count());
    }
    std::printf("W\n");
    std::fflush(stdout);
    // The run goes on until the kill: no end of run removes the journal.
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) != 0) {
    }
    return 0;
}

int recover() {
    for (const LeftJournal& j : FindLeftJournals(JournalFolder())) {
        const RecoveredRun& run = j.reading.run;
        std::printf("J %d %d\n", int(j.reading.status), run.count());
        for (const YtSample& s : run.yt)
            std::printf("R %s\n", JournalRecord(s).toHex().constData());
        for (const XyPoint& p : run.xy)
            std::printf("R %s\n", JournalRecord(p).toHex().constData());
        for (const BitSample& s : run.bit)
            std::printf("R %s\n", JournalRecord(s).toHex().constData());
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("recover")) return recover();
    if (args.size() != 4 || args[0] != QLatin1String("record")) return 2;
    interfacebox::SetMillisecondClock([] { return now; });
    // Inputs that move from one tick to the next, whatever the interval.
    interfacebox::SetSimulationFactor(97.0);
    CrashHost host;
    const int setting = args[2].toInt();
    const int ticks = args[3].toInt();
    const QString folder = JournalFolder();
    if (args[1] == QLatin1String("yt")) {
        YtRecorder r(host);
        r.setDuration(setting);
        r.setChannel(2);
        RecorderJournal journal(r, host, folder);
        return record(r, journal, r.samples(), ticks, [&r] { return r.running(); });
    }
    if (args[1] == QLatin1String("bit")) {
        BitRecorder r(host);
        r.setDuration(setting);
        RecorderJournal journal(r, host, folder);
        return record(r, journal, r.samples(), ticks, [&r] { return r.running(); });
    }
    XyRecorder r(host);
    r.setRate(setting);
    RecorderJournal journal(r, host, folder);
    return record(r, journal, r.points(), ticks, [&r] { return r.recording(); });
}
