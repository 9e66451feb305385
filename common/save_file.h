// Replacing a user's file safely: the new bytes go to a temporary file that takes the old
// file's place only when it is complete, so a failed save never destroys the old file.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Writes bytes to path atomically. Returns the German reason of a failure, or nothing.
std::optional<QString> SaveFileAtomically(const QString& path, const QByteArray& bytes);

// The message for a save the user asked for that failed: the file and the reason.
QString SaveFailureText(const QString& path, const QString& reason);
