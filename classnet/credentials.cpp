// Reading the broker login from the environment or from a private file.
#include "credentials.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace {
// Bytes; the same value bounds the size check and the read.
constexpr qint64 kFileLimit = 4096;

std::optional<Credentials> readFile(const QString& path, QString& error) {
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    // stat follows symbolic links, so a link is judged by the file it points to.
    if (::stat(local.constData(), &st) != 0) {
        error = QStringLiteral("Zugangsdatei %1 nicht gefunden.").arg(path);
        return std::nullopt;
    }
    // Directories, FIFOs and devices are refused, as are files over 4096 bytes.
    if (!S_ISREG(st.st_mode) || st.st_size > kFileLimit) {
        error = QStringLiteral("Zugangsdatei %1 ist keine kleine, gewöhnliche Datei.").arg(path);
        return std::nullopt;
    }
    // As ssh does with keys: a password others can read is no secret any more.
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        // Any group or other bit refuses the file, even execute only: mode 0640 is refused, 0600
        // and 0400 pass.
        error = QStringLiteral("Zugangsdatei %1 ist für andere lesbar; bitte "
                               "\"chmod 600 %1\" ausführen.")
                    .arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Zugangsdatei %1 ist nicht lesbar.").arg(path);
        return std::nullopt;
    }
    Credentials c;
    c.source = path;
    // Reads at most 4096 bytes, even if the file has grown since stat.
    const QByteArray content = file.read(kFileLimit);
    // Values are taken as written after "=", without trimming. A later line of the same key
    // overwrites an earlier one, and other lines are ignored.
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith("user="))
            c.user = QString::fromUtf8(line.mid(5));
        else if (line.startsWith("password="))
            c.password = QString::fromUtf8(line.mid(9));
    }
    // A missing password line is accepted; only the user is required.
    if (c.user.isEmpty()) {
        error = QStringLiteral("Zugangsdatei %1 enthält keine Zeile \"user=...\".").arg(path);
        return std::nullopt;
    }
    return c;
}
} // namespace

QString DefaultCredentialsPath(const QProcessEnvironment& env) {
    QString base = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    // When XDG_CONFIG_HOME is unset or empty, the base falls back to HOME plus "/.config".
    if (base.isEmpty()) base = env.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
    return base + QStringLiteral("/tessaro/mqtt-zugang");
}

std::optional<Credentials> LoadCredentials(const QProcessEnvironment& env, QString& error) {
    error.clear();
    const QString user = env.value(QStringLiteral("TESSARO_MQTT_USER"));
    // A user from the environment takes precedence over any file; the password may be empty.
    if (!user.isEmpty())
        return Credentials{user, env.value(QStringLiteral("TESSARO_MQTT_PASSWORD")),
                           QStringLiteral("TESSARO_MQTT_USER")};
    const QString named = env.value(QStringLiteral("TESSARO_MQTT_CREDENTIALS"));
    // A file named explicitly must exist, and a missing one is an error. The default file is read
    // only when it exists.
    if (!named.isEmpty()) return readFile(named, error);
    const QString fallback = DefaultCredentialsPath(env);
    if (QFile::exists(fallback)) return readFile(fallback, error);
    // No source gives a login: an empty user means connecting without one, with `error` left
    // cleared.
    return Credentials{};
}
