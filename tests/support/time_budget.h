// Upper wall-clock limits in the tests ("done within N ms") measure the machine as much as the
// program. A cross build's tests run under qemu-user, where our code runs five to ten times
// slower; there the build sets TESSARO_TIME_SCALE (see tests/CMakeLists.txt) and every upper
// limit is multiplied by it, so the emulated run checks the same behaviour with the emulator's
// speed. A sanitizer build's tests get 2 for the instrumentation's slowness. A plain native run
// has no scale (1) and keeps the real budget. Lower limits ("it waited at
// least N ms") are never scaled: a slower machine cannot make a missing wait appear.
#pragma once

#include <QString>
#include <QtGlobal>

// int, as Qt's waits take it; ten times the longest budget is still far below its limit.
inline int timeBudgetMs(int ms) {
    static const double scale = [] {
        bool ok = false;
        const double s = qEnvironmentVariable("TESSARO_TIME_SCALE").toDouble(&ok);
        return ok && s > 1 ? s : 1.0;
    }();
    return static_cast<int>(static_cast<double>(ms) * scale);
}
