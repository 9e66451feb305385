// What the program page needs from the main window.
#pragma once

#include "program_host.h"

#include <QString>

class QMenu;

class ProgramPageHost {
public:
    virtual ~ProgramPageHost() = default;

    // Replaces the whole status-bar text.
    virtual void showStatus(const QString& text) = 0;
    virtual void setWindowTitle(const QString& title) = 0;
    // Starts a stopped recorder or stops a running one, as its start button does.
    virtual void toggleRecorder(RecorderKind kind) = 0;
    // Whether the Ctrl key is held at this moment.
    virtual bool ctrlHeld() const = 0;
    // A reading of -1 during a run: the window runs NoHardClick.
    virtual void readingFailed() = 0;
    // The general error report (a file that cannot be read or written, a failed line).
    virtual void showError(const QString& message) = 0;
    // The main-menu entry "Programm-&Menü" (MenuItem2), which the page fills.
    virtual QMenu* programMenu() = 0;
    // "Erweitert": show or hide the analog-output column of page 1 and fit the window width.
    virtual void toggleExtendedView() = 0;
};
