// What the overview page needs from the main window: the status bar, the Ctrl key, its two
// message boxes, and the events that other pages follow (range switch, a box lost or back,
// the readings of each poll).
#pragma once

#include <QString>

class OverviewHost {
public:
    virtual ~OverviewHost() = default;

    // Replaces the whole status-bar text.
    virtual void showStatus(const QString& text) = 0;
    // Whether the Ctrl key is held at this moment (a Ctrl-click connects a Quintor box).
    virtual bool ctrlHeld() const = 0;
    // The message box of a Ctrl-connect: the port and its line settings.
    virtual void showMessage(const QString& text) = 0;
    // Why a clicked connect could not open its port, or what is known about a port that gave
    // no answer.
    virtual void showError(const QString& text) = 0;
    // The voltage range was switched: what depends on it elsewhere follows.
    virtual void rangeChanged(bool threeVolt) = 0;
    // The connection was dropped (a failed reading, a lost port, "Seriell trennen"), and a
    // box is connected again (by itself or by a click): the recorders follow.
    virtual void boxGone() = 0;
    virtual void boxBack() = 0;
    // The readings of each poll (A, B, inputs), for whoever publishes them.
    virtual void readingsTaken(int a, int b, int d) = 0;
};
