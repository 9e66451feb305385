// The bit recorder without widgets: samples the eight digital inputs at the rate of the chosen
// duration; its runs work like the Y-t recorder's.
#pragma once

#include "recorder_export.h"
#include "timed_recorder.h"

#include <vector>

class BitRecorder : public TimedRecorder {
    Q_OBJECT
public:
    static constexpr int kBufferSize = 1504;

    explicit BitRecorder(RecorderHost& host, QObject* parent = nullptr);

    const std::vector<BitSample>& samples() const { return m_samples; }
    ExportTable exportTable() const { return BitExportTable(m_samples, count()); }
    // A run read back from its journal becomes the last, finished run (false while one runs).
    bool restore(const std::vector<BitSample>& samples, int duration, bool continuous,
                 const QDateTime& start);

protected:
    bool readInputs() override;
    void storeSample(int index, std::int32_t t, const WallTime& wall) override;
    std::optional<std::int32_t> ownReading(const TriggerSettings& trigger) const override {
        if (trigger.source == TriggerSettings::Source::Digital) return m_v;
        return std::nullopt;
    }
    void arrangePreTrigger(int count, int oldest, std::int32_t t0) override {
        ArrangePreTrigger(m_samples, count, oldest, t0);
    }

private:
    std::vector<BitSample> m_samples;
    std::int32_t m_v = 0;
};

// The level of input lane b (bit b) in the diagram: b while the input is 0, b + 0.5 while 1.
float BitLaneLevel(int bit, std::int32_t pattern);
