// The teacher's side in a test: a client subscribed to class 7b on a local broker, feeding a
// model, without the window.
#pragma once

#include "class_model.h"
#include "mqtt_client.h"

struct ClassListener {
    ClassModel model{QStringLiteral("7b")};
    MqttClient client;
    explicit ClassListener(int port, bool tls = false, const QString& ca = {},
                           const QByteArray& id = "tessaro-view-test")
        : client(id) {
        BrokerUrl b;
        b.host = QStringLiteral("127.0.0.1");
        b.port = port;
        b.tls = tls;
        b.className = QStringLiteral("7b");
        client.setBroker(b, {});
        client.setCaFile(ca);
        client.setRetryDelays({200, 400});
        for (const QByteArray& p : ClassTopicPatterns(QStringLiteral("7b")))
            client.addSubscription(p);
        QObject::connect(&client, &MqttClient::messageReceived, &model,
                         [this](const QByteArray& t, const QByteArray& p, bool r) {
                             model.handleMessage(t, p, r);
                         });
        client.start();
    }
    // The one station heard so far, or nothing while there is none or more than one.
    const StationState* only() const {
        return model.count() == 1 ? model.station(model.keys().first()) : nullptr;
    }
};
