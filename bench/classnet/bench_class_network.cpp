// bench_class_network [--seconds S] [--only 32x50|100x10]
// Starts mosquitto on 127.0.0.1 at a free port, a load generator (this program with --load,
// a separate process) whose stations send exactly what a Tessaro station sends (live readings
// 10 times a second and the samples of a Y-t recording), and the teacher's view in this
// process (offscreen). Prints the figures next to the goals: latency from publish to the
// view's model (median, 99th percentile), lost samples (sequence numbers and counts), the
// view process's CPU share and its resident memory over the run.
#include "class_view.h"
#include "station_publisher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
// Builds the local broker address every part of the run shares: same host, port and class name,
// with an empty station for the teacher's view and a station name for each load station.
BrokerUrl brokerAt(int port, const QString& station = {}) {
    BrokerUrl b;
    b.host = QStringLiteral("127.0.0.1");
    b.port = port;
    b.className = QStringLiteral("bench");
    b.station = station;
    return b;
}

// --- the load generator -----------------------------------------------------------------
int runLoad(int port, int stations, int rate, int seconds) {
    // Both vectors own their objects until runLoad returns, so every publisher and timer outlives
    // the event loop and the counts printed after it.
    std::vector<std::unique_ptr<StationPublisher>> all;
    std::vector<std::unique_ptr<QTimer>> timers;
    qint64 sent = 0;
    for (int i = 0; i < stations; ++i) {
        auto s = std::make_unique<StationPublisher>();
        // Each station reports fixed live values taken from its index, e.g. station 40: aRaw = 280
        // % 256 = 24, aVolts = 24 / 51 ≈ 0.47, inputs = 40.
        s->readLive = [i] {
            LiveValues v;
            v.aRaw = (i * 7) % 256;
            v.bRaw = 128;
            v.aVolts = v.aRaw / 51.0;
            v.bVolts = v.bRaw / 51.0;
            v.inputs = i & 0xff;
            return v;
        };
        // Station names are zero-padded to three digits: i = 7 gives "S007", so 100 stations are
        // S000 to S099.
        s->start(brokerAt(port, QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'))), {});
        all.push_back(std::move(s));
    }
    // All stations connected, then the recordings start together.
    QElapsedTimer waited;
    waited.start();
    // Pumps events in 50 ms slices for up to 20 s; if some stations never connect, the recordings
    // start anyway once the time is up.
    while (waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        int up = 0;
        for (auto& s : all)
            up += s->connected();
        if (up == stations) break;
    }
    for (auto& s : all) {
        StationPublisher* station = s.get();
        const int run = station->beginRun();
        auto timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        // Integer division: rate 50 gives 20 ms, rate 10 gives 100 ms.
        timer->setInterval(1000 / rate);
        // A shared counter, so each station's own sample index lives on in the lambda after this
        // loop iteration ends.
        auto index = std::make_shared<int>(0);
        QObject::connect(timer.get(), &QTimer::timeout, [station, run, index, rate, &sent] {
            RecordedSample sample;
            sample.run = run;
            sample.index = (*index)++;
            // Recording time follows the index and the interval, e.g. rate 50, index 3: 3 × 0.001
            // × 20 = 0.06 s.
            sample.seconds = sample.index * 0.001 * (1000 / rate);
            sample.aVolts = 2.5;
            sample.bVolts = 1.0;
            station->publishSample(sample);
            ++sent;
        });
        timer->start();
        timers.push_back(std::move(timer));
    }
    // The timers are stopped right after exec returns, so no sample is counted after the totals
    // are read.
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    for (auto& t : timers)
        t->stop();
    qint64 dropped = 0;
    for (auto& s : all)
        dropped += s->client()->dropped();
    // One line "sent dropped" on stdout; runScenario parses exactly these two fields from the
    // child's output.
    std::printf("%lld %lld\n", static_cast<long long>(sent), static_cast<long long>(dropped));
    std::fflush(stdout);
    for (auto& s : all)
        s->stop();
    return 0;
}

// --- the view side ------------------------------------------------------------------------
double cpuSeconds() {
    // User plus system CPU time of this process in seconds, with the microsecond parts added
    // separately.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The second field of /proc/self/statm is resident pages, times the page size in MiB. It returns 0
// when the file cannot be opened or has fewer than two fields.
double rssMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? static_cast<double>(parts[1].toLongLong()) *
                                  static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0
                            : 0;
}

// One-millisecond bins. Negative values land in bin 0 and anything from 10 s up lands in the last
// bin.
struct Histogram {
    std::array<qint64, 10001> bins{}; // milliseconds, the last one for 10 s and more
    qint64 count = 0;
    void add(qint64 ms) {
        ++bins[std::size_t(std::clamp<qint64>(ms, 0, 10000))];
        ++count;
    }
    qint64 percentile(double p) const {
        // The zero-based rank p × (count − 1) is truncated, and the first bin whose running total
        // exceeds it is returned. E.g. count 101, p 0.99: wanted 99, which is the bin of the 100th
        // value. An empty histogram never exceeds rank 0 and reports 10000 ms, which fails the
        // goals.
        const qint64 wanted = qint64(p * double(count - 1));
        qint64 seen = 0;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            seen += bins[i];
            if (seen > wanted) return qint64(i);
        }
        return 10000;
    }
};

bool runScenario(int port, int stations, int rate, int seconds) {
    std::printf("\n%d stations x %d samples/s (+ 10 live readings/s each), %d s:\n", stations, rate,
                seconds);
    std::fflush(stdout);
    ClassView view(brokerAt(port), {}, {});
    view.show();
    Histogram latency;
    qint64 received = 0;
    bool measuring = false;
    // Only samples count. received includes warm-up and drain samples, so it can be compared with
    // the child's whole-run total. Latency is taken only while measuring, as acceptance time minus
    // the sample's own time, on one machine's clock.
    QObject::connect(&view.model(), &ClassModel::messageAccepted, &view,
                     [&](const StationMessage& m, qint64 at) {
                         if (m.kind != StationMessage::Kind::Sample) return;
                         ++received;
                         if (measuring) latency.add(at - m.time);
                     });
    QElapsedTimer clock;
    clock.start();
    // Waits up to 10 s so the view is connected before the load process starts publishing.
    while (!view.client().isConnected() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    QProcess load;
    // The child's stderr goes straight through; its stdout is kept for the counts read at the end.
    load.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Reruns this executable with --load and four numbers, which makes the argc of 6 that main
    // checks for.
    load.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--load"), QString::number(port), QString::number(stations),
                QString::number(rate), QString::number(seconds)});
    // Warm-up: all stations connected and sending for a few seconds.
    const int warmUp = 5;
    // One loop is reused three times: for the warm-up, for the load process's run, and for the
    // final drain second.
    QEventLoop loop;
    QTimer::singleShot(warmUp * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    measuring = true;
    // CPU and memory baselines are taken after warm-up, so connection and start-up costs stay out
    // of the figures.
    const double cpu0 = cpuSeconds();
    const double rss0 = rssMb();
    double rssMax = rss0;
    QElapsedTimer wall;
    wall.start();
    QTimer sampler;
    // Samples memory once a second to catch a peak between the two end readings.
    QObject::connect(&sampler, &QTimer::timeout, [&] { rssMax = std::max(rssMax, rssMb()); });
    sampler.start(1000);
    QObject::connect(&load, &QProcess::finished, &loop, &QEventLoop::quit);
    loop.exec();
    measuring = false;
    // CPU share is CPU seconds over wall seconds, e.g. 12 s over 48 s gives 0.25 cores.
    const double cpu = (cpuSeconds() - cpu0) / (static_cast<double>(wall.elapsed()) / 1000.0);
    const double rss1 = rssMb();
    // Messages still on their way.
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    // Missing fields become empty and parse as 0.
    const QList<QByteArray> counts = load.readAllStandardOutput().trimmed().split(' ');
    const qint64 sent = counts.value(0).toLongLong();
    const qint64 dropped = counts.value(1).toLongLong();
    qint64 lost = 0;
    // Sums each station's sequence gaps as the model counted them.
    for (const QString& key : view.model().keys())
        lost += view.model().station(key)->lostSamples;
    const qint64 p50 = latency.percentile(0.5);
    const qint64 p99 = latency.percentile(0.99);
    std::printf("  latency median       %6lld ms     goal < 100 ms\n", static_cast<long long>(p50));
    std::printf("  latency 99th pct     %6lld ms     goal < 300 ms\n", static_cast<long long>(p99));
    std::printf("  samples sent %lld, received %lld, gaps in sequence %lld, dropped by stations "
                "%lld     goal: all received, none lost\n",
                static_cast<long long>(sent), static_cast<long long>(received),
                static_cast<long long>(lost), static_cast<long long>(dropped));
    std::printf("  view CPU             %6.2f cores  goal < 0.50\n", cpu);
    std::printf("  view memory (RSS)    %.1f MB after warm-up, %.1f MB at the end, %.1f MB at most"
                "     goal: flat\n",
                rss0, rss1, rssMax);
    std::printf("  stations shown       %d\n", view.model().count());
    std::fflush(stdout);
    // The scenario passes only when all five goals hold at once.
    return p50 < 100 && p99 < 300 && lost == 0 && received == sent && cpu < 0.5;
}
} // namespace

int main(int argc, char** argv) {
    // Child mode needs exactly the flag plus four numbers, and runs without a GUI application.
    if (argc == 6 && std::strcmp(argv[1], "--load") == 0) {
        QCoreApplication app(argc, argv);
        return runLoad(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                       std::atoi(argv[5]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 60;
    QString only;
    // Reads arguments in pairs. seconds is raised to at least 10, and unknown flags are ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(10, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = QString::fromLatin1(argv[i + 1]);
    }

    QTemporaryDir dir;
    int port = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe closes at the end of the
        // block, so mosquitto can bind that port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    QFile conf(dir.filePath(QStringLiteral("mosquitto.conf")));
    if (!conf.open(QIODevice::WriteOnly)) return 1;
    // "user root" keeps a broker started by root from switching to a user that cannot read
    // this folder; for anyone else it is ignored.
    conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n"
                              "user root\n")
                   .arg(port)
                   .toUtf8());
    conf.close();
    QProcess broker;
    broker.start(QStringLiteral("/usr/sbin/mosquitto"), {QStringLiteral("-c"), conf.fileName()});
    if (!broker.waitForStarted(5000)) {
        std::fprintf(stderr, "mosquitto does not start (scripts/setup.sh installs it)\n");
        return 1;
    }
    QElapsedTimer up;
    up.start();
    // Tries a TCP connect, waiting up to 200 ms each time, until the broker accepts; gives up
    // after 10 s.
    for (;;) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (s.waitForConnected(200)) break;
        if (up.elapsed() > 10000) return 1;
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("mosquitto on 127.0.0.1:%d; machine load %.1f (1 min) with %ld cores\n", port,
                load[0], sysconf(_SC_NPROCESSORS_ONLN));
    bool ok = true;
    // With &= the second scenario still runs after the first one fails.
    if (only.isEmpty() || only == QLatin1String("32x50")) ok &= runScenario(port, 32, 50, seconds);
    if (only.isEmpty() || only == QLatin1String("100x10"))
        ok &= runScenario(port, 100, 10, seconds);
    broker.terminate();
    broker.waitForFinished(5000);
    std::printf("\n%s\n", ok ? "all goals met" : "some goals missed");
    return ok ? 0 : 1;
}
