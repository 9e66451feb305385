// Loading a program file of any kind and contents: binary and oddly encoded bytes, files at
// and beyond the line limit and beyond the size limit, FIFOs, folders and devices. A file is loaded
// exactly when it is a regular file within the limits whose first line begins with "[Do", and then
// holds exactly the lines the parser gives; everything else leaves the program as it was,
// with a German report for what is refused, and nothing waits.
#include "fuzz_check.h"
#include "program_file.h"
#include "sandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTemporaryDir& dir = fuzzing::Sandbox();
    FUZZ_CHECK(dir.isValid());
    QString path = dir.filePath(QStringLiteral("programm.tqx"));
    QFile::remove(path);
    QDir(path).removeRecursively();

    FuzzedDataProvider in(data, size);
    // Mostly contents; now and then no file, and rarely a file at a limit (megabytes, slow).
    const int pick = in.ConsumeIntegralInRange(0, 1023);
    const int kind = pick < 480 ? 0 : pick < 960 ? 1 : pick < 1016 ? 4 + pick % 4 : 2 + pick % 2;
    const std::string raw = in.ConsumeRemainingBytesAsString();
    QByteArray contents(raw.data(), static_cast<qsizetype>(raw.size()));
    bool regular = true;
    switch (kind) {
    case 0: // as it comes
    case 1: // with the header mark in front, so that the lines are read
        if (kind == 1) contents.prepend("[DoIt]\n");
        FUZZ_CHECK(write(path, contents));
        break;
    case 2: { // around the line limit: the input's bytes as the last line
        const qsizetype lines = kMaxProgramLines - 2 + (contents.size() % 4);
        contents = "[DoIt]\nPROGRAMM\n" + QByteArray(lines - 1, '\n') + contents;
        FUZZ_CHECK(write(path, contents));
        break;
    }
    case 3: { // just over the size limit: the input, then zero bytes (a sparse file). Files
        // at the limit load in the unit tests; here they would cost seconds each.
        contents.prepend("[DoIt]\nPROGRAMM\n");
        FUZZ_CHECK(write(path, contents));
        FUZZ_CHECK(QFile::resize(path, kMaxProgramFileBytes + 1 + contents.size() % 3));
        break;
    }
    case 4:
        FUZZ_CHECK(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        regular = false;
        break;
    case 5:
        FUZZ_CHECK(QDir().mkdir(path));
        regular = false;
        break;
    case 6:
        path = QStringLiteral("/dev/zero");
        regular = false;
        break;
    default: // a name that does not exist
        path = dir.filePath(
            QString::fromUtf8(contents.left(40)).remove(QLatin1Char('/')).remove(QChar(0)) +
            QStringLiteral(".fehlt"));
        regular = false;
        break;
    }

    ProgramText text;
    text.lines = {"PROGRAMM", " Uhr Start", "ENDE."};
    text.ProgramCounter = 2;
    const LoadResult result = LoadProgramFile(path, text);
    const bool withinLimits = kind != 3 && contents.size() <= kMaxProgramFileBytes;
    const auto expected = ParseProgramFile(contents);
    if (regular && withinLimits && expected &&
        static_cast<qsizetype>(expected->size()) <= kMaxProgramLines) {
        FUZZ_CHECK(result.status == LoadStatus::Loaded && result.error.isEmpty());
        FUZZ_CHECK(text.lines == *expected);
        FUZZ_CHECK(text.ProgramCounter == 0);
        FUZZ_CHECK(text.lines.empty() || text.lines.front() == "PROGRAMM");
        return 0;
    }
    FUZZ_CHECK(text.lines == (std::vector<std::string>{"PROGRAMM", " Uhr Start", "ENDE."}));
    FUZZ_CHECK(text.ProgramCounter == 2);
    if (regular && withinLimits && !expected) {
        FUZZ_CHECK(result.status == LoadStatus::Rejected && result.error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.status == LoadStatus::ReadError);
    FUZZ_CHECK(result.error.contains(path));
    if (regular) FUZZ_CHECK(result.error.contains(QStringLiteral("zu groß")));
    if (kind >= 4 && kind <= 6)
        FUZZ_CHECK(result.error.contains(QStringLiteral("kann nicht geladen werden")));
    return 0;
}
