// The editor's text rules, without widgets: the value check, the indentation of a new line,
// inserting lines and blocks into the program text, and the words of a line loaded back.
#pragma once

#include <string>
#include <vector>

// Whether a value typed or chosen in the editor may be written into a command.
bool IsValidValueText(const std::string& text);

// One blank and the TABs that put a new line into the block the focused line closes or
// divides.
std::string IndentationFor(const std::string& focusedLine);

enum class BlockKind { Loop, Branch };

// Both insert above the focused line (never above line 0) and return the line to focus next;
// an empty text or no focused line (-1) inserts nothing and returns the focus unchanged.
int InsertCommandLine(std::vector<std::string>& lines, int focused, const std::string& text);
int InsertCommandBlock(std::vector<std::string>& lines, int focused, BlockKind kind,
                       const std::string& text);

// A line as the editor compares it: leading blanks and control characters removed, ASCII
// letters in upper case.
std::string EditorKey(const std::string& line);
// The text between the first and the second blank, and the text after the last blank (empty
// when the line has no blank after its first character).
std::string SecondWord(const std::string& key);
std::string LastWord(const std::string& key);
