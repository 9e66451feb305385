// Reading and writing program files.
#include "program_file.h"
#include "save_file.h"
#include "system_error_text.h"

#include <QFile>
#include <algorithm>

const std::vector<std::string> kProgramFileHeader{"[DoIt]",       "Datei=",         "Datum=",
                                                  "Klasse=",      "Info=",          "Delay=0",
                                                  "Version=1.10", "Autor=Norvandt", "Line=10"};

namespace {
const QByteArray kHeaderMark("[Do");

std::vector<std::string> splitLines(const QByteArray& contents) {
    std::vector<std::string> lines;
    std::string current;
    const qsizetype n = contents.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = contents[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(current));
            current.clear();
            if (c == '\r' && i + 1 < n && contents[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

QString readError(const QString& fileName, const QFileDevice& file) {
    return QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
        .arg(fileName, GermanErrorReason(file));
}
} // namespace

std::optional<std::vector<std::string>> ParseProgramFile(const QByteArray& contents) {
    if (!contents.startsWith(kHeaderMark)) return std::nullopt;
    std::vector<std::string> lines = splitLines(contents);
    const auto first = std::find(lines.begin(), lines.end(), std::string("PROGRAMM"));
    if (first == lines.end()) return kEmptyProgram;
    lines.erase(lines.begin(), first);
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
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {LoadStatus::ReadError, readError(fileName, file)};
    // The header test needs only the start of the first line; a file that fails it (a HEX
    // file, a picture) is never read further.
    const QByteArray start = file.read(kHeaderMark.size());
    if (!start.startsWith(kHeaderMark)) return {LoadStatus::Rejected, {}};
    const QByteArray rest = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {LoadStatus::ReadError, readError(fileName, file)};
    auto lines = ParseProgramFile(start + rest);
    if (!lines) return {LoadStatus::Rejected, {}};
    target.lines = std::move(*lines);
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
