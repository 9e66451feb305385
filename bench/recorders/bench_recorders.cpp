// Prints the recorders' figures: the repaint of a full 700 × 500 Y-t diagram (median), the
// sample-time jitter of a 10 s run at 20 ms in simulation on the real clock and timer, the
// repaint of an XY diagram with 8190 recorded segments and the cost of one XY tick, and the
// paint of the layer over the diagram (legend, two cursors with their texts) that every
// update of the diagram repaints as well, and the cost of a tick at 20 ms while a run waits for
// its trigger, next to a tick of a run that records.
#include "clock.h"
#include "counts_per_volt.h"
#include "recorder_tables.h"
#include "trigger.h"
#include "xy_page.h"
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
    void readingFailed() override {}
    void showStatus(const QString&) override {}
    double countsPerVolt() const override { return interfacebox::kCountsPerVolt5V; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A Y-t page holding 1500 samples of `channel`, repainted at 700 × 500.
void recordFullYt(YtPage& page, int channel) {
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
    page.ytDiagram->Paint();
}

void ytRepaint(int channel) {
    BenchHost host;
    QWidget tab;
    YtPage page(&tab, host);
    recordFullYt(page, channel);
    std::vector<double> ms;
    for (int k = 0; k < 60; ++k) {
        QElapsedTimer t;
        t.start();
        page.ytDiagram->Paint();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("Y-t repaint 700x500, 1500 samples, channel \"%s\": median %.2f ms (min %.2f, "
                "max %.2f, %d repaints)\n",
                YtChannelTexts().at(channel).toUtf8().constData(), median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                static_cast<int>(ms.size()));
}

void ytOverlayPaint() {
    BenchHost host;
    QWidget tab;
    YtPage page(&tab, host);
    recordFullYt(page, 2);
    RecorderOverlay* overlay = page.ytOverlay;
    overlay->resize(700, 500);
    const DiagramFrame& f = page.ytDiagram->Frame();
    overlay->click(QPoint(MapX(f, 300), MapY(f, 2)), false);
    overlay->click(QPoint(MapX(f, 900), MapY(f, 2)), true);
    QImage target(700, 500, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int k = 0; k < 200; ++k) {
        QElapsedTimer t;
        t.start();
        overlay->render(&target);
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("Y-t overlay 700x500 (legend, two cursors, differences): median %.3f ms "
                "(max %.3f, %d paints)\n",
                median(ms), *std::max_element(ms.begin(), ms.end()), static_cast<int>(ms.size()));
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
        gaps.push_back(recorder.samples()[static_cast<std::size_t>(j)].t -
                       recorder.samples()[static_cast<std::size_t>(j - 1)].t);
    const double mean =
        std::accumulate(gaps.begin(), gaps.end(), 0.0) / static_cast<double>(gaps.size());
    double var = 0;
    for (double g : gaps)
        var += (g - mean) * (g - mean);
    const double sd = std::sqrt(var / static_cast<double>(gaps.size()));
    std::printf("Y-t 10 s run at 20 ms in simulation: %d samples counted, interval mean %.3f ms, "
                "standard deviation %.3f ms, min %.0f ms, max %.0f ms\n",
                n, mean, sd, *std::min_element(gaps.begin(), gaps.end()),
                *std::max_element(gaps.begin(), gaps.end()));
}
template <typename F> std::vector<double> timeEach(int times, F f) {
    std::vector<double> ms;
    for (int k = 0; k < times; ++k) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

void xyFigures(QSize size) {
    BenchHost host;
    QWidget tab;
    tab.resize(size + QSize(0, 90));
    XyPage page(&tab, host);
    page.CreateDiagram();
    tab.show();
    page.xyDiagram->resize(size);
    page.xyDiagram->Paint(); // the surface the cursor is drawn on
    std::uint32_t now = 0;
    interfacebox::SetMillisecondClock([&now] { return now; });
    const std::vector<double> idle = timeEach(2000, [&] {
        now += 137;
        page.xytimerTimer();
    });
    page.ButtonXYClick();
    page.xytimer->stop();
    std::vector<double> recording;
    while (page.recorder().recording()) {
        now += 137;
        QElapsedTimer t;
        t.start();
        page.xytimerTimer();
        recording.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    interfacebox::SetMillisecondClock({});
    page.xyDiagram->resize(size);
    const std::vector<double> paint = timeEach(40, [&] { page.xyDiagram->Paint(); });
    std::printf("XY repaint %dx%d, %d recorded segments: median %.2f ms (min %.2f, max %.2f)\n",
                size.width(), size.height(), page.recorder().count() - 1, median(paint),
                *std::min_element(paint.begin(), paint.end()),
                *std::max_element(paint.begin(), paint.end()));
    std::printf("XY tick with the page shown: median %.3f ms idle (cursor only, %d ticks), "
                "%.3f ms recording (%d ticks)\n",
                median(idle), static_cast<int>(idle.size()), median(recording),
                static_cast<int>(recording.size()));
}
// Ticks of a run at 20 ms on the test clock: recording without a trigger, waiting for one
// that never comes (A never reaches 5 V in simulation), and waiting for a digital input,
// which the Y-t recorder reads in addition.
void triggerTickCost() {
    BenchHost host;
    std::uint32_t now = 0;
    interfacebox::SetMillisecondClock([&now] { return now; });
    const auto ticks = [&](const QString& written) {
        YtRecorder recorder(host);
        recorder.setDuration(3);
        if (!written.isEmpty()) recorder.setTrigger(*ParseTriggerText(written));
        recorder.startStop();
        recorder.timer()->stop();
        return timeEach(490, [&] {
            now += 20;
            recorder.tick();
        });
    };
    const std::vector<double> plain = ticks({});
    const std::vector<double> analog = ticks(QStringLiteral("A:steigt:5"));
    const std::vector<double> digital = ticks(QStringLiteral("E1:steigt"));
    interfacebox::SetMillisecondClock({});
    std::printf("Y-t tick at 20 ms in simulation, median of 490: recording %.2f us, waiting for "
                "A %.2f us (+%.2f), waiting for E1 %.2f us (+%.2f, one more reading)\n",
                median(plain) * 1000, median(analog) * 1000,
                (median(analog) - median(plain)) * 1000, median(digital) * 1000,
                (median(digital) - median(plain)) * 1000);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ytRepaint(0);
    ytRepaint(2);
    ytOverlayPaint();
    xyFigures(QSize(700, 500));
    xyFigures(QSize(437, 330));
    ytJitter();
    triggerTickCost();
    return 0;
}
