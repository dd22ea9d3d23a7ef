#pragma once
// What a document's file was when the program last read or wrote it, and
// whether another program has changed it since.
//
// A file is known by its device, inode, size, modification and status-change
// times. Those alone cannot tell a change made within the file system's
// timestamp granularity of our own look at the file, nor a change that left
// the same bytes (a file rewritten, or renamed over, with what it held): there
// the bytes' hash decides. A file whose bytes are what they were counts as
// unchanged, however it got them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace recovery {

// FAT and some network file systems keep times in steps of 2 s.
constexpr qint64 kCoarsestTimestampStepNs = 2'000'000'000;

struct FileIdentity
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    // The wall clock (ns since the epoch) just before the file was looked at.
    qint64 observedNs = 0;
    // The step in which the file's system sets its times: a change within it
    // of the look may leave them as they were. Known from statFile; an
    // identity recorded elsewhere takes the coarsest step any system has.
    qint64 stepNs = kCoarsestTimestampStepNs;
    // Hash of the file's bytes (contentHash); empty when not known.
    QByteArray hash;
    // When the path was a symbolic link: the file a save writes through it
    // (textfile::saveTarget); empty otherwise.
    QString linkTarget;
};

// The symbolic link at a path, as a save would follow it.
struct LinkInfo
{
    bool isLink = false;
    QString target; // where the chain of links ends
    quint32 linkOwner = 0;
    bool targetExists = false;
    quint32 targetOwner = 0;
};
LinkInfo linkAt(const QString &path);

enum class DiskState { Unchanged, Changed, Missing };

// The file's identity without its hash. exists is false when the path names
// no file; missing is then set when that is certain (no such file or folder)
// rather than a failure to look (no permission on a folder).
FileIdentity statFile(const QString &path, bool *missing = nullptr);

// The hash of bytes, as FileIdentity keeps it.
QByteArray contentHash(QByteArrayView bytes);

// The same hash over bytes that come in pieces.
class ContentHasher
{
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher &) = delete;
    ContentHasher &operator=(const ContentHasher &) = delete;
    void add(QByteArrayView bytes);
    QByteArray result() const;

private:
    struct Impl;
    Impl *d;
};

// Hashes a file's bytes as contentHash does, reading it in pieces. False when
// the file cannot be read, or when stop (asked between pieces) says so.
bool hashFile(const QString &path, QByteArray &hash, const std::function<bool()> &stop = {});

// Same file, as far as its identity shows (the hash is not compared).
bool sameStat(const FileIdentity &a, const FileIdentity &b);
// The look came more than a timestamp step after the file's times were set,
// so that any later change of the file shows in them.
bool isSettled(const FileIdentity &id);

// Remembers a document's file and compares the disk with it.
class FileWatch
{
public:
    // After reading or writing the file: before is its identity taken before
    // the read (or after the write), bytes what the document holds of it.
    void record(FileIdentity before, QByteArrayView bytes);
    // The same with the bytes' contentHash given.
    void recordHashed(FileIdentity before, const QByteArray &hash);
    // Takes over an identity recorded elsewhere (a recovered document's); one
    // that does not exist records that the file was not there.
    void setRecorded(const FileIdentity &identity);
    // A later look at the file recorded (the same identity and bytes) that is
    // settled: from then on its identity alone tells a change.
    void confirm(const FileIdentity &settled);
    // The document's path named no file when it was opened: a file that
    // appears there later is another program's.
    void recordAbsent();
    const FileIdentity &recorded() const { return m_recorded; }
    // Something was recorded: the file as it was, or that it was not there.
    bool isSet() const { return m_set; }

    // Compares the file at path with the record. Reads the file only when its
    // identity cannot tell; a file found to hold the recorded bytes becomes
    // the new record, so that it is not read again. A file recorded as absent
    // is Unchanged while nothing is there, and Changed once something is.
    DiskState check(const QString &path);

private:
    FileIdentity m_recorded;
    bool m_set = false;
    // The last identity that had to be decided by its bytes, and the verdict.
    FileIdentity m_seen;
    DiskState m_seenState = DiskState::Unchanged;
};

} // namespace recovery
