// German reasons for the common system errors of file operations, so that a message such as
// "... kann nicht geschrieben werden: ..." ends in German rather than in the system's English.
#pragma once

#include <QString>

class QFileDevice;

// The German reason for an errno value; the C library's own text for uncommon errors.
QString GermanErrorReason(int errnum);

// The German reason for a reason text as Qt reports it (QFileDevice::errorString()): Qt's
// fixed texts and the C library's texts of the common errors are replaced, in the current
// locale's wording and in English; any other text is returned unchanged.
QString GermanErrorReason(const QString& systemText);

// The German reason for the last error of a file or save file.
QString GermanErrorReason(const QFileDevice& file);
