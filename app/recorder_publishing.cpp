// Recorder signals to station messages.
#include "recorder_publishing.h"
#include "bit_recorder.h"
#include "recorder_tables.h"
#include "station_publisher.h"
#include "xy_recorder.h"
#include "yt_recorder.h"

void PublishYtSamples(StationPublisher& station, YtRecorder& recorder,
                      const std::function<double()>& countsPerVolt) {
    QObject::connect(&recorder, &TimedRecorder::runStarting, &station,
                     [&station] { station.beginRun(); });
    QObject::connect(&recorder, &TimedRecorder::sampleStored, &station,
                     [&station, &recorder, countsPerVolt](int index) {
                         if (!station.active() || index >= int(recorder.samples().size())) return;
                         const YtSample& s = recorder.samples()[std::size_t(index)];
                         RecordedSample m;
                         m.recorder = RecordedSample::Recorder::Yt;
                         m.run = station.currentRun();
                         m.index = index;
                         m.seconds = s.t / 1000.0;
                         m.aVolts = s.A / countsPerVolt();
                         m.bVolts = s.B / countsPerVolt();
                         station.publishSample(m);
                     });
}

void PublishBitSamples(StationPublisher& station, BitRecorder& recorder) {
    QObject::connect(&recorder, &TimedRecorder::runStarting, &station,
                     [&station] { station.beginRun(); });
    QObject::connect(&recorder, &TimedRecorder::sampleStored, &station,
                     [&station, &recorder](int index) {
                         if (!station.active() || index >= int(recorder.samples().size())) return;
                         const BitSample& s = recorder.samples()[std::size_t(index)];
                         RecordedSample m;
                         m.recorder = RecordedSample::Recorder::Bit;
                         m.run = station.currentRun();
                         m.index = index;
                         m.seconds = s.t / 1000.0;
                         m.inputs = s.v & 0xff;
                         station.publishSample(m);
                     });
}

void PublishXyPoints(StationPublisher& station, XyRecorder& recorder,
                     const std::function<double()>& countsPerVolt) {
    QObject::connect(&recorder, &XyRecorder::recordingStarting, &station,
                     [&station] { station.beginRun(); });
    QObject::connect(&recorder, &XyRecorder::pointCounted, &station,
                     [&station, &recorder, countsPerVolt](int count) {
                         const int index = count - 1;
                         if (!station.active() || index < 0 ||
                             index >= int(recorder.points().size()))
                             return;
                         const XyPoint& p = recorder.points()[std::size_t(index)];
                         RecordedSample m;
                         m.recorder = RecordedSample::Recorder::Xy;
                         m.run = station.currentRun();
                         m.index = index;
                         m.xName = XyQuantityName(recorder.xQuantity());
                         m.yName = XyQuantityName(recorder.yQuantity());
                         m.x = p.X / countsPerVolt();
                         m.y = p.Y / countsPerVolt();
                         station.publishSample(m);
                     });
}
