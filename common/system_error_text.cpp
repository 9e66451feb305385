// German reasons for the common file errors, recognised by errno or by the text Qt reports.
#include "system_error_text.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <locale.h>
#include <unistd.h>

namespace {
struct Reason {
    int errnum;
    const char* german;
};

// The common cases; everything else keeps the system's text.
constexpr Reason kReasons[] = {
    {ENOENT, "Datei oder Ordner nicht gefunden"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Keine Berechtigung"},
    {ENOSPC, "Kein Speicherplatz mehr auf dem Datenträger"},
    {EDQUOT, "Speicherplatz-Kontingent überschritten"},
    {EROFS, "Das Dateisystem ist schreibgeschützt"},
    {EISDIR, "An dieser Stelle liegt ein Ordner"},
    {ENOTDIR, "Ein Teil des Pfades ist kein Ordner"},
    {EFBIG, "Die Datei ist zu groß"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {EMFILE, "Zu viele offene Dateien"},
    {EIO, "Ein-/Ausgabefehler des Datenträgers"},
};

// Texts Qt writes itself instead of the C library's (see qt_error_string and QSaveFile),
// with "%1" standing for a file name.
struct QtText {
    const char* context;
    const char* text;
    int errnum;
};
constexpr QtText kQtTexts[] = {
    {"QIODevice", "Permission denied", EACCES},
    {"QIODevice", "Too many open files", EMFILE},
    {"QIODevice", "No such file or directory", ENOENT},
    {"QIODevice", "No space left on device", ENOSPC},
    {"QIODevice", "file to open is a directory", EISDIR},
    {"QSaveFile", "Filename refers to a directory", EISDIR},
    {"QSaveFile", "Existing file %1 is not writable", EACCES},
};

bool matchesTemplate(const QString& text, const QString& pattern) {
    const qsizetype gap = pattern.indexOf(QStringLiteral("%1"));
    if (gap < 0) return text == pattern;
    const QString head = pattern.left(gap);
    const QString tail = pattern.mid(gap + 2);
    return text.size() >= head.size() + tail.size() && text.startsWith(head) && text.endsWith(tail);
}

// The C library's text for errnum in the C locale, whatever the program's locale is.
QString englishLibcText(int errnum) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c ? QString::fromLocal8Bit(strerror_l(errnum, c)) : QString();
}

const char* germanFor(int errnum) {
    for (const Reason& r : kReasons)
        if (r.errnum == errnum) return r.german;
    return nullptr;
}
} // namespace

QString GermanErrorReason(int errnum) {
    if (const char* german = germanFor(errnum)) return QString::fromUtf8(german);
    return QString::fromLocal8Bit(std::strerror(errnum)).trimmed();
}

QString GermanErrorReason(const QString& systemText) {
    const QString text = systemText.trimmed();
    for (const QtText& q : kQtTexts) {
        const QString english = QString::fromLatin1(q.text);
        const QString translated = QCoreApplication::translate(q.context, q.text);
        if (matchesTemplate(text, english) || matchesTemplate(text, translated))
            return GermanErrorReason(q.errnum);
    }
    for (const Reason& r : kReasons) {
        if (text == QString::fromLocal8Bit(std::strerror(r.errnum)).trimmed() ||
            text == englishLibcText(r.errnum))
            return QString::fromUtf8(r.german);
    }
    return systemText;
}

QString GermanErrorReason(const QFileDevice& file) {
    const QString text = file.errorString();
    // QSaveFile says only that an existing file is not writable; the system knows why (no
    // permission, or a read-only file system).
    const char* notWritable = "Existing file %1 is not writable";
    if (matchesTemplate(text, QString::fromLatin1(notWritable)) ||
        matchesTemplate(text, QCoreApplication::translate("QSaveFile", notWritable))) {
        if (::access(QFile::encodeName(file.fileName()).constData(), W_OK) != 0)
            return GermanErrorReason(errno);
    }
    return GermanErrorReason(text);
}
