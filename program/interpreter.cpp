// One program step and the commands it dispatches to.
#include "interpreter.h"

#include "interfacebox.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {
// Runs the program one line per ExecuteStep call and tells the caller whether another step should
// follow. A step first lets a pending wait run out, resets the registers on the first line and
// marks the line through the host. It then runs every command whose keyword the line contains.
// Jumping handlers set ProgramCounter to one before their target, because ExecuteStep adds one
// after them. Loops keep their first body line in m_loopStart and their pass counts in the
// evaluator. Branches stack their taken flag and tab count, with m_branchDepth as the stack
// height.
bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// Replaces every occurrence, left to right, without looking into the replacements. Builds a
// new text in one pass: replacing in place moves the rest of a long line for every word.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    auto pos = from.empty() ? std::string::npos : text.find(from);
    if (pos == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    for (; pos != std::string::npos; pos = text.find(from, done)) {
        out.append(text, done, pos - done);
        out += to;
        // The search resumes after the replaced text: "AAA" with "AA" replaced by "A" gives "AA",
        // since the inserted text is never searched.
        done = pos + from.size();
    }
    out.append(text, done, std::string::npos);
    text = std::move(out);
}

// Splits at every blank; empty words between neighbouring blanks are kept.
std::vector<std::string> splitAtBlanks(const std::string& text) {
    // Starting with one empty word means an empty text yields one word and a leading blank yields
    // an empty first word: " WARTE 2 S" gives "", "WARTE", "2", "S".
    std::vector<std::string> words(1);
    for (char c : text) {
        if (c == ' ')
            words.emplace_back();
        else
            words.back() += c;
    }
    return words;
}

constexpr std::int32_t kLongestWait = std::numeric_limits<std::int32_t>::max();
} // namespace

Interpreter::Interpreter(ProgramText& text, ProgramHost& host) : m_text(text), m_host(host) {
    evaluator.ctrlHeld = [this] { return m_host.ctrlHeld(); };
    evaluator.readingFailed = [this] { m_host.readingFailed(); };
}

void Interpreter::BeginRun() {
    m_abortReason.clear();
    m_errorReported = false;
}

bool Interpreter::ExecuteStep() {
    if (WaitMs != 0) {
        // While a wait runs, the step does nothing else and asks to be called again; even the call
        // that finds the stopwatch at or past WaitMs only clears the wait.
        if (interfacebox::StopwatchElapsed() >= WaitMs) WaitMs = 0;
        return true;
    }
    int& pc = m_text.ProgramCounter;
    if (pc < 0 || pc >= m_text.count()) return false;
    // Reaching the program's first line resets the register, the stopwatch, the loop depth and the
    // branch stack; pass counters are not cleared here.
    if (pc == 0) {
        evaluator.Zahl = 0;
        evaluator.ClockSeconds = 0.0;
        evaluator.ClockRunning = false;
        evaluator.LoopDepth = -1;
        m_branchDepth = 0;
    }
    const std::string stored = m_text.lines[static_cast<std::size_t>(pc)];
    const std::string upper = UpperAscii(stored);
    if (MarkCurrentLine) {
        m_host.setLineSelected(pc, true);
        if (m_text.MarkedLine != pc) m_host.setLineSelected(m_text.MarkedLine, false);
    }
    m_text.MarkedLine = pc;

    const std::string n = NormaliseLine(stored);
    // Every keyword the line contains runs, as a substring and in this order: saved programs
    // depend on both (docs/program_language.md says which keyword would be taken for which).
    if (contains(upper, "AUSGANG")) runAusgang(n);
    if (contains(upper, "AUSGäNGE")) runAusgaenge(n);
    if (contains(upper, "ZAHL")) evaluator.ApplyZahlCommand(n);
    if (contains(upper, "WARTE")) runWarte(n);
    if (contains(upper, "UHR START")) evaluator.ClockStart();
    if (contains(upper, "UHR STOP")) evaluator.ClockStop();
    if (contains(upper, "NEUES BLATT")) {
        m_host.displayClear();
        m_host.clearOutput();
    }
    if (contains(upper, "SIGNALTON")) runSignalTon();
    if (contains(upper, "SCHREIBE ")) runSchreibe(n, stored);
    if (contains(upper, "WIEDERHOLE")) runWiederhole();
    if (contains(upper, "BIS")) runBis(n);
    if (contains(upper, "DANN")) runWenn(n, stored);
    if (contains(upper, "SONST")) runSonst(stored);
    if (contains(upper, "ENDEWENN")) runEndeWenn();

    const bool ended = contains(upper, "ENDE.");
    ++pc;
    // An abort stops the run even though the counter has already moved on.
    if (!m_abortReason.empty()) return false;
    return !ended && pc < m_text.count();
}

void Interpreter::runAusgang(const std::string& n) {
    const auto equals = n.find('=');
    if (n.size() < 10 || equals == std::string::npos || equals + 2 >= n.size()) return;
    // In " AUSGANG 3 = I" the pin digit is at index 9 and the value starts two bytes after '=';
    // any other pin byte picks a random pin 0..7.
    const char pinChar = n[9];
    const std::string value = n.substr(equals + 2, 10);
    const int pin = (pinChar >= '0' && pinChar <= '7') ? pinChar - '0' : evaluator.RandomPin();
    const int outputs = interfacebox::LastDigitalOutputs();
    const int mask = 1 << pin;
    auto write = [](int v) { interfacebox::WriteDigitalOutputs(static_cast<std::uint8_t>(v)); };
    switch (value[0]) {
    case 'O':
    case '0':
        write(outputs & ~mask);
        break;
    case 'I':
    case '1':
        write(outputs | mask);
        break;
    case 'T':
        write(outputs ^ mask);
        break;
    // 'A' and 'P' write Zahl to the analog output whatever the pin; 'Z' sets the pin when Zahl is
    // odd, so Zahl 5 sets it.
    case 'A':
    case 'P':
        interfacebox::WriteAnalogOutput(static_cast<std::uint8_t>(evaluator.Zahl));
        break;
    case 'Z':
        write(evaluator.Zahl % 2 != 0 ? outputs | mask : outputs & ~mask);
        break;
    default:
        break;
    }
}

void Interpreter::runAusgaenge(const std::string& n) {
    // The operand follows "AUSGäNGE = ", whose umlaut takes two bytes.
    const std::string operand = n.size() > 13 ? NormaliseLine(n.substr(13, 11)) : "";
    // The current outputs are the pattern's base, so "XXXXXXXI" sets output 0 and keeps the rest;
    // a term naming nothing gives -1 and writes nothing.
    const std::int32_t v = evaluator.OperandValue(interfacebox::LastDigitalOutputs(), operand);
    if (v >= 0) interfacebox::WriteDigitalOutputs(static_cast<std::uint8_t>(v & 0xFF));
}

void Interpreter::runWarte(const std::string& n) {
    const auto words = splitAtBlanks(n);
    if (words.size() <= 2) return;
    // The number is the second-to-last word: " WARTE 1,5 SEKUNDEN" gives "1,5", read as 1.5, a
    // wait of 1500 ms.
    std::string number = words[words.size() - 2];
    replaceAll(number, ",", ".");
    const auto seconds = ParseDecimal(number);
    if (!seconds) return;
    // The wait field holds 32 bits: longer waits are clamped, negative ones do not wait.
    const double ms = *seconds * 1000.0;
    if (!(ms > 0.0))
        WaitMs = 0;
    else if (ms >= static_cast<double>(kLongestWait))
        WaitMs = kLongestWait;
    else
        WaitMs = static_cast<std::int32_t>(std::llround(ms));
    interfacebox::StopwatchReset();
}

void Interpreter::runSignalTon() {
    const ToneOutcome outcome = PlaySignalTone(toneCommand);
    if (outcome.result == ToneResult::ToolMissing)
        m_host.beep();
    else if (outcome.result == ToneResult::ShellFailed)
        reportError(outcome.error.toStdString());
}

void Interpreter::runSchreibe(std::string n, const std::string& stored) {
    int row = 1;
    if (contains(n, "SCHREIBE 0")) {
        row = 0;
        replaceAll(n, "SCHREIBE 0", "SCHREIBE ");
    }
    for (int bit = 0; bit < 8; ++bit) {
        const std::string word = "EINGANG " + std::to_string(bit);
        // Inputs are put in before the split, so the two words "EINGANG 3" become a single "0" or
        // "1"; each bit reads the inputs again.
        if (contains(n, word.c_str()))
            replaceAll(n, word, ((evaluator.ReadInputs() >> bit) & 1) ? "1" : "0");
    }
    if (contains(n, "TY-SCHREIBER")) m_host.toggleRecorder(RecorderKind::Yt);
    if (contains(n, "XY-SCHREIBER")) m_host.toggleRecorder(RecorderKind::Xy);
    if (contains(n, "BIT-SCHREIBER")) m_host.toggleRecorder(RecorderKind::Bit);

    const auto words = splitAtBlanks(n);
    // With the normalised leading blank the first word is empty, so two words ("" and "SCHREIBE")
    // are skipped. Every word is followed by a blank: " SCHREIBE WERT ZAHL" with Zahl 7 writes
    // "WERT 7 ".
    const std::size_t skip = (!n.empty() && n[0] == ' ') ? 2 : 1;
    std::string out;
    for (std::size_t i = skip; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "ZAHL")
            out += std::to_string(evaluator.Zahl);
        else if (w == "A-EINGANG")
            out += std::to_string(evaluator.ReadAnalog(1));
        else if (w == "B-EINGANG")
            out += std::to_string(evaluator.ReadAnalog(2));
        else if (w == "EINGäNGE" || w == "EINGÄNGE")
            out += std::to_string(evaluator.ReadInputs());
        else if (w == "ZUFALLSWERT")
            out += std::to_string(evaluator.RandomByte());
        else if (w == "ZEIT")
            out += FormatSeconds(evaluator.ClockNow());
        else if (w == "DURCHLäUFE" || w == "DURCHLÄUFE")
            out += std::to_string(evaluator.PassesAt(CountTabs(stored) - 1));
        else
            out += w;
        out += ' ';
    }
    m_host.appendOutputLine(out);
    m_host.displayWrite(0, row, out);
    m_host.showStatus(">Programm: " + out);
}

void Interpreter::runWiederhole() {
    int& depth = evaluator.LoopDepth;
    if (depth + 1 >= kNestingLevels) {
        abort(" Programm abgebrochen: mehr als 500 Schleifen ineinander");
        return;
    }
    ++depth;
    // Repeating jumps to the line after Wiederhole, and the first pass counts as 1.
    m_loopStart[static_cast<std::size_t>(depth)] = m_text.ProgramCounter + 1;
    evaluator.PassCount[static_cast<std::size_t>(depth)] = 1;
}

void Interpreter::runBis(const std::string& n) {
    // A "Bis" without an open loop has nothing to repeat: the run goes on below it.
    if (evaluator.LoopDepth < 0) return;
    const std::string condition = n.size() > 5 ? n.substr(5, 255) : "";
    const auto level = static_cast<std::size_t>(evaluator.LoopDepth);
    int next = m_text.ProgramCounter + 1;
    if (evaluator.EvaluateCondition(condition)) {
        --evaluator.LoopDepth;
    } else {
        int& passes = evaluator.PassCount[level];
        if (passes < std::numeric_limits<int>::max()) ++passes;
        next = m_loopStart[level];
    }
    m_text.ProgramCounter = next - 1;
}

void Interpreter::runWenn(const std::string& n, const std::string& stored) {
    // " WENN ZAHL = 3 DANN" gives " ZAHL = 3", whose leading blank SplitConditionWords skips.
    const std::string condition = n.size() > 10 ? n.substr(5, n.size() - 10) : "";
    const bool taken = evaluator.EvaluateCondition(condition);
    const int tabs = CountTabs(stored);
    if (m_branchDepth >= kNestingLevels) {
        abort(" Programm abgebrochen: mehr als 500 Wenn-Blöcke ineinander");
        return;
    }
    const auto level = static_cast<std::size_t>(m_branchDepth++);
    m_branchTaken[level] = taken;
    m_branchLevel[level] = tabs;
    // Not taken, the jump lands on the Sonst or EndeWenn with the same tabs, and that line then
    // runs itself. A Sonst there goes on into the else part, and an EndeWenn pops the branch.
    const int next = taken ? m_text.ProgramCounter + 1 : findLine(tabs, "ENDEWENN", "SONST");
    m_text.ProgramCounter = next - 1;
}

void Interpreter::runSonst(const std::string& stored) {
    // A "Sonst" without an open branch divides nothing: the run goes on below it.
    if (m_branchDepth <= 0) return;
    const auto top = static_cast<std::size_t>(m_branchDepth - 1);
    int next = m_text.ProgramCounter + 1;
    // After a taken branch, or for a Sonst at another tab count, the run skips to the EndeWenn of
    // the open branch.
    if (m_branchTaken[top] || CountTabs(stored) != m_branchLevel[top])
        next = findLine(m_branchLevel[top], "ENDEWENN", nullptr);
    m_text.ProgramCounter = next - 1;
}

void Interpreter::runEndeWenn() {
    if (m_branchDepth > 0) --m_branchDepth;
}

int Interpreter::findLine(int tabs, const char* word, const char* otherWord) const {
    for (int i = m_text.ProgramCounter + 1; i < m_text.count(); ++i) {
        const std::string& line = m_text.lines[static_cast<std::size_t>(i)];
        if (CountTabs(line) != tabs) continue;
        const std::string n = NormaliseLine(line);
        if (contains(n, word) || (otherWord && contains(n, otherWord))) return i;
    }
    // With no matching line the line count is returned, and a counter there ends the run.
    return m_text.count();
}

void Interpreter::abort(const std::string& reason) {
    if (m_abortReason.empty()) m_abortReason = reason;
}

void Interpreter::reportError(const std::string& message) {
    if (m_errorReported) return;
    m_errorReported = true;
    m_host.showError(message);
}
