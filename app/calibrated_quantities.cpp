// Calibrated quantities for the class network.
#include "calibrated_quantities.h"

#include <cmath>

namespace {
// The longest name and unit the class's reader takes; a test sends through that reader.
constexpr qsizetype kQuantityNameLimit = 40;
constexpr qsizetype kQuantityUnitLimit = 16;

// The class's reader refuses surrogates: characters beyond the Basic Multilingual Plane.
QString readableText(QString text, qsizetype limit) {
    for (QChar& c : text)
        if (c.isSurrogate()) c = QChar::ReplacementCharacter;
    return text.left(limit);
}
} // namespace

QList<Quantity> CalibratedQuantities(const InputCalibrations& calibrations, int aRaw, int bRaw,
                                     double countsPerVolt) {
    QList<Quantity> quantities;
    for (int input : {1, 2}) {
        const auto c = calibrations.active(input);
        const int raw = input == 1 ? aRaw : bRaw;
        if (!c || raw < 0) continue;
        Quantity q;
        q.value = c->apply(raw / countsPerVolt);
        if (!std::isfinite(q.value)) continue;
        const QString letter = InputLetter(input);
        const QString suffix = QStringLiteral(" (%1)").arg(letter);
        q.name = c->name.isEmpty()
                     ? letter
                     : readableText(c->name, kQuantityNameLimit - suffix.size()) + suffix;
        q.unit = readableText(c->unit, kQuantityUnitLimit);
        quantities << q;
    }
    return quantities;
}
