// Broker addresses and topic names, checked before anything goes near the network.
#include "broker_url.h"

#include <QUrl>

namespace {
// Counted in QString units; since the loop below refuses surrogates, an accepted name's size is
// also its number of characters.
constexpr int kNameLimit = 40;
}

// The checks run in a fixed order and the first failure gives the reason, so " a+b" is reported
// for its leading blank, not for the "+".
std::optional<QString> CheckTopicName(const QString& name, const QString& what) {
    if (name.isEmpty()) return QStringLiteral("%1 fehlt.").arg(what);
    if (name.size() > kNameLimit)
        return QStringLiteral("%1 zu lang (höchstens %2 Zeichen).").arg(what).arg(kNameLimit);
    // trimmed() strips every kind of whitespace, so a tab or newline at either end is refused here
    // as well.
    if (name.trimmed() != name)
        return QStringLiteral("%1 darf nicht mit einem Leerzeichen beginnen oder enden.").arg(what);
    for (const QChar c : name) {
        if (c == QLatin1Char('+') || c == QLatin1Char('#') || c == QLatin1Char('/'))
            return QStringLiteral("%1 \"%2\": die Zeichen + # / sind nicht erlaubt.")
                .arg(what, name);
        // Refusing surrogates keeps out all characters beyond the Basic Multilingual Plane, such
        // as emoji. Unassigned code points and the Unicode line and paragraph separators are
        // refused too.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.isSurrogate() || c.category() == QChar::Other_NotAssigned ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QStringLiteral("%1 enthält ein Steuerzeichen.").arg(what);
    }
    return std::nullopt;
}

QString BrokerUrl::text() const {
    // The port is written only when it differs from the scheme's default: TLS on 1883 gives
    // ":1883", plain on 1883 gives none.
    const bool defaultPort = port == (tls ? 8883 : 1883);
    QString host6 =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    QString t = QStringLiteral("%1://%2").arg(
        tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), host6);
    if (!defaultPort) t += QLatin1Char(':') + QString::number(port);
    t += QLatin1Char('/') + className;
    if (!station.isEmpty()) t += QLatin1Char('/') + station;
    return t;
}

std::optional<BrokerUrl> ParseBrokerUrl(const QString& text, bool withStation, QString& error) {
    const QString shape = withStation ? QStringLiteral("mqtt://RECHNER[:PORT]/KLASSE/STATION")
                                      : QStringLiteral("mqtt://RECHNER[:PORT]/KLASSE");
    // Writes the original text, the problem and the expected shape into `error`. The returned
    // nullopt converts to an empty optional<BrokerUrl>.
    auto fail = [&](const QString& problem) {
        error = QStringLiteral("Ungültige Broker-Adresse \"%1\": %2 Erwartet: %3")
                    .arg(text, problem, shape);
        return std::nullopt;
    };
    const QUrl url(text, QUrl::TolerantMode);
    // Blanks around the address are refused even where the tolerant parser would accept them.
    if (!url.isValid() || text.trimmed() != text) return fail(QStringLiteral("nicht lesbar."));
    BrokerUrl b;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("mqtts"))
        b.tls = true;
    else if (scheme != QLatin1String("mqtt"))
        return fail(QStringLiteral("sie muss mit mqtt:// oder mqtts:// beginnen."));
    if (!url.userInfo().isEmpty())
        return fail(QStringLiteral("Benutzer und Passwort gehören nicht in die Adresse (sie "
                                   "wären in der Prozessliste zu sehen)."));
    if (url.hasQuery() || url.hasFragment())
        return fail(QStringLiteral("\"?\" und \"#\" sind darin nicht erlaubt."));
    b.host = url.host();
    if (b.host.isEmpty()) return fail(QStringLiteral("der Rechner fehlt."));
    // When no port is written, port() returns the scheme's default. The range check catches an
    // explicit ":0".
    const int port = url.port(b.tls ? 8883 : 1883);
    if (port < 1 || port > 65535) return fail(QStringLiteral("der Port ist ungültig."));
    b.port = port;
    // Names are percent-decoded per level: "Tisch%203" is the station "Tisch 3", and an
    // encoded "/" stays inside its level, where the name check refuses it.
    QString path = url.path(QUrl::FullyEncoded);
    // Only one slash is removed at each end: "/8a/" gives the level "8a", but "//8a" leaves an
    // empty first level, which CheckTopicName then refuses.
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    QStringList levels;
    for (const QString& part : path.split(QLatin1Char('/')))
        levels << QUrl::fromPercentEncoding(part.toUtf8());
    const int wanted = withStation ? 2 : 1;
    if (levels.size() != wanted || (levels.size() == 1 && levels[0].isEmpty()))
        return fail(withStation ? QStringLiteral("Klasse und Station fehlen oder es sind zu viele.")
                                : QStringLiteral("die Klasse fehlt oder es sind zu viele Teile."));
    b.className = levels[0];
    if (auto problem = CheckTopicName(b.className, QStringLiteral("Klassenname")))
        return fail(*problem);
    if (withStation) {
        b.station = levels[1];
        if (auto problem = CheckTopicName(b.station, QStringLiteral("Stationsname")))
            return fail(*problem);
    }
    // Cleared on success so a reused string does not keep an earlier message.
    error.clear();
    return b;
}
