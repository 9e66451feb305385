// "Messwerte an die Klasse senden": broker address, class name and station name, remembered
// in the user's own configuration (QSettings, never the read-only tessaro.ini).
#pragma once

#include "broker_url.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <optional>

struct PublishSettings {
    bool enabled = false;
    QString broker; // "mqtt://HOST[:PORT]" or "mqtts://..."
    QString className;
    QString station;

    static PublishSettings load(QSettings& settings);
    void save(QSettings& settings) const;
    // The station's address, or nothing with `error` set (German).
    std::optional<BrokerUrl> address(QString& error) const;
};

// The settings file of the class network: ~/.config/Tessaro/Klasse.conf.
std::unique_ptr<QSettings> ClassSettings();

class PublishDialog : public QDialog {
    Q_OBJECT
public:
    explicit PublishDialog(const PublishSettings& settings, QWidget* parent = nullptr);
    PublishSettings settings() const;
    // Accepts only an address that parses; otherwise shows why in the dialog.
    void accept() override;

    QCheckBox* enabled;
    QLineEdit *broker, *className, *station;
    QLabel* problem;
};
