// The recorder diagrams' axes where a calibration or a trigger changes them: a value axis in a
// calibrated unit, and the time axis of a triggered run that starts before t = 0. Without
// either, the pages keep the fixed tables.
#pragma once

#include "calibration.h"
#include "recorder_tables.h"
#include "recorder_view.h"

#include <QString>
#include <optional>

// A value axis in a calibrated unit and its caption.
struct CalibratedAxis {
    ScaledAxis axis;
    QString caption;
};

// The calibration a Y-t curve (the B curve or the channel's own) is drawn with. The value axis
// is calibrated only when every curve the channel draws is one calibrated input whose whole
// range can be shown, and all share the unit; otherwise nothing, and the curves stay in volts.
std::optional<Calibration> YtCurveCalibration(int channel, bool bCurve, double countsPerVolt,
                                              const InputCalibrations& calibrations);
std::optional<CalibratedAxis> YtCalibratedAxis(int channel, double countsPerVolt,
                                               const InputCalibrations& calibrations);
// An XY axis is calibrated when its quantity is input A or B alone with its calibration on.
std::optional<Calibration> XyQuantityCalibration(int quantity, double countsPerVolt,
                                                 const InputCalibrations& calibrations);
std::optional<CalibratedAxis> XyCalibratedAxis(int quantity, double countsPerVolt,
                                               const InputCalibrations& calibrations);

// A point of a curve: the calibrated value, or the volts themselves.
double CurveValue(const std::optional<Calibration>& calibration, double volts);

// The time axis of a triggered run: the pre-trigger share of the duration before t = 0, the
// rest after it, with the table's grid step (a tenth of the run where the table has none), so
// that t = 0 lies on a grid line.
ScaledAxis TriggeredTimeAxis(const RecorderDuration& duration, double preTriggerPercent);
