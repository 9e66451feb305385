// The teacher's window: a tile per station of the class, arranged to fit the width, kept up
// to date a few times a second; a click shows one tile large; "Speichern unter ..." writes
// the whole class's data as one CSV.
#pragma once

#include "class_model.h"
#include "mqtt_client.h"
#include "station_tile.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>

class ClassView : public QMainWindow {
    Q_OBJECT
public:
    ClassView(const BrokerUrl& address, const Credentials& credentials, const QString& caFile,
              QWidget* parent = nullptr);

    ClassModel& model() { return m_model; }
    MqttClient& client() { return m_client; }
    StationTile* tile(const QString& key) const { return m_tiles.value(key); }
    QList<StationTile*> tiles() const { return m_tiles.values(); }
    QString statusText() const { return m_status->text(); }

    // "Speichern unter ...": asks for a file and writes the class's CSV.
    void saveAs();
    // Shows the tile of `key` large, in a window of its own.
    void showLarge(const QString& key);
    QDialog* largeView() const { return m_large; }

    // The save dialog and the error report; replaceable for tests.
    std::function<QString(const QString& suggestion)> chooseSaveFile;
    std::function<void(const QString&)> showError;

private:
    void addTile(const QString& key);
    void removeTile(const QString& key);
    void relayout();
    int columnsThatFit() const;
    void refresh();
    void updateStatus();
    void resizeEvent(QResizeEvent* event) override;

    ClassModel m_model;
    MqttClient m_client;
    QMap<QString, StationTile*> m_tiles;
    QSet<QString> m_dirty;
    QWidget* m_grid;
    QGridLayout* m_layout;
    QLabel* m_empty;
    QLabel* m_status;
    QString m_connection;
    QTimer m_refresh;
    int m_columns = 0;
    QPointer<QDialog> m_large;
};
