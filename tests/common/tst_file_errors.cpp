// Failed saves of program and recorder files report the real reason in German and keep the
// old file. The disk-full and read-only cases run in a child process with its own tmpfs
// (a user and mount namespace), the no-permission case as an unprivileged user.
#include "program_file.h"
#include "recorder_export.h"
#include "system_error_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {
const QByteArray kOld("alt\n");

// Child mode: save a large file of the given kind to path, then print the failure text and
// what is at path afterwards.
int saveAndReport(const QString& kind, const QString& path) {
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails the write instead of the process
    const std::string line(200, 'x');
    QString failure;
    if (kind == QLatin1String("program")) {
        const std::vector<std::string> lines(2000, " Schreibe " + line);
        failure = SaveProgramFile(path, lines).value_or(QString());
    } else {
        QString reason;
        if (!SaveTextFile(path, QString::fromStdString(line + '\n').repeated(2000), &reason))
            failure = reason.isEmpty() ? QStringLiteral("(ohne Grund)") : reason;
    }
    QFile after(path);
    QByteArray state = "fehlt";
    if (QFileInfo(path).isDir())
        state = "Ordner";
    else if (after.open(QIODevice::ReadOnly))
        state = after.readAll();
    std::printf("%s\n%s", failure.toUtf8().constData(), state.constData());
    return 0;
}

bool writeOld(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(kOld) == kOld.size();
}
} // namespace

class TstFileErrors : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    bool m_namespaces = false;

    QString self() const { return QCoreApplication::applicationFilePath(); }

    // Runs the child under the given wrapper; the first output line is the failure text,
    // the rest what the path holds afterwards.
    static std::pair<QString, QByteArray> run(const QString& program, const QStringList& args) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, args);
        if (!child.waitForFinished(30000) || child.exitCode() != 0) return {};
        const QByteArray out = child.readAllStandardOutput();
        const qsizetype nl = out.indexOf('\n');
        return {QString::fromUtf8(out.left(nl)), out.mid(nl + 1)};
    }

    // A tmpfs of its own for the child: "full" leaves 8 KiB, "readonly" is remounted read-only
    // after the old file is written.
    QStringList tmpfsWrapper(const QString& mode, const QString& kind, const QString& dir) const {
        const QString mount =
            mode == QLatin1String("full")
                ? QStringLiteral("mount -t tmpfs -o size=8k tmpfs \"$d\" && printf 'alt\\n' > "
                                 "\"$d/datei\"")
                : QStringLiteral("mount -t tmpfs tmpfs \"$d\" && printf 'alt\\n' > \"$d/datei\" && "
                                 "mount -o remount,ro \"$d\"");
        return {QStringLiteral("-rm"),
                QStringLiteral("sh"),
                QStringLiteral("-c"),
                QStringLiteral("d=$1; shift; ") + mount + QStringLiteral(" && exec \"$@\""),
                QStringLiteral("sh"),
                dir,
                self(),
                QStringLiteral("--save"),
                kind,
                dir + QStringLiteral("/datei")};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Open to all, so that a child running as another user reaches its folder.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ReadOther |
                                                        QFile::ExeOther));
        // User and mount namespaces may be switched off on some machines.
        const QString probe = m_dir.filePath(QStringLiteral("probe"));
        QVERIFY(QDir().mkpath(probe));
        m_namespaces =
            QProcess::execute(QStringLiteral("unshare"),
                              {QStringLiteral("-rm"), QStringLiteral("mount"), QStringLiteral("-t"),
                               QStringLiteral("tmpfs"), QStringLiteral("tmpfs"), probe}) == 0;
    }

    void reasons_data() {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("german");
        const QString missing = QStringLiteral("Datei oder Ordner nicht gefunden");
        const QString denied = QStringLiteral("Keine Berechtigung");
        const QString full = QStringLiteral("Kein Speicherplatz mehr auf dem Datenträger");
        const QString folder = QStringLiteral("An dieser Stelle liegt ein Ordner");
        QTest::newRow("Qt: missing") << "No such file or directory" << missing;
        QTest::newRow("Qt: denied") << "Permission denied" << denied;
        QTest::newRow("Qt: full") << "No space left on device" << full;
        QTest::newRow("libc: read-only")
            << "Read-only file system" << QStringLiteral("Das Dateisystem ist schreibgeschützt");
        QTest::newRow("libc: not permitted") << "Operation not permitted" << denied;
        QTest::newRow("libc: is a directory") << "Is a directory" << folder;
        QTest::newRow("save file: directory") << "Filename refers to a directory" << folder;
        QTest::newRow("save file: not writable")
            << "Existing file /home/x/prog.tqx is not writable" << denied;
        QTest::newRow("libc in the locale's words")
            << QString::fromLocal8Bit(std::strerror(ENOSPC)) << full;
        QTest::newRow("uncommon: kept") << "Stale file handle"
                                        << "Stale file handle";
        QTest::newRow("unknown text: kept") << "Etwas anderes"
                                            << "Etwas anderes";
    }
    void reasons() {
        QFETCH(QString, system);
        QFETCH(QString, german);
        QCOMPARE(GermanErrorReason(system), german);
    }

    void failedSave_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("after");
        struct Fixture {
            const char* name;
            const char* reason;
            QByteArray after;
        };
        const Fixture fixtures[] = {
            {"full", "Kein Speicherplatz mehr auf dem Datenträger", kOld},
            {"readonly", "Das Dateisystem ist schreibgeschützt", kOld},
            {"denied", "Keine Berechtigung", kOld},
            {"missing folder", "Datei oder Ordner nicht gefunden", "fehlt"},
            {"folder in the way", "An dieser Stelle liegt ein Ordner", "Ordner"},
            {"size limit", "Die Datei ist zu groß", kOld},
        };
        for (const Fixture& f : fixtures)
            for (const char* kind : {"program", "text"})
                QTest::addRow("%s, %s", f.name, kind)
                    << f.name << kind << QString::fromUtf8(f.reason) << f.after;
    }
    void failedSave() {
        QFETCH(QString, fixture);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(QByteArray, after);
        const QString dir = m_dir.filePath(fixture + QLatin1Char('-') + kind);
        QVERIFY(QDir().mkpath(dir));
        QString path = dir + QStringLiteral("/datei");
        const QStringList save{QStringLiteral("--save"), kind};
        std::pair<QString, QByteArray> result;
        if (fixture == QLatin1String("full") || fixture == QLatin1String("readonly")) {
            if (!m_namespaces) QSKIP("no user and mount namespaces for a tmpfs of our own");
            result = run(QStringLiteral("unshare"), tmpfsWrapper(fixture, kind, dir));
        } else if (fixture == QLatin1String("denied")) {
            QVERIFY(writeOld(path));
            QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));
            // Root may write anywhere: the save runs as nobody then.
            const QStringList nobody{QStringLiteral("--reuid=65534"),
                                     QStringLiteral("--regid=65534"),
                                     QStringLiteral("--clear-groups"), self()};
            result = geteuid() == 0
                         ? run(QStringLiteral("setpriv"), nobody + save + QStringList{path})
                         : run(self(), save + QStringList{path});
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else if (fixture == QLatin1String("size limit")) {
            QVERIFY(writeOld(path));
            const QStringList limited{QStringLiteral("-c"),
                                      QStringLiteral("ulimit -f 8; exec \"$@\""),
                                      QStringLiteral("sh"), self()};
            result = run(QStringLiteral("sh"), limited + save + QStringList{path});
        } else {
            if (fixture == QLatin1String("missing folder"))
                path = dir + QStringLiteral("/weg/datei");
            else
                QVERIFY(QDir().mkpath(path));
            result = run(self(), save + QStringList{path});
        }
        const QString& failure = result.first;
        QVERIFY2(!failure.isEmpty(), "the save did not report a failure");
        if (kind == QLatin1String("program")) {
            QVERIFY2(failure.startsWith(QStringLiteral("Die Datei \"")), qPrintable(failure));
            QVERIFY2(failure.endsWith(QStringLiteral(" kann nicht geschrieben werden: ") + reason),
                     qPrintable(failure));
        } else {
            QCOMPARE(failure, reason);
        }
        QCOMPARE(result.second, after);
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--save") == 0)
        return saveAndReport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TstFileErrors test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_errors.moc"
