// TAnal: a moving-coil panel meter showing an integer Value against Max on a quarter arc.
#pragma once

#include <QColor>
#include <QLine>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <vector>

// The meter's drawing in pixels, computed without a widget so tests can check it exactly.
struct AnalGeometry {
    int bandTop = 0; // A: the y where the lower band begins
    QPoint pivot;    // (cx, B)
    std::vector<QLine> majorTicks;
    std::vector<QLine> minorTicks;
    std::vector<std::pair<QPoint, QString>> labels; // top-left corner and text (non-empty only)
    QPoint unitTextPos;                             // "Volt"
    QLine needle;
    QPoint digitsPos;
    QString digits;
};

AnalGeometry ComputeAnalGeometry(int width, int height, const QString& scale, int minor, int value,
                                 int max);

class TAnal : public QWidget {
    Q_OBJECT
public:
    explicit TAnal(QWidget* owner = nullptr);
    ~TAnal() override;

    QColor BKColor() const { return m_bkColor; }
    QColor BBColor() const { return m_bbColor; }
    QColor NeedleColor() const { return m_needleColor; }
    int Value() const { return m_value; }
    int Max() const { return m_max; }
    int Minor() const { return m_minor; }
    QString Scale() const { return m_scale; }
    QString Caption() const { return m_caption; }

    void setBKColor(const QColor& c);
    void setBBColor(const QColor& c);
    void setNeedleColor(const QColor& c);
    void setValue(int v);
    void setMax(int v);
    void setMinor(int v);
    void setScale(const QString& s);
    void setCaption(const QString& s);

    // Number of completed paints; lets tests see whether a setter repainted.
    int paintCount() const { return m_paintCount; }

    // The meter as it is drawn, at its current size.
    QImage render() const;

signals:
    void clicked();
    // Its two clicks have each emitted clicked() before.
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Paint();
    void draw(QPainter& p) const;

    QColor m_bkColor;
    QColor m_bbColor;
    QColor m_needleColor;
    int m_value = 0;
    int m_max = 255;
    int m_minor = 1;
    QString m_scale = QStringLiteral("0;1;2;3;4;5");
    QString m_caption = QStringLiteral("Volt");
    int m_paintCount = 0;
};
