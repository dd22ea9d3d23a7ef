#pragma once
// Saves a text to its file on a thread of its own, so that the window thread
// goes on while the bytes are made and written. The text is a snapshot:
// editing may go on meanwhile, and the file gets the text as it was taken.
// The save is textfile::saveFile with every rule of it; what it leaves on
// disk at any moment is the old file or the new one, never a mixture.

#include "platform/textfile.h"
#include "recovery/fileidentity.h"
#include "textengine/textdocument.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace recovery {

class BackgroundSave : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        bool ok = false;
        // Why it failed, in Czech for the user.
        QString errorText;
        // Set, in Czech, when it failed for a character the format cannot hold.
        QString unencodable;
        // After success: the file as the save left it, with the hash of its bytes.
        FileIdentity file;
    };

    BackgroundSave(QString path, textengine::TextSnapshot text, const textfile::Format &format,
                   QObject *parent = nullptr);
    // Waits for the thread, should it still be writing; a look after the
    // save is given up.
    ~BackgroundSave() override;

    // gate, when set, is called on the save's thread before the first byte is
    // made (tests hold a save there).
    void start(std::function<void()> gate = {});
    // Set once finished has been emitted.
    const Result &result() const;

Q_SIGNALS:
    // The save has ended, emitted on the thread the object lives in.
    void finished();
    // After a successful save, once the file's times are a timestamp step
    // old: a look at the file then (its bytes read again, off the window
    // thread) found it as written. From that identity alone a later change
    // shows, with no need to read the file again. Not emitted when the file
    // changed meanwhile, or when the object goes first.
    void settled(const recovery::FileIdentity &file);

private:
    struct Job;
    std::shared_ptr<Job> m_job;
    class QThread *m_thread = nullptr;
};

} // namespace recovery
