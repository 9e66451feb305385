// The diagram's scale and grid maths without a widget: the plot frame, value-to-pixel mapping,
// tick labels, the grid of one repaint and the marker shapes. The widget TDiagramm
// (Diagramm.h) draws with these; the recorders' file export draws the same grid without it.
#pragma once

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

enum TDiaType { XLinYLin, XLinYLog, XLogYLin, XLogYLog };

enum TMarkerTypes { mtKreuz, mtRaute, mtKasten, mtDelta, mtPunkt, mtPlus, mtKreis };

// A set of marker shapes; DrawPoint draws every shape it holds, one on top of the other.
class TMarkerOptions {
public:
    constexpr TMarkerOptions() = default;
    constexpr TMarkerOptions(std::initializer_list<TMarkerTypes> types) {
        for (TMarkerTypes t : types)
            m_bits |= 1u << t;
    }
    constexpr bool contains(TMarkerTypes t) const { return (m_bits >> t) & 1u; }
    constexpr bool operator==(const TMarkerOptions&) const = default;

private:
    unsigned m_bits = 0;
};

// What the last grid drawing established: the plot rectangle in pixels and the value ranges.
struct DiagramFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    double xMin = 0, xMax = 5, xStep = 0;
    double yMin = 0, yMax = 5, yStep = 0;
    bool xLog = false;
    bool yLog = false;
};

// Value to pixel, rounded to the nearest integer with ties to even, never clipped. The
// Exact forms keep the rounded pixel as a double (NaN or huge for a caller's bad value).
double MapXExact(const DiagramFrame& frame, double x);
double MapYExact(const DiagramFrame& frame, double y);
int MapX(const DiagramFrame& frame, double x);
int MapY(const DiagramFrame& frame, double y);
// An exact pixel that fits an int; anything else (false) counts as an arithmetic failure.
bool ToPixel(double v, int& out);

// Tick label: fixed point with `decimals` digits and "." in every locale, right-aligned in
// at least `width` characters; negative decimals select exponent notation (two digits).
QString FormatTickLabel(double value, int decimals, int width);
int LinearTickDecimals(double min, double step);
int LogTickDecimals(double min);

// The grid of one repaint as an ordered list of things to draw, computed without a widget.
struct GridItem {
    enum Kind { GridLine, AxisLine, Label, Caption };
    Kind kind;
    QLine line;   // GridLine, AxisLine
    QPoint pos;   // Label, Caption: top-left corner of the text
    QString text; // Label, Caption
};

struct DiagramAxes {
    double xMin = 0, xMax = 100, xDiv = 0;
    double yMin = 0, yMax = 100, yDiv = 0;
    TDiaType typ = XLinYLin;
    QString captionX = QStringLiteral("X");
    QString captionY = QStringLiteral("Y");
    // Label decimals of a linear axis; empty: derived from the range and the step.
    std::optional<int> xDecimals;
    std::optional<int> yDecimals;
};

struct DiagramGrid {
    std::vector<GridItem> items;
    bool rangesValid = false; // false: background only, the frame's ranges were kept
    bool failed = false;      // an arithmetic failure ended the drawing early
};

using TextSizeFunction = std::function<QSize(const QString&)>;

// Sets the frame's scale kinds and (when valid) its ranges, and returns what the grid drawing
// draws; the frame's pixel rectangle must already be set.
DiagramGrid ComputeDiagramGrid(DiagramFrame& frame, const DiagramAxes& axes,
                               const TextSizeFunction& textSize);

// The segments DrawPoint draws for the given shapes around (x, y) with half size s, in order;
// a circle (mtKreis) is returned as its bounding box in `circle`.
struct MarkerShape {
    std::vector<QLine> lines;
    bool hasCircle = false;
    QRect circle;
};
MarkerShape ComputeMarker(TMarkerOptions marker, int x, int y, int s);

// Pen widths in pixels: curves, and grid lines and axes.
constexpr int kDiagramLineWidth = 2;
constexpr int kDiagramGridWidth = 1;
