// Curves as point lists, the legend, and the diagram rendered for SVG and PNG files.
#include "diagram_export.h"
#include "bit_recorder.h"
#include "recorder_tables.h"
#include "recorder_view.h"
#include "value_axes.h"

#include <QBuffer>
#include <QPainterPath>
#include <QSvgGenerator>
#include <cmath>

// Only the first CountedSamples(samples, count) samples are used. The x value is the time in
// seconds, so t = 2500 ms gives 2.5. The y value is B/k for the B curve and YtResultVolts for the
// channel otherwise, and both pass through CurveValue with the calibration.
std::vector<QPointF> YtCurvePoints(const std::vector<YtSample>& samples, int count, int channel,
                                   double k, bool bCurve, const std::optional<Calibration>& c) {
    std::vector<QPointF> points;
    for (int j = 0; j < CountedSamples(samples, count); ++j) {
        const YtSample& s = samples[static_cast<std::size_t>(j)];
        const double v = CurveValue(c, bCurve ? s.B / k : YtResultVolts(channel, s.A, s.B, k));
        // A value that is not finite is left out of the list rather than drawn.
        if (std::isfinite(v)) points.emplace_back(s.t / 1000.0, v);
    }
    return points;
}

// Both coordinates are divided by k and calibrated separately, each with its own calibration. A
// point is kept only when both results are finite, and the time plays no part.
std::vector<QPointF> XyCurvePoints(const std::vector<XyPoint>& points, int count, double k,
                                   const std::optional<Calibration>& cx,
                                   const std::optional<Calibration>& cy) {
    std::vector<QPointF> out;
    for (int j = 0; j < CountedSamples(points, count); ++j) {
        const XyPoint& p = points[static_cast<std::size_t>(j)];
        const QPointF v(CurveValue(cx, p.X / k), CurveValue(cy, p.Y / k));
        if (std::isfinite(v.x()) && std::isfinite(v.y())) out.push_back(v);
    }
    return out;
}

// Builds a step trace: each later sample first repeats the previous level at its own time, then
// adds its own level there only when it differs, which gives a vertical edge. Levels 0, 0, 1 at 0,
// 1 and 2 s give (0,0), (1,0), (2,0), (2,1).
std::vector<QPointF> BitLanePoints(const std::vector<BitSample>& samples, int count, int bit) {
    std::vector<QPointF> points;
    const int n = CountedSamples(samples, count);
    for (int j = 0; j < n; ++j) {
        const BitSample& s = samples[static_cast<std::size_t>(j)];
        const double t = s.t / 1000.0;
        const double level = BitLaneLevel(bit, s.v);
        if (j > 0) {
            const double before = BitLaneLevel(bit, samples[static_cast<std::size_t>(j - 1)].v);
            points.emplace_back(t, before);
            if (before == level) continue;
        }
        points.emplace_back(t, level);
    }
    return points;
}

namespace {
constexpr int kLegendPad = 4;
constexpr int kLegendSample = 24; // two dashes of a dashed curve

// Returns the widest advance of any entry text, or 0 without entries. LegendRect and PaintLegend
// share it, so the box and the text rectangles agree.
int legendTextWidth(const QFontMetrics& m, const std::vector<LegendEntry>& entries) {
    int width = 0;
    for (const LegendEntry& e : entries)
        width = std::max(width, m.horizontalAdvance(e.text));
    return width;
}
} // namespace

// Across, the box is pad, sample line, pad, text, pad; down, it is pad, one font line per entry,
// pad. It sits one pad in from the plot's top right corner. With 2 entries, 60 px of text and 15
// px lines, it is 96 by 38 px with its left edge at plot.right() - 100.
QRect LegendRect(const QFontMetrics& m, const QRect& plot,
                 const std::vector<LegendEntry>& entries) {
    // An empty QRect tells the caller that no legend is shown.
    if (entries.empty()) return {};
    const QSize box(3 * kLegendPad + kLegendSample + legendTextWidth(m, entries),
                    kLegendPad + static_cast<int>(entries.size()) * m.height() + kLegendPad);
    return {plot.right() - box.width() - kLegendPad, plot.top() + kLegendPad, box.width(),
            box.height()};
}

QRect PaintLegend(QPainter& p, const QRect& plot, const std::vector<LegendEntry>& entries,
                  const QColor& background, const QColor& frame) {
    if (entries.empty()) return {};
    constexpr int kPad = kLegendPad;
    constexpr int kSample = kLegendSample;
    // The metrics come from the painter's current font, so the font must be set before the call,
    // as RenderScene and PicturePng do.
    const QFontMetrics m = p.fontMetrics();
    const int textWidth = legendTextWidth(m, entries);
    const QRect r = LegendRect(m, plot, entries);
    // save and restore keep the pen and brush set below from leaking into the caller's painter.
    p.save();
    p.setPen(QPen(frame, 1));
    QColor fill = background;
    // The fill is partly transparent, so curves under the box stay faintly visible.
    fill.setAlpha(220);
    p.setBrush(fill);
    p.drawRect(r);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int top = r.top() + kPad + static_cast<int>(i) * m.height();
        const int middle = top + m.height() / 2;
        p.setPen(QPen(entries[i].color, kDiagramLineWidth, entries[i].style));
        p.drawLine(r.left() + kPad, middle, r.left() + kPad + kSample, middle);
        // The text rectangle ends exactly at the box's right edge: left + 2·pad + sample + text
        // width + pad matches the width LegendRect computed.
        p.drawText(QRect(r.left() + 2 * kPad + kSample, top, textWidth + kPad, m.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, entries[i].text);
    }
    p.restore();
    return r;
}

// The frame is the scene size minus the borders, so 640 by 480 with the default borders gives 560
// by 400 at (50, 30). The grid and labels are drawn first, then the curves, and the legend last so
// that it lies on top.
void RenderScene(QPainter& p, const DiagramScene& s) {
    DiagramFrame f;
    f.left = s.borderLeft;
    f.top = s.borderTop;
    f.width = s.size.width() - s.borderLeft - s.borderRight;
    f.height = s.size.height() - s.borderTop - s.borderBottom;
    p.fillRect(QRect(QPoint(0, 0), s.size), s.background);
    p.setFont(s.font);
    // Text is measured on the painter's device, so label sizes follow that device's resolution;
    // for SVG that is the scene's dpi.
    const QFontMetrics metrics(s.font, p.device());
    const DiagramGrid grid = ComputeDiagramGrid(f, s.axes, [&metrics](const QString& text) {
        return QSize(metrics.horizontalAdvance(text), metrics.height());
    });
    for (const GridItem& item : grid.items) {
        if (item.kind == GridItem::GridLine || item.kind == GridItem::AxisLine) {
            p.setPen(QPen(s.grid, kDiagramGridWidth));
            p.drawLine(item.line);
        } else {
            p.setPen(s.text);
            // A rectangle far larger than any label anchors the text at its top left corner
            // without clipping or wrapping it.
            p.drawText(QRect(item.pos, QSize(100000, 1000)), Qt::AlignLeft | Qt::AlignTop,
                       item.text);
        }
    }
    const QRect plot(f.left, f.top, f.width, f.height);
    // Without valid ranges, only the grid, labels and legend are drawn.
    if (grid.rangesValid) {
        // There is no brush, since with one drawPath would fill the area the path encloses.
        p.setBrush(Qt::NoBrush);
        for (const DiagramCurve& curve : s.curves) {
            std::vector<QPointF> pixels;
            for (const QPointF& v : curve.points)
                pixels.push_back(ValueToPixelF(f, v));
            QPainterPath path;
            // Each run starts with moveTo, so no line joins two runs across the plot's edge.
            for (const std::vector<QPointF>& run : ClipPolyline(pixels, QRectF(plot))) {
                path.moveTo(run.front());
                for (std::size_t i = 1; i < run.size(); ++i)
                    path.lineTo(run[i]);
            }
            if (path.isEmpty()) continue;
            p.setPen(QPen(curve.color, kDiagramLineWidth, curve.style));
            p.drawPath(path);
        }
    }
    PaintLegend(p, plot, s.legend, s.background, s.grid);
}

QByteArray SceneSvg(const DiagramScene& scene, const QString& title) {
    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(scene.size);
    svg.setViewBox(QRect(QPoint(0, 0), scene.size));
    svg.setResolution(scene.dpi);
    svg.setTitle(title);
    svg.setDescription(QStringLiteral("Tessaro"));
    QPainter painter;
    // If the painter cannot start on the generator, the result is an empty array.
    if (!painter.begin(&svg)) return {};
    RenderScene(painter, scene);
    // Ending the painter lets the generator finish the document before the buffer's bytes are
    // taken.
    painter.end();
    return buffer.data();
}

// The picture arrives by value, so the legend is painted on a copy. The inner block ends the
// painter before the image is saved.
QByteArray PicturePng(QImage picture, const std::vector<LegendEntry>& legend,
                      const DiagramFrame& frame, const QFont& font, const QColor& background,
                      const QColor& grid) {
    {
        QPainter p(&picture);
        p.setFont(font);
        PaintLegend(p, QRect(frame.left, frame.top, frame.width, frame.height), legend, background,
                    grid);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return {};
    return buffer.data();
}
