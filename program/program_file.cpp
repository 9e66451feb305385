// Reading and writing program files.
#include "program_file.h"
#include "file_kind.h"
#include "save_file.h"
#include "system_error_text.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

const std::vector<std::string> kProgramFileHeader{"[DoIt]",       "Datei=",         "Datum=",
                                                  "Klasse=",      "Info=",          "Delay=0",
                                                  "Version=1.10", "Autor=Norvandt", "Line=10"};

namespace {
// The bytes of a file or a buffer, piece by piece: fills the buffer and returns the count, 0 at
// the end, -1 on a read error.
using ChunkSource = std::function<long(char* buffer, std::size_t size)>;
constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

// Hands over the lines that end within one piece of `n` bytes; the rest stays in `partial`.
// `afterCr`: the last piece ended in a CR (an LF at the start of this one belongs to it); set
// again when this one does. False when `line` asked to stop.
bool forEachLineInPiece(const char* data, std::size_t n, std::string& partial, bool& afterCr,
                        const std::function<bool(std::string_view)>& line) {
    std::size_t at = 0;
    if (afterCr && data[0] == '\n') at = 1;
    afterCr = false;
    std::size_t lineStart = at;
    for (std::size_t i = at; i < n; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r') continue;
        std::string_view text(data + lineStart, i - lineStart);
        if (!partial.empty()) {
            partial.append(text);
            text = partial;
        }
        if (!line(text)) return false;
        partial.clear();
        if (c == '\r') {
            if (i + 1 < n)
                i += data[i + 1] == '\n' ? 1 : 0;
            else
                afterCr = true;
        }
        lineStart = i + 1;
    }
    partial.append(data + lineStart, n - lineStart);
    return true;
}

// Calls `line` for every line of the source, until it returns false: LF, CR LF and CR all
// end a line, and a final line end adds no empty line. A line within one piece is handed
// over in place; one that spans pieces is gathered in `partial`. False on a read error.
bool forEachLine(const ChunkSource& read, std::string& partial,
                 const std::function<bool(std::string_view)>& line) {
    std::vector<char> buffer(kChunkBytes);
    bool afterCr = false;
    partial.clear();
    for (;;) {
        const long n = read(buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (!forEachLineInPiece(buffer.data(), static_cast<std::size_t>(n), partial, afterCr, line))
            return true;
    }
    if (!partial.empty()) line(partial);
    partial.clear();
    return true;
}

enum class Parse { Lines, NoHeader, TooManyLines, ReadError };

// The program text of a program file: the first line must begin with "[Do"; every line
// before the first that is exactly "PROGRAMM" is dropped. Two passes over the source: the
// first counts the lines and finds the longest, so that the second keeps them in storage
// sized once. Loading thus takes about the program's lines, never the file twice over.
Parse parseProgram(const ChunkSource& read, const std::function<void()>& rewind, qsizetype maxLines,
                   std::vector<std::string>& lines) {
    std::string partial;
    bool first = true;
    bool header = false;
    bool found = false;
    qsizetype count = 0;
    std::size_t longest = 0;
    const bool readAll = forEachLine(read, partial, [&](std::string_view text) {
        if (first) {
            first = false;
            header = text.substr(0, 3) == "[Do";
            if (!header) return false; // a HEX file, a picture: not read on
        }
        found = found || text == "PROGRAMM";
        if (!found) return true;
        longest = std::max(longest, text.size());
        return ++count <= maxLines;
    });
    if (!readAll) return Parse::ReadError;
    if (!header) return Parse::NoHeader;
    if (count > maxLines) return Parse::TooManyLines;
    if (count == 0) {
        lines = kEmptyProgram;
        return Parse::Lines;
    }
    rewind();
    lines.clear();
    lines.reserve(static_cast<std::size_t>(count));
    partial.reserve(longest);
    found = false;
    // The source may have changed between the passes: the limit holds in this one too.
    const bool again = forEachLine(read, partial, [&](std::string_view text) {
        found = found || text == "PROGRAMM";
        if (found) lines.emplace_back(text);
        return static_cast<qsizetype>(lines.size()) <= maxLines;
    });
    if (!again) return Parse::ReadError;
    if (static_cast<qsizetype>(lines.size()) > maxLines) return Parse::TooManyLines;
    if (lines.empty()) lines = kEmptyProgram;
    return Parse::Lines;
}

QString readError(const QString& fileName, const QString& reason) {
    return QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(fileName, reason);
}

QString tooLarge(const QString& fileName) {
    return QStringLiteral("Die Datei \"%1\" ist zu groß für ein Programm (höchstens %2 MB und "
                          "%3 Zeilen).")
        .arg(fileName)
        .arg(kMaxProgramFileBytes / (qint64{1024} * 1024))
        .arg(kMaxProgramLines);
}

// The file opened for reading when it is a regular file within the size limit; -1 with the
// report in `error` otherwise. A FIFO or a device is never opened: a FIFO would block the
// open until some writer came, and a device may do something of its own when opened.
int openProgramFile(const QString& fileName, off_t& size, QString& error) {
    const QByteArray path = QFile::encodeName(fileName);
    struct stat seen {};
    if (::stat(path.constData(), &seen) != 0) {
        error = readError(fileName, GermanErrorReason(errno));
        return -1;
    }
    if (!S_ISREG(seen.st_mode)) {
        error =
            QStringLiteral("\"%1\" kann nicht geladen werden: das ist %2, keine Programmdatei.")
                .arg(fileName, QString::fromStdString(interfacebox::FileKindText(seen.st_mode)));
        return -1;
    }
    if (seen.st_size > kMaxProgramFileBytes) {
        error = tooLarge(fileName);
        return -1;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        error = readError(fileName, GermanErrorReason(fd < 0 ? errno : EINVAL));
        if (fd >= 0) ::close(fd);
        return -1;
    }
    size = seen.st_size;
    return fd;
}
} // namespace

std::optional<std::vector<std::string>> ParseProgramFile(const QByteArray& contents) {
    qsizetype at = 0;
    const ChunkSource read = [&](char* buffer, std::size_t size) {
        const auto n = std::min<qsizetype>(static_cast<qsizetype>(size), contents.size() - at);
        std::memcpy(buffer, contents.constData() + at, static_cast<std::size_t>(n));
        at += n;
        return static_cast<long>(n);
    };
    std::vector<std::string> lines;
    const Parse result = parseProgram(
        read, [&] { at = 0; }, contents.size() + 1, lines);
    if (result != Parse::Lines) return std::nullopt;
    return lines;
}

QByteArray FormatProgramFile(const std::vector<std::string>& lines) {
    QByteArray bytes;
    for (const auto* part : {&kProgramFileHeader, &lines}) {
        for (const std::string& line : *part) {
            bytes.append(line.data(), static_cast<qsizetype>(line.size()));
            bytes.append('\n');
        }
    }
    return bytes;
}

LoadResult LoadProgramFile(const QString& fileName, ProgramText& target) {
    QString error;
    off_t size = 0;
    const int fd = openProgramFile(fileName, size, error);
    if (fd < 0) return {LoadStatus::ReadError, error};
    // At most the size seen at the check: a file that grows meanwhile is not followed on.
    off_t left = size;
    int readErrno = 0;
    const ChunkSource read = [&](char* buffer, std::size_t want) -> long {
        for (;;) {
            const auto n = ::read(fd, buffer, std::min<std::size_t>(want, std::size_t(left)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readErrno = errno;
            if (n > 0) left -= n;
            return static_cast<long>(n);
        }
    };
    const auto rewind = [&] {
        left = size;
        if (::lseek(fd, 0, SEEK_SET) != 0) left = 0;
    };
    std::vector<std::string> lines;
    const Parse result = parseProgram(read, rewind, kMaxProgramLines, lines);
    ::close(fd);
    switch (result) {
    case Parse::NoHeader:
        return {LoadStatus::Rejected, {}};
    case Parse::TooManyLines:
        return {LoadStatus::ReadError, tooLarge(fileName)};
    case Parse::ReadError:
        return {LoadStatus::ReadError, readError(fileName, GermanErrorReason(readErrno))};
    case Parse::Lines:
        break;
    }
    target.lines = std::move(lines);
    target.ResetProgramCounter();
    return {LoadStatus::Loaded, {}};
}

QString RejectedFileText(const QString& fileName) {
    return QStringLiteral(
               "Keine Programmdatei: \"%1\" (die erste Zeile beginnt nicht mit \"[Do\").")
        .arg(fileName);
}

std::optional<QString> SaveProgramFile(const QString& fileName,
                                       const std::vector<std::string>& lines) {
    const auto reason = SaveFileAtomically(fileName, FormatProgramFile(lines));
    if (!reason) return std::nullopt;
    return SaveFailureText(fileName, *reason);
}
