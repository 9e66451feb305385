// Atomic file saves through QSaveFile, with the real reason of a failure.
#include "save_file.h"
#include "system_error_text.h"

#include <QSaveFile>

std::optional<QString> SaveFileAtomically(const QString& path, const QByteArray& bytes) {
    // Unbuffered, so that a short write (disk full) shows in the count instead of being
    // dropped by the buffer flush while the commit still replaces the old file.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
            if (n <= 0) break;
            done += n;
        }
        if (done == bytes.size() && file.commit()) return std::nullopt;
    }
    // The reason first: cancelling replaces it by its own "canceled" text.
    const QString reason = GermanErrorReason(file);
    file.cancelWriting();
    return reason;
}

QString SaveFailureText(const QString& path, const QString& reason) {
    const QString text = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden").arg(path);
    return reason.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + reason;
}
