// A recorder host for tests: records status texts, NoHardClick calls and dialogs, and lets the
// test hold Ctrl or the right Shift key and answer the directory dialog.
#pragma once

#include "recorder_host.h"

#include <QStringList>

namespace fakes {

class FakeRecorderHost : public RecorderHost {
public:
    void NoHardClick() override { ++noHardClicks; }
    void showStatus(const QString& text) override {
        status = text;
        statusHistory << text;
    }
    double countsPerVolt() const override { return k; }
    bool ctrlHeld() const override { return ctrl; }
    bool rightShiftHeld() const override { return rightShift; }
    QString chooseDirectory() override {
        ++directoryDialogs;
        return directoryAnswer;
    }
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString& text) override { errors << text; }

    double k = 51.0;
    bool ctrl = false;
    bool rightShift = false;
    QString directoryAnswer; // empty: the dialog is cancelled
    int noHardClicks = 0;
    int directoryDialogs = 0;
    QString status;
    QStringList statusHistory;
    QStringList messages;
    QStringList errors;
};

} // namespace fakes
