// Tabs on several rows: laid out by width, drawn by the style, selected by mouse and keys.
#include "multi_row_tabs.h"
#include "compact_tab_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTabBar>
#include <algorithm>

// With the compact style, style() gives 6-pixel paddings here. Focus comes only by the Tab key;
// mouse tracking delivers moves without a pressed button for hover; the fixed vertical policy lets
// height follow heightForWidth.
TabRows::TabRows(QWidget* parent) : QWidget(parent) {
    UseCompactTabs(this);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The first tab becomes current without emitting currentChanged.
void TabRows::addTab(const QString& text) {
    m_texts << text;
    if (m_current < 0) m_current = 0;
    updateGeometry();
    update();
}

void TabRows::setCurrentIndex(int index) {
    // Bad or unchanged indices are ignored, so Left on the first tab does nothing and
    // currentChanged fires only on a real change.
    if (index < 0 || index >= count() || index == m_current) return;
    m_current = index;
    update();
    emit currentChanged(index);
}

QSize TabRows::tabSizeHint(int index) const {
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.text = m_texts.at(index);
    const QFontMetrics fm = fontMetrics();
    const int hSpace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int vSpace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    // TextShowMnemonic leaves an ampersand out of the width. A caption 40 pixels wide gives
    // contents 46 wide, which sizeFromContents enlarges by the tab's frame.
    const QSize text = fm.size(Qt::TextShowMnemonic, option.text);
    const QSize contents(text.width() + hSpace, std::max(text.height(), fm.height()) + vSpace);
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
}

// Greedy wrap: a tab opens a new row when it would pass the width, unless it is the row's first,
// so an over-wide tab still gets a row. All rows take the tallest tab's height.
std::vector<QRect> TabRows::layoutTabs(int width) const {
    std::vector<std::vector<int>> rows;
    int x = 0;
    int height = 0;
    for (int i = 0; i < count(); ++i) {
        const QSize hint = tabSizeHint(i);
        height = std::max(height, hint.height());
        if (rows.empty() || (x > 0 && x + hint.width() > width)) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(i);
        x += hint.width();
    }
    // Every row stays where it is whichever tab is chosen: moving the chosen row next to the
    // pages, as some multi-row tabs do, puts another tab under the pointer after each click.
    std::vector<QRect> rects(static_cast<std::size_t>(count()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<int>& row = rows[r];
        int natural = 0;
        for (int i : row)
            natural += tabSizeHint(i).width();
        // Several rows fill the width; a single row keeps its size.
        const int spare = rows.size() > 1 ? std::max(0, width - natural) : 0;
        int left = 0;
        for (std::size_t k = 0; k < row.size(); ++k) {
            // Equal shares, remainder to the last tab: spare 61 over two tabs gives 30 and 31,
            // ending exactly at width.
            const int share = spare / static_cast<int>(row.size()) +
                              (k + 1 == row.size() ? spare % static_cast<int>(row.size()) : 0);
            const int w = tabSizeHint(row[k]).width() + share;
            rects[static_cast<std::size_t>(row[k])] =
                QRect(left, static_cast<int>(r) * height, w, height);
            left += w;
        }
    }
    return rects;
}

// Empty rectangle for -1, as when no tab is current.
QRect TabRows::tabRect(int index) const {
    if (index < 0 || index >= count()) return {};
    return layoutTabs(width())[static_cast<std::size_t>(index)];
}

int TabRows::rows() const {
    int rows = 0;
    for (const QRect& r : layoutTabs(width()))
        rows = std::max(rows, r.bottom() / std::max(1, r.height()) + 1);
    return rows;
}

// Rows times row height; 0 with no tabs.
int TabRows::heightForWidth(int width) const {
    int bottom = 0;
    for (const QRect& r : layoutTabs(width))
        bottom = std::max(bottom, r.bottom() + 1);
    return bottom;
}

QSize TabRows::sizeHint() const {
    int width = 0;
    for (int i = 0; i < count(); ++i)
        width += tabSizeHint(i).width();
    return {width, heightForWidth(width)};
}

// Width of the widest tab, which puts a tab on its own row unless several fit.
QSize TabRows::minimumSizeHint() const {
    int width = 0;
    for (int i = 0; i < count(); ++i)
        width = std::max(width, tabSizeHint(i).width());
    return {width, heightForWidth(width)};
}

void TabRows::initTabOption(QStyleOptionTab* option, int index,
                            const std::vector<QRect>& rects) const {
    option->initFrom(this);
    option->shape = QTabBar::RoundedNorth;
    option->text = m_texts.at(index);
    option->rect = rects[static_cast<std::size_t>(index)];
    // initFrom copies the widget's focus and hover state; both are cleared and set again only for
    // their own tab.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (index == m_current) {
        option->state |= QStyle::State_Selected;
        if (hasFocus()) option->state |= QStyle::State_HasFocus;
    }
    if (index == m_hover) option->state |= QStyle::State_MouseOver;
    const QRect& me = option->rect;
    auto sameRow = [&](int other) {
        return other >= 0 && other < count() &&
               rects[static_cast<std::size_t>(other)].y() == me.y();
    };
    // Rows are told apart by their top edge, so position and selectedPosition look only at
    // neighbours in the same row.
    const bool first = !sameRow(index - 1);
    const bool last = !sameRow(index + 1);
    option->position = first && last ? QStyleOptionTab::OnlyOneTab
                       : first       ? QStyleOptionTab::Beginning
                       : last        ? QStyleOptionTab::End
                                     : QStyleOptionTab::Middle;
    option->selectedPosition =
        sameRow(index - 1) && index - 1 == m_current   ? QStyleOptionTab::PreviousIsSelected
        : sameRow(index + 1) && index + 1 == m_current ? QStyleOptionTab::NextIsSelected
                                                       : QStyleOptionTab::NotAdjacent;
}

void TabRows::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const std::vector<QRect> rects = layoutTabs(width());
    // The selected tab last, so that it lies over its neighbours.
    for (int i = 0; i < count(); ++i) {
        if (i == m_current) continue;
        QStyleOptionTab option;
        initTabOption(&option, i, rects);
        style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    }
    if (m_current < 0) return;
    QStyleOptionTab option;
    initTabOption(&option, m_current, rects);
    // The style joins a chosen tab to its page by drawing it a little lower; in an upper row
    // that would cover the row below.
    const QRect& chosen = rects[static_cast<std::size_t>(m_current)];
    if (chosen.bottom() + 1 < heightForWidth(width())) painter.setClipRect(chosen);
    style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    painter.setClipping(false);
    // The chosen tab need not touch its page, so the style's look alone does not tell it
    // apart: a bar in the selection colour along its foot marks it in every row.
    painter.fillRect(chosenMark(rects[static_cast<std::size_t>(m_current)]),
                     palette().color(QPalette::Highlight));
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_TabBarTabText, &option, this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// Example: tab (0, 0, 100, 24) has bottom 23, giving (2, 20, 96, 3), inset 2 pixels each side.
QRect TabRows::chosenMark(const QRect& tab) {
    constexpr int kBar = 3;
    return {tab.left() + 2, tab.bottom() - kBar, tab.width() - 4, kBar};
}

// -1 where no tab lies, such as right of a single row.
int TabRows::tabAt(const QPoint& pos) const {
    const std::vector<QRect> rects = layoutTabs(width());
    for (int i = 0; i < count(); ++i)
        if (rects[static_cast<std::size_t>(i)].contains(pos)) return i;
    return -1;
}

void TabRows::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = tabAt(event->position().toPoint());
    if (index >= 0) setCurrentIndex(index);
}

void TabRows::mouseMoveEvent(QMouseEvent* event) {
    const int hover = tabAt(event->position().toPoint());
    // Repaints only when the hovered tab changes.
    if (hover == m_hover) return;
    m_hover = hover;
    update();
}

void TabRows::leaveEvent(QEvent*) {
    m_hover = -1;
    update();
}

void TabRows::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        setCurrentIndex(m_current - 1);
        break;
    case Qt::Key_Right:
        setCurrentIndex(m_current + 1);
        break;
    case Qt::Key_Home:
        setCurrentIndex(0);
        break;
    case Qt::Key_End:
        // With no tabs End asks for -1, which is ignored; other keys, such as Tab, go to QWidget.
        setCurrentIndex(count() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Focus given here passes to the rows. Each change of the rows' current tab switches the stack and
// is re-emitted, so clicks and keys both turn pages.
MultiRowTabWidget::MultiRowTabWidget(QWidget* parent) : QWidget(parent) {
    m_rows = new TabRows(this);
    m_stack = new QStackedWidget(this);
    m_stack->setContentsMargins(2, 2, 2, 2);
    setFocusProxy(m_rows);
    connect(m_rows, &TabRows::currentChanged, this, [this](int index) {
        m_stack->setCurrentIndex(index);
        emit currentChanged(index);
    });
}

int MultiRowTabWidget::addTab(QWidget* page, const QString& text) {
    // Page and caption are appended together, so a stack index is also a tab index; a new tab can
    // add a row, hence the new layout.
    const int index = m_stack->addWidget(page);
    m_rows->addTab(text);
    layoutChildren();
    return index;
}

void MultiRowTabWidget::setCurrentIndex(int index) {
    // Through the rows so stack and signal follow; indexOf's -1 is ignored there.
    m_rows->setCurrentIndex(index);
}

QSize MultiRowTabWidget::sizeHint() const {
    const QSize rows = m_rows->sizeHint();
    const QSize pages = m_stack->sizeHint();
    return {std::max(rows.width(), pages.width()), rows.height() + pages.height()};
}

QSize MultiRowTabWidget::minimumSizeHint() const {
    const QSize rows = m_rows->minimumSizeHint();
    const QSize pages = m_stack->minimumSizeHint();
    return {std::max(rows.width(), pages.width()), rows.height() + pages.height()};
}

void MultiRowTabWidget::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

// A new font or style changes the height of the rows.
void MultiRowTabWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layoutChildren();
    QWidget::changeEvent(event);
}

void MultiRowTabWidget::layoutChildren() {
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, &option, this);
    const int rowsHeight = m_rows->heightForWidth(width());
    m_rows->setGeometry(0, 0, width(), rowsHeight);
    // The stack starts overlap pixels above the rows' bottom so the frame meets the tabs: rows 48
    // high with overlap 2 put it at 46.
    const int top = std::max(0, rowsHeight - overlap);
    m_stack->setGeometry(0, top, width(), std::max(0, height() - top));
}

void MultiRowTabWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    frame.rect = m_stack->geometry();
    frame.tabBarRect = m_rows->geometry();
    frame.tabBarSize = m_rows->size();
    // The chosen tab's rectangle is passed in this widget's coordinates, like the other
    // rectangles.
    frame.selectedTabRect = m_rows->tabRect(m_rows->currentIndex()).translated(m_rows->pos());
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}
