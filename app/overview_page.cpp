// The input/output overview: polls inputs, shows them on meters and indicators, writes the
// outputs from the toggles and the slider, switches the voltage range. The connection
// controls of the same class are in connection_control.cpp.
#include "overview_page.h"
#include "colors.h"
#include "interfacebox.h"
#include "output_toggle.h"

#include <QApplication>
#include <QFocusEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace interfacebox;

// Joins the calibrated value to its unit with one space; an empty unit leaves the bare number,
// with its decimals chosen by CalibratedDecimals from the calibration and the counts per volt `k`.
QString CalibratedReading(const Calibration& c, double volts, double k) {
    const QString value = FormatCalibrated(c.apply(volts), CalibratedDecimals(c, k));
    return c.unit.isEmpty() ? value : value + QLatin1Char(' ') + c.unit;
}

namespace {
QLabel* label(QWidget* parent, int x, int y, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Both kinds get a raised panel frame; a `raised` one has a 2-pixel line and a pointing-hand
// cursor, marking the meter panels that react to clicks, while the indicator and toggle panels get
// a 1-pixel line.
QFrame* panel(QWidget* parent, int x, int y, int w, int h, bool raised) {
    auto* f = new QFrame(parent);
    f->setGeometry(x, y, w, h);
    if (raised) {
        f->setFrameStyle(QFrame::Panel | QFrame::Raised);
        f->setLineWidth(2);
        f->setCursor(Qt::PointingHandCursor);
    } else {
        f->setFrameStyle(QFrame::Panel | QFrame::Raised);
        f->setLineWidth(1);
    }
    return f;
}

const char* const kInputHints[8] = {
    "0\r\nArduino Pin 2", "1\r\nArduino Pin 3", "2\r\nArduino Pin 4", "3\r\nArduino Pin 5",
    "4\r\nArduino Pin 6", "5\r\nArduino Pin 7", "6\r\nArduino Pin 8", "7\r\nArduino Pin 9"};
const char* const kToggleHints[8] = {"Bit 0\r\nArduino Pin 10\r\nDigiSpark Pin 0",
                                     "Bit 1\r\nArduino Pin 11",
                                     "Bit 2\r\nArduino Pin 12",
                                     "Bit 3\r\nArduino Pin 13",
                                     "Bit 4\r\nArduino Pin A2",
                                     "Bit 5\r\nArduino Pin A3",
                                     "Bit 6\r\nArduino Pin A4",
                                     "Bit 7\r\nArduino Pin A5"};

// Two upper-case hex digits after "0x": 10 gives "0x0A", 255 gives "0xFF".
QString hexByte(int value) {
    return QStringLiteral("0x") +
           QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}
} // namespace

OverviewPage::OverviewPage(OverviewHost& host, QWidget* parent) : QWidget(parent), m_host(&host) {
    resize(427, 427);

    LabelE1 = label(this, 5, 14, QStringLiteral("Analog Eingang A"));
    LabelE1->setToolTip(QStringLiteral("Arduino Pin A0\r\nDigiSpark Pin 4"));
    LabelE2 = label(this, 220, 14, QStringLiteral("Analog-Eingang B"));
    LabelE2->setToolTip(QStringLiteral("Arduino Pin A1\r\nDigiSpark Pin 5"));
    // Right of the input's caption and above its meter, so that nothing else moves.
    for (QLabel** cal : {&LabelCalA, &LabelCalB}) {
        // Each calibrated label belongs to the caption of its own input, so it is placed from that
        // caption's geometry.
        const QLabel* caption = cal == &LabelCalA ? LabelE1 : LabelE2;
        const int left = caption->geometry().right() + 6;
        // The label spans from 6 pixels right of the caption to the meter panel's right edge; if
        // the caption ended at x 100 with the caption at x 5, the label would run from 106 to 209,
        // 103 pixels wide, and it is never narrower than 40.
        const int right = caption->x() + 204; // the meter panel's right edge
        *cal = new QLabel(this);
        (*cal)->setGeometry(left, 12, std::max(40, right - left), 18);
        (*cal)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = (*cal)->font();
        bold.setBold(true);
        (*cal)->setFont(bold);
        (*cal)->hide();
    }
    CheckBox2 = new QCheckBox(QStringLiteral("3,3/5 V&olt"), this);
    CheckBox2->setGeometry(152, 0, 79, 24);
    CheckBox2->setToolTip(QStringLiteral("Pi Pico vs Arduino"));
    CheckBox2->hide();
    Panel1 = panel(this, 4, 32, 205, 137, true);
    Panel2 = panel(this, 220, 32, 205, 137, true);
    Label6 = label(this, 4, 182, QStringLiteral("Digitale Eingänge"));
    Label7 = label(this, 220, 182, QStringLiteral("Digitale Ausgänge"));

    PanelIN = panel(this, 4, 200, 206, 66, false);
    for (int bit = 0; bit < 8; ++bit) {
        auto* s = new TShape(PanelIN);
        // Bit 7 sits leftmost at x 8 and bit 0 rightmost at x 176, so the row reads like the
        // binary number shown below it.
        s->setGeometry(8 + (7 - bit) * 24, 17, 22, 8);
        s->setPen(colors::grayText(), 1);
        s->setBrushColor(colors::gradientActiveCaption());
        s->setToolTip(QString::fromUtf8(kInputHints[bit]));
        InputShapes[static_cast<std::size_t>(bit)] = s;
    }
    LabelIN = new QLabel(QStringLiteral("0"), PanelIN);
    LabelIN->setGeometry(10, 40, 190, 18);
    LabelIN->setAlignment(Qt::AlignCenter);
    LabelIN->installEventFilter(this);

    PanelOUT = panel(this, 220, 200, 206, 66, false);
    for (int bit = 7; bit >= 0; --bit) {
        // The "&" makes the bit's digit the toggle's mnemonic, so Alt with the digit presses that
        // toggle.
        auto* t = new OutputToggle(QStringLiteral("&%1").arg(bit), PanelOUT);
        t->setGeometry(8 + (7 - bit) * 24, 8, 22, 25);
        QFont f = t->font();
        f.setPixelSize(9);
        t->setFont(f);
        t->setCursor(Qt::PointingHandCursor);
        t->setToolTip(QString::fromUtf8(kToggleHints[bit]));
        // Each toggle carries its bit's weight, so bit 5 holds 32.
        t->setProperty("bitValue", 1 << bit);
        // The toggle is captured so that ToggleBoxClick can recolour the caption of the one
        // clicked.
        connect(t, &QPushButton::clicked, this, [this, t] { ToggleBoxClick(t); });
        if (bit >= 1) t->installEventFilter(this);
        ToggleBoxes[static_cast<std::size_t>(bit)] = t;
    }
    LabelOUT = new QLabel(QStringLiteral("0"), PanelOUT);
    LabelOUT->setGeometry(8, 40, 190, 18);
    LabelOUT->setAlignment(Qt::AlignCenter);
    LabelOUT->installEventFilter(this);

    Shape10 = new TShape(this);
    Shape10->setGeometry(5, 308, 391, 2);
    Shape10->setPen(colors::grayText(), 1);
    Label13 = label(this, 5, 320, QStringLiteral("Optionen:"));
    CheckBoxNeedle = new QCheckBox(QStringLiteral("&Nexilo"), this);
    CheckBoxNeedle->move(5, 339);
    CheckBoxNeedle->setToolTip(
        QStringLiteral("Schaltet sich bei bekannter Hardware automatisch an bzw. aus"));
    CheckBoxX10 = new QCheckBox(QStringLiteral("Simulation x10"), this);
    CheckBoxX10->move(5, 363);
    CheckBoxX10->setToolTip(QStringLiteral("Simulations-Frequenz um den Faktor 10 erhöhen"));
    CheckBoxAUTO = new QCheckBox(QStringLiteral("Messungen Stop"), this);
    CheckBoxAUTO->move(5, 387);
    CheckBoxAUTO->setToolTip(QStringLiteral(
        "Die laufende Messwert-Abfrage dieser Übersicht \r\nwird an- oder abgeschaltet."));

    PanelAOUT = new QFrame(this);
    PanelAOUT->setGeometry(440, 0, 236, 306);
    Label5 = label(PanelAOUT, 16, 15, QStringLiteral("Analoger Ausgang A"));
    Panel3 = panel(PanelAOUT, 16, 32, 205, 137, true);
    Label8 = label(PanelAOUT, 17, 182, QStringLiteral("Analogausgang: PWM oder DAC"));
    Label8->setToolTip(QStringLiteral("PWM-Voreinstellung am Arduino: Pin 10~"));
    PanelIN1 = panel(PanelAOUT, 16, 200, 206, 66, false);
    TrackBarDAC = new QSlider(Qt::Horizontal, PanelIN1);
    TrackBarDAC->setGeometry(8, 12, 190, 40);
    TrackBarDAC->setRange(0, 255);
    TrackBarDAC->setTickPosition(QSlider::TicksAbove);
    TrackBarDAC->setTickInterval(50);
    TrackBarDAC->setPageStep(5);
    TrackBarDAC->setCursor(Qt::PointingHandCursor);
    // The filter catches the slider's wheel events so that one notch moves it by one step.
    TrackBarDAC->installEventFilter(this);
    connect(TrackBarDAC, &QSlider::valueChanged, this, [this] { TrackBarDACChange(); });

    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Change(); });
    connect(CheckBoxNeedle, &QCheckBox::toggled, this, [this] { CheckBoxNeedleChange(); });
    connect(CheckBoxX10, &QCheckBox::toggled, this,
            [](bool on) { SetSimulationFactor(on ? 10.0 : 1.0); });
    connect(CheckBoxAUTO, &QCheckBox::toggled, this, [this] { CheckBoxAUTOChange(); });

    Timer2 = new QTimer(this);
    Timer2->setInterval(50);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

    buildConnectionControls();
}

OverviewPage::~OverviewPage() {
    // A connect in progress ends with the page; so does its busy cursor.
    endConnectWait();
}

void OverviewPage::CreateMeters() {
    struct MeterDef {
        TAnal** field;
        QFrame* panel;
        const char* caption;
    };
    const MeterDef meters[] = {{&Anal1, Panel1, "A-Eingang"},
                               {&Anal2, Panel2, "B-Eingang"},
                               {&Anal3, Panel3, "A-Ausgang"}};
    for (const MeterDef& m : meters) {
        auto* meter = new TAnal(m.panel);
        meter->setGeometry(4, 4, 182, 119);
        // The layout then sizes the meter to the panel's inside less 2-pixel margins, so the fixed
        // geometry above only holds until the layout runs.
        auto* layout = new QVBoxLayout(m.panel);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(meter);
        meter->setCaption(QString::fromUtf8(m.caption));
        meter->setFont(font());
        meter->setCursor(Qt::PointingHandCursor);
        connect(meter, &TAnal::clicked, this, [this] { AnalClick(); });
        // Only the input meters A and B raise meterDoubleClicked; the output meter responds to
        // single clicks only.
        if (m.panel != Panel3)
            connect(meter, &TAnal::doubleClicked, this, &OverviewPage::meterDoubleClicked);
        *m.field = meter;
    }
}

void OverviewPage::Timer2Timer() {
    // The poll runs every 100 ms while a box is connected and every 50 ms otherwise.
    Timer2->setInterval(IsConnected() ? 100 : 50);
    const RawValue a = ReadAnalogInput(1);
    // A negative value counts as a failed reading and calls NoHardClick; the meter and labels
    // below still take the value as read.
    if (a < 0) NoHardClick();
    const RawValue b = ReadAnalogInput(2);
    if (b < 0) NoHardClick();
    Anal1->setValue(a);
    Anal2->setValue(b);
    const bool threeVolt = CheckBox2->isChecked();
    // In the 3.3 V range a count maps linearly onto 0 to 3.3 V, so 255 reads 3.3 V and 128 about
    // 1.66 V; in the 5 V range the count is divided by kCountsPerVolt5V.
    const double vA = threeVolt ? a * 3.3 / 255.0 : a / kCountsPerVolt5V;
    const double vB = threeVolt ? b * 3.3 / 255.0 : b / kCountsPerVolt5V;
    Anal1->setCaption(FormatVolts(vA));
    Anal2->setCaption(FormatVolts(vB));
    showCalibrated(LabelCalA, 1, vA);
    showCalibrated(LabelCalB, 2, vB);
    emit inputsPolled(a, b);
    const RawValue d = ReadDigitalInputs();
    if (d < 0) NoHardClick();
    LabelIN->setText(QString::number(d));
    // Each set bit of the input byte lights its indicator yellow and each clear bit greys it; d =
    // 5 lights bits 0 and 2.
    for (int bit = 0; bit < 8; ++bit)
        InputShapes[static_cast<std::size_t>(bit)]->setBrushColor((d >> bit) & 1 ? colors::yellow()
                                                                                 : colors::grey());
    LabelIN->setToolTip(hexByte(d));
    // The toggles are rewritten only when their pattern differs from the box's last outputs, so
    // they follow outputs written elsewhere without a redraw on every poll.
    if (ToggleBoxGet() != LastDigitalOutputs()) ToggleBoxSet();
    Anal3->setValue(LastAnalogOutput());
    // The host receives the readings only after every control on this page is up to date.
    m_host->readingsTaken(a, b, d);
}

void OverviewPage::setCalibrations(const InputCalibrations& calibrations) {
    m_calibrations = calibrations;
    for (int input : {1, 2}) {
        QLabel* label = input == 1 ? LabelCalA : LabelCalB;
        // A disabled calibration hides its label; showCalibrated then returns without touching the
        // text.
        label->setVisible(m_calibrations.of(input).enabled);
        const TAnal* meter = input == 1 ? Anal1 : Anal2;
        // The meters do not exist before CreateMeters, so a call made earlier only sets
        // visibility; otherwise the current meter value, converted with the current counts per
        // volt, fills the label at once instead of waiting for the next poll.
        if (meter) showCalibrated(label, input, meter->Value() / m_countsPerVolt);
    }
}

void OverviewPage::showCalibrated(QLabel* label, int input, double volts) {
    const Calibration& c = m_calibrations.of(input);
    if (!c.enabled) return;
    const QString reading = CalibratedReading(c, volts, m_countsPerVolt);
    // With a name set, the text becomes "name: reading".
    const QString named = c.name.isEmpty() ? reading : c.name + QStringLiteral(": ") + reading;
    // The name only where it fits; the tooltip always tells everything.
    const bool fits = label->fontMetrics().horizontalAdvance(named) <= label->width();
    label->setText(fits ? named : reading);
    label->setToolTip(CalibratedName(c, input) + QStringLiteral(" = ") + reading);
}

void OverviewPage::AnalClick() {
    // A click on any meter flips the voltage range, and CheckBox2Change follows through the
    // toggled signal.
    CheckBox2->setChecked(!CheckBox2->isChecked());
}

void OverviewPage::CheckBox2Change() {
    const bool threeVolt = CheckBox2->isChecked();
    Anal1->setScale(threeVolt ? QStringLiteral("0;;;1;;;2;;;3;3.3")
                              : QStringLiteral("0;1;2;3;4;5"));
    // Meter B copies meter A's scale so that both always show the same range.
    Anal2->setScale(Anal1->Scale());
    Anal1->setMax(255);
    // The counts per volt also drive the calibrated labels and the analog output's caption, and
    // the host is told so other pages can follow the range.
    m_countsPerVolt = threeVolt ? kCountsPerVolt3V3 : kCountsPerVolt5V;
    m_host->rangeChanged(threeVolt);
    Anal1->update();
}

void OverviewPage::CheckBoxNeedleChange() {
    const QColor c = CheckBoxNeedle->isChecked() ? colors::red() : colors::menuText();
    Anal1->setNeedleColor(c);
    Anal2->setNeedleColor(c);
}

void OverviewPage::CheckBoxAUTOChange() {
    // The page flag stored by ApplyPollRule is reused, so only the checkbox's state changes the
    // outcome.
    ApplyPollRule(m_onOverviewPage);
}

void OverviewPage::ApplyPollRule(bool onOverviewPage) {
    // The flag is kept so that a later change of "Messungen Stop" can apply the rule again without
    // knowing the page.
    m_onOverviewPage = onOverviewPage;
    // A connect stops the poll until it has finished.
    if (onOverviewPage && !CheckBoxAUTO->isChecked() && !link->connecting())
        Timer2->start();
    else
        Timer2->stop();
}

int OverviewPage::ToggleBoxGet() const {
    int v = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (ToggleBoxes[static_cast<std::size_t>(bit)]->isChecked()) v += 1 << bit;
    return v;
}

void OverviewPage::setToggleCaptionColour(QPushButton* toggle) {
    QPalette pal = toggle->palette();
    // A pressed toggle's caption takes the gradient-active-caption colour, from which OutputToggle
    // darkens its face until that caption stands out; a released one takes the application's
    // normal button text colour.
    pal.setColor(QPalette::ButtonText, toggle->isChecked()
                                           ? colors::gradientActiveCaption()
                                           : QApplication::palette().color(QPalette::ButtonText));
    toggle->setPalette(pal);
}

void OverviewPage::ToggleBoxClick(QPushButton* sender) {
    // All eight toggles are written as one byte, not only the one clicked.
    const int v = ToggleBoxGet();
    WriteDigitalOutputs(static_cast<std::uint8_t>(v));
    LabelOUT->setText(QString::number(v));
    setToggleCaptionColour(sender);
}

void OverviewPage::ToggleBoxSet() {
    const int o = LastDigitalOutputs();
    for (int bit = 7; bit >= 0; --bit) {
        QPushButton* t = ToggleBoxes[static_cast<std::size_t>(bit)];
        // setChecked does not emit clicked, so syncing the toggles from the box never writes the
        // outputs back to it.
        t->setChecked((o & (1 << bit)) != 0);
        setToggleCaptionColour(t);
    }
    LabelOUT->setText(QString::number(o));
}

void OverviewPage::TrackBarDACChange() {
    Anal3->setValue(TrackBarDAC->value());
    // The caption converts the slider's count with the current range's counts per volt before the
    // count itself is written to the box.
    Anal3->setCaption(FormatVolts(Anal3->Value() / m_countsPerVolt));
    WriteAnalogOutput(static_cast<std::uint8_t>(TrackBarDAC->value()));
}

void OverviewPage::TrackBarDACMouseWheel(int delta) {
    // One wheel notch of 120 moves the slider one step: 240 moves it by 2, -120 by -1, and a delta
    // under 120 is truncated to 0 by integer division.
    TrackBarDAC->setValue(TrackBarDAC->value() + delta / 120);
}

bool OverviewPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TrackBarDAC && event->type() == QEvent::Wheel) {
        TrackBarDACMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // One notch is one step; Qt's own wheel handling would add three more.
        return true;
    }
    if (event->type() == QEvent::Enter) {
        // The hex tooltips of the digital labels are refreshed from the last known values each
        // time the mouse enters them.
        if (watched == LabelIN)
            LabelIN->setToolTip(hexByte(LastDigitalInputs()));
        else if (watched == LabelOUT)
            LabelOUT->setToolTip(hexByte(LastDigitalOutputs()));
    }
    if (event->type() == QEvent::FocusIn)
        if (auto* t = qobject_cast<QPushButton*>(watched); t && t->isCheckable()) ToggleBoxClick(t);
    // Events other than the slider's wheel continue to their target.
    return QWidget::eventFilter(watched, event);
}
