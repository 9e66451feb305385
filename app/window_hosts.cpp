// The page hosts forward to the window, which owns the status bar, the pages and the menu.
#include "window_hosts.h"
#include "ltessaro1.h"

#include <QApplication>

WindowRecorderHost::WindowRecorderHost(TForm1& form) : DesktopRecorderHost(&form), m_form(form) {}
void WindowRecorderHost::NoHardClick() {
    m_form.NoHardClick();
}
void WindowRecorderHost::setStatusText(const QString& text) {
    m_form.setStatusText(text);
}
double WindowRecorderHost::countsPerVolt() const {
    return m_form.CountsPerVolt();
}

void WindowProgramHost::ShowStatus(const QString& text) {
    m_form.setStatusText(text);
}
void WindowProgramHost::SetWindowTitle(const QString& title) {
    m_form.setWindowTitle(title);
}
void WindowProgramHost::ToggleRecorder(RecorderKind kind) {
    m_form.ToggleRecorder(kind);
}
bool WindowProgramHost::CtrlHeld() {
    return QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}
void WindowProgramHost::ReadingFailed() {
    m_form.NoHardClick();
}
void WindowProgramHost::ShowError(const QString& message) {
    m_form.reportError(message);
}
QMenu* WindowProgramHost::ProgramMenu() {
    return m_form.MenuItem2;
}
void WindowProgramHost::ToggleExtendedView() {
    m_form.MenuItemXClick();
}
