// The trigger controls of a recorder page.
#include "trigger_controls.h"
#include "trigger_dialog.h"
#include "value_axes.h"

TriggerControls::TriggerControls(TimedRecorder& recorder, RecorderHost& host, QWidget* page,
                                 QMenu* menu)
    : QObject(page), m_recorder(recorder), m_host(host), m_page(page) {
    // The label is created without a parent; the page puts it into its control bar, which then
    // owns it, while the controls object itself is a child of the page.
    label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setCursor(Qt::PointingHandCursor);
    // The label's only link is "#", and edit() takes no argument, so any click on it opens the
    // dialog.
    connect(label, &QLabel::linkActivated, this, &TriggerControls::edit);
    menu->addSeparator();
    menuEntry = menu->addAction(QStringLiteral("Auslöser …"));
    connect(menuEntry, &QAction::triggered, this, &TriggerControls::edit);
    // Only while waiting, so that Esc keeps its other uses (closing cursors) otherwise; a
    // page that is not shown takes no shortcut.
    cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    // Disabled until waitingChanged reports a wait, so Esc does nothing here otherwise.
    cancelKey->setEnabled(false);
    connect(cancelKey, &QShortcut::activated, this, [this] {
        // Checked again when the key fires, so a press that arrives after the wait has ended does
        // not start or stop a run.
        if (m_recorder.waiting()) m_recorder.startStop();
    });
    connect(&m_recorder, &TimedRecorder::waitingChanged, this, [this](bool waiting) {
        cancelKey->setEnabled(waiting);
        emit bannerChanged();
    });
    // Fills the label and tooltip from the recorder's current trigger; the triggerChanged it emits
    // here has no receivers yet, since the page connects only after construction.
    setTrigger(m_recorder.trigger());
}

void TriggerControls::setTrigger(const TriggerSettings& trigger) {
    // The recorder takes the trigger before triggerChanged is emitted, because receivers such as
    // the page's time axis read it back from the recorder.
    m_recorder.setTrigger(trigger);
    const QString state = trigger.enabled() ? QStringLiteral("an") : QStringLiteral("aus");
    label->setText(QStringLiteral("<a href=\"#\">Auslöser: ") + state + QStringLiteral("</a>"));
    // With the trigger on and 20 % pre-trigger, the tooltip reads "Auslöser: " plus the
    // description, ", Vortrigger 20 %", and the click hint on a second line.
    label->setToolTip(QStringLiteral("Auslöser: ") + TriggerDescription(trigger) +
                      (trigger.enabled()
                           ? QStringLiteral(", Vortrigger %1 %").arg(trigger.preTriggerPercent)
                           : QString()) +
                      QStringLiteral("\nKlicken zum Einstellen"));
    emit triggerChanged();
}

void TriggerControls::edit() {
    TriggerDialog dialog(m_recorder.trigger(), m_host.countsPerVolt(), m_page);
    // A cancelled dialog leaves the recorder, label and axis untouched.
    if (dialog.exec() == QDialog::Accepted) setTrigger(dialog.settings());
}

QString TriggerControls::banner() const {
    if (!m_recorder.waiting()) return {};
    return QStringLiteral("Warte auf Auslöser: ") + TriggerDescription(m_recorder.trigger());
}

void ApplyTimeAxis(TDiagramm& d, const RecorderDuration& duration, const TriggerSettings& t) {
    // Both branches set min, max and grid step, and change only the X tick decimals, keeping the Y
    // decimals. Without a trigger, the X decimals are cleared again.
    if (t.enabled()) {
        const ScaledAxis axis = TriggeredTimeAxis(duration, t.preTriggerPercent);
        d.setXmin(axis.min);
        d.setXmax(axis.max);
        d.setXdiv(axis.div);
        d.setTickDecimals(axis.decimals, d.TickDecimalsY());
    } else {
        d.setXmin(0);
        d.setXmax(duration.xMax());
        d.setXdiv(duration.gridStep);
        d.setTickDecimals(std::nullopt, d.TickDecimalsY());
    }
}
