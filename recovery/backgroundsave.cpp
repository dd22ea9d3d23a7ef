#include "recovery/backgroundsave.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <mutex>
#include <pthread.h>

namespace recovery {

struct BackgroundSave::Job
{
    QString path;
    textengine::TextSnapshot text;
    textfile::Format format;
    Result result;
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;

    // Waits until the file's times are settled (the wall clock a step past
    // them); false when cancelled first, or when the times lie further ahead
    // than a step (another clock, or ours set back), which no wait settles.
    bool waitUntilSettled(const FileIdentity &file)
    {
        const qint64 until = qMax(file.mtimeNs, file.ctimeNs) + file.stepNs + 1'000'000;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (cancelled)
                return false;
            struct timespec now;
            ::clock_gettime(CLOCK_REALTIME, &now);
            const qint64 left = until - (qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
            if (left <= 0)
                return true;
            if (left > file.stepNs + 1'000'000'000)
                return false;
            wake.wait_for(lock, std::chrono::nanoseconds(left));
        }
    }
    bool isCancelled()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return cancelled;
    }
    // The file as the save left it, looked at once that look settles: its
    // identity the same before and after its bytes are read, and the bytes
    // the ones written.
    bool confirm(FileIdentity &settled)
    {
        const FileIdentity &written = result.file;
        if (!waitUntilSettled(written))
            return false;
        settled = statFile(path);
        if (!sameStat(settled, written) || !isSettled(settled))
            return false;
        QByteArray hash;
        if (!hashFile(path, hash, [this] { return isCancelled(); }) || hash != written.hash)
            return false;
        if (!sameStat(statFile(path), settled))
            return false;
        settled.hash = hash;
        return true;
    }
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
    {
        const std::lock_guard<std::mutex> lock(m_job->mutex);
        m_job->cancelled = true;
    }
    m_job->wake.notify_all();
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
        {
            // The producer holds the text only for the write: once written,
            // its pieces may go as soon as the document lets them.
            const textfile::ByteProducer produce =
                textfile::textBytes(std::move(job->text), job->format);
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
        }
        if (r.ok) {
            r.unencodable.clear();
            r.file = statFile(job->path);
            r.file.hash = hasher.result();
        }
        // The object outlives the thread (its destructor waits), and an event
        // posted to it is dropped should it go first.
        QMetaObject::invokeMethod(this, &BackgroundSave::finished, Qt::QueuedConnection);
        FileIdentity settled;
        if (r.ok && job->confirm(settled))
            QMetaObject::invokeMethod(
                this, [this, settled] { Q_EMIT this->settled(settled); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

} // namespace recovery
