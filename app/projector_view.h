// The large readout for the projector: inputs A and B (or their calibrated quantities) in
// digits at least a fifth of the screen high, with name and unit, full screen, following the
// overview's poll. Esc, F11 or a double-click closes it.
#pragma once

#include "calibration.h"

#include <QWidget>
#include <array>

class ProjectorView : public QWidget {
    Q_OBJECT
public:
    explicit ProjectorView(QWidget* parent = nullptr);

    // One poll's readings; repaints only when a text changed.
    void showReadings(int a, int b, double countsPerVolt, const InputCalibrations& calibrations);

    struct Reading {
        QString name;  // "A-Eingang" or "Temperatur (A)"
        QString value; // "2.35", "23.4", "---"
        QString unit;  // "V", "°C"
        bool operator==(const Reading&) const = default;
    };
    const std::array<Reading, 2>& readings() const { return m_readings; }

    // The digits' pixel size for a view of `height` pixels: the font size whose digits are a
    // quarter of it high.
    static int digitPixelSize(const QFont& base, int height);
    // How high the digits stand at the view's current size, in pixels.
    int digitHeight() const;
    int paintCount() const { return m_paintCount; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void paintReading(QPainter& p, const QRect& area, const Reading& reading, const QColor& color);
    QFont digitFont() const;

    std::array<Reading, 2> m_readings;
    int m_paintCount = 0;
    mutable int m_digitSizeFor = -1;
    mutable int m_digitSize = 0;
};
