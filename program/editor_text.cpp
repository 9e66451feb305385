// The editor's text rules.
#include "editor_text.h"

#include "expressions.h"
#include "program_text.h"

#include <algorithm>
#include <array>

namespace {
// Checks values typed into the editor, works out the indentation of a new line, inserts command
// lines or whole loop and branch blocks into the program text, and reduces loaded lines to keys
// and words. Both insert functions go through canInsert, insertionLine and indentationAt. So they
// refuse the same input, place text at the same line, and indent it like the line that is pushed
// down.
bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

int insertionLine(int focused) {
    return focused == 0 ? 1 : focused;
}

// A program of the single line "PROGRAMM" (a hand-made file) has no line 1: the new line
// then goes at the end, unindented.
std::string indentationAt(const std::vector<std::string>& lines, int at) {
    const auto index = static_cast<std::size_t>(at);
    return IndentationFor(index < lines.size() ? lines[index] : std::string());
}

bool canInsert(const std::vector<std::string>& lines, int focused, const std::string& text) {
    return !text.empty() && focused >= 0 && focused < static_cast<int>(lines.size());
}
} // namespace

bool IsValidValueText(const std::string& text) {
    std::string copy = text;
    std::replace(copy.begin(), copy.end(), ',', '.');
    copy = UpperAscii(copy);
    static const std::array<const char*, 6> names{"ZUFALLSWERT", "ZAHL",      "A-EINGANG",
                                                  "B-EINGANG",   "C-EINGANG", "D-EINGANG"};
    if (std::find(names.begin(), names.end(), copy) != names.end()) return true;
    // Any text holding EING or AUSG passes, such as "EINGANG 3" or "Ausgänge", whose ä stays lower
    // case after UpperAscii.
    if (contains(copy, "EING") || contains(copy, "AUSG")) return true;
    if (copy == "0") return true;
    if (const auto number = ParseWholeNumber(copy); number && *number >= 1 && *number <= 255)
        return true;
    // "256" fails the range above and is no pattern, so it is refused; the empty text counts as a
    // pattern and passes.
    return TryBitPattern(0, copy) >= 0;
}

std::string IndentationFor(const std::string& focusedLine) {
    int tabs = CountTabs(focusedLine);
    for (const char* word : {"Bis", "Sonst", "EndeWenn"}) {
        if (contains(focusedLine, word)) ++tabs;
    }
    return " " + std::string(static_cast<std::size_t>(tabs), '\t');
}

int InsertCommandLine(std::vector<std::string>& lines, int focused, const std::string& text) {
    if (!canInsert(lines, focused, text)) return focused;
    const int at = insertionLine(focused);
    const std::string indent = indentationAt(lines, at);
    lines.insert(lines.begin() + at, indent + text);
    // Returning at + 1 keeps the focus on the line that was pushed down: focus 3 inserts at 3 and
    // returns 4.
    return at + 1;
}

int InsertCommandBlock(std::vector<std::string>& lines, int focused, BlockKind kind,
                       const std::string& text) {
    if (!canInsert(lines, focused, text)) return focused;
    const int at = insertionLine(focused);
    const std::string indent = indentationAt(lines, at);
    std::vector<std::string> block;
    if (kind == BlockKind::Loop)
        block = {indent + "Wiederhole", indent + "Bis " + text};
    else
        block = {indent + "Wenn " + text + " Dann", indent + "Sonst", indent + "EndeWenn"};
    lines.insert(lines.begin() + at, block.begin(), block.end());
    // Here at + 1 is the block's second line, "Bis ..." or "Sonst", so the next insertion lands
    // inside the new block.
    return at + 1;
}

std::string EditorKey(const std::string& line) {
    std::size_t lead = 0;
    while (lead < line.size() && static_cast<unsigned char>(line[lead]) <= ' ')
        ++lead;
    return UpperAscii(line.substr(lead));
}

std::string SecondWord(const std::string& key) {
    const auto first = key.find(' ');
    // "BIS ZAHL = 5" gives "ZAHL" here and "5" from LastWord.
    if (first == std::string::npos) return {};
    const auto second = key.find(' ', first + 1);
    return key.substr(first + 1,
                      second == std::string::npos ? std::string::npos : second - first - 1);
}

std::string LastWord(const std::string& key) {
    const auto last = key.rfind(' ');
    if (last == std::string::npos || last == 0) return {};
    return key.substr(last + 1);
}
