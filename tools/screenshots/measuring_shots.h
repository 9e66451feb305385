// The screenshot tool's pictures of the tools for measuring in class.
#pragma once

#include <QDir>

class TForm1;

// The overview with calibrated quantities, the instruction of a set-up, a Y-t run waiting for
// its trigger and after it, the calibrated XY axes, the trigger and calibration dialogs, and
// the large readout. False when a picture could not be saved.
bool SaveMeasuringShots(TForm1& window, const QDir& dir);
