// The diagram's scale and grid maths as plain functions.
#include "diagram_grid.h"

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
            if (!ToPixel(MapXExact(f, x), p)) return false;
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
            if (!ToPixel(MapYExact(f, y), q)) return false;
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
            if (!ToPixel(MapXExact(f, v), p)) return false;
            text(GridItem::Label, p, bottom() + H / 2, FormatTickLabel(v, d, 3));
            for (int k = 0; k < 9; ++k) {
                v += pow10ByExp(e);
                if (v <= f.xMax + 0.01 * f.xMax) {
                    if (!ToPixel(MapXExact(f, v), p)) return false;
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
            if (!ToPixel(MapYExact(f, v), q)) return false;
            text(GridItem::Label, f.left - 4, q + 4, FormatTickLabel(v, d, 4));
            for (int k = 0; k < 9; ++k) {
                v += pow10ByExp(e);
                if (v <= f.yMax + 0.01 * f.yMax) {
                    if (!ToPixel(MapYExact(f, v), q)) return false;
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

bool ToPixel(double v, int& out) {
    if (!std::isfinite(v) || std::fabs(v) > kPixelLimit) return false;
    out = static_cast<int>(v);
    return true;
}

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
    // The accumulated grid values of an axis that starts below 0 reach 0 as a tiny negative
    // sum: it is 0, not "-0.0".
    if (decimals >= 0 && std::nearbyint(value * std::pow(10.0, decimals)) == 0) value = 0;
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
