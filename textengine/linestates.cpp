#include "textengine/linestates.h"

#include "textengine/textcuts.h"
#include "textengine/textdocument.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace textengine {

namespace {

constexpr qsizetype noLimit = std::numeric_limits<qsizetype>::max();
// A guessed slice is coloured from this far before it, so that the guess has
// mostly seen the tag or the string the slice starts in.
constexpr qsizetype guessLead = 2048;
// The worker reads the text in blocks of this many characters and hands what
// it found over in pieces of this many.
constexpr qsizetype blockLength = 65536;
constexpr size_t foundPiece = 4096;

// Where the text goes on after the line break whose CR stands at cr; when
// the LF is still to come, in the next piece, skipLineFeed is set.
qsizetype afterBreak(QStringView text, qsizetype cr, bool &skipLineFeed)
{
    if (cr + 1 < text.size())
        return text[cr + 1] == u'\n' ? cr + 2 : cr + 1;
    skipLineFeed = true;
    return cr + 1;
}

} // namespace

struct LineStates::Job
{
    TextSnapshot text;
    const Highlighter *highlighter = nullptr;
    // Starts at the start of this line, at this offset, in this state.
    qsizetype line = 0;
    qsizetype offset = 0;
    HighlightState state = 0;
    std::atomic<bool> cancelled{false};
    // Pieces handed to the window thread and not yet taken: the worker waits
    // while a few are, so that what it found never piles up in memory while
    // the window thread is busy.
    int inFlight = 0;
    std::mutex mutex;
    std::condition_variable taken;

    void handOver()
    {
        std::unique_lock<std::mutex> lock(mutex);
        taken.wait(lock, [this] { return inFlight < 2 || cancelled.load(); });
        ++inFlight;
    }
    void takenOne()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            --inFlight;
        }
        taken.notify_one();
    }
    void cancel()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            cancelled = true;
        }
        taken.notify_one();
    }

    using Deliver = std::function<void(std::vector<Found> &&found, bool done)>;
    void run(const Deliver &deliver);
};

// Colours the text from the job's start to its end as LineStates does: the
// state at the start of each line, and the checkpoints of long lines.
void LineStates::Job::run(const Deliver &deliver)
{
    std::vector<Found> found;
    found.reserve(foundPiece);
    const auto add = [&](qsizetype l, qsizetype c, HighlightState s) {
        found.push_back({l, c, s});
        if (found.size() >= foundPiece) {
            deliver(std::move(found), false);
            found.clear();
            found.reserve(foundPiece);
        }
        return !cancelled.load(std::memory_order_relaxed);
    };

    // block[0] stands at column `column` of `line`, in `state`; what is left
    // of a line at a block's end goes on in the next block.
    QString block;
    qsizetype column = 0;
    qsizetype l = line;
    HighlightState s = state;
    bool isLong = false;
    bool skipLineFeed = false;
    qsizetype readAt = offset;
    const qsizetype total = text.length();
    for (;;) {
        const qsizetype n =
            std::min(std::max(blockLength, qsizetype(block.size())), total - readAt);
        // A range that would end inside a line break takes the whole break.
        const qsizetype had = block.size();
        text.forEachChunk(readAt, n, [&block](QStringView chunk) {
            block.append(chunk);
            return true;
        });
        readAt += block.size() - had;
        const bool atEnd = readAt >= total;
        qsizetype pos = 0;
        if (skipLineFeed && !block.isEmpty()) {
            if (block[0] == u'\n')
                pos = 1;
            skipLineFeed = false;
        }
        const QStringView view(block);
        for (;;) {
            const qsizetype cr = view.indexOf(u'\r', pos);
            const qsizetype stop = cr >= 0 ? cr : view.size();
            const bool ended = cr >= 0 || atEnd;
            if (!isLong && column + (stop - pos) > longLine)
                isLong = true;
            if (isLong) {
                // Checkpoints as far as the text read allows: a cut needs
                // the character after it.
                while (pos + checkpointDistance < stop) {
                    qsizetype cut = -1;
                    for (qsizetype k = pos + checkpointDistance; k < stop; ++k) {
                        if (!ended && k + 1 >= view.size())
                            break;
                        if (cuts::colourCutAllowed(view, k)) {
                            cut = k;
                            break;
                        }
                    }
                    if (cut < 0)
                        break;
                    s = highlighter->highlight(view.mid(pos, cut - pos), s, nullptr);
                    column += cut - pos;
                    pos = cut;
                    if (!add(l, column, s))
                        return;
                }
            }
            if (cr < 0)
                break;
            s = highlighter->lineEnd(highlighter->highlight(view.mid(pos, cr - pos), s, nullptr));
            ++l;
            if (!add(l, 0, s))
                return;
            column = 0;
            isLong = false;
            pos = afterBreak(view, cr, skipLineFeed);
        }
        if (atEnd || cancelled.load(std::memory_order_relaxed))
            break;
        block.remove(0, pos);
    }
    deliver(std::move(found), true);
}

LineStates::LineStates(const TextDocument *document) : m_document(document) {}

LineStates::~LineStates()
{
    stopColouringAhead();
}

void LineStates::setHighlighter(const Highlighter *highlighter)
{
    stopColouringAhead();
    m_highlighter = highlighter;
    m_states.clear();
    m_valid = 0;
    m_pending = false;
    m_gaveUpAt = -1;
    m_checkpoints.clear();
    m_guessFirst = m_guessLast = -1;
    m_guessedSlices.clear();
}

HighlightState LineStates::stateAt(qsizetype line, Wait wait)
{
    if (!m_highlighter)
        return 0;
    line = std::clamp<qsizetype>(line, 0, m_document->lineCount() - 1);
    if (m_states.empty()) {
        m_states.push_back(0);
        m_valid = 1;
    }
    if (line >= m_valid) {
        if (wait == Wait::Always) {
            computeUpTo(line);
        } else {
            // Near enough, or held states that may stand again after a
            // few lines (tried once for where the known states end).
            const bool tryIt =
                m_document->lineStart(line) - m_document->lineStart(m_valid - 1) <= briefWork ||
                (m_pending && m_gaveUpAt != m_valid);
            if (!tryIt || !computeUpTo(line, briefWork)) {
                m_gaveUpAt = m_valid;
                colourAheadFrom(m_valid - 1);
                guessed(line, line);
                flushReport();
                return 0;
            }
        }
    }
    flushReport();
    return m_states[line];
}

bool LineStates::computeUpTo(qsizetype target, qsizetype budget)
{
    while (m_valid <= target) {
        const qsizetype line = m_valid - 1;
        const qsizetype length = m_document->lineLength(line);
        if (length > longLine) {
            if (budget >= 0) {
                const Checkpoints &cps = checkpointsOf(line, m_states[line]);
                const qsizetype left = length - cps.points[cps.valid - 1].column;
                if (left > budget)
                    return false;
                budget -= left;
            }
            store(line + 1, longLineEnd(line, m_states[line]), target);
        } else {
            streamLines(line, target, budget);
            if (budget == 0 && m_valid <= target)
                return false;
        }
    }
    return true;
}

bool LineStates::store(qsizetype line, HighlightState state, qsizetype target)
{
    const qsizetype size = qsizetype(m_states.size());
    if (line < size) {
        if (m_pending && line >= m_matchFrom && m_states[line] == state) {
            // Guessed lines among those that hold again were painted Normal.
            if (m_guessFirst >= 0)
                for (qsizetype l = std::max(line, m_guessFirst);
                     l <= std::min(size - 1, m_guessLast); ++l)
                    if (m_states[l] != 0)
                        report(l, l);
            m_valid = size;
            m_pending = false;
            if (m_guessLast < m_valid)
                m_guessFirst = m_guessLast = -1;
            return false;
        }
        // Lines shown in the state held may now look different, and so may
        // the lines after them.
        if (m_states[line] != state)
            report(line, m_document->lineCount() - 1);
        m_states.set(line, state);
    } else {
        m_states.push_back(state);
    }
    if (state != 0 && line >= m_guessFirst && line <= m_guessLast)
        report(line, line);
    m_valid = line + 1;
    if (m_guessLast >= 0 && m_guessLast < m_valid)
        m_guessFirst = m_guessLast = -1;
    if (m_valid >= qsizetype(m_states.size()))
        m_pending = false;
    return m_valid <= target;
}

void LineStates::streamLines(qsizetype line, qsizetype target, qsizetype &budget)
{
    HighlightState state = m_states[line];
    // The current line's text when it spans chunks.
    QString carry;
    bool skipLineFeed = false;
    const qsizetype from = m_document->lineStart(line);
    m_document->forEachChunk(from, m_document->length() - from, [&](QStringView chunk) {
        qsizetype i = 0;
        if (skipLineFeed && !chunk.isEmpty() && chunk[0] == u'\n')
            i = 1;
        skipLineFeed = false;
        while (i < chunk.size()) {
            const qsizetype cr = chunk.indexOf(u'\r', i);
            if (cr < 0) {
                carry.append(chunk.mid(i));
                // A long line is coloured through its checkpoints.
                return carry.size() <= longLine;
            }
            QStringView text = chunk.mid(i, cr - i);
            if (!carry.isEmpty()) {
                carry.append(text);
                text = carry;
            }
            if (text.size() > longLine)
                return false;
            state = m_highlighter->lineEnd(m_highlighter->highlight(text, state, nullptr));
            const qsizetype spent = text.size() + 2;
            carry.clear();
            ++line;
            if (!store(line, state, target))
                return false;
            if (budget >= 0 && (budget -= std::min(budget, spent)) == 0)
                return false;
            i = afterBreak(chunk, cr, skipLineFeed);
        }
        return true;
    });
}

HighlightState LineStates::longLineEnd(qsizetype line, HighlightState start)
{
    Checkpoints &cps = checkpointsOf(line, start);
    const qsizetype length = m_document->lineLength(line);
    extendCheckpoints(line, cps, length);
    const Checkpoint last = cps.points[cps.valid - 1];
    return m_highlighter->lineEnd(colour(line, last.column, length, last.state, nullptr));
}

LineStates::Checkpoints &LineStates::checkpointsOf(qsizetype line, HighlightState start)
{
    auto it = m_checkpoints.find(line);
    if (it == m_checkpoints.end()) {
        Checkpoints cps;
        cps.points.push_back({0, start});
        return *m_checkpoints.insert(line, std::move(cps));
    }
    Checkpoints &cps = *it;
    if (cps.points[0].state != start) {
        // The line itself is as it was: its checkpoints may come out the same.
        // Those that held stand for the text as it is now, the ones held
        // before for the text as it was: only one of these may vouch for the
        // rest.
        cps.matchFrom = cps.pending ? std::max(cps.matchFrom, cps.points[cps.valid].column) : 0;
        cps.points[0].state = start;
        cps.valid = 1;
        cps.pending = cps.points.size() > 1;
    }
    return cps;
}

void LineStates::extendCheckpoints(qsizetype line, Checkpoints &cps, qsizetype column,
                                   qsizetype *budget)
{
    const qsizetype length = m_document->lineLength(line);
    const auto spend = [budget](qsizetype n) {
        if (budget)
            *budget -= std::min(*budget, n);
    };
    for (;;) {
        if (budget && *budget == 0)
            return;
        const Checkpoint last = cps.points[cps.valid - 1];
        const qsizetype target = last.column + checkpointDistance;
        if (target > column || target >= length)
            return;
        const qsizetype cut = colourCutFrom(line, target);
        const bool haveNext = cps.valid < cps.points.size();
        if (haveNext && (cps.points[cps.valid].column <= target + checkpointDistance / 2 ||
                         cut >= cps.points[cps.valid].column)) {
            Checkpoint &next = cps.points[cps.valid];
            const HighlightState state =
                colour(line, last.column, next.column, last.state, nullptr);
            spend(next.column - last.column);
            if (cps.pending && next.column >= cps.matchFrom && next.state == state) {
                cps.valid = cps.points.size();
                cps.pending = false;
                continue;
            }
            next.state = state;
            if (++cps.valid == cps.points.size())
                cps.pending = false;
            continue;
        }
        if (cut >= length)
            return;
        const HighlightState state = colour(line, last.column, cut, last.state, nullptr);
        spend(cut - last.column);
        cps.points.insert(cps.points.begin() + qsizetype(cps.valid), Checkpoint{cut, state});
        ++cps.valid;
    }
}

QList<StyleSpan> LineStates::spans(qsizetype line, qsizetype from, qsizetype to, Wait wait)
{
    QList<StyleSpan> result;
    if (!m_highlighter)
        return result;
    line = std::clamp<qsizetype>(line, 0, m_document->lineCount() - 1);
    const HighlightState start = stateAt(line, wait);
    const bool startKnown = line < m_valid;
    const qsizetype length = m_document->lineLength(line);
    to = std::min(to, length);
    from = std::clamp<qsizetype>(from, 0, to);
    if (from >= to)
        return result;
    qsizetype base = 0;
    qsizetype end = length;
    HighlightState state = start;
    if (length > longLine) {
        bool guess = !startKnown;
        if (startKnown && wait == Wait::Briefly) {
            Checkpoints &cps = checkpointsOf(line, start);
            const auto frontier = [&cps] { return cps.points[cps.valid - 1].column; };
            if (from - frontier() > briefWork && cps.pending && cps.gaveUpAt != frontier()) {
                // Held checkpoints may stand again a few thousand characters on.
                qsizetype budget = briefWork;
                extendCheckpoints(line, cps, to + checkpointDistance, &budget);
                cps.gaveUpAt = frontier();
            }
            guess = from - frontier() > briefWork;
        }
        if (guess) {
            colourAheadFrom(line);
            auto it = m_guessedSlices.find(line);
            if (it == m_guessedSlices.end())
                m_guessedSlices.insert(line, from);
            else
                *it = std::min(*it, from);
            base = colourCutFrom(line, std::max<qsizetype>(0, from - guessLead));
            end = colourCutFrom(line, to);
            QList<StyleSpan> raw;
            colour(line, base, end, 0, &raw);
            flushReport();
            return clipped(raw, base, from, to);
        }
        Checkpoints &cps = checkpointsOf(line, start);
        // A checkpoint past the slice too: after an edit in sight it tells
        // at once whether the held ones after it hold again, so that they do
        // not wait for edits elsewhere, which could no longer vouch for them.
        extendCheckpoints(line, cps, to + checkpointDistance);
        const auto valid = cps.points.begin() + qsizetype(cps.valid);
        const auto it =
            std::upper_bound(cps.points.begin(), valid, from,
                             [](qsizetype c, const Checkpoint &p) { return c < p.column; }) -
            1;
        base = it->column;
        state = it->state;
        end = colourCutFrom(line, to);
    }
    QList<StyleSpan> raw;
    colour(line, base, end, state, &raw);
    flushReport();
    return clipped(raw, base, from, to);
}

QList<StyleSpan> LineStates::clipped(const QList<StyleSpan> &raw, qsizetype base, qsizetype from,
                                     qsizetype to) const
{
    QList<StyleSpan> result;
    for (const StyleSpan &s : raw) {
        const qsizetype a = std::max<qsizetype>(base + s.start, from);
        const qsizetype b = std::min<qsizetype>(base + s.start + s.length, to);
        if (a < b)
            result.append({int(a - from), int(b - a), s.style});
    }
    return result;
}

// ---------------------------------------------------------------------------
// Colouring ahead

void LineStates::colourAheadFrom(qsizetype line)
{
    line = std::min(line, m_valid - 1);
    if (m_job && m_job->line <= line && m_limitLine >= line)
        return;
    stopColouringAhead();
    auto job = std::make_shared<Job>();
    job->text = m_document->snapshot();
    job->highlighter = m_highlighter;
    job->line = line;
    job->offset = m_document->lineStart(line);
    job->state = m_states[line];
    // The states of every line will be known: room for them once, not by doubling.
    m_states.reserve(m_document->lineCount());
    m_limitLine = noLimit;
    m_limitColumn = noLimit;
    if (!m_receiver)
        m_receiver = std::make_unique<QObject>();
    QObject *receiver = m_receiver.get();
    m_job = job;
    m_worker = std::thread([this, job, receiver] {
        job->run([this, &job, receiver](std::vector<Found> &&found, bool done) {
            job->handOver();
            auto piece = std::make_shared<const std::vector<Found>>(std::move(found));
            QMetaObject::invokeMethod(
                receiver,
                [this, job, piece, done] {
                    job->takenOne();
                    takeFound(job, *piece, done);
                },
                Qt::QueuedConnection);
        });
    });
}

void LineStates::setShownLines(qsizetype first, qsizetype last)
{
    if (m_guessFirst >= 0) {
        m_guessFirst = std::max(m_guessFirst, first);
        m_guessLast = std::min(m_guessLast, last);
        if (m_guessFirst > m_guessLast)
            m_guessFirst = m_guessLast = -1;
    }
    for (auto it = m_guessedSlices.begin(); it != m_guessedSlices.end();) {
        if (it.key() < first || it.key() > last)
            it = m_guessedSlices.erase(it);
        else
            ++it;
    }
}

void LineStates::colourAheadForGuesses()
{
    if (m_job || (m_guessFirst < 0 && m_guessedSlices.isEmpty()))
        return;
    qsizetype from = m_valid - 1;
    for (auto it = m_guessedSlices.cbegin(); it != m_guessedSlices.cend(); ++it)
        from = std::min(from, it.key());
    colourAheadFrom(from);
}

void LineStates::stopColouringAhead()
{
    if (m_job)
        m_job->cancel();
    if (m_worker.joinable())
        m_worker.join();
    m_job.reset();
}

void LineStates::takeFound(const std::shared_ptr<Job> &job, const std::vector<Found> &found,
                           bool done)
{
    if (job != m_job)
        return;
    bool useless = false;
    const qsizetype lines = m_document->lineCount();
    for (const Found &f : found) {
        // What lies after the place of an edit made since the snapshot is
        // not known to hold, nor is anything after it.
        if (f.line > m_limitLine || (f.line == m_limitLine && f.column > m_limitColumn)) {
            useless = true;
            break;
        }
        if (f.column == 0) {
            if (f.line < m_valid)
                continue;
            if (f.line > m_valid || f.line >= lines) {
                useless = true;
                break;
            }
            if (!m_pending && f.line == qsizetype(m_states.size()) &&
                (m_guessFirst < 0 || f.line < m_guessFirst)) {
                // The usual case, a million times over: past all that is known.
                m_states.push_back(f.state);
                m_valid = f.line + 1;
            } else {
                store(f.line, f.state, f.line);
            }
            // A long line before it is known to its end.
            if (!m_guessedSlices.isEmpty() && m_guessedSlices.remove(f.line - 1))
                report(f.line - 1, f.line - 1);
            continue;
        }
        if (f.line >= m_valid) {
            useless = true;
            break;
        }
        Checkpoints &cps = checkpointsOf(f.line, m_states[f.line]);
        if (f.column <= cps.points[cps.valid - 1].column)
            continue;
        // It holds: the held ones up to it are passed.
        const auto held = cps.points.begin() + qsizetype(cps.valid);
        const auto after = std::find_if(held, cps.points.end(),
                                        [&f](const Checkpoint &p) { return p.column > f.column; });
        const auto at = cps.points.erase(held, after);
        cps.points.insert(at, Checkpoint{f.column, f.state});
        ++cps.valid;
        cps.pending = cps.points.size() > cps.valid;
        const auto g = m_guessedSlices.find(f.line);
        if (g != m_guessedSlices.end() && *g - f.column <= briefWork / 2) {
            m_guessedSlices.erase(g);
            report(f.line, f.line);
        }
    }
    if (useless || done)
        stopColouringAhead();
    // What an edit cut short is coloured anew for the guesses still shown.
    if (useless)
        colourAheadForGuesses();
    flushReport();
}

void LineStates::guessed(qsizetype first, qsizetype last)
{
    m_guessFirst = m_guessFirst < 0 ? first : std::min(m_guessFirst, first);
    m_guessLast = std::max(m_guessLast, last);
}

void LineStates::report(qsizetype first, qsizetype last)
{
    m_reportFirst = m_reportFirst < 0 ? first : std::min(m_reportFirst, first);
    m_reportLast = std::max(m_reportLast, last);
}

void LineStates::flushReport()
{
    if (m_reportFirst < 0)
        return;
    const qsizetype first = m_reportFirst;
    const qsizetype last = m_reportLast;
    m_reportFirst = m_reportLast = -1;
    if (m_changed)
        m_changed(first, last);
}

HighlightState LineStates::colour(qsizetype line, qsizetype from, qsizetype to,
                                  HighlightState state, QList<StyleSpan> *spans) const
{
    const QString text = m_document->text(m_document->lineStart(line) + from, to - from);
    return m_highlighter->highlight(text, state, spans);
}

qsizetype LineStates::colourCutFrom(qsizetype line, qsizetype column) const
{
    const qsizetype length = m_document->lineLength(line);
    if (column >= length)
        return length;
    if (column <= 0)
        return 0;
    const qsizetype lineStart = m_document->lineStart(line);
    const qsizetype windowStart = std::max<qsizetype>(0, column - 2);
    for (qsizetype reach = 256;; reach *= 4) {
        const qsizetype windowEnd = std::min(length, column + reach);
        // One character more, for a surrogate pair at the window's end.
        const QString window = m_document->text(lineStart + windowStart,
                                                std::min(length, windowEnd + 1) - windowStart);
        for (qsizetype i = column; i < windowEnd; ++i)
            if (cuts::colourCutAllowed(window, i - windowStart))
                return i;
        if (windowEnd >= length)
            return length;
    }
}

void LineStates::documentChanged(const TextChange &change)
{
    if (!m_highlighter)
        return;
    const qsizetype first = change.firstLine;
    const qsizetype removed = change.removedBreaks;
    const qsizetype inserted = change.insertedBreaks;

    bool stopped = false;
    if (m_job) {
        const qsizetype column = change.offset - m_document->lineStart(first);
        if (first < m_limitLine || (first == m_limitLine && column < m_limitColumn)) {
            m_limitLine = first;
            m_limitColumn = column;
        }
        // Nothing it could still find would hold (a new text, say).
        if (m_limitLine < m_job->line || (m_limitLine == m_job->line && m_limitColumn == 0)) {
            stopColouringAhead();
            stopped = true;
        }
    }
    // Guesses follow their lines; a guess in removed lines stays on the
    // lines that take their place.
    if (m_guessFirst >= 0) {
        if (m_guessFirst > first)
            m_guessFirst =
                m_guessFirst > first + removed ? m_guessFirst + inserted - removed : first + 1;
        if (m_guessLast > first)
            m_guessLast = m_guessLast > first + removed ? m_guessLast + inserted - removed
                                                        : first + 1 + inserted;
    }
    if (!m_guessedSlices.isEmpty()) {
        QHash<qsizetype, qsizetype> kept;
        for (auto it = m_guessedSlices.begin(); it != m_guessedSlices.end(); ++it) {
            if (it.key() <= first)
                kept.insert(it.key(), *it);
            else if (it.key() > first + removed)
                kept.insert(it.key() + inserted - removed, *it);
        }
        m_guessedSlices = std::move(kept);
    }

    if (!m_checkpoints.isEmpty()) {
        QHash<qsizetype, Checkpoints> kept;
        for (auto it = m_checkpoints.begin(); it != m_checkpoints.end(); ++it) {
            const qsizetype line = it.key();
            if (line < first) {
                kept.insert(line, std::move(*it));
            } else if (line > first + removed) {
                kept.insert(line + inserted - removed, std::move(*it));
            } else if (line == first) {
                Checkpoints cps = std::move(*it);
                const qsizetype column = change.offset - m_document->lineStart(first);
                const qsizetype removedEnd = column + change.removedLength;
                const qsizetype shift = change.insertedLength - change.removedLength;
                const bool withinLine = removed == 0 && inserted == 0;
                // Those that held before the edit hold; those after it are
                // held until they come out the same; held ones before it go.
                std::vector<Checkpoint> points;
                size_t valid = 0;
                for (size_t i = 0; i < cps.points.size(); ++i) {
                    const Checkpoint &p = cps.points[i];
                    if (i == 0 || (i < cps.valid && p.column < column)) {
                        points.push_back(p);
                        ++valid;
                    } else if (withinLine && p.column > removedEnd) {
                        points.push_back({p.column + shift, p.state});
                    }
                }
                const auto shifted = [&](qsizetype c) {
                    return c > removedEnd ? c + shift : column + change.insertedLength;
                };
                cps.matchFrom = cps.pending ? std::max(shifted(cps.matchFrom),
                                                       shifted(cps.points[cps.valid].column))
                                            : shifted(removedEnd);
                cps.points = std::move(points);
                cps.valid = valid;
                cps.pending = cps.points.size() > valid;
                kept.insert(first, std::move(cps));
            }
        }
        m_checkpoints = std::move(kept);
    }

    const qsizetype size = qsizetype(m_states.size());
    if (first + 1 < size) {
        const qsizetype eraseEnd = std::min(size, first + 1 + removed);
        m_states.erase(first + 1, eraseEnd);
        m_states.insertZeros(first + 1, inserted);
    }
    // Held states stand again only where one comes out the same after this
    // edit and after the earlier ones they wait for. States that held until
    // this edit and states held from before an earlier one cannot vouch for
    // each other: only the older ones may.
    const auto shifted = [&](qsizetype line) {
        return line > first + removed ? line + inserted - removed : first + 1 + inserted;
    };
    if (m_pending)
        m_matchFrom = std::max(shifted(m_matchFrom), shifted(m_valid));
    if (m_valid > first + 1) {
        if (!m_pending) {
            m_pending = true;
            m_matchFrom = shifted(first + removed);
        }
        m_valid = first + 1;
    }
    if (m_pending && qsizetype(m_states.size()) <= m_matchFrom) {
        m_states.resize(m_valid);
        m_pending = false;
    }
    if (stopped)
        colourAheadForGuesses();
}

} // namespace textengine
