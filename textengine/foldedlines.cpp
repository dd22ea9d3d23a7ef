/*
 * Keeps a view's folds as line ranges sorted by first line, beside running totals of the lines
 * they hide, so that document lines and shown indexes convert into each other with one binary
 * search. A lookup takes the last fold starting at or before the line and checks whether the line
 * falls in it. Whatever changes the folds rebuilds or clears the totals too. Folds are plain line
 * numbers, so they stay right only if each edit of the document is passed on, in order.
 */
#include "textengine/foldedlines.h"

#include <algorithm>

namespace textengine {

namespace {

// The first and last lines stay in sight: a fold of 3 to 7 hides 4, 5 and 6, so 7 - 3 - 1 = 3.
qsizetype hiddenIn(const LineRange &r)
{
    return r.last - r.first - 1;
}

} // namespace

size_t FoldedLines::after(qsizetype line) const
{
    return size_t(std::upper_bound(m_folds.begin(), m_folds.end(), line,
                                   [](qsizetype l, const LineRange &r) { return l < r.first; }) -
                  m_folds.begin());
}

void FoldedLines::sumUp()
{
    // One entry more than there are folds: the last one is the total that shownCount() reads.
    m_hiddenBefore.resize(m_folds.size() + 1);
    m_hiddenBefore[0] = 0;
    for (size_t i = 0; i < m_folds.size(); ++i)
        m_hiddenBefore[i + 1] = m_hiddenBefore[i] + hiddenIn(m_folds[i]);
}

void FoldedLines::fold(LineRange range)
{
    if (!range.isValid() || range.last - range.first < 2)
        return;
    // A range starting inside a fold is out of sight: the fold stays.
    if (const LineRange outer = foldHiding(range.first); outer.isValid())
        return;
    // A fold starting on range.last stays, since two folds may share that visible line. One
    // starting on range.first goes, so no two folds have the same first line.
    m_folds.erase(std::remove_if(m_folds.begin(), m_folds.end(),
                                 [&](const LineRange &r) {
                                     return r.first >= range.first && r.first < range.last;
                                 }),
                  m_folds.end());
    // The place is looked up after the erase, in the list as it now stands, which keeps it sorted
    // for the binary searches.
    m_folds.insert(m_folds.begin() + qsizetype(after(range.first)), range);
    sumUp();
}

bool FoldedLines::unfold(qsizetype line)
{
    const size_t i = after(line);
    if (i == 0 || m_folds[i - 1].first != line)
        return false;
    m_folds.erase(m_folds.begin() + qsizetype(i - 1));
    sumUp();
    return true;
}

void FoldedLines::unfoldAll()
{
    m_folds.clear();
    m_hiddenBefore.clear();
}

LineRange FoldedLines::foldAt(qsizetype line) const
{
    const size_t i = after(line);
    return i > 0 && m_folds[i - 1].first == line ? m_folds[i - 1] : LineRange{};
}

LineRange FoldedLines::foldHiding(qsizetype line) const
{
    const size_t i = after(line);
    if (i == 0)
        return {};
    const LineRange &r = m_folds[i - 1];
    return line > r.first && line < r.last ? r : LineRange{};
}

qsizetype FoldedLines::lineBelow(qsizetype line) const
{
    const LineRange r = foldAt(line);
    if (r.isValid())
        return r.last;
    if (const LineRange h = foldHiding(line); h.isValid())
        return h.last;
    return line + 1;
}

qsizetype FoldedLines::lineAbove(qsizetype line) const
{
    const LineRange r = foldHiding(line - 1);
    return r.isValid() ? r.first : line - 1;
}

qsizetype FoldedLines::shownIndex(qsizetype line) const
{
    const size_t i = after(line);
    if (i == 0)
        return line;
    const LineRange &r = m_folds[i - 1];
    if (line < r.last)
        return r.first - m_hiddenBefore[i - 1];
    return line - m_hiddenBefore[i];
}

qsizetype FoldedLines::lineAtShownIndex(qsizetype index, qsizetype lineCount) const
{
    index = std::clamp<qsizetype>(index, 0, std::max<qsizetype>(0, shownCount(lineCount) - 1));
    // The last fold whose first line is shown at or before index.
    const auto it = std::upper_bound(m_folds.begin(), m_folds.end(), index,
                                     [this](qsizetype i, const LineRange &r) {
                                         // The fold's index comes from its address, so r must be
                                         // the element of m_folds itself, not a copy.
                                         const size_t k = size_t(&r - m_folds.data());
                                         return i < r.first - m_hiddenBefore[k];
                                     });
    if (it == m_folds.begin())
        return index;
    const size_t k = size_t(it - m_folds.begin()) - 1;
    const LineRange &r = m_folds[k];
    const qsizetype shownFirst = r.first - m_hiddenBefore[k];
    if (index == shownFirst)
        return r.first;
    // Past the fold's first line its own hidden lines count too: with a fold of 3 to 7, index 4
    // gives 4 + 3 = 7.
    return index + m_hiddenBefore[k + 1];
}

qsizetype FoldedLines::shownCount(qsizetype lineCount) const
{
    return lineCount - (m_hiddenBefore.empty() ? 0 : m_hiddenBefore.back());
}

bool FoldedLines::documentChanged(const TextChange &change, bool atLineStart)
{
    if (m_folds.empty())
        return false;
    // In line numbers from before the change, as the folds still are.
    const qsizetype lastTouched = change.firstLine + change.removedBreaks;
    const qsizetype delta = change.insertedBreaks - change.removedBreaks;
    bool unfolded = false;
    std::vector<LineRange> kept;
    kept.reserve(m_folds.size());
    for (LineRange r : m_folds) {
        const bool before = atLineStart && change.removedLength == 0 && change.firstLine == r.first;
        if (lastTouched < r.first || before) {
            r.first += delta;
            r.last += delta;
        } else if (change.firstLine > r.last) {
            // Below the fold: it stays.
        } else {
            // Only an edit within its first or last line that adds or
            // removes no break keeps it.
            const bool withinEnd = (change.firstLine == r.first || change.firstLine == r.last) &&
                                   change.removedBreaks == 0 && change.insertedBreaks == 0;
            if (!withinEnd) {
                unfolded = true;
                continue;
            }
        }
        kept.push_back(r);
    }
    m_folds = std::move(kept);
    sumUp();
    return unfolded;
}

} // namespace textengine
