// Running a program: start and stop, the run timer with its delay positions, one step per
// tick. Shared by the RUN page and the command line.
#pragma once

#include "interpreter.h"

#include <QObject>
#include <QTimer>
#include <array>

class ProgramRun : public QObject {
    Q_OBJECT
public:
    // Tick interval in milliseconds for each position of the delay slider.
    static constexpr std::array<int, 8> DelayTable{1, 10, 20, 50, 100, 200, 500, 1000};
    static constexpr int kStartPosition = 5;

    ProgramRun(ProgramText& text, ProgramHost& host, QObject* parent = nullptr);

    // Starts a stopped run, stops a running one.
    void ButtonRUNClick();
    void TimerRunTimer();
    // Sets the tick interval from a slider position 0..7.
    void Slider1Change(int position);
    bool IsRunning() const { return TimerRun->isActive(); }

    Interpreter interpreter;
    QTimer* TimerRun;

signals:
    void runningChanged(bool running);

private:
    void start();
    void stop();

    ProgramText& m_text;
    ProgramHost& m_host;
    bool m_inStep = false;
};
