// What a station of the class publishes as live readings: the values the window (or a
// headless recording) read anyway when they are fresh, else a reading taken now. So a
// station adds no traffic on the serial line while the overview polls or a recorder runs.
#pragma once

#include "interfacebox.h"
#include "station_messages.h"

#include <QElapsedTimer>
#include <functional>

class StationReadings {
public:
    StationReadings();
    // Readings that were just taken elsewhere.
    void noteAnalog(interfacebox::RawValue a, interfacebox::RawValue b);
    void noteInputs(interfacebox::RawValue d);
    // The live values now; parts older than the freshness limit are read again.
    LiveValues read(double countsPerVolt);
    // Runs after a negative reading (the box stopped answering), as every reader must.
    std::function<void()> boxLost;
    // The calibrated quantities of the set-up in use for raw A and B (name, unit, value);
    // unset while no calibration is known.
    std::function<QList<Quantity>(int aRaw, int bRaw)> calibrated;

    static constexpr qint64 kFreshMs = 250;

private:
    interfacebox::RawValue m_a = 0, m_b = 0, m_d = 0;
    QElapsedTimer m_analogAt, m_inputsAt;
};
