// The eliding status line.
#include "status_line.h"

#include <QPainter>
#include <QStyle>

StatusLine::StatusLine(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

void StatusLine::setText(const QString& text) {
    QLabel::setText(text);
    updateToolTip();
}

// Only the height counts: the width is whatever the status bar has left.
QSize StatusLine::sizeHint() const {
    return {0, QLabel::sizeHint().height()};
}
QSize StatusLine::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QString StatusLine::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void StatusLine::updateToolTip() {
    setToolTip(shownText() == text() ? QString() : text());
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}
