// The pressed look of the output toggles.
#include "output_toggle.h"
#include "colors.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

OutputToggle::OutputToggle(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCheckable(true);
}

QColor OutputToggle::pressedFace(const QColor& highlight, const QColor& caption) {
    // 5:1 rather than 4.5:1, so that the caption's smoothed edges still read well.
    constexpr double kWanted = 5.0;
    QColor face = highlight.toRgb();
    for (int i = 0; i < 40 && colors::contrastRatio(face, caption) < kWanted; ++i)
        face = face.darker(115);
    // A caption too dark for any dark face (a user's palette): the darkest face then.
    return colors::contrastRatio(face, caption) < kWanted ? QColor(Qt::black) : face;
}

void OutputToggle::paintEvent(QPaintEvent* event) {
    if (!isChecked()) {
        QPushButton::paintEvent(event);
        return;
    }
    const QColor caption = palette().color(QPalette::ButtonText);
    const QColor face = pressedFace(palette().color(QPalette::Highlight), caption);
    QPainter p(this);
    p.fillRect(rect(), face.darker(160));
    p.fillRect(rect().adjusted(1, 1, -1, -1), face);
    // A shadow along the top and left edges: the button is pushed in.
    p.setPen(QPen(face.darker(140), 1));
    p.drawLine(2, 1, width() - 3, 1);
    p.drawLine(1, 2, 1, height() - 3);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int mnemonic = style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)
                             ? Qt::TextShowMnemonic
                             : Qt::TextHideMnemonic;
    style()->drawItemText(&p, rect().translated(1, 1), Qt::AlignCenter | mnemonic, palette(),
                          isEnabled(), text(), QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        focus.backgroundColor = face;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}
