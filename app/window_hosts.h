// The window's side of the hosts: what the overview, the recorders, the program page and the
// firmware upload may ask of it. Each reads Ctrl from the window's one source of held keys.
#pragma once

#include "overview_host.h"
#include "program_page_host.h"
#include "recorder_ui.h"
#include "upload_host.h"

class TForm1;

// The message boxes belong to the overview page; the events reach the recorders and the class
// network's live readings.
class WindowOverviewHost : public OverviewHost {
public:
    explicit WindowOverviewHost(TForm1& form) : m_form(form) {}
    void showStatus(const QString& text) override;
    bool ctrlHeld() const override;
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    void rangeChanged(bool threeVolt) override;
    void boxGone() override;
    void boxBack() override;
    void readingsTaken(int a, int b, int d) override;

private:
    TForm1& m_form;
};

class WindowRecorderHost : public DesktopRecorderHost {
public:
    explicit WindowRecorderHost(TForm1& form);
    void readingFailed() override;
    void showStatus(const QString& text) override;
    double countsPerVolt() const override;
    InputCalibrations calibrations() const override;
    void showError(const QString& text) override;

private:
    TForm1& m_form;
};

class WindowProgramHost : public ProgramPageHost {
public:
    explicit WindowProgramHost(TForm1& form) : m_form(form) {}
    void showStatus(const QString& text) override;
    void setWindowTitle(const QString& title) override;
    void toggleRecorder(RecorderKind kind) override;
    bool ctrlHeld() const override;
    void readingFailed() override;
    void showError(const QString& message) override;
    QMenu* programMenu() override;
    void toggleExtendedView() override;

private:
    TForm1& m_form;
};

// The memo dmemo on the start page takes the log; the event loop runs between the steps.
class WindowUploadHost : public provisioning::UploadHost {
public:
    explicit WindowUploadHost(TForm1& form) : m_form(form) {}
    void appendLog(const std::string& line) override;
    void clearLog() override;
    void showStatus(const std::string& text) override;
    void yield() override;
    bool ctrlHeld() const override;
    void showMessage(const std::string& text) override;

private:
    TForm1& m_form;
};
