// The projector readout: two rows, each with the input's name, its value in large digits and
// the unit beside them.
#include "projector_view.h"
#include "overview_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {
// At a view height of 400 the digits aim for 100 pixels and the names get 20 pixels.
constexpr double kDigitShare = 0.25; // of the view's height, above the required fifth
constexpr double kNameShare = 0.05;
// The unit's pixel size is this share of the digits' font size, at least 8.
constexpr double kUnitShare = 0.45; // of the digits' size
const QString kDigits = QStringLiteral("0123456789");

const QColor kBackground(255, 255, 255);
const QColor kDigitsColor(20, 20, 20);

// The digits' height for a font of `pixelSize`.
int digitsHeight(QFont font, int pixelSize) {
    font.setPixelSize(std::max(1, pixelSize));
    return QFontMetrics(font).tightBoundingRect(kDigits).height();
}
} // namespace

ProjectorView::ProjectorView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Tessaro - Großanzeige"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("Esc oder Doppelklick schließt die Großanzeige"));
    // Until the first reading arrives, both rows show "---" volts under the input names.
    m_readings = {Reading{QStringLiteral("A-Eingang"), QStringLiteral("---"), QStringLiteral("V")},
                  Reading{QStringLiteral("B-Eingang"), QStringLiteral("---"), QStringLiteral("V")}};
}

void ProjectorView::showReadings(int a, int b, double k, const InputCalibrations& cals) {
    std::array<Reading, 2> next;
    for (int input : {1, 2}) {
        // Dividing by the counts per volt gives volts: a count of 128 at 25.6 counts per volt is 5
        // V.
        const double volts = (input == 1 ? a : b) / k;
        Reading& r = next[static_cast<std::size_t>(input - 1)];
        if (const auto c = cals.active(input)) {
            r.name = CalibratedName(*c, input);
            r.value = FormatCalibrated(c->apply(volts), CalibratedDecimals(*c, k));
            r.unit = c->unit;
        } else {
            r.name = input == 1 ? QStringLiteral("A-Eingang") : QStringLiteral("B-Eingang");
            r.value = FormatVolts(volts);
            r.unit = QStringLiteral("V");
        }
    }
    // A repaint happens only when a name, value or unit has changed, so a steady reading at the
    // poll rate costs no drawing.
    if (next == m_readings) return;
    m_readings = next;
    update();
}

int ProjectorView::digitPixelSize(const QFont& base, int height) {
    const int wanted = static_cast<int>(std::ceil(height * kDigitShare));
    // The digits fill about three quarters of a font's pixel size; start there and grow.
    int size = std::max(1, wanted * 4 / 3);
    while (digitsHeight(base, size) < wanted && size < 10 * wanted)
        ++size;
    return size;
}

QFont ProjectorView::digitFont() const {
    QFont f = font();
    f.setBold(true);
    // Measured once per height: a repaint at the poll rate should cost a drawing, no search.
    if (m_digitSizeFor != height()) {
        m_digitSize = digitPixelSize(f, height());
        m_digitSizeFor = height();
    }
    f.setPixelSize(m_digitSize);
    return f;
}

int ProjectorView::digitHeight() const {
    const QFont f = digitFont();
    return digitsHeight(f, f.pixelSize());
}

void ProjectorView::paintReading(QPainter& p, const QRect& area, const Reading& r,
                                 const QColor& color) {
    QFont name = font();
    name.setPixelSize(std::max(8, static_cast<int>(height() * kNameShare)));
    p.setFont(name);
    p.setPen(color);
    const int margin = area.height() / 12;
    const QRect nameBox = area.adjusted(margin, margin / 2, -margin, 0);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignTop, r.name);

    QFont digits = digitFont();
    QFont unit = digits;
    unit.setBold(false);
    unit.setPixelSize(std::max(8, static_cast<int>(digits.pixelSize() * kUnitShare)));
    // A long value (a large calibrated number) shrinks to fit the width rather than be cut.
    const int available = area.width() - 2 * margin;
    const auto widthAt = [&](const QFont& d, const QFont& u) {
        return QFontMetrics(d).horizontalAdvance(r.value) +
               (r.unit.isEmpty() ? 0
                                 : QFontMetrics(u).horizontalAdvance(QLatin1Char(' ') + r.unit));
    };
    const int needed = widthAt(digits, unit);
    if (needed > available) {
        // The digits and unit shrink by the same ratio: 800 pixels available against 1000 needed
        // scales them by 0.8, a 133-pixel digit font to 106.
        const double scale = double(available) / needed;
        digits.setPixelSize(std::max(8, static_cast<int>(digits.pixelSize() * scale)));
        unit.setPixelSize(std::max(6, static_cast<int>(unit.pixelSize() * scale)));
    }
    const QFontMetrics dm(digits);
    const int total = widthAt(digits, unit);
    const int left = area.left() + (area.width() - total) / 2;
    // The baseline sits half the digits' height below the area's centre, shifted down a further
    // sixteenth of the area, leaving room above for the name.
    const int baseline = area.top() + area.height() / 2 +
                         dm.tightBoundingRect(kDigits).height() / 2 + area.height() / 16;
    p.setPen(kDigitsColor);
    p.setFont(digits);
    p.drawText(QPoint(left, baseline), r.value);
    if (!r.unit.isEmpty()) {
        p.setFont(unit);
        p.setPen(color);
        // The unit starts where the value's advance ends, with its leading space, and shares the
        // value's baseline.
        p.drawText(QPoint(left + dm.horizontalAdvance(r.value), baseline),
                   QLatin1Char(' ') + r.unit);
    }
}

void ProjectorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const int half = height() / 2;
    const QRect top(0, 0, width(), half);
    // The bottom row takes the odd pixel: a height of 401 gives rows of 200 and 201.
    const QRect bottom(0, half, width(), height() - half);
    paintReading(p, top, m_readings[0], QColor(200, 0, 0));
    paintReading(p, bottom, m_readings[1], QApplication::palette().color(QPalette::Highlight));
    // The divider's width grows with the view, one pixel per 300 of height, at least 1.
    p.setPen(QPen(QColor(190, 190, 190), std::max(1, height() / 300)));
    p.drawLine(width() / 20, half, width() - width() / 20, half);
    ++m_paintCount;
}

void ProjectorView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProjectorView::mouseDoubleClickEvent(QMouseEvent*) {
    close();
}

void ProjectorView::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // closed is emitted after the base handling, on each close event the view receives, whether it
    // came from Esc, F11, a double-click or the window's own close.
    emit closed();
}
