// Cursors, legend and zoom over a recorder diagram, painted on a transparent child widget.
#include "recorder_overlay.h"
#include "recorder_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// The first cursor, its text box and the banner frame use this colour; the second cursor, its text
// box and the difference box use kSecondColor.
const QColor kFirstColor(0, 0, 160);
const QColor kSecondColor(150, 0, 150);

// Pixels between a text box's frame and its text on every side; the banner doubles it
// horizontally.
constexpr int kTextPad = 3;

// The width is the widest line's advance plus the padding on both sides, and the height is one
// font height per line plus the padding. Example: lines of advance 40 and 55 with a font height of
// 14 give 61 x 34.
QSize textBoxSize(const QFontMetrics& m, const QStringList& lines) {
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, m.horizontalAdvance(line));
    return {width + 2 * kTextPad, static_cast<int>(lines.size()) * m.height() + 2 * kTextPad};
}

// A framed block of text lines in `box`.
void paintTextBox(QPainter& p, const QRect& box, const QStringList& lines, const QColor& color,
                  const QColor& background) {
    // With no lines not even the frame is drawn.
    if (lines.isEmpty()) return;
    const QFontMetrics m = p.fontMetrics();
    QColor fill = background;
    // An alpha of 230 of 255 keeps the box nearly opaque, so curves behind it show only faintly.
    fill.setAlpha(230);
    p.setPen(QPen(color, 1));
    p.setBrush(fill);
    p.drawRect(box);
    // Row i starts at top + kTextPad + i * height, the same rows that textBoxSize counted.
    for (qsizetype i = 0; i < lines.size(); ++i)
        p.drawText(QRect(box.left() + kTextPad,
                         box.top() + kTextPad + static_cast<int>(i) * m.height(),
                         box.width() - kTextPad, m.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}
} // namespace

// Both xs and ys must be non-empty, because their front() drives the sort and the fallback. Every
// height is tried at the first x before the second x is tried, so the horizontal choice outranks
// the vertical one.
QRect FreeLabelPlace(const QSize& size, const std::vector<int>& xs, const std::vector<int>& ys,
                     const QRect& bounds, const std::vector<QRect>& taken) {
    constexpr int kGap = 3;
    // The wanted heights first, then just below or above each box already placed, nearest to
    // the first wanted height first.
    std::vector<int> beside;
    for (const QRect& r : taken) {
        // Each taken box gives two candidate tops: one just below it and one just above it, each
        // with a gap of kGap. Example: a taken box with top 50, bottom 69 and a size height of 20
        // gives 73, and 27, whose bottom row 46 leaves rows 47 to 49 free.
        beside.push_back(r.bottom() + 1 + kGap);
        beside.push_back(r.top() - kGap - size.height());
    }
    // stable_sort keeps candidates at equal distance in the order of `taken`.
    std::stable_sort(beside.begin(), beside.end(), [&](int a, int b) {
        return std::abs(a - ys.front()) < std::abs(b - ys.front());
    });
    std::vector<int> heights = ys;
    heights.insert(heights.end(), beside.begin(), beside.end());
    for (int x : xs)
        for (int y : heights) {
            const QRect box(QPoint(x, y), size);
            // The candidate is grown by one pixel, so a box that only touches a taken one also
            // counts as overlapping, and at least one pixel stays between them.
            const bool free = std::none_of(taken.begin(), taken.end(), [&](const QRect& r) {
                return box.adjusted(-1, -1, 1, 1).intersects(r);
            });
            // The box must lie fully within `bounds`, not merely overlap it.
            if (free && bounds.contains(box)) return box;
        }
    // No free place (a very small plot): the first wanted one, inside the bounds.
    QRect box(QPoint(xs.front(), ys.front()), size);
    // Right and bottom are clamped first, then left and top, so a box larger than `bounds` keeps
    // its left and top edges inside.
    box.moveRight(std::min(box.right(), bounds.right()));
    box.moveBottom(std::min(box.bottom(), bounds.bottom()));
    box.moveLeft(std::max(box.left(), bounds.left()));
    box.moveTop(std::max(box.top(), bounds.top()));
    return box;
}

// The overlay is a child of the diagram and covers it. It lets mouse events pass through to the
// diagram and sees them only through the event filter.
RecorderOverlay::RecorderOverlay(TDiagramm* diagram, Kind kind, Hooks hooks)
    : QWidget(diagram), m_diagram(diagram), m_kind(kind), m_hooks(std::move(hooks)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(diagram->rect());
    // Esc reaches the diagram only when a click has given it the focus.
    diagram->setFocusPolicy(Qt::ClickFocus);
    // Resizes, presses, drags, releases, double-clicks and Esc all reach the overlay through this
    // filter.
    diagram->installEventFilter(this);
    show();
}

// Nothing is repainted when there are no cursors to clear.
void RecorderOverlay::clearCursors() {
    if (!m_first && !m_second) return;
    m_first.reset();
    m_second.reset();
    update();
}

void RecorderOverlay::click(QPoint pixel, bool shift) {
    if (!m_diagram || !m_hooks.place) return;
    const DiagramFrame& f = m_diagram->Frame();
    // The width and height get +1, so clicks on the right and bottom frame edges still count as
    // inside.
    if (!QRect(f.left, f.top, f.width + 1, f.height + 1).contains(pixel)) return;
    const QPointF value(PixelToValueX(f, pixel.x()), PixelToValueY(f, pixel.y()));
    // The hook decides what the cursor is; with no result, both cursors stay as they were.
    const std::optional<CursorMark> mark = m_hooks.place(value, pixel);
    if (!mark) return;
    // Shift sets the second cursor only once a first exists; otherwise the first is replaced and
    // the second is kept.
    if (shift && m_first)
        m_second = mark;
    else
        m_first = mark;
    update();
}

bool RecorderOverlay::zoomTo(QPoint from, QPoint to) {
    // The hook is asked on every call, so zooming follows its current answer.
    if (!m_diagram || !m_hooks.canZoom || !m_hooks.canZoom()) return false;
    const std::optional<ZoomAxes> z = ZoomForDrag(m_diagram->Frame(), from, to, m_hooks.zoomY);
    if (!z) return false;
    TDiagramm& d = *m_diagram;
    // The axes are saved only on the first zoom, so zooming again inside a zoom still returns to
    // the axes from before the first one.
    if (!m_zoomed)
        m_full = {d.Xmin(), d.Xmax(), d.Xdiv(),          d.Ymin(),
                  d.Ymax(), d.Ydiv(), d.TickDecimalsX(), d.TickDecimalsY()};
    m_zoomed = true;
    // Plotting is clipped to the plot while zoomed; showFullView turns this off again.
    d.setClipToPlot(true);
    d.setXmin(z->xMin);
    d.setXmax(z->xMax);
    d.setXdiv(z->xDiv);
    // Without zoomY the y axis keeps its range and division, and the y decimals are passed as
    // empty.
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
    if (!m_zoomed || !m_diagram) return;
    m_zoomed = false;
    TDiagramm& d = *m_diagram;
    d.setClipToPlot(false);
    // Every axis value and both decimal counts come from m_full, as saved by the first zoomTo.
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
    // Without the hook the legend is empty.
    return m_hooks.legend ? m_hooks.legend() : std::vector<LegendEntry>{};
}

bool RecorderOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Only the diagram's events are handled; events for any other object go to the base class.
    if (watched != m_diagram) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        // The overlay is resized to keep covering the diagram.
        setGeometry(m_diagram->rect());
        break;
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) break;
        // The cursors are saved at the press because the release that follows already moves a
        // cursor; a double-click restores this state.
        m_pressed = true;
        m_pressAt = e->position().toPoint();
        m_firstBeforePress = m_first;
        m_secondBeforePress = m_second;
        break;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Moves count only while a left press that began here is held.
        if (!m_pressed || !(e->buttons() & Qt::LeftButton)) break;
        const QPoint at = e->position().toPoint();
        // The band starts only after a Manhattan distance of at least the platform's drag
        // distance, and only while zooming is allowed. After that it follows the mouse, even back
        // inside that distance.
        const bool far = (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance();
        // An empty QRect marks the band as started; the next statement gives it its real extent.
        if (!m_band && far && m_hooks.canZoom && m_hooks.canZoom()) m_band = QRect();
        if (m_band) {
            m_band = QRect(m_pressAt, at).normalized();
            update();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !m_pressed) break;
        m_pressed = false;
        // A release with a band zooms and removes the band even when zoomTo changes nothing;
        // without a band, the release is a click.
        if (m_band) {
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
        // The double-click takes back what its first click set and returns to the full view. It is
        // consumed, so the diagram never sees it; the release that follows finds m_pressed false
        // and is ignored.
        m_first = m_firstBeforePress;
        m_second = m_secondBeforePress;
        showFullView();
        update();
        return true;
    }
    case QEvent::KeyPress:
        // Esc is consumed only while a first cursor exists; otherwise it passes on.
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
    return mark && m_hooks.describe ? m_hooks.describe(*mark) : QStringList{};
}

QStringList RecorderOverlay::deltaText() const {
    // A difference needs both cursors and the compare hook.
    if (!m_first || !m_second || !m_hooks.compare) return {};
    return m_hooks.compare(*m_first, *m_second);
}

std::optional<QPoint> RecorderOverlay::anchorOf(const std::optional<CursorMark>& mark,
                                                const QRect& plot) const {
    if (!mark) return std::nullopt;
    const QPointF at = ValueToPixelF(m_diagram->Frame(), QPointF(mark->x, mark->y));
    // A non-finite pixel gives no anchor, so neither the mark nor its label is shown.
    if (!std::isfinite(at.x()) || !std::isfinite(at.y())) return std::nullopt;
    const QPoint pixel = at.toPoint();
    // A TimeLine cursor is a vertical line, so only its x must fall inside the plot; a Point
    // cursor needs both coordinates inside.
    const bool inView = m_kind == Kind::TimeLine
                            ? pixel.x() >= plot.left() && pixel.x() <= plot.right()
                            : plot.contains(pixel);
    if (!inView) return std::nullopt;
    return pixel;
}

// The legend goes into `taken` first, then the first cursor's box, then the second's. Each later
// box therefore keeps clear of the earlier ones, and the difference box keeps clear of all of
// them.
RecorderOverlay::LabelLayout RecorderOverlay::labelLayout() const {
    LabelLayout layout;
    if (!m_diagram) return layout;
    const QFontMetrics m(m_diagram->font());
    const DiagramFrame& f = m_diagram->Frame();
    const QRect plot(f.left, f.top, f.width, f.height);
    std::vector<QRect> taken;
    if (const QRect legendBox = LegendRect(m, plot, legend()); !legendBox.isEmpty())
        taken.push_back(legendBox);
    auto place = [&](const std::optional<CursorMark>& mark) -> std::optional<QRect> {
        const QStringList lines = cursorText(mark);
        const std::optional<QPoint> at = anchorOf(mark, plot);
        if (lines.isEmpty() || !at) return std::nullopt;
        const QSize size = textBoxSize(m, lines);
        // Beside the line at the top, or beside the point below it; the other side or above
        // where there is no room.
        const QRect box =
            m_kind == Kind::TimeLine
                ? FreeLabelPlace(size, {at->x() + 4, at->x() - 4 - size.width()}, {plot.top() + 4},
                                 plot, taken)
                : FreeLabelPlace(size, {at->x() + 8, at->x() - 8 - size.width()},
                                 {at->y() + 8, at->y() - 8 - size.height()}, plot, taken);
        // Even a fallback box is added to `taken`, so later boxes avoid it.
        taken.push_back(box);
        return box;
    };
    layout.first = place(m_first);
    layout.second = place(m_second);
    // The difference belongs to the cursors: with neither of them in the view it is hidden.
    const QStringList delta = deltaText();
    // The difference is shown while at least one cursor is in view.
    if (!delta.isEmpty() && (anchorOf(m_first, plot) || anchorOf(m_second, plot))) {
        const QSize size = textBoxSize(m, delta);
        // The difference box sits at the bottom of the plot, at its left side, or at its right
        // side when the left is taken.
        layout.delta = FreeLabelPlace(size, {plot.left() + 4, plot.right() - 3 - size.width()},
                                      {plot.bottom() - 3 - size.height()}, plot, taken);
    }
    return layout;
}

std::vector<RecorderOverlay::SideLabel> RecorderOverlay::sideLabelLayout() const {
    std::vector<SideLabel> labels;
    if (!m_diagram) return labels;
    const QFontMetrics m(m_diagram->font());
    const DiagramFrame& f = m_diagram->Frame();
    for (const auto& [value, text] : m_hooks.sideLabels) {
        // Only the vertical value matters; x = 0 is not used.
        const double y = ValueToPixelF(f, QPointF(0, value)).y();
        if (!std::isfinite(y)) continue;
        // The label is one line high and sits 4 pixels right of the plot, centred vertically on
        // its value.
        QRect r(0, 0, m.horizontalAdvance(text) + 2, m.height());
        r.moveTopLeft(
            QPoint(f.left + f.width + 4, static_cast<int>(std::lround(y)) - r.height() / 2));
        labels.push_back({r, text});
    }
    return labels;
}

void RecorderOverlay::paintMark(QPainter& p, const std::optional<CursorMark>& mark,
                                const QColor& color, const QRect& plot) {
    const std::optional<QPoint> at = anchorOf(mark, plot);
    // A mark is drawn under the same conditions as its label: in view and with text.
    if (!at || cursorText(mark).isEmpty()) return;
    if (m_kind == Kind::TimeLine) {
        // A TimeLine cursor is a dashed line across the full plot height; a Point cursor is a ring
        // of radius 5.
        p.setPen(QPen(color, 1, Qt::DashLine));
        p.drawLine(QPointF(at->x(), plot.top()), QPointF(at->x(), plot.bottom()));
    } else {
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(*at), 5, 5);
    }
}

void RecorderOverlay::paintEvent(QPaintEvent*) {
    if (!m_diagram) return;
    QPainter p(this);
    p.setFont(m_diagram->font());
    const DiagramFrame& f = m_diagram->Frame();
    const QRect plot(f.left, f.top, f.width, f.height);
    const std::vector<LegendEntry> entries = legend();
    p.setPen(m_diagram->ColorText());
    // Side labels are drawn before clipping starts, because they lie outside the plot.
    for (const SideLabel& label : sideLabelLayout())
        p.drawText(label.rect, Qt::AlignLeft | Qt::AlignVCenter, label.text);
    // The clip covers the plot including its right and bottom edge rows.
    p.setClipRect(plot.adjusted(0, 0, 1, 1));
    paintMark(p, m_first, kFirstColor, plot);
    paintMark(p, m_second, kSecondColor, plot);
    const LabelLayout labels = labelLayout();
    const QColor background = m_diagram->Color();
    if (labels.first) paintTextBox(p, *labels.first, cursorText(m_first), kFirstColor, background);
    if (labels.second)
        paintTextBox(p, *labels.second, cursorText(m_second), kSecondColor, background);
    // The difference box uses the second cursor's colour.
    if (labels.delta) paintTextBox(p, *labels.delta, deltaText(), kSecondColor, background);
    if (m_band) {
        p.setPen(QPen(m_diagram->ColorGrid(), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(*m_band);
    }
    if (m_hooks.banner) paintBanner(p, plot, m_hooks.banner());
    // The legend last, so that nothing hides which colour is which.
    p.setClipping(false);
    PaintLegend(p, plot, entries, m_diagram->Color(), m_diagram->ColorGrid());
}

void RecorderOverlay::paintBanner(QPainter& p, const QRect& plot, const QString& text) {
    if (text.isEmpty()) return;
    QFont f = p.font();
    f.setBold(true);
    // save/restore keeps the bold font and the banner's pen and brush from reaching the legend
    // drawn afterwards.
    p.save();
    p.setFont(f);
    const QFontMetrics m(f);
    // Wrapped inside the plot where a narrow window has no room for one line.
    const QRect bounds = plot.adjusted(8, 8, -8, -8);
    // Text that is too long wraps within the plot inset by 8. The box is padded by 6 horizontally
    // and 3 vertically, then centred on the plot.
    QRect box = m.boundingRect(bounds, Qt::AlignCenter | Qt::TextWordWrap, text)
                    .adjusted(-2 * kTextPad, -kTextPad, 2 * kTextPad, kTextPad);
    box.moveCenter(plot.center());
    QColor fill = m_diagram->Color();
    fill.setAlpha(235);
    p.setPen(QPen(kFirstColor, 1));
    p.setBrush(fill);
    p.drawRect(box);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
}

RecorderViewActions AddViewActions(QMenu* menu, RecorderOverlay* overlay,
                                   const std::function<void()>& saveAs) {
    RecorderViewActions a;
    menu->addSeparator();
    a.saveAs = menu->addAction(QStringLiteral("Speichern unter ..."));
    a.removeCursors = menu->addAction(QStringLiteral("Cursor entfernen"));
    a.fullView = menu->addAction(QStringLiteral("Gesamtansicht"));
    // The save is connected with the menu as context, so the connection ends with the menu.
    QObject::connect(a.saveAs, &QAction::triggered, menu, saveAs);
    QObject::connect(a.removeCursors, &QAction::triggered, overlay, &RecorderOverlay::clearCursors);
    QObject::connect(a.fullView, &QAction::triggered, overlay, &RecorderOverlay::showFullView);
    // The enabled states are refreshed each time the menu opens; "Cursor entfernen" depends on the
    // first cursor alone.
    QObject::connect(menu, &QMenu::aboutToShow, overlay, [a, overlay] {
        a.removeCursors->setEnabled(overlay->hasCursors());
        a.fullView->setEnabled(overlay->zoomed());
    });
    return a;
}
