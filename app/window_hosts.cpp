// The hosts forward to the window, which owns the status bar, the pages, the menu, the
// message boxes and the held keys.
#include "window_hosts.h"
#include "clock.h"
#include "ltessaro1.h"

#include <QApplication>

WindowRecorderHost::WindowRecorderHost(TForm1& form)
    : DesktopRecorderHost(form.heldKeys, &form), m_form(form) {}
void WindowRecorderHost::NoHardClick() {
    m_form.NoHardClick();
}
void WindowRecorderHost::showStatus(const QString& text) {
    m_form.showStatus(text);
}
double WindowRecorderHost::countsPerVolt() const {
    return m_form.CountsPerVolt();
}

void WindowProgramHost::showStatus(const QString& text) {
    m_form.showStatus(text);
}
void WindowProgramHost::SetWindowTitle(const QString& title) {
    m_form.setWindowTitle(title);
}
void WindowProgramHost::ToggleRecorder(RecorderKind kind) {
    m_form.ToggleRecorder(kind);
}
bool WindowProgramHost::ctrlHeld() const {
    return m_form.heldKeys.ctrl();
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

void WindowUploadHost::appendLog(const std::string& line) {
    m_form.dmemo->appendPlainText(QString::fromStdString(line));
}
void WindowUploadHost::clearLog() {
    m_form.dmemo->clear();
}
void WindowUploadHost::showStatus(const std::string& text) {
    m_form.showStatus(QString::fromStdString(text));
}
void WindowUploadHost::yield() {
    QApplication::processEvents();
}
bool WindowUploadHost::ctrlHeld() const {
    return m_form.heldKeys.ctrl();
}
void WindowUploadHost::showMessage(const std::string& text) {
    m_form.showMessage(QString::fromStdString(text));
}
void WindowUploadHost::sleepMs(int ms) {
    interfacebox::SleepMs(ms);
}
