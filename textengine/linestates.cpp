#include "textengine/linestates.h"

#include "textengine/textcuts.h"
#include "textengine/textdocument.h"

#include <algorithm>

namespace textengine {

LineStates::LineStates(const TextDocument *document) : m_document(document) {}

void LineStates::setHighlighter(const Highlighter *highlighter)
{
    m_highlighter = highlighter;
    m_states.clear();
    m_valid = 0;
    m_pending = false;
    m_checkpoints.clear();
}

HighlightState LineStates::stateAt(qsizetype line)
{
    if (!m_highlighter)
        return 0;
    line = std::clamp<qsizetype>(line, 0, m_document->lineCount() - 1);
    if (m_states.empty()) {
        m_states.push_back(0);
        m_valid = 1;
    }
    if (line >= m_valid)
        computeUpTo(line);
    return m_states[line];
}

void LineStates::computeUpTo(qsizetype target)
{
    while (m_valid <= target) {
        const qsizetype line = m_valid - 1;
        if (m_document->lineLength(line) > longLine)
            store(line + 1, longLineEnd(line, m_states[line]), target);
        else
            streamLines(line, target);
    }
}

bool LineStates::store(qsizetype line, HighlightState state, qsizetype target)
{
    const qsizetype size = qsizetype(m_states.size());
    if (line < size) {
        if (m_pending && line >= m_matchFrom && m_states[line] == state) {
            m_valid = size;
            m_pending = false;
            return false;
        }
        m_states[line] = state;
    } else {
        m_states.push_back(state);
    }
    m_valid = line + 1;
    if (m_valid >= qsizetype(m_states.size()))
        m_pending = false;
    return m_valid <= target;
}

void LineStates::streamLines(qsizetype line, qsizetype target)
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
            carry.clear();
            ++line;
            if (!store(line, state, target))
                return false;
            i = cr + 1;
            if (i < chunk.size()) {
                if (chunk[i] == u'\n')
                    ++i;
            } else {
                skipLineFeed = true;
            }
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

void LineStates::extendCheckpoints(qsizetype line, Checkpoints &cps, qsizetype column)
{
    const qsizetype length = m_document->lineLength(line);
    for (;;) {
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
        cps.points.insert(cps.points.begin() + qsizetype(cps.valid), Checkpoint{cut, state});
        ++cps.valid;
    }
}

QList<StyleSpan> LineStates::spans(qsizetype line, qsizetype from, qsizetype to)
{
    QList<StyleSpan> result;
    if (!m_highlighter)
        return result;
    const HighlightState start = stateAt(line);
    const qsizetype length = m_document->lineLength(line);
    to = std::min(to, length);
    from = std::clamp<qsizetype>(from, 0, to);
    if (from >= to)
        return result;
    qsizetype base = 0;
    qsizetype end = length;
    HighlightState state = start;
    if (length > longLine) {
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
    for (const StyleSpan &s : raw) {
        const qsizetype a = std::max<qsizetype>(base + s.start, from);
        const qsizetype b = std::min<qsizetype>(base + s.start + s.length, to);
        if (a < b)
            result.append({int(a - from), int(b - a), s.style});
    }
    return result;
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
        m_states.erase(m_states.begin() + first + 1, m_states.begin() + eraseEnd);
        m_states.insert(m_states.begin() + first + 1, inserted, HighlightState(0));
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
}

} // namespace textengine
