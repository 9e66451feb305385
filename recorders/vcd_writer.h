// The bit recorder's Value Change Dump written piece by piece, as the samples come: the
// declarations, then for every sample the inputs that changed, and at the end a time stamp one
// unit after the last sample. Several runs of a continuous series share one time line.
#pragma once

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cstdint>

class VcdWriter {
public:
    // `intervalMs` chooses the time unit (VcdTimescaleMs); `date` goes into the declarations.
    VcdWriter(int intervalMs, const QDateTime& date);

    // The time of the first sample, before the header: a triggered run's samples before its
    // t = 0 have negative times, which a dump cannot hold, so they move the dump's 0 there and
    // a comment in the declarations tells where t = 0 lies. Times from 0 on change nothing.
    void setOrigin(std::int64_t firstMs) { m_originMs = std::min<std::int64_t>(0, firstMs); }
    // Eight one-bit signals E1..E8 (input 1 is bit 0).
    QString header() const;
    // The lines for the pattern `v` taken `ms` milliseconds after the dump's time 0: the first
    // sample dumps every input, later ones only the inputs that changed. Times that run
    // backwards are held at the last one.
    QString sample(std::int32_t v, std::int64_t ms);
    // The closing time stamp, one unit after the last sample; empty without a sample.
    QString end() const;
    bool hasSamples() const { return m_started; }

private:
    int m_unit;
    QDateTime m_date;
    std::int64_t m_originMs = 0;
    bool m_started = false;
    long long m_lastStamp = 0;  // the last time stamp written
    long long m_lastSample = 0; // the time of the last sample, changed or not
    std::int32_t m_state = 0;
};
