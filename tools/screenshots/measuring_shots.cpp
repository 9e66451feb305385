// Pictures of calibration, set-up instruction, triggered recording and the large readout, on
// the simulated inputs (ten times faster, so that a trigger comes within seconds).
#include "measuring_shots.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "shots.h"
#include "trigger_dialog.h"
#include "window_page.h"

namespace {
// Returns an enabled calibration for one input; the fields not set here keep the defaults of
// Calibration.
Calibration quantity(const char* name, const char* unit, double factor, double offset) {
    Calibration c;
    c.enabled = true;
    c.name = QString::fromUtf8(name);
    c.unit = QString::fromUtf8(unit);
    c.factor = factor;
    c.offset = offset;
    return c;
}

// Lets the event loop run until `done` or `ms` have passed.
template <typename Done> void settleUntil(Done done, int ms) {
    // Checks `done` before each 100 ms step, so it returns at most about 100 ms after the
    // condition holds; running out of time is not reported, and the caller's picture is taken
    // anyway.
    for (int waited = 0; waited < ms && !done(); waited += 100)
        settle(100);
}
} // namespace

bool SaveMeasuringShots(TForm1& window, const QDir& dir) {
    // Each save is and-ed into `ok`, so one failed picture makes the result false while the
    // remaining pictures are still taken.
    bool ok = true;
    window.overview->CheckBoxX10->setChecked(true);
    InputCalibrations cals;
    cals.inputs[0] = quantity("Temperatur", "°C", 20, -10);
    cals.inputs[1] = quantity("Kraft", "N", 2, 0);
    window.calibration.set(cals);
    window.PageControl1->setCurrentIndex(PageIndex(Page::Overview));
    settle(500);
    ok &= save(window.grab(), dir, QStringLiteral("measuring-overview-calibrated"));

    window.setInstruction(
        QStringLiteral("Abkühlkurve: Thermometer in den Becher stellen, dann auf der Seite "
                       "\"TY-Schreiber\" Start drücken.\nDie Aufzeichnung beginnt von selbst."));
    settle();
    ok &= save(window.grab(), dir, QStringLiteral("measuring-instruction"));
    window.setInstruction({});

    YtPage* yt = window.ytPage;
    window.PageControl1->setCurrentIndex(PageIndex(Page::Yt));
    // Each index change is followed by its change handler, so the page applies the channel and
    // time choice before the run is started.
    yt->ytchannel->setCurrentIndex(2);
    yt->ytchannelChange();
    yt->Timeyt->setCurrentIndex(1);
    yt->TimeytChange();
    TriggerSettings trigger = *ParseTriggerText(QStringLiteral("A:steigt:2,5"));
    trigger.preTriggerPercent = 25;
    yt->setTrigger(trigger);
    // A start while A is rising could fire at once: start just after A's highest point.
    settleUntil([] { return interfacebox::ReadAnalogInput(1) > 250; }, 5000);
    yt->ButtonYTClick();
    settle(300);
    ok &= save(window.grab(), dir, QStringLiteral("measuring-ty-waiting"));
    // Waits up to 15 s for the triggered run to finish, so the second Y-t picture shows the
    // recording after its trigger.
    settleUntil([yt] { return !yt->recorder().running(); }, 15000);
    settle();
    ok &= save(window.grab(), dir, QStringLiteral("measuring-ty-triggered"));

    window.PageControl1->setCurrentIndex(PageIndex(Page::Xy));
    window.xyPage->xytime->setCurrentIndex(1);
    window.xyPage->xytimeChange();
    // The first click starts an XY run on the selected time, the second one below stops it after
    // about 4.5 s.
    window.xyPage->ButtonXYClick();
    settle(4500);
    window.xyPage->ButtonXYClick();
    settle();
    ok &= save(window.grab(), dir, QStringLiteral("measuring-xy-calibrated"));

    // Shows the trigger that the Y-t page just used.
    TriggerDialog triggerDialog(trigger, window.CountsPerVolt(), &window);
    triggerDialog.show();
    settle();
    ok &= save(triggerDialog.grab(), dir, QStringLiteral("measuring-trigger-dialog"));
    triggerDialog.close();

    CalibrationDialog calibrationDialog(window.calibration.calibrations(), window.CountsPerVolt(),
                                        &window);
    // Divides the raw reading by the window's counts per volt, so the calibration dialog sees
    // volts of the simulated input.
    calibrationDialog.readVolts = [&window](int input) -> std::optional<double> {
        return interfacebox::ReadAnalogInput(input) / window.CountsPerVolt();
    };
    calibrationDialog.editors[0]->byPoints->setChecked(true);
    calibrationDialog.show();
    settle(600);
    ok &= save(calibrationDialog.grab(), dir, QStringLiteral("measuring-calibration-dialog"));
    calibrationDialog.close();

    window.ShowProjector();
    settle(800);
    ok &= save(window.projector->grab(), dir, QStringLiteral("measuring-projector"));
    // Clearing the calibrations makes the readout fall back to volts, which the second projector
    // picture shows.
    window.calibration.set({});
    settle(300);
    ok &= save(window.projector->grab(), dir, QStringLiteral("measuring-projector-volts"));
    window.projector->close();
    return ok;
}
