// A journal on disk: a file that must survive a crash or a power cut. It is created
// exclusively, appended with one write per record and made durable with fdatasync; its writer
// holds an flock on it, so another process can tell a living writer's journal from one left
// behind by a crash (the kernel drops the lock with the process).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class JournalFile {
public:
    JournalFile() = default;
    // Closes the file and keeps it.
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Creates `folder/name` (and the folder, private to the user) and writes `head` with one
    // write; the head and the folder's new entry are made durable before it returns. False
    // with error() set when the folder or the file cannot be made or written.
    bool create(const QString& folder, const QString& name, const QByteArray& head);
    // Takes over an existing journal: opens and locks it. False when it is not a regular file,
    // cannot be opened, or a living writer holds it (error() is EWOULDBLOCK then).
    bool open(const QString& path);

    // Appends with one write. False on any failure (a short write counts as one).
    bool append(const QByteArray& bytes);
    // fdatasync: what was appended survives a power cut once this returned true.
    bool sync();
    // False once the file was deleted while open.
    bool linked() const;
    // The whole content, or nothing when it is larger than `limit` or unreadable.
    std::optional<QByteArray> readAll(qsizetype limit) const;

    // Closes and keeps the file; the lock goes with it.
    void close();
    // Deletes the file, then closes it. False when it could not be deleted.
    bool remove();

    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // The errno of the last failure.
    int error() const { return m_error; }

private:
    bool fail();
    int m_fd = -1;
    QString m_path;
    int m_error = 0;
};
