// Prints the recorders' figures: the repaint of a full 700 × 500 Y-t diagram (median), and the
// sample-time jitter of a 10 s run at 20 ms in simulation on the real clock and timer.
#include "clock.h"
#include "recorder_tables.h"
#include "yt_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {
class BenchHost : public RecorderHost {
public:
    void NoHardClick() override {}
    void setStatusText(const QString&) override {}
    double countsPerVolt() const override { return 51.0; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void ytRepaint(int channel) {
    BenchHost host;
    QWidget tab;
    YtPage page(&tab, host);
    page.CreateDiagram();
    std::uint32_t now = 0;
    interfacebox::SetMillisecondClock([&now] { return now; });
    page.Timeyt->setCurrentIndex(11); // 20 minutes: 1500 samples, 800 ms apart
    page.TimeytChange();
    page.ytchannel->setCurrentIndex(channel);
    page.ytchannelChange();
    page.ButtonYTClick();
    page.YTtimer->stop();
    while (page.recorder().count() < 1500) {
        now += 800;
        page.YTtimerTimer();
    }
    interfacebox::SetMillisecondClock({});
    page.ytDiagram->resize(700, 500);
    std::vector<double> ms;
    for (int k = 0; k < 60; ++k) {
        QElapsedTimer t;
        t.start();
        page.ytDiagram->Paint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("Y-t repaint 700x500, 1500 samples, channel \"%s\": median %.2f ms (min %.2f, "
                "max %.2f, %d repaints)\n",
                YtChannelTexts().at(channel).toUtf8().constData(), median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                static_cast<int>(ms.size()));
}

void ytJitter() {
    BenchHost host;
    YtRecorder recorder(host);
    recorder.setDuration(3); // 10 s at 20 ms
    QEventLoop loop;
    QObject::connect(&recorder, &TimedRecorder::runFinished, &loop, &QEventLoop::quit);
    recorder.startStop();
    loop.exec();
    const int n = recorder.count();
    std::vector<double> gaps;
    for (int j = 1; j < n; ++j)
        gaps.push_back(recorder.samples()[j].t - recorder.samples()[j - 1].t);
    const double mean = std::accumulate(gaps.begin(), gaps.end(), 0.0) / gaps.size();
    double var = 0;
    for (double g : gaps)
        var += (g - mean) * (g - mean);
    const double sd = std::sqrt(var / gaps.size());
    std::printf("Y-t 10 s run at 20 ms in simulation: %d samples counted, interval mean %.3f ms, "
                "standard deviation %.3f ms, min %.0f ms, max %.0f ms\n",
                n, mean, sd, *std::min_element(gaps.begin(), gaps.end()),
                *std::max_element(gaps.begin(), gaps.end()));
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ytRepaint(0);
    ytRepaint(2);
    ytJitter();
    return 0;
}
