#pragma once
// Writes recovery journals on a thread of its own, so that the window thread
// only hands over a header and a source of the text (see TextSource).
//
// Each journal file is replaced whole: the new content goes to a hidden
// temporary file beside it (0600), is synced, and only then renamed over the
// old one; a crash at any moment leaves the previous journal or the new one,
// never a mixture. Jobs run in the order given; a write still waiting is
// replaced by a newer write of the same file, and dropped by its removal.

#include "recovery/journal.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace recovery {

class JournalWriter : public QObject
{
    Q_OBJECT
public:
    // folder: a private folder (JournalFolder::path()).
    explicit JournalWriter(const QString &folder, QObject *parent = nullptr);
    // Finishes every job given, then stops its thread.
    ~JournalWriter() override;

    void write(const QString &fileName, const JournalHeader &header, TextSource text);
    void remove(const QString &fileName);
    // Returns when every job given so far has been done.
    void waitForIdle();

Q_SIGNALS:
    // Emitted on the writer's thread; connections to window objects are queued.
    void written(const QString &fileName);
    void failed(const QString &fileName, const QString &errorText);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Writes bytes as the file folder/fileName the way the writer does; 0 or the
// errno of the failure. The calling thread must have SIGXFSZ blocked or
// ignored, or a file size limit ends the program.
int writeJournalFile(const QString &folder, const QString &fileName, const QByteArray &bytes);
// The same with the content written by writeContent to the open file, which
// returns 0 or an errno.
int writeJournalFile(const QString &folder, const QString &fileName,
                     const std::function<int(int fd)> &writeContent);

} // namespace recovery
