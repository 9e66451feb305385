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

// Far above any real program (a few kilobytes), far below what would hurt a school computer:
// larger files are refused, so loading never takes more than a few times the file's size.
constexpr qint64 kMaxProgramFileBytes = qint64{16} * 1024 * 1024;
constexpr qsizetype kMaxProgramLines = 100000;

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
// passes the header test; otherwise target stays as it was. Only a regular file within the
// limits is read: a FIFO, a device, a folder or a larger file is a ReadError with a German
// report, and nothing waits on it.
LoadResult LoadProgramFile(const QString& fileName, ProgramText& target);

// The refusal shown when a file named on the command line fails the header test.
QString RejectedFileText(const QString& fileName);

// Writes the program atomically: a failed write leaves any earlier file untouched.
// Returns the error report, or nothing on success.
std::optional<QString> SaveProgramFile(const QString& fileName,
                                       const std::vector<std::string>& lines);
