// A recorder diagram drawn again for files: the same grid, labels and captions as on screen,
// the curves as vectors (one path per curve, kept inside the plot area) and the legend; as
// SVG or, from the screen's picture, as PNG. The cursors are never part of it.
#pragma once

#include "calibration.h"
#include "diagram_grid.h"
#include "recorder_export.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <optional>
#include <vector>

// The points of the drawn curves in value units, as the pages draw them after a repaint.
// The Y-t curve of B (`bCurve`) or of the channel's value, in volts or through `calibration`
// (a point it cannot show is left out).
std::vector<QPointF> YtCurvePoints(const std::vector<YtSample>& samples, int count, int channel,
                                   double countsPerVolt, bool bCurve,
                                   const std::optional<Calibration>& calibration = {});
std::vector<QPointF> XyCurvePoints(const std::vector<XyPoint>& points, int count,
                                   double countsPerVolt,
                                   const std::optional<Calibration>& xCalibration = {},
                                   const std::optional<Calibration>& yCalibration = {});
// Input `bit` as a logic trace: the old level up to each sample, an edge where it changed.
std::vector<QPointF> BitLanePoints(const std::vector<BitSample>& samples, int count, int bit);

struct LegendEntry {
    QString text;
    QColor color;
    Qt::PenStyle style = Qt::SolidLine;
};

// The legend box in the top right corner of the plot area, in the painter's font; returns
// where it was drawn (empty without entries).
QRect PaintLegend(QPainter& p, const QRect& plot, const std::vector<LegendEntry>& entries,
                  const QColor& background, const QColor& frame);
QRect LegendRect(const QFontMetrics& metrics, const QRect& plot,
                 const std::vector<LegendEntry>& entries);

struct DiagramCurve {
    std::vector<QPointF> points; // value units
    QColor color;
    Qt::PenStyle style = Qt::SolidLine;
};

// The line style of the Y-t recorder's B curve, told apart from the red one without colour.
constexpr Qt::PenStyle kSecondCurveStyle = Qt::DashLine;

// Everything a diagram shows, taken from the widget.
struct DiagramScene {
    QSize size;
    int borderLeft = 50, borderRight = 30, borderTop = 30, borderBottom = 50;
    DiagramAxes axes;
    QFont font;
    int dpi = 96; // of the screen the diagram is shown on: text has the size seen there
    QColor background, grid, text;
    std::vector<DiagramCurve> curves;
    std::vector<LegendEntry> legend;
};

// Draws the scene with `painter` on a device of the scene's size and resolution.
void RenderScene(QPainter& painter, const DiagramScene& scene);
// The scene as an SVG document.
QByteArray SceneSvg(const DiagramScene& scene, const QString& title);
// The picture as shown with the legend on top, as PNG.
QByteArray PicturePng(QImage picture, const std::vector<LegendEntry>& legend,
                      const DiagramFrame& frame, const QFont& font, const QColor& background,
                      const QColor& grid);
