// The diagram control: scale and grid maths as plain functions, and a widget that renders
// them into an image which DrawLine and DrawPoint then draw on.
#include "Diagramm.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {
// The mathematics of the grid are written with natural logarithms and exp, so that lines
// and labels fall on exactly the pixels the formulas give.
double log10ByLn(double v) {
    return std::log(v) / std::log(10.0);
}
double pow10ByExp(double e) {
    return std::exp(e * std::log(10.0));
}

double fraction(double v, double lo, double hi, bool logarithmic) {
    if (logarithmic) return log10ByLn(v / lo) / log10ByLn(hi / lo);
    return (v - lo) / (hi - lo);
}

constexpr double kPixelLimit = 1e9;
constexpr int kMaxTicksPerAxis = 10000;

// A pixel that fits an int; anything else counts as an arithmetic failure.
bool toPixel(double v, int& out) {
    if (!std::isfinite(v) || std::fabs(v) > kPixelLimit) return false;
    out = static_cast<int>(v);
    return true;
}

int saturatedPixel(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::fmax(-kPixelLimit, std::fmin(kPixelLimit, v)));
}

// Collects the grid items of one repaint; every method returns false on an arithmetic failure.
struct GridBuilder {
    const DiagramFrame& f;
    const DiagramAxes& axes;
    const TextSizeFunction& textSize;
    std::vector<GridItem>& items;

    void line(GridItem::Kind kind, int x1, int y1, int x2, int y2) {
        items.push_back({kind, QLine(x1, y1, x2, y2), {}, {}});
    }
    void text(GridItem::Kind kind, int x, int y, const QString& s) {
        items.push_back({kind, {}, QPoint(x, y), s});
    }
    int bottom() const { return f.top + f.height; }

    bool linearX() {
        const int d = axes.xDecimals ? *axes.xDecimals : LinearTickDecimals(f.xMin, f.xStep);
        int count = 0;
        for (double x = f.xMin; x <= f.xMax + 0.01 * f.xMax;) {
            int p = 0;
            if (!toPixel(MapXExact(f, x), p)) return false;
            line(GridItem::GridLine, p, bottom(), p, f.top);
            const QString label = FormatTickLabel(x, d, 3);
            text(GridItem::Label, p - textSize(label).width() / 2 - 3, bottom() + 4, label);
            const double next = x + f.xStep;
            if (!(next > x) || ++count > kMaxTicksPerAxis) return false;
            x = next;
        }
        line(GridItem::AxisLine, f.left, bottom(), f.left + f.width, bottom());
        const QSize c = textSize(axes.captionX);
        text(GridItem::Caption, f.left + f.width - c.width() + 4, bottom() + c.height() + 4,
             axes.captionX);
        return true;
    }

    bool linearY() {
        const int d = axes.yDecimals ? *axes.yDecimals : LinearTickDecimals(f.yMin, f.yStep);
        const int halfW = textSize(QStringLiteral("W")).width() / 2;
        int count = 0;
        for (double y = f.yMin; y <= f.yMax + 0.01 * f.yMax;) {
            int q = 0;
            if (!toPixel(MapYExact(f, y), q)) return false;
            line(GridItem::GridLine, f.left, q, f.left + f.width, q);
            const QString label = FormatTickLabel(y, d, 4);
            const QSize s = textSize(label);
            text(GridItem::Label, f.left - s.width() - halfW, q - s.height() / 2, label);
            const double next = y + f.yStep;
            if (!(next > y) || ++count > kMaxTicksPerAxis) return false;
            y = next;
        }
        line(GridItem::AxisLine, f.left, f.top, f.left, bottom());
        text(GridItem::Caption, f.left - textSize(axes.captionY).width() - halfW + 4, 4,
             axes.captionY);
        return true;
    }

    bool logX() {
        const int d = LogTickDecimals(f.xMin);
        const int H = textSize(QStringLiteral("W")).height();
        double e = std::nearbyint(log10ByLn(f.xMin));
        for (int count = 0; log10ByLn(f.xMax) >= e; ++count) {
            if (count > kMaxTicksPerAxis) return false;
            double v = pow10ByExp(e);
            int p = 0;
            if (!toPixel(MapXExact(f, v), p)) return false;
            text(GridItem::Label, p, bottom() + H / 2, FormatTickLabel(v, d, 3));
            for (int k = 0; k < 9; ++k) {
                v += pow10ByExp(e);
                if (v <= f.xMax + 0.01 * f.xMax) {
                    if (!toPixel(MapXExact(f, v), p)) return false;
                    line(GridItem::GridLine, p, bottom(), p, f.top);
                }
            }
            e += 1;
        }
        text(GridItem::Label, f.left + f.width, bottom() + 8, FormatTickLabel(f.xMax, d, 3));
        line(GridItem::AxisLine, f.left, bottom(), f.left + f.width, bottom());
        text(GridItem::Caption, f.left + f.width / 2, bottom() + 2 * H, axes.captionX);
        return true;
    }

    bool logY() {
        const int d = LogTickDecimals(f.yMin);
        double e = log10ByLn(f.yMin);
        for (int count = 0; log10ByLn(f.yMax) > e; ++count) {
            if (count > kMaxTicksPerAxis) return false;
            double v = pow10ByExp(e);
            int q = 0;
            if (!toPixel(MapYExact(f, v), q)) return false;
            text(GridItem::Label, f.left - 4, q + 4, FormatTickLabel(v, d, 4));
            for (int k = 0; k < 9; ++k) {
                v += pow10ByExp(e);
                if (v <= f.yMax + 0.01 * f.yMax) {
                    if (!toPixel(MapYExact(f, v), q)) return false;
                    line(GridItem::GridLine, f.left, q, f.left + f.width, q);
                }
            }
            e += 1;
        }
        text(GridItem::Label, f.left - 4, f.top + 4, FormatTickLabel(f.yMax, d, 4));
        line(GridItem::AxisLine, f.left, f.top, f.left, bottom());
        return true;
    }
};
} // namespace

double MapXExact(const DiagramFrame& f, double x) {
    return f.left + std::nearbyint(f.width * fraction(x, f.xMin, f.xMax, f.xLog));
}

double MapYExact(const DiagramFrame& f, double y) {
    return f.top + f.height - std::nearbyint(f.height * fraction(y, f.yMin, f.yMax, f.yLog));
}

int MapX(const DiagramFrame& f, double x) {
    return saturatedPixel(MapXExact(f, x));
}
int MapY(const DiagramFrame& f, double y) {
    return saturatedPixel(MapYExact(f, y));
}

QString FormatTickLabel(double value, int decimals, int width) {
    const QString s =
        decimals < 0 ? QString::number(value, 'E', 1) : QString::number(value, 'f', decimals);
    return s.rightJustified(width, QLatin1Char(' '));
}

int LinearTickDecimals(double min, double step) {
    int d = 1;
    if (std::fabs(min) > 0) d = static_cast<int>(std::nearbyint(log10ByLn(std::fabs(min)))) + 1;
    if (step == std::floor(step)) d = 0;
    return d;
}

int LogTickDecimals(double min) {
    const double l = log10ByLn(min);
    return l < 0 ? static_cast<int>(std::nearbyint(-l)) : 0;
}

DiagramGrid ComputeDiagramGrid(DiagramFrame& frame, const DiagramAxes& axes,
                               const TextSizeFunction& textSize) {
    DiagramGrid grid;
    double xStep = axes.xDiv;
    double yStep = axes.yDiv;
    if (xStep <= 0) xStep = (axes.xMax - axes.xMin) / 10;
    if (yStep <= 0) yStep = (axes.yMax - axes.yMin) / 10;
    const bool xLog = axes.typ == XLogYLin || axes.typ == XLogYLog;
    const bool yLog = axes.typ == XLinYLog || axes.typ == XLogYLog;
    frame.xLog = xLog;
    frame.yLog = yLog;
    // Written negated so that a NaN range counts as invalid as well.
    if (!(axes.xMax > axes.xMin) || !(axes.yMax > axes.yMin) || (xLog && !(axes.xMin > 0)) ||
        (yLog && !(axes.yMin > 0)))
        return grid;
    grid.rangesValid = true;
    frame.xMin = axes.xMin;
    frame.xMax = axes.xMax;
    frame.xStep = xStep;
    frame.yMin = axes.yMin;
    frame.yMax = axes.yMax;
    frame.yStep = yStep;
    GridBuilder b{frame, axes, textSize, grid.items};
    const bool ok = (xLog ? b.logX() : b.linearX()) && (yLog ? b.logY() : b.linearY());
    grid.failed = !ok;
    return grid;
}

MarkerShape ComputeMarker(TMarkerOptions m, int x, int y, int s) {
    MarkerShape shape;
    auto add = [&](int x1, int y1, int x2, int y2) { shape.lines.emplace_back(x1, y1, x2, y2); };
    if (m.contains(mtKreis)) {
        shape.hasCircle = true;
        shape.circle = QRect(QPoint(x - s, y - s), QPoint(x + s, y + s));
    }
    if (m.contains(mtKreuz)) {
        add(x - s, y - s, x + s, y + s);
        add(x + s, y - s, x - s, y + s);
    }
    if (m.contains(mtRaute)) {
        add(x, y - s, x + s, y);
        add(x + s, y, x, y + s);
        add(x, y + s, x - s, y);
        add(x - s, y, x, y - s);
    }
    if (m.contains(mtKasten)) {
        add(x - s, y - s, x + s, y - s);
        add(x + s, y - s, x + s, y + s);
        add(x + s, y + s, x - s, y + s);
        add(x - s, y + s, x - s, y - s);
    }
    if (m.contains(mtDelta)) {
        add(x, y - s, x + s, y + s);
        add(x + s, y + s, x - s, y + s);
        add(x - s, y + s, x, y - s);
    }
    if (m.contains(mtPunkt)) add(x, y, x + 1, y + 1);
    if (m.contains(mtPlus)) {
        add(x - s, y, x + s, y);
        add(x, y - s, x, y + s);
    }
    return shape;
}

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

void TDiagramm::drawSegment(QPainter& p, double x1, double y1, double x2, double y2) {
    const double px1 = MapXExact(m_frame, x1);
    const double py1 = MapYExact(m_frame, y1);
    const double px2 = MapXExact(m_frame, x2);
    const double py2 = MapYExact(m_frame, y2);
    if (!std::isfinite(px1) || !std::isfinite(py1) || !std::isfinite(px2) || !std::isfinite(py2))
        return;
    int ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
    if (toPixel(px1, ix1) && toPixel(py1, iy1) && toPixel(px2, ix2) && toPixel(py2, iy2))
        p.drawLine(ix1, iy1, ix2, iy2);
    else
        p.drawLine(QLineF(px1, py1, px2, py2)); // far outside: let the painter clip it
}

void TDiagramm::DrawLine(double x1, double y1, double x2, double y2) {
    m_penWidth = LineWidth;
    m_penColor = m_colorLine;
    withPainter([&](QPainter& p) {
        clipToPlot(p);
        drawSegment(p, x1, y1, x2, y2);
        if (m_clipToPlot) p.setClipping(false);
    });
}

void TDiagramm::DrawPoint(double x, double y) {
    m_penColor = m_colorPoint;
    int px = 0, py = 0;
    if (!toPixel(MapXExact(m_frame, x), px) || !toPixel(MapYExact(m_frame, y), py)) return;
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
