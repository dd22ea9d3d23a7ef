#pragma once
// The folder of recovery journals, "recovery" in the program's state folder,
// shared by every running copy of the program.
//
// Each running copy holds a lock of its own there: the file "<id>.lock" with
// an flock on it, which the system drops when the process ends, however it
// ends. Its journals are named after it, "<id>-<n>.journal", and written
// through hidden temporary files ".<id>-<n>.journal.<random>". A journal whose
// owner's lock can be taken belongs to a program that is no longer running;
// one whose lock is held is never touched, so two running copies never take
// each other's files.
//
// The folder and its files are the user's alone (0700 and 0600).

#include "recovery/journal.h"

#include <QHash>
#include <QList>
#include <QString>

namespace recovery {

class JournalFolder
{
public:
    // Opens "recovery" under stateFolder (creating it) and takes this
    // program's lock. isOpen() says whether that worked.
    explicit JournalFolder(const QString &stateFolder);
    // Lets go of every lock; the lock file of an owner without journals is removed.
    ~JournalFolder();
    JournalFolder(const JournalFolder &) = delete;
    JournalFolder &operator=(const JournalFolder &) = delete;

    bool isOpen() const { return m_lockFd >= 0; }
    const QString &errorText() const { return m_errorText; }
    const QString &path() const { return m_path; }
    const QString &instanceId() const { return m_id; }

    // A journal name of this program that was not given before.
    QString newJournalName();

    struct Found
    {
        QString fileName;
        ReadResult result = ReadResult::Damaged;
        Journal journal; // when result is Ok
    };
    // The journals of programs that are no longer running, in the order of
    // their last change. Their owners stay locked by us until releaseOrphans(),
    // so that no other starting copy offers them meanwhile. Temporary files
    // those programs left behind are removed.
    QList<Found> takeOrphans();
    // Makes an orphan this program's own journal (a rename, so its text stays
    // on disk); the new name, or empty with error set.
    QString adopt(const QString &fileName, QString *error = nullptr);
    // Removes an orphan.
    bool discard(const QString &fileName, QString *error = nullptr);
    // Renames a damaged file to fileName + ".damaged", so that it is not read
    // again; the new path, or the old one when that failed.
    QString setAside(const QString &fileName);
    // Lets go of the owners taken by takeOrphans().
    void releaseOrphans();

private:
    QString filePath(const QString &fileName) const { return m_path + QLatin1Char('/') + fileName; }
    bool ownsJournals(const QString &id) const;
    int lockOwner(const QString &id);
    void syncFolder() const;

    QString m_path;
    QString m_errorText;
    QString m_id;
    int m_lockFd = -1;
    int m_next = 0;
    QHash<QString, int> m_held; // owner id -> fd of its lock file
};

} // namespace recovery
