// Painting a station tile.
#include "station_tile.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
// A break in the curve where readings paused this long (the broker was away, the station
// was silent).
constexpr qint64 kGapMs = 1000;

// Keeps the low 8 bits and writes them in binary, zero-padded: 5 gives "00000101" and 0x1ff gives
// "11111111"; the leftmost digit is bit 7, input 8.
QString bits(int byte) {
    return QString::number(byte & 0xff, 2).rightJustified(8, QLatin1Char('0'));
}
} // namespace

QString TileVolts(double volts) {
    // Always two decimals: 3.14159 gives "3.14"; QString::number ignores the locale, so the
    // separator is always a point.
    return QString::number(volts, 'f', 2);
}

StationTile::StationTile(const ClassModel& model, const QString& key, QWidget* parent)
    : QWidget(parent), m_model(model), m_key(key) {
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(200, 140);
    // paintEvent fills the whole rectangle itself, so Qt may skip clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString StationTile::stateText() const {
    const StationState* s = m_model.station(m_key);
    if (!s) return {};
    // The first matching state wins: invalid data outranks a doubled name, which outranks offline,
    // which outranks silence.
    if (m_model.showsInvalid(*s)) return QStringLiteral("ungültige Daten");
    if (s->conflict) return QStringLiteral("Name doppelt vergeben");
    if (!s->online) return QStringLiteral("offline");
    if (m_model.silent(*s)) {
        // Integer division truncates: a clock of 25 400 ms and last message at 12 000 ms gives
        // "keine Daten seit 13 s".
        const qint64 seconds = (m_model.clock() - s->lastHeardMs) / 1000;
        return QStringLiteral("keine Daten seit %1 s").arg(seconds);
    }
    return QStringLiteral("online");
}

bool StationTile::stateIsFault() const {
    const StationState* s = m_model.station(m_key);
    return s && (m_model.showsInvalid(*s) || s->conflict);
}

QStringList StationTile::valueLines() const {
    const StationState* s = m_model.station(m_key);
    // Covers both a station the model no longer knows and one that has not yet sent live values.
    if (!s || !s->hasLive) return {QStringLiteral("noch keine Messwerte")};
    const LiveValues& v = s->live;
    QStringList lines;
    lines << QStringLiteral("A %1 V   B %2 V").arg(TileVolts(v.aVolts), TileVolts(v.bVolts));
    for (const Quantity& q : v.quantities)
        lines << QStringLiteral("%1 %2 %3").arg(q.name, QString::number(q.value, 'g', 4), q.unit);
    lines << QStringLiteral("Ein %1  Aus %2").arg(bits(v.inputs), bits(v.outputs));
    lines << (v.box ? QStringLiteral("Box verbunden") : QStringLiteral("ohne Box (Simulation)"));
    // The recording line appears only after the first sample, with the recorder's name in
    // capitals.
    if (s->samples > 0) {
        QString rec = QStringLiteral("%1-Lauf %2: %3 Werte")
                          .arg(s->lastRecorder.toUpper())
                          .arg(s->lastRun)
                          .arg(s->samples);
        if (s->lostSamples > 0) rec += QStringLiteral(", %1 verloren").arg(s->lostSamples);
        lines << rec;
    }
    return lines;
}

void StationTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const StationState* s = m_model.station(m_key);
    const QString state = stateText();
    const bool bad = stateIsFault();
    // An away station draws its state and values in grey.
    const bool away = !s || !s->online || m_model.silent(*s);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(QPen(bad ? QColor(200, 0, 0) : palette().color(QPalette::Mid), bad ? 3 : 1));
    p.drawRect(rect().adjusted(1, 1, -2, -2));

    // Everything scales with the tile, so the enlarged tile reads from the back of the room.
    const double scale = std::max(1.0, std::min(width() / 250.0, height() / 170.0));
    QFont title = font();
    title.setBold(true);
    title.setPixelSize(int(14 * scale));
    QFont body = font();
    body.setPixelSize(int(11 * scale));
    const int margin = int(6 * scale);
    int y = margin;

    // The state at the right, the name in the room that is left.
    p.setFont(body);
    const QFontMetrics bm(body);
    const int stateWidth = bm.horizontalAdvance(state);
    const QColor stateColour = bad    ? QColor(200, 0, 0)
                               : away ? QColor(120, 120, 120)
                                      : QColor(0, 140, 0);
    p.setPen(stateColour);
    const QFontMetrics tm(title);
    // The state is drawn first, right-aligned; the name is then elided into the width minus the
    // state's width and one more margin, so the two never overlap.
    p.drawText(QRect(margin, y, width() - 2 * margin, tm.height()),
               Qt::AlignRight | Qt::AlignVCenter, state);
    p.setFont(title);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRect(margin, y, width() - 2 * margin, tm.height()), Qt::AlignLeft,
               tm.elidedText(s ? s->name : m_key, Qt::ElideRight,
                             width() - 2 * margin - stateWidth - margin));
    p.setFont(body);
    y += tm.height() + margin / 2;

    p.setPen(away ? QColor(120, 120, 120) : palette().color(QPalette::Text));
    const QStringList lines = valueLines();
    for (const QString& line : lines) {
        p.drawText(QRect(margin, y, width() - 2 * margin, bm.height()), Qt::AlignLeft,
                   bm.elidedText(line, Qt::ElideRight, width() - 2 * margin));
        y += bm.height();
    }

    // The last minute: A red, B blue, 0..5 V unless the values need more; time runs to now.
    const QRect plot(margin, y + margin / 2, width() - 2 * margin, height() - y - margin * 3 / 2);
    // No curve when fewer than 20 pixels remain, for example when many quantity lines fill the
    // tile.
    if (!s || plot.height() < 20) return;
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(plot);
    // The range starts at 0..5 V and only widens to include outlying points, so hi - lo is at
    // least 5 and never zero in toPoint.
    double lo = 0, hi = 5;
    for (const CurvePoint& c : s->curve) {
        lo = std::min({lo, double(c.a), double(c.b)});
        hi = std::max({hi, double(c.a), double(c.b)});
    }
    const qint64 now = m_model.clock();
    auto toPoint = [&](qint64 at, float v) {
        // fx is 1 at now and 0 one curve span ago: a point half a span old lands mid-plot, and
        // older points fall left of the plot and are clipped.
        const double fx = 1.0 - double(now - at) / double(ClassModel::kCurveSpanMs);
        return QPointF(plot.left() + fx * plot.width(),
                       plot.bottom() - (v - lo) / (hi - lo) * plot.height());
    };
    p.setClipRect(plot);
    for (int curve = 0; curve < 2; ++curve) {
        QPainterPath path;
        const CurvePoint* last = nullptr;
        for (const CurvePoint& c : s->curve) {
            const float v = curve == 0 ? c.a : c.b;
            const QPointF point = toPoint(c.atMs, v);
            // A new stretch starts at the first point and after any pause over kGapMs: points at
            // 0, 100 and 1300 ms join the first two and start anew at 1300.
            if (!last || c.atMs - last->atMs > kGapMs)
                path.moveTo(point);
            else
                path.lineTo(point);
            last = &c;
        }
        // The pen widens with the scale, so the enlarged curves stay as bold as the text.
        p.setPen(QPen(curve == 0 ? QColor(220, 0, 0) : QColor(0, 90, 220), 1.5 * scale));
        p.drawPath(path);
    }
}

void StationTile::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release inside the tile counts, so pressing and dragging off the tile clicks nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_key);
}
