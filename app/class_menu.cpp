// TForm1's part in the class network: the "K&lasse" menu, this window as a station of the
// class (its live readings and its recordings' samples), and opening the teacher's view.
#include "calibrated_quantities.h"
#include "class_view.h"
#include "credentials.h"
#include "ltessaro1.h"
#include "publish_dialog.h"
#include "recorder_publishing.h"
#include "station_publisher.h"

#include <QInputDialog>
#include <QProcessEnvironment>
#include <QToolButton>

// The menu sits behind a small button at the right end of the status bar: a menu bar would
// take height from the pages, whose layout is fixed.
void TForm1::buildClassMenu() {
    // The menu's actions open the publish settings and the class view; the button below only pops
    // it up.
    MenuKlasse = new QMenu(QStringLiteral("K&lasse"), this);
    auto* button = new QToolButton;
    button->setText(QStringLiteral("K&lasse"));
    button->setToolTip(QStringLiteral("Messwerte an die Klasse senden, Klassenansicht öffnen"));
    button->setMenu(MenuKlasse);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setFixedHeight(18);
    StatusBar1->addPermanentWidget(button);
    MenuKlasse->addAction(QStringLiteral("Messwerte an die Klasse &senden ..."), this,
                          [this] { PublishSettingsClick(); });
    MenuKlasse->addAction(QStringLiteral("Klassen&ansicht öffnen ..."), this,
                          [this] { ClassViewClick(); });

    // The station is a child of the window, so it lives as long as the window.
    station = new StationPublisher(this);
    // A lost box during publishing is handled as the window's no-hardware action.
    stationReadings.boxLost = [this] { NoHardClick(); };
    // CountsPerVolt() and the calibrations are read at each call, so a change in the window
    // applies to the next reading that is sent.
    station->readLive = [this] { return stationReadings.read(CountsPerVolt()); };
    stationReadings.calibrated = [this](int a, int b) {
        return CalibratedQuantities(calibration.calibrations(), a, b, CountsPerVolt());
    };
    connect(station, &StationPublisher::statusChanged, this,
            [this](const QString& text) { showStatus(text); });
    // The recorders publish once their pages exist: a recorder whose page was never built
    // has recorded nothing.
    const auto cpv = [this] { return CountsPerVolt(); };
    // The page is built later; these hooks connect its recorder then.
    ytPage.whenBuilt([this, cpv](YtPage& page) {
        PublishYtSamples(*station, page.recorder(), cpv);
        // A stored sample also becomes the station's latest analog reading; an index beyond the
        // stored samples is ignored.
        connect(&page.recorder(), &TimedRecorder::sampleStored, this, [this, &page](int index) {
            const auto& samples = page.recorder().samples();
            if (index < int(samples.size()))
                stationReadings.noteAnalog(samples[std::size_t(index)].A,
                                           samples[std::size_t(index)].B);
        });
    });
    bitPage.whenBuilt([this](BitPage& page) { PublishBitSamples(*station, page.recorder()); });
    xyPage.whenBuilt(
        [this, cpv](XyPage& page) { PublishXyPoints(*station, page.recorder(), cpv); });
}

// At start the station publishes again if the user left it switched on.
void TForm1::resumePublishing() {
    // A saved address that no longer parses is skipped without a message, and a disabled setting
    // does nothing.
    const auto settings = ClassSettings();
    const PublishSettings saved = PublishSettings::load(*settings);
    QString error;
    if (!saved.enabled) return;
    if (const auto address = saved.address(error)) startPublishing(*address);
}

// Missing credentials are reported and nothing starts; the caller gets false.
bool TForm1::startPublishing(const BrokerUrl& address) {
    QString error;
    const auto credentials = LoadCredentials(QProcessEnvironment::systemEnvironment(), error);
    if (!credentials) {
        reportError(error);
        return false;
    }
    station->start(
        address, *credentials,
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("TESSARO_MQTT_CAFILE")));
    return true;
}

// The chosen settings are saved before any check, even when the address is bad. Switching off, or
// a bad address, stops a running station; the status text appears only if one was running.
void TForm1::PublishSettingsClick() {
    const auto settings = ClassSettings();
    PublishDialog dialog(PublishSettings::load(*settings), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const PublishSettings chosen = dialog.settings();
    chosen.save(*settings);
    QString error;
    const auto address = chosen.address(error);
    if (!chosen.enabled || !address) {
        if (station->active()) {
            station->stop();
            showStatus(QStringLiteral(" Klasse: Senden beendet"));
        }
        return;
    }
    // A credentials failure was already reported inside startPublishing.
    startPublishing(*address);
}

void TForm1::ClassViewClick() {
    const auto settings = ClassSettings();
    const PublishSettings saved = PublishSettings::load(*settings);
    QString suggestion = saved.broker;
    // The suggestion joins the saved broker and class name with '/' only when a class name is
    // saved.
    if (!saved.className.isEmpty()) suggestion += QLatin1Char('/') + saved.className;
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QStringLiteral("Klassenansicht"),
                              QStringLiteral("Broker und Klasse (mqtt://RECHNER[:PORT]/KLASSE):"),
                              QLineEdit::Normal, suggestion, &ok);
    if (!ok) return;
    QString error;
    // The text is trimmed first and parsed with false, as on the command line's --klasse.
    const auto address = ParseBrokerUrl(text.trimmed(), false, error);
    if (!address) {
        showError(error);
        return;
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto credentials = LoadCredentials(env, error);
    if (!credentials) {
        showError(error);
        return;
    }
    auto* view =
        new ClassView(*address, *credentials, env.value(QStringLiteral("TESSARO_MQTT_CAFILE")));
    // The view has no parent, so WA_DeleteOnClose is what frees it once it is closed.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}
