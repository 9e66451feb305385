// The station's live values from fresh readings or the device layer.
#include "station_readings.h"

using namespace interfacebox;

StationReadings::StationReadings() = default;

void StationReadings::noteAnalog(RawValue a, RawValue b) {
    m_a = a;
    m_b = b;
    m_analogAt.start();
}

void StationReadings::noteInputs(RawValue d) {
    m_d = d;
    m_inputsAt.start();
}

LiveValues StationReadings::read(double countsPerVolt) {
    if (!m_analogAt.isValid() || m_analogAt.elapsed() > kFreshMs) {
        RawValue a = ReadAnalogInput(1);
        if (a < 0 && boxLost) boxLost();
        RawValue b = ReadAnalogInput(2);
        if (b < 0 && boxLost) boxLost();
        noteAnalog(a, b);
    }
    if (!m_inputsAt.isValid() || m_inputsAt.elapsed() > kFreshMs) {
        const RawValue d = ReadDigitalInputs();
        if (d < 0 && boxLost) boxLost();
        noteInputs(d);
    }
    LiveValues v;
    v.aRaw = m_a;
    v.bRaw = m_b;
    v.aVolts = m_a / countsPerVolt;
    v.bVolts = m_b / countsPerVolt;
    v.inputs = m_d < 0 ? 0 : m_d & 0xff;
    v.outputs = LastDigitalOutputs();
    v.analogOut = LastAnalogOutput();
    v.box = IsConnected();
    if (calibrated) v.quantities = calibrated(m_a, m_b);
    return v;
}
