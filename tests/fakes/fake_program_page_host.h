// A main window stand-in for program page tests: records what the page asks of it.
#pragma once

#include "program_page_host.h"

#include <QMenu>
#include <QStringList>
#include <vector>

class FakeProgramPageHost : public ProgramPageHost {
public:
    QStringList statuses;
    QString title = QStringLiteral(" Tessaro Nexilo");
    QStringList errors;
    std::vector<RecorderKind> recorderToggles;
    bool ctrl = false;
    int readingFailures = 0;
    int extendedToggles = 0;
    QMenu menu{QStringLiteral("Programm-&Menü")};

    void showStatus(const QString& text) override { statuses << text; }
    void SetWindowTitle(const QString& text) override { title = text; }
    void ToggleRecorder(RecorderKind kind) override { recorderToggles.push_back(kind); }
    bool ctrlHeld() const override { return ctrl; }
    void ReadingFailed() override { ++readingFailures; }
    void ShowError(const QString& message) override { errors << message; }
    QMenu* ProgramMenu() override { return &menu; }
    void ToggleExtendedView() override { ++extendedToggles; }
};
