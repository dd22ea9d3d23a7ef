/*
 * Writes and removes journal files on a thread of its own, so that callers only queue work and do
 * not wait for the disk. write() and remove() change a queue under a mutex; the thread takes jobs
 * from its front one at a time, runs them with the mutex released and reports by signal. File
 * contents go through writeJournalFile(), which fills a temporary file and renames it into place.
 * The destructor lets the queue run empty before it joins the thread.
 */
#include "recovery/journalwriter.h"

#include "platform/textfile.h"

#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

namespace {

struct Job
{
    enum class Kind { Write, Remove } kind = Kind::Write;
    QString fileName;
    JournalHeader header;
    TextSource text;
};

// Returns 0 or an errno. write() may take fewer bytes than asked, so the loop goes on from what
// was done: 2500000 bytes need at least three calls, of 1048576, 1048576 and 402848.
int writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const size_t want = size_t(qMin<qsizetype>(bytes.size() - done, 1 << 20));
        const ssize_t n = ::write(fd, bytes.constData() + done, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // Without this a write that makes no progress would loop forever.
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

int syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // EINVAL and ENOTSUP mean that the file system cannot sync a directory, which is not counted
    // as a failure. The error is kept before close() can change errno.
    const int error = ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP ? errno : 0;
    ::close(fd);
    return error;
}

} // namespace

int writeJournalFile(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    return writeJournalFile(folder, fileName, [&bytes](int fd) { return writeAll(fd, bytes); });
}

// The order matters: the content is synced before the rename, so the final name never leads to a
// half-written file, and the folder is synced last so that the new name lasts too.
int writeJournalFile(const QString &folder, const QString &fileName,
                     const std::function<int(int fd)> &writeContent)
{
    const QByteArray dir = QFile::encodeName(folder);
    const QByteArray target = dir + '/' + QFile::encodeName(fileName);
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The temporary file lies in the same folder because rename() cannot cross file systems.
        // Its name has to match temporaryName() in journalfolder.cpp, which is how leftovers of an
        // ended program are found.
        temp = dir + "/." + QFile::encodeName(fileName) + '.' +
               QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = writeContent(fd);
    if (error == 0 && ::fdatasync(fd) != 0)
        error = errno;
    // Closed in every case, but an earlier error is the one reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        return error;
    }
    // An error from here comes after the rename: the new file is already in place, though it may
    // not outlast a power failure.
    return syncFolder(dir);
}

// The mutex guards jobs, busy and stopping. The folder is set before the thread starts and only
// read afterwards.
struct JournalWriter::Private
{
    QString folder;
    QMutex mutex;
    QWaitCondition wake;
    QWaitCondition idle;
    std::deque<Job> jobs;
    bool busy = false;
    bool stopping = false;
    std::unique_ptr<QThread> thread;
};

JournalWriter::JournalWriter(const QString &folder, QObject *parent)
    : QObject(parent), d(new Private)
{
    d->folder = folder;
    d->thread.reset(QThread::create([this] {
        // A file size limit fails the write instead of ending the program.
        sigset_t fileSize;
        sigemptyset(&fileSize);
        sigaddset(&fileSize, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &fileSize, nullptr);
        QMutexLocker lock(&d->mutex);
        for (;;) {
            // Checked in a loop because a wait can end without a reason.
            while (d->jobs.empty() && !d->stopping)
                d->wake.wait(&d->mutex);
            // An empty queue here means that stopping is set. Jobs still queued at that point are
            // run first, so a last write is not lost.
            if (d->jobs.empty())
                return;
            Job job = std::move(d->jobs.front());
            d->jobs.pop_front();
            d->busy = true;
            // From here the job is out of the queue, so a write() for the same file queues a new
            // job instead of changing this one.
            lock.unlock();
            int error = 0;
            if (job.kind == Job::Kind::Write) {
                error = writeJournalFile(d->folder, job.fileName, [&job](int fd) {
                    return writeJournal(job.header, job.text,
                                        [fd](QByteArrayView bytes) { return writeAll(fd, bytes); });
                });
            } else {
                const QByteArray path = QFile::encodeName(d->folder + u'/' + job.fileName);
                if (::unlink(path.constData()) != 0 && errno != ENOENT)
                    error = errno;
            }
            const QString fileName = job.fileName;
            const bool wrote = job.kind == Job::Kind::Write;
            // The text source may hold a copy of a big text: let it go here.
            job = Job();
            // Emitted on this thread with the mutex free, so a directly connected slot may call
            // write() or remove(). As busy is still set, waitForIdle() returns only after the
            // signal was sent. A successful removal sends none.
            if (error != 0)
                Q_EMIT failed(d->folder + u'/' + fileName, textfile::reasonText(error));
            else if (wrote)
                Q_EMIT written(fileName);
            lock.relock();
            d->busy = false;
            if (d->jobs.empty())
                d->idle.wakeAll();
        }
    }));
    d->thread->start();
}

JournalWriter::~JournalWriter()
{
    {
        QMutexLocker lock(&d->mutex);
        d->stopping = true;
        d->wake.wakeAll();
    }
    d->thread->wait();
}

// A waiting write of the same file is replaced where it stands: three calls made while an earlier
// job runs lead to one write, with the last text. This cannot slip ahead of a removal, since
// remove() drops the waiting writes before it queues itself.
void JournalWriter::write(const QString &fileName, const JournalHeader &header, TextSource text)
{
    QMutexLocker lock(&d->mutex);
    for (Job &job : d->jobs) {
        if (job.kind == Job::Kind::Write && job.fileName == fileName) {
            job.header = header;
            job.text = std::move(text);
            return;
        }
    }
    d->jobs.push_back(Job{Job::Kind::Write, fileName, header, std::move(text)});
    d->wake.wakeAll();
}

// A write already running is not stopped; the removal runs after it on the same thread and deletes
// what it wrote.
void JournalWriter::remove(const QString &fileName)
{
    QMutexLocker lock(&d->mutex);
    d->jobs.erase(std::remove_if(d->jobs.begin(), d->jobs.end(),
                                 [&fileName](const Job &job) {
                                     return job.kind == Job::Kind::Write &&
                                            job.fileName == fileName;
                                 }),
                  d->jobs.end());
    d->jobs.push_back(Job{Job::Kind::Remove, fileName, JournalHeader(), TextSource()});
    d->wake.wakeAll();
}

// Both conditions are needed, as the queue is already empty while the last job runs. Must not be
// called from a slot running on the writer thread, where busy stays set until that slot returns.
void JournalWriter::waitForIdle()
{
    QMutexLocker lock(&d->mutex);
    while (d->busy || !d->jobs.empty())
        d->idle.wait(&d->mutex);
}

} // namespace recovery
