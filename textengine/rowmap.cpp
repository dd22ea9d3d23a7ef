#include "textengine/rowmap.h"

#include "textengine/linewindow.h"
#include "textengine/textcuts.h"

#include <algorithm>

namespace textengine {

namespace {

// Lines longer than this keep their rows when out of sight.
constexpr qsizetype longLine = 4096;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Whether a row may start at column: not inside a letter with its marks.
bool cutAllowed(LineWindow &text, qsizetype column)
{
    if (column <= 0 || column >= text.length())
        return true;
    text.at(column);
    const QStringView window = text.window();
    return cuts::layoutCutAllowed(window, column - text.windowStart());
}

} // namespace

RowMap::RowMap(const TextDocument *document, XOf xOf) : m_document(document), m_xOf(std::move(xOf))
{
}

void RowMap::setWidth(qreal width)
{
    width = std::max<qreal>(0, width);
    if (width == m_width)
        return;
    m_width = width;
    invalidate();
}

void RowMap::invalidate()
{
    m_rows.clear();
}

void RowMap::keepOnly(qsizetype first, qsizetype last)
{
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if ((it->first < first || it->first > last) &&
            m_document->lineLength(it->first) <= longLine)
            it = m_rows.erase(it);
        else
            ++it;
    }
}

const std::vector<qsizetype> &RowMap::rowStarts(qsizetype line)
{
    if (!wraps())
        return m_oneRow;
    return rowsOf(line).starts;
}

qsizetype RowMap::rowOfColumn(qsizetype line, qsizetype column)
{
    const std::vector<qsizetype> &starts = rowStarts(line);
    return qsizetype(std::upper_bound(starts.begin(), starts.end(), column) - starts.begin()) - 1;
}

qsizetype RowMap::rowStart(qsizetype line, qsizetype row)
{
    const std::vector<qsizetype> &starts = rowStarts(line);
    return starts[size_t(std::clamp<qsizetype>(row, 0, qsizetype(starts.size()) - 1))];
}

qsizetype RowMap::rowEnd(qsizetype line, qsizetype row)
{
    const std::vector<qsizetype> &starts = rowStarts(line);
    return row + 1 < qsizetype(starts.size()) ? starts[size_t(row + 1)]
                                              : m_document->lineLength(line);
}

qreal RowMap::indent(qsizetype line)
{
    return wraps() ? rowsOf(line).indent : 0;
}

qreal RowMap::xInRow(qsizetype line, qsizetype row, qsizetype column)
{
    if (!wraps())
        return m_xOf(line, column);
    const qsizetype start = rowStart(line, row);
    return m_xOf(line, column) - m_xOf(line, start) + (row > 0 ? indent(line) : 0);
}

qreal RowMap::lineX(qsizetype line, qsizetype row, qreal xInRow)
{
    if (!wraps())
        return xInRow;
    const qsizetype start = rowStart(line, row);
    return xInRow - (row > 0 ? indent(line) : 0) + m_xOf(line, start);
}

qreal RowMap::indentOf(qsizetype line)
{
    LineWindow text(m_document, line);
    qsizetype column = 0;
    while (column < text.length() && isBlank(text.at(column)))
        ++column;
    if (column == text.length())
        return 0;
    return std::min(m_xOf(line, column), m_width / 2);
}

RowMap::Rows &RowMap::rowsOf(qsizetype line)
{
    auto found = m_rows.find(line);
    if (found != m_rows.end())
        return found->second;
    Rows &rows = m_rows[line];
    rows.indent = indentOf(line);
    LineWindow text(m_document, line);
    for (qsizetype from = 0; from < text.length() && !rows.hasTab; from += 65536)
        rows.hasTab = text.view(from, std::min(text.length(), from + 65536)).contains(u'\t');
    cutFrom(line, rows, 0, {}, 0, 0);
    return rows;
}

qsizetype RowMap::nextCut(qsizetype line, LineWindow &text, qsizetype start, qreal available,
                          qsizetype guess)
{
    const qsizetype length = text.length();
    const qreal x0 = m_xOf(line, start);
    const auto fits = [&](qsizetype column) { return m_xOf(line, column) - x0 <= available; };
    if (fits(length))
        return length;
    // The last column that fits, from a guess of the row's length: a row of
    // a fixed-pitch text is found in two or three measures.
    qsizetype low = start;
    qsizetype high = length;
    qsizetype probe = std::clamp<qsizetype>(start + guess, start + 1, length - 1);
    if (fits(probe)) {
        low = probe;
        for (qsizetype step = 1; low + step < high; step *= 2) {
            if (!fits(low + step)) {
                high = low + step;
                break;
            }
            low += step;
        }
    } else {
        high = probe;
    }
    while (high - low > 1) {
        const qsizetype mid = low + (high - low) / 2;
        (fits(mid) ? low : high) = mid;
    }
    qsizetype edge = low;
    // Blanks at the edge stay on the row they end.
    if (isBlank(text.at(edge))) {
        while (edge < length && isBlank(text.at(edge)))
            ++edge;
        return edge;
    }
    for (qsizetype cut = edge; cut > start; --cut)
        if (isBlank(text.at(cut - 1)))
            return cut;
    // A word longer than the row: cut where it reaches the edge, between letters.
    while (edge > start && !cutAllowed(text, edge))
        --edge;
    if (edge > start)
        return edge;
    // Not one letter fits: the row takes one letter still.
    edge = start + 1;
    while (edge < length && !cutAllowed(text, edge))
        ++edge;
    return edge;
}

size_t RowMap::cutFrom(qsizetype line, Rows &rows, size_t from, const std::vector<qsizetype> &old,
                       qsizetype shiftFrom, qsizetype delta)
{
    rows.starts.resize(from + 1);
    if (from == 0)
        rows.starts[0] = 0;
    LineWindow text(m_document, line);
    const qsizetype length = text.length();
    // The old cuts at or after shiftFrom, moved by the edit: a new cut that
    // meets one of them meets all the rest.
    auto next = std::lower_bound(old.begin(), old.end(), shiftFrom);
    qsizetype guess = 80;
    for (;;) {
        const qsizetype start = rows.starts.back();
        const size_t row = rows.starts.size() - 1;
        const qreal available = std::max<qreal>(1, m_width - (row > 0 ? rows.indent : 0));
        const qsizetype cut = nextCut(line, text, start, available, guess);
        if (cut >= length)
            return rows.starts.size() - 1;
        guess = cut - start;
        while (next != old.end() && *next + delta < cut)
            ++next;
        if (next != old.end() && *next + delta == cut) {
            const size_t changed = rows.starts.size() - 1;
            for (; next != old.end(); ++next)
                rows.starts.push_back(*next + delta);
            return changed;
        }
        rows.starts.push_back(cut);
    }
}

void RowMap::documentChanged(const TextChange &change)
{
    m_changed = {};
    if (m_rows.empty())
        return;
    const qsizetype line = change.firstLine;
    const qsizetype shift = change.insertedBreaks - change.removedBreaks;
    const bool withinLine = change.insertedBreaks == 0 && change.removedBreaks == 0;
    std::unordered_map<qsizetype, Rows> moved;
    std::optional<Rows> edited;
    for (auto &[key, rows] : m_rows) {
        if (key < line)
            moved.emplace(key, std::move(rows));
        else if (key > line + change.removedBreaks)
            moved.emplace(key + shift, std::move(rows));
        else if (key == line && withinLine)
            edited = std::move(rows);
    }
    m_rows = std::move(moved);
    if (!edited || !wraps())
        return;
    // An edit inside one line: its rows are cut again from the row before
    // the edited word (which may take in what the edit freed) to where the
    // new cuts meet the old ones.
    const qreal indent = indentOf(line);
    if (indent != edited->indent)
        return; // cut whole when next asked
    const qsizetype column = change.offset - m_document->lineStart(line);
    const std::vector<qsizetype> old = std::move(edited->starts);
    qsizetype row = qsizetype(std::upper_bound(old.begin(), old.end(), column) - old.begin()) - 1;
    // A word cut over several rows may now fit on the row before it: back to
    // the row where the edited word starts.
    LineWindow text(m_document, line);
    while (row > 0 && !isBlank(text.at(old[size_t(row)] - 1)))
        --row;
    Rows &rows = m_rows[line];
    rows.indent = indent;
    rows.hasTab =
        edited->hasTab || m_document->text(change.offset, change.insertedLength).contains(u'\t');
    rows.starts.assign(old.begin(), old.begin() + std::max<qsizetype>(0, row - 1) + 1);
    const size_t first = rows.starts.size() - 1;
    const size_t last =
        cutFrom(line, rows, first, rows.hasTab ? std::vector<qsizetype>() : old,
                column + change.removedLength + 1, change.insertedLength - change.removedLength);
    m_changed = {line, qsizetype(first), qsizetype(last), rows.starts.size() != old.size()};
}

} // namespace textengine
