// Where a class meets: "mqtt://HOST[:PORT]/CLASS[/STATION]" (or "mqtts://" for TLS), and the
// rules for class and station names, which become single MQTT topic levels.
#pragma once

#include <QString>
#include <optional>

struct BrokerUrl {
    QString host;
    int port = 1883;
    bool tls = false;
    QString className;
    QString station; // empty for the teacher's view

    // The address as the user writes it, station included when there is one.
    QString text() const;
};

// Parses a broker address. `withStation`: the station's address (class and station), else
// the view's (class only). On failure returns nothing and sets `error` to a German text.
std::optional<BrokerUrl> ParseBrokerUrl(const QString& text, bool withStation, QString& error);

// A class or station name that can stand as one topic level and be shown on a tile: 1 to 40
// characters, none of the MQTT wildcards "+" and "#", no "/", no control characters, no
// blank at either end. Returns the German reason for a refused name, or nothing.
// `what` is "Klassenname" or "Stationsname".
std::optional<QString> CheckTopicName(const QString& name, const QString& what);
