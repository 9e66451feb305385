// The program and recorder saves with arbitrary file names and contents, inside a sandbox
// folder: a save either writes exactly what was asked or leaves every file as it was, and
// never leaves a stray file behind.
#include "fuzz_check.h"
#include "program_file.h"
#include "recorder_export.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>

namespace {
const QByteArray kOld("alter Inhalt\n");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// On a memory file system where there is one: the saves sync to disk.
QTemporaryDir& sandbox() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/tessaro-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tessaro-fuzz-XXXXXX"));
    return dir;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTemporaryDir& dir = sandbox();
    FUZZ_CHECK(dir.isValid());
    const QString root = dir.path();
    QDir(root).removeRecursively(); // also removes the folder itself
    FUZZ_CHECK(QDir().mkpath(root + QStringLiteral("/ordner")));
    {
        QFile keep(root + QStringLiteral("/vorhanden.txt"));
        FUZZ_CHECK(keep.open(QIODevice::WriteOnly) && keep.write(kOld) == kOld.size());
    }

    FuzzedDataProvider in(data, size);
    const bool recorder = in.ConsumeBool();
    const bool timeStamped = in.ConsumeBool();
    const bool inFolder = in.ConsumeBool();
    const bool existing = in.ConsumeBool();
    // A name is one path component: the sandbox must hold every write.
    QString name = QString::fromUtf8(in.ConsumeRandomLengthString(300));
    name.remove(QLatin1Char('/'));
    name.remove(QChar(0));
    if (timeStamped)
        name = TimeStampedFileName(
            name, QDateTime::fromMSecsSinceEpoch(in.ConsumeIntegral<std::int32_t>() * 1000LL));
    const QString folder = inFolder ? root + QStringLiteral("/ordner") : root;
    const QString path = folder + QLatin1Char('/') + name;
    const QStringList before = entries(folder);
    QFile old(path);
    const bool hadOld = existing && !QFileInfo(path).isDir() && old.open(QIODevice::WriteOnly) &&
                        old.write(kOld) == kOld.size();
    old.close();

    const std::string contents = in.ConsumeRemainingBytesAsString();
    QByteArray expected;
    bool saved = false;
    if (recorder) {
        const QString text = QString::fromUtf8(contents);
        expected = text.toUtf8();
        saved = SaveTextFile(path, text);
    } else {
        std::vector<std::string> lines(1);
        for (char c : contents) {
            if (c == '\n')
                lines.emplace_back();
            else
                lines.back() += c;
        }
        expected = FormatProgramFile(lines);
        saved = !SaveProgramFile(path, lines).has_value();
    }

    const QString keep = root + QStringLiteral("/vorhanden.txt");
    if (QFileInfo(path).absoluteFilePath() != keep) FUZZ_CHECK(readAll(keep) == kOld);
    if (saved) FUZZ_CHECK(readAll(path) == expected);
    if (!saved && hadOld) FUZZ_CHECK(readAll(path) == kOld);
    // Only the named file may have appeared.
    QStringList after = entries(folder);
    if (saved || hadOld) after.removeOne(QFileInfo(path).fileName());
    QStringList expectedEntries = before;
    expectedEntries.removeOne(QFileInfo(path).fileName());
    after.sort();
    expectedEntries.sort();
    FUZZ_CHECK(after == expectedEntries);
    return 0;
}
