// The set-up file ("Messaufbau", ".tqm") a teacher hands out: calibrations, the recorders'
// settings, their triggers, an optional program file and a short instruction for the students.
// A JSON document with German keys, read strictly: anything it cannot use is refused with a
// German reason, so that a broken file changes nothing.
#pragma once

#include "calibration.h"
#include "recorder_tables.h"
#include "trigger.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The file's suffix (without the dot) and its format number.
inline constexpr const char* kSetupSuffix = "tqm";
constexpr int kSetupFormat = 1;
// Files larger than this are no set-up files.
constexpr qint64 kSetupFileLimit = qint64{64} * 1024;
constexpr int kInstructionLimit = 2000; // characters

struct MeasuringSetup {
    QString instruction; // shown to the students; lines separated by "\n"
    InputCalibrations calibrations;
    struct Yt {
        int duration = kDefaultDuration;
        int channel = 0;
        bool continuous = false;
        TriggerSettings trigger;
        bool operator==(const Yt&) const = default;
    } yt;
    struct Xy {
        int x = 0;
        int y = 1;
        int rate = kDefaultXyRate;
        bool operator==(const Xy&) const = default;
    } xy;
    struct Bit {
        int duration = kDefaultDuration;
        bool continuous = false;
        TriggerSettings trigger;
        bool operator==(const Bit&) const = default;
    } bit;
    QString programFile; // as written: relative to the set-up file's folder, or absolute
    bool operator==(const MeasuringSetup&) const = default;
};

// The document's contents; nothing, with the German reason in `error`, when it is not a set-up
// this version can use. A missing entry keeps the value the program starts with.
std::optional<MeasuringSetup> ParseSetup(const QByteArray& bytes, QString* error = nullptr);
// The document written for `setup`: every entry, indented, UTF-8.
QByteArray FormatSetup(const MeasuringSetup& setup);

struct SetupReadResult {
    std::optional<MeasuringSetup> setup;
    QString error; // when there is none: the German message for the user
};
// Reads a set-up file: only a regular file up to kSetupFileLimit bytes.
SetupReadResult ReadSetupFile(const QString& path);
// Saves it atomically; the German reason when that failed.
std::optional<QString> SaveSetupFile(const QString& path, const MeasuringSetup& setup);

// The program file named by a set-up, resolved against the set-up file's folder.
QString SetupProgramPath(const QString& setupPath, const QString& programFile);
// How a set-up saved at `setupPath` names `programPath`: relative to its folder, so that the
// folder can be handed out as a whole.
QString SetupProgramReference(const QString& setupPath, const QString& programPath);
// True for a file named "*.tqm" or whose first non-blank byte opens a JSON object (a program
// file begins with "[Do").
bool LooksLikeSetupFile(const QString& path);
