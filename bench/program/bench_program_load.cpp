// Memory that loading a program file takes, against the file's size: the largest files the
// program accepts (16 MB of long lines, 16 MB of 168-byte lines, 100000 short lines) and a
// small one. Each load runs in a fresh process of its own, so its peak resident memory above
// the process's start is the load's alone.
// Usage: bench_program_load
#include "program_file.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {
// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field)) + 1)
                .trimmed()
                .split(' ')
                .first()
                .toLong();
    return -1;
}

// The child: loads the file and prints the peak resident memory the load added, in KiB.
int loadOne(const char* path) {
    const long before = statusKiB("VmRSS");
    ProgramText text;
    const LoadResult result = LoadProgramFile(QString::fromLocal8Bit(path), text);
    const long peak = statusKiB("VmHWM");
    if (result.status != LoadStatus::Loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%ld %d\n", peak - before, text.count());
    return 0;
}

QByteArray programOf(qsizetype size, qsizetype lineLength) {
    QByteArray bytes("[DoIt]\nPROGRAMM\n");
    const QByteArray line =
        " Schreibe " + QByteArray(std::max<qsizetype>(lineLength - 11, 0), 'x') + '\n';
    while (bytes.size() + line.size() <= size)
        bytes += line;
    return bytes;
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) return loadOne(argv[2]);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    struct Case {
        const char* name;
        qsizetype size;
        qsizetype lineLength;
    };
    const Case cases[] = {
        {"16 MB, 1 MB lines", kMaxProgramFileBytes, 1024 * 1024},
        {"16 MB, 168-byte lines", kMaxProgramFileBytes, 168},
        {"100000 lines of 20 bytes", 1'999'990, 20},
        {"100000 lines of 11 bytes", 1'099'990, 11},
        {"4 KB, 30-byte lines", 4096, 30},
    };
    std::printf("%-26s %12s %8s %14s %10s\n", "file", "bytes", "lines", "peak (KiB)", "x size");
    for (const Case& c : cases) {
        const QByteArray bytes = programOf(c.size, c.lineLength);
        const QString path = dir.filePath(QStringLiteral("p.tqx"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            return 1;
        file.close();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load"), path});
        child.waitForFinished(60000);
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || out.size() != 2) {
            std::printf("%-26s failed: %s\n", c.name, child.readAllStandardError().constData());
            continue;
        }
        const long peakKiB = out[0].toLong();
        std::printf("%-26s %12lld %8s %14ld %10.2f\n", c.name, static_cast<long long>(bytes.size()),
                    out[1].constData(), peakKiB,
                    static_cast<double>(peakKiB) * 1024.0 / static_cast<double>(bytes.size()));
    }
    return 0;
}
