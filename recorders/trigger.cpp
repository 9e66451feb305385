// Trigger conditions: texts, the command-line form, checks and the detector.
#include "trigger.h"

#include <QStringList>
#include <cmath>
#include <utility>

using Source = TriggerSettings::Source;
using Edge = TriggerSettings::Edge;

namespace {
// Gives the short input name used in both the description and the command-line form. A digital
// source shows bit 0 as E1, which mirrors ParseTriggerText's bit = digit − '1'. Source::None gives
// an empty string.
QString sourceName(const TriggerSettings& t) {
    switch (t.source) {
    case Source::A:
        return QStringLiteral("A");
    case Source::B:
        return QStringLiteral("B");
    case Source::Digital:
        return QStringLiteral("E%1").arg(t.bit + 1);
    case Source::None:
        break;
    }
    return {};
}

// Two decimals with a point, e.g. 2.5 becomes "2.50 V"; used for the default level text and for
// the range message of TriggerProblem.
QString voltsText(double v) {
    return QString::number(v, 'f', 2) + QStringLiteral(" V");
}
} // namespace

// These are the words EdgeFromWord accepts, so the edge in TriggerText's output parses back to the
// same edge.
QString EdgeWord(Edge edge) {
    switch (edge) {
    case Edge::Rising:
        return QStringLiteral("steigt");
    case Edge::Falling:
        return QStringLiteral("fällt");
    case Edge::Either:
        break;
    }
    return QStringLiteral("beide");
}

// Case and surrounding blanks are ignored, and "faellt" is taken as a spelling without umlaut; any
// other word gives no value, which ParseTriggerText turns into its usage text.
std::optional<Edge> EdgeFromWord(const QString& word) {
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("steigt")) return Edge::Rising;
    if (w == QStringLiteral("fällt") || w == QLatin1String("faellt")) return Edge::Falling;
    if (w == QLatin1String("beide")) return Edge::Either;
    return std::nullopt;
}

QString TriggerDescription(const TriggerSettings& t, const QString& levelText) {
    if (!t.enabled()) return QStringLiteral("aus");
    const QString name = sourceName(t);
    // A digital source returns inside this switch for each of the three edges, so the level part
    // below serves A and B.
    if (!t.analog()) {
        switch (t.edge) {
        case Edge::Rising:
            return name + QStringLiteral(" steigt (0 \u2192 1)");
        case Edge::Falling:
            return name + QStringLiteral(" fällt (1 \u2192 0)");
        case Edge::Either:
            return name + QStringLiteral(" wechselt");
        }
    }
    // An empty levelText falls back to the volts, e.g. level 1.0 falling gives "B fällt unter 1.00
    // V".
    const QString level = levelText.isEmpty() ? voltsText(t.levelVolts) : levelText;
    switch (t.edge) {
    case Edge::Rising:
        return name + QStringLiteral(" steigt über ") + level;
    case Edge::Falling:
        return name + QStringLiteral(" fällt unter ") + level;
    case Edge::Either:
        break;
    }
    return name + QStringLiteral(" kreuzt ") + level;
}

std::optional<double> ParseDecimal(QString text) {
    text = text.trimmed();
    // Commas and points are counted together, so "1,5.0" and "1.000,5" are refused: at most one
    // decimal separator of either kind.
    if (text.isEmpty() || text.count(QLatin1Char(',')) + text.count(QLatin1Char('.')) > 1)
        return std::nullopt;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    // Digits, one sign and one point only: no exponents, no "inf" or "nan".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A minus is allowed only as the first character; a plus sign, inner blanks and exponent
        // letters are refused, so "-0,5" passes the loop and "1e3" does not.
        if (!c.isDigit() && c != QLatin1Char('.') && !(i == 0 && c == QLatin1Char('-')))
            return std::nullopt;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Splits at every colon: two parts for a digital input, three for A or B. Every failure returns no
// value and, when error is given, writes the same usage text to it.
std::optional<TriggerSettings> ParseTriggerText(const QString& text, QString* error) {
    auto fail = [&](const QString& reason) -> std::optional<TriggerSettings> {
        if (error) *error = reason;
        return std::nullopt;
    };
    const QStringList parts = text.split(QLatin1Char(':'));
    const QString usage = QStringLiteral(
        "Auslöser: QUELLE:FLANKE[:PEGEL], z. B. A:steigt:2,5 oder E1:fällt (Quelle A, B oder "
        "E1 bis E8; Flanke steigt, fällt oder beide; Pegel in Volt nur bei A und B)");
    if (parts.size() < 2 || parts.size() > 3) return fail(usage);
    TriggerSettings t;
    // The source is matched after trimming and upper-casing, so "e3" is taken as E3.
    const QString source = parts[0].trimmed().toUpper();
    if (source == QLatin1String("A")) {
        t.source = Source::A;
    } else if (source == QLatin1String("B")) {
        t.source = Source::B;
    } else if (source.size() == 2 && source[0] == QLatin1Char('E') &&
               source[1] >= QLatin1Char('1') && source[1] <= QLatin1Char('8')) {
        t.source = Source::Digital;
        // The character code minus '1' gives bit 0 for E1 up to 7 for E8.
        t.bit = source[1].unicode() - '1';
    } else {
        return fail(usage);
    }
    const std::optional<Edge> edge = EdgeFromWord(parts[1]);
    if (!edge) return fail(usage);
    t.edge = *edge;
    // A level must be present exactly when the source is analog: both "E1:steigt:2" and "A:steigt"
    // fail.
    if (t.analog() != (parts.size() == 3)) return fail(usage);
    if (t.analog()) {
        const std::optional<double> level = ParseDecimal(parts[2]);
        if (!level) return fail(usage);
        // The level is not checked against the voltage range here; TriggerProblem does that.
        // preTriggerPercent keeps its default.
        t.levelVolts = *level;
    }
    return t;
}

// Empty when disabled. The level is written with up to six significant digits and a point, e.g.
// "A:steigt:2.5", which ParseDecimal reads back. The pre-trigger share is not written.
QString TriggerText(const TriggerSettings& t) {
    if (!t.enabled()) return {};
    QString written = sourceName(t) + QLatin1Char(':') + EdgeWord(t.edge);
    if (t.analog()) written += QLatin1Char(':') + QString::number(t.levelVolts, 'g', 6);
    return written;
}

// Checks the pre-trigger share, then the input number, then the level, and returns the first
// problem found. The negated comparisons also reject a NaN share or level.
std::optional<QString> TriggerProblem(const TriggerSettings& t, double k) {
    if (!t.enabled()) return std::nullopt;
    if (!(t.preTriggerPercent >= 0 && t.preTriggerPercent <= kMaxPreTrigger))
        return QStringLiteral("Der Vortrigger-Anteil muss zwischen 0 und %1 % liegen.")
            .arg(kMaxPreTrigger);
    if (t.source == Source::Digital && (t.bit < 0 || t.bit > 7))
        return QStringLiteral("Es gibt nur die Eingänge E1 bis E8.");
    // Full scale in volts is 255 counts divided by k, e.g. k = 51 gives 5.00 V. The 1e-9 lets a
    // level equal to full scale pass despite rounding.
    const double full = 255 / k;
    if (t.analog() && !(t.levelVolts >= 0 && t.levelVolts <= full + 1e-9))
        return QStringLiteral("Der Auslösepegel %1 liegt außerhalb des Messbereichs 0 bis %2.")
            .arg(voltsText(t.levelVolts), voltsText(full));
    return std::nullopt;
}

// The level is converted once to raw counts, e.g. 2.5 V with k = 51 gives 127.5, so readings are
// compared with it without conversion. m_previous starts empty.
TriggerDetector::TriggerDetector(const TriggerSettings& settings, double k)
    : m_settings(settings), m_levelRaw(settings.levelVolts * k) {}

// Analog: rising needs `before` strictly below the level and `now` at or above it, and falling
// mirrors that; with level 127.5, 127 to 128 is up, while staying at 128 fires nothing. Digital:
// only bit m_settings.bit of the byte counts, e.g. bit 2 going from 0x00 to 0x04 rises.
bool TriggerDetector::crossed(std::int32_t before, std::int32_t now) const {
    if (m_settings.analog()) {
        const bool up = before < m_levelRaw && now >= m_levelRaw;
        const bool down = before > m_levelRaw && now <= m_levelRaw;
        return m_settings.edge == Edge::Rising    ? up
               : m_settings.edge == Edge::Falling ? down
                                                  : up || down;
    }
    const bool was = (before >> m_settings.bit) & 1;
    const bool is = (now >> m_settings.bit) & 1;
    if (m_settings.edge == Edge::Rising) return !was && is;
    if (m_settings.edge == Edge::Falling) return was && !is;
    return was != is;
}

// Each reading becomes the previous one for the next call, even when the trigger is off. The first
// reading has no `before` and never fires; e.g. readings 130, 120, 130 at 127.5 rising fire on the
// third.
bool TriggerDetector::feed(std::int32_t reading) {
    const std::optional<std::int32_t> before = std::exchange(m_previous, reading);
    return m_settings.enabled() && before && crossed(*before, reading);
}
