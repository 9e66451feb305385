// Writing and reading the station messages with QJsonDocument, within fixed limits.
#include "station_messages.h"
#include "broker_url.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {
// QJsonValue stores every number as a double, and 2^53 = 9007199254740992 is the largest bound up
// to which every integer survives that conversion, so integer() can compare and cast without
// rounding.
constexpr qint64 kMaxCounter = (qint64(1) << 53); // exact in a JSON number
constexpr double kVoltLimit = 1000.0;
constexpr double kValueLimit = 1e12;
constexpr int kQuantityLimit = 8;
constexpr int kUnitLimit = 16;

// Keeps three decimals, e.g. 1.23456 → 1234.56 → 1235 → 1.235, which shortens the JSON text.
double rounded(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

// A negative seq leaves the field out; StatusPayload passes -1, and ReadStationMessage asks for
// seq only on live and sample messages.
QJsonObject envelope(const char* kind, const QString& session, qint64 seq, qint64 time) {
    QJsonObject o;
    o[QStringLiteral("v")] = 1;
    o[QStringLiteral("kind")] = QLatin1String(kind);
    o[QStringLiteral("session")] = session;
    if (seq >= 0) o[QStringLiteral("seq")] = seq;
    o[QStringLiteral("t")] = time;
    return o;
}

QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// --- reading: each helper refuses anything but the one documented shape -------------------
struct Reader {
    const QJsonObject& o;
    QString problem;

    // Only the first reason is kept, so failures later in an && chain cannot hide the one that
    // stopped it. It returns false so that it can end such a chain or stand after || as a failing
    // branch.
    bool fail(const QString& why) {
        if (problem.isEmpty()) problem = why;
        return false;
    }
    // Bounds are inclusive, and non-finite values are refused. out is written only on success.
    bool number(const char* key, double lo, double hi, double& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble()) return fail(QStringLiteral("%1 fehlt oder ist keine Zahl").arg(key));
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < lo || d > hi)
            return fail(QStringLiteral("%1 außerhalb des Bereichs").arg(key));
        out = d;
        return true;
    }
    // Reuses number() with the bounds turned into doubles, then refuses fractions, e.g. 3.5 fails
    // and 4.0 gives 4.
    bool integer(const char* key, qint64 lo, qint64 hi, qint64& out) {
        double d = 0;
        if (!number(key, double(lo), double(hi), d)) return false;
        if (std::floor(d) != d) return fail(QStringLiteral("%1 ist keine ganze Zahl").arg(key));
        out = qint64(d);
        return true;
    }
    // The range check is done in qint64 against int bounds, so the narrowing cast cannot overflow.
    bool integer(const char* key, int lo, int hi, int& out) {
        qint64 v = 0;
        if (!integer(key, qint64(lo), qint64(hi), v)) return false;
        out = int(v);
        return true;
    }
    // Takes the object explicitly so that it can also read nested quantity entries. Length counts
    // UTF-16 units, and because every surrogate is refused, characters outside the Basic
    // Multilingual Plane are rejected.
    bool text(const QJsonObject& from, const char* key, int maxLength, QString& out) {
        const QJsonValue v = from.value(QLatin1String(key));
        if (!v.isString()) return fail(QStringLiteral("%1 fehlt oder ist kein Text").arg(key));
        out = v.toString();
        if (out.size() > maxLength) return fail(QStringLiteral("%1 zu lang").arg(key));
        for (const QChar c : out)
            if (c.category() == QChar::Other_Control || c.isSurrogate())
                return fail(QStringLiteral("%1 enthält Steuerzeichen").arg(key));
        return true;
    }
    bool boolean(const char* key, bool& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool())
            return fail(QStringLiteral("%1 fehlt oder ist kein Wahrheitswert").arg(key));
        out = v.toBool();
        return true;
    }
};

// isLetterOrNumber also accepts letters such as "ä", so the extra check leaves ASCII letters and
// digits only, 1 to 32 of them.
bool readSession(Reader& r, QString& session) {
    if (!r.text(r.o, "session", 32, session)) return false;
    if (session.isEmpty()) return r.fail(QStringLiteral("session leer"));
    for (const QChar c : session)
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            return r.fail(QStringLiteral("session mit fremden Zeichen"));
    return true;
}

// The key is optional: when it is absent the list stays empty, which matches LivePayload leaving
// it out for no quantities. A present key with any non-array value, null included, fails.
bool readQuantities(Reader& r, QList<Quantity>& out) {
    const QJsonValue v = r.o.value(QLatin1String("quantities"));
    if (v.isUndefined()) return true;
    if (!v.isArray()) return r.fail(QStringLiteral("quantities ist keine Liste"));
    const QJsonArray list = v.toArray();
    if (list.size() > kQuantityLimit) return r.fail(QStringLiteral("zu viele quantities"));
    for (const auto& e : list) {
        if (!e.isObject()) return r.fail(QStringLiteral("quantities-Eintrag ist kein Objekt"));
        const QJsonObject q = e.toObject();
        Quantity quantity;
        if (!r.text(q, "name", 40, quantity.name) || !r.text(q, "unit", kUnitLimit, quantity.unit))
            return false;
        if (quantity.name.isEmpty()) return r.fail(QStringLiteral("Größe ohne Namen"));
        const QJsonValue value = q.value(QLatin1String("value"));
        if (!value.isDouble() || !std::isfinite(value.toDouble()) ||
            std::abs(value.toDouble()) > kValueLimit)
            return r.fail(QStringLiteral("Wert einer Größe ungültig"));
        quantity.value = value.toDouble();
        out << quantity;
    }
    return true;
}

// Every field except quantities is required. Short-circuiting stops at the first failure, and
// fields read before it are already written into v.
bool readLive(Reader& r, LiveValues& v) {
    return r.integer("A_raw", -1, 1023, v.aRaw) && r.integer("B_raw", -1, 1023, v.bRaw) &&
           r.number("A_V", -kVoltLimit, kVoltLimit, v.aVolts) &&
           r.number("B_V", -kVoltLimit, kVoltLimit, v.bVolts) &&
           r.integer("inputs", 0, 255, v.inputs) && r.integer("outputs", 0, 255, v.outputs) &&
           r.integer("analog_out", 0, 255, v.analogOut) && r.boolean("box", v.box) &&
           readQuantities(r, v.quantities);
}

// rec, run and i are common to all recorders; after that, only the fields of the named recorder
// are read.
bool readSample(Reader& r, RecordedSample& s) {
    QString rec;
    if (!r.text(r.o, "rec", 3, rec)) return false;
    if (!r.integer("run", 0, 1 << 30, s.run) || !r.integer("i", 0, 1 << 24, s.index)) return false;
    if (rec == QLatin1String("yt")) {
        s.recorder = RecordedSample::Recorder::Yt;
        return r.number("t_s", 0, 1e7, s.seconds) &&
               r.number("A_V", -kVoltLimit, kVoltLimit, s.aVolts) &&
               r.number("B_V", -kVoltLimit, kVoltLimit, s.bVolts);
    }
    if (rec == QLatin1String("bit")) {
        s.recorder = RecordedSample::Recorder::Bit;
        return r.number("t_s", 0, 1e7, s.seconds) && r.integer("inputs", 0, 255, s.inputs);
    }
    if (rec == QLatin1String("xy")) {
        s.recorder = RecordedSample::Recorder::Xy;
        return r.text(r.o, "x_name", 8, s.xName) && r.text(r.o, "y_name", 8, s.yName) &&
               r.number("x", -kValueLimit, kValueLimit, s.x) &&
               r.number("y", -kValueLimit, kValueLimit, s.y);
    }
    // Any rec other than the three names ends here, with run and index already filled.
    return r.fail(QStringLiteral("unbekannter Schreiber"));
}
} // namespace

// Gives the same names readSample accepts; the return after the switch is reached only for a value
// outside the enum.
const char* RecorderName(RecordedSample::Recorder r) {
    switch (r) {
    case RecordedSample::Recorder::Yt:
        return "yt";
    case RecordedSample::Recorder::Bit:
        return "bit";
    case RecordedSample::Recorder::Xy:
        return "xy";
    }
    return "yt";
}

// For example, class "7b", station "S1" and leaf "live" give "tessaro/7b/S1/live". The names are
// inserted here without any check.
QByteArray StationTopic(const QString& className, const QString& station, const char* leaf) {
    return QStringLiteral("tessaro/%1/%2/%3").arg(className, station, QLatin1String(leaf)).toUtf8();
}

// "+" is MQTT's single-level wildcard, so each pattern matches one leaf for any station of the
// class.
QList<QByteArray> ClassTopicPatterns(const QString& className) {
    return {StationTopic(className, QStringLiteral("+"), "status"),
            StationTopic(className, QStringLiteral("+"), "live"),
            StationTopic(className, QStringLiteral("+"), "samples")};
}

// Status messages carry no seq.
QByteArray StatusPayload(const QString& session, bool online, qint64 time) {
    QJsonObject o = envelope("status", session, -1, time);
    o[QStringLiteral("state")] = online ? QStringLiteral("online") : QStringLiteral("offline");
    return compact(o);
}

// Quantities are cut to the reader's limits (8 entries, names of 40, units of 16) so that they
// pass ReadStationMessage.
QByteArray LivePayload(const QString& session, qint64 seq, qint64 time, const LiveValues& v) {
    QJsonObject o = envelope("live", session, seq, time);
    o[QStringLiteral("A_raw")] = v.aRaw;
    o[QStringLiteral("B_raw")] = v.bRaw;
    o[QStringLiteral("A_V")] = rounded(v.aVolts);
    o[QStringLiteral("B_V")] = rounded(v.bVolts);
    o[QStringLiteral("inputs")] = v.inputs;
    o[QStringLiteral("outputs")] = v.outputs;
    o[QStringLiteral("analog_out")] = v.analogOut;
    o[QStringLiteral("box")] = v.box;
    if (!v.quantities.isEmpty()) {
        QJsonArray list;
        for (const Quantity& q : v.quantities.mid(0, kQuantityLimit))
            list.append(QJsonObject{{QStringLiteral("name"), q.name.left(40)},
                                    {QStringLiteral("unit"), q.unit.left(kUnitLimit)},
                                    {QStringLiteral("value"), q.value}});
        o[QStringLiteral("quantities")] = list;
    }
    return compact(o);
}

// Volts and x/y are rounded to three decimals; t_s is written as given.
QByteArray SamplePayload(const QString& session, qint64 seq, qint64 time, const RecordedSample& s) {
    QJsonObject o = envelope("sample", session, seq, time);
    o[QStringLiteral("rec")] = QLatin1String(RecorderName(s.recorder));
    o[QStringLiteral("run")] = s.run;
    o[QStringLiteral("i")] = s.index;
    switch (s.recorder) {
    case RecordedSample::Recorder::Yt:
        o[QStringLiteral("t_s")] = s.seconds;
        o[QStringLiteral("A_V")] = rounded(s.aVolts);
        o[QStringLiteral("B_V")] = rounded(s.bVolts);
        break;
    case RecordedSample::Recorder::Bit:
        o[QStringLiteral("t_s")] = s.seconds;
        o[QStringLiteral("inputs")] = s.inputs;
        break;
    case RecordedSample::Recorder::Xy:
        o[QStringLiteral("x_name")] = s.xName;
        o[QStringLiteral("y_name")] = s.yName;
        o[QStringLiteral("x")] = rounded(s.x);
        o[QStringLiteral("y")] = rounded(s.y);
        break;
    }
    return compact(o);
}

// A topic that is not one of this class's station topics returns the result as constructed,
// without a station or reason. Once the topic is recognised, the result is Invalid with a reason
// until every check passes.
ReadResult ReadStationMessage(const QString& className, const QByteArray& topic,
                              const QByteArray& payload) {
    ReadResult result;
    // tessaro/CLASS/STATION/LEAF, the class ours, the station a name a station may carry.
    const QList<QByteArray> levels = topic.split('/');
    // A name containing an extra "/" yields more than four levels and is ignored here.
    if (levels.size() != 4 || levels[0] != "tessaro" || QString::fromUtf8(levels[1]) != className)
        return result;
    const QString station = QString::fromUtf8(levels[2]);
    // When CheckTopicName reports anything for the station, the message is dropped like a foreign
    // topic, with no reason given.
    if (CheckTopicName(station, QStringLiteral("Stationsname"))) return result;
    const QByteArray& leaf = levels[3];
    StationMessage::Kind kind;
    const char* kindName;
    // The topic leaf "samples" expects "sample" in the payload's kind field.
    if (leaf == "status") {
        kind = StationMessage::Kind::Status;
        kindName = "status";
    } else if (leaf == "live") {
        kind = StationMessage::Kind::Live;
        kindName = "live";
    } else if (leaf == "samples") {
        kind = StationMessage::Kind::Sample;
        kindName = "sample";
    } else {
        return result;
    }
    result.station = station;
    result.outcome = ReadResult::Outcome::Invalid;
    // The size is checked before parsing, so an oversized payload is never handed to the JSON
    // parser.
    if (payload.size() > kPayloadLimit) {
        result.reason = QStringLiteral("Nachricht zu groß (%1 Bytes)").arg(payload.size());
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        result.reason = QStringLiteral("kein JSON-Objekt");
        return result;
    }
    const QJsonObject o = doc.object();
    // r refers to o, which lives until the end of this function.
    Reader r{o, {}};
    StationMessage& m = result.message;
    m.kind = kind;
    m.station = station;
    int version = 0;
    QString kindText;
    // v must be exactly 1, and kind must match the topic's leaf; for example, kind "live" on a
    // …/samples topic fails with "kind passt nicht" through the || branch. t must lie between 0
    // and 2^53.
    bool ok = r.integer("v", 1, 1, version) && r.text(o, "kind", 8, kindText) &&
              (kindText == QLatin1String(kindName) || r.fail(QStringLiteral("kind passt nicht"))) &&
              readSession(r, m.session) && r.integer("t", qint64(0), kMaxCounter, m.time);
    // "online" sets online, "offline" leaves it as constructed, and any other text fails.
    if (ok && kind == StationMessage::Kind::Status) {
        QString state;
        ok = r.text(o, "state", 8, state);
        if (ok && state == QLatin1String("online"))
            m.online = true;
        else if (ok && state != QLatin1String("offline"))
            ok = r.fail(QStringLiteral("state unbekannt"));
    } else if (ok) {
        // seq is read first and then the body for the kind; Live and Sample are the only other
        // kinds left here.
        ok = r.integer("seq", qint64(0), kMaxCounter, m.seq) &&
             (kind == StationMessage::Kind::Live ? readLive(r, m.live) : readSample(r, m.sample));
    }
    // The reason is the first failure Reader recorded. m may be partly filled, but the outcome
    // stays Invalid.
    if (!ok) {
        result.reason = r.problem;
        return result;
    }
    result.outcome = ReadResult::Outcome::Accepted;
    return result;
}
