// Cursors, legend and zoom over a recorder diagram, painted on a transparent child widget.
#include "recorder_overlay.h"
#include "recorder_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Dark blue marks the first cursor; the banner frame uses it too.
const QColor kFirstColor(0, 0, 160);
// Purple marks the second cursor and also frames the box with the differences between the two
// cursors.
const QColor kSecondColor(150, 0, 150);

// Pixels of space between a text box's frame and its text, on every side.
constexpr int kTextPad = 3;

// The widest line plus padding on both sides, by the line count times the line height plus
// padding; two lines at most 60 px wide with a 14 px line height give 66 × 34.
QSize textBoxSize(const QFontMetrics& m, const QStringList& lines) {
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, m.horizontalAdvance(line));
    return {width + 2 * kTextPad, static_cast<int>(lines.size()) * m.height() + 2 * kTextPad};
}

// A framed block of text lines in `box`, moved inside `bounds`.
void paintTextBox(QPainter& p, QRect box, const QStringList& lines, const QColor& color,
                  const QColor& background, const QRect& bounds) {
    // Nothing to say means no frame either, so callers can pass an empty list.
    if (lines.isEmpty()) return;
    const QFontMetrics m = p.fontMetrics();
    // Right and bottom are clamped before left and top, so a box larger than `bounds` keeps its
    // left and top edges inside: bounds 0..99 and a 120 px box at 10 first move to left −20, then
    // back to left 0, sticking out on the right.
    box.moveRight(std::min(box.right(), bounds.right()));
    box.moveBottom(std::min(box.bottom(), bounds.bottom()));
    box.moveLeft(std::max(box.left(), bounds.left()));
    box.moveTop(std::max(box.top(), bounds.top()));
    // Alpha 230 of 255 leaves the curve behind the box faintly visible.
    QColor fill = background;
    fill.setAlpha(230);
    p.setPen(QPen(color, 1));
    p.setBrush(fill);
    p.drawRect(box);
    // One row per line, one line height apart, starting at the top padding.
    for (qsizetype i = 0; i < lines.size(); ++i)
        p.drawText(QRect(box.left() + kTextPad,
                         box.top() + kTextPad + static_cast<int>(i) * m.height(),
                         box.width() - kTextPad, m.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}
} // namespace

// The overlay is a child covering the whole diagram but lets mouse events through to it; the event
// filter on the diagram then sees the presses, moves, key presses and resizes instead.
RecorderOverlay::RecorderOverlay(TDiagramm* diagram, Kind kind, Hooks hooks)
    : QWidget(diagram), m_diagram(diagram), m_kind(kind), m_hooks(std::move(hooks)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(diagram->rect());
    // Esc reaches the diagram only when a click has given it the focus.
    diagram->setFocusPolicy(Qt::ClickFocus);
    diagram->installEventFilter(this);
    show();
}

void RecorderOverlay::clearCursors() {
    // Skips the repaint when there is nothing to remove.
    if (!m_first && !m_second) return;
    m_first.reset();
    m_second.reset();
    update();
}

void RecorderOverlay::click(QPoint pixel, bool shift) {
    if (!m_diagram || !m_hooks.place) return;
    const DiagramFrame& f = m_diagram->Frame();
    // The frame is widened by one pixel so a click on the plot's right or bottom edge still
    // counts; clicks outside the plot place nothing.
    if (!QRect(f.left, f.top, f.width + 1, f.height + 1).contains(pixel)) return;
    const QPointF value(PixelToValueX(f, pixel.x()), PixelToValueY(f, pixel.y()));
    // The hook may refuse a point by returning no mark; the cursors then stay as they were.
    const std::optional<CursorMark> mark = m_hooks.place(value, pixel);
    if (!mark) return;
    // Shift sets the second cursor only once a first one exists; without a first cursor,
    // shift-click sets the first.
    if (shift && m_first)
        m_second = mark;
    else
        m_first = mark;
    update();
}

bool RecorderOverlay::zoomTo(QPoint from, QPoint to) {
    // Zooming needs both the hook and its consent at this moment; refusing returns false and
    // leaves the axes untouched.
    if (!m_diagram || !m_hooks.canZoom || !m_hooks.canZoom()) return false;
    const std::optional<ZoomAxes> z = ZoomForDrag(m_diagram->Frame(), from, to, m_hooks.zoomY);
    if (!z) return false;
    TDiagramm& d = *m_diagram;
    // The full view is saved only on the first zoom, so zooming again inside a zoomed view still
    // returns to the original axes.
    if (!m_zoomed)
        m_full = {d.Xmin(), d.Xmax(), d.Xdiv(),          d.Ymin(),
                  d.Ymax(), d.Ydiv(), d.TickDecimalsX(), d.TickDecimalsY()};
    m_zoomed = true;
    // Clipping to the plot is switched on while zoomed and switched off again by showFullView.
    d.setClipToPlot(true);
    d.setXmin(z->xMin);
    d.setXmax(z->xMax);
    d.setXdiv(z->xDiv);
    // Without zoomY only the X axis changes; the Y tick decimals are passed as nullopt.
    if (m_hooks.zoomY) {
        d.setYmin(z->yMin);
        d.setYmax(z->yMax);
        d.setYdiv(z->yDiv);
        d.setTickDecimals(z->xDecimals, z->yDecimals);
    } else {
        d.setTickDecimals(z->xDecimals, std::nullopt);
    }
    update();
    return true;
}

void RecorderOverlay::showFullView() {
    // Does nothing unless a zoom saved the full view first.
    if (!m_zoomed || !m_diagram) return;
    m_zoomed = false;
    TDiagramm& d = *m_diagram;
    d.setClipToPlot(false);
    d.setTickDecimals(m_full.xDecimals, m_full.yDecimals);
    d.setXmin(m_full.xMin);
    d.setXmax(m_full.xMax);
    d.setXdiv(m_full.xDiv);
    d.setYmin(m_full.yMin);
    d.setYmax(m_full.yMax);
    d.setYdiv(m_full.yDiv);
    update();
}

std::vector<LegendEntry> RecorderOverlay::legend() const {
    return m_hooks.legend ? m_hooks.legend() : std::vector<LegendEntry>{};
}

bool RecorderOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Only the diagram's events are looked at; this returns true just for a left double click and
    // for Esc while cursors exist, so every other event still reaches the diagram.
    if (watched != m_diagram) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(m_diagram->rect());
        break;
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) break;
        m_pressed = true;
        // The cursors before the press are kept so that a double click can undo the cursor that
        // the first click of that double click placed on release.
        m_pressAt = e->position().toPoint();
        m_firstBeforePress = m_first;
        m_secondBeforePress = m_second;
        break;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (!m_pressed || !(e->buttons() & Qt::LeftButton)) break;
        const QPoint at = e->position().toPoint();
        // A zoom band starts only after the pointer has moved at least the platform's drag
        // distance, measured as |dx|+|dy|: with a drag distance of 10, moving 6 right and 5 down
        // starts it; once started it stays even if the pointer comes back closer.
        const bool far = (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance();
        // An empty rectangle marks the band as started before it has a size.
        if (!m_band && far && m_hooks.canZoom && m_hooks.canZoom()) m_band = QRect();
        if (m_band) {
            m_band = QRect(m_pressAt, at).normalized();
            update();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // A release without a press seen here is ignored.
        if (e->button() != Qt::LeftButton || !m_pressed) break;
        m_pressed = false;
        // With a band the drag zooms; otherwise, even after a short move or when zoom was refused,
        // the release counts as a click at the release point.
        if (m_band) {
            // The band is dropped before zooming, and the repaint runs even when zoomTo refuses,
            // so the band never stays on screen.
            m_band.reset();
            zoomTo(m_pressAt, e->position().toPoint());
            update();
        } else {
            click(e->position().toPoint(), e->modifiers().testFlag(Qt::ShiftModifier));
        }
        break;
    }
    case QEvent::MouseButtonDblClick: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) break;
        // Puts back the cursors from before the first click and leaves the zoom; the event is
        // consumed.
        m_first = m_firstBeforePress;
        m_second = m_secondBeforePress;
        showFullView();
        update();
        return true;
    }
    case QEvent::KeyPress:
        // Esc is consumed only when there are cursors to remove; otherwise it passes on.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && hasCursors()) {
            clearCursors();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QStringList RecorderOverlay::cursorText(const std::optional<CursorMark>& mark) const {
    // An empty list when there is no mark or no describe hook; paintCursor then paints nothing.
    return mark && m_hooks.describe ? m_hooks.describe(*mark) : QStringList{};
}

QStringList RecorderOverlay::deltaText() const {
    // Differences need both cursors and a compare hook.
    if (!m_first || !m_second || !m_hooks.compare) return {};
    return m_hooks.compare(*m_first, *m_second);
}

void RecorderOverlay::paintCursor(QPainter& p, const std::optional<CursorMark>& mark,
                                  const QColor& color, const QRect& plot, const QRect& legend) {
    const QStringList lines = cursorText(mark);
    if (lines.isEmpty()) return;
    // The cursor is placed by its value, not by the clicked pixel, so it follows the axes after a
    // zoom or a resize.
    const QPointF at = ValueToPixelF(m_diagram->Frame(), QPointF(mark->x, mark->y));
    // A conversion giving infinity or NaN paints no cursor.
    if (!std::isfinite(at.x()) || !std::isfinite(at.y())) return;
    const QPoint pixel = at.toPoint();
    QRect box(QPoint(), textBoxSize(p.fontMetrics(), lines));
    // A time line gets a dashed vertical line across the whole plot; other kinds get a 5 px circle
    // with the text 8 px below and to the right, flipped left or up where the plot edge leaves no
    // room.
    if (m_kind == Kind::TimeLine) {
        // Only x is checked because the line spans the full plot height.
        if (pixel.x() < plot.left() || pixel.x() > plot.right()) return;
        p.setPen(QPen(color, 1, Qt::DashLine));
        p.drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
        // Beside the line at the top, on its left where the right has no room, and below the
        // legend where they would meet.
        box.moveTopLeft(QPoint(pixel.x() + 4, plot.top() + 4));
        if (box.right() > plot.right()) box.moveRight(pixel.x() - 4);
        if (box.intersects(legend)) box.moveTop(legend.bottom() + 4);
    } else {
        if (!plot.contains(pixel)) return;
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 5, 5);
        box.moveTopLeft(pixel + QPoint(8, 8));
        if (box.right() > plot.right()) box.moveRight(pixel.x() - 8);
        if (box.bottom() > plot.bottom()) box.moveBottom(pixel.y() - 8);
    }
    // Wherever the box was moved, paintTextBox still clamps it into the plot.
    paintTextBox(p, box, lines, color, m_diagram->Color(), plot);
}

void RecorderOverlay::paintEvent(QPaintEvent*) {
    if (!m_diagram) return;
    QPainter p(this);
    p.setFont(m_diagram->font());
    const DiagramFrame& f = m_diagram->Frame();
    const QRect plot(f.left, f.top, f.width, f.height);
    const std::vector<LegendEntry> entries = legend();
    const QRect legendBox = LegendRect(p.fontMetrics(), plot, entries);
    // The plot's QRect ends one pixel short of left + width, so the clip is widened by one to keep
    // the right and bottom edges.
    p.setClipRect(plot.adjusted(0, 0, 1, 1));
    paintCursor(p, m_first, kFirstColor, plot, legendBox);
    paintCursor(p, m_second, kSecondColor, plot, legendBox);
    if (const QStringList lines = deltaText(); !lines.isEmpty()) {
        QRect box(QPoint(), textBoxSize(p.fontMetrics(), lines));
        // The difference box sits in the plot's lower left corner, 4 px in from both edges.
        box.moveBottomLeft(QPoint(plot.left() + 4, plot.bottom() - 4));
        paintTextBox(p, box, lines, kSecondColor, m_diagram->Color(), plot);
    }
    if (m_band) {
        p.setPen(QPen(m_diagram->ColorGrid(), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(*m_band);
    }
    // The banner is painted only when the hook returns text.
    if (m_hooks.banner) paintBanner(p, plot, m_hooks.banner());
    // The legend last, so that nothing hides which colour is which.
    p.setClipping(false);
    PaintLegend(p, plot, entries, m_diagram->Color(), m_diagram->ColorGrid());
}

void RecorderOverlay::paintBanner(QPainter& p, const QRect& plot, const QString& text) {
    if (text.isEmpty()) return;
    QFont f = p.font();
    f.setBold(true);
    // Saving the painter keeps the bold font and the banner pen from reaching the legend, which is
    // painted after this.
    p.save();
    p.setFont(f);
    const QFontMetrics m(f);
    // Wrapped inside the plot where a narrow window has no room for one line.
    const QRect bounds = plot.adjusted(8, 8, -8, -8);
    // The text is measured wrapped inside the plot inset by 8 px, then padded twice as wide
    // horizontally as vertically.
    QRect box = m.boundingRect(bounds, Qt::AlignCenter | Qt::TextWordWrap, text)
                    .adjusted(-2 * kTextPad, -kTextPad, 2 * kTextPad, kTextPad);
    // The frame is centred on the plot; the text is drawn centred and wrapped inside that frame.
    box.moveCenter(plot.center());
    QColor fill = m_diagram->Color();
    fill.setAlpha(235);
    p.setPen(QPen(kFirstColor, 1));
    p.setBrush(fill);
    p.drawRect(box);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
}

// Appends three actions after a separator. Removing the cursors and showing the full view act on
// the overlay, and their enabled state is refreshed each time the menu opens, so it matches the
// cursors and the zoom at that moment.
RecorderViewActions AddViewActions(QMenu* menu, RecorderOverlay* overlay,
                                   const std::function<void()>& saveAs) {
    RecorderViewActions a;
    menu->addSeparator();
    a.saveAs = menu->addAction(QStringLiteral("Speichern unter ..."));
    a.removeCursors = menu->addAction(QStringLiteral("Cursor entfernen"));
    a.fullView = menu->addAction(QStringLiteral("Gesamtansicht"));
    // The menu is the context of this connection, so it ends with the menu.
    QObject::connect(a.saveAs, &QAction::triggered, menu, saveAs);
    QObject::connect(a.removeCursors, &QAction::triggered, overlay, &RecorderOverlay::clearCursors);
    QObject::connect(a.fullView, &QAction::triggered, overlay, &RecorderOverlay::showFullView);
    // The lambda captures a copy of the action pointers; the overlay as context ends the
    // connection with it.
    QObject::connect(menu, &QMenu::aboutToShow, overlay, [a, overlay] {
        a.removeCursors->setEnabled(overlay->hasCursors());
        a.fullView->setEnabled(overlay->zoomed());
    });
    return a;
}
