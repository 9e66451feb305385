// An output toggle of the overview page: the style draws it released; pressed, it shows a dark
// face that the caption (in the pressed caption colour) stands out from, so a switched-on
// output can be told at a glance and its digit read.
#pragma once

#include <QPushButton>

class OutputToggle : public QPushButton {
    Q_OBJECT
public:
    OutputToggle(const QString& text, QWidget* parent);

    // The face of a pressed toggle: the palette's highlight, darkened until `caption` on it
    // has at least the contrast that makes small text readable (4.5:1), with some to spare.
    static QColor pressedFace(const QColor& highlight, const QColor& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
};
