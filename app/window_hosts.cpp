// The hosts forward to the window, which owns the status bar, the pages, the menu, the
// message boxes and the held keys.
#include "window_hosts.h"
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
InputCalibrations WindowRecorderHost::calibrations() const {
    return m_form.calibration.calibrations();
}
void WindowRecorderHost::showError(const QString& text) {
    m_form.reportError(text);
}

void WindowProgramHost::showStatus(const QString& text) {
    m_form.showStatus(text);
}
void WindowProgramHost::setWindowTitle(const QString& title) {
    m_form.setWindowTitle(title);
}
void WindowProgramHost::toggleRecorder(RecorderKind kind) {
    m_form.toggleRecorder(kind);
}
bool WindowProgramHost::ctrlHeld() const {
    return m_form.heldKeys.ctrl();
}
void WindowProgramHost::readingFailed() {
    m_form.NoHardClick();
}
void WindowProgramHost::showError(const QString& message) {
    m_form.reportError(message);
}
QMenu* WindowProgramHost::programMenu() {
    return m_form.MenuItem2;
}
void WindowProgramHost::toggleExtendedView() {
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
