#pragma once
// Records of saves in progress, kept in the program's state folder (not part
// of the text file interface).
//
// Every save writes a small record before it creates a file of its own (a
// temporary file, a backup copy) and removes it when it is done; the record
// stays locked while the save runs. So a record that can be locked belongs to
// a save that was cut short (the program was killed), and it names what that
// save left: the temporary file of an ordinary save, which is removed, or the
// backup copy of an in-place rewrite, which may hold the only whole copy of
// the file's text.

#include <QByteArray>
#include <QList>

namespace textfile::detail {

enum class SaveKind { Ordinary, InPlace };

// The folder of the records ("saves" in the state folder), made when missing.
// Empty, with error set to an errno value or -1, when the state folder cannot
// be used.
QByteArray recordsFolder(int &error);

// A record of one save, from begin to finish or keep.
class SaveRecord
{
public:
    SaveRecord() = default;
    ~SaveRecord();
    SaveRecord(const SaveRecord &) = delete;
    SaveRecord &operator=(const SaveRecord &) = delete;

    // Writes and locks the record: target is the file saved, aux the temporary
    // file or backup the save is about to make. An in-place record also holds
    // the size and digest of the old and the new text, and it is synced with
    // its folder before begin returns. Returns 0 or an errno value.
    int begin(const QByteArray &folder, SaveKind kind, const QByteArray &target,
              const QByteArray &aux, const QByteArray &oldBytes = QByteArray(),
              const QByteArray &newBytes = QByteArray());
    // The save is done: the record goes.
    void finish();
    // The save failed and left its backup: the record stays for the next start.
    void keep();

private:
    QByteArray m_path;
    int m_fd = -1;
};

// What a record says.
struct RecordInfo
{
    QByteArray path; // of the record itself
    SaveKind kind = SaveKind::Ordinary;
    QByteArray target, aux;
    qint64 oldSize = -1, newSize = -1;
    QByteArray oldDigest, newDigest;
};

// The digest a record keeps of a text.
QByteArray digestOf(const QByteArray &bytes);

// Looks at the records before a save of target: removes what cut-short
// ordinary saves of target left and, at the first save of target in a run,
// every stray temporary file of an ordinary save beside it that no running
// save owns (also ones whose record was lost). Returns the records of
// cut-short in-place saves of target, which a successful save makes obsolete.
QList<QByteArray> sweepBefore(const QByteArray &target);

// Every record of a save that was cut short, each checked as it is read;
// ordinary ones have already been cleaned up and are not returned.
QList<RecordInfo> unfinishedRecords(QByteArray &folder);

// Removes a file the save records name, when it is a plain file of ours.
void removeOwnFile(const QByteArray &path);

} // namespace textfile::detail
