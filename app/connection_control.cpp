// Connection control on page 1: the port list, connecting and identifying a box, dropping
// back to simulation, the blinker and the I2C presence labels. Part of OverviewPage, whose
// other half is overview_page.cpp.
#include "colors.h"
#include "i2c_diagnosis.h"
#include "interfacebox.h"
#include "overview_page.h"
#include "port_diagnosis.h"
#include "ports.h"
#include "status_texts.h"

#include <QApplication>
#include <cstdio>
#include <utility>

using namespace interfacebox;

void OverviewPage::buildConnectionControls() {
    NoHard = new QPushButton(QStringLiteral("Seriell &trennen"), this);
    NoHard->setGeometry(5, 272, 205, 24);
    NoHard->setToolTip(QStringLiteral("Trennt sofort und wechselt in den Simulations-Betrieb"));
    Button1 = new QPushButton(QStringLiteral("Seriell &verbinden"), this);
    Button1->setGeometry(221, 272, 205, 24);
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    Button1->setEnabled(false);
    Button1->setToolTip(QStringLiteral(
        "Verbindet mit ausgewälter Schnittstelle und\r\nversucht Kommunikation mit der "
        "Hardware.\r\n\r\nStrg: für echtes Quintor- oder SIOS-Interface"));
    Shape1 = new TShape(this);
    Shape1->setGeometry(395, 304, 30, 10);
    Shape1->setPen(colors::buttonHighlight(), 2);
    Shape1->setBrushColor(colors::gradientActiveCaption());
    Label9 = new QLabel(QStringLiteral("Schnittstellen:"), this);
    Label9->move(220, 320);
    Label14 = new QLabel(QStringLiteral("Seriell"), this);
    Label14->move(328, 320);
    ListBoxCOM = new QListWidget(this);
    ListBoxCOM->setGeometry(328, 338, 97, 79);
    ListBoxCOM->setSortingEnabled(true);
    ListBoxCOM->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox2 = new QListWidget(this);
    ListBox2->setSortingEnabled(true);
    ListBox2->hide();
    const struct {
        QLabel** field;
        int y;
        const char* text;
    } i2cLabels[] = {{&i2cADDA, 344, "I²C AD/DA"},
                     {&i2cDIN, 360, "I²C Eingänge"},
                     {&i2cDOUT, 376, "I²C Ausgänge"},
                     {&i2cLCD, 392, "I²C LCD-Display"}};
    for (const auto& l : i2cLabels) {
        auto* lbl = new QLabel(QString::fromUtf8(l.text), this);
        lbl->move(220, l.y);
        QPalette pal = lbl->palette();
        pal.setColor(QPalette::WindowText, colors::red());
        lbl->setPalette(pal);
        lbl->hide();
        *l.field = lbl;
    }
    CheckBoxReconnect = new QCheckBox(QStringLiteral("Automatisch &wiederverbinden"), this);
    CheckBoxReconnect->move(5, 411);
    CheckBoxReconnect->setChecked(true);
    CheckBoxReconnect->setToolTip(
        QStringLiteral("Verbindet von selbst wieder mit derselben Box, sobald sie nach einer "
                       "Trennung wieder angeschlossen ist"));
    link = new BoxLink(this);
    connect(CheckBoxReconnect, &QCheckBox::toggled, link, &BoxLink::setReconnect);
    connect(link, &BoxLink::waiting, this, [this](const QString& text) { showWaiting(text); });
    connect(link, &BoxLink::connectFinished, this,
            [this](const ConnectResult& result) { connectDone(result); });
    connect(link, &BoxLink::lost, this, [this] { NoHardClick(); });
    connect(link, &BoxLink::reconnected, this,
            [this](const ConnectResult& result) { reconnected(result); });

    TimerCOM = new QTimer(this);
    TimerCOM->setInterval(1000);
    connect(TimerCOM, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // The user's disconnect also ends a connect in progress, and nothing reconnects by itself.
    connect(NoHard, &QPushButton::clicked, this, [this] {
        link->forget();
        m_explainOpenFailure = false;
        endConnectWait();
        ApplyPollRule(m_onOverviewPage);
        NoHardClick();
    });
    connect(Button1, &QPushButton::clicked, this, [this] {
        m_explainOpenFailure = true;
        Button1Click();
    });
    connect(ListBoxCOM, &QListWidget::itemSelectionChanged, this,
            [this] { ListBox1SelectionChange(); });
}

void OverviewPage::SetPortListHint() {
    ListBoxCOM->setToolTip(QStringLiteral("LINUX erfordert evtl. Freigabe durch z. B.\n\nsudo "
                                          "usermod -aG dialout <Benutzername>\nund "
                                          "anschließendem LogOut/LogIn"));
}

void OverviewPage::Button1Click() {
    Timer2->stop();
    const QList<QListWidgetItem*> selected = ListBoxCOM->selectedItems();
    const QString port = selected.isEmpty() ? QString() : selected.first()->text();
    LineSettings line = serialSettings();
    if (m_host->ctrlHeld()) {
        m_host->showMessage(port + QStringLiteral(":19200,8,N,2"));
        line = kQuintorLine;
    }
    // The connect runs from the event loop: meters elsewhere, recorders and program runs go
    // on meanwhile. A second press starts it again; its end arrives in connectDone.
    m_connectPort = port.toStdString();
    link->connectTo(m_connectPort, line);
}

void OverviewPage::showWaiting(const QString& status) {
    // A board that resets when its port opens is waited for: the busy cursor (the window
    // stays usable) and a status text.
    if (!m_busyCursor) QApplication::setOverrideCursor(Qt::BusyCursor);
    m_busyCursor = true;
    m_host->showStatus(status);
}

void OverviewPage::endConnectWait() {
    if (m_busyCursor) QApplication::restoreOverrideCursor();
    m_busyCursor = false;
}

void OverviewPage::connectDone(const ConnectResult& result) {
    endConnectWait();
    m_host->showStatus(QString::fromStdString(result.status));
    // The status bar keeps its short text; why the port did not open goes to the terminal
    // that started the window and, after a click, into a message box, as does what is known
    // about a port that opened but gave no answer.
    const bool explain = std::exchange(m_explainOpenFailure, false);
    std::string reason;
    if (!result.opened)
        reason = PortOpenFailureText(m_connectPort, result.openErrno);
    else if (!result.answered)
        reason = NoAnswerText(m_connectPort);
    if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
    if (!reason.empty() && explain) m_host->showError(QString::fromStdString(reason));
    takeOverOutputs(result.answered);
    ApplyPollRule(m_onOverviewPage);
    if (result.answered) m_host->boxBack();
}

void OverviewPage::reconnected(const ConnectResult& result) {
    m_host->showStatus(QString::fromStdString(result.status));
    takeOverOutputs(true);
    m_host->boxBack();
}

void OverviewPage::takeOverOutputs(bool answered) {
    TrackBarDACChange();
    if (answered) WriteDigitalOutputs(static_cast<std::uint8_t>(ToggleBoxGet()));
    CheckBoxNeedle->setChecked(answered);
}

void OverviewPage::NoHardClick() {
    CloseSerialPort();
    CheckBoxNeedle->setChecked(IsConnected());
    m_host->showStatus(QLatin1String(kConnectionLostStatus));
    // A watched box is now lost: the link reports it (and waits for its return).
    link->check();
    m_host->boxGone();
}

void OverviewPage::Timer1Timer() {
    Shape1->setBrushColor(Shape1->brushColor() == colors::gradientActiveCaption()
                              ? colors::grayText()
                              : colors::gradientActiveCaption());
    Button2Click();
    Button1->setEnabled(!ListBoxCOM->selectedItems().isEmpty());
    const I2cPresence chips = ProbeI2cPresence();
    i2cADDA->setVisible(chips.analog);
    i2cDOUT->setVisible(chips.outputs);
    i2cDIN->setVisible(chips.inputs);
    i2cLCD->setVisible(chips.display);
}

void OverviewPage::ShowI2cBusProblem() {
    // Only where I2C is expected: a PC without a bus never hears about it.
    if (!I2cBusExpected()) return;
    const std::string problem = I2cBusProblemText();
    if (problem.empty()) return;
    m_host->showStatus(QStringLiteral(" ") + QString::fromStdString(problem));
    std::fprintf(stderr, "%s\n", problem.c_str());
}

void OverviewPage::Button2Click() {
    const SerialPortScan scan = ScanSerialPorts();
    ListBox2->clear();
    m_portDescriptions.clear();
    for (const SerialPortInfo& info : scan.ports) {
        const QString name = QString::fromStdString(info.name);
        ListBox2->addItem(name);
        m_portDescriptions.insert(name, QString::fromStdString(info.description));
    }
    for (const QString& port : m_addedPorts)
        if (ListBox2->findItems(port, Qt::MatchExactly).isEmpty()) ListBox2->addItem(port);
    const int b = ListBoxCOM->count();
    const int c = ListBox2->count();
    if (b != c) {
        ListBoxCOM->clear();
        for (int i = 0; i < c; ++i)
            ListBoxCOM->addItem(ListBox2->item(i)->text());
    }
    if ((b == 0 || b != c) && c > 0) ListBoxCOM->setCurrentRow(0);
    describePorts();
}

// Each entry's tooltip says what is behind it ("CH340 (Arduino-Nachbau), USB 1a86:7523");
// the entries themselves stay the bare names the status texts use.
void OverviewPage::describePorts() {
    for (int i = 0; i < ListBoxCOM->count(); ++i) {
        QListWidgetItem* item = ListBoxCOM->item(i);
        item->setToolTip(m_portDescriptions.value(item->text()));
    }
}

void OverviewPage::AddPort(const QString& port) {
    if (!m_addedPorts.contains(port)) m_addedPorts << port;
    // The list is complete first, so that the next refresh keeps the selection.
    Button2Click();
    const QList<QListWidgetItem*> items = ListBoxCOM->findItems(port, Qt::MatchExactly);
    if (!items.isEmpty()) ListBoxCOM->setCurrentItem(items.first());
}

void OverviewPage::ListBox1SelectionChange() {
    Button1->setEnabled(!ListBoxCOM->selectedItems().isEmpty());
}
