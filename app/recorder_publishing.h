// The samples of the recorders go to the class as they are taken: one message per sample,
// a new run number at every start. Used by the window and by "--record --publish".
#pragma once

#include <functional>

class StationPublisher;
class YtRecorder;
class BitRecorder;
class XyRecorder;

void PublishYtSamples(StationPublisher& station, YtRecorder& recorder,
                      const std::function<double()>& countsPerVolt);
void PublishBitSamples(StationPublisher& station, BitRecorder& recorder);
void PublishXyPoints(StationPublisher& station, XyRecorder& recorder,
                     const std::function<double()>& countsPerVolt);
