// Runs a headless recording in this process and returns what it printed on its two streams.
#pragma once

#include "record_command.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace recording_text {

inline QString readAll(std::FILE* f) {
    std::rewind(f);
    QByteArray bytes;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f))
        bytes.append(buffer, static_cast<qsizetype>(n));
    std::fclose(f);
    return QString::fromUtf8(bytes);
}

// Records with `o`; sets `out` and `err` to the two streams and returns the exit code (-1 when
// no temporary file could be made). `stopAfterMs` > 0 stops the recording then with
// `stopCode`; `during` runs on the output file while the recording goes on.
inline int Record(const RecordOptions& o, QString& out, QString& err, int stopAfterMs = 0,
                  int stopCode = 0, const std::function<void(std::FILE*)>& during = {}) {
    std::FILE* outFile = std::tmpfile();
    std::FILE* errFile = std::tmpfile();
    if (!outFile || !errFile) return -1;
    int code = 0;
    {
        RecordSession session(o, outFile, errFile);
        if (stopAfterMs > 0)
            QTimer::singleShot(stopAfterMs, [&session, stopCode] { session.stop(stopCode); });
        if (during)
            QTimer::singleShot(stopAfterMs > 0 ? stopAfterMs / 2 : 500,
                               [during, outFile] { during(outFile); });
        code = session.exec();
    }
    out = readAll(outFile);
    err = readAll(errFile);
    return code;
}

// What the output file holds now, read through a second descriptor of it.
inline QString Peek(std::FILE* f) {
    QFile file(QStringLiteral("/proc/self/fd/%1").arg(::fileno(f)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace recording_text
