// TDiagramm: an empty coordinate system (background, grid, numbered ticks, axes, captions)
// whose owner draws curves into it with DrawLine and DrawPoint after every repaint. The maths
// it draws with are in diagram_grid.h.
#pragma once

#include "diagram_grid.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class TDiagramm : public QWidget {
    Q_OBJECT
public:
    static constexpr int LineWidth = kDiagramLineWidth;
    static constexpr int GridWidth = kDiagramGridWidth;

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
    // The pen style of DrawLine (solid unless set), stored only like ColorLine. A dashed curve
    // keeps its pattern across segments through the dash phase (in pen widths), which the
    // owner sets to 0 at the start of a curve and carries between the curve's segments.
    void setLineStyle(Qt::PenStyle style) { m_lineStyle = style; }
    Qt::PenStyle LineStyle() const { return m_lineStyle; }
    void setDashPhase(double phase) { m_dashPhase = phase; }
    double dashPhase() const { return m_dashPhase; }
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
    // Returns the segment's length in pixels (0 for one far outside).
    double drawSegment(QPainter& p, double x1, double y1, double x2, double y2);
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
    Qt::PenStyle m_lineStyle = Qt::SolidLine;
    double m_dashPhase = 0;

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
