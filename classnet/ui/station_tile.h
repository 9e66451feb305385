// One station on the teacher's screen: name, state, live values with units, the last minute
// of A and B as a small Y-t curve (broken where nothing arrived), and the recording's count.
// Painted from the model at each update; the same widget drawn big is the enlarged view.
#pragma once

#include "class_model.h"

#include <QWidget>

class StationTile : public QWidget {
    Q_OBJECT
public:
    StationTile(const ClassModel& model, const QString& key, QWidget* parent = nullptr);
    const QString& key() const { return m_key; }
    // The state line as shown: "online", "offline", "keine Daten seit 12 s",
    // "ungültige Daten", "Name doppelt vergeben".
    QString stateText() const;
    // Whether the state is a fault the teacher should notice (drawn in red).
    bool stateIsFault() const;
    // The lines of values as shown, for tests and the accessible description.
    QStringList valueLines() const;
    // The size of a tile in the class's grid.
    static QSize gridSize() { return {250, 170}; }
    QSize sizeHint() const override { return gridSize(); }

signals:
    void clicked(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const ClassModel& m_model;
    QString m_key;
};

// "0.00" volts with a decimal point, as the window shows them.
QString TileVolts(double volts);
