// A page control whose tabs wrap onto several rows so that every tab stays visible (Qt's own
// tab bar scrolls instead). The style draws each tab as a tab-bar tab; the pages lie in a
// stacked widget below the rows. Offers the part of QTabWidget's interface the editor uses.
#pragma once

#include <QStackedWidget>
#include <QStringList>
#include <QWidget>
#include <vector>

class QStyleOptionTab;

// The rows of tabs. Each row is stretched to the full width once there is more than one.
class TabRows : public QWidget {
    Q_OBJECT
public:
    explicit TabRows(QWidget* parent = nullptr);

    void addTab(const QString& text);
    int count() const { return static_cast<int>(m_texts.size()); }
    QString tabText(int index) const { return m_texts.value(index); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // The tab's rectangle at the current width; rows() tells how many rows there are.
    QRect tabRect(int index) const;
    int rows() const;
    // Where the bar that marks the chosen tab lies within its rectangle.
    static QRect chosenMark(const QRect& tab);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize tabSizeHint(int index) const;
    // Tab rectangles laid out for the given width, row by row from the top.
    std::vector<QRect> layoutTabs(int width) const;
    void initTabOption(QStyleOptionTab* option, int index, const std::vector<QRect>& rects) const;
    int tabAt(const QPoint& pos) const;

    QStringList m_texts;
    int m_current = -1;
    int m_hover = -1;
};

class MultiRowTabWidget : public QWidget {
    Q_OBJECT
public:
    explicit MultiRowTabWidget(QWidget* parent = nullptr);

    int addTab(QWidget* page, const QString& text);
    int count() const { return m_stack->count(); }
    int currentIndex() const { return m_stack->currentIndex(); }
    QWidget* currentWidget() const { return m_stack->currentWidget(); }
    QWidget* widget(int index) const { return m_stack->widget(index); }
    int indexOf(QWidget* page) const { return m_stack->indexOf(page); }
    QString tabText(int index) const { return m_rows->tabText(index); }
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget* page) { setCurrentIndex(indexOf(page)); }
    TabRows* tabRows() const { return m_rows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The rows on top, the pages below them, overlapping by the style's base overlap.
    void layoutChildren();

    TabRows* m_rows;
    QStackedWidget* m_stack;
};
