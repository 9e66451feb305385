// A folder of the fuzz target's own, on a memory file system where there is one: targets that
// write files for every input would otherwise wear and wait on a disk.
#pragma once

#include <QDir>
#include <QTemporaryDir>

namespace fuzzing {

inline QTemporaryDir& Sandbox() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/tessaro-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tessaro-fuzz-XXXXXX"));
    return dir;
}

} // namespace fuzzing
