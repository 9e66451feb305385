// Journal files through plain POSIX calls: Qt's files neither lock nor fdatasync.
#include "journal_file.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The folder's entries (a new file's name) survive a power cut once this returned true.
bool syncFolder(const QString& folder) {
    // Opening the folder read-only with O_DIRECTORY gives a descriptor that fsync accepts; only
    // the fsync result counts.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Makes the folder and its missing parents, new ones private to the user; errno tells why not.
bool makeFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    // Each prefix ending before a slash or at the end is made in turn: for "a/b" that is "a", then
    // "a/b"; the bare "/" of an absolute path is never tried.
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const QByteArray part = path.left(i);
        if (::mkdir(part.constData(), 0700) == 0) continue;
        // An existing entry passes only if stat shows a directory; existing folders keep their
        // mode.
        if (errno != EEXIST) return false;
        struct stat st {};
        if (::stat(part.constData(), &st) != 0) return false;
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}
} // namespace

JournalFile::~JournalFile() {
    close();
}

// Keeps errno and yields false, so a caller can end with return fail().
bool JournalFile::fail() {
    m_error = errno;
    return false;
}

bool JournalFile::create(const QString& folder, const QString& name, const QByteArray& head) {
    close();
    if (!makeFolder(folder)) return fail();
    const QString path = QDir(folder).filePath(name);
    // O_EXCL makes an existing name fail with EEXIST instead of taking over another journal;
    // O_NOFOLLOW refuses a symbolic link as the last component.
    m_fd = ::open(QFile::encodeName(path).constData(),
                  O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return fail();
    m_path = path;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 || !append(head) || !sync() || !syncFolder(folder)) {
        // Saved before remove(), whose unlink and close can change errno and which sets m_error
        // itself.
        const int error = errno;
        remove();
        m_error = error;
        return false;
    }
    return true;
}

bool JournalFile::open(const QString& path) {
    close();
    // Non-blocking, so that a FIFO in the folder cannot stall the open; no symbolic links.
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(name.constData(), O_RDWR | flags);
    // A journal that cannot be written (no permission, read-only file system) is still opened for
    // reading and locking.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(name.constData(), O_RDONLY | flags);
    if (fd < 0) return fail();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        return false;
    }
    // A living writer holds LOCK_EX, so this fails with EWOULDBLOCK; a crashed writer's lock is
    // already gone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_error = errno;
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_path = path;
    return true;
}

bool JournalFile::append(const QByteArray& bytes) {
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    qsizetype done = 0;
    // Loops over partial writes; a write that takes zero bytes is reported as ENOSPC.
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(m_fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail();
        if (n == 0) {
            m_error = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool JournalFile::sync() {
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    // fail() returns false, so a failed fdatasync gives false with error() set.
    return ::fdatasync(m_fd) == 0 || fail();
}

bool JournalFile::linked() const {
    struct stat st {};
    // st_nlink drops to 0 once the file's last name was unlinked while this descriptor stays open.
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && st.st_nlink > 0;
}

std::optional<QByteArray> JournalFile::readAll(qsizetype limit) const {
    struct stat st {};
    // The size comes from fstat; pread reads at explicit offsets, leaving the file position
    // untouched.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_size > limit) return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(m_fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += n;
    }
    // If the file shrank meanwhile, pread reaches end of file early and the result is cut to what
    // was read.
    bytes.truncate(done);
    return bytes;
}

void JournalFile::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool JournalFile::remove() {
    // Unlinking before close keeps the lock held while the name goes away.
    const bool removed = !m_path.isEmpty() && ::unlink(QFile::encodeName(m_path).constData()) == 0;
    if (!removed) m_error = errno;
    close();
    return removed;
}
