// Program files (".tqx"): the nine-line "[DoIt]" header, then the program text line by line.
#pragma once

#include "program_text.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

enum class LoadStatus {
    Loaded,    // accepted and read
    Rejected,  // first line does not begin with "[Do": ignored without a message
    ReadError, // could not be opened or read: error holds the report
};

struct LoadResult {
    LoadStatus status = LoadStatus::Rejected;
    QString error;
};

// The header every saved file begins with.
extern const std::vector<std::string> kProgramFileHeader;

// Splits file contents into lines (LF, CR LF and CR all end a line; a final line end adds no
// empty line), drops every line before the first exact "PROGRAMM" and returns the program
// text; nothing when the contents fail the header test. Without any "PROGRAMM" line the
// result is the empty program.
std::optional<std::vector<std::string>> ParseProgramFile(const QByteArray& contents);

// The bytes of a saved file: header and lines, each ended by LF, no byte-order mark.
QByteArray FormatProgramFile(const std::vector<std::string>& lines);

// Reads the file into target (replacing its lines and resetting the program counter) when it
// passes the header test; otherwise target stays as it was.
LoadResult LoadProgramFile(const QString& fileName, ProgramText& target);

// The refusal shown when a file named on the command line fails the header test.
QString RejectedFileText(const QString& fileName);

// Writes the program atomically: a failed write leaves any earlier file untouched.
// Returns the error report, or nothing on success.
std::optional<QString> SaveProgramFile(const QString& fileName,
                                       const std::vector<std::string>& lines);
