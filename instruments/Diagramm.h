// TDiagramm: an empty coordinate system (background, grid, numbered ticks, axes, captions)
// whose owner draws curves into it with DrawLine and DrawPoint after every repaint.
#pragma once

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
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

class TDiagramm : public QWidget {
    Q_OBJECT
public:
    static constexpr int LineWidth = 2;
    static constexpr int GridWidth = 1;

    explicit TDiagramm(QWidget* owner = nullptr);
    ~TDiagramm() override;

    QColor Color() const { return m_color; }
    QColor ColorGrid() const { return m_colorGrid; }
    QColor ColorText() const { return m_colorText; }
    QColor ColorPoint() const { return m_colorPoint; }
    QColor ColorLine() const { return m_colorLine; }
    bool Sample() const { return m_sample; }
    QString CaptionX() const { return m_axes.captionX; }
    QString CaptionY() const { return m_axes.captionY; }
    QString Caption() const { return m_caption; }
    double Xmin() const { return m_axes.xMin; }
    double Xmax() const { return m_axes.xMax; }
    double Xdiv() const { return m_axes.xDiv; }
    double Ymin() const { return m_axes.yMin; }
    double Ymax() const { return m_axes.yMax; }
    double Ydiv() const { return m_axes.yDiv; }
    int BorderLeft() const { return m_borderLeft; }
    int BorderRight() const { return m_borderRight; }
    int BorderTop() const { return m_borderTop; }
    int BorderBottom() const { return m_borderBottom; }
    TDiaType Typ() const { return m_axes.typ; }
    TMarkerOptions Marker() const { return m_marker; }
    int MarkerGroesse() const { return m_markerGroesse; }

    // These invalidate the control when the value changes.
    void setColor(const QColor& c);
    void setColorGrid(const QColor& c);
    void setColorText(const QColor& c);
    void setSample(bool v);
    void setCaptionX(const QString& s);
    void setCaptionY(const QString& s);
    void setCaption(const QString& s);
    void setXmin(double v);
    void setXmax(double v);
    void setXdiv(double v);
    void setYmin(double v);
    void setYmax(double v);
    void setYdiv(double v);
    void setBorderLeft(int v);
    void setBorderRight(int v);
    void setBorderTop(int v);
    void setBorderBottom(int v);
    void setTyp(TDiaType v);
    void setMarker(TMarkerOptions v);
    // These are only stored; the next DrawLine or DrawPoint uses them.
    void setColorPoint(const QColor& c) { m_colorPoint = c; }
    void setColorLine(const QColor& c) { m_colorLine = c; }
    void setMarkerGroesse(int v);

    // For a zoomed view: fixed label decimals instead of the derived ones (empty: derived),
    // and DrawLine and DrawPoint kept inside the plot area. Both are off by default.
    void setTickDecimals(std::optional<int> x, std::optional<int> y);
    std::optional<int> TickDecimalsX() const { return m_axes.xDecimals; }
    std::optional<int> TickDecimalsY() const { return m_axes.yDecimals; }
    void setClipToPlot(bool on) { m_clipToPlot = on; }
    bool ClipToPlot() const { return m_clipToPlot; }

    // Called at the end of every repaint with this diagram as sender.
    std::function<void(TDiagramm*)> OnPainted;

    void DrawLine(double x1, double y1, double x2, double y2);
    void DrawPoint(double x, double y);

    // Renders the surface now: background, grid, sample curve, then OnPainted.
    void Paint();
    // Asks for a repaint on the event loop (what every repainting setter does).
    void Invalidate();
    bool repaintPending() const { return m_dirty; }
    int paintCount() const { return m_paintCount; }

    // The drawing surface: its pixels, pen and frame.
    enum class PenMode { Copy, Xor };
    const QImage& Surface() const { return m_surface; }
    // The picture as shown, with a pending repaint carried out first.
    QImage Picture();
    void setPenMode(PenMode mode) { m_penMode = mode; }
    PenMode penMode() const { return m_penMode; }
    void setPenWidth(int width) { m_penWidth = width; }
    int penWidth() const { return m_penWidth; }
    void setPenColor(const QColor& c) { m_penColor = c; }
    QColor penColor() const { return m_penColor; }
    const DiagramFrame& Frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template <typename T> void setAndInvalidate(T& member, const T& value);
    void drawSegment(QPainter& p, double x1, double y1, double x2, double y2);
    void clipToPlot(QPainter& p) const;
    template <typename Draw> void withPainter(Draw draw);
    void drawGrid(QPainter& p);

    QColor m_color;
    QColor m_colorGrid{128, 128, 128};
    QColor m_colorText{128, 128, 128};
    QColor m_colorPoint{0, 128, 0};
    QColor m_colorLine{255, 0, 0};
    bool m_sample = false;
    QString m_caption = QStringLiteral("Titel");
    DiagramAxes m_axes;
    int m_borderLeft = 50;
    int m_borderRight = 30;
    int m_borderTop = 30;
    int m_borderBottom = 50;
    TMarkerOptions m_marker{mtRaute};
    int m_markerGroesse = 3;
    bool m_clipToPlot = false;

    DiagramFrame m_frame;
    QImage m_surface;
    QPainter* m_active = nullptr; // the painter of a running repaint
    PenMode m_penMode = PenMode::Copy;
    int m_penWidth = 1;
    QColor m_penColor;
    QColor m_brushColor;
    struct AppliedPen {
        QColor color;
        int width = -1;
        PenMode mode = PenMode::Copy;
        QColor brush;
        bool operator==(const AppliedPen&) const = default;
    };
    AppliedPen m_appliedPen; // what the painter of the running repaint has set
    bool m_dirty = true;
    int m_paintCount = 0;
};
