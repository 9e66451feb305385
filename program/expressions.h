// Values and conditions of program lines: normalised lines, bit patterns, value terms, the
// "Zahl" register and its arithmetic, and the conditions of "Bis" and "Wenn" lines.
// All texts are UTF-8 bytes; positions are byte positions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

// Loop and branch tables have this many levels.
inline constexpr int kNestingLevels = 500;

// Upper case for the ASCII letters a to z only; umlauts and other bytes stay as they are.
std::string UpperAscii(std::string text);

// Upper-cased line whose leading characters below code 33 are reduced to the last of them.
std::string NormaliseLine(const std::string& line);

// Applies a pattern of "I", "O", "T", "X" (last letter = bit 0) to base; result 0..255.
int ApplyBitPattern(int base, const std::string& pattern);
// ApplyBitPattern when the text is a pattern (the empty text is one), otherwise -1.
int TryBitPattern(int base, const std::string& text);

// Four words separated by runs of blanks; missing words are empty, the rest is ignored.
std::array<std::string, 4> SplitConditionWords(const std::string& text);

// A whole decimal number with an optional sign filling the whole text, within 32 bits.
std::optional<std::int32_t> ParseWholeNumber(const std::string& text);
// A decimal number with "." as decimal point (optional sign, fraction and exponent) filling
// the whole text. A number too large for a double gives plus or minus infinity.
std::optional<double> ParseDecimal(const std::string& text);

// The new Zahl register for operator op with operand v on the old value r: byte arithmetic.
int ApplyZahlOperator(int r, char op, std::int32_t v);

// Seconds as "Schreibe Zeit" shows them: "." as decimal point, up to 15 significant digits,
// no trailing zeros.
std::string FormatSeconds(double seconds);

// The interpreter state that values and conditions read (and "Zahl" writes), with the one
// random generator. Inputs are read from the device layer at the moment of evaluation.
class Evaluator {
public:
    int Zahl = 0;
    bool ClockRunning = false;
    std::uint32_t ClockStartMs = 0;
    double ClockSeconds = 0.0;
    int LoopDepth = -1;
    std::array<int, kNestingLevels> PassCount{};

    // Whether the Ctrl key is held now (the "Tastendruck" condition).
    std::function<bool()> ctrlHeld;
    // Called after a reading of -1: the box stopped answering.
    std::function<void()> readingFailed;

    // Value of a term; -1 when the text names nothing. Reseeds the random generator first.
    std::int32_t EvaluateTerm(const std::string& text);
    // A bit pattern applied to base, otherwise the term's value.
    std::int32_t OperandValue(int base, const std::string& text);
    // The "Zahl" command on a normalised line.
    void ApplyZahlCommand(const std::string& normalisedLine);
    // A condition text in upper case.
    bool EvaluateCondition(const std::string& text);

    // Draws without reseeding.
    int RandomByte();
    int RandomPin();

    // Stopwatch seconds: running time since "Uhr Start", or the time measured at "Uhr Stop".
    double ClockNow() const;
    void ClockStart();
    void ClockStop();
    // Pass counter at a loop level; 0 for a level outside the table.
    int PassesAt(int level) const;

    std::int32_t ReadAnalog(int channel);
    std::int32_t ReadInputs();

private:
    bool compareValues(const std::string& text, std::int32_t left);
    bool compareInputBit(const std::string& text, std::int32_t inputs);
    static bool compareNumber(const std::array<std::string, 4>& words, double now);
    void reseed();

    std::mt19937 m_random;
};
