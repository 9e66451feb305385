// The program text (the master copy of the program's lines, UTF-8 bytes) and its position.
#pragma once

#include <string>
#include <vector>

// The three lines every new window starts with.
extern const std::vector<std::string> kDefaultProgram;
// The lines of an empty program, as "Alles löschen" leaves it.
extern const std::vector<std::string> kEmptyProgram;

// ListBox1real and the program position that belongs to it. The interpreter reads the lines
// by index, the editor inserts into them, the file operations replace them.
class ProgramText {
public:
    std::vector<std::string> lines{kDefaultProgram};
    int ProgramCounter = 0;
    int MarkedLine = 0;

    void ResetProgramCounter() {
        ProgramCounter = 0;
        MarkedLine = 0;
    }
    int count() const { return static_cast<int>(lines.size()); }
};

// How ListBox1p shows a stored line: every TAB as four blanks.
std::string DisplayLine(const std::string& storedLine);

// Number of TAB characters anywhere in the line.
int CountTabs(const std::string& line);
