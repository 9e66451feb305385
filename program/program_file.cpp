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
#include <sys/stat.h>
#include <unistd.h>

const std::vector<std::string> kProgramFileHeader{"[DoIt]",       "Datei=",         "Datum=",
                                                  "Klasse=",      "Info=",          "Delay=0",
                                                  "Version=1.10", "Autor=Norvandt", "Line=10"};

namespace {
const QByteArray kHeaderMark("[Do");

// Where the program text starts (the first line exactly "PROGRAMM"; the size when there is
// none) and how many lines it has from there. LF, CR LF and CR all end a line; a final line
// end adds no empty line.
struct LineRange {
    qsizetype start = 0;
    qsizetype count = 0;
};

LineRange programLines(const QByteArray& contents) {
    const qsizetype n = contents.size();
    const char* data = contents.constData();
    LineRange range{n, 0};
    bool found = false;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        const bool end = i == n;
        if (!end && data[i] != '\n' && data[i] != '\r') continue;
        if (end && i == lineStart) break; // nothing after the last line end
        if (!found && i - lineStart == 8 && std::memcmp(data + lineStart, "PROGRAMM", 8) == 0) {
            found = true;
            range.start = lineStart;
        }
        if (found) ++range.count;
        if (!end && data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
        lineStart = i + 1;
    }
    return range;
}

// The lines of the range, in a vector sized once: a file of many short lines must not cost
// the vector's growth on top of the strings.
std::vector<std::string> splitLines(const QByteArray& contents, LineRange range) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(range.count));
    const char* data = contents.constData();
    const qsizetype n = contents.size();
    qsizetype lineStart = range.start;
    for (qsizetype i = range.start; i < n; ++i) {
        if (data[i] != '\n' && data[i] != '\r') continue;
        lines.emplace_back(data + lineStart, static_cast<std::size_t>(i - lineStart));
        if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
        lineStart = i + 1;
    }
    if (lineStart < n)
        lines.emplace_back(data + lineStart, static_cast<std::size_t>(n - lineStart));
    return lines;
}

QString readError(const QString& fileName, const QString& reason) {
    return QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(fileName, reason);
}

QString tooLarge(const QString& fileName) {
    return QStringLiteral("Die Datei \"%1\" ist zu groß für ein Programm (höchstens %2 MB und "
                          "%3 Zeilen).")
        .arg(fileName)
        .arg(kMaxProgramFileBytes / (1024 * 1024))
        .arg(kMaxProgramLines);
}

// The whole file, when it is a regular file within the size limit. A FIFO or a device is
// never opened: a FIFO would block the open until some writer came, and a device may do
// something of its own when opened. The contents are read in one piece of the file's size.
std::optional<QByteArray> readProgramFile(const QString& fileName, QString& error) {
    const QByteArray path = QFile::encodeName(fileName);
    struct stat seen {};
    if (::stat(path.constData(), &seen) != 0) {
        error = readError(fileName, GermanErrorReason(errno));
        return std::nullopt;
    }
    if (!S_ISREG(seen.st_mode)) {
        error =
            QStringLiteral("\"%1\" kann nicht geladen werden: das ist %2, keine Programmdatei.")
                .arg(fileName, QString::fromStdString(interfacebox::FileKindText(seen.st_mode)));
        return std::nullopt;
    }
    if (seen.st_size > kMaxProgramFileBytes) {
        error = tooLarge(fileName);
        return std::nullopt;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        error = readError(fileName, GermanErrorReason(fd < 0 ? errno : EINVAL));
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    // A file that grows meanwhile is read up to its size at the check, plus what shows that
    // it went on.
    QByteArray contents(static_cast<qsizetype>(std::min<off_t>(opened.st_size, seen.st_size)),
                        Qt::Uninitialized);
    qsizetype done = 0;
    while (done < contents.size()) {
        const auto n =
            ::read(fd, contents.data() + done, static_cast<std::size_t>(contents.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = readError(fileName, GermanErrorReason(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        done += n;
    }
    contents.truncate(done);
    char more = 0;
    const bool grew = contents.size() >= kMaxProgramFileBytes && ::read(fd, &more, 1) > 0;
    ::close(fd);
    if (grew) {
        error = tooLarge(fileName);
        return std::nullopt;
    }
    return contents;
}
} // namespace

std::optional<std::vector<std::string>> ParseProgramFile(const QByteArray& contents) {
    if (!contents.startsWith(kHeaderMark)) return std::nullopt;
    const LineRange range = programLines(contents);
    if (range.count == 0) return kEmptyProgram;
    return splitLines(contents, range);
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
    std::optional<QByteArray> contents = readProgramFile(fileName, error);
    if (!contents) return {LoadStatus::ReadError, error};
    // A file that fails the header test (a HEX file, a picture) is not split into lines.
    if (!contents->startsWith(kHeaderMark)) return {LoadStatus::Rejected, {}};
    const LineRange range = programLines(*contents);
    if (range.count > kMaxProgramLines) return {LoadStatus::ReadError, tooLarge(fileName)};
    std::vector<std::string> lines =
        range.count == 0 ? kEmptyProgram : splitLines(*contents, range);
    contents.reset();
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
    return QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
        .arg(fileName, *reason);
}
