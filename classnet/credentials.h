// The broker's user name and password: from the environment or from a file of the user's,
// never from the command line, where every user would see them in the process list.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <optional>

struct Credentials {
    QString user;     // empty: connect without a login
    QString password; // only with a user
    QString source;   // where they came from, for messages (never the password itself)
};

// TESSARO_MQTT_USER and TESSARO_MQTT_PASSWORD, else the file TESSARO_MQTT_CREDENTIALS names,
// else "$XDG_CONFIG_HOME/tessaro/mqtt-zugang" when it exists. The file holds the lines
// "user=NAME" and "password=SECRET"; it must be a regular file of at most 4 KiB that only
// its owner can read. Returns nothing and sets `error` (German) when a file is refused.
std::optional<Credentials> LoadCredentials(const QProcessEnvironment& env, QString& error);

// The default file: "$XDG_CONFIG_HOME/tessaro/mqtt-zugang" (~/.config when unset).
QString DefaultCredentialsPath(const QProcessEnvironment& env);
