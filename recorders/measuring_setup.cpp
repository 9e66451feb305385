// Reading and writing set-up files.
#include "measuring_setup.h"
#include "counts_per_volt.h"
#include "save_file.h"
#include "system_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <functional>

namespace {
// These German keys are the file format itself: renaming one makes existing set-up files fail with
// an unknown entry.
const QString kFormatKey = QStringLiteral("Tessaro-Messaufbau");
const QString kInstructionKey = QStringLiteral("Anleitung");
const QString kCalibrationKey = QStringLiteral("Kalibrierung");
const QString kYtKey = QStringLiteral("TY-Schreiber");
const QString kXyKey = QStringLiteral("XY-Schreiber");
const QString kBitKey = QStringLiteral("Bit-Schreiber");
const QString kProgramKey = QStringLiteral("Programm");
const QString kDurationKey = QStringLiteral("Dauer");
const QString kChannelKey = QStringLiteral("Kanal");
const QString kContinuousKey = QStringLiteral("Dauerbetrieb");
const QString kTriggerKey = QStringLiteral("Auslöser");
const QString kRateKey = QStringLiteral("Messfolge");
const QString kNameKey = QStringLiteral("Name");
const QString kUnitKey = QStringLiteral("Einheit");
const QString kFactorKey = QStringLiteral("Faktor");
const QString kOffsetKey = QStringLiteral("Versatz");
const QString kSourceKey = QStringLiteral("Quelle");
const QString kEdgeKey = QStringLiteral("Flanke");
const QString kLevelKey = QStringLiteral("Pegel");
const QString kPreTriggerKey = QStringLiteral("Vortrigger");
// The longest program reference, in characters, that a file may hold.
constexpr int kProgramPathLimit = 4096;

QString quoted(const QString& text) {
    // Wraps a text in the German low and high quotation marks used in every message.
    return QStringLiteral("\u201e") + text + QStringLiteral("\u201c");
}

// Reads one JSON object: every key it knows is taken through `field`, any other is refused.
// The first problem wins; `where` names the object in messages.
class Reader {
public:
    // The error pointer may be null; failures are then kept only in the flag.
    explicit Reader(QString* error) : m_error(error) {}
    bool failed() const { return m_failed; }
    // Returns false so a check can end with return r.fail(...). Only the first problem reaches the
    // error text, and later calls only keep the flag set. An empty where writes the problem alone.
    bool fail(const QString& where, const QString& problem) {
        if (!m_failed && m_error)
            *m_error = where.isEmpty() ? problem : where + QStringLiteral(": ") + problem;
        m_failed = true;
        return false;
    }

    // Checks that `object` holds only the `known` keys.
    bool onlyKnown(const QJsonObject& object, const QStringList& known, const QString& where) {
        // Stops at the first key not in the list and names it.
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!known.contains(it.key()))
                return fail(where, QStringLiteral("unbekannter Eintrag ") + quoted(it.key()));
        return true;
    }

    bool number(const QJsonValue& v, double& target, const QString& where) {
        // isDouble also holds for whole JSON numbers. Infinite or NaN values are refused as well.
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return fail(where, QStringLiteral("hier gehört eine Zahl hin"));
        target = v.toDouble();
        return true;
    }

    bool boolean(const QJsonValue& v, bool& target, const QString& where) {
        if (!v.isBool()) return fail(where, QStringLiteral("hier gehört true oder false hin"));
        target = v.toBool();
        return true;
    }

    bool text(const QJsonValue& v, QString& target, int limit, const QString& where) {
        if (!v.isString()) return fail(where, QStringLiteral("hier gehört ein Text hin"));
        // The limit counts QString units, which are UTF-16 code units.
        if (v.toString().size() > limit)
            return fail(where, QStringLiteral("der Text ist länger als %1 Zeichen").arg(limit));
        target = v.toString();
        return true;
    }

    // An entry of a fixed list: its text (blanks around it do not count) or its number.
    bool listEntry(const QJsonValue& v, const QStringList& items, int& target,
                   const QString& where) {
        // A number must be a whole index inside the list: 2 picks the third item, while 2.5 or -1
        // fail. A text matches an item when both are equal after trimming blanks, so a written
        // text with blanks around it still matches.
        if (v.isDouble()) {
            const double d = v.toDouble();
            if (d == std::floor(d) && d >= 0 && d < static_cast<double>(items.size())) {
                target = static_cast<int>(d);
                return true;
            }
        } else if (v.isString()) {
            for (qsizetype i = 0; i < items.size(); ++i)
                if (items[i].trimmed() == v.toString().trimmed()) {
                    target = static_cast<int>(i);
                    return true;
                }
        }
        // On any mismatch, the message lists every allowed text, trimmed.
        QStringList names;
        for (const QString& item : items)
            names << quoted(item.trimmed());
        return fail(where, QStringLiteral("erlaubt sind ") + names.join(QStringLiteral(", ")));
    }

private:
    QString* m_error;
    bool m_failed = false;
};

QString in(const QString& outer, const QString& key) {
    // Builds the location of a nested entry for messages, such as „TY-Schreiber“ → „Auslöser“; at
    // the top level it is the key alone.
    return outer.isEmpty() ? quoted(key) : outer + QStringLiteral(" \u2192 ") + quoted(key);
}

bool readCalibration(Reader& r, const QJsonValue& v, Calibration& c, const QString& where) {
    // null keeps the calibration as the caller set it up and counts as success.
    if (v.isNull()) return true;
    if (!v.isObject()) return r.fail(where, QStringLiteral("hier gehört ein Objekt oder null hin"));
    const QJsonObject o = v.toObject();
    if (!r.onlyKnown(o, {kNameKey, kUnitKey, kFactorKey, kOffsetKey}, where)) return false;
    // The calibration is reset before reading, so an entry missing from the file takes its default
    // and not an earlier value. An object always means an enabled calibration.
    c = Calibration{};
    c.enabled = true;
    if (o.contains(kNameKey) &&
        !r.text(o[kNameKey], c.name, kCalibrationTextLimit, in(where, kNameKey)))
        return false;
    if (o.contains(kUnitKey) &&
        !r.text(o[kUnitKey], c.unit, kCalibrationTextLimit, in(where, kUnitKey)))
        return false;
    // Name, unit and offset may be left out, but the factor may not.
    if (!o.contains(kFactorKey))
        return r.fail(where, quoted(kFactorKey) + QStringLiteral(" fehlt"));
    if (!r.number(o[kFactorKey], c.factor, in(where, kFactorKey))) return false;
    if (o.contains(kOffsetKey) && !r.number(o[kOffsetKey], c.offset, in(where, kOffsetKey)))
        return false;
    // CalibrationProblem has the last word on values that parsed but are not usable.
    if (const auto problem = CalibrationProblem(c)) return r.fail(where, *problem);
    return true;
}

bool readTrigger(Reader& r, const QJsonValue& v, TriggerSettings& t, const QString& where) {
    // Resetting first means null yields the default trigger settings.
    t = TriggerSettings{};
    if (v.isNull()) return true;
    if (!v.isObject()) return r.fail(where, QStringLiteral("hier gehört ein Objekt oder null hin"));
    const QJsonObject o = v.toObject();
    if (!r.onlyKnown(o, {kSourceKey, kEdgeKey, kLevelKey, kPreTriggerKey}, where)) return false;
    QString source;
    if (!o.contains(kSourceKey))
        return r.fail(where, quoted(kSourceKey) + QStringLiteral(" fehlt"));
    // Source and edge are capped at 8 and 10 characters before parsing.
    if (!r.text(o[kSourceKey], source, 8, in(where, kSourceKey))) return false;
    // Without an edge in the file, the default settings' edge word is used.
    QString edge = EdgeWord(t.edge);
    if (o.contains(kEdgeKey) && !r.text(o[kEdgeKey], edge, 10, in(where, kEdgeKey))) return false;
    // The parts are joined into the same source:edge:level text a user types, so ParseTriggerText
    // applies one set of rules to both. The level is written with 17 significant digits, enough
    // for the double to parse back unchanged; a level of 2.5 adds ":2.5".
    QString written = source + QLatin1Char(':') + edge;
    if (o.contains(kLevelKey)) {
        double level = 0;
        if (!r.number(o[kLevelKey], level, in(where, kLevelKey))) return false;
        written += QLatin1Char(':') + QString::number(level, 'g', 17);
    }
    QString problem;
    const std::optional<TriggerSettings> parsed = ParseTriggerText(written, &problem);
    if (!parsed)
        return r.fail(where, QStringLiteral("Quelle A, B oder E1 bis E8, Flanke steigt, fällt "
                                            "oder beide, ein Pegel in Volt nur bei A und B"));
    // The pre-trigger share is read after this assignment, which would otherwise overwrite it.
    t = *parsed;
    if (o.contains(kPreTriggerKey) &&
        !r.number(o[kPreTriggerKey], t.preTriggerPercent, in(where, kPreTriggerKey)))
        return false;
    // The widest input range: the level is checked against the chosen one when a run starts.
    if (const auto bad = TriggerProblem(t, interfacebox::kCountsPerVolt5V))
        return r.fail(where, *bad);
    return true;
}

QJsonValue triggerJson(const TriggerSettings& t) {
    // A disabled trigger is written as null, which readTrigger turns back into the default
    // settings.
    if (!t.enabled()) return QJsonValue::Null;
    QJsonObject o;
    const QString written = TriggerText(t);
    // The source is the part of TriggerText before its first colon. The level is written only for
    // an analog source.
    o[kSourceKey] = written.section(QLatin1Char(':'), 0, 0);
    o[kEdgeKey] = EdgeWord(t.edge);
    if (t.analog()) o[kLevelKey] = t.levelVolts;
    o[kPreTriggerKey] = t.preTriggerPercent;
    return o;
}

QJsonValue calibrationJson(const Calibration& c) {
    // A disabled calibration is written as null; reading null leaves the caller's default.
    if (!c.enabled) return QJsonValue::Null;
    QJsonObject o;
    o[kNameKey] = c.name;
    o[kUnitKey] = c.unit;
    o[kFactorKey] = c.factor;
    o[kOffsetKey] = c.offset;
    return o;
}

// Runs `read` on the object under `key` when the document has one.
bool section(Reader& r, const QJsonObject& root, const QString& key, const QStringList& known,
             const std::function<bool(const QJsonObject&, const QString&)>& read) {
    // A missing section keeps the caller's defaults. A present one must be an object with only
    // known keys before read runs.
    if (!root.contains(key)) return true;
    const QString where = quoted(key);
    if (!root[key].isObject()) return r.fail(where, QStringLiteral("hier gehört ein Objekt hin"));
    const QJsonObject o = root[key].toObject();
    return r.onlyKnown(o, known, where) && read(o, where);
}

int lineOf(const QByteArray& bytes, int offset) {
    // Counts the newlines before the parser's offset: an error in the third line has two before it
    // and gives 3.
    return static_cast<int>(bytes.left(offset).count('\n')) + 1;
}

// The document as an object with a format number this version reads; false with the
// reason in the reader otherwise.
bool readRoot(Reader& r, const QByteArray& bytes, QJsonObject& root) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        r.fail({}, QStringLiteral("kein gültiges JSON in Zeile %1 (%2)")
                       .arg(lineOf(bytes, parse.offset))
                       .arg(parse.errorString()));
        return false;
    }
    // A document that is an array gives an empty object here; the isObject check below refuses it.
    root = doc.object();
    if (!doc.isObject() || !root.contains(kFormatKey)) {
        r.fail({}, QStringLiteral("keine Messaufbau-Datei (der Eintrag ") + quoted(kFormatKey) +
                       QStringLiteral(" fehlt)"));
        return false;
    }
    const QJsonValue format = root[kFormatKey];
    // The format must be a whole number of at least 1, so 0 and 1.5 are refused. A number larger
    // than this version reads gets its own message.
    if (!format.isDouble() || format.toDouble() != std::floor(format.toDouble()) ||
        format.toDouble() < 1) {
        r.fail(quoted(kFormatKey), QStringLiteral("hier gehört die Formatnummer 1 hin"));
        return false;
    }
    if (format.toDouble() > kSetupFormat) {
        r.fail({}, QStringLiteral("dieser Messaufbau stammt aus einer neueren Tessaro-Version "
                                  "(Format %1; diese Version liest Format %2)")
                       .arg(format.toDouble())
                       .arg(kSetupFormat));
        return false;
    }
    return true;
}

void readInstruction(Reader& r, const QJsonObject& root, QString& instruction) {
    if (!root.contains(kInstructionKey)) return;
    // A list of lines reads best in the file; one text is taken as well.
    const QJsonValue v = root[kInstructionKey];
    const QString where = quoted(kInstructionKey);
    QStringList lines;
    // Each array element must be a text within the limit. The first bad one stops the loop, with
    // its failure recorded.
    if (v.isArray()) {
        for (const auto& line : v.toArray()) {
            QString text;
            if (!r.text(line, text, kInstructionLimit, where)) break;
            lines << text;
        }
    } else {
        QString text;
        if (r.text(v, text, kInstructionLimit, where)) lines << text;
    }
    instruction = lines.join(QLatin1Char('\n'));
    // The joined text is checked again, since lines that are each within the limit can exceed it
    // together. fail leaves any earlier message in place.
    if (instruction.size() > kInstructionLimit)
        r.fail(where,
               QStringLiteral("die Anleitung ist länger als %1 Zeichen").arg(kInstructionLimit));
}

void readCalibrations(Reader& r, const QJsonObject& root, InputCalibrations& calibrations) {
    section(r, root, kCalibrationKey, {QStringLiteral("A"), QStringLiteral("B")},
            [&](const QJsonObject& o, const QString& where) {
                for (int input : {1, 2}) {
                    const QString key = InputLetter(input);
                    // Input 1 is A and input 2 is B, stored at index 0 and 1. An absent letter
                    // keeps that input's calibration.
                    auto& c = calibrations.inputs[static_cast<std::size_t>(input - 1)];
                    if (o.contains(key) && !readCalibration(r, o[key], c, in(where, key)))
                        return false;
                }
                return true;
            });
}

void readYt(Reader& r, const QJsonObject& root, MeasuringSetup::Yt& yt) {
    section(r, root, kYtKey, {kDurationKey, kChannelKey, kContinuousKey, kTriggerKey},
            [&](const QJsonObject& o, const QString& where) {
                // Every key is optional. The chain of && stops at the first failure, and an absent
                // key leaves the field as the caller set it.
                return (!o.contains(kDurationKey) ||
                        r.listEntry(o[kDurationKey], DurationTexts(), yt.duration,
                                    in(where, kDurationKey))) &&
                       (!o.contains(kChannelKey) ||
                        r.listEntry(o[kChannelKey], YtChannelTexts(), yt.channel,
                                    in(where, kChannelKey))) &&
                       (!o.contains(kContinuousKey) ||
                        r.boolean(o[kContinuousKey], yt.continuous, in(where, kContinuousKey))) &&
                       (!o.contains(kTriggerKey) ||
                        readTrigger(r, o[kTriggerKey], yt.trigger, in(where, kTriggerKey)));
            });
}

// Follows the same pattern as readYt, for the two axes and the rate.
void readXy(Reader& r, const QJsonObject& root, MeasuringSetup::Xy& xy) {
    section(
        r, root, kXyKey, {QStringLiteral("X"), QStringLiteral("Y"), kRateKey},
        [&](const QJsonObject& o, const QString& where) {
            const QString x = QStringLiteral("X");
            const QString y = QStringLiteral("Y");
            return (!o.contains(x) || r.listEntry(o[x], XyQuantityTexts(), xy.x, in(where, x))) &&
                   (!o.contains(y) || r.listEntry(o[y], XyQuantityTexts(), xy.y, in(where, y))) &&
                   (!o.contains(kRateKey) ||
                    r.listEntry(o[kRateKey], XyRateTexts(), xy.rate, in(where, kRateKey)));
        });
}

void readBit(Reader& r, const QJsonObject& root, MeasuringSetup::Bit& bit) {
    section(r, root, kBitKey, {kDurationKey, kContinuousKey, kTriggerKey},
            [&](const QJsonObject& o, const QString& where) {
                return (!o.contains(kDurationKey) ||
                        r.listEntry(o[kDurationKey], DurationTexts(), bit.duration,
                                    in(where, kDurationKey))) &&
                       (!o.contains(kContinuousKey) ||
                        r.boolean(o[kContinuousKey], bit.continuous, in(where, kContinuousKey))) &&
                       (!o.contains(kTriggerKey) ||
                        readTrigger(r, o[kTriggerKey], bit.trigger, in(where, kTriggerKey)));
            });
}
} // namespace

std::optional<MeasuringSetup> ParseSetup(const QByteArray& bytes, QString* error) {
    // Each part runs only while no earlier one has failed, so the error names the first problem.
    // On failure, the partly filled setup is thrown away.
    Reader r(error);
    QJsonObject root;
    if (!readRoot(r, bytes, root)) return std::nullopt;
    MeasuringSetup s;
    // Unknown top-level keys are refused without a location prefix; the result shows through
    // failed() below.
    r.onlyKnown(
        root, {kFormatKey, kInstructionKey, kCalibrationKey, kYtKey, kXyKey, kBitKey, kProgramKey},
        {});
    if (!r.failed()) readInstruction(r, root, s.instruction);
    if (!r.failed()) readCalibrations(r, root, s.calibrations);
    if (!r.failed()) readYt(r, root, s.yt);
    if (!r.failed()) readXy(r, root, s.xy);
    if (!r.failed()) readBit(r, root, s.bit);
    // An absent or null program entry is not read at all.
    if (!r.failed() && root.contains(kProgramKey) && !root[kProgramKey].isNull())
        r.text(root[kProgramKey], s.programFile, kProgramPathLimit, quoted(kProgramKey));
    if (r.failed()) return std::nullopt;
    return s;
}

// Writes every section, defaults included, so a saved file shows all settings. List entries are
// written as their texts, which listEntry reads back.
QByteArray FormatSetup(const MeasuringSetup& s) {
    QJsonObject root;
    root[kFormatKey] = kSetupFormat;
    // The instruction becomes one string per line, and an empty one an empty array, which
    // readInstruction joins back into an empty text.
    root[kInstructionKey] =
        s.instruction.isEmpty()
            ? QJsonArray()
            : QJsonArray::fromStringList(s.instruction.split(QLatin1Char('\n')));
    QJsonObject calibration;
    for (int input : {1, 2})
        calibration[InputLetter(input)] = calibrationJson(s.calibrations.of(input));
    root[kCalibrationKey] = calibration;
    // The duration is trimmed on writing; listEntry compares trimmed texts, so it still finds the
    // entry.
    const QString duration = DurationTexts().value(s.yt.duration).trimmed();
    root[kYtKey] = QJsonObject{{kDurationKey, duration},
                               {kChannelKey, YtChannelTexts().value(s.yt.channel)},
                               {kContinuousKey, s.yt.continuous},
                               {kTriggerKey, triggerJson(s.yt.trigger)}};
    root[kXyKey] = QJsonObject{{QStringLiteral("X"), XyQuantityTexts().value(s.xy.x)},
                               {QStringLiteral("Y"), XyQuantityTexts().value(s.xy.y)},
                               {kRateKey, XyRateTexts().value(s.xy.rate)}};
    root[kBitKey] = QJsonObject{{kDurationKey, DurationTexts().value(s.bit.duration).trimmed()},
                                {kContinuousKey, s.bit.continuous},
                                {kTriggerKey, triggerJson(s.bit.trigger)}};
    // An empty program reference is stored as null, which ParseSetup skips.
    root[kProgramKey] = s.programFile.isEmpty() ? QJsonValue(QJsonValue::Null) : s.programFile;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

SetupReadResult ReadSetupFile(const QString& path) {
    // Every failure is a full German sentence that names the file and ends in a full stop.
    const auto failure = [&path](const QString& reason) {
        return SetupReadResult{std::nullopt, QStringLiteral("Der Messaufbau ") + quoted(path) +
                                                 QStringLiteral(" kann nicht verwendet werden: ") +
                                                 reason + QLatin1Char('.')};
    };
    const QFileInfo info(path);
    if (!info.exists()) return failure(QStringLiteral("die Datei gibt es nicht"));
    // A FIFO, a device or a directory would block or mislead the reader.
    if (!info.isFile()) return failure(QStringLiteral("das ist keine gewöhnliche Datei"));
    // The limit is shown in KiB, by integer division.
    if (info.size() > kSetupFileLimit)
        return failure(
            QStringLiteral("die Datei ist größer als %1 KiB").arg(kSetupFileLimit / 1024));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return failure(GermanErrorReason(file));
    // One byte more than allowed tells a file that grew since the check.
    const QByteArray bytes = file.read(kSetupFileLimit + 1);
    if (file.error() != QFileDevice::NoError) return failure(GermanErrorReason(file));
    // A file that grew past the limit after the size check is refused here.
    if (bytes.size() > kSetupFileLimit)
        return failure(
            QStringLiteral("die Datei ist größer als %1 KiB").arg(kSetupFileLimit / 1024));
    QString error;
    std::optional<MeasuringSetup> setup = ParseSetup(bytes, &error);
    if (!setup) return failure(error);
    // Success carries the setup and an empty message.
    return {std::move(setup), {}};
}

std::optional<QString> SaveSetupFile(const QString& path, const MeasuringSetup& setup) {
    // The result is inverted: no value means the file was saved, and a value is the message to
    // show.
    const auto reason = SaveFileAtomically(path, FormatSetup(setup));
    if (!reason) return std::nullopt;
    return QStringLiteral("Der Messaufbau ") + quoted(path) +
           QStringLiteral(" kann nicht gespeichert werden: ") + *reason;
}

QString SetupProgramPath(const QString& setupPath, const QString& programFile) {
    if (programFile.isEmpty()) return {};
    // A relative reference is resolved against the set-up file's folder and cleaned. With the
    // setup in /lab, "progs/a" gives "/lab/progs/a" and "../a" gives "/a"; an absolute reference
    // stays as it is.
    return QDir::cleanPath(QFileInfo(setupPath).absoluteDir().absoluteFilePath(programFile));
}

QString SetupProgramReference(const QString& setupPath, const QString& programPath) {
    if (programPath.isEmpty()) return {};
    // Does the reverse of SetupProgramPath: it gives the program's path relative to the set-up
    // file's folder, so the two can move together. /lab/progs/a seen from /lab gives "progs/a".
    return QFileInfo(setupPath).absoluteDir().relativeFilePath(
        QFileInfo(programPath).absoluteFilePath());
}

bool LooksLikeSetupFile(const QString& path) {
    // A matching suffix, in any letter case, is enough without opening the file.
    if (QFileInfo(path).suffix().compare(QLatin1String(kSetupSuffix), Qt::CaseInsensitive) == 0)
        return true;
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Otherwise, the first 256 bytes, with blanks trimmed, must start with a brace, as a JSON
    // object does. Only regular files that open are looked at.
    const QByteArray start = file.read(256).trimmed();
    return start.startsWith('{');
}
