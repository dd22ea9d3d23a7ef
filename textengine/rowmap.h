#pragma once
// The rows a view shows a document's lines in when long lines wrap at the
// window's edge.
//
// A line is cut into rows at word boundaries: after a run of spaces or tabs,
// the spaces staying at the end of the row they follow. A word longer than a
// row is cut where it reaches the edge, never inside a letter with its marks
// or a surrogate pair. The rows after the first are indented as the line is
// (by its leading blanks, at most half the width).
//
// The rows of a line are worked out when first asked for and kept; nothing
// is measured for lines never shown, so the size of the document does not
// change what opening or scrolling costs. An edit inside one line cuts its
// rows again from the row it touched until they meet the old cuts, so a key
// in a line of megabytes (without tabs) costs a few rows.
//
// x values come from the view's measure of unwrapped lines: the x of a
// column in its row is its x in the line less the x of the row's start, plus
// the indent on rows after the first.

#include "textengine/textdocument.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace textengine {

class RowMap
{
public:
    // The x of column in line laid out unwrapped.
    using XOf = std::function<qreal(qsizetype line, qsizetype column)>;

    RowMap(const TextDocument *document, XOf xOf);

    // The width a row may take; 0 or less does not wrap (every line one row).
    void setWidth(qreal width);
    qreal width() const { return m_width; }
    bool wraps() const { return m_width > 0; }

    // The columns where the rows of line start; the first is 0.
    const std::vector<qsizetype> &rowStarts(qsizetype line);
    qsizetype rowCount(qsizetype line) { return qsizetype(rowStarts(line).size()); }
    // The row that shows column; a column where a row starts is shown on it.
    qsizetype rowOfColumn(qsizetype line, qsizetype column);
    // The columns [start, end) of a row; end is the next row's start or the
    // line's length.
    qsizetype rowStart(qsizetype line, qsizetype row);
    qsizetype rowEnd(qsizetype line, qsizetype row);
    // How far the rows after the first stand right of the first.
    qreal indent(qsizetype line);
    // Where column stands in row (of the same line), and the unwrapped x
    // that x of the row stands for.
    qreal xInRow(qsizetype line, qsizetype row, qsizetype column);
    qreal lineX(qsizetype line, qsizetype row, qreal xInRow);

    void documentChanged(const TextChange &change);
    // After an edit inside one line whose rows were known: the rows whose
    // text changed (the others show what they showed, maybe moved down or up
    // when the row count changed); line -1 otherwise.
    struct ChangedRows
    {
        qsizetype line = -1;
        qsizetype first = 0;
        qsizetype last = 0;
        bool countChanged = false;
    };
    const ChangedRows &changedRows() const { return m_changed; }
    // Cuts every line again when next asked (the width, font or tabs changed).
    void invalidate();
    // Forgets the rows of short lines outside [first, last]; those of long
    // lines, dear to work out, stay.
    void keepOnly(qsizetype first, qsizetype last);

private:
    struct Rows
    {
        std::vector<qsizetype> starts;
        qreal indent = 0;
        // A tab's width depends on where it stands: after an edit that moves
        // the text, the old cuts past it no longer hold.
        bool hasTab = false;
    };

    Rows &rowsOf(qsizetype line);
    qreal indentOf(qsizetype line);
    // The start of the row after the one starting at start; length when the
    // row reaches the line's end.
    qsizetype nextCut(qsizetype line, class LineWindow &text, qsizetype start, qreal available,
                      qsizetype guess);
    // Returns the last row whose text the cut changed.
    size_t cutFrom(qsizetype line, Rows &rows, size_t from, const std::vector<qsizetype> &old,
                   qsizetype shiftFrom, qsizetype delta);

    const TextDocument *m_document;
    XOf m_xOf;
    qreal m_width = 0;
    std::unordered_map<qsizetype, Rows> m_rows;
    std::vector<qsizetype> m_oneRow{0};
    ChangedRows m_changed;
};

} // namespace textengine
