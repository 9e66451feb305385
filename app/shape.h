// TShape: a filled rectangle with an outline, used for the input indicators and the blinker.
#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

class TShape : public QWidget {
public:
    explicit TShape(QWidget* parent = nullptr) : QWidget(parent) {}

    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor& c) {
        if (c == m_brush) return;
        m_brush = c;
        update();
    }
    void setPen(const QColor& c, int width) {
        m_pen = c;
        m_penWidth = width;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_pen);
        p.fillRect(rect().adjusted(m_penWidth, m_penWidth, -m_penWidth, -m_penWidth), m_brush);
    }

private:
    QColor m_brush = Qt::white;
    QColor m_pen = Qt::black;
    int m_penWidth = 1;
};
