// Prints what the journal costs a Y-t recording at its fastest rate: a 10 s run at 20 ms on the
// real clock and timer, with the journal in a folder on the disk the benchmark runs from, and
// the time each counted sample spends in the journal (its record written, and the fdatasync
// once a second) as median, 95th percentile and worst, next to the 20 ms interval. The same
// run without a journal gives the sample count to compare: both should reach all 500.
#include "counts_per_volt.h"
#include "recorder_journal.h"
#include "yt_recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
class BenchHost : public RecorderHost {
public:
    void readingFailed() override {}
    void showStatus(const QString& text) override { last = text; }
    double countsPerVolt() const override { return interfacebox::kCountsPerVolt5V; }
    QString last;
};

struct RunFigures {
    int samples = 0;
    qint64 elapsedMs = 0;
    std::vector<double> journalUs; // per counted sample
    bool journalStopped = false;
};

RunFigures tenSecondRun(const QString* folder) {
    BenchHost host;
    YtRecorder recorder(host);
    recorder.setDuration(3); // 10 s, 500 samples, 20 ms apart
    recorder.setChannel(2);
    RunFigures f;
    QElapsedTimer inJournal;
    // Slots run in the order they were connected: this pair brackets the journal's own.
    QObject::connect(&recorder, &TimedRecorder::sampleCounted, &recorder,
                     [&inJournal] { inJournal.start(); });
    std::unique_ptr<RecorderJournal> journal;
    if (folder) journal = std::make_unique<RecorderJournal>(recorder, host, *folder);
    QObject::connect(&recorder, &TimedRecorder::sampleCounted, &recorder, [&f, &inJournal] {
        f.journalUs.push_back(static_cast<double>(inJournal.nsecsElapsed()) / 1e3);
    });
    QEventLoop loop;
    QObject::connect(&recorder, &TimedRecorder::runFinished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    recorder.startStop();
    loop.exec();
    f.elapsedMs = clock.elapsed();
    f.samples = recorder.count();
    f.journalStopped = journal && journal->stopped();
    return f;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1,
                      static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-journal-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no folder for the journal in %s\n", qPrintable(QDir::currentPath()));
        return 1;
    }
    const QString folder = dir.path();
    const RunFigures plain = tenSecondRun(nullptr);
    const RunFigures journaled = tenSecondRun(&folder);
    std::printf("Y-t run of 10 s at 20 ms without journal: %d samples in %lld ms\n", plain.samples,
                static_cast<long long>(plain.elapsedMs));
    std::printf("Y-t run of 10 s at 20 ms with journal:    %d samples in %lld ms%s\n",
                journaled.samples, static_cast<long long>(journaled.elapsedMs),
                journaled.journalStopped ? " (the journal stopped!)" : "");
    std::printf("journal per sample (interval 20 ms, journal in %s): median %.3f ms, 95th "
                "percentile %.3f ms, worst %.3f ms (%zu samples)\n",
                qPrintable(folder), percentile(journaled.journalUs, 0.5) / 1e3,
                percentile(journaled.journalUs, 0.95) / 1e3,
                percentile(journaled.journalUs, 1.0) / 1e3, journaled.journalUs.size());
    return 0;
}
