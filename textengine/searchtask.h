#pragma once
// One search at a time over a snapshot of a document, on a thread of its own,
// so that a long search (a regular expression that backtracks, a replace-all
// over a big file) never holds the window that asked for it.
//
// Contract:
// - start() takes a snapshot, so the document may go on changing meanwhile;
//   what comes back describes the snapshot's text. The caller decides whether
//   it still applies (a replace-all over a text changed since must not be
//   applied).
// - The outcome comes back on the thread that owns the task, by finished(),
//   once per start(), unless a later start() or the task's end came first.
// - waitFor() lets a caller wait a little, so that a short search gives its
//   outcome at once (finished() is emitted inside waitFor()).
// - cancel() asks the running search to stop; it then ends with status
//   Cancelled, having changed nothing.
// - start() never waits for a search it replaces: that one is told to stop
//   and left to end by itself (a plain text search over a long stretch
//   without a match checks the flag only when it gets through), so a new
//   key does not wait for the old count.

#include "textengine/search.h"
#include "textengine/textdocument.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace textengine {

class SearchTask : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Next, Previous, ReplaceAll, Count };

    struct Request
    {
        Kind kind = Kind::Next;
        // Next: the selection searched from (after it when it is a match
        // itself); Previous: the offset the match starts before; Count: the
        // current match's offset.
        qsizetype start = 0;
        qsizetype length = 0;
        QString replacement; // ReplaceAll
    };

    struct Outcome
    {
        Kind kind = Kind::Next;
        SearchMatch match;   // Next, Previous
        ReplaceAllEdit edit; // ReplaceAll
        MatchCount count;    // Count
        SearchStatus status = SearchStatus::Complete;
        qsizetype failedLine = -1; // EngineFailed: the line, from 0
    };

    explicit SearchTask(QObject *parent = nullptr);
    // Stops a running search and waits for its thread.
    ~SearchTask() override;

    // Starts a search of snapshot; one still running is stopped first, and
    // its outcome never comes.
    void start(const TextSnapshot &snapshot, const TextSearch &search, const Request &request);
    bool isRunning() const;
    void cancel();
    // Waits up to ms for the running search; true when none is running any
    // more (finished() has then been emitted).
    bool waitFor(int ms);
    // How much of the text the running search has gone through, 0 to 100.
    int percentDone() const;
    // A running count: the matches before the current one once it has got
    // that far, -1 until then.
    qsizetype countBefore() const;

Q_SIGNALS:
    void finished(const textengine::SearchTask::Outcome &outcome);

private:
    struct Run;
    void deliver(quint64 id);
    void stop();

    std::shared_ptr<Run> m_run;
    // Searches stopped by a later start(), until their threads end.
    std::vector<std::shared_ptr<Run>> m_stopped;
    quint64 m_nextId = 0;
};

} // namespace textengine

Q_DECLARE_METATYPE(textengine::SearchTask::Outcome)
