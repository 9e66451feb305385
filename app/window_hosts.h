// The window's side of the page hosts: what recorders and the program page may ask of it.
#pragma once

#include "program_page_host.h"
#include "recorder_ui.h"

class TForm1;

class WindowRecorderHost : public DesktopRecorderHost {
public:
    explicit WindowRecorderHost(TForm1& form);
    void NoHardClick() override;
    void setStatusText(const QString& text) override;
    double countsPerVolt() const override;

private:
    TForm1& m_form;
};

class WindowProgramHost : public ProgramPageHost {
public:
    explicit WindowProgramHost(TForm1& form) : m_form(form) {}
    void ShowStatus(const QString& text) override;
    void SetWindowTitle(const QString& title) override;
    void ToggleRecorder(RecorderKind kind) override;
    bool CtrlHeld() override;
    void ReadingFailed() override;
    void ShowError(const QString& message) override;
    QMenu* ProgramMenu() override;
    void ToggleExtendedView() override;

private:
    TForm1& m_form;
};
