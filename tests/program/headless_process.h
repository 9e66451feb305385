// "tessaro --run" as the headless tests start it: in a working folder without a settings
// file, on the program files of the test data, with a time limit for a run that should end.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#ifndef TESSARO_EXECUTABLE
#error "TESSARO_EXECUTABLE must name the tessaro executable"
#endif

class HeadlessRuns {
protected:
    QTemporaryDir m_workDir; // no settings file here

    static QString executable() {
        return qEnvironmentVariable("TESSARO_EXECUTABLE", QStringLiteral(TESSARO_EXECUTABLE));
    }
    static QString data(const char* name) {
        return QStringLiteral(PROGRAM_DATA_DIR "/") + QString::fromLatin1(name);
    }
    void start(QProcess& p, const QStringList& args) {
        p.setWorkingDirectory(m_workDir.path());
        p.start(executable(), QStringList{QStringLiteral("--run")} + args);
        QVERIFY2(p.waitForStarted(), qPrintable(executable()));
    }
    // Runs to the end; a window opening instead would hang, so a run has a time limit.
    void runToEnd(QProcess& p, const QStringList& args) {
        start(p, args);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("tessaro --run did not end: is the --run entry wired into the command line?");
        }
    }
    static QStringList lines(const QByteArray& bytes) {
        return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};
