// The diagram control: a widget that renders the grid (diagram_grid.cpp) into an image which
// DrawLine and DrawPoint then draw on.
#include "Diagramm.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

TDiagramm::TDiagramm(QWidget* owner) : QWidget(owner) {
    m_color = palette().color(QPalette::Base);
    m_brushColor = m_color;
    m_penColor = m_colorGrid;
    QFont f(QStringLiteral("ARIAL"));
    f.setPointSize(9);
    setFont(f);
    resize(300, 200);
}

TDiagramm::~TDiagramm() = default;

template <typename T> void TDiagramm::setAndInvalidate(T& member, const T& value) {
    if (member == value) return;
    member = value;
    Invalidate();
}

void TDiagramm::setColor(const QColor& c) {
    setAndInvalidate(m_color, c);
}
void TDiagramm::setColorGrid(const QColor& c) {
    setAndInvalidate(m_colorGrid, c);
}
void TDiagramm::setColorText(const QColor& c) {
    setAndInvalidate(m_colorText, c);
}
void TDiagramm::setSample(bool v) {
    setAndInvalidate(m_sample, v);
}
void TDiagramm::setCaptionX(const QString& s) {
    setAndInvalidate(m_axes.captionX, s);
}
void TDiagramm::setCaptionY(const QString& s) {
    setAndInvalidate(m_axes.captionY, s);
}
void TDiagramm::setCaption(const QString& s) {
    setAndInvalidate(m_caption, s);
}
void TDiagramm::setXmin(double v) {
    setAndInvalidate(m_axes.xMin, v);
}
void TDiagramm::setXmax(double v) {
    setAndInvalidate(m_axes.xMax, v);
}
void TDiagramm::setXdiv(double v) {
    setAndInvalidate(m_axes.xDiv, v);
}
void TDiagramm::setYmin(double v) {
    setAndInvalidate(m_axes.yMin, v);
}
void TDiagramm::setYmax(double v) {
    setAndInvalidate(m_axes.yMax, v);
}
void TDiagramm::setYdiv(double v) {
    setAndInvalidate(m_axes.yDiv, v);
}
void TDiagramm::setBorderLeft(int v) {
    setAndInvalidate(m_borderLeft, v);
}
void TDiagramm::setBorderRight(int v) {
    setAndInvalidate(m_borderRight, v);
}
void TDiagramm::setBorderTop(int v) {
    setAndInvalidate(m_borderTop, v);
}
void TDiagramm::setBorderBottom(int v) {
    setAndInvalidate(m_borderBottom, v);
}
void TDiagramm::setTyp(TDiaType v) {
    setAndInvalidate(m_axes.typ, v);
}
void TDiagramm::setMarker(TMarkerOptions v) {
    setAndInvalidate(m_marker, v);
}

void TDiagramm::setMarkerGroesse(int v) {
    if (v >= 0) m_markerGroesse = v;
}

void TDiagramm::setTickDecimals(std::optional<int> x, std::optional<int> y) {
    if (m_axes.xDecimals == x && m_axes.yDecimals == y) return;
    m_axes.xDecimals = x;
    m_axes.yDecimals = y;
    Invalidate();
}

void TDiagramm::clipToPlot(QPainter& p) const {
    if (m_clipToPlot)
        p.setClipRect(QRect(m_frame.left, m_frame.top, m_frame.width + 1, m_frame.height + 1));
}

void TDiagramm::Invalidate() {
    m_dirty = true;
    update();
}

template <typename Draw> void TDiagramm::withPainter(Draw draw) {
    auto apply = [this](QPainter& p) {
        p.setPen(QPen(m_penColor, m_penWidth));
        p.setBrush(m_brushColor);
        p.setCompositionMode(m_penMode == PenMode::Xor ? QPainter::RasterOp_SourceXorDestination
                                                       : QPainter::CompositionMode_SourceOver);
    };
    if (m_active) {
        // A repaint redraws thousands of segments with the same pen: set it only on change.
        const AppliedPen pen{m_penColor, m_penWidth, m_penMode, m_brushColor};
        if (!(pen == m_appliedPen)) {
            apply(*m_active);
            m_appliedPen = pen;
        }
        draw(*m_active);
        return;
    }
    // Nothing painted yet: the first repaint redraws everything through OnPainted anyway.
    if (m_surface.isNull()) return;
    QPainter p(&m_surface);
    apply(p);
    draw(p);
    p.end();
    update();
}

double TDiagramm::drawSegment(QPainter& p, double x1, double y1, double x2, double y2) {
    const double px1 = MapXExact(m_frame, x1);
    const double py1 = MapYExact(m_frame, y1);
    const double px2 = MapXExact(m_frame, x2);
    const double py2 = MapYExact(m_frame, y2);
    if (!std::isfinite(px1) || !std::isfinite(py1) || !std::isfinite(px2) || !std::isfinite(py2))
        return 0;
    int ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
    if (ToPixel(px1, ix1) && ToPixel(py1, iy1) && ToPixel(px2, ix2) && ToPixel(py2, iy2)) {
        // A dashed segment within one pixel would be a dot in a gap; the next one goes on.
        if (p.pen().style() != Qt::SolidLine && ix1 == ix2 && iy1 == iy2) return 0;
        p.drawLine(ix1, iy1, ix2, iy2);
        return std::hypot(ix2 - ix1, iy2 - iy1);
    }
    p.drawLine(QLineF(px1, py1, px2, py2)); // far outside: let the painter clip it
    return 0;
}

void TDiagramm::DrawLine(double x1, double y1, double x2, double y2) {
    m_penWidth = LineWidth;
    m_penColor = m_colorLine;
    withPainter([&](QPainter& p) {
        const bool dashed = m_lineStyle != Qt::SolidLine;
        if (dashed) {
            // A curve is drawn one short segment at a time: the pattern goes on where the last
            // segment left it, or every segment would start with a dash and look solid.
            QPen pen = p.pen();
            pen.setStyle(m_lineStyle);
            pen.setDashOffset(m_dashPhase);
            // Square caps would lengthen every dash of every short segment into the gaps.
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            m_appliedPen = {};
        }
        clipToPlot(p);
        const double length = drawSegment(p, x1, y1, x2, y2);
        if (dashed) m_dashPhase += length / m_penWidth;
        if (m_clipToPlot) p.setClipping(false);
    });
}

void TDiagramm::DrawPoint(double x, double y) {
    m_penColor = m_colorPoint;
    int px = 0, py = 0;
    if (!ToPixel(MapXExact(m_frame, x), px) || !ToPixel(MapYExact(m_frame, y), py)) return;
    const MarkerShape shape = ComputeMarker(m_marker, px, py, m_markerGroesse);
    withPainter([&](QPainter& p) {
        clipToPlot(p);
        if (shape.hasCircle) p.drawEllipse(shape.circle);
        for (const QLine& l : shape.lines)
            p.drawLine(l);
        if (m_clipToPlot) p.setClipping(false);
    });
}

void TDiagramm::drawGrid(QPainter& p) {
    const QFontMetrics metrics(font(), this);
    const TextSizeFunction textSize = [&metrics](const QString& s) {
        return QSize(metrics.horizontalAdvance(s), metrics.height());
    };
    const DiagramGrid grid = ComputeDiagramGrid(m_frame, m_axes, textSize);
    if (!m_active) return;
    p.setFont(font());
    const QColor gridColor = m_penColor;
    for (const GridItem& item : grid.items) {
        const bool isLine = item.kind == GridItem::GridLine || item.kind == GridItem::AxisLine;
        m_penColor = isLine ? gridColor : m_colorText;
        withPainter([&](QPainter& painter) {
            if (isLine)
                painter.drawLine(item.line);
            else
                painter.drawText(QRect(item.pos, QSize(100000, 1000)), Qt::AlignLeft | Qt::AlignTop,
                                 item.text);
        });
    }
    m_penColor = gridColor;
}

void TDiagramm::Paint() {
    m_dirty = false;
    m_frame.left = m_borderLeft;
    m_frame.top = m_borderTop;
    m_frame.width = width() - m_borderLeft - m_borderRight;
    m_frame.height = height() - m_borderTop - m_borderBottom;
    if (m_surface.size() != size()) {
        m_surface = QImage(size(), QImage::Format_RGB32);
        // Text on the image must have the size the widget's font metrics report.
        m_surface.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        m_surface.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    }
    QPainter painter;
    m_appliedPen = {};
    if (!m_surface.isNull() && painter.begin(&m_surface)) m_active = &painter;
    if (m_active) painter.fillRect(m_surface.rect(), m_color);
    m_brushColor = m_color;
    m_penWidth = GridWidth;
    m_penColor = m_colorGrid;
    drawGrid(painter);
    if (m_sample) {
        DrawLine(m_frame.xMin, m_frame.yMin, m_frame.xMax, m_frame.yMax);
        DrawPoint(m_frame.xMin, m_frame.yMin);
        DrawPoint(m_frame.xMax, m_frame.yMax);
    }
    if (OnPainted) OnPainted(this);
    m_active = nullptr;
    ++m_paintCount;
}

QImage TDiagramm::Picture() {
    if (m_dirty || m_surface.size() != size()) Paint();
    return m_surface.copy();
}

void TDiagramm::paintEvent(QPaintEvent* event) {
    if (m_dirty || m_surface.size() != size()) Paint();
    QPainter p(this);
    p.drawImage(event->rect(), m_surface, event->rect());
}

void TDiagramm::resizeEvent(QResizeEvent* event) {
    m_dirty = true;
    QWidget::resizeEvent(event);
}
