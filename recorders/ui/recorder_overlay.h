// The layer over a recorder diagram: up to two cursors with their values, the legend, the
// rubber band of a zoom and the way back to the full view. It paints on a transparent child
// widget after the diagram has shown its image, so the image itself (and with it the
// exclusive-or drawing and "Kopieren als Bild") never holds any of it.
#pragma once

#include "Diagramm.h"
#include "diagram_export.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Where a cursor stands, in value units: the time of a Y-t or bit cursor, the point of an XY
// cursor; `index` is the sample or point it shows (-1 when it stands between samples).
struct CursorMark {
    double x = 0;
    double y = 0;
    int index = -1;
};

class RecorderOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Kind { TimeLine, Point };
    struct Hooks {
        // True for a stopped recording that holds samples: only then may a drag zoom.
        std::function<bool()> canZoom;
        // Whether a zoom narrows the vertical axis too (the bit lanes keep theirs).
        bool zoomY = true;
        // The cursor for a click at `value` (pixel `pixel`); nothing outside the recording.
        std::function<std::optional<CursorMark>(QPointF value, QPointF pixel)> place;
        // The lines shown next to a cursor (empty: the cursor is not shown), and for two.
        std::function<QStringList(const CursorMark&)> describe;
        std::function<QStringList(const CursorMark&, const CursorMark&)> compare;
        // The legend; none without this.
        std::function<std::vector<LegendEntry>()> legend;
        // A notice across the middle of the plot ("Warte auf Auslöser: ..."); none while empty.
        std::function<QString()> banner;
        // Names written beside the plot, right of it, at these vertical values.
        std::vector<std::pair<double, QString>> sideLabels;
    };
    // Where the texts of the cursors and of their difference go (none: not shown). They never
    // overlap each other or the legend while the plot has room for them.
    struct LabelLayout {
        std::optional<QRect> first;
        std::optional<QRect> second;
        std::optional<QRect> delta;
    };
    struct SideLabel {
        QRect rect;
        QString text;
    };

    RecorderOverlay(TDiagramm* diagram, Kind kind, Hooks hooks);

    const std::optional<CursorMark>& firstCursor() const { return m_first; }
    const std::optional<CursorMark>& secondCursor() const { return m_second; }
    bool hasCursors() const { return m_first.has_value(); }
    // What is written next to each cursor and for the pair now (empty: not shown).
    QStringList cursorText(const std::optional<CursorMark>& mark) const;
    QStringList deltaText() const;
    void clearCursors();
    // A click on the diagram: the first cursor, or with Shift the second one.
    void click(QPoint pixel, bool shift);

    bool zoomed() const { return m_zoomed; }
    // Zooms to the part dragged over; false when nothing changed (running or empty recording,
    // too small a part).
    bool zoomTo(QPoint from, QPoint to);
    // Back to the axes from before the zoom (a page that sets axes itself calls this first).
    void showFullView();
    // A new recording: no cursors, the full view.
    void startOver() {
        clearCursors();
        showFullView();
    }

    std::vector<LegendEntry> legend() const;
    LabelLayout labelLayout() const;
    std::vector<SideLabel> sideLabelLayout() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The pixel a cursor stands at, while it lies in the view.
    std::optional<QPoint> anchorOf(const std::optional<CursorMark>& mark, const QRect& plot) const;
    void paintMark(QPainter& p, const std::optional<CursorMark>& mark, const QColor& color,
                   const QRect& plot);
    void paintBanner(QPainter& p, const QRect& plot, const QString& text);

    struct Axes {
        double xMin, xMax, xDiv, yMin, yMax, yDiv;
        std::optional<int> xDecimals, yDecimals;
    };

    QPointer<TDiagramm> m_diagram;
    Kind m_kind;
    Hooks m_hooks;
    std::optional<CursorMark> m_first;
    std::optional<CursorMark> m_second;
    // The cursors before the last press: a double-click takes back what its first click set.
    std::optional<CursorMark> m_firstBeforePress;
    std::optional<CursorMark> m_secondBeforePress;
    bool m_zoomed = false;
    Axes m_full{};
    bool m_pressed = false;
    QPoint m_pressAt;
    std::optional<QRect> m_band;
};

// A place for a box of `size` inside `bounds` that keeps clear of the boxes `taken`: tried at
// every x of `xs` in turn, at the heights of `ys` and then just beside the taken boxes. When
// none is free, the first wanted place moved inside `bounds`.
QRect FreeLabelPlace(const QSize& size, const std::vector<int>& xs, const std::vector<int>& ys,
                     const QRect& bounds, const std::vector<QRect>& taken);

// The three entries the recorders' pop-up menus gain.
struct RecorderViewActions {
    QAction* saveAs = nullptr;        // "Speichern unter ..."
    QAction* removeCursors = nullptr; // "Cursor entfernen"
    QAction* fullView = nullptr;      // "Gesamtansicht"
};
// Adds them to `menu` below the copy entries; they follow the overlay's state when the menu
// opens. `saveAs` runs the page's save.
RecorderViewActions AddViewActions(QMenu* menu, RecorderOverlay* overlay,
                                   const std::function<void()>& saveAs);
