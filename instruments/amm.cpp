// The analog meter: fixed pixel geometry (a plain function) and a widget that paints it.
#include "amm.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace {
int roundEven(double x) {
    return static_cast<int>(std::nearbyint(x));
}
} // namespace

AnalGeometry ComputeAnalGeometry(int W, int H, const QString& scale, int minor, int value,
                                 int max) {
    AnalGeometry g;
    QString s = scale;
    int n = static_cast<int>(s.count(QLatin1Char(';')));
    if (n == 0) n = 1;
    const int m = (H + W) / 2;
    const int A = (5 * m) / 10;
    const int B = m - (m - A) / 2;
    const int cx = W / 2;
    const int R = (m - B) - (9 * m) / 10;
    auto P = [&](double k, double theta) {
        const double rad = theta / 180.0 * std::numbers::pi;
        return QPoint(cx + roundEven(std::cos(rad) * (R * k)),
                      B + roundEven(std::sin(rad) * (R * k)));
    };
    g.bandTop = A;
    g.pivot = QPoint(cx, B);
    for (int i = 0; i <= n; ++i) {
        double theta = 90.0 * i / n + 45.0;
        g.majorTicks.emplace_back(P(0.86, theta), P(1.0, theta));
        const QPoint label = P(1.1, theta) + QPoint(-4, -5);
        QString text;
        const auto semi = s.indexOf(QLatin1Char(';'));
        if (semi >= 0) {
            text = s.left(semi);
            s = s.mid(semi + 1);
        } else {
            text = s;
        }
        if (!text.isEmpty()) g.labels.emplace_back(label, text);
        if (theta < 135.0) {
            const double delta = (90.0 / n) / (minor + 1);
            for (int k = 0; k < minor; ++k) {
                theta += delta;
                g.minorTicks.emplace_back(P(0.92, theta), P(0.86, theta));
            }
        }
    }
    g.unitTextPos = QPoint(cx - 10, A - 16);
    const double thetaV = 90.0 * value / max + 45.0;
    g.needle = QLine(QPoint(cx, B), P(1.0, thetaV));
    g.digits = QString::number(value);
    g.digitsPos = QPoint(cx - 3 * static_cast<int>(g.digits.size()), A + 10);
    return g;
}

TAnal::TAnal(QWidget* owner) : QWidget(owner) {
    m_bkColor = palette().color(QPalette::Window);
    m_bbColor = palette().color(QPalette::Disabled, QPalette::WindowText);
    m_needleColor = palette().color(QPalette::WindowText);
    resize(190, 145);
}

TAnal::~TAnal() = default;

namespace {
// Every setter: ignore equal or invalid values, otherwise store; true when the value changed.
template <typename T> bool Store(T& member, const T& v, bool valid) {
    if (v == member || !valid) return false;
    member = v;
    return true;
}
} // namespace

// A changed value repaints at once.
void TAnal::setBKColor(const QColor& v) {
    if (Store(m_bkColor, v, true)) Paint();
}
void TAnal::setBBColor(const QColor& v) {
    if (Store(m_bbColor, v, true)) Paint();
}
void TAnal::setNeedleColor(const QColor& v) {
    if (Store(m_needleColor, v, true)) Paint();
}
void TAnal::setValue(int v) {
    if (Store(m_value, v, true)) Paint();
}
void TAnal::setMax(int v) {
    if (Store(m_max, v, v >= 2)) Paint();
}
void TAnal::setMinor(int v) {
    if (Store(m_minor, v, v >= 0 && v <= 10)) Paint();
}
void TAnal::setScale(const QString& v) {
    if (Store(m_scale, v, v.size() >= 3)) Paint();
}
void TAnal::setCaption(const QString& v) {
    if (Store(m_caption, v, true)) Paint();
}

void TAnal::Paint() {
    // A widget paints only inside paintEvent; repaint() runs it synchronously when visible.
    if (isVisible()) repaint();
}

void TAnal::draw(QPainter& p) const {
    const int W = width();
    const int H = height();
    const AnalGeometry g = ComputeAnalGeometry(W, H, m_scale, m_minor, m_value, m_max);
    const QColor textColor = palette().color(QPalette::WindowText);
    p.setFont(font());
    p.fillRect(QRect(0, 0, W, g.bandTop), m_bkColor);
    auto text = [&](QPoint at, const QString& s) {
        p.drawText(QRect(at, QSize(W + 200, H + 200)), Qt::AlignLeft | Qt::AlignTop, s);
    };
    p.setPen(textColor);
    text(QPoint(3, 3), m_caption);
    for (const QLine& l : g.majorTicks)
        p.drawLine(l);
    for (const QLine& l : g.minorTicks)
        p.drawLine(l);
    for (const auto& [pos, label] : g.labels)
        text(pos, label);
    text(g.unitTextPos, QStringLiteral("Volt"));
    p.setPen(m_needleColor);
    p.drawLine(g.needle);
    p.fillRect(QRect(0, g.bandTop, W, H - g.bandTop), m_bbColor);
    p.setPen(textColor);
    text(g.digitsPos, g.digits);
}

QImage TAnal::render() const {
    QImage image(size(), QImage::Format_RGB32);
    QPainter p(&image);
    draw(p);
    return image;
}

void TAnal::paintEvent(QPaintEvent*) {
    // Draw off-screen first and copy in one step, so the needle never flickers.
    const QImage image = render();
    QPainter p(this);
    p.drawImage(0, 0, image);
    ++m_paintCount;
}

void TAnal::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void TAnal::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}
