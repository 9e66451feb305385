// The main window and the overview page offscreen: toggles, slider, range switch, poll,
// page-change rules.
#include "fake_i2c_bus.h"
#include "fake_system_tree.h"
#include "interfacebox.h"
#include "ltessaro1.h"

#include <QTest>
#include <cmath>
#include <map>

using namespace interfacebox;

namespace {
// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(QRgb rgb) {
    // Each channel is scaled to 0…1, linearised with the sRGB curve (straight up to 0.04045, power
    // 2.4 above) and weighted. White gives 1 and black 0.
    double sum = 0;
    const std::pair<int, double> channels[] = {
        {qRed(rgb), 0.2126}, {qGreen(rgb), 0.7152}, {qBlue(rgb), 0.0722}};
    for (const auto& [value, weight] : channels) {
        const double c = value / 255.0;
        sum += weight * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
}
// The lighter luminance over the darker one, each plus 0.05. The ratio runs from 1 for equal
// colours to 21 for black on white.
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The colour most pixels of the inner part have: the face of a button.
QRgb faceOf(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            ++counts[image.pixel(x, y)];
    return std::max_element(counts.begin(), counts.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}
} // namespace

// Each slot gets a new window with all outputs at 0. cleanup removes any fake bus and resets the
// I²C addresses a slot may have changed.
class TstOverview : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsOnOverviewWithDesignText();
    void i2cBusOfAPiAtStart_data();
    void i2cBusOfAPiAtStart();
    void togglesWriteOutputs();
    void pressedToggleReadsClearly();
    void extendedKeyShowsTheColumnFirstTime();
    void pollFollowsOutputsWrittenElsewhere();
    void meterClickSwitchesRange();
    void wheelNotchMovesSliderByOne();
    void pageChangeRules();
    void messungenStopFreezesPoll();
    void simulatedPollShowsVolts();
    void disconnectInSimulationReports();
    void rawReadingInVolts_data();
    void rawReadingInVolts();

private:
    std::unique_ptr<TForm1> form;
};

// Outputs are zeroed before the window is built, so it starts from known outputs.
void TstOverview::init() {
    WriteDigitalOutputs(0);
    WriteAnalogOutput(0);
    form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TstOverview::cleanup() {
    form.reset();
    SetI2cBus(nullptr);
    // i2cBusOfAPiAtStart points busPath into a fake tree; this puts it back for later slots.
    i2cAddresses() = {};
}

void TstOverview::i2cBusOfAPiAtStart_data() {
    QTest::addColumn<bool>("busThere");
    QTest::addColumn<QString>("status"); // %1: the bus path
    QTest::newRow("I2C switched off")
        << false
        << QStringLiteral(" Den I²C-Bus %1 gibt es nicht: I²C ist ausgeschaltet. Abhilfe: sudo "
                          "raspi-config nonint do_i2c 0, danach neu starten.");
    QTest::newRow("bus there")
        << true
        << QStringLiteral(" Version für simuliertes Quintor: Arduino, Pi Pico RP2040, DigiSpark");
}

void TstOverview::i2cBusOfAPiAtStart() {
    QFETCH(bool, busThere);
    QFETCH(QString, status);
    // The window from init is dropped so that the new one is built after the fake machine and bus
    // are in place.
    form.reset();
    FakeSystemTree machine;
    QVERIFY(QDir().mkpath(machine.path("proc/device-tree")));
    // The model file ends in a NUL character, as device-tree strings do.
    FakeSystemTree::write(machine.path("proc/device-tree/model"),
                          QStringLiteral("Raspberry Pi 3 Model B Rev 1.2") + QChar(0));
    const QString bus = machine.path("dev/i2c-1");
    i2cAddresses().busPath = bus.toStdString();
    // Without a bus, the status names the missing bus and how to switch I²C on; with one, it shows
    // the usual start text.
    if (busThere) SetI2cBus(std::make_unique<fakes::FakeI2cBus>(bus.toStdString()));

    form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
    QCOMPARE(form->statusText(), QString(status).replace("%1", bus));
}

void TstOverview::startsOnOverviewWithDesignText() {
    QCOMPARE(form->PageControl1->currentIndex(), 1);
    QCOMPARE(
        form->statusText(),
        QStringLiteral(" Version für simuliertes Quintor: Arduino, Pi Pico RP2040, DigiSpark"));
    QCOMPARE(form->width(), 441);
    QCOMPARE(form->PageControl1->count(), 6);
    const QStringList captions{"&Tessaro",      "&Ein-/Ausgänge", "T&Y-Schreiber",
                               "&XY-Schreiber", "&Bit-Schreiber", "&Programm"};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(form->PageControl1->tabText(i), captions[i]);
    QVERIFY(form->overview->Timer2->isActive());
    QCOMPARE(form->overview->Timer2->interval(), 50);
    QVERIFY(form->overview->TimerCOM->isActive());
    QVERIFY(!form->MenuItem2->menuAction()->isVisible());
}

void TstOverview::togglesWriteOutputs() {
    OverviewPage* p = form->overview;
    // Toggle n drives bit n. Toggle 0 gives 1, adding toggle 2 gives 1 + 4 = 5, and releasing
    // toggle 0 leaves 4.
    QTest::mouseClick(p->ToggleBoxes[0], Qt::LeftButton);
    QCOMPARE(int(LastDigitalOutputs()), 1);
    QTest::mouseClick(p->ToggleBoxes[2], Qt::LeftButton);
    QCOMPARE(int(LastDigitalOutputs()), 5);
    QCOMPARE(p->LabelOUT->text(), QStringLiteral("5"));
    QCOMPARE(p->ToggleBoxGet(), 5);
    QTest::mouseClick(p->ToggleBoxes[0], Qt::LeftButton);
    QCOMPARE(int(LastDigitalOutputs()), 4);
}

void TstOverview::pressedToggleReadsClearly() {
    OverviewPage* p = form->overview;
    QPushButton* toggle = p->ToggleBoxes[5];
    const QRgb releasedFace = faceOf(toggle->grab().toImage());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isChecked());
    // The specified caption colour of a pressed toggle stays.
    QCOMPARE(toggle->palette().color(QPalette::ButtonText), QColor(0xB9, 0xD1, 0xEA));
    const QImage pressed = toggle->grab().toImage();
    const QRgb face = faceOf(pressed);
    // Pressed and released faces are told apart at a glance.
    QVERIFY2(contrast(face, releasedFace) >= 3.0,
             qPrintable(QString::number(contrast(face, releasedFace))));
    // The digit: the pixels that stand out most from the face, in the caption colour.
    QRgb caption = face;
    // The caption pixel is the one with the highest contrast to the face. It must reach 4.5 and
    // lie within a ratio of 1.1 of the specified caption colour.
    for (int y = 0; y < pressed.height(); ++y)
        for (int x = 0; x < pressed.width(); ++x)
            if (contrast(pressed.pixel(x, y), face) > contrast(caption, face))
                caption = pressed.pixel(x, y);
    QVERIFY2(contrast(caption, face) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3")
                            .arg(QColor(caption).name(), QColor(face).name())
                            .arg(contrast(caption, face))));
    QVERIFY2(contrast(caption, qRgb(0xB9, 0xD1, 0xEA)) < 1.1, qPrintable(QColor(caption).name()));
    // Released again, it looks as before.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(faceOf(toggle->grab().toImage()), releasedFace);
}

void TstOverview::extendedKeyShowsTheColumnFirstTime() {
    // The column is seen when it is not hidden and the window is wide enough for it.
    auto seen = [this] {
        const QWidget* column = form->overview->PanelAOUT;
        return !column->isHidden() &&
               column->mapTo(form.get(), QPoint(column->width(), 0)).x() <= form->width();
    };
    QVERIFY(!seen());
    const int start = form->width();
    // Ctrl+Shift+X widens the window to 684 to show the column; pressing it again hides the column
    // and restores the start width.
    QTest::keyClick(form.get(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(seen());
    QVERIFY(form->overview->PanelAOUT->isVisible());
    QCOMPARE(form->width(), 684);
    QTest::keyClick(form.get(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!seen());
    QCOMPARE(form->width(), start);
    // From another page, where the column is not visible since its page is not shown.
    form->PageControl1->setCurrentIndex(5);
    QTest::keyClick(form.get(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(seen());
    QTest::keyClick(form.get(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!seen());
    QCOMPARE(form->width(), start);
}

void TstOverview::pollFollowsOutputsWrittenElsewhere() {
    OverviewPage* p = form->overview;
    // Outputs are written directly, and one poll must bring the toggles, LabelOUT and Anal3 up to
    // them.
    WriteDigitalOutputs(255); // as a running program would
    WriteAnalogOutput(77);
    p->Timer2Timer();
    for (QPushButton* t : p->ToggleBoxes)
        QVERIFY(t->isChecked());
    QCOMPARE(p->LabelOUT->text(), QStringLiteral("255"));
    QCOMPARE(p->Anal3->Value(), 77);
}

void TstOverview::meterClickSwitchesRange() {
    OverviewPage* p = form->overview;
    // 51 counts per volt is 255 / 5.
    QCOMPARE(p->CountsPerVolt(), 51.0);
    // A click on a meter switches the range; the 3.3-volt range gives 255 / 3.3 ≈ 77.27 counts per
    // volt.
    QTest::mouseClick(p->Anal3, Qt::LeftButton, {}, QPoint(50, 50));
    QVERIFY(p->CheckBox2->isChecked());
    QCOMPARE(p->Anal1->Scale(), QStringLiteral("0;;;1;;;2;;;3;3.3"));
    QCOMPARE(p->Anal2->Scale(), QStringLiteral("0;;;1;;;2;;;3;3.3"));
    QCOMPARE(p->Anal3->Scale(), QStringLiteral("0;1;2;3;4;5"));
    QCOMPARE(p->CountsPerVolt(), 77.272727273);
    // The slider at 255 shows 3.30 on the output meter in the 3.3-volt range.
    p->TrackBarDAC->setValue(255);
    QCOMPARE(p->Anal3->Caption(), QStringLiteral("3.30"));
    QTest::mouseClick(p->Anal1, Qt::LeftButton, {}, QPoint(50, 50));
    QVERIFY(!p->CheckBox2->isChecked());
    QCOMPARE(p->Anal1->Scale(), QStringLiteral("0;1;2;3;4;5"));
    QCOMPARE(p->CountsPerVolt(), 51.0);
    // The slider is moved away and back, since setting the value it already holds signals no
    // change and would not refresh the 3.30 caption.
    p->TrackBarDAC->setValue(254);
    p->TrackBarDAC->setValue(255);
    QCOMPARE(p->Anal3->Caption(), QStringLiteral("5.00"));
}

void TstOverview::wheelNotchMovesSliderByOne() {
    OverviewPage* p = form->overview;
    p->TrackBarDAC->setValue(10);
    QCOMPARE(int(LastAnalogOutput()), 10);
    const QPoint at = p->TrackBarDAC->rect().center();
    // A wheel delta of 120 is one notch: 10 → 11, and the analog output follows.
    QWheelEvent up(at, p->TrackBarDAC->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(p->TrackBarDAC, &up);
    QCOMPARE(p->TrackBarDAC->value(), 11);
    QCOMPARE(int(LastAnalogOutput()), 11);
    // −240 is two notches: 11 → 9.
    QWheelEvent down(at, p->TrackBarDAC->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(p->TrackBarDAC, &down);
    QCOMPARE(p->TrackBarDAC->value(), 9);
}

void TstOverview::pageChangeRules() {
    OverviewPage* p = form->overview;
    // 0x81 sets bits 0 and 7, written while the overview is showing.
    WriteDigitalOutputs(0x81);
    form->programPage->TabSheetRUN->CheckBoxMenu->setChecked(true);
    // Page 5 with CheckBoxMenu checked shows MenuItem2 and stops the overview poll.
    form->PageControl1->setCurrentIndex(5);
    QVERIFY(!p->Timer2->isActive());
    QVERIFY(form->MenuItem2->menuAction()->isVisible());
    // The page change brought the toggles up to date with the outputs written meanwhile.
    QVERIFY(p->ToggleBoxes[0]->isChecked());
    QVERIFY(p->ToggleBoxes[7]->isChecked());
    QVERIFY(!p->ToggleBoxes[3]->isChecked());
    // Any other page hides the menu again, and back on page 1 the poll runs.
    form->PageControl1->setCurrentIndex(2);
    QVERIFY(!form->MenuItem2->menuAction()->isVisible());
    form->PageControl1->setCurrentIndex(1);
    QVERIFY(p->Timer2->isActive());
}

void TstOverview::messungenStopFreezesPoll() {
    OverviewPage* p = form->overview;
    // While CheckBoxAUTO is checked the poll stays stopped, even across the page change that
    // pageChangeRules shows restarting it.
    p->CheckBoxAUTO->setChecked(true);
    QVERIFY(!p->Timer2->isActive());
    form->PageControl1->setCurrentIndex(2);
    form->PageControl1->setCurrentIndex(1);
    QVERIFY(!p->Timer2->isActive());
    p->CheckBoxAUTO->setChecked(false);
    QVERIFY(p->Timer2->isActive());
}

void TstOverview::simulatedPollShowsVolts() {
    OverviewPage* p = form->overview;
    // Meters move along the simulation; corner texts show volts with two decimals.
    QTRY_VERIFY(p->Anal1->Caption() != QStringLiteral("A-Eingang"));
    const QRegularExpression volts(QStringLiteral("^\\d\\.\\d\\d$"));
    QVERIFY(volts.match(p->Anal1->Caption()).hasMatch());
    QVERIFY(volts.match(p->Anal2->Caption()).hasMatch());
    // The caption is the raw value / 51 in volts, e.g. 102 → 2.00.
    QCOMPARE(p->Anal1->Caption(), FormatVolts(p->Anal1->Value() / 51.0));
    // Without a box the inputs show the bit pattern of input A.
    const int d = p->LabelIN->text().toInt();
    for (int bit = 0; bit < 8; ++bit)
        QCOMPARE(p->InputShapes[static_cast<std::size_t>(bit)]->brushColor(),
                 (d >> bit) & 1 ? QColor(255, 255, 0) : QColor(128, 128, 128));
    QCOMPARE(p->LabelIN->toolTip(),
             QStringLiteral("0x%1").arg(d, 2, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"));
}

void TstOverview::disconnectInSimulationReports() {
    // Clicking NoHard reports the disconnection and unchecks CheckBoxNeedle.
    QTest::mouseClick(form->overview->NoHard, Qt::LeftButton);
    QCOMPARE(form->statusText(), QStringLiteral(" Verbindung getrennt, Simulation aktiv."));
    QVERIFY(!form->overview->CheckBoxNeedle->isChecked());
}

void TstOverview::rawReadingInVolts_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<bool>("threeVolt");
    QTest::addColumn<QString>("shown");
    // 255 / 51 = 5.00 V; 255 / (255 / 3.3) = 3.30 V; 51 / 51 = 1.00 V.
    QTest::newRow("255 at 5 V") << 255 << false << "5.00";
    QTest::newRow("255 at 3.3 V") << 255 << true << "3.30";
    QTest::newRow("51 at 5 V") << 51 << false << "1.00";
    QTest::newRow("0 at 5 V") << 0 << false << "0.00";
}

void TstOverview::rawReadingInVolts() {
    QFETCH(int, raw);
    QFETCH(bool, threeVolt);
    QFETCH(QString, shown);
    // A PCF8591 gives exact raw readings: input A is its fourth byte, input B its first.
    auto bus = std::make_unique<fakes::FakeI2cBus>();
    auto& adc = bus->attach<fakes::Pcf8591Model>(0x48);
    adc.readBytes = {std::uint8_t(raw), 0, 0, std::uint8_t(raw)};
    SetI2cBus(std::move(bus));
    I2COpenBus();
    OverviewPage* p = form->overview;
    // The timer is stopped so that only the manual poll reads the converter. The bus is removed
    // before the checks, which test the values already shown.
    p->Timer2->stop();
    p->CheckBox2->setChecked(threeVolt);
    p->Timer2Timer();
    SetI2cBus(nullptr);
    QCOMPARE(p->Anal1->Value(), raw);
    QCOMPARE(p->Anal1->Caption(), shown);
    QCOMPARE(p->Anal2->Caption(), shown);
}

QTEST_MAIN(TstOverview)
#include "tst_overview.moc"
