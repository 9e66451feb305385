// The maths behind reading values off a recorder diagram and looking closer, without widgets:
// pixel to value, the axes of a zoomed part, the sample under a cursor, the recorded point
// nearest to a click, and curves clipped to the plot area.
#pragma once

#include "diagram_grid.h"
#include "recorder_export.h"

#include <QLineF>
#include <QPoint>
#include <QRectF>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

// The inverse of the diagram's linear value-to-pixel mapping, unrounded.
double PixelToValueX(const DiagramFrame& frame, double px);
double PixelToValueY(const DiagramFrame& frame, double py);
// How far a click may miss the recording on the time axis: two pixels, in seconds.
double TimeTolerance(const DiagramFrame& frame);
// Value to pixel without the rounding to whole pixels, for vector output.
QPointF ValueToPixelF(const DiagramFrame& frame, QPointF value);

// The axes of a zoomed part: whole multiples of a 1-2-5 grid step around the dragged part,
// labelled with as many decimals as the step needs.
struct ZoomAxes {
    double xMin = 0, xMax = 0, xDiv = 0;
    int xDecimals = 0;
    double yMin = 0, yMax = 0, yDiv = 0;
    int yDecimals = 0;
};

// 1, 2 or 5 times a power of ten: the smallest such step that divides `span` into at most
// ten parts, but not below a thousandth (the recorders' finest resolution).
double NiceGridStep(double span);
int DecimalsForStep(double step);

// An axis from `lo` to `hi` widened to whole steps of NiceGridStep, and the decimals its
// labels need; a single value gets one unit around it.
struct ScaledAxis {
    double min = 0;
    double max = 1;
    double div = 0;
    int decimals = 0;
};
ScaledAxis NiceAxis(double lo, double hi);

// A drag from `from` to `to` (pixels) over the plot: only the part inside the plot counts.
// Without `zoomY` the vertical axis keeps the frame's range. Nothing when the dragged part is
// narrower (or, with `zoomY`, lower) than three pixels or the frame has no area.
std::optional<ZoomAxes> ZoomForDrag(const DiagramFrame& frame, QPoint from, QPoint to, bool zoomY);

// Times in seconds of the counted samples (nondecreasing).
template <typename Sample> double SampleSeconds(const Sample& s) {
    return s.t / 1000.0;
}

// The counted sample nearest in time to `seconds`; nothing when `seconds` lies more than
// `tolerance` before the first or after the last counted sample.
template <typename Sample>
std::optional<int> NearestSample(const std::vector<Sample>& samples, int count, double seconds,
                                 double tolerance) {
    count = std::min(count, static_cast<int>(samples.size()));
    if (count <= 0) return std::nullopt;
    const auto begin = samples.begin();
    if (seconds < SampleSeconds(samples.front()) - tolerance ||
        seconds > SampleSeconds(samples[static_cast<std::size_t>(count - 1)]) + tolerance)
        return std::nullopt;
    const auto after =
        std::lower_bound(begin, begin + count, seconds,
                         [](const Sample& s, double v) { return SampleSeconds(s) < v; });
    int j = static_cast<int>(after - begin);
    if (j >= count) return count - 1;
    if (j > 0 && seconds - SampleSeconds(samples[static_cast<std::size_t>(j - 1)]) <=
                     SampleSeconds(samples[static_cast<std::size_t>(j)]) - seconds)
        --j;
    return j;
}

// The counted sample whose value holds at `seconds`: the last one taken at or before it (a
// change is only known at the sample that sees it). Same limits as NearestSample.
template <typename Sample>
std::optional<int> HeldSample(const std::vector<Sample>& samples, int count, double seconds,
                              double tolerance) {
    const std::optional<int> nearest = NearestSample(samples, count, seconds, tolerance);
    if (!nearest) return std::nullopt;
    int j = *nearest;
    if (j > 0 && SampleSeconds(samples[static_cast<std::size_t>(j)]) > seconds) --j;
    return j;
}

// The counted XY point drawn nearest to `pixel`, measured in pixels (the two axes may have
// different scales); nothing without points.
std::optional<int> NearestXyPoint(const std::vector<XyPoint>& points, int count,
                                  double countsPerVolt, const DiagramFrame& frame, QPointF pixel);
// The same with the points drawn where `toValue` puts them (calibrated axes).
std::optional<int> NearestXyPoint(const std::vector<XyPoint>& points, int count,
                                  const std::function<QPointF(const XyPoint&)>& toValue,
                                  const DiagramFrame& frame, QPointF pixel);

// The parts of a polyline (pixels) that lie inside `clip`, each part a run of points.
std::vector<std::vector<QPointF>> ClipPolyline(const std::vector<QPointF>& points,
                                               const QRectF& clip);
