// Start, stop and the run timer.
#include "program_run.h"

#include <algorithm>

ProgramRun::ProgramRun(ProgramText& text, ProgramHost& host, QObject* parent)
    : QObject(parent), interpreter(text, host), TimerRun(new QTimer(this)), m_text(text),
      m_host(host) {
    TimerRun->setTimerType(Qt::PreciseTimer);
    // The timer starts at position 5 of the table, a 200 ms tick, until the slider moves.
    TimerRun->setInterval(DelayTable[kStartPosition]);
    connect(TimerRun, &QTimer::timeout, this, &ProgramRun::TimerRunTimer);
}

void ProgramRun::ButtonRUNClick() {
    if (IsRunning())
        stop();
    else
        start();
}

void ProgramRun::start() {
    m_host.DisplayBacklight(true);
    m_text.ResetProgramCounter();
    interpreter.BeginRun();
    TimerRun->start();
    emit runningChanged(true);
    m_host.DeselectAllLines();
    if (m_text.count() > 0) m_host.SetLineSelected(0, true);
    m_host.showStatus(" Programm gestartet");
}

void ProgramRun::stop() {
    TimerRun->stop();
    emit runningChanged(false);
    const std::string& reason = interpreter.abortReason();
    m_host.showStatus(reason.empty() ? std::string(" Programm beendet") : reason);
    m_host.DisplayBacklight(false);
}

void ProgramRun::TimerRunTimer() {
    // A message box shown by a step runs the event loop; its ticks must not start another
    // step inside this one.
    if (m_inStep || !IsRunning()) return;
    m_inStep = true;
    const bool goesOn = interpreter.ExecuteStep();
    m_inStep = false;
    // IsRunning is checked again because the step may already have stopped the run; ButtonRUNClick
    // would then start a new run instead of ending this one.
    if (!goesOn && IsRunning()) ButtonRUNClick();
}

void ProgramRun::Slider1Change(int position) {
    // Out-of-range positions are clamped to the table's ends: 9 gives 1000 ms and -1 gives 1 ms.
    const int p = std::clamp(position, 0, static_cast<int>(DelayTable.size()) - 1);
    TimerRun->setInterval(DelayTable[static_cast<std::size_t>(p)]);
}
