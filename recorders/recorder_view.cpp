// Pixel and value conversion, zoomed axes, the nearest XY point and polyline clipping.
#include "recorder_view.h"

#include <cmath>
#include <limits>

double PixelToValueX(const DiagramFrame& f, double px) {
    return f.xMin + (px - f.left) / f.width * (f.xMax - f.xMin);
}

double PixelToValueY(const DiagramFrame& f, double py) {
    return f.yMin + (f.top + f.height - py) / f.height * (f.yMax - f.yMin);
}

double TimeTolerance(const DiagramFrame& f) {
    return 2.0 * (f.xMax - f.xMin) / std::max(f.width, 1);
}

QPointF ValueToPixelF(const DiagramFrame& f, QPointF v) {
    return {f.left + f.width * (v.x() - f.xMin) / (f.xMax - f.xMin),
            f.top + f.height - f.height * (v.y() - f.yMin) / (f.yMax - f.yMin)};
}

double NiceGridStep(double span) {
    constexpr double kFinest = 0.001;
    if (!(span > 0) || !std::isfinite(span)) return kFinest;
    const double wanted = span / 10;
    double power = std::pow(10.0, std::floor(std::log10(wanted)));
    for (;;) {
        for (double m : {1.0, 2.0, 5.0}) {
            // A relative slack keeps 0.1 from counting as more than 1 × 10^-1.
            if (m * power >= wanted * (1 - 1e-9)) return std::max(m * power, kFinest);
        }
        power *= 10;
    }
}

int DecimalsForStep(double step) {
    const int d = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return std::max(d, 0);
}

namespace {
// Outward to whole multiples of the step; never an empty range.
void snapOutward(double lo, double hi, double step, double& min, double& max) {
    min = std::floor(lo / step + 1e-9) * step;
    max = std::ceil(hi / step - 1e-9) * step;
    if (!(max > min)) max = min + step;
}
} // namespace

ScaledAxis NiceAxis(double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
    if (lo > hi) std::swap(lo, hi);
    if (hi - lo <= std::fabs(hi) * 1e-12) {
        lo -= 1;
        hi += 1;
    }
    ScaledAxis axis;
    axis.div = NiceGridStep(hi - lo);
    snapOutward(lo, hi, axis.div, axis.min, axis.max);
    axis.min += 0.0; // never "-0"
    axis.decimals = DecimalsForStep(axis.div);
    return axis;
}

std::optional<ZoomAxes> ZoomForDrag(const DiagramFrame& f, QPoint from, QPoint to, bool zoomY) {
    constexpr int kMinDrag = 3;
    if (f.width <= 0 || f.height <= 0 || !(f.xMax > f.xMin) || !(f.yMax > f.yMin))
        return std::nullopt;
    const auto clampX = [&](int x) { return std::clamp(x, f.left, f.left + f.width); };
    const auto clampY = [&](int y) { return std::clamp(y, f.top, f.top + f.height); };
    const int x1 = clampX(std::min(from.x(), to.x()));
    const int x2 = clampX(std::max(from.x(), to.x()));
    const int y1 = clampY(std::min(from.y(), to.y()));
    const int y2 = clampY(std::max(from.y(), to.y()));
    if (x2 - x1 < kMinDrag || (zoomY && y2 - y1 < kMinDrag)) return std::nullopt;

    ZoomAxes z;
    const double lo = PixelToValueX(f, x1);
    const double hi = PixelToValueX(f, x2);
    z.xDiv = NiceGridStep(hi - lo);
    snapOutward(lo, hi, z.xDiv, z.xMin, z.xMax);
    z.xDecimals = DecimalsForStep(z.xDiv);
    if (zoomY) {
        const double bottom = PixelToValueY(f, y2);
        const double top = PixelToValueY(f, y1);
        z.yDiv = NiceGridStep(top - bottom);
        snapOutward(bottom, top, z.yDiv, z.yMin, z.yMax);
        z.yDecimals = DecimalsForStep(z.yDiv);
    } else {
        z.yMin = f.yMin;
        z.yMax = f.yMax;
        z.yDiv = f.yStep;
        z.yDecimals = -1;
    }
    return z;
}

std::optional<int> NearestXyPoint(const std::vector<XyPoint>& points, int count, double k,
                                  const DiagramFrame& f, QPointF pixel) {
    return NearestXyPoint(
        points, count, [k](const XyPoint& p) { return QPointF(p.X / k, p.Y / k); }, f, pixel);
}

std::optional<int> NearestXyPoint(const std::vector<XyPoint>& points, int count,
                                  const std::function<QPointF(const XyPoint&)>& toValue,
                                  const DiagramFrame& f, QPointF pixel) {
    count = std::min(count, static_cast<int>(points.size()));
    std::optional<int> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int j = 0; j < count; ++j) {
        const QPointF at = ValueToPixelF(f, toValue(points[static_cast<std::size_t>(j)]));
        const double dx = at.x() - pixel.x();
        const double dy = at.y() - pixel.y();
        const double distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = j;
        }
    }
    return best;
}

namespace {
// Liang-Barsky: the part of the segment inside the rectangle, if any.
std::optional<QLineF> clipSegment(QPointF a, QPointF b, const QRectF& r) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return std::nullopt;
    }
    return QLineF(a + t0 * QPointF(dx, dy), a + t1 * QPointF(dx, dy));
}
} // namespace

std::vector<std::vector<QPointF>> ClipPolyline(const std::vector<QPointF>& points,
                                               const QRectF& clip) {
    std::vector<std::vector<QPointF>> runs;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const std::optional<QLineF> part = clipSegment(points[i - 1], points[i], clip);
        if (!part) continue;
        // A segment that starts where the last kept one ended continues its run.
        if (runs.empty() || runs.back().back() != part->p1()) runs.push_back({part->p1()});
        runs.back().push_back(part->p2());
    }
    return runs;
}
