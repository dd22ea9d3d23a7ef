/*
 * Runs one text search at a time on a worker thread and hands its result back to the thread that
 * owns the task. A start moves the previous run to a list of stopped ones, then gives a new run
 * its own thread and copies of the inputs. The worker stores its outcome under the run's mutex,
 * wakes a waiting caller and queues a delivery by id. Delivery joins the thread, and emits the
 * outcome only for the current run. Progress and cancellation pass through atomics, without the
 * lock.
 */
#include "textengine/searchtask.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace textengine {

// Held jointly by the task and the worker's lambda. The task keeps its reference until the thread
// is joined, since destroying a joinable std::thread ends the program.
struct SearchTask::Run
{
    quint64 id = 0;
    Kind kind = Kind::Next;
    qsizetype start = 0;
    qsizetype total = 0;
    std::atomic<bool> cancel{false};
    std::atomic<qsizetype> reached{0};
    std::atomic<qsizetype> before{-1};
    std::thread thread;

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false; // under mutex
    Outcome outcome;   // under mutex until done
    // Used only in the owner's calls, never by the worker, so it needs no lock.
    bool delivered = false;
};

namespace {

// Runs on the worker. Status and failed line are copied out of the kind's own result, so a
// receiver can check them without looking at the kind.
SearchTask::Outcome runSearch(const TextSnapshot &snapshot, const TextSearch &search,
                              const SearchTask::Request &request, const SearchControl &control)
{
    // Shares the snapshot's pieces: the model's queries without a copy.
    const TextDocument doc(snapshot);
    SearchTask::Outcome outcome;
    outcome.kind = request.kind;
    switch (request.kind) {
    case SearchTask::Kind::Next:
        outcome.match = search.findNextFromSelection(doc, request.start, request.length, control);
        outcome.status = outcome.match.status;
        outcome.failedLine = outcome.match.failedLine;
        break;
    case SearchTask::Kind::Previous:
        outcome.match = search.findPrevious(doc, request.start, Wrap::Around, control);
        outcome.status = outcome.match.status;
        outcome.failedLine = outcome.match.failedLine;
        break;
    case SearchTask::Kind::ReplaceAll:
        outcome.edit = search.replaceAllEdit(doc, request.replacement, control);
        outcome.status = outcome.edit.status;
        outcome.failedLine = outcome.edit.failedLine;
        break;
    case SearchTask::Kind::Count:
        outcome.count = search.countMatches(doc, request.start, control);
        outcome.status = outcome.count.status;
        outcome.failedLine = outcome.count.failedLine;
        break;
    }
    return outcome;
}

} // namespace

SearchTask::SearchTask(QObject *parent) : QObject(parent)
{
    static const int registered = qRegisterMetaType<Outcome>();
    Q_UNUSED(registered);
}

SearchTask::~SearchTask()
{
    // Moves the current run in with the stopped ones, so the loop joins every thread that still
    // uses this object.
    stop();
    for (const std::shared_ptr<Run> &run : m_stopped)
        run->thread.join();
}

void SearchTask::stop()
{
    if (!m_run)
        return;
    m_run->cancel = true;
    m_stopped.push_back(std::move(m_run));
}

void SearchTask::start(const TextSnapshot &snapshot, const TextSearch &search,
                       const Request &request)
{
    stop();
    auto run = std::make_shared<Run>();
    run->id = ++m_nextId;
    run->kind = request.kind;
    run->start = request.start;
    run->total = snapshot.length();
    // Next and Previous measure progress from here, so they show 0 percent until the search
    // reports.
    run->reached = request.start;
    m_run = run;
    const quint64 id = run->id;
    run->thread = std::thread([this, run, snapshot, search, request, id] {
        Outcome outcome =
            runSearch(snapshot, search, request, {&run->cancel, &run->reached, &run->before});
        {
            const std::lock_guard<std::mutex> lock(run->mutex);
            run->outcome = std::move(outcome);
            run->done = true;
        }
        run->ended.notify_all();
        // Queued to the task's thread; dropped with the task should it be
        // gone by then (its destructor joins this thread first).
        QMetaObject::invokeMethod(
            this, [this, id] { deliver(id); }, Qt::QueuedConnection);
    });
}

bool SearchTask::isRunning() const
{
    return m_run && !m_run->delivered;
}

// Unlike stop(), this keeps the run current, so its outcome is still delivered.
void SearchTask::cancel()
{
    if (m_run)
        m_run->cancel = true;
}

bool SearchTask::waitFor(int ms)
{
    if (!isRunning())
        return true;
    {
        // The lock must end before deliver(), which may drop the last reference to the run and its
        // mutex.
        std::unique_lock<std::mutex> lock(m_run->mutex);
        if (!m_run->ended.wait_for(lock, std::chrono::milliseconds(ms),
                                   [this] { return m_run->done; }))
            return false;
    }
    deliver(m_run->id);
    return true;
}

int SearchTask::percentDone() const
{
    if (!isRunning() || m_run->total <= 0)
        return 0;
    const qsizetype reached = std::clamp<qsizetype>(m_run->reached.load(), 0, m_run->total);
    qsizetype gone = 0;
    switch (m_run->kind) {
    // With start 800 of 1000, reached 900 gives 10 percent; after wrapping, reached 200 gives 200
    // + 200 = 400, so 40.
    case Kind::Next:
        // From the start on, then round from the top of the text.
        gone = reached >= m_run->start ? reached - m_run->start
                                       : m_run->total - m_run->start + reached;
        break;
    case Kind::Previous:
        gone = reached <= m_run->start ? m_run->start - reached
                                       : m_run->start + m_run->total - reached;
        break;
    case Kind::ReplaceAll:
    case Kind::Count:
        gone = reached;
        break;
    }
    return int(std::clamp<qsizetype>(gone * 100 / m_run->total, 0, 100));
}

qsizetype SearchTask::countBefore() const
{
    return isRunning() ? m_run->before.load() : -1;
}

void SearchTask::deliver(quint64 id)
{
    // A search stopped by a later start has ended: its thread is let go of.
    const auto stopped = std::find_if(m_stopped.begin(), m_stopped.end(),
                                      [id](const std::shared_ptr<Run> &r) { return r->id == id; });
    if (stopped != m_stopped.end()) {
        (*stopped)->thread.join();
        m_stopped.erase(stopped);
        return;
    }
    // Reached when waitFor() delivered first and the queued call comes later.
    if (!m_run || m_run->id != id || m_run->delivered)
        return;
    const std::shared_ptr<Run> run = m_run;
    // After the join the worker can't write any more, so the outcome is read without the mutex.
    run->thread.join();
    run->delivered = true;
    const Outcome outcome = run->outcome;
    // Cleared before the signal, so a slot may call start() at once.
    m_run.reset();
    Q_EMIT finished(outcome);
}

} // namespace textengine
