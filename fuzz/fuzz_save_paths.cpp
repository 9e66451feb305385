// The program and recorder saves with arbitrary file names and contents, inside a sandbox
// folder, into a read-only folder and onto a full disk: a save either writes exactly what was
// asked or leaves every file as it was, and never leaves a stray file behind.
#include "file_size_limit.h"
#include "fuzz_check.h"
#include "program_file.h"
#include "recorder_export.h"
#include "sandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>
#include <linux/capability.h>
#include <optional>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
const QByteArray kOld("alter Inhalt\n");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Without CAP_DAC_OVERRIDE for a scope, so that a read-only folder is read-only to root too
// (the fuzzer runs as root on the CI machine). It comes back when the scope ends.
class NoPermissionOverride {
public:
    NoPermissionOverride() {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~NoPermissionOverride() {
        if (m_lowered) ::syscall(SYS_capset, &m_header, m_saved);
    }
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

QStringList tree(const QString& root) {
    QStringList all;
    for (const QFileInfo& info : QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot)) {
        all << info.absoluteFilePath();
        if (info.isDir()) all << tree(info.absoluteFilePath());
    }
    all.sort();
    return all;
}
} // namespace

// Names of every kind: one component, with "../" and folders, absolute, very long; saves into
// a read-only folder and onto a full disk. A save either writes exactly what was asked at the
// place the name leads to, inside the sandbox, or leaves every file as it was; either way no
// stray file is left behind.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTemporaryDir& dir = fuzzing::Sandbox();
    FUZZ_CHECK(dir.isValid());
    const QString root = dir.path();
    const QString sub = root + QStringLiteral("/ordner");
    QFile::setPermissions(sub,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(root).removeRecursively(); // also removes the folder itself
    FUZZ_CHECK(QDir().mkpath(sub));
    {
        QFile keep(root + QStringLiteral("/vorhanden.txt"));
        FUZZ_CHECK(keep.open(QIODevice::WriteOnly) && keep.write(kOld) == kOld.size());
    }

    FuzzedDataProvider in(data, size);
    const bool recorder = in.ConsumeBool();
    const bool timeStamped = in.ConsumeBool();
    const bool inFolder = in.ConsumeBool();
    const bool existing = in.ConsumeBool();
    // One component, "../" in front, folders, absolute, beyond 255 bytes.
    const int shape = in.ConsumeIntegralInRange(0, 4);
    const bool readOnly = in.ConsumeIntegralInRange(0, 7) == 0;
    const bool diskFull = in.ConsumeIntegralInRange(0, 7) == 0;
    QString name = QString::fromUtf8(in.ConsumeRandomLengthString(300));
    name.remove(QChar(0));
    if (shape == 0) name.remove(QLatin1Char('/'));
    if (shape == 1) name.prepend(QStringLiteral("../"));
    if (timeStamped)
        name = TimeStampedFileName(
            name, QDateTime::fromMSecsSinceEpoch(in.ConsumeIntegral<std::int32_t>() * 1000LL));
    // One component beyond 255 bytes (a slash would split it into shorter ones).
    if (shape == 4) name = name.remove(QLatin1Char('/')).leftJustified(300, QLatin1Char('x'));
    const QString folder = inFolder ? sub : root;
    const QString path = shape == 3 ? root + QLatin1Char('/') + name.remove(QLatin1Char('/'))
                                    : folder + QLatin1Char('/') + name;
    // The sandbox must hold every write: a name that climbs out of it is not saved here.
    const QString resolved = QDir::cleanPath(path);
    if (!resolved.startsWith(root + QLatin1Char('/')) || resolved == sub) return 0;
    QFile old(path);
    const bool hadOld = existing && !QFileInfo(path).isDir() && old.open(QIODevice::WriteOnly) &&
                        old.write(kOld) == kOld.size();
    old.close();
    const QByteArray oldContents = readAll(path);
    const QStringList before = tree(root);
    if (readOnly)
        FUZZ_CHECK(QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const std::string contents = in.ConsumeRemainingBytesAsString();
    QByteArray expected;
    bool saved = false;
    {
        const NoPermissionOverride readOnlyForRoot;
        // A full disk: writes past a few bytes fail part-way.
        std::optional<fakes::FileSizeLimit> limit;
        if (diskFull) limit.emplace(8);
        if (recorder) {
            const QString text = QString::fromUtf8(contents);
            expected = text.toUtf8();
            saved = SaveTextFile(path, text);
        } else {
            std::vector<std::string> lines(1);
            for (char c : contents) {
                if (c == '\n')
                    lines.emplace_back();
                else
                    lines.back() += c;
            }
            expected = FormatProgramFile(lines);
            saved = !SaveProgramFile(path, lines).has_value();
        }
    }
    const bool folderWritable = !readOnly || !resolved.startsWith(sub + QLatin1Char('/'));
    if (readOnly && !folderWritable) FUZZ_CHECK(!saved);
    if (diskFull && expected.size() > 8) FUZZ_CHECK(!saved);
    if (shape == 4) FUZZ_CHECK(!saved);

    const QString keep = root + QStringLiteral("/vorhanden.txt");
    if (resolved != keep) FUZZ_CHECK(readAll(keep) == kOld);
    if (saved) FUZZ_CHECK(readAll(path) == expected);
    if (!saved) FUZZ_CHECK(readAll(path) == oldContents);
    // Only the named file may have appeared, and only by a save.
    QStringList after = tree(root);
    if (saved && !hadOld) after.removeOne(QFileInfo(resolved).absoluteFilePath());
    FUZZ_CHECK(after == before);
    return 0;
}
