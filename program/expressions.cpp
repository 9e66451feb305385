// Values and conditions of program lines.
#include "expressions.h"

#include "clock.h"
#include "interfacebox.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {
// Turns the texts of program lines into values and truth values for the interpreter. Free
// functions upper-case ASCII, normalise indentation, parse numbers, apply I/O/T/X bit patterns and
// do the byte arithmetic of the Zahl register. Evaluator holds the run state (Zahl, stopwatch,
// loop depth and pass counts, random generator) and reads inputs through interfacebox only when a
// term or condition is evaluated. EvaluateTerm and EvaluateCondition test for each keyword in a
// fixed order, so a later match mostly replaces an earlier result. OperandValue tries a bit
// pattern before a term.
bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips a run of digits from i; returns how many there were.
std::size_t skipDigits(const std::string& text, std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i - start;
}
} // namespace

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string NormaliseLine(const std::string& line) {
    std::string upper = UpperAscii(line);
    std::size_t lead = 0;
    while (lead < upper.size() && static_cast<unsigned char>(upper[lead]) < 33)
        ++lead;
    // " \t\tZAHL + 5" keeps only its last tab, and a line with at most one leading character is
    // left alone. Lines the editor writes start with a blank, so commands can read fixed byte
    // positions such as the operator at index 6.
    if (lead > 1) upper.erase(0, lead - 1);
    return upper;
}

int ApplyBitPattern(int base, const std::string& pattern) {
    int result = base & 0xFF;
    // Only the last eight letters reach a bit of the byte.
    const std::size_t n = pattern.size();
    for (std::size_t k = 0; k < n && k < 8; ++k) {
        const int mask = 1 << k;
        // Letters count from the right: base 15 with "IOT" toggles bit 0, clears bit 1 and sets
        // bit 2, giving 12; X and any other byte leave their bit.
        switch (pattern[n - 1 - k]) {
        case 'I':
            result |= mask;
            break;
        case 'O':
            result &= ~mask;
            break;
        case 'T':
            result ^= mask;
            break;
        default:
            break;
        }
    }
    return result;
}

int TryBitPattern(int base, const std::string& text) {
    for (char c : text) {
        // The empty text passes this loop and yields base & 0xFF, so a pattern result is always
        // 0..255 and -1 cannot be confused with it.
        if (c != 'I' && c != 'O' && c != 'T' && c != 'X') return -1;
    }
    return ApplyBitPattern(base, text);
}

std::array<std::string, 4> SplitConditionWords(const std::string& text) {
    std::array<std::string, 4> words;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    for (std::size_t w = 0; w < words.size(); ++w) {
        while (i < text.size() && text[i] != ' ')
            words[w] += text[i++];
        // "ZAHL < 5" gives "ZAHL", "<", "5" and an empty fourth word; after the fourth word the
        // rest of the text is not read.
        if (w + 1 == words.size()) break;
        while (i < text.size() && text[i] == ' ')
            ++i;
    }
    return words;
}

std::optional<std::int32_t> ParseWholeNumber(const std::string& text) {
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    const std::size_t digitsFrom = i;
    if (skipDigits(text, i) == 0 || i != text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t k = digitsFrom; k < text.size(); ++k) {
        value = value * 10 + (text[k] - '0');
        // The bound is one above the int32 maximum so that "-2147483648" parses; checking after
        // each digit keeps the 64-bit value from overflowing on long inputs.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (text[0] == '-') value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<double> ParseDecimal(const std::string& text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
    const std::size_t numberFrom = i;
    std::size_t digits = skipDigits(text, i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += skipDigits(text, i);
    }
    if (digits == 0) return std::nullopt;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (skipDigits(text, i) == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0.0;
    const char* first = text.data() + numberFrom;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    else if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

int ApplyZahlOperator(int r, char op, std::int32_t v) {
    // 64 bits hold every product and shift of a byte and a 32-bit operand.
    std::int64_t result = r & 0xFF;
    const std::int64_t w = v;
    switch (op) {
    case '=':
        result = w;
        break;
    case '+':
        result += w;
        break;
    case '-':
        result -= w;
        break;
    case '*':
        result *= w;
        break;
    case '/':
        // Division by zero leaves the register as it was.
        if (w != 0) result /= w;
        break;
    case '&':
        result &= w;
        break;
    case '|':
        result |= w;
        break;
    case '~':
        result ^= w;
        break;
    case '!':
        result = ~result;
        break;
    case '>':
        // Shift counts use only the low five bits of v, so 33 shifts by 1.
        result >>= (v & 31);
        break;
    case '<':
        result <<= (v & 31);
        break;
    default:
        break;
    }
    // Results wrap to a byte: 200 + 100 gives 44, and 3 - 5 gives 254.
    return static_cast<int>(result & 0xFF);
}

std::string FormatSeconds(double seconds) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::general, 15);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

void Evaluator::reseed() {
    // The seed is the tick in whole seconds, and EvaluateTerm reseeds on each call, so two
    // ZUFALLSWERT terms evaluated within the same second draw the same byte.
    m_random.seed(interfacebox::MillisecondTick() / 1000);
}

int Evaluator::RandomByte() {
    return std::uniform_int_distribution<int>(0, 255)(m_random);
}
int Evaluator::RandomPin() {
    return std::uniform_int_distribution<int>(0, 7)(m_random);
}

std::int32_t Evaluator::ReadAnalog(int channel) {
    const std::int32_t value = interfacebox::ReadAnalogInput(channel);
    if (value < 0 && readingFailed) readingFailed();
    return value;
}

std::int32_t Evaluator::ReadInputs() {
    const std::int32_t value = interfacebox::ReadDigitalInputs();
    if (value < 0 && readingFailed) readingFailed();
    return value;
}

std::int32_t Evaluator::EvaluateTerm(const std::string& text) {
    reseed();
    std::int32_t result = -1;
    if (contains(text, "ZAHL")) result = Zahl;
    if (contains(text, "A-EINGANG")) result = ReadAnalog(1);
    if (contains(text, "B-EINGANG")) result = ReadAnalog(2);
    if (contains(text, "ZUFALLSWERT")) result = RandomByte();
    if (contains(text, "EINGäNGE")) result = ReadInputs();
    if (contains(text, "AUSGäNGE")) result = interfacebox::LastDigitalOutputs();
    for (int n = 0; n < 8; ++n) {
        // Each matching "EINGANG n" reads the inputs again; with inputs 8, "EINGANG 3" gives 1.
        if (text.find("EINGANG " + std::to_string(n)) != std::string::npos)
            result = (ReadInputs() >> n) & 1;
    }
    if (!text.empty() && text[0] == '0') result = 0;
    if (const auto number = ParseWholeNumber(text)) result = *number;
    return result;
}

std::int32_t Evaluator::OperandValue(int base, const std::string& text) {
    const std::int32_t v = TryBitPattern(base, text);
    return v >= 0 ? v : EvaluateTerm(text);
}

void Evaluator::ApplyZahlCommand(const std::string& normalisedLine) {
    // One leading character and "ZAHL " come before the operator, as in " ZAHL + 5".
    if (normalisedLine.size() < 7) return;
    const char op = normalisedLine[6];
    // The operand starts two bytes after the first occurrence of the operator byte: " ZAHL + 5"
    // gives operator '+' and operand "5"; at most 11 bytes are taken.
    const std::size_t operandFrom = normalisedLine.find(op) + 2;
    const std::string operand =
        operandFrom < normalisedLine.size() ? normalisedLine.substr(operandFrom, 11) : "";
    const std::int32_t v = OperandValue(Zahl, operand);
    Zahl = ApplyZahlOperator(Zahl, op, v);
}

double Evaluator::ClockNow() const {
    if (!ClockRunning) return ClockSeconds;
    // The difference is taken modulo 2^32, so a tick counter that wrapped after Uhr Start still
    // gives the elapsed milliseconds.
    return static_cast<std::uint32_t>(interfacebox::MillisecondTick() - ClockStartMs) / 1000.0;
}

void Evaluator::ClockStart() {
    ClockStartMs = interfacebox::MillisecondTick();
    ClockRunning = true;
}

void Evaluator::ClockStop() {
    ClockRunning = false;
    ClockSeconds =
        static_cast<std::uint32_t>(interfacebox::MillisecondTick() - ClockStartMs) / 1000.0;
}

int Evaluator::PassesAt(int level) const {
    return level >= 0 && level < kNestingLevels ? PassCount[static_cast<std::size_t>(level)] : 0;
}

bool Evaluator::compareValues(const std::string& text, std::int32_t left) {
    const auto words = SplitConditionWords(text);
    // Word 0 names the left value, word 1's first byte is the operator and word 2 the right
    // operand, which may be a pattern applied to left: with left 6, "ZAHL = XXXXXXXI" compares 6
    // with 7 and is false.
    const std::int32_t right = OperandValue(left, words[2]);
    switch (words[1].empty() ? '\0' : words[1][0]) {
    case '=':
        return left == right;
    case '<':
        return left < right;
    case '>':
        return left > right;
    case '&':
        return (left & right) > 0;
    case '|':
    case '!':
        // '!' tests the same as '|'; '&', '|' and '~' are true when the combined value is above
        // zero.
        return (left | right) > 0;
    case '~':
        return (left ^ right) > 0;
    default:
        return false;
    }
}

bool Evaluator::compareInputBit(const std::string& text, std::int32_t inputs) {
    const auto words = SplitConditionWords(text);
    // "EINGANG 3 = I" puts the bit number in word 1 and the expected state in word 3; an
    // unreadable number tests bit 0.
    const int n = ParseWholeNumber(words[1]).value_or(0);
    // An input number beyond the byte names a bit that is never set.
    const bool set = n >= 0 && n < 31 && (inputs & (std::int32_t{1} << n)) != 0;
    switch (words[3].empty() ? '\0' : words[3][0]) {
    case 'O':
    case '0':
        return !set;
    case 'I':
    case '1':
        return set;
    default:
        return false;
    }
}

bool Evaluator::compareNumber(const std::array<std::string, 4>& words, double now) {
    const auto limit = ParseDecimal(words[2]);
    if (!limit) return false;
    switch (words[1].empty() ? '\0' : words[1][0]) {
    case '<':
        return now < *limit;
    case '=':
        return now == *limit;
    case '>':
        return now > *limit;
    case '!':
        return now != *limit;
    default:
        return false;
    }
}

bool Evaluator::EvaluateCondition(const std::string& text) {
    bool result = false;
    if (contains(text, "TASTENDRUCK")) result = ctrlHeld && ctrlHeld();
    if (contains(text, "ZAHL")) result = compareValues(text, Zahl);
    // The analog conditions return at once, so no later keyword can change their result.
    if (contains(text, "A-EINGANG")) return compareValues(text, ReadAnalog(1));
    if (contains(text, "B-EINGANG")) return compareValues(text, ReadAnalog(2));
    if (contains(text, "EINGäNGE")) result = compareValues(text, ReadInputs());
    // "EINGäNGE" does not contain "EINGANG", so whole-byte and single-bit input conditions stay
    // apart.
    if (contains(text, "EINGANG")) result = compareInputBit(text, ReadInputs());
    if (contains(text, "ZEIT")) result = compareNumber(SplitConditionWords(text), ClockNow());
    if (contains(text, "DURCHLäUFE"))
        result = compareNumber(SplitConditionWords(text), PassesAt(LoopDepth));
    return result;
}
