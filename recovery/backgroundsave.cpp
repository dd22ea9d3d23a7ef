#include "recovery/backgroundsave.h"

#include <QThread>

#include <csignal>
#include <pthread.h>

namespace recovery {

struct BackgroundSave::Job
{
    QString path;
    textengine::TextSnapshot text;
    textfile::Format format;
    Result result;
};

BackgroundSave::BackgroundSave(QString path, textengine::TextSnapshot text,
                               const textfile::Format &format, QObject *parent)
    : QObject(parent), m_job(std::make_shared<Job>())
{
    m_job->path = std::move(path);
    m_job->text = std::move(text);
    m_job->format = format;
}

BackgroundSave::~BackgroundSave()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

const BackgroundSave::Result &BackgroundSave::result() const
{
    return m_job->result;
}

void BackgroundSave::start(std::function<void()> gate)
{
    m_thread = QThread::create([this, job = m_job, gate = std::move(gate)] {
        // A file size limit must fail the write on this thread, not end the
        // program (a signal blocked here stays with the thread when it ends).
        sigset_t fileSize;
        sigemptyset(&fileSize);
        sigaddset(&fileSize, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &fileSize, nullptr);

        Result &r = job->result;
        ContentHasher hasher;
        const textfile::ByteProducer produce = textfile::textBytes(job->text, job->format);
        const textfile::ByteProducer hashing = [&](const textfile::ByteSink &sink,
                                                   QString &problem) {
            if (gate)
                gate();
            const bool made = produce(
                [&](QByteArrayView chunk) {
                    hasher.add(chunk);
                    return sink(chunk);
                },
                problem);
            // A sink that refused (a failed write) leaves no problem of the text.
            if (!made)
                r.unencodable = problem;
            return made;
        };
        r.ok = textfile::saveFile(job->path, hashing, r.errorText);
        if (r.ok) {
            r.unencodable.clear();
            r.file = statFile(job->path);
            r.file.hash = hasher.result();
        }
        // The object outlives the thread (its destructor waits), and an event
        // posted to it is dropped should it go first.
        QMetaObject::invokeMethod(this, &BackgroundSave::finished, Qt::QueuedConnection);
    });
    m_thread->start();
}

} // namespace recovery
