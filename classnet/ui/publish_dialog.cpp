// The station's settings dialog.
#include "publish_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

// An INI file in the user's scope under the names "Tessaro" and "Klasse"; the caller owns the
// returned object.
std::unique_ptr<QSettings> ClassSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Tessaro"), QStringLiteral("Klasse"));
}

PublishSettings PublishSettings::load(QSettings& s) {
    PublishSettings p;
    p.enabled = s.value(QStringLiteral("senden"), false).toBool();
    p.broker = s.value(QStringLiteral("broker"), QStringLiteral("mqtt://")).toString();
    p.className = s.value(QStringLiteral("klasse")).toString();
    p.station = s.value(QStringLiteral("station"), QSysInfo::machineHostName()).toString();
    return p;
}

void PublishSettings::save(QSettings& s) const {
    s.setValue(QStringLiteral("senden"), enabled);
    s.setValue(QStringLiteral("broker"), broker);
    s.setValue(QStringLiteral("klasse"), className);
    s.setValue(QStringLiteral("station"), station);
    // sync writes the values to the file at once instead of at some later point.
    s.sync();
}

std::optional<BrokerUrl> PublishSettings::address(QString& error) const {
    // The class name is checked before the station name, so when both are wrong only the class
    // name's problem is reported.
    if (auto p = CheckTopicName(className, QStringLiteral("Klassenname"))) {
        error = *p;
        return std::nullopt;
    }
    if (auto p = CheckTopicName(station, QStringLiteral("Stationsname"))) {
        error = *p;
        return std::nullopt;
    }
    QString base = broker.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString url = base + QLatin1Char('/') +
                        QString::fromLatin1(QUrl::toPercentEncoding(className)) + QLatin1Char('/') +
                        QString::fromLatin1(QUrl::toPercentEncoding(station));
    // The final result and the error text both come from ParseBrokerUrl.
    return ParseBrokerUrl(url, true, error);
}

PublishDialog::PublishDialog(const PublishSettings& s, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Messwerte an die Klasse senden"));
    auto* layout = new QVBoxLayout(this);
    enabled = new QCheckBox(QStringLiteral("Messwerte &senden"));
    enabled->setChecked(s.enabled);
    layout->addWidget(enabled);
    auto* form = new QFormLayout;
    broker = new QLineEdit(s.broker);
    broker->setPlaceholderText(QStringLiteral("mqtt://rechner:1883"));
    className = new QLineEdit(s.className);
    className->setPlaceholderText(QStringLiteral("z. B. 7b"));
    station = new QLineEdit(s.station);
    station->setPlaceholderText(QStringLiteral("z. B. Tisch 3"));
    form->addRow(QStringLiteral("&Broker:"), broker);
    form->addRow(QStringLiteral("&Klasse:"), className);
    form->addRow(QStringLiteral("S&tation:"), station);
    layout->addLayout(form);
    auto* hint = new QLabel(QStringLiteral(
        "Benutzer und Passwort des Brokers kommen aus den Umgebungsvariablen "
        "TESSARO_MQTT_USER und TESSARO_MQTT_PASSWORD oder aus der Datei "
        "~/.config/tessaro/mqtt-zugang (Zeilen user=... und password=..., nur für Sie lesbar). "
        "Mit mqtts:// wird verschlüsselt."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    problem = new QLabel;
    problem->setWordWrap(true);
    QPalette red = problem->palette();
    red.setColor(QPalette::WindowText, QColor(200, 0, 0));
    problem->setPalette(red);
    // Hidden until accept() finds an address that does not parse.
    problem->hide();
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &PublishDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PublishDialog::reject);
    layout->addWidget(buttons);
    // Width 420 and just the height the contents need.
    resize(420, sizeHint().height());
}

PublishSettings PublishDialog::settings() const {
    // Only the broker text is trimmed here; the names go unchanged to address(), whose name checks
    // see them as typed.
    return {enabled->isChecked(), broker->text().trimmed(), className->text(), station->text()};
}

void PublishDialog::accept() {
    QString error;
    // With sending switched off nothing is checked, so an incomplete address can be accepted and
    // stored.
    if (enabled->isChecked() && !settings().address(error)) {
        problem->setText(error);
        problem->show();
        return;
    }
    QDialog::accept();
}
