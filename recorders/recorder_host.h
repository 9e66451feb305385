// What a recorder needs from the window: dropping a dead connection, the status bar, the
// volts conversion, the calibrations, the calendar time, the keys held at a click, and the two
// dialogs of the file export.
#pragma once

#include "calibration.h"

#include <QDateTime>
#include <QString>

class RecorderHost {
public:
    virtual ~RecorderHost() = default;

    // A reading of -1: the box stopped answering. The host drops the connection and reports
    // it (the window runs NoHardClick).
    virtual void readingFailed() = 0;
    // Replaces the whole status bar text.
    virtual void showStatus(const QString& text) = 0;
    // A status text that a recording repeats with a new count at every point; a host may show
    // fewer of them, as long as the last one is shown before the next other text.
    virtual void showProgress(const QString& text) { showStatus(text); }
    // Raw counts per volt of the selected voltage range.
    virtual double countsPerVolt() const = 0;
    // The calibrated quantities of inputs A and B; none unless the host has some.
    virtual InputCalibrations calibrations() const { return {}; }
    // The calendar time stamped on every sample; tests set the clock.
    virtual QDateTime wallClock() const { return QDateTime::currentDateTime(); }

    // The keys at the moment of a click, and the dialogs; without a window none is held and
    // no dialog appears.
    virtual bool ctrlHeld() const { return false; }
    virtual bool rightShiftHeld() const { return false; }
    // The directory the user picked, or an empty text when the dialog was cancelled.
    virtual QString chooseDirectory() { return {}; }
    virtual void showMessage(const QString& text) { (void)text; }
    // The general error report (a save the user asked for that failed).
    virtual void showError(const QString& text) { (void)text; }
    // The "Speichern unter ..." dialog: `filters` as QFileDialog takes them, `suggestion` the
    // name it starts with; returns the chosen name (empty: cancelled) and the chosen filter.
    virtual QString chooseSaveFile(const QString& filters, const QString& suggestion,
                                   QString& selectedFilter) {
        (void)filters;
        (void)suggestion;
        (void)selectedFilter;
        return {};
    }

    // The directory all recorders save into, ending with "/"; empty means no files are written.
    // One for all recorders of a host; without a window there is none.
    virtual QString saveDirectory() const { return {}; }
    virtual void setSaveDirectory(const QString& directory) { (void)directory; }
};
