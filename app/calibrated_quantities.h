// The calibrated quantities a station of the class sends with its live readings.
#pragma once

#include "calibration.h"
#include "station_messages.h"

#include <QList>

// One quantity for each calibrated input, named with its input ("Temperatur (A)", or "A" alone)
// so that a reader tells A from B. Name and unit are cut to what the class's reader takes, and
// characters it refuses become U+FFFD; a value that cannot be shown (a failed reading, one
// beyond the calibration's limit) is left out rather than sent.
QList<Quantity> CalibratedQuantities(const InputCalibrations& calibrations, int aRaw, int bRaw,
                                     double countsPerVolt);
