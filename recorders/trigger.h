// The start condition of a triggered Y-t or bit recording: input A or B crossing a level, or a
// digital input changing; its German description, its command-line form and the detector that
// a waiting recorder feeds one reading per tick.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

constexpr double kDefaultPreTrigger = 10; // percent of the run before t = 0
constexpr double kMaxPreTrigger = 90;

struct TriggerSettings {
    enum class Source { None, A, B, Digital };
    enum class Edge { Rising, Falling, Either };
    Source source = Source::None;
    int bit = 0; // Digital: input E(bit + 1)
    Edge edge = Edge::Rising;
    double levelVolts = 2.5; // A and B
    double preTriggerPercent = kDefaultPreTrigger;

    bool enabled() const { return source != Source::None; }
    bool analog() const { return source == Source::A || source == Source::B; }
    bool operator==(const TriggerSettings&) const = default;
};

// "A steigt über 2.50 V", "B fällt unter 1.00 V", "A kreuzt 2.50 V", "E3 steigt (0 → 1)",
// "E3 fällt (1 → 0)", "E3 wechselt"; with `levelText` in place of the volts when given (a
// calibrated level).
QString TriggerDescription(const TriggerSettings& t, const QString& levelText = {});

// The command-line form QUELLE:FLANKE[:PEGEL]: A or B with steigt, fällt (faellt) or beide and a
// level in volts, E1 to E8 with steigt, fällt or beide and no level. A decimal comma or point.
std::optional<TriggerSettings> ParseTriggerText(const QString& text, QString* error = nullptr);
QString TriggerText(const TriggerSettings& t);
// A number with a decimal comma or point, nothing else around it.
std::optional<double> ParseDecimal(QString text);
// "steigt", "fällt", "beide" and back.
QString EdgeWord(TriggerSettings::Edge edge);
std::optional<TriggerSettings::Edge> EdgeFromWord(const QString& word);

// Why the trigger cannot be used in the voltage range of `countsPerVolt` (a level outside the
// input's range, a pre-trigger share outside 0 to 90 %, an input beyond E8), or nothing.
std::optional<QString> TriggerProblem(const TriggerSettings& t, double countsPerVolt);

// Fed the source's reading once per tick (raw counts of A or B, or the input byte); fires on
// the first reading that completes the condition after the one before it. The first reading
// only sets the start: a level already crossed before the wait began does not fire.
class TriggerDetector {
public:
    TriggerDetector() = default;
    TriggerDetector(const TriggerSettings& settings, double countsPerVolt);
    bool feed(std::int32_t reading);

private:
    bool crossed(std::int32_t before, std::int32_t now) const;

    TriggerSettings m_settings;
    double m_levelRaw = 0;
    std::optional<std::int32_t> m_previous;
};
