// A recorder host for tests: records status texts, failed readings and dialogs, and lets the
// test hold Ctrl or the right Shift key, answer the directory dialog and set the calendar
// clock.
#pragma once

#include "recorder_host.h"

#include <QStringList>
#include <functional>

namespace fakes {

class FakeRecorderHost : public RecorderHost {
public:
    void readingFailed() override { ++readingFailures; }
    void showStatus(const QString& text) override {
        status = text;
        statusHistory << text;
    }
    double countsPerVolt() const override { return k; }
    QDateTime wallClock() const override { return clock ? clock() : RecorderHost::wallClock(); }
    bool ctrlHeld() const override { return ctrl; }
    bool rightShiftHeld() const override { return rightShift; }
    QString chooseDirectory() override {
        ++directoryDialogs;
        return directoryAnswer;
    }
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString& text) override { errors << text; }
    QString saveDirectory() const override { return m_saveDirectory; }
    void setSaveDirectory(const QString& directory) override { m_saveDirectory = directory; }

    double k = 51.0;
    bool ctrl = false;
    bool rightShift = false;
    QString directoryAnswer;          // empty: the dialog is cancelled
    std::function<QDateTime()> clock; // empty: the system's clock
    int readingFailures = 0;
    int directoryDialogs = 0;
    QString status;
    QStringList statusHistory;
    QStringList messages;
    QStringList errors;

private:
    QString m_saveDirectory;
};

} // namespace fakes
