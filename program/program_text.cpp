// The default and empty programs and the display form of a stored line.
#include "program_text.h"

#include <algorithm>

const std::vector<std::string> kDefaultProgram{
    "PROGRAMM", " Schreibe Hallo Welt, Analog A = A-Eingang", "ENDE."};
const std::vector<std::string> kEmptyProgram{"PROGRAMM", "ENDE."};

std::string DisplayLine(const std::string& storedLine) {
    std::string shown;
    shown.reserve(storedLine.size());
    for (char c : storedLine) {
        if (c == '\t')
            shown += "    ";
        else
            shown += c;
    }
    return shown;
}

int CountTabs(const std::string& line) {
    return static_cast<int>(std::count(line.begin(), line.end(), '\t'));
}
