// The Y-t recorder without widgets: samples inputs A and B into its buffer at the rate of the
// chosen duration, and in continuous mode with channel A ramps the digital outputs per run.
#pragma once

#include "recorder_export.h"
#include "timed_recorder.h"

#include <vector>

class YtRecorder : public TimedRecorder {
    Q_OBJECT
public:
    static constexpr int kBufferSize = 1504;

    explicit YtRecorder(RecorderHost& host, QObject* parent = nullptr);

    void setChannel(int channel) { m_channel = channel; }
    int channel() const { return m_channel; }
    const std::vector<YtSample>& samples() const { return m_samples; }
    // The export table of the counted samples, columns by the current channel.
    ExportTable exportTable() const;
    // A run read back from its journal becomes the last, finished run (false while one runs).
    bool restore(const std::vector<YtSample>& samples, int channel, int duration, bool continuous,
                 const QDateTime& start);

protected:
    bool readInputs() override;
    void storeSample(int index, std::int32_t t, const WallTime& wall) override;
    void afterSample(int index) override;
    std::optional<std::int32_t> ownReading(const TriggerSettings& trigger) const override;
    void arrangePreTrigger(int count, int oldest, std::int32_t t0) override {
        ArrangePreTrigger(m_samples, count, oldest, t0);
    }

private:
    std::vector<YtSample> m_samples;
    int m_channel = 0;
    std::int32_t m_a = 0;
    std::int32_t m_b = 0;
};
