#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>

namespace qv {

// Why a file could not be written.
struct FileWriteError {
    QString file;  // the file that was to be written
    QString where; // what the failing step worked on: the file, or its folder
    int code = 0;  // the system's error number; 0 when nothing failed

    // In the user's words and language: "The disk is full.", "The folder /x does not exist."
    QString reason() const;
    // "Cannot write the file <file>." and the reason on a line of its own.
    QString message() const;
};

// Gives the texts above in the interface language: (key in the language file's messages, English
// text) -> text. Without one they stay English.
using FileTextTranslator = std::function<QString(const QString& key, const QString& english)>;
void setFileTextTranslator(FileTextTranslator translator);

// Writes a file whole or not at all. The bytes go to a file of their own beside the target, and
// commit() checks every write, flushes them to the disk, checks the size the disk holds (a write
// that went short is never taken for a whole one) and only then puts the new file in place of the
// old one in one rename. Any failure keeps the old file as it was, removes what was written and
// says which file and why (error()); the cause also goes to the log. The new file is private to the
// user (0600).
class AtomicFile : public QIODevice {
public:
    enum class Durability {
        Synced,  // on the disk before commit() returns: a crash keeps the old file or the new one
        Unsynced // for a file made again at every start: commit() never waits for the disk
    };

    enum class Links {
        Follow, // a symbolic link at the path stays, and the file it names is replaced (a file the user chose)
        Replace // the link itself is replaced: a file of the program's is never written through a link
    };

    explicit AtomicFile(const QString& path, Durability durability = Durability::Synced, Links links = Links::Follow);
    // Without a commit nothing of this write remains.
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Write-only; false with error() set when the file cannot be written there.
    bool open(OpenMode mode = WriteOnly) override;
    // Puts the written bytes in place of the old file; false with error() set when any step failed,
    // this one or an earlier write. The device is closed afterwards either way.
    bool commit();
    // Drops what was written; the old file stays.
    void close() override;

    QString fileName() const { return m_path; }
    const FileWriteError& error() const { return m_error; }
    // After a commit, the new file's descriptor (until this object goes), for a caller that keeps the
    // file open or asks its identity; -1 before.
    int handle() const { return m_committed ? m_fd : -1; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(int code, const QString& where, const char* step);
    bool writeOut(const char* data, qint64 size);
    bool flushBuffer();
    void discard();

    QString m_path;   // as the caller named it
    QString m_target; // the file replaced: m_path with its symbolic links followed
    Durability m_durability;
    Links m_links;
    int m_fd = -1;
    QByteArray m_scratch; // the named scratch file; empty while the file has no name
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_committed = false;
    FileWriteError m_error;
};

// Writes data as the file at path in one AtomicFile. On failure *error (when given) says which file
// and why, or *reason why alone, in the user's words.
bool writeFileAtomically(const QString& path, QByteArrayView data, FileWriteError* error,
                         AtomicFile::Durability durability = AtomicFile::Durability::Synced);
bool writeFileAtomically(const QString& path, QByteArrayView data, QString* reason = nullptr,
                         AtomicFile::Durability durability = AtomicFile::Durability::Synced);

// Copies the file from to the file to in one AtomicFile. False with *error set when the copy cannot
// be written; false with error->code 0 when from cannot be read (the cause goes to the log).
bool copyFileAtomically(const QString& from, const QString& to, FileWriteError* error = nullptr,
                        AtomicFile::Durability durability = AtomicFile::Durability::Synced,
                        AtomicFile::Links links = AtomicFile::Links::Follow);

// Makes the renames and removals done in folder durable; a file system that refuses is left as it is.
void syncFolder(const QString& folder);

} // namespace qv
