// The hosts forward to the window, which owns the status bar, the pages, the menu, the
// message boxes and the held keys.
#include "window_hosts.h"
#include "ltessaro1.h"

#include <QApplication>
#include <QMessageBox>

void WindowOverviewHost::showStatus(const QString& text) {
    m_form.showStatus(text);
}
bool WindowOverviewHost::ctrlHeld() const {
    return m_form.heldKeys.ctrl();
}
void WindowOverviewHost::showMessage(const QString& text) {
    QMessageBox::information(m_form.overview, QString(), text);
}
void WindowOverviewHost::showError(const QString& text) {
    QMessageBox::warning(m_form.overview, QStringLiteral("Keine Verbindung"), text);
}
void WindowOverviewHost::rangeChanged(bool threeVolt) {
    m_form.ytPage->ApplyVoltageRange(threeVolt);
    m_form.xyPage->ApplyVoltageRange(threeVolt);
}
// Recordings never go on with the simulation in place of a lost box; a continuous one starts
// its next run when a box is connected again. A recorder whose page was never built has never
// recorded.
void WindowOverviewHost::boxGone() {
    if (YtPage* yt = m_form.ytPage.ifBuilt()) yt->recorder().boxCheck();
    if (XyPage* xy = m_form.xyPage.ifBuilt()) xy->recorder().boxCheck();
    if (BitPage* bits = m_form.bitPage.ifBuilt()) bits->recorder().boxCheck();
}
void WindowOverviewHost::boxBack() {
    if (YtPage* yt = m_form.ytPage.ifBuilt()) yt->recorder().boxReturned();
    if (BitPage* bits = m_form.bitPage.ifBuilt()) bits->recorder().boxReturned();
}
void WindowOverviewHost::readingsTaken(int a, int b, int d) {
    m_form.stationReadings.noteAnalog(a, b);
    m_form.stationReadings.noteInputs(d);
}

WindowRecorderHost::WindowRecorderHost(TForm1& form)
    : DesktopRecorderHost(form.heldKeys, &form), m_form(form) {}
void WindowRecorderHost::readingFailed() {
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
